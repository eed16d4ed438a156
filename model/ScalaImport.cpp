#include "model/ScalaImport.h"
#include "model/ScaleText.h"

juce::String importScalaFile (const juce::String& fileText, juce::String& description)
{
    description = {};
    juce::String pitchLines;
    int counted = 0;

    for (const auto& rawLine : splitScaleLines (fileText))
    {
        const auto line = rawLine.trim();

        if (line.startsWithChar ('!'))
            continue;

        // The first line that is not a comment describes the scale, the second gives the
        // number of notes: the pitch lines themselves are what counts, so it is not checked.
        ++counted;

        if (counted == 1)
            description = line;
        else if (counted > 2 && line.isNotEmpty())
            pitchLines << line << "\n";
    }

    return "! " + description + "\n" + pitchLines.trimEnd();
}
