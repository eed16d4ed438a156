// The commands for the song's time line: step-grid cells, the ruler (drags, clicks, the
// loop and the bar commands), tempo changes and automation points. The wave editor's,
// the arrangement's and the piano roll's commands have files of their own.
#include "editors/AutomationView.h"
#include "editors/StepGrid.h"
#include "model/Automation.h"
#include "pages/SequencerPage.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"

namespace
{
constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;

// Returns true when the token is bad, so the caller fails the line on true. A note passes only
// from 0 to 127, both ends included, and the error text is written only on failure.
bool noteError (const juce::String& token, juce::String& error)
{
    const int note = parseNoteName (token);
    if (note >= 0 && note <= 127)
        return false;
    error = "no such note: " + token;
    return true;
}

// Gives a function instead of a point, so the page is looked up and the beat turned into a
// position when the function is called, by which time earlier steps may have scrolled or changed
// the view. With no sequencer page the target is the cursor's own place, so the cursor stays put.
std::function<juce::Point<float>()> rulerTarget (Recorder& r, double beat)
{
    return [&r, beat]
    {
        auto* page = r.host.sequencerPage();
        return page != nullptr ? rulerPointAt (r.host, *page, beat) : cursorPoint (r);
    };
}

void addTempoChange (Recorder& r, double beat, double bpm)
{
    // The beat and tempo are copied into the step, which hands them to the host when it runs. A
    // false result from changeTempo is what sets off the report of a missing song.
    addImmediateStep (r, [&r, beat, bpm, missing = onceMissing (r, "tempochange", "song to change")]
    {
        if (! r.host.changeTempo (beat, bpm))
            missing();
    });
}

// Takes a note and then one or more cell numbers, and adds a cursor move and a click for each
// number in the order written. A line with three cells therefore gives six steps, and a line with
// no cell numbers gives none and still succeeds.
bool parseStep (Recorder& r, const juce::StringArray& tokens)
{
    const int note = parseNoteName (tokens[1]);
    auto missing = onceMissing (r, "step", "step grid");
    for (int i = 2; i < tokens.size(); ++i)
    {
        // Cells are counted from 1 in the script and from 0 in the grid, so 5 becomes index 4.
        // Zero and negative numbers are raised to 1 first and land on index 0.
        const int index = juce::jmax (1, scriptWholeNumber (tokens[i])) - 1;
        addCursorMoveStep (r, [&r, note, index]
        {
            auto* page = r.host.sequencerPage();
            auto* grid = page != nullptr ? scriptStepGrid (*page) : nullptr;
            return grid != nullptr ? stepCellPointAt (r.host, *grid, note, index) : cursorPoint (r);
        }, 0.12);
        // The grid is looked up again here, not kept from the move step before it, because no
        // pointer to a page or a view may be held from one step to the next.
        addActionStep (r, 0.12, [&r, note, index, missing]
        {
            auto* page = r.host.sequencerPage();
            if (auto* grid = page != nullptr ? scriptStepGrid (*page) : nullptr)
                r.mouse.clickStepCell (*grid, note, index);
            else
                missing();
        });
    }
    return true;
}

// Reads the beat to press on, the distance dx in pixels past the view's right edge, and the time
// in seconds. The press, the drags and the release all belong to one step, after a separate move
// that brings the cursor to the ruler.
bool parseRulerDrag (Recorder& r, const juce::StringArray& tokens)
{
    const double beat = scriptNumber (tokens[1]);
    const float dx = (float) scriptNumber (tokens[2]);
    addCursorMoveStep (r, rulerTarget (r, beat), 0.3);

    // The cursor reaches the end in the first fifth of the step and holds there, so the
    // drag past the edge goes on scrolling the view for the rest of the time.
    auto pressAt = std::make_shared<juce::Point<float>>();
    auto missing = onceMissing (r, "rulerdrag", "ruler");
    RecorderStep step;
    step.duration = juce::jmax (0.0, scriptNumber (tokens[3]));
    // The press point is stored in window coordinates through a shared pointer, because onStart
    // and onProgress are separate closures that must see the same value. It is measured once, so
    // scrolling during the drag doesn't shift the line the cursor travels on.
    step.onStart = [&r, pressAt, beat, missing]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        *pressAt = rulerPointAt (r.host, *page, beat);
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::press, *pressAt, leftButton);
    };
    step.onProgress = [&r, pressAt, dx] (double t)
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return;
        auto& view = scriptShownTimeline (*page);
        // The right edge is converted from the view to the window's coordinates, to match the
        // stored press point. A positive dx ends the drag outside the view and a negative one ends
        // it inside.
        const float edge = (float) r.host.window().getLocalArea (&view, view.getLocalBounds()).getRight() + dx;
        // With the press at x 300 and the end at 900, t = 0.1 gives 300 + 600 * 0.5 = 600, and
        // from t = 0.2 on x stays at 900. The drag event is still sent on each call while the
        // cursor holds.
        const float x = t < 0.2 ? pressAt->x + (edge - pressAt->x) * (float) (t / 0.2) : edge;
        r.host.overlay().pressed = true;
        setCursor (r, { x, pressAt->y });
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::drag, cursorPoint (r), leftButton);
    };
    step.onEnd = releaseTimelineAtCursor (r);
    r.addStep (std::move (step));
    return true;
}

