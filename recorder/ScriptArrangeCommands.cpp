// The arrangement's commands: drags and clicks on the current track's lane, sound clips
// and pattern blocks placed, split, stretched, chopped and worked through their menu, and
// every note selected. Beats are song positions; the current track is the edited layer's.
#include "pages/SequencerPage.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"

namespace
{
constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;

// The target of a glide to a point of the arrangement; the cursor's own point without one.
std::function<juce::Point<float>()> arrangeTarget (Recorder& r, double beat)
{
    return [&r, beat]
    {
        // Looked up when the glide starts rather than while the script is read, since the page may
        // exist only by then.
        auto* page = r.host.sequencerPage();
        return page != nullptr ? arrangePointAt (r.host, *page, beat) : cursorPoint (r);
    };
}

// Adds two steps: a glide to the first beat, then a 0.8 s drag whose press, moves and release go
// to the timeline with the same modifiers throughout. The drag's end points are worked out at its
// start, when the page can be asked for its lane height.
bool parseLaneDrag (Recorder& r, const juce::StringArray& tokens)
{
    const double from = scriptNumber (tokens[1]), to = scriptNumber (tokens[2]);
    int laneShift = 0;
    bool top = false;
    float extra = 0.0f;
    auto mods = juce::ModifierKeys (leftButton);
    juce::String caption;
    // Words may come in any order. A later up or down replaces an earlier one, dy= values add up,
    // and alt with ctrl sends both keys while the caption names the later.
    for (int i = 3; i < tokens.size(); ++i)
    {
        const auto option = tokens[i].toLowerCase();
        if (option == "up")
            laneShift = -1;
        else if (option == "down")
            laneShift = 1;
        else if (option == "top")
            top = true;
        else if (option.startsWith ("dy="))
            extra += (float) scriptNumber (option.substring (3));
        else if (option == "alt")
        {
            mods = mods.withFlags (juce::ModifierKeys::altModifier);
            caption = "Alt + drag";
        }
        else if (option == "ctrl")
        {
            mods = mods.withFlags (juce::ModifierKeys::ctrlModifier);
            caption = "Ctrl + drag";
        }
    }

    addCursorMoveStep (r, arrangeTarget (r, from), 0.35);
    // Shared by the three callbacks: onStart fills in the points that onProgress and onEnd use.
    auto ends = std::make_shared<std::pair<juce::Point<float>, juce::Point<float>>>();
    auto missing = onceMissing (r, "lanedrag", "arrangement");
    RecorderStep step;
    step.duration = 0.8;
    step.onStart = [&r, ends, from, to, laneShift, top, extra, mods, caption, missing]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        const float lane = page->arrangeView.laneHeight();
        const float grab = top ? 5.0f - lane * 0.5f : 0.0f;
        ends->first = arrangePointAt (r.host, *page, from) + juce::Point<float> (0.0f, grab);
        // With a lane height of 40, top makes grab 5 - 20 = -15 and shifts both ends up by 15;
        // adding down and dy=6 puts the end 40 - 15 + 6 = 31 below its beat's plain point.
        ends->second = arrangePointAt (r.host, *page, to) + juce::Point<float> (0.0f, lane * (float) laneShift + grab + extra);
        if (caption.isNotEmpty())
            r.host.overlay().setCaption (caption);
        r.host.overlay().pressed = true;
        setCursor (r, ends->first);
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::press, ends->first, mods);
    };
    step.onProgress = [&r, ends, mods] (double t)
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return;
        r.host.overlay().pressed = true;
        // The move below is sent from the cursor just drawn, so picture and timeline agree.
        setCursor (r, pointBetween (ends->first, ends->second, (float) smoothStep (t)));
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::drag, cursorPoint (r), mods);
    };
    step.onEnd = [&r, ends, mods, caption]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return;
        // Released at the exact end, wherever the last progress call left the cursor.
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::release, ends->second, mods);
        setCursor (r, ends->second);
        setRing (r, false);
        if (caption.isNotEmpty())
            r.host.overlay().setCaption ({});
    };
    r.addStep (std::move (step));
    return true;
}

bool parseLaneClick (Recorder& r, const juce::StringArray& tokens)
{
    // Made once for the whole line, so several clicks without a page give one report.
    auto missing = onceMissing (r, "laneclick", "arrangement");
    for (int i = 1; i < tokens.size(); ++i)
    {
        addCursorMoveStep (r, arrangeTarget (r, scriptNumber (tokens[i])), 0.3);
        RecorderStep step;
        step.duration = 0.25;
        step.onStart = [&r, missing]
        {
            auto* page = r.host.sequencerPage();
            if (page == nullptr)
                return missing();
            setRing (r, true);
            // The glide before this step has left the cursor on the beat, which is where the press
            // goes.
            r.mouse.sendToTimeline (r.host, *page, ScriptMouse::press, cursorPoint (r), leftButton);
        };
        step.onEnd = releaseTimelineAtCursor (r);
        r.addStep (std::move (step));
    }
    return true;
}

} // namespace

