#include "processor/StateBlob.h"

#include <cstring>

namespace wendrel::state
{
namespace
{
    constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

    // Counts '<' bytes up to the end or the first zero byte, as the parser sees them.
    bool hasTooMuchMarkup (const char* text, int size)
    {
        int markup = 0;
        for (int i = 0; i < size && text[i] != 0; ++i)
            if (text[i] == '<' && ++markup > maxMarkupCharacters)
                return true;
        return false;
    }

    bool isSafeToParse (const juce::String& text)
    {
        // Processing instructions are allowed only as the leading XML declaration:
        // JUCE's parser loops forever on one that text follows inside an element.
        const auto firstInstruction = text.indexOf ("<?");
        if (firstInstruction >= 0)
        {
            if (text.substring (0, firstInstruction).trim().isNotEmpty()
                || text.indexOf (firstInstruction + 2, "<?") >= 0)
                return false;
        }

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

    // JUCE keeps malformed UTF-8 as it is, and stepping through such text can run
    // past its end; the state is always written as valid UTF-8.
    const auto textSize = juce::jmin (sizeInBytes - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, textSize) || hasTooMuchMarkup (bytes + 8, textSize))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, textSize);
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}
} // namespace wendrel::state
