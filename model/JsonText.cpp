#include "model/JsonText.h"
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>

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

void writeString (std::string& out, const juce::String& s)
{
    const char* utf8 = s.toRawUTF8();
    bool plain = true;
    for (const char* p = utf8; *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (c < 32 || c >= 127 || c == '"' || c == '\\')
        {
            plain = false;
            break;
        }
    }

    out += '"';
    if (plain)
        out += utf8;
    else
        out += juce::JSON::escapeString (s).toStdString();
    out += '"';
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

std::string jsonTextUtf8 (const juce::var& value)
{
    std::string out;
    out.reserve (1 << 16);
    write (out, value, 0);
    return out;
}

juce::String jsonText (const juce::var& value)
{
    const auto utf8 = jsonTextUtf8 (value);
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}
