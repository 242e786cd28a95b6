#pragma once

#include <array>
#include <cstdint>

namespace wendrel::engine
{
// One ess as the tracker sees it. Times are detector frame times in seconds.
struct EventRecord
{
    double start = 0.0;            // time of the first frame
    double end = 0.0;              // last frame whose likelihood was >= 0.3
    double activeSeconds = 0.0;    // summed duration of the frames with likelihood >= 0.35
    float peakConfidence = 0.0f;
    float peakReductionDb = 0.0f;
    float centroidMeanHz = 0.0f;   // band-level-weighted mean of the smoothed centroid
    float centroidSpreadHz = 0.0f; // band-level-weighted standard deviation of it
    bool transient = false;        // transients are never stored
};

// Turns the frame-by-frame likelihood into ess events: opens at 0.5, holds while
// >= 0.3, closes after 12 ms of quiet, discards transients, merges esses less than
// 25 ms apart and stores the long-enough ones in a ring of the last 64.
//
// Runs on the detector's thread only; the event feed reads the public state on that
// same thread right after each detector run. Allocates nothing.
class EventTracker
{
public:
    static constexpr int ringSize = 64;

    // What the detector hands over every frame.
    struct FrameValues
    {
        double t = 0.0;           // frame time, s
        float likelihood = 0.0f;
        float confidence = 0.0f;
        float reductionDb = 0.0f; // smoothed reduction target
        float jumpDb = 0.0f;
        float bandRawDb = -120.0f;
        float bandDb = -120.0f;
        float centroid = 0.0f;    // smoothed centroid, Hz
    };

    // Frame period 48 / sampleRate, then reset().
    void prepare (double sampleRate) noexcept;

    // Idle, no pending event, ring write index 0, stored count 0 (the ring's old
    // contents stay but lie beyond the count).
    void reset() noexcept;

    void processFrame (const FrameValues& frame) noexcept;

    double getFramePeriod() const noexcept { return framePeriod; }

    // Read-only outside the tracker (written by processFrame on the detector's thread).
    bool active = false;                 // an event is open
    bool pendingValid = false;           // pending holds a finished event
    EventRecord current;                 // the open event
    EventRecord pending;                 // the last finished event, not yet stored
    std::array<EventRecord, ringSize> ring {};
    int32_t writeIndex = 0;              // next ring slot
    int64_t storedCount = 0;             // events stored since prepare

private:
    void openEvent (double t) noexcept;
    void closeEvent() noexcept;

    double framePeriod = 0.001;
    double quietTime = 0.0;
    double lastNearPeakTime = 0.0;
    float maxEarlyJumpDb = 0.0f;
    float peakBandRawDb = -120.0f;
    double weightSum = 0.0;
    double weightedCentroidSum = 0.0;
    double weightedCentroidSqSum = 0.0;
};
} // namespace wendrel::engine
