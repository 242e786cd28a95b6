#pragma once

// The 18 parameter IDs. They are the contract between the processor, the state
// blob, user presets and every editor control: never rename one.
namespace wendrel::params::ids
{
inline constexpr const char* amount          = "amount";
inline constexpr const char* range           = "range";
inline constexpr const char* bandLo          = "bandLo";
inline constexpr const char* bandHi          = "bandHi";
inline constexpr const char* style           = "style";
inline constexpr const char* speed           = "speed";
inline constexpr const char* listen          = "listen";
inline constexpr const char* output          = "output";
inline constexpr const char* bypass          = "bypass";
inline constexpr const char* thresholdMode   = "thresholdMode";
inline constexpr const char* thresholdOffset = "thresholdOffset";
inline constexpr const char* absThreshold    = "absThreshold";
inline constexpr const char* latencyMode     = "latencyMode";
inline constexpr const char* stereoMode      = "stereoMode";
inline constexpr const char* channelLink     = "channelLink";
inline constexpr const char* attackTrim      = "attackTrim";
inline constexpr const char* releaseTrim     = "releaseTrim";
inline constexpr const char* sensitivity     = "sensitivity";
} // namespace wendrel::params::ids
