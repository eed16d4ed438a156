#include "model/XmlText.h"
#include "tests/support/HostileFiles.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
// The levels of elements the framework's parser descended to build the tree: text and the
// self-closed leaves ("d") are never descended into.
int treeDepth (const juce::XmlElement* e)
{
    int deepest = 0;
    for (; e != nullptr; e = e->getNextElement())
        if (! e->isTextElement() && ! e->hasTagName ("d"))
            deepest = std::max (deepest, 1 + treeDepth (e->getFirstChildElement()));
    return deepest;
}

juce::String repeated (const juce::String& piece, int times)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < times; ++i)
        text << piece;
    return text.toUTF8();
}
} // namespace

// The check follows the framework's parser: for texts that lead it deep in many ways (plain
// nesting, attributes, text, comments and character data between the tags, self-closed
// siblings, text that looks like closing tags, tag names after white space, elements never
// closed, an entity whose name is made of elements, unquoted attributes that cut an element
// short), texts the parser would take no deeper than the limit pass, and parse to the same
// tree, while those a level beyond it are refused; markup only inside quotes, comments or
// character data never counts. Well-formed texts are measured by the tree the parser
// builds; the parser gives nothing for the others, which nest as they are made.
TEST (XmlText, RefusesExactlyWhatNestsBeyondTheLimitAsTheParserReadsIt)
{
    struct Form
    {
        const char* name;
        bool wellFormed;
        std::function<juce::String (int)> make;   // a text whose elements nest this many levels
    };
    const Form forms[] = {
        { "plain", true, [] (int n) { return hostile::nestedXml (n); } },
        { "attributes and text", true, [] (int n)
          { return repeated ("<b x=\"1\" y='</b>'>text &amp; more<!-- <c></c> --><![CDATA[</b>]]>", n) + repeated ("</b>", n); } },
        { "self-closed siblings", true, [] (int n) { return repeated ("<c><d/><d a=\"/>\"/>", n) + repeated ("</c>", n); } },
        { "text like closing tags", true, [] (int n) { return repeated ("<f>x/>y", n) + repeated ("</f>", n); } },
        { "space before names", true, [] (int n) { return repeated ("<  i\t>", n) + repeated ("</i>", n); } },
        { "header and instructions", true, [] (int n) { return "<?xml version=\"1.0\"?><?pi x?>" + hostile::nestedXml (n); } },
        { "never closed", false, [] (int n) { return repeated ("<e>", n); } },
        { "entity of elements", false, [] (int n) { return "<r>&" + repeated ("<g>", n - 1) + ";</r>"; } },
        { "unquoted attributes", false, [] (int n) { return "<r>" + repeated ("<h a=b><h>", n - 1); } },
    };

    for (const auto& form : forms)
        for (const int levels : { 2, 8, xmlNestingLimit, xmlNestingLimit + 1, xmlNestingLimit + 20 })
        {
            const auto text = form.make (levels);
            const auto parsed = juce::parseXML (text);   // safe to parse at these depths
            if (form.wellFormed)
            {
                ASSERT_NE (parsed, nullptr) << form.name;
                EXPECT_EQ (treeDepth (parsed.get()), levels) << form.name << ": the text nests as meant";
            }
            else
            {
                EXPECT_EQ (parsed, nullptr) << form.name;
            }
            EXPECT_EQ (xmlNestingIsSafe (text), levels <= xmlNestingLimit) << form.name << " at " << levels << " levels";

            const auto checked = parseXmlText (text);
            EXPECT_EQ (checked != nullptr, parsed != nullptr && levels <= xmlNestingLimit) << form.name;
            if (checked != nullptr && parsed != nullptr)
                EXPECT_TRUE (checked->isEquivalentTo (parsed.get(), false)) << form.name;
        }

    // Markup that only looks deep.
    for (const auto& text : { "<a x=\"" + repeated ("<a>", 5000) + "\"/>", "<a><!--" + repeated ("<a>", 5000) + "--></a>",
                              "<a><![CDATA[" + repeated ("<a>", 5000) + "]]></a>", "<r>" + repeated ("<a/>", 50000) + "</r>",
                              "<a>" + repeated ("&lt;a&gt;", 5000) + "</a>" })
        EXPECT_TRUE (xmlNestingIsSafe (text)) << text.substring (0, 40);
}

// Texts the parser would crash on, or read past their end with, are refused: nesting of
// tens of thousands of levels (which ran it out of stack), also hidden in a document type's
// entity, and a character number cut off by the end of the text. So are the same as a
// file's bytes, UTF-16 included; a file's ordinary list still parses.
TEST (XmlText, RefusesWhatWouldCrashTheParserAsTextAndAsFileBytes)
{
    const juce::String crashing[] = {
        hostile::nestedXml (30000),
        repeated ("<a>", 100000),
        "<!DOCTYPE r [<!ENTITY e \"" + repeated ("<a>", 30000) + "\">]><r>&e;</r>",
        "<r a=\"&#x",
        "<r>&#x",
    };
    for (const auto& text : crashing)
    {
        EXPECT_FALSE (xmlNestingIsSafe (text)) << text.substring (0, 40);
        EXPECT_EQ (parseXmlText (text), nullptr);
        const auto utf8 = text.toRawUTF8();
        EXPECT_FALSE (xmlFileBytesAreSafe (utf8, text.getNumBytesAsUTF8()));
        EXPECT_EQ (parseXmlFileBytes (utf8, text.getNumBytesAsUTF8()), nullptr);
    }

    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    const auto deep = hostile::nestedXml (2000);
    utf16.write (deep.toUTF16().getAddress(), (size_t) deep.length() * 2);
    EXPECT_FALSE (xmlFileBytesAreSafe (utf16.getData(), utf16.getDataSize()));

    const std::string list = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KNOWNPLUGINS><PLUGIN name=\"A\"/>"
                             "<PLUGIN name=\"B\"/></KNOWNPLUGINS>";
    const auto parsed = parseXmlFileBytes (list.data(), list.size());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getNumChildElements(), 2);
}
