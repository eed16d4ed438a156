/*
 * Walks XML text recursively without building anything, to learn whether the framework's parser
 * would nest too deeply, and parses only text that passes. Control goes from document() to
 * nextElement() and childElements(), which call each other once per element level; they share the
 * read position, the out-of-data flag and the depth. Refused ends the scan from whatever level it
 * is thrown at and becomes false in scanIsSafe(), so a scan that simply ends, even on malformed
 * text, counts as passing. File bytes take the same route after their byte-order mark is dealt
 * with.
 */
#include "model/XmlText.h"
#include <limits>

namespace
{
using Chars = juce::CharPointer_UTF8;

// Thrown out of the scan at the first sign that the parser would go too deep or go wrong.
struct Refused
{
};

// The identifier characters of the framework's XML parser, exactly as it takes them.
bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    // One bit per character code, 32 codes to a word: code 65 is looked up in word 65 >> 5 = 2 at
    // bit 65 & 31 = 1. Codes from 160 up lie past the table and go to the class test below.
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
    if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

Chars endOfToken (Chars p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;
    return p;
}

// The framework's XmlDocument reading, step for step (its readNextElement, readChildElements,
// skipNextWhiteSpace, readQuotedString and readEntity), with every element, attribute and
// text left unbuilt: where the parser recurses, this recurses the same way, counting the
// levels, so it finds the depth the parser would reach without ever going deeper than the
// limit itself.
class NestingScan
{
public:
    explicit NestingScan (Chars text) : input (text) {}

    void document()
    {
        if (input.isEmpty())
            return;
        if (! header())
            return;
        // A document type's entities are expanded (recursively, and from files it names)
        // by the parser: none of the program's XML has one.
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            throw Refused();
        nextElement();
    }

private:
    Chars input;
    // Set once the text has run out; methods test it to unwind instead of reading on. Only the
    // entity branch of childElements() clears it, for the time it reads another string.
    bool outOfData = false;
    // Number of childElements() calls now open, shared by text reached through entities, so
    // nesting inside an entity adds to the nesting around it.
    int depth = 0;

    struct Level
    {
        // With a limit of 512, the 512th open level passes and the 513th throws. A throwing
        // constructor runs no destructor, so the count stays one high, which doesn't matter
        // because the throw ends the whole scan.
        explicit Level (int& d) : depth (d)
        {
            if (++depth > xmlNestingLimit)
                throw Refused();
        }
        ~Level() { --depth; }
        int& depth;
    };

