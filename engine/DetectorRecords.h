#pragma once

#include <cstdint>

namespace wendrel::engine
{
// What the owner of a detector chain sets between calls.
struct DetectorSettings
{
    float bandLo = 4500.0f;          // Hz; the analysis uses BandBins, not this field
    float bandHi = 10000.0f;         // Hz; likewise
    bool absoluteThreshold = false;  // threshold mode Absolute
    float thresholdOffset = 0.0f;    // dB added to the threshold in both modes
    float absThreshold = -30.0f;     // dB, used in Absolute mode
    float refCalDb = 0.0f;           // LEARN calibration added to the relative threshold
    float amount = 100.0f;           // percent, 0..150
    float range = 6.0f;              // largest reduction, dB
    float targetOffsetDb = -2.0f;    // dB; the engine always sets -2
    float sensitivity = 50.0f;       // percent, 0..100 (clamped before use)
};

// The detection band as inclusive bin indices of the 256-point transform.
struct BandBins
{
    float binHz = 187.5f;  // Hz per bin = sampleRate / 256
    int32_t loBin = 24;
    int32_t hiBin = 53;

    // loBin = clamp(nearest(lo / binHz), 1, 127); hiBin = clamp(nearest(hi / binHz), loBin + 1, 128).
    void setFromHz (float lo, float hi) noexcept;
};

// The detector's results for one 48-sample frame.
struct FrameRecord
{
    double timeSeconds = 0.0;        // frame number since prepare x 48 / sampleRate
    float bandDb = -120.0f;          // smoothed detection-band level
    float voiceDb = -120.0f;         // smoothed voice-band level (150..2800 Hz)
    float centroidHz = 0.0f;         // smoothed spectral centroid from 2 kHz up
    float flatness = 0.0f;           // smoothed flatness of the band bins from 2 kHz up
    float voiceEnvelopeDb = -120.0f; // voice level: instant rise, 0.4 s fall
    float jumpDb = 0.0f;             // raw band level minus its value four frames earlier
    float bandRawDb = -120.0f;       // unsmoothed detection-band level
    float confidence = 0.0f;         // likelihood with instant rise, 30 ms fall
    float likelihood = 0.0f;         // this frame's sibilance likelihood, 0..1
    float loudnessDb = -120.0f;      // K-weighted level smoothed over 0.25 s
    float tiltDb = 0.0f;             // 150..1500 Hz level minus 3..9 kHz level
    float thresholdDb = -120.0f;     // detection threshold
    float overThresholdDb = -120.0f; // bandDb - thresholdDb
    float reductionDb = 0.0f;        // reduction target: instant rise, 35 ms fall (>= 0)
};
} // namespace wendrel::engine
