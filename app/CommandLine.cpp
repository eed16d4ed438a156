/*
 * Turns the argument list into typed values, and never reports an error: a missing or unreadable
 * option becomes a default, a zero or an empty optional. The recorder settings are put together
 * from single string lookups, while the size and probe readers search the list themselves.
 * Relative paths are fixed against the working directory at the moment of the call, so a later
 * change of directory does not move them.
 */
#include "app/CommandLine.h"

juce::String optionValueAfter (const juce::StringArray& args, const juce::String& option)
{
    const int index = args.indexOf (option);   // exact, case-sensitive
    if (index < 0 || index + 1 >= args.size())
        return {};
    return args[index + 1].unquoted();
}

juce::File resolveAgainstWorkingDirectory (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int framesPerSecondFromOption (const juce::String& value)
{
    if (value.isEmpty())
        return 30;

    // Leading digits only: "24fps" is 24, "abc" is 0.
    long long digits = 0;
    for (auto c : value)
    {
        if (c < '0' || c > '9')
            break;
        // The cap keeps a long run of digits from overflowing, and lies far enough above 120 not
        // to change the result: "500" builds 5, 50, 500 and ends as 120.
        digits = juce::jmin (digits * 10 + (c - '0'), 1000000LL);
    }
    return (int) juce::jlimit (1LL, 120LL, digits);
}

std::optional<juce::Point<int>> sizeFromArguments (const juce::StringArray& args)
{
    const int index = args.indexOf ("--size");
    if (index < 0 || index + 1 >= args.size())
        return std::nullopt;

    const auto value = args[index + 1].unquoted();
    if (! value.containsChar ('x'))
        return std::nullopt;

    // "1280x720" gives 1280 and 720. A side without digits reads as 0, so "x720" is refused below.
    const int width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
    const int height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return juce::Point<int> (width, height);
}

RecorderSettings recorderSettingsFromArguments (const juce::StringArray& args)
{
    RecorderSettings settings;
    settings.scriptFile = resolveAgainstWorkingDirectory (optionValueAfter (args, "--script"));

    const auto video = optionValueAfter (args, "--record");
    settings.videoFile = resolveAgainstWorkingDirectory (video.isNotEmpty() ? video : juce::String ("recording.mp4"));

    settings.framesPerSecond = framesPerSecondFromOption (optionValueAfter (args, "--fps"));

    const auto encoder = optionValueAfter (args, "--ffmpeg");
    // Kept as text, since resolving it would turn the bare name into a file in the working
    // directory.
    settings.encoderProgram = encoder.isNotEmpty() ? encoder : juce::String ("ffmpeg");
    settings.sampleRate = 48000.0;
    return settings;
}

double probeTimeFromArguments (const juce::StringArray& args)
{
    const int index = args.indexOf ("--probe");
    // With "--probe" at index 0 the time is at index 2, so at least three arguments are needed.
    if (index < 0 || index + 2 >= args.size())
        return 0.0;

    const auto text = args[index + 2].unquoted().trim();
    const double seconds = text.getDoubleValue();
    // Infinities, NaN and negative times also become 0, so a caller sees one value for "no usable
    // time".
    return std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;
}

std::optional<juce::File> firstExistingFileArgument (const juce::StringArray& args)
{
    for (const auto& arg : args)
    {
        if (arg.startsWith ("--"))
            continue;

        // The name as it stands first: quote marks may belong to it ("quoted".sorvelin).
        for (const auto& name : { arg, arg.unquoted() })
        {
            const auto file = resolveAgainstWorkingDirectory (name);
            if (name.isNotEmpty() && file.existsAsFile())
                return file;
        }
    }
    return std::nullopt;
}