    juce::juce_wchar nextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            // Stepping back leaves the position on the NUL, so later reads meet the end again
            // rather than memory beyond it.
            outOfData = true;
            --input;
        }
        return c;
    }

    bool startsComment() const noexcept { return input[1] == '!' && input[2] == '-' && input[3] == '-'; }

    // Past the comment that starts here; false (and out of data) when it never ends.
    bool skipComment()
    {
        // Past the four characters of the opening, so that its own dashes can't count as part of
        // the closing mark: the text <!--> is still an open comment.
        input += 4;
        const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));
        if (closeComment < 0)
        {
            outOfData = true;
            return false;
        }
        input += closeComment + 3;
        return true;
    }

    bool header()
    {
        skipWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            if (headerEnd.isEmpty())
                return false;
            input = headerEnd + 2;
            skipWhiteSpace();
        }
        return true;
    }

    // Also skips comments and processing instructions, going round again after each since more
    // white space or another may follow. It leaves the position on the next real character, or
    // sets outOfData.
    void skipWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }
            if (*input == '<')
            {
                if (startsComment())
                {
                    if (! skipComment())
                        break;
                    continue;
                }
                if (input[1] == '?')
                {
                    input += 2;
                    const auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));
                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }
                    input += closeBracket + 2;
                    continue;
                }
            }
            break;
        }
    }

    void quotedString()
    {
        const auto quote = nextChar();
        while (! outOfData)
        {
            const auto c = nextChar();
            if (c == quote)
                break;
            --input;
            if (c == '&')
            {
                // Entity text inside an attribute value is not read as elements, so only the move
                // past it counts.
                juce::String ignored;
                entity (ignored);
                continue;
            }
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    ++input;
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++input;
            }
        }
    }

    // Moves past an entity as the parser does; `name` gets the text the parser expands
    // when the entity is none of the five it knows nor a character number.
    void entity (juce::String& name)
    {
        ++input;
        const auto startsWith = [this] (const char* word, int length)
        { return input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (word), length) == 0; };

        if (startsWith ("amp;", 4))
            input += 4;
        else if (startsWith ("quot;", 5) || startsWith ("apos;", 5))
            input += 5;
        else if (startsWith ("lt;", 3) || startsWith ("gt;", 3))
            input += 3;
        else if (*input == '#')
        {
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;
                while (input[0] != ';')
                {
                    // At most eight hex digits: a ninth, or a character that is no hex digit, ends
                    // the number and is itself stepped over below. For "&#x41;" two digits are
                    // counted and the ';' is passed.
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;
                    ++input;
                }
                // The parser steps over the character that ended the number even when it is
                // the end of the text, and would read on past it.
                if (input[0] == 0)
                    throw Refused();
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;
                for (;;)
                {
                    // Anything but ';' counts here, not just digits, and the thirteenth such
                    // character ends the number. At the end of the text the position stays on the
                    // NUL for the caller to find.
                    const auto first = input[0];
                    if (first == 0)
                        return;
                    if (first == ';' || ++numChars > 12)
                        break;
                    ++input;
                }
                ++input;
            }
        }
        else
        {
            const auto nameStart = input;
            const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');
            if (closingSemiColon < 0)
            {
                outOfData = true;
            }
            else
            {
                input += closingSemiColon + 1;
                name = juce::String (nameStart, (size_t) closingSemiColon);
            }
        }
    }

    // True where the parser makes an element.
    bool nextElement()
    {
        skipWhiteSpace();
        if (outOfData || *input != '<')
            return false;

        ++input;
        auto tokenEnd = endOfToken (input);
        // White space may stand between '<' and the name. A second miss, as at a stray closing
        // tag, means no element, and the caller stops there.
        if (tokenEnd == input)
        {
            skipWhiteSpace();
            tokenEnd = endOfToken (input);
            if (tokenEnd == input)
                return false;
        }
        input = tokenEnd;

        for (;;)
        {
            skipWhiteSpace();
            const auto c = *input;
            // A self-closed element never reaches childElements(), so it adds no level.
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }
            if (c == '>')
            {
                ++input;
                childElements();
                break;
            }
            if (isIdentifierChar (c))
            {
                const auto nameEnd = endOfToken (input);
                if (nameEnd != input)
                {
                    input = nameEnd;
                    skipWhiteSpace();
                    // An attribute name without '=' ends the element early but still counts as
                    // one, so the caller carries on from here.
                    if (nextChar() != '=')
                        return true;
                    skipWhiteSpace();
                    if (*input == '"' || *input == '\'')
                    {
                        quotedString();
                        continue;
                    }
                }
            }
            break;
        }
        return true;
    }

    void childElements()
    {
        // Taken before the first read so that the limit is tested before this level can call
        // nextElement() and go deeper; every return gives the level back.
        const Level level (depth);
        for (;;)
        {
            // Kept because white space in front of text belongs to the text: when no '<' follows,
            // the position returns here and the run is read again as text.
            const auto beforeWhiteSpace = input;
            skipWhiteSpace();
            if (outOfData)
                return;

            if (*input == '<')
            {
                const auto c1 = input[1];
                if (c1 == '/')
                {
                    // The tag's name is not compared, so any closing tag ends the innermost
                    // element. Without a '>' the position stays put and each enclosing level stops
                    // at the same tag.
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    return;
                }
                if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    // Nine characters open the section. Everything up to "]]>" is skipped as text,
                    // so tags inside add no depth.
                    input += 9;
                    for (;;)
                    {
                        const auto c0 = *input;
                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }
                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }
                        ++input;
                    }
                }
                else if (! nextElement())
                {
                    return;
                }
                continue;
            }

            input = beforeWhiteSpace;
            for (;;)
            {
                const auto c = *input;
                if (c == '<')
                {
                    if (startsComment())
                    {
                        if (! skipComment())
                            return;
                        continue;
                    }
                    break;
                }
                if (c == 0)
                {
                    outOfData = true;
                    return;
                }
                if (c == '&')
                {
                    juce::String name;
                    entity (name);
                    // An entity the parser does not know is taken as its own name, and one
                    // that begins with "<" is parsed as elements where it stands.
                    if (name.startsWithChar ('<') && name[1] != 0)
                    {
                        // The scan moves into the name's own characters, and their end sets
                        // outOfData, so both values are saved and put back while `name` still
                        // exists. The depth is kept running: an entity holding <a><b></b></a> at
                        // depth 3 reaches 5.
                        const auto oldInput = input;
                        const auto oldOutOfData = outOfData;
                        input = name.getCharPointer();
                        outOfData = false;
                        while (nextElement())
                        {
                        }
                        input = oldInput;
                        outOfData = oldOutOfData;
                    }
                    continue;
                }
                for (;; ++input)
                {
                    const auto next = *input;
                    if (next == '\r' && input[1] == '\n')
                        continue;
                    if (next == '<' || next == '&')
                        break;
                    if (next == 0)
                    {
                        outOfData = true;
                        return;
                    }
                }
            }
        }
    }
};

