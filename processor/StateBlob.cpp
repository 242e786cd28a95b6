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

    // Strict UTF-8 up to the end or the first zero byte. JUCE's own check lets
    // overlong forms (0xC0, 0xC1 ...), surrogates and code points above U+10FFFF
    // through; JUCE then decodes and re-encodes them differently on every save, so
    // such a state would never settle.
    bool isStrictUtf8 (const char* text, int size)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text);
        const auto isContinuation = [] (unsigned char b) { return (b & 0xC0) == 0x80; };

        for (int i = 0; i < size && bytes[i] != 0;)
        {
            const auto lead = bytes[i];
            int extra = 0;
            unsigned char secondLow = 0x80, secondHigh = 0xBF;

            if (lead < 0x80)            extra = 0;
            else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
            else if (lead == 0xE0)      { extra = 2; secondLow = 0xA0; }
            else if (lead == 0xED)      { extra = 2; secondHigh = 0x9F; }
            else if (lead >= 0xE1 && lead <= 0xEF) extra = 2;
            else if (lead == 0xF0)      { extra = 3; secondLow = 0x90; }
            else if (lead >= 0xF1 && lead <= 0xF3) extra = 3;
            else if (lead == 0xF4)      { extra = 3; secondHigh = 0x8F; }
            else                        return false;

            if (i + extra >= size && extra > 0)
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const auto b = bytes[i + k];
                if (k == 1 ? (b < secondLow || b > secondHigh) : ! isContinuation (b))
                    return false;
            }

            i += extra + 1;
        }
        return true;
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
    if (! isStrictUtf8 (bytes + 8, textSize) || hasTooMuchMarkup (bytes + 8, textSize))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, textSize);
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}
} // namespace wendrel::state
