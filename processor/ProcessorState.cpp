// State save and load, and the A/B snapshots.
#include "processor/WendrelAudioProcessor.h"

#include "processor/StateBlob.h"

#include <cmath>
#include <limits>

namespace wendrel
{
namespace
{
    // Decimal integer: leading white space, an optional sign, then digits; text
    // without digits reads as 0. Saturates instead of overflowing.
    int parseVersion (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        juce::int64 value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

        return static_cast<int> (negative ? -value : value);
    }

    // The tree would pass a "nan" text straight through its range clamp into the
    // raw value the audio thread reads; such a value counts as missing instead,
    // which gives the parameter its default.
    void dropValuesThatAreNotNumbers (juce::ValueTree& parameters)
    {
        static const juce::Identifier value ("value");
        for (auto child : parameters)
            if (child.hasProperty (value) && std::isnan (static_cast<float> (child.getProperty (value))))
                child.removeProperty (value, nullptr);
    }
} // namespace

// A parameter missing from a loaded state takes its default, but the tree writes
// a value back only once it changes again; without this, the next save would
// carry value-less PARAM elements that only this reading rule understands.
void WendrelAudioProcessor::writeMissingValuesIntoTree()
{
    static const juce::Identifier value ("value"), id ("id");
    for (auto child : apvts.state)
        if (! child.hasProperty (value))
            if (auto* raw = apvts.getRawParameterValue (child.getProperty (id).toString()))
                child.setProperty (value, raw->load(), nullptr);
}

void WendrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root (state::rootTag);
    root.setAttribute (state::stateVersionAttribute, legacyState.load() ? 1 : state::currentStateVersion);
    root.setAttribute (state::refCalDbAttribute, static_cast<double> (refCalDb.load()));
    root.setAttribute (state::abLiveAttribute, liveSlotIsA.load() ? "A" : "B");

    // copyState takes the tree's lock; abLock is taken only after it is released.
    const auto live = apvts.copyState();
    if (live.isValid())
        if (auto xml = live.createXml())
            root.addChildElement (xml.release());

    {
        const juce::ScopedLock lock (abLock);
        if (otherSlot.isValid())
            if (auto xml = otherSlot.createXml())
                root.createNewChildElement (state::otherSlotTag)->addChildElement (xml.release());
    }

    destData.reset();
    copyXmlToBinary (root, destData);
}

void WendrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = state::parseBlob (data, sizeInBytes);
    if (root == nullptr || ! root->hasTagName (state::rootTag))
        return;

    legacyState = parseVersion (root->getStringAttribute (state::stateVersionAttribute, "1"))
                  < state::currentStateVersion;

    // A calibration that is not a finite float would poison every threshold.
    const auto calibration = static_cast<float> (root->getDoubleAttribute (state::refCalDbAttribute, 0.0));
    refCalDb = std::isfinite (calibration) ? calibration : 0.0f;

    if (auto* parameters = root->getChildByName (apvts.state.getType()))
    {
        auto tree = juce::ValueTree::fromXml (*parameters);
        dropValuesThatAreNotNumbers (tree);
        apvts.replaceState (tree);
        writeMissingValuesIntoTree();
    }

    liveSlotIsA = ! root->getStringAttribute (state::abLiveAttribute, "A").equalsIgnoreCase ("B");

    const juce::ScopedLock lock (abLock);
    otherSlot = {};
    // Only a parameter state may become the other slot: anything else would
    // replace the tree's state type on the next switch and break later saves.
    if (auto* other = root->getChildByName (state::otherSlotTag))
        if (auto* first = other->getFirstChildElement(); first != nullptr && first->hasTagName (apvts.state.getType()))
        {
            otherSlot = juce::ValueTree::fromXml (*first);
            dropValuesThatAreNotNumbers (otherSlot);
        }
}

void WendrelAudioProcessor::selectLiveSlot (bool makeA)
{
    if (makeA == liveSlotIsA.load())
        return;

    const juce::ScopedLock lock (abLock);
    const auto live = apvts.copyState();
    if (otherSlot.isValid())
    {
        apvts.replaceState (otherSlot.createCopy());
        writeMissingValuesIntoTree();
    }

    otherSlot = live.createCopy();
    liveSlotIsA = makeA;
}

void WendrelAudioProcessor::copyLiveSlotToOther()
{
    const juce::ScopedLock lock (abLock);
    otherSlot = apvts.copyState().createCopy();
}
} // namespace wendrel
