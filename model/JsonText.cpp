#include "model/JsonText.h"
#include "model/FileText.h"
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include "model/ParallelFor.h"
#include <vector>

namespace
{
constexpr int indentSize = 2;

void newLine (std::string& out) { out += "\r\n"; }
void spaces (std::string& out, int n) { out.append ((size_t) n, ' '); }

// Decimal places the framework uses for a number of this size in fixed notation.
int decimalPlacesFor (double absInput)
{
    if (absInput < 1.0)
    {
        if (absInput >= 1.0e-3)
        {
            if (absInput >= 1.0e-1) return 16;
            if (absInput >= 1.0e-2) return 17;
            return 18;
        }
        if (absInput >= 1.0e-4) return 19;
        return 20;
    }
    if (absInput < 1.0e3)
    {
        if (absInput < 1.0e1) return 15;
        if (absInput < 1.0e2) return 14;
        return 13;
    }
    if (absInput < 1.0e4) return 12;
    if (absInput < 1.0e5) return 11;
    return 10;
}

void writeDouble (std::string& out, double d)
{
    if (! std::isfinite (d))
    {
        out += "null";
        return;
    }

    const double absInput = std::abs (d);
    if (absInput >= 1.0e6 || absInput <= 1.0e-5)
    {
        // Scientific notation is rare here: the framework's own formatting serves.
        out += juce::var (d).toString().toStdString();
        return;
    }

    char buffer[64];
    const bool whole = (double) (int) d == d;
    const int places = whole ? 1 : decimalPlacesFor (absInput);
    // Correctly rounded like the framework's stream output, without the stream.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, d, std::chars_format::fixed, places);
    if (result.ec != std::errc())
    {
        out += juce::var (d).toString().toStdString();
        return;
    }
    int length = (int) (result.ptr - buffer);
    *result.ptr = 0;

    // Trailing zeros go, but one digit stays after the point.
    const char* point = std::strchr (buffer, '.');
    if (point != nullptr)
    {
        const int minLength = (int) (point - buffer) + 2;
        while (length > minLength && buffer[length - 1] == '0')
            --length;
    }
    out.append (buffer, (size_t) length);
}

// Whether the writer copies these bytes as they are (none is a control character, beyond
// ASCII, a quote or a backslash), eight at a time.
bool plainBytes (const char* utf8, size_t bytes) noexcept
{
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const auto hasZero = [] (uint64_t v) { return (v - ones) & ~v & highs; };
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8)
    {
        uint64_t w;
        std::memcpy (&w, utf8 + i, 8);
        if (((w & highs) | ((w - 0x20 * ones) & ~w & highs) | hasZero (w ^ (0x7f * ones)) | hasZero (w ^ (0x22 * ones))
             | hasZero (w ^ (0x5c * ones)))
            != 0)
            return false;
    }
    for (; i < bytes; ++i)
    {
        const auto c = (unsigned char) utf8[i];
        if (c < 32 || c >= 127 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

void writeString (std::string& out, const juce::String& s)
{
    const char* utf8 = s.toRawUTF8();
    out += '"';
    if (plainBytes (utf8, s.getNumBytesAsUTF8()))
        out += utf8;
    else
        out += juce::JSON::escapeString (s).toStdString();
    out += '"';
}

void write (std::string& out, const juce::var& v, int indent);

// Below this expected size a text is written on one thread: starting threads costs more
// than a small project (a few layers of few frames and notes) takes to write.
constexpr size_t parallelFromBytes = (size_t) 2 << 20;
thread_local bool writeInParallel = false;

// The elements of a large array of objects (the layers of a project) are written on several
// cores at once, each into its own text, and joined in order: the same text, sooner.
bool writeArrayInParallel (std::string& out, const juce::Array<juce::var>& array, int indent)
{
    if (! writeInParallel)
        return false;

    size_t large = 0;
    for (const auto& element : array)
        if (element.getDynamicObject() != nullptr)
            ++large;
    if (large < 2)
        return false;

    std::vector<std::string> texts ((size_t) array.size());
    parallelFor (texts.size(), 1, [&] (size_t i) { write (texts[i], array.getReference ((int) i), indent + indentSize); });

    out += '[';
    newLine (out);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        spaces (out, indent + indentSize);
        out += texts[i];
        if (i + 1 < texts.size())
            out += ',';
        newLine (out);
    }
    spaces (out, indent);
    out += ']';
    return true;
}

void write (std::string& out, const juce::var& v, int indent)
{
    if (v.isString())
    {
        writeString (out, v.toString());
    }
    else if (v.isVoid())
    {
        out += "null";
    }
    else if (v.isUndefined())
    {
        out += "undefined";
    }
    else if (v.isBool())
    {
        out += (bool) v ? "true" : "false";
    }
    else if (v.isDouble())
    {
        writeDouble (out, (double) v);
    }
    else if (v.isInt())
    {
        char buffer[16];
        const int n = std::snprintf (buffer, sizeof (buffer), "%d", (int) v);
        out.append (buffer, (size_t) n);
    }
    else if (auto* array = v.getArray())
    {
        if (indent == indentSize && writeArrayInParallel (out, *array, indent))
            return;

        out += '[';
        if (! array->isEmpty())
        {
            newLine (out);
            for (int i = 0; i < array->size(); ++i)
            {
                spaces (out, indent + indentSize);
                write (out, array->getReference (i), indent + indentSize);
                if (i < array->size() - 1)
                    out += ',';
                newLine (out);
            }
            spaces (out, indent);
        }
        out += ']';
    }
    else if (auto* object = v.getDynamicObject())
    {
        out += '{';
        newLine (out);
        const auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            spaces (out, indent + indentSize);
            writeString (out, properties.getName (i).toString());
            out += ": ";
            write (out, properties.getValueAt (i), indent + indentSize);
            if (i < properties.size() - 1)
                out += ',';
            newLine (out);
        }
        spaces (out, indent);
        out += '}';
    }
    else
    {
        out += juce::JSON::toString (v).toStdString();
    }
}
} // namespace

