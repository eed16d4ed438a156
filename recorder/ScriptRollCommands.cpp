// The piano roll's commands: drags between notes and beats, a note drawn and stretched to
// its length, the rows zoomed, and the selection transposed, strummed, slid and arpeggiated.
#include "pages/SequencerPage.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"

namespace
{
// Where a drag in the roll runs: the start is the note's point (which may scroll the roll),
// and the end is measured from it, so that reaching it never scrolls the roll.
struct RollDrag
{
    int fromNote = 0, toNote = 0;
    double fromBeat = 0.0, toBeat = 0.0;
    bool top = false;

    // Also used by end(), so both points share the same anchor. The top option lifts it by half a
    // row less 2.5 pixels, which is 7.5 pixels for a row 20 high.
    juce::Point<float> start (Recorder& r, SequencerPage& page) const
    {
        auto anchor = notePointAt (r.host, page, fromNote, fromBeat);
        if (top)
            anchor.y -= page.pianoRoll.rowHeight * 0.5f - 2.5f;
        return anchor;
    }

    juce::Point<float> end (Recorder& r, SequencerPage& page) const
    {
        const auto& roll = page.pianoRoll;
        // Screen y grows downwards, so a higher note needs a negative offset. From C4 to E4, four
        // semitones, with rows of 16 pixels the end lies 64 pixels higher, and two beats at 40
        // pixels a beat put it 80 to the right.
        return start (r, page) + juce::Point<float> ((float) ((toBeat - fromBeat) * roll.pixelsPerBeat),
                                                     -(float) (toNote - fromNote) * roll.rowHeight);
    }
};

bool parseRollDrag (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    // The line reads note, beat, note, beat, while the struct holds both notes before both beats,
    // hence the token order 1, 3, 2, 4. The top flag keeps its default until the options are read.
    RollDrag drag { parseNoteName (tokens[1]), parseNoteName (tokens[3]), scriptNumber (tokens[2]), scriptNumber (tokens[4]) };
    if (drag.fromNote < 0 || drag.toNote < 0)
    {
        error = "rolldrag takes notes like C4";
        return false;
    }
    auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    bool shift = false, alt = false;
    // Options may come in any order and be repeated, since each flag stays set once it is found.
    // Other words are passed over.
    for (int i = 5; i < tokens.size(); ++i)
    {
        const auto option = tokens[i].toLowerCase();
        shift = shift || option == "shift";
        alt = alt || option == "alt";
        drag.top = drag.top || option == "top";
    }
    if (shift)
        mods = mods.withFlags (juce::ModifierKeys::shiftModifier);
    if (alt)
        mods = mods.withFlags (juce::ModifierKeys::altModifier);
    // The caption names one modifier only, and shift wins when both are given, though the mouse
    // events then carry both.
    const juce::String caption = shift ? "Shift + drag" : alt ? "Alt + drag" : "";

    auto missing = onceMissing (r, "rolldrag", "piano roll");
    addCursorMoveStep (r, [&r, drag]
    {
        auto* page = r.host.sequencerPage();
        return page != nullptr ? drag.start (r, *page) : cursorPoint (r);
    }, 0.35);

    RecorderStep step;
    step.duration = 0.8;
    // Works out the start point again instead of using the one from the cursor move, as the roll
    // may have changed since. The cursor is set on that point before the press is sent there, so
    // picture and event agree.
    step.onStart = [&r, drag, mods, caption, missing]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        if (caption.isNotEmpty())
            r.host.overlay().setCaption (caption);
        const auto p = drag.start (r, *page);
        r.host.overlay().pressed = true;
        setCursor (r, p);
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::press, p, mods);
    };
    step.onProgress = [&r, drag, mods] (double t)
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return;
        r.host.overlay().pressed = true;
        // Both ends are worked out on each call, so the path follows the roll's present scroll and
        // zoom. The drag event is then sent from the place the cursor was just put.
        setCursor (r, pointBetween (drag.start (r, *page), drag.end (r, *page), (float) smoothStep (t)));
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::drag, cursorPoint (r), mods);
    };
    step.onEnd = [&r, drag, mods, caption]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return;
        // The release goes to the exact end of the drag, not to the last place shown, so the note
        // lands on the target even if the last progress call fell short of it.
        const auto p = drag.end (r, *page);
        r.mouse.sendToTimeline (r.host, *page, ScriptMouse::release, p, mods);
        setCursor (r, p);
        setRing (r, false);
        if (caption.isNotEmpty())
            r.host.overlay().setCaption ({});
    };
    r.addStep (std::move (step));
    return true;
}

