#include "model/JsonText.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cstring>
#include <limits>

// The fast writer must give the framework's text exactly, numbers above all: the files are
// compared as text to tell whether anything changed.
TEST (JsonText, SameTextAsTheFramework)
{
    juce::Random random (3);
    juce::Array<juce::var> numbers;
    for (double d : { 0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 0.25, 1.0 / 3.0, 97.5, 440.0, 1.0e-5, 1.1e-5, 9.99e-6,
                      999999.0, 1.0e6, 1.0e7 + 0.5, 123456.789, -2147483648.0, 3.0e300, 1.0e-300, (double) 0.8f, (double) 0.7f, (double) 6000.0f })
        numbers.add (d);
    for (int i = 0; i < 20000; ++i)
    {
        const double magnitude = std::pow (10.0, random.nextDouble() * 14.0 - 7.0);
        numbers.add ((random.nextBool() ? -1.0 : 1.0) * magnitude * random.nextDouble());
        numbers.add ((double) random.nextFloat());
        numbers.add (random.nextInt (1000) * 0.25);
    }
    numbers.add (std::numeric_limits<double>::infinity());
    numbers.add (std::nan (""));

    auto* inner = new juce::DynamicObject();
    inner->setProperty ("plain", "text");
    inner->setProperty ("quoted \"key\"", juce::String::fromUTF8 ("tab\there, line\nbreak, \xc3\xbc and \xf0\x9f\x8e\xb9"));
    inner->setProperty ("empty object", new juce::DynamicObject());
    inner->setProperty ("empty array", juce::Array<juce::var>());
    inner->setProperty ("flags", juce::Array<juce::var> { true, false, juce::var(), 7, (juce::int64) 1 << 40 });

    auto* root = new juce::DynamicObject();
    root->setProperty ("numbers", numbers);
    juce::Array<juce::var> objects;   // written on several cores
    for (int i = 0; i < 9; ++i)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("index", i);
        o->setProperty ("values", juce::Array<juce::var> { i * 0.1, juce::Array<juce::var> { i } });
        objects.add (juce::var (o));
    }
    root->setProperty ("objects", objects);
    root->setProperty ("nested", juce::Array<juce::var> { juce::var (inner), juce::Array<juce::var> { juce::Array<juce::var> { 1 } } });
    const juce::var value (root);

    const auto framework = juce::JSON::toString (value);
    const auto fast = projectJsonText (value);
    EXPECT_TRUE (fast == framework);
    if (fast != framework)
    {
        int i = 0;
        while (i < fast.length() && fast[i] == framework[i])
            ++i;
        ADD_FAILURE() << "first difference: " << fast.substring (i - 40, i + 40) << " | " << framework.substring (i - 40, i + 40);
    }
}

namespace
{
// Equal values of equal types, as the framework's reader makes them.
bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isInt() != b.isInt() || a.isInt64() != b.isInt64() || a.isDouble() != b.isDouble() || a.isBool() != b.isBool()
        || a.isString() != b.isString() || a.isVoid() != b.isVoid() || a.isArray() != b.isArray() || a.isObject() != b.isObject())
        return false;
    if (auto* x = a.getArray())
    {
        auto* y = b.getArray();
        if (x->size() != y->size())
            return false;
        for (int i = 0; i < x->size(); ++i)
            if (! sameValue (x->getReference (i), y->getReference (i)))
                return false;
        return true;
    }
    if (auto* x = a.getDynamicObject())
    {
        auto& px = x->getProperties();
        auto& py = b.getDynamicObject()->getProperties();
        if (px.size() != py.size())
            return false;
        for (int i = 0; i < px.size(); ++i)
            if (px.getName (i) != py.getName (i) || ! sameValue (px.getValueAt (i), py.getValueAt (i)))
                return false;
        return true;
    }
    if (a.isDouble())
        return ((double) a == (double) b || (std::isnan ((double) a) && std::isnan ((double) b)));
    return a == b;
}

bool readsAsTheFrameworkDoes (const juce::String& text)
{
    return sameValue (parseJsonUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()), juce::JSON::parse (text));
}
} // namespace