std::string projectJsonUtf8 (const juce::var& value, size_t expectedSize)
{
    std::string out;
    out.reserve (juce::jmax ((size_t) 1 << 16, expectedSize));
    writeInParallel = expectedSize >= parallelFromBytes;
    write (out, value, 0);
    writeInParallel = false;
    return out;
}

juce::String projectJsonText (const juce::var& value, size_t expectedSize)
{
    const auto utf8 = projectJsonUtf8 (value, expectedSize);
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

namespace
{
size_t stringBound (const juce::String& s)
{
    const size_t bytes = s.getNumBytesAsUTF8();
    // Escaped, a character takes at most a "\u" and four digits for each of its bytes.
    return plainBytes (s.toRawUTF8(), bytes) ? bytes + 2 : 6 * bytes + 2;
}

// The longest number the writer makes: a sign, seven digits, a point and twenty decimals,
// or the framework's exponent form.
constexpr size_t numberBound = 32;

size_t textBound (const juce::var& v, int indent)
{
    if (v.isDouble() || v.isInt() || v.isInt64())
        return numberBound;
    if (v.isString())
        return stringBound (v.toString());
    if (v.isVoid() || v.isUndefined() || v.isBool())
        return 9;
    if (auto* array = v.getArray())
    {
        size_t n = 4 + (size_t) indent;
        for (const auto& element : *array)
            n += 5 + (size_t) indent + textBound (element, indent + indentSize);
        return n;
    }
    if (auto* object = v.getDynamicObject())
    {
        size_t n = 4 + (size_t) indent;
        for (const auto& property : object->getProperties())
            n += 7 + (size_t) indent + stringBound (property.name.toString()) + textBound (property.value, indent + indentSize);
        return n;
    }
    return (size_t) juce::JSON::toString (v).getNumBytesAsUTF8();
}
} // namespace

size_t projectJsonTextBound (const juce::var& value)
{
    return textBound (value, 0);
}

namespace
{
// A number's text (sign, digits, fraction, exponent) as the nearest double, for the numbers
// the framework's reader cannot take: it sums the digits of the whole part in a 64-bit
// integer and the exponent in an int, both of which overflow on long enough text. Beyond a
// double's range it gives infinity or zero, as the sign of the exponent says.
double readLongNumber (const char* begin, const char* end)
{
    double d = 0.0;
    const bool negative = begin < end && *begin == '-';
    const auto result = std::from_chars (negative ? begin + 1 : begin, end, d);
    if (result.ec == std::errc::result_out_of_range)
    {
        const char* e = begin;
        while (e < end && *e != 'e' && *e != 'E')
            ++e;
        d = (e + 1 < end && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -d : d;
}

// Whether the digits at the start of the text, read as a whole number, exceed a 64-bit
// integer: the framework's reader sums them in one and overflows.
bool wholePartOverflows (const char* p, const char* end)
{
    while (p < end && *p == '0')
        ++p;
    const char* first = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const auto count = p - first;
    return count > 19 || (count == 19 && std::memcmp (first, "9223372036854775807", 19) > 0);
}

// Whether the framework's reader, summing the digits at the start of the text into a 64-bit
// integer that starts at `first` (what it made of the character it took for the first
// digit), overflows it.
bool digitSumOverflows (juce::int64 first, const char* p, const char* end)
{
    long long sum = first;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (__builtin_mul_overflow (sum, 10, &sum) || __builtin_add_overflow (sum, *p - '0', &sum))
            return true;
    return false;
}

// Reads the subset of JSON the program writes exactly as the framework's reader reads it;
// `failed` is set at the first thing outside that subset, and the caller then asks the
// framework instead.
class FastJsonReader
{
public:
    FastJsonReader (const char* text, size_t length) : p (text), end (text + length) {}

    bool failed = false;
    bool tooDeep = false;   // nested deeper than any file of the program: refused, not read
    size_t bound = 0;       // projectJsonTextBound of what was read, counted on the way

    // Deeper nesting than this is refused outright: the framework's reader would run out of
    // stack on it (a few ten thousand levels), and no file of the program comes near it.
    static constexpr int maxDepth = 512;

    juce::var readTop()
    {
        skipWhitespace();
        if (p < end && *p == '{') { ++p; return readObject(); }
        if (p < end && *p == '[') { ++p; return readArray(); }
        if (p < end)
            failed = true;   // the framework refuses it (or reads something odd): let it decide
        return {};
    }

private:
    const char* p;
    const char* end;
    int depth = 0;

    struct Nesting
    {
        FastJsonReader& r;
        explicit Nesting (FastJsonReader& reader) : r (reader)
        {
            if (++r.depth > maxDepth)
            {
                r.tooDeep = r.failed = true;
                r.p = r.end;
            }
        }
        ~Nesting() { --r.depth; }
    };

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skipWhitespace()
    {
        while (p < end && isSpace (*p))
            ++p;
        if (p < end && (unsigned char) *p >= 0x80)
            failed = true;   // the framework also takes other white space
    }

    juce::var fail() { failed = true; p = end; return {}; }

    juce::var readAny()
    {
        skipWhitespace();
        if (failed || p >= end)
            return fail();

        const char c = *p;
        if (c == '{') { ++p; return readObject(); }
        if (c == '[') { ++p; return readArray(); }
        if (c == '"') { ++p; juce::String s; return readString (s) ? juce::var (s) : fail(); }
        if (c == '-' || (c >= '0' && c <= '9')) { bound += numberBound; return readNumber(); }
        bound += 9;
        if (matchWord ("true")) return juce::var (true);
        if (matchWord ("false")) return juce::var (false);
        if (matchWord ("null")) return {};
        return fail();
    }

    bool matchWord (const char* word)
    {
        const size_t n = std::strlen (word);
        if ((size_t) (end - p) < n || std::memcmp (p, word, n) != 0)
            return false;
        p += n;
        return true;
    }

    bool readString (juce::String& result)
    {
        const char* start = p;
        bool escaped = false, plain = true;

        while (p < end && *p != '"')
        {
            const auto c = (unsigned char) *p;
            if (c < 32 || c >= 0x80)
                return false;
            plain = plain && c != 0x7f;
            if (c == '\\')
            {
                escaped = true;
                if (++p >= end)
                    return false;
            }
            ++p;
        }
        if (p >= end)
            return false;

        if (! escaped)
        {
            bound += (plain ? 1 : 6) * (size_t) (p - start) + 2;
            result = juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p));
            ++p;
            return true;
        }

        std::string bytes;
        for (const char* q = start; q < p; ++q)
        {
            if (*q != '\\')
            {
                bytes += *q;
                continue;
            }

            switch (*++q)
            {
                case '"': case '\'': case '\\': case '/': bytes += *q; break;
                case 'a': bytes += '\a'; break;
                case 'b': bytes += '\b'; break;
                case 'f': bytes += '\f'; break;
                case 'n': bytes += '\n'; break;
                case 'r': bytes += '\r'; break;
                case 't': bytes += '\t'; break;
                case 'u':
                {
                    if (p - q < 5)
                        return false;
                    juce::uint32 code = 0;
                    for (int i = 1; i <= 4; ++i)
                    {
                        const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) q[i]);
                        if (digit < 0)
                            return false;
                        code = (code << 4) | (juce::uint32) digit;
                    }
                    if (code == 0 || (code >= 0xd800 && code <= 0xdfff))
                        return false;   // the framework's own handling of these is left to it
                    q += 4;
                    char utf8[4];
                    const auto n = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
                    juce::CharPointer_UTF8 (utf8).write ((juce::juce_wchar) code);
                    bytes.append (utf8, n);
                    break;
                }
                default: return false;
            }
        }

        result = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        bound += stringBound (result);
        ++p;
        return true;
    }

    juce::var readNumber()
    {
        const bool negative = *p == '-';
        if (negative)
            ++p;

        const char* digitsStart = p;
        juce::int64 value = 0;
        int digits = 0, significant = 0;
        bool isDouble = false, longExponent = false;

        const auto countDigit = [&] (char c)
        {
            ++digits;
            if (significant > 0 || c != '0')
                ++significant;
        };

        while (p < end && *p >= '0' && *p <= '9')
        {
            countDigit (*p);
            if (digits <= 18)   // longer integers go to the framework; this keeps `value` in range
                value = value * 10 + (*p - '0');
            ++p;
        }
        if (digits == 0)
            return fail();

        if (p < end && *p == '.')
        {
            isDouble = true;
            ++p;
            const char* fraction = p;
            while (p < end && *p >= '0' && *p <= '9')
                countDigit (*p++);
            if (p == fraction)
                return fail();
        }
        if (p < end && (*p == 'e' || *p == 'E'))
        {
            isDouble = true;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            const char* exponent = p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == exponent)
                return fail();
            longExponent = p - exponent > 3;
        }

        if (p < end && ! (isSpace (*p) || *p == ',' || *p == '}' || *p == ']'))
            return fail();

        // Numbers the framework's reader would overflow on are read here, to the nearest
        // double (an integer too: there is no integer to hold it).
        if (longExponent || wholePartOverflows (digitsStart, p))
            return juce::var (readLongNumber (digitsStart - (negative ? 1 : 0), p));

        if (isDouble)
        {
            // Up to 18 significant digits the framework's reader rounds exactly as this does.
            if (significant > 18)
                return fail();
            double d = 0.0;
            const auto result = std::from_chars (digitsStart, p, d);
            if (result.ec != std::errc() || result.ptr != p)
                return fail();
            // Below the normal range the framework's reader rounds differently (to 0 for the
            // smallest): such a number is left to it.
            if (std::fpclassify (d) == FP_SUBNORMAL)
                return fail();
            return juce::var (negative ? -d : d);
        }

        if (digits > 18)
            return fail();   // a long integer that still fits: the framework's own reading
        const auto corrected = negative ? -value : value;
        return (value >> 31) != 0 ? juce::var (corrected) : juce::var ((int) corrected);
    }

    // The indentation the writer gives the container being read (its elements take two more).
    size_t indent() const noexcept { return (size_t) (indentSize * (depth - 1)); }

    juce::var readObject()
    {
        const Nesting nesting (*this);
        if (failed)
            return {};
        bound += 4 + indent();
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        auto& properties = object->getProperties();

        for (;;)
        {
            skipWhitespace();
            if (failed || p >= end)
                return fail();
            if (*p == '}') { ++p; break; }
            if (*p != '"')
                return fail();
            ++p;

            juce::String name;
            if (! readString (name) || name.isEmpty())
                return fail();
            bound += 7 + indent();

            skipWhitespace();
            if (p >= end || *p != ':')
                return fail();
            ++p;

            auto value = readAny();
            if (failed)
                return {};
            properties.set (juce::Identifier (name), std::move (value));

            skipWhitespace();
            if (p < end && *p == ',') { ++p; continue; }
            if (p < end && *p == '}') { ++p; break; }
            return fail();
        }

        return result;
    }

    juce::var readArray()
    {
        const Nesting nesting (*this);
        if (failed)
            return {};
        bound += 4 + indent();
        juce::var result { juce::Array<juce::var>() };
        auto* array = result.getArray();

        for (;;)
        {
            skipWhitespace();
            if (failed || p >= end)
                return fail();
            if (*p == ']') { ++p; break; }

            bound += 5 + indent();
            array->add (readAny());
            if (failed)
                return {};

            skipWhitespace();
            if (p < end && *p == ',') { ++p; continue; }
            if (p < end && *p == ']') { ++p; break; }
            return fail();
        }

        return result;
    }
};
} // namespace

