#pragma once

#include "engine/EngineSettings.h"

namespace wendrel::engine
{
// The three mask shapes of the Precise path. Each fills all 129 bins of mask with
// a linear gain for a commanded reduction of reductionDb (>= 0).

// High-frequency tilt: no cut up to the band's low edge, full depth from one
// octave above it (smoothstep of the octave position in between).
void buildSmoothMask (float* mask, const BinRange& range, float reductionDb) noexcept;

// Flat cut over the band bins, half the depth (in dB) on the two neighbours.
void buildSplitMask (float* mask, const BinRange& range, float reductionDb) noexcept;

// Cut weighted by each band bin's level over the band's median (power is the
// detector's power spectrum); every band bin gets at least a third of the depth.
// Bands narrower than three bins fall back to the Split mask.
void buildSurgicalMask (float* mask, const BinRange& range, const float* power, float reductionDb) noexcept;
} // namespace wendrel::engine