// Takes a note, a start beat and a length in beats. The note has to lie from 0 to 127, and lengths
// under 0.05 are raised to 0.05, so a zero or negative length still makes a note.
bool parseAddNote (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const int note = parseNoteName (tokens[1]);
    if (note < 0 || note > 127)
    {
        error = "no such note: " + tokens[1];
        return false;
    }
    const double beat = scriptNumber (tokens[2]);
    const double length = juce::jmax (0.05, scriptNumber (tokens[3]));
    auto missing = onceMissing (r, "addnote", "piano roll");
    addCursorMoveStep (r, [&r, note, beat]
    {
        auto* page = r.host.sequencerPage();
        return page != nullptr ? notePointAt (r.host, *page, note, beat) : cursorPoint (r);
    }, 0.25);

    // The note starts one grid step long and is stretched to its length, as a draw and drag would make it.
    auto index = std::make_shared<int> (-1);
    RecorderStep step;
    step.duration = 0.3;
    // The new note's index is shared with the other two callbacks through a pointer. It stays at
    // -1 when there is no page, and the later callbacks then leave the notes alone.
    step.onStart = [&r, index, note, beat, missing]
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr)
            return missing();
        *index = page->pianoRoll.addNote (note, beat, page->editorHost.gridStep, 0.8f);
    };
    step.onProgress = [&r, index, note, beat, length] (double t)
    {
        auto* page = r.host.sequencerPage();
        if (page == nullptr || *index < 0)
            return;
        const double grid = page->editorHost.gridStep;
        // With a grid step of 0.25 and a length of 2, an eased value of 0.5 gives 0.25 + 1.75 *
        // 0.5 = 1.125 beats. A length below the grid step makes the note shrink in the same way.
        const double l = grid + (length - grid) * smoothStep (t);
        page->pianoRoll.setNoteLength (*index, l);
        r.host.overlay().pressed = true;
        // The cursor is held four pixels left of the note's end, so it appears to grip the note's
        // right edge while the note grows.
        setCursor (r, notePointAt (r.host, *page, note, beat + l) - juce::Point<float> (4.0f, 0.0f));
    };
    step.onEnd = [&r, index, length]
    {
        // Sets the exact length, so the result doesn't depend on how far the last progress call
        // came. The ring is cleared even when no note was made.
        if (auto* page = r.host.sequencerPage(); page != nullptr && *index >= 0)
            page->pianoRoll.setNoteLength (*index, length);
        setRing (r, false);
    };
    r.addStep (std::move (step));
    return true;
}

// A step that works on the piano roll, or says once that the window has none.
void addRollStep (Recorder& r, const juce::String& command, double duration, const juce::String& caption,
                  std::function<void (SequencerPage&)> action)
{
    auto missing = onceMissing (r, command, "piano roll");
    // The action is moved into the closure and gets the page as a reference when the step runs, so
    // the callers need no null check of their own.
    auto run = [&r, missing, action = std::move (action)]
    {
        if (auto* page = r.host.sequencerPage())
            action (*page);
        else
            missing();
    };
    // A duration of zero or less makes an immediate step, and the caption is dropped in that case.
    // Only timed steps can show one.
    if (duration <= 0.0)
        addImmediateStep (r, std::move (run));
    else
        addActionStep (r, duration, std::move (run), false, caption);
}
} // namespace

// Returns nullopt for a word that isn't a roll command, and false with an error for a bad note or
// mode. The short commands go through addRollStep, while the two that follow the mouse build their
// own steps.
std::optional<bool> parseRollCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                      juce::String& error)
{
    if (command == "rolldrag")
        return parseRollDrag (r, tokens, error);
    if (command == "addnote")
        return parseAddNote (r, tokens, error);
    if (command == "rowzoom")
    {
        const auto factor = (float) scriptNumber (tokens[1]);
        addRollStep (r, command, 0.25, "Alt + wheel", [factor] (SequencerPage& page) { page.pianoRoll.zoomRows (factor); });
        return true;
    }
    if (command == "transpose")
    {
        const int semitones = scriptWholeNumber (tokens[1]);
        addRollStep (r, command, 0.25, {}, [&r, semitones] (SequencerPage& page)
        {
            auto& roll = page.pianoRoll;
            // The selection is moved by zero beats, so only the pitch changes. The scroll range,
            // the picture and the transport are brought up to date afterwards, because they depend
            // on where the notes now lie.
            roll.moveSelectedNotes (roll.selection, 0.0, semitones);
            roll.updateScrollRange();
            roll.repaint();
            r.host.refreshTransport();
        });
        return true;
    }
    if (command == "strum")
    {
        // Only "up", in upper or lower case, strums upwards. Any other word, or none, gives the
        // downward strum.
        const bool up = tokens[1].equalsIgnoreCase ("up");
        const double step = scriptNumber (tokens[2]);
        addRollStep (r, command, 0.0, {}, [up, step] (SequencerPage& page) { page.pianoRoll.strumChords (step, up); });
        return true;
    }
    if (command == "slide")
    {
        addRollStep (r, command, 0.0, {}, [] (SequencerPage& page) { page.pianoRoll.toggleSlides(); });
        return true;
    }
    if (command == "arpeggiate")
    {
        // The position in the list is the mode number given to arpeggiateChords: up 0, down 1,
        // updown 2, random 3. The words must keep this order, and a word not in the list gives -1
        // and fails the line before any step is added.
        const int mode = juce::StringArray { "up", "down", "updown", "random" }.indexOf (tokens[1].toLowerCase());
        if (mode < 0)
        {
            error = "arpeggiate up, down, updown or random";
            return false;
        }
        addRollStep (r, command, 0.0, {}, [mode] (SequencerPage& page) { page.pianoRoll.arpeggiateChords (mode); });
        return true;
    }
    return std::nullopt;
}