namespace
{
// Whether brackets outside strings nest deeper than the fast reader takes; such text is
// refused before the framework's recursive reader could overflow its stack on it.
bool nestsTooDeep (const char* text, size_t length)
{
    int depth = 0;
    bool inString = false;
    char quote = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                inString = false;
        }
        else if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > FastJsonReader::maxDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return false;
}

// The text with every number that the framework's reader would overflow on written again in
// a form it reads safely; strings are left as they are. Its reader sums a number's digits in
// a 64-bit integer and its exponent in an int, and takes whatever character follows a minus
// sign as the first digit. So a number whose whole part exceeds a 64-bit integer, or whose
// exponent has more than 3 digits, is written in a short scientific form of the same value,
// and a minus sign followed by something other than a digit (one character, ASCII or not)
// and then a long run of digits ("-.80000000000000119", damage of "-0.8...") or digits that
// overflow the sum that character starts gets the 0 it lacks.
juce::String withLongNumbersShortened (const juce::String& text, bool fixingSigns = true)
{
    const char* utf8 = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    const auto isWordChar = [&] (char c) { return isDigit (c) || c == '.' || c == '_' || juce::CharacterFunctions::isLetter ((juce::juce_wchar) (unsigned char) c); };
    const auto digitRun = [&] (size_t from) { size_t n = 0; while (from + n < length && isDigit (utf8[from + n])) ++n; return n; };

    std::string out;
    bool changed = false, inString = false;
    char quote = 0;
    size_t copied = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const char c = utf8[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                inString = false;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
            continue;
        }
        if (! (isDigit (c) || c == '-') || (i > 0 && isWordChar (utf8[i - 1])))
            continue;

        // First pass: signs; the numbers they lead are looked at in the second.
        if (fixingSigns)
        {
            if (c != '-')
                continue;
            // The character the framework's reader takes for the first digit, a whole one
            // (a letter beyond ASCII too), after the white space it skips.
            const auto taken = juce::CharPointer_UTF8 (utf8 + i + 1).findEndOfWhitespace();
            const size_t first = (size_t) (taken.getAddress() - utf8);
            const size_t next = first < length ? (size_t) ((taken + 1).getAddress() - utf8) : length;
            if (first < length && ! isDigit (utf8[first])
                && (digitRun (next) >= 15 || digitSumOverflows ((juce::int64) *taken - '0', utf8 + next, utf8 + length)))
            {
                out.append (utf8 + copied, first - copied);
                out += '0';
                copied = utf8[first] == '.' ? first : next;   // before a point the 0 is added, else it stands in
                changed = true;
            }
            continue;
        }

        size_t end = i + 1;
        int exponentDigits = 0;
        bool inExponent = false;
        while (end < length)
        {
            const char d = utf8[end];
            if (isDigit (d))
                exponentDigits += inExponent ? 1 : 0;
            else if (d == 'e' || d == 'E')
                inExponent = true;
            else if (! (d == '.' || ((d == '+' || d == '-') && (utf8[end - 1] == 'e' || utf8[end - 1] == 'E'))))
                break;
            ++end;
        }

        if (exponentDigits > 3 || wholePartOverflows (utf8 + i + (c == '-' ? 1 : 0), utf8 + end))
        {
            const double value = readLongNumber (utf8 + i, utf8 + end);
            char buffer[40];
            const auto written = std::isfinite (value)
                                     ? std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::scientific).ptr
                                     : std::copy_n (value > 0 ? "1e999" : "-1e999", value > 0 ? 5 : 6, buffer);
            out.append (utf8 + copied, i - copied);
            out.append (buffer, (size_t) (written - buffer));
            copied = end;
            changed = true;
        }
        i = end - 1;
    }

    if (changed)
    {
        out.append (utf8 + copied, length - copied);
        const auto result = juce::String::fromUTF8 (out.data(), (int) out.size());
        return fixingSigns ? withLongNumbersShortened (result, false) : result;
    }
    return fixingSigns ? withLongNumbersShortened (text, false) : text;
}

