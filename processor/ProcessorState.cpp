// State save and load, and the A/B snapshots.
#include "processor/WendrelAudioProcessor.h"

#include "engine/LearnAnalysis.h"
#include "processor/StateBlob.h"

#include <cmath>
#include <algorithm>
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
            value = std::min<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

        return static_cast<int> (negative ? -value : value);
    }

    // A PARAM may repeat an attribute: the tree reads the first copy but would save
    // the last. Only the first is kept.
    void dropRepeatedProperties (juce::ValueTree& node)
    {
        juce::NamedValueSet unique;
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            if (! unique.contains (name))
                unique.set (name, node.getProperty (name));
        }

        if (unique.size() == node.getNumProperties())
            return;

        node.removeAllProperties (nullptr);
        for (const auto& property : unique)
            node.setProperty (property.name, property.value, nullptr);
    }

    // Makes a loaded parameter state safe to hand to the tree: the tree would pass
    // a "nan" text straight through its range clamp into the raw value the audio
    // thread reads, so such a value counts as missing (the parameter's default).
    void tidyParameterState (juce::ValueTree& parameters)
    {
        static const juce::Identifier value ("value");
        for (auto child : parameters)
        {
            dropRepeatedProperties (child);
            if (child.hasProperty (value) && std::isnan (static_cast<float> (child.getProperty (value))))
                child.removeProperty (value, nullptr);
        }
    }
} // namespace

// After a state is loaded the tree still holds the texts it came with, and it
// writes a value back only once the parameter moves again: a missing value, an
// out-of-range one or a duplicate PARAM would be saved as it was read. The tree
// is handed back once more holding every parameter's actual value, so the next
// save says what is in effect. copyState and replaceState both take the tree's
// own lock, so a save on another thread never meets a half-written tree.
void WendrelAudioProcessor::writeParameterValuesIntoTree()
{
    static const juce::Identifier value ("value"), id ("id");
    auto settled = apvts.copyState();
    for (auto child : settled)
        if (auto* raw = apvts.getRawParameterValue (child.getProperty (id).toString()))
            child.setProperty (value, raw->load(), nullptr);
    apvts.replaceState (settled);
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

    // A calibration that is not a finite float would poison every threshold, and
    // one far outside what LEARN proposes would switch detection off unseen.
    const auto calibration = root->getDoubleAttribute (state::refCalDbAttribute, 0.0);
    refCalDb = std::isfinite (calibration)
                   ? static_cast<float> (std::clamp (calibration, static_cast<double> (-engine::learnRefCalLimitDb),
                                                     static_cast<double> (engine::learnRefCalLimitDb)))
                   : 0.0f;

    if (auto* parameters = root->getChildByName (apvts.state.getType()))
    {
        auto tree = juce::ValueTree::fromXml (*parameters);
        tidyParameterState (tree);
        apvts.replaceState (tree);
        writeParameterValuesIntoTree();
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
            tidyParameterState (otherSlot);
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
        writeParameterValuesIntoTree();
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