// Takes a start and an end beat. The cursor's sweep between them is only for show: no mouse events
// go to the ruler, and the loop itself is set in one go when the step ends.
bool parseSetLoop (Recorder& r, const juce::StringArray& tokens)
{
    const double start = scriptNumber (tokens[1]), end = scriptNumber (tokens[2]);
    addCursorMoveStep (r, rulerTarget (r, start), 0.3);
    auto missing = onceMissing (r, "setloop", "ruler");
    RecorderStep step;
    step.duration = 0.5;
    step.onProgress = [&r, start, end] (double t)
    {
        if (auto* page = r.host.sequencerPage())
        {
            r.host.overlay().pressed = true;
            // The beat is eased between the two ends and turned into a point afresh each time. For
            // a loop from 4 to 12, a smoothStep result of 0.5 puts the cursor at beat 8.
            setCursor (r, rulerPointAt (r.host, *page, start + (end - start) * smoothStep (t)));
        }
    };
    step.onEnd = [&r, start, end, missing]
    {
        // The ring is cleared before the page is checked, so it doesn't stay on screen when the
        // page has gone.
        setRing (r, false);
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        // The undo state has to be pushed before setLoop changes the song, or undo would bring
        // back the new loop. Publishing and the transport refresh come after the change so that
        // they pick it up.
        r.host.pushSongUndo();
        scriptShownTimeline (*page).setLoop (start, end);
        r.host.publishSong();
        r.host.refreshTransport();
        scriptShownTimeline (*page).repaint();
    };
    r.addStep (std::move (step));
    return true;
}

// Checks the action word while the line is parsed, so a wrong word gives an error and adds no
// steps. The bar number is raised to at least 1.
bool parseBar (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const auto word = tokens[1].toLowerCase();
    // The position in this list is the action number passed to applyBarCommand: duplicate 0,
    // insert 1, delete 2, loop 3. Changing the order of the words would change what each of them
    // does.
    const int action = juce::StringArray { "duplicate", "insert", "delete", "loop" }.indexOf (word);
    if (action < 0)
    {
        error = "bar takes duplicate, insert, delete or loop";
        return false;
    }
    const int bar = juce::jmax (1, scriptWholeNumber (tokens[2])) - 1;
    // The aim takes four beats a bar, whatever the song's bars hold.
    addCursorMoveStep (r, rulerTarget (r, (bar + 0.5) * 4.0), 0.3);
    // The caption shows the number as it was typed, counted from 1, such as "Duplicate bar 3",
    // while the command itself gets the index 2.
    const auto caption = word.substring (0, 1).toUpperCase() + word.substring (1) + " bar " + tokens[2];
    auto missing = onceMissing (r, "bar", "ruler");
    addActionStep (r, 0.5, [&r, bar, action, missing]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        scriptShownTimeline (*page).applyBarCommand (bar, action);
        r.host.refreshTransport();
    }, true, caption);
    return true;
}
} // namespace

// Has three results: true when the line was taken, false when it failed with the reason in error,
// and nullopt when the command isn't one of these, so that the caller can tell an unknown word
// from a bad line. Arguments start at tokens[1].
std::optional<bool> parseEditorCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                        juce::String& error)
{
    if (command == "step")
        return noteError (tokens[1], error) ? false : parseStep (r, tokens);
    if (command == "rulerdrag")
        return parseRulerDrag (r, tokens);
    if (command == "rulerclick")
    {
        const double beat = scriptNumber (tokens[1]);
        addCursorMoveStep (r, rulerTarget (r, beat), 0.3);
        auto missing = onceMissing (r, command, "ruler");
        addActionStep (r, 0.2, [&r, beat, missing]
        {
            auto* page = r.host.sequencerPage();
            // setPlayhead is a callback that may be unset, and calling an empty std::function
            // would throw. An unset callback is reported in the same way as a missing page.
            if (page != nullptr && page->editorHost.setPlayhead)
                page->editorHost.setPlayhead (beat);
            else
                missing();
        });
        return true;
    }
    if (command == "setloop")
        return parseSetLoop (r, tokens);
    if (command == "bar")
        return parseBar (r, tokens, error);
    if (command == "tempochange")
    {
        addTempoChange (r, scriptNumber (tokens[1]), scriptNumber (tokens[2]));
        return true;
    }
    if (command == "autopoint")
    {
        const auto key = tokens[1];
        // The key is checked at parse time, so a misspelt setting fails the line at once. The time
        // and value go to the lanes as given, without a range check here.
        if (findAutomatableParameter (key) == nullptr)
        {
            error = "no setting called " + key + " to automate";
            return false;
        }
        const double time = scriptNumber (tokens[2]);
        const auto value = (float) scriptNumber (tokens[3]);
        addImmediateStep (r, [&r, key, time, value, missing = onceMissing (r, command, "automation lanes")]
        {
            auto* page = r.host.sequencerPage();
            if (auto* lanes = page != nullptr ? scriptAutomationView (*page) : nullptr)
                lanes->addPoint (key, time, value);
            else
                missing();
        });
        return true;
    }
    return std::nullopt;
}