juce::var parseWithTheFramework (const juce::String& text)
{
    if (nestsTooDeep (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};
    // The framework's reader takes whatever follows a minus sign for the number's first
    // digit, the end of the text too, and then reads on past the end. A text that ends in a
    // minus (cut short in a number) gets a 0 after it: no value the minus begins can be
    // complete there, so the text reads as it would if the reader stopped at its end.
    const bool endsInMinus = text.trimEnd().endsWithChar ('-');
    return juce::JSON::parse (withLongNumbersShortened (endsInMinus ? text + "0" : text));
}
} // namespace

namespace
{
// The framework's reading of text the fast reader does not take, with its text bound.
juce::var parsedByTheFramework (const char* text, size_t length, size_t* textBound)
{
    auto value = parseWithTheFramework (textOfFileBytes (text, length));
    if (textBound != nullptr)
        *textBound = projectJsonTextBound (value);
    return value;
}

juce::var parsedText (const char* text, size_t length, size_t* textBound)
{
    FastJsonReader reader (text, length);
    auto value = reader.readTop();
    if (! reader.failed)
    {
        if (textBound != nullptr)
            *textBound = reader.bound;
        return value;
    }
    if (reader.tooDeep || length > (size_t) std::numeric_limits<int>::max())
        return {};
    return parsedByTheFramework (text, length, textBound);
}
} // namespace

juce::var parseJsonUtf8 (const char* text, size_t length, size_t* textBound)
{
    return parsedText (text, length, textBound);
}

juce::var readJsonFile (const juce::File& file, size_t largest, size_t* textBound)
{
    // A text beyond the framework's string sizes is none of the program's.
    juce::MemoryBlock bytes;
    if (readRegularFile (file, std::min (largest, (size_t) std::numeric_limits<int>::max()), bytes) != FileRead::done)
        return {};

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const size_t size = bytes.getSize();

    // Byte-order marks and NUL bytes (other encodings) are the framework's to read.
    const auto* text = reinterpret_cast<const char*> (data);
    const bool plain = size > 0 && data[0] < 0x80 && std::memchr (data, 0, size) == nullptr;
    if (! plain)
        return parsedByTheFramework (text, size, textBound);
    return parsedText (text, size, textBound);
}
