/*
 * Checks script lines and supplies the building blocks that turn them into steps to run later.
 * parseScriptLine tests the command word and the number of values, then offers the line to the
 * parsers until one claims it; the parsers queue steps through the helpers here. Step callbacks
 * hold the Recorder by reference, so it must outlive them, and they share changing state through a
 * shared_ptr. The overlay's cursor links the steps: a glide starts from wherever the step before
 * left it.
 */
#include "recorder/ScriptCommands.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptText.h"
#include <utility>

void setRing (Recorder& r, bool on)
{
    r.host.overlay().pressed = on;
    r.host.overlay().repaint();
}

void setCursor (Recorder& r, juce::Point<float> point)
{
    r.host.overlay().cursor = point;
    r.host.overlay().repaint();
}

juce::Point<float> cursorPoint (Recorder& r)
{
    return r.host.overlay().cursor;
}

double scriptNumber (const juce::String& token)
{
    return token.getDoubleValue();
}

juce::File scriptPath (const Recorder& r, const juce::StringArray& tokens, int first)
{
    // An absolute path stays as it is; for a script in /demo, sounds/kick.wav means
    // /demo/sounds/kick.wav.
    return r.scriptFile.getParentDirectory().getChildFile (scriptRestOfLine (tokens, first));
}

void addCursorMoveStep (Recorder& r, std::function<juce::Point<float>()> target, double duration)
{
    auto ends = std::make_shared<std::pair<juce::Point<float>, juce::Point<float>>>();
    RecorderStep step;
    step.duration = duration;
    step.onStart = [&r, ends, target] { *ends = { cursorPoint (r), target() }; };
    step.onProgress = [&r, ends] (double t)
    {
        r.host.overlay().pressed = false;
        setCursor (r, pointBetween (ends->first, ends->second, (float) smoothStep (t)));
    };
    r.addStep (std::move (step));
}

void addClickLikeStep (Recorder& r, std::function<juce::Point<float>()> target, std::function<void()> action)
{
    struct Cell
    {
        juce::Point<float> start;
        bool fired = false;
    };
    auto cell = std::make_shared<Cell>();
    RecorderStep step;
    step.duration = 0.55;
    step.onStart = [&r, cell] { *cell = { cursorPoint (r), false }; };
    step.onProgress = [&r, cell, target, action] (double t)
    {
        const auto aim = target();
        auto& overlay = r.host.overlay();
        // The whole step is 0.55 s, so the glide takes 0.33 s. Dividing by 0.6 stretches this part
        // to the full 0 to 1: at t = 0.3 smoothStep gets 0.5.
        if (t < 0.6)
        {
            overlay.pressed = false;
            setCursor (r, pointBetween (cell->start, aim, (float) smoothStep (t / 0.6)));
            return;
        }
        overlay.pressed = t < 0.85;
        setCursor (r, aim);
        // Progress can come many times after 0.6, and the flag lets the action through once.
        if (! cell->fired)
        {
            cell->fired = true;
            if (action)
                action();
        }
    };
    step.onEnd = [&r] { setRing (r, false); };
    r.addStep (std::move (step));
}

void addImmediateStep (Recorder& r, std::function<void()> action)
{
    RecorderStep step;
    step.onStart = std::move (action);
    r.addStep (std::move (step));
}

std::function<void()> onceMissing (Recorder& r, const juce::String& command, const juce::String& missing)
{
    // Copies of the returned function share this flag, so steps made from one call report once
    // between them.
    auto told = std::make_shared<bool> (false);
    return [&r, told, message = "line " + juce::String (r.scriptLine) + ": " + command + " did nothing: this window has no "
                                + missing + " yet"]
    {
        if (! std::exchange (*told, true))
            r.reportProblem (message);
    };
}

std::function<void()> releaseTimelineAtCursor (Recorder& r)
{
    return [&r]
    {
        if (auto* page = r.host.sequencerPage())
            r.mouse.sendToTimeline (r.host, *page, ScriptMouse::release, cursorPoint (r),
                                    juce::ModifierKeys::leftButtonModifier);
        setRing (r, false);
    };
}

void addActionStep (Recorder& r, double duration, std::function<void()> onStart, bool ring, const juce::String& caption)
{
    RecorderStep step;
    step.duration = duration;
    step.onStart = [&r, onStart = std::move (onStart), ring, caption]
    {
        if (caption.isNotEmpty())
            r.host.overlay().setCaption (caption);
        if (ring)
            setRing (r, true);
        if (onStart)
            onStart();
    };
    step.onEnd = [&r, ring, caption]
    {
        if (ring)
            setRing (r, false);
        if (caption.isNotEmpty())
            r.host.overlay().setCaption ({});
    };
    r.addStep (std::move (step));
}

bool Recorder::parseScriptLine (const juce::StringArray& tokens, juce::String& error)
{
    const auto command = tokens[0].toLowerCase();
    const int needed = minimumScriptTokens (command);
    if (needed == 0)
    {
        error = "unknown command '" + command + "'";
        return false;
    }
    // The word, the seconds and the x y pairs make an even count: draw 2 10 10 50 80 has 6 tokens,
    // and 5 would leave an x without its y.
    if (command == "draw" && (tokens.size() < needed || tokens.size() % 2 != 0))
    {
        error = "draw takes seconds then x y pairs";
        return false;
    }
    if (tokens.size() < needed)
    {
        error = "'" + command + "' needs more values";
        return false;
    }

    // The test below is whether there is an answer, not what it is: a parser that claims the line
    // and finds it bad also ends the search, with its message in error.
    for (auto* parse : { parseControlCommand, parseFileCommand, parseEditorCommand, parseWaveCommand, parseArrangeCommand,
                         parseRollCommand })
        if (const auto result = parse (*this, command, tokens, error))
            return *result;

    // Reached when minimumScriptTokens knows the word but no parser claims it.
    error = "unknown command '" + command + "'";
    return false;
}