// The text must end in a NUL, the mark at which the scan's loops stop.
bool scanIsSafe (Chars text)
{
    try
    {
        NestingScan (text).document();
        return true;
    }
    catch (const Refused&)
    {
        return false;
    }
}
} // namespace

bool xmlNestingIsSafe (const juce::String& text)
{
    return scanIsSafe (text.getCharPointer());
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! xmlNestingIsSafe (text))
        return nullptr;
    return juce::parseXML (text);
}

namespace
{
// What the framework's parser reads of a file: its bytes and a terminating NUL.
juce::MemoryBlock terminated (const void* data, size_t size)
{
    juce::MemoryBlock bytes (data, size);
    bytes.append ("", 1);
    return bytes;
}

// The file's bytes for the parser, in the framework's own way: it takes nothing from a
// file of two bytes or fewer.
class BytesSource final : public juce::InputSource
{
public:
    BytesSource (const void* d, size_t s) : data (d), size (s) {}
    // The stream reads the caller's bytes without copying them, so they must outlive the parse.
    juce::InputStream* createInputStream() override { return new juce::MemoryInputStream (data, size, false); }
    juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
    juce::int64 hashCode() const override { return (juce::int64) size; }

private:
    const void* data;
    size_t size;
};
} // namespace

bool xmlFileBytesAreSafe (const void* data, size_t size)
{
    if (size <= 2)
        return true;
    // The size is cast to int below with the NUL added, so the largest size let through, INT_MAX -
    // 1, becomes exactly INT_MAX.
    if (size >= (size_t) std::numeric_limits<int>::max())
        return false;
    // `text` points into this copy, which has to live until the scan returns.
    const auto bytes = terminated (data, size);
    const auto* text = static_cast<const char*> (bytes.getData());
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (text) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (text))
        return xmlNestingIsSafe (juce::String::createStringFromData (text, (int) bytes.getSize()));
    if (juce::CharPointer_UTF8::isByteOrderMark (text))
        text += 3;
    return scanIsSafe (Chars (text));
}

std::unique_ptr<juce::XmlElement> parseXmlFileBytes (const void* data, size_t size)
{
    if (! xmlFileBytesAreSafe (data, size))
        return nullptr;
    juce::XmlDocument document { juce::String() };
    // The document takes ownership of the source, which in turn only borrows `data`; the parse is
    // finished before this returns, so the caller may free the bytes afterwards.
    document.setInputSource (new BytesSource (data, size));
    return document.getDocumentElement();
}
