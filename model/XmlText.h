#pragma once
#include <juce_core/juce_core.h>
#include <memory>

// XML from outside the program (a plugin's description or state in a song or voice, the
// known-plugin list, the settings file) before the framework's parser meets it. That parser
// descends one call per element level, so text nested some ten thousand levels deep runs it
// out of stack and ends the program; a document type can hide such nesting in an entity
// the parser expands where the entity is named, and makes the parser read the files it
// names.

// Deeper than this no XML the program reads comes near (plugin states and descriptions nest
// a few levels, the settings a few more): such text is refused rather than parsed.
constexpr int xmlNestingLimit = 512;

// True when the framework's parser would reach no deeper than `xmlNestingLimit` elements
// in the text and the text declares no document type (whose entities the parser would
// expand, and whose external files it would read). The check follows the parser's own
// reading of the text character for character, builds nothing and takes time in
// proportion to the text.
bool xmlNestingIsSafe (const juce::String& text);

// The framework's parse of the text when xmlNestingIsSafe allows it; nothing otherwise
// (and nothing for text that holds no element, as the framework gives).
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

// The same check for the bytes of an XML file, read the way the framework's parser reads a
// file: text after a UTF-16 byte-order mark, otherwise the bytes as UTF-8 (a UTF-8
// byte-order mark skipped), taken as they are.
bool xmlFileBytesAreSafe (const void* data, size_t size);

// The framework's parse of a file's bytes, read as it reads that file, when
// xmlFileBytesAreSafe allows it; nothing otherwise. Nothing else is read: a file that the
// text names is never opened.
std::unique_ptr<juce::XmlElement> parseXmlFileBytes (const void* data, size_t size);
