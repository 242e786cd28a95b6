#include "processor/StateBlob.h"

#include <cstring>

namespace wendrel::state
{
namespace
{
    constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

    bool isSafeToParse (const juce::String& text)
    {
        int markup = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p == '<' && ++markup > maxMarkupCharacters)
                return false;

        return ! text.containsIgnoreCase ("<!DOCTYPE");
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, juce::jmin (sizeInBytes - 8, length));
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}
} // namespace wendrel::state