TEST (JsonText, ReadsAsTheFramework)
{
    juce::Random random (5);
    juce::Array<juce::var> numbers;
    for (int i = 0; i < 20000; ++i)
    {
        numbers.add (std::pow (10.0, random.nextDouble() * 16.0 - 8.0) * (random.nextBool() ? -1.0 : 1.0));
        numbers.add (random.nextInt());
        numbers.add (random.nextInt64());
    }
    auto* object = new juce::DynamicObject();
    object->setProperty ("numbers", numbers);
    object->setProperty ("text", juce::String::fromUTF8 ("quote \" back \\ slash / tab\t \xc3\xbc \xe2\x82\xac"));
    object->setProperty ("flags", juce::Array<juce::var> { true, false, juce::var(), juce::Array<juce::var>(), juce::var (new juce::DynamicObject()) });
    EXPECT_TRUE (readsAsTheFrameworkDoes (projectJsonText (juce::var (object))));

    // Forms the program never writes are read as the framework reads them (or refused alike).
    for (const char* text : { "{\"a\": 1, \"a\": 2}", "[1e400, -1e-400, 1234567890123456789, 0.1234567890123456789012]",
                              "['single', \"\\q\", \"\\ud83c\\udfb9\", - 5]", "{\"a\": 1} trailing", "  ", "", "x",
                              "[1,]", "{\"a\" 1}", "[\"unterminated", "[2147483648, -2147483648, 2147483647]",
                              "[1.5e3, 1E-2, 0.000012, 00012]", "{\"\": 1}", "[\x1c 1]", "[\"\\u0000\"]" })
        EXPECT_TRUE (readsAsTheFrameworkDoes (text)) << text;
}

// Numbers longer than the framework's reader takes (it sums a whole part in a 64-bit integer
// and an exponent in an int, overflowing both): the program's reader gives the nearest double,
// whether the rest of the text is in its own fast form or needs the framework (here because
// of a character beyond ASCII or an escape).
TEST (JsonText, LongNumbersReadAsTheNearestDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* number; double value; };
    const Case cases[] = {
        { "99999999999999999999", 1.0e20 },
        { "-12345678901234567890123", -1.2345678901234567890123e22 },
        { "123456789012345678901.5", 123456789012345678901.5 },
        { "0.12345678901234567890123", 0.12345678901234567890123 },
        { "1e99999", inf },
        { "-1e99999", -inf },
        { "1e-99999", 0.0 },
        { "2.5e0001", 25.0 },
        { "-.800000000000011920929", -0.800000000000011920929 },   // a damaged "-0.8...", which the framework misreads
        { "-.8e0001", -8.0 },
    };
    for (const auto& c : cases)
        for (const char* around : { "{\"a\": %s, \"b\": 1}", "{\"name\": \"Caf\xc3\xa9\", \"a\": %s}", "{\"s\": \"\\ud83c\\udfb9\", \"a\": [%s]}" })
        {
            const auto text = juce::String (around).replace ("%s", c.number).toStdString();
            const auto value = parseJsonUtf8 (text.data(), text.size());
            auto a = value.getProperty ("a", {});
            if (a.isArray())
                a = a[0];
            EXPECT_TRUE (a.isDouble()) << text;
            EXPECT_EQ ((double) a, c.value) << text;
        }
}