std::optional<bool> parseArrangeCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                         juce::String& error)
{
    if (command == "lanedrag")
        return parseLaneDrag (r, tokens);
    if (command == "laneclick")
        return parseLaneClick (r, tokens);
    if (command == "addaudio")
    {
        // The path runs to the end of the line, so it may hold spaces. It is checked before any
        // step is added, and a wrong name fails the line at once.
        const auto file = scriptPath (r, tokens, 2);
        if (! file.existsAsFile())
        {
            error = "no file " + file.getFullPathName();
            return false;
        }
        const double beat = scriptNumber (tokens[1]);
        auto missing = onceMissing (r, command, "audio clips");
        addCursorMoveStep (r, arrangeTarget (r, beat), 0.3);
        addActionStep (r, 0.3, [&r, file, beat, missing]
        {
            // A missing page and a clip the host turns down end in the same report.
            auto* page = r.host.sequencerPage();
            if (page == nullptr || ! r.host.addAudioClip (file, scriptCurrentTrack (*page), beat))
                missing();
        }, false);
        return true;
    }
    if (command == "placeclip")
    {
        auto missing = onceMissing (r, command, "arrangement");
        for (int i = 1; i < tokens.size(); ++i)
        {
            const double beat = scriptNumber (tokens[i]);
            // Points half a beat later than the place itself: placeclip 4 glides to 4.5 and places
            // the pattern at 4.
            addCursorMoveStep (r, arrangeTarget (r, beat + 0.5), 0.25);
            addActionStep (r, 0.25, [&r, beat, missing]
            {
                if (auto* page = r.host.sequencerPage())
                    placeOpenPatternAt (r.host, *page, beat);
                else
                    missing();
            });
        }
        return true;
    }
    if (command == "splitat" || command == "selectall")
    {
        const bool split = command == "splitat";
        const double beat = split ? scriptNumber (tokens[1]) : 0.0;
        auto missing = onceMissing (r, command, "arrangement");
        // Calls the view directly; the key names are only a caption, and no key press is sent.
        addActionStep (r, split ? 0.25 : 0.3, [&r, split, beat, missing]
        {
            auto* page = r.host.sequencerPage();
            if (page == nullptr)
                return missing();
            if (split)
                page->arrangeView.splitAt (beat);
            else
                page->arrangeView.selectAllNotes();
        }, false, split ? "Ctrl + E" : "Ctrl + A");
        return true;
    }
    if (command == "stretchclip")
    {
        const double beat = scriptNumber (tokens[1]);
        // The word off becomes tempo 0, and so does a word with no leading number.
        const double tempo = tokens[2].equalsIgnoreCase ("off") ? 0.0 : scriptNumber (tokens[2]);
        // onceMissing runs here, while the line is parsed, so its message has this line's number.
        addActionStep (r, 0.25, [&r, beat, tempo, missing = onceMissing (r, command, "audio clips")]
        {
            if (! r.host.stretchClipAt (beat, tempo))
                missing();
        }, false);
        return true;
    }
    if (command == "chopclip")
    {
        const auto word = tokens[2];
        // -1 marks a word outside the three allowed; the digits are matched as text, so 08 is
        // refused.
        const int mode = word.equalsIgnoreCase ("hits") ? 0 : word == "8" ? 1 : word == "16" ? 2 : -1;
        if (mode < 0)
        {
            error = "chopclip <beat> hits, 8 or 16";
            return false;
        }
        const double beat = scriptNumber (tokens[1]);
        // A beat with nothing to chop is found only when the step runs, so it is reported as a
        // problem instead of failing the line.
        addImmediateStep (r, [&r, beat, mode]
        {
            if (! r.host.chopClipAt (beat, mode))
                r.reportProblem (juce::String::formatted ("nothing to chop at %f", beat));
        });
        return true;
    }
    if (command == "clipaction")
    {
        const int action = scriptWholeNumber (tokens[1]), block = scriptWholeNumber (tokens[2]);
        auto missing = onceMissing (r, command, "pattern block actions");
        // The line number is copied now, because scriptLine may have moved on by the time the step
        // runs.
        addActionStep (r, 0.3, [&r, action, block, missing, line = r.scriptLine]
        {
            auto* page = r.host.sequencerPage();
            // A negative block or action 0 is passed over without a report.
            if (block < 0 || action == 0)
                return;
            // Renaming asks for the name in a dialog of its own, which no script answers (and
            // which cannot open at all without a display).
            if (action == 2)
                return r.reportProblem ("line " + juce::String (line) + ": clipaction 2 did nothing: a script cannot type into the rename dialog");
            if (page == nullptr || ! r.host.applyPatternBlockAction (scriptCurrentTrack (*page), block, action))
                missing();
        }, false);
        return true;
    }
    // Not one of these commands: parseScriptLine goes on to the next parser.
    return std::nullopt;
}
