#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace wendrel::state
{
// Root element and attributes of the saved state.
inline constexpr const char* rootTag = "WENDREL";
inline constexpr const char* stateVersionAttribute = "stateVersion";
inline constexpr const char* refCalDbAttribute = "refCalDb";
inline constexpr const char* abLiveAttribute = "abLive";
inline constexpr const char* otherSlotTag = "AB_OTHER";

// States below this version keep the older, narrower mask time limits.
inline constexpr int currentStateVersion = 2;

// Most '<' characters a state text may hold. A real state has about fifty; the
// limit bounds the XML parser's recursion, which a host's damaged or hostile
// blob could otherwise drive deep enough to overflow the stack.
inline constexpr int maxMarkupCharacters = 512;

// Unframes a blob written by juce::AudioProcessor::copyXmlToBinary and parses its
// XML, with the reading rules of getXmlFromBinary. Returns null for anything that
// is not such a blob, for a document type declaration (whose entities the parser
// would expand) and for text with more markup than a state can hold.
std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes);
} // namespace wendrel::state
