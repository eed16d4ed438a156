// The commands for the song editors: the wave editor (draw, unknot), the arrangement and
// its clips, the piano roll, the step grid, the ruler and bars, tempo changes and
// automation points. Every argument is checked while the script loads; a command whose
// editor the window does not have yet takes its time in the video and says so.
#include "model/Automation.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"

namespace
{
bool noteError (const juce::String& token, juce::String& error)
{
    const int note = parseNoteName (token);
    if (note >= 0 && note <= 127)
        return false;
    error = "no such note: " + token;
    return true;
}

void addTempoChange (Recorder& r, double beat, double bpm)
{
    RecorderStep step;
    step.onStart = [&r, beat, bpm]
    {
        if (! r.host.changeTempo (beat, bpm))
            r.reportProblem ("line " + juce::String (r.scriptLine) + ": tempochange did nothing: this window has no song to change yet");
    };
    r.addStep (std::move (step));
}
} // namespace

std::optional<bool> parseEditorCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                        juce::String& error)
{
    const auto later = [&] (const juce::String& missing, double seconds)
    {
        addMissingTargetStep (r, command, missing, seconds);
        return true;
    };

    if (command == "draw")
        return later ("wave editor", 0.3 + juce::jmax (0.05, scriptNumber (tokens[1])));
    if (command == "unknot")
        return later ("wave editor", 0.25);
    if (command == "lanedrag")
        return later ("arrangement", 0.35 + 0.8);
    if (command == "laneclick")
        return later ("arrangement", (tokens.size() - 1) * (0.3 + 0.25));
    if (command == "addaudio")
    {
        const auto file = scriptPath (r, tokens, 2);
        if (! file.existsAsFile())
        {
            error = "no file " + file.getFullPathName();
            return false;
        }
        return later ("arrangement", 0.3 + 0.3);
    }
    if (command == "placeclip")
        return later ("arrangement", (tokens.size() - 1) * (0.25 + 0.25));
    if (command == "splitat" || command == "stretchclip")
        return later ("arrangement", 0.25);
    if (command == "chopclip")
    {
        const auto mode = tokens[2];
        if (! mode.equalsIgnoreCase ("hits") && mode != "8" && mode != "16")
        {
            error = "chopclip <beat> hits, 8 or 16";
            return false;
        }
        return later ("arrangement", 0.0);
    }
    if (command == "clipaction")
        return later ("arrangement", 0.3);
    if (command == "rolldrag")
    {
        if (parseNoteName (tokens[1]) < 0 || parseNoteName (tokens[3]) < 0)
        {
            error = "rolldrag takes notes like C4";
            return false;
        }
        return later ("piano roll", 0.35 + 0.8);
    }
    if (command == "addnote")
        return noteError (tokens[1], error) ? false : later ("piano roll", 0.25 + 0.3);
    if (command == "rowzoom" || command == "transpose")
        return later ("piano roll", 0.25);
    if (command == "selectall")
        return later ("arrangement", 0.3);
    if (command == "strum" || command == "slide")
        return later ("piano roll", 0.0);
    if (command == "arpeggiate")
    {
        if (! juce::StringArray { "up", "down", "updown", "random" }.contains (tokens[1].toLowerCase()))
        {
            error = "arpeggiate up, down, updown or random";
            return false;
        }
        return later ("piano roll", 0.0);
    }
    if (command == "step")
        return noteError (tokens[1], error) ? false : later ("step grid", (tokens.size() - 2) * (0.12 + 0.12));
    if (command == "rulerdrag")
        return later ("ruler", 0.3 + juce::jmax (0.0, scriptNumber (tokens[3])));
    if (command == "rulerclick")
        return later ("ruler", 0.3 + 0.2);
    if (command == "setloop")
        return later ("ruler", 0.3 + 0.5);
    if (command == "bar")
    {
        if (! juce::StringArray { "duplicate", "insert", "delete", "loop" }.contains (tokens[1].toLowerCase()))
        {
            error = "bar takes duplicate, insert, delete or loop";
            return false;
        }
        return later ("ruler", 0.3 + 0.5);
    }
    if (command == "tempochange")
    {
        addTempoChange (r, scriptNumber (tokens[1]), scriptNumber (tokens[2]));
        return true;
    }
    if (command == "autopoint")
    {
        if (findAutomatableParameter (tokens[1]) == nullptr)
        {
            error = "no setting called " + tokens[1] + " to automate";
            return false;
        }
        return later ("automation view", 0.0);
    }
    return std::nullopt;
}
