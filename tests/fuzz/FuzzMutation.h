#pragma once
#include <juce_core/juce_core.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Seeded damage to a good file, for checking that a reader survives whatever it is handed.
// Case n of a run always gets the same damage, so a failing case is reproduced by its number.
namespace fuzz
{
// Values that tend to break readers: numbers beyond every range, other JSON types, deep
// nesting, escapes and bytes outside plain text.
inline const char* const hostileTokens[] = {
    "1e999", "-1e999", "1e308", "-1e308", "4.9e-324", "2147483648", "-2147483649", "9223372036854775808",
    "99999999999999999999999", "-0", "0", "1", "-1", "65536", "1e-320", "null", "true", "false",
    "\"\"", "\"x\"", "[]", "{}", "[null]", "{\"\":0}", "[[[[[[[[1]]]]]]]]", "\"\\u0000\"", "\"\\ud800\"",
    "\"../../x\"", "\"/\"", "\"8192.\"", "\"-1.AAAA\"", "\"99999999999.A\"", "NaN", "Infinity", "\xff\xfe",
    "\"\\", "\x00",
};

// Little-endian words for binary headers: counts, lengths and sizes at their edges.
inline const uint32_t hostileWords[] = { 0u, 1u, 2u, 0x7fu, 0x80u, 0xffu, 0xffffu, 0x7fffffffu, 0x80000000u,
                                         0xfffffffeu, 0xffffffffu, 0x10000u, 0x1000000u };

class Mutator
{
public:
    explicit Mutator (int64_t seed) : random (seed) {}

    // One to four kinds of damage applied in turn to a copy of `good`.
    std::string mutate (const std::string& good, bool jsonText)
    {
        std::string s = good;
        const int rounds = 1 + random.nextInt (4);
        for (int r = 0; r < rounds; ++r)
            damage (s, jsonText);
        return s;
    }

private:
    juce::Random random;

    size_t position (const std::string& s) { return s.empty() ? 0 : (size_t) random.nextInt64() % (s.size() + 1); }

    size_t spanLength (const std::string& s)
    {
        // Mostly short spans, now and then a long one.
        const size_t most = random.nextInt (8) == 0 ? s.size() : (size_t) 64;
        return most == 0 ? 0 : 1 + (size_t) random.nextInt64() % most;
    }

    // Where a value starts in JSON text: just after a ':' , '[' or ','.
    size_t valueStart (const std::string& s)
    {
        for (int tries = 0; tries < 32; ++tries)
        {
            const size_t p = position (s);
            if (p > 0 && p < s.size() && (s[p - 1] == ':' || s[p - 1] == '[' || s[p - 1] == ','))
                return p;
        }
        return position (s);
    }

    // The end of the value (roughly: the next ',', ']' or '}' outside a string).
    static size_t valueEnd (const std::string& s, size_t start)
    {
        bool inString = false;
        int depth = 0;
        for (size_t i = start; i < s.size(); ++i)
        {
            const char c = s[i];
            if (inString)
            {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
            }
            else if (c == '"') inString = true;
            else if (c == '[' || c == '{') ++depth;
            else if (c == ']' || c == '}') { if (depth-- == 0) return i; }
            else if (c == ',' && depth == 0) return i;
        }
        return s.size();
    }

    void damage (std::string& s, bool jsonText)
    {
        const int kind = random.nextInt (jsonText ? 10 : 8);
        switch (kind)
        {
            case 0: // bytes set to random values
                for (int i = 1 + random.nextInt (8); --i >= 0 && ! s.empty();)
                    s[(size_t) random.nextInt64() % s.size()] = (char) random.nextInt (256);
                break;
            case 1: // single bits flipped
                for (int i = 1 + random.nextInt (8); --i >= 0 && ! s.empty();)
                    s[(size_t) random.nextInt64() % s.size()] ^= (char) (1 << random.nextInt (8));
                break;
            case 2: // cut short
                s.resize (position (s));
                break;
            case 3: // a span removed
            {
                const size_t p = position (s);
                s.erase (p, spanLength (s));
                break;
            }
            case 4: // a span doubled somewhere else
            {
                const size_t p = position (s);
                const auto span = s.substr (p, spanLength (s));
                s.insert (position (s), span);
                break;
            }
            case 5: // a hostile token put in
            {
                const auto& token = hostileTokens[(size_t) random.nextInt ((int) std::size (hostileTokens))];
                s.insert (position (s), token, std::strlen (token) + (token[0] == 0 ? 1 : 0));
                break;
            }
            case 6: // a 32- or 16-bit word replaced by an edge value
            {
                if (s.size() < 4)
                    break;
                const auto word = hostileWords[(size_t) random.nextInt ((int) std::size (hostileWords))];
                const size_t p = (size_t) random.nextInt64() % (s.size() - 3);
                const int bytes = random.nextBool() ? 4 : 2;
                for (int b = 0; b < bytes; ++b)
                    s[p + (size_t) b] = (char) ((word >> (8 * b)) & 0xff);
                break;
            }
            case 7: // a run of one byte
            {
                const char c = random.nextBool() ? (char) random.nextInt (256) : "[{\"\\0\xff"[random.nextInt (6)];
                s.insert (position (s), (size_t) (1 + random.nextInt (random.nextInt (10) == 0 ? 100000 : 40)), c);
                break;
            }
            case 8: // a JSON value replaced by a value of another type
            {
                const size_t start = valueStart (s);
                const size_t end = valueEnd (s, start);
                const auto& token = hostileTokens[(size_t) random.nextInt ((int) std::size (hostileTokens) - 2)];
                s.replace (start, end - start, token);
                break;
            }
            default: // deep nesting around a value
            {
                const size_t start = valueStart (s);
                const int depth = 1 + random.nextInt (random.nextBool() ? 700 : 60000);
                const bool objects = random.nextBool();
                std::string open, close;
                for (int i = 0; i < depth; ++i)
                {
                    open += objects ? "{\"a\":" : "[";
                    close += objects ? '}' : ']';
                }
                const size_t end = valueEnd (s, start);
                s.insert (end, close);
                s.insert (start, open);
                break;
            }
        }
    }
};

// Ends the whole test program when one case takes far longer than any reader should,
// naming the case, so a hang shows up as a failure with its seed rather than a stall.
class Watchdog
{
public:
    explicit Watchdog (const char* suiteName, double secondsPerCase = 20.0)
        : name (suiteName), limit (secondsPerCase), thread ([this] { watch(); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Marks the start of case n.
    void begin (int64_t n)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        currentCase = n;
        started = std::chrono::steady_clock::now();
    }

private:
    const char* name;
    double limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    int64_t currentCase = -1;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::thread thread;

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! finished)
        {
            wake.wait_for (lock, std::chrono::milliseconds (200));
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
            if (! finished && currentCase >= 0 && spent.count() > limit)
            {
                std::fprintf (stderr, "%s: case %lld still running after %.0f s\n", name, (long long) currentCase, spent.count());
                std::fflush (stderr);
                std::_Exit (3);
            }
        }
    }
};

// Runs cases 0, 1, 2 ... of a fuzz run until `cases` are done or `seconds` have passed (a
// slow build, such as one with sanitizers, simply runs fewer), each under the watchdog.
inline int runCases (const char* name, int cases, double seconds, const std::function<void (int)>& runCase)
{
    Watchdog watchdog (name);
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    for (; done < cases; ++done)
    {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() > seconds)
            break;
        watchdog.begin (done);
        runCase (done);
    }
    return done;
}

inline juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace fuzz
