#pragma once

// A real processor playing synthetic speech, the feed read back through its own
// readers, and components painted into images: shared by the ess strip and
// inspect card tests.
#include "engine/EventFeed.h"
#include "processor/WendrelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace wendrel::test
{
// Plays signals through a real WendrelAudioProcessor in host blocks.
struct SpeechPlayer
{
    WendrelAudioProcessor processor;
    double rate = 48000.0;
    int blockSize = 512;

    // Stereo in and out, prepared at the rate and block size.
    void prepare (double sampleRate = 48000.0, int block = 512);

    // Sets a parameter to a plain value as the host would.
    void set (const char* id, float plainValue);

    // Plays left (and right, when given; else left on both) from sample start to end.
    void play (const std::vector<float>& left, const std::vector<float>* right = nullptr,
               size_t start = 0, size_t end = (size_t) -1);
    void playSilence (double seconds);

    // The synthetic speech of the engine tests at the prepared rate.
    void playSpeech (uint32_t seed = 7);
};

// Every event the feed holds in its current epoch, oldest first, read through
// the feed's own readers.
std::vector<wendrel::engine::PublishedEvent> readHeldEvents (const wendrel::engine::EventFeed& feed);

// Paints the whole component into a new ARGB image at the given scale.
juce::Image paintAt (juce::Component& c, float scale);

// Writes a picture to $WENDREL_TEST_OUTPUT_DIR; true when it was written.
bool savePicture (const juce::Image& image, const juce::String& name);

// Plays the writer side of a processor's event feed with a real tracker, for
// cases that speech cannot produce on demand (an ess of exactly a given length,
// depth or gap). Nothing else may drive the processor meanwhile.
struct FeedWriter
{
    explicit FeedWriter (WendrelAudioProcessor& p);

    // One ess of the given frames at a command, then quiet frames (1 ms each at 48 kHz).
    void ess (int activeFrames, float commandDb, float confidence = 0.9f, int quietFrames = 60);
    void quiet (int frames);
    // Moves the processor's processing time as the audio thread would.
    void setPlayhead (double seconds);
    // Stores the live confidence and commanded reduction as the audio thread would.
    void setLive (float confidence, float reductionDb);

    WendrelAudioProcessor& processor;
    wendrel::engine::EventTracker tracker;
    double t = 0.0;
};
} // namespace wendrel::test
