/*
 * Measures a sound file at one moment and puts the findings into plain text. probeReportText loads
 * the file as mono, turns the time into a sample position, and passes that position to two pitch
 * estimates and a wavetable capture. writeProbeReport stores whatever text comes back, so a file
 * that cannot be read still leaves a report, holding the error.
 */
#include "app/ProbeReport.h"
#include <charconv>
#include <cmath>
#include "engine/analysis/Capture.h"
#include "engine/analysis/PitchDetection.h"
#include "model/ProjectText.h"

juce::String generalNumberText (double value)
{
    if (! std::isfinite (value))
        return std::isnan (value) ? "nan" : (value > 0 ? "inf" : "-inf");

    // std::to_chars writes no terminating zero, so one byte is kept back for it; six significant
    // digits with sign and exponent fit easily.
    char text[64] {};
    // std::to_chars in the general form follows printf's %g with the given precision,
    // but never looks at the locale.
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::general, 6);
    *result.ptr = 0;
    return juce::String (text);
}

juce::String probeReportText (const juce::File& audioFile, double seconds)
{
    juce::String error;
    const auto recording = loadMonoForPitch (audioFile, error);
    if (! recording.has_value())
        return error + "\n";

    // Limited before the cast, as converting a double beyond the range of int is undefined. At
    // 44100 Hz, 1.5 s gives 66150, and a negative time gives 0.
    const int position = (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(),
                                             std::floor (seconds * recording->sampleRate));

    const auto mark = estimatePitchAt (*recording, position);
    const auto note = estimatePitchMedian (*recording, position);
    // The capture is given the pitch at the mark, not the median one.
    const auto table = captureWavetableFrames (*recording, position, mark, 24);

    juce::String report;
    report << "mark: " << describePitch (mark) << " confidence " << generalNumberText (mark.confidence) << "\n";
    report << "note: " << describePitch (note) << " confidence " << generalNumberText (note.confidence) << "\n";

    // A capture without frames is reported like no capture at all.
    if (table.has_value() && ! table->frames.empty())
    {
        report << "table: " << (int) table->frames.size() << " frames, " << table->startSample << " to "
               << table->endSample << "\n";
        for (size_t k = 0; k < table->frames.size(); ++k)
        {
            float peak = 0.0f;
            for (float sample : table->frames[k])
                peak = juce::jmax (peak, std::abs (sample));
            report << "  frame " << (int) k << " peak " << generalNumberText (peak) << "\n";
        }
    }
    else
    {
        report << "no table\n";
    }
    return report;
}

juce::File probeReportFile (const juce::File& audioFile)
{
    return audioFile.withFileExtension ("probe.txt");
}

bool writeProbeReport (const juce::File& audioFile, double seconds)
{
    return replaceFileWithText (probeReportFile (audioFile), probeReportText (audioFile, seconds));
}