// The bound on a value's text, by which a project too large to open is told before it is
// read into the song, is never below the text the writer makes of the value, whatever it
// holds: short numbers written long, strings that need escapes or hold characters beyond
// ASCII, deep and empty containers, a project-like layer list of many notes. For the texts
// the program writes it stays close, so no file of its own looks larger than it is.
TEST (JsonText, TheTextBoundIsNeverBelowTheText)
{
    juce::Array<juce::var> notes;
    for (int i = 0; i < 20000; ++i)
        notes.add (juce::Array<juce::var> { 60 + i % 12, i * 0.1234567891234, 1.0 / 3.0, (double) 0.7f });
    auto* layer = new juce::DynamicObject();
    layer->setProperty ("name", juce::String::fromUTF8 ("tab\there, \"quotes\", \xc3\xbc, \x7f"));
    layer->setProperty ("notes", notes);
    layer->setProperty ("frames", juce::Array<juce::var> { juce::String::repeatedString ("AbC+.", 2000) });
    auto* root = new juce::DynamicObject();
    root->setProperty ("format", "sorvelin-instrument");
    root->setProperty ("layers", juce::Array<juce::var> { juce::var (layer), juce::var (new juce::DynamicObject()) });
    root->setProperty ("flags", juce::Array<juce::var> { true, false, juce::var(), -2147483647 - 1, (juce::int64) 1 << 62,
                                                         -1.0e-5, 1.0e300, -123456.78901234567 });
    juce::var nested = juce::Array<juce::var>();
    for (int i = 0; i < 100; ++i)
        nested = juce::Array<juce::var> { nested };
    root->setProperty ("nested", nested);
    const juce::var project (root);

    const auto text = projectJsonUtf8 (project);
    const auto bound = projectJsonTextBound (project);
    EXPECT_GE (bound, text.size());
    EXPECT_LE (bound, 2 * text.size()) << "a text of the program's own stays close to its bound";
    size_t counted = 0;
    parseJsonUtf8 (text.data(), text.size(), &counted);
    EXPECT_EQ (counted, bound) << "the reader counts the same bound as it reads";
    const juce::var beyondTheBasicPlane (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 and \x01"));
    EXPECT_GE (projectJsonTextBound (beyondTheBasicPlane), projectJsonUtf8 (beyondTheBasicPlane).size());

    // Short numbers, as a hostile file may write millions of notes, are bounded at their
    // longest, and the parsed text of such a file bounds what the writer makes of it.
    juce::String shortNotes = "[";
    for (int i = 0; i < 20000; ++i)
        shortNotes << (i > 0 ? "," : "") << "[0,0,0,0]";
    const auto shortText = (shortNotes + "]").toStdString();
    const auto parsed = parseJsonUtf8 (shortText.data(), shortText.size(), &counted);
    EXPECT_EQ (counted, projectJsonTextBound (parsed));
    EXPECT_GE (counted, projectJsonUtf8 (parsed).size());
    EXPECT_GE (counted, (size_t) 20000 * 100);
}

// The framework's reader takes the character after a minus sign for the first digit, one
// beyond ASCII too, and sums the digits after it into a 64-bit integer from that
// character's value, overflowing it. Such a character stands for the 0 it replaced, as an
// ASCII one does, in UTF-8 and in a file of another encoding alike.
TEST (JsonText, ACharacterBeyondAsciiAfterAMinusReadsAsTheZeroItReplaced)
{
    struct Case { const char* number; juce::int64 value; };
    const Case cases[] = {
        { "-\xc2\xb9" "333333333954133303", -333333333954133303LL },   // superscript one, then 18 digits
        { "- \xc2\xb9" "333333333954133303", -333333333954133303LL },
        { "-\xb9" "333333333954133303", -333333333954133303LL },       // the same character in Latin-1
        { "-\xf4\x8f\xbf\xb0" "3333333333333", -3333333333333LL },      // the largest characters overflow in 13 digits
    };
    using namespace std::string_literals;
    for (const auto& c : cases)
    {
        const auto text = "{\"a\": "s + c.number + "}";
        const auto a = parseJsonUtf8 (text.data(), text.size()).getProperty ("a", {});
        EXPECT_TRUE (a.isInt64()) << text;
        EXPECT_EQ ((juce::int64) a, c.value) << text;
    }
}

// A text that ends in a minus sign (a file cut short in a number) is refused as it is. The
// framework's reader would take the end of the text for the number's first digit and read
// on past it: memory beyond the text that held '}' closed the object, as {"a": 48}. Plain
// text, white space after the minus, a byte of another encoding, and a zero byte that ends
// the text early.
TEST (JsonText, AMinusAtTheEndIsRefusedWithoutReadingPastTheText)
{
    if (! AllocationFill::works())
        GTEST_SKIP() << "allocations cannot be filled here";
    using namespace std::string_literals;
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("cut.json");
    for (const auto& text : { "{\"a\": -"s, "{\"a\": - \r\n"s, "{\"name\": \"Caf\xe9\", \"a\": -"s, "{\"a\": -\0}"s })
    {
        file.replaceWithData (text.data(), text.size());
        const AllocationFill fill ('}');
        EXPECT_TRUE (parseJsonUtf8 (text.data(), text.size()).isVoid()) << text;
        EXPECT_TRUE (readJsonFile (file, (size_t) 1 << 20).isVoid()) << text;
    }
}
