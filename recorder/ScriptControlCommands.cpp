// The commands that work the window's own controls and keys: wait, move, click, hold, set,
// choose, play, note_on, note_off, pickkey, key, scale, loadrecording and mark.
#include "editors/KeyboardView.h"
#include "pages/CapturePage.h"
#include "pages/TuningPage.h"
#include "recorder/ControlLookup.h"
#include "recorder/CursorOverlay.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"
#include "recorder/ScriptKeys.h"

namespace
{
// The point three quarters down the note's key of the on-screen keyboard, if it shows one.
std::optional<juce::Point<float>> keyPoint (Recorder& r, int note)
{
    auto* keyboard = r.host.keyboardView();
    if (keyboard == nullptr)
        return std::nullopt;
    // A key with no width or height gives no point. For a key at x 100, y 0 of 20 by 80, the point
    // is (110, 60) in the keyboard, then converted to the window.
    for (const auto& key : keyboard->getKeys())
        if (key.note == note && key.width > 0 && key.height > 0)
            return r.host.window().getLocalPoint (keyboard, juce::Point<float> (key.x + key.width * 0.5f, key.y + key.height * 0.75f));
    return std::nullopt;
}

// Without a value the velocity is 0.8; otherwise it is held to 0 to 1, so 1.5 becomes 1 and a word
// with no number becomes 0.
float velocityFrom (const juce::StringArray& tokens, int index)
{
    return index < tokens.size() ? (float) juce::jlimit (0.0, 1.0, scriptNumber (tokens[index])) : 0.8f;
}

// The entry of the list whose text is the item ignoring case, else the first that begins
// with it; 0 when none does.
int comboItemId (juce::ComboBox* box, const juce::String& item)
{
    if (box == nullptr)
        return 0;
    // The exact match gets a pass of its own, so that Saw picks Saw even when Saw Wide stands
    // before it. The second pass does mind the letter case.
    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i).equalsIgnoreCase (item))
            return box->getItemId (i);
    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText (i).startsWith (item))
            return box->getItemId (i);
    // 0 is free to mean none, since a ComboBox does not allow it as an item's id.
    return 0;
}

bool parseClick (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const auto name = tokens[1];
    const auto lower = name.toLowerCase();
    // These three are turned down in any letter case, even when such a button exists.
    const bool refused = lower == "save" || lower == "load" || lower == "settings";
    // Names with mix_ skip the lookup here, so their control need not exist until the step runs.
    if (! name.startsWith ("mix_") && (refused || dynamic_cast<juce::Button*> (findControlByName (r.host, name)) == nullptr))
    {
        error = "can't click " + name;
        return false;
    }
    addClickLikeStep (r, [&r, name] { return controlCentre (r.host, name, cursorPoint (r)); },
                      [&r, lower] { clickControlByName (r.host, lower); });
    return true;
}

bool parseHold (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const auto word = tokens[1].toLowerCase();
    if (word != "on" && word != "off")
    {
        error = "hold takes on or off";
        return false;
    }
    const bool on = word == "on";
    addClickLikeStep (r, [&r] { return controlCentre (r.host, "hold", cursorPoint (r)); },
                      [&r, on]
                      {
                          // Shows the new state without telling the button's listeners; the hold
                          // itself is asked for once, by setHoldFrequency below.
                          if (auto* toggle = dynamic_cast<juce::Button*> (r.host.fixedControl ("hold")))
                              toggle->setToggleState (on, juce::dontSendNotification);
                          if (! r.host.setHoldFrequency (on))
                              r.reportProblem ("hold did nothing: this window cannot hold a frequency yet");
                      });
    return true;
}

// Adds one step of two parts: 0.3 s of gliding to the slider's thumb, then the slide itself, 0.6 s
// when no time is given. The slider is looked up again when the step starts, because a mix_ name
// passes the first check without one.
bool parseSet (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const auto name = tokens[1];
    if (findSliderByName (r.host, name) == nullptr && ! name.startsWith ("mix_"))
    {
        error = "no slider called " + name;
        return false;
    }
    const double target = scriptNumber (tokens[2]);
    // The minimum of 0.05 s keeps the division by slide further down away from zero.
    const double slide = tokens.size() > 3 ? juce::jmax (0.05, scriptNumber (tokens[3])) : 0.6;

    struct Cell
    {
        juce::Point<float> start;
        // Turns null if the slider is deleted while the step runs, and the callbacks then leave it
        // alone.
        juce::Component::SafePointer<juce::Slider> slider;
        double startValue = 0.0;
    };
    auto cell = std::make_shared<Cell>();
    RecorderStep step;
    step.duration = 0.3 + slide;
    step.onStart = [&r, cell, name]
    {
        cell->slider = findSliderByName (r.host, name);
        if (cell->slider == nullptr)
            r.reportProblem ("no slider called " + name);
        cell->start = cursorPoint (r);
        cell->startValue = cell->slider != nullptr ? cell->slider->getValue() : 0.0;
    };
    step.onProgress = [&r, cell, slide, target] (double t)
    {
        auto* slider = cell->slider.getComponent();
        if (slider == nullptr)
            return;
        // Back from the step's 0 to 1 into seconds: by default t = 0.5 is 0.45 s, which is 0.15 s
        // or a quarter of the way into the slide.
        const double elapsed = (0.3 + slide) * t;
        if (elapsed < 0.3)
        {
            r.host.overlay().pressed = false;
            setCursor (r, pointBetween (cell->start, sliderThumbInWindow (r.host, *slider), (float) smoothStep (elapsed / 0.3)));
            return;
        }
        // The value goes first, so the thumb asked for below is at its new place. Listeners are
        // told as the value moves, as in a drag by hand.
        slider->setValue (cell->startValue + (target - cell->startValue) * smoothStep ((elapsed - 0.3) / slide),
                          juce::sendNotificationSync);
        r.host.overlay().pressed = true;
        setCursor (r, sliderThumbInWindow (r.host, *slider));
    };
    step.onEnd = [&r, cell, target]
    {
        // Lands on the target even when the last progress call stopped short of it.
        if (auto* slider = cell->slider.getComponent())
            slider->setValue (target, juce::sendNotificationSync);
        setRing (r, false);
    };
    r.addStep (std::move (step));
    return true;
}

bool parseChoose (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    const auto list = tokens[1];
    if (findComboBoxByName (r.host, list) == nullptr && ! list.startsWith ("mix_"))
    {
        error = "no list called " + list;
        return false;
    }
    const auto item = scriptRestOfLine (tokens, 2);
    const auto lower = list.toLowerCase();
    // These lists are filled while the run goes on, so their entry is looked up when the step fires.
    const bool late = lower == "pattern" || lower == "fxbus" || lower == "autolane" || lower.contains ("sidechain")
                      || list.startsWith ("mix_");
    // A fixed list is searched now, so a wrong item fails the line; a late one gets 0 here and is
    // searched in the step.
    const int id = late ? 0 : comboItemId (findComboBoxByName (r.host, list), item);
    if (! late && id == 0)
    {
        error = "no item '" + item + "' in " + list;
        return false;
    }
    addClickLikeStep (r, [&r, list] { return controlCentre (r.host, list, cursorPoint (r)); },
                      [&r, list, item, id, late]
                      {
                          auto* box = findComboBoxByName (r.host, list);
                          const int chosen = late ? comboItemId (box, item) : id;
                          // Selecting id 0 would clear the list's choice, so an item not found
                          // leaves it as it was.
                          if (box != nullptr && chosen != 0)
                              box->setSelectedId (chosen, juce::sendNotificationSync);
                      });
    return true;
}

// Serves note_on, note_off, play and pickkey, which share the note check; pickkey is the case left
// when the others have returned.
bool parseNote (Recorder& r, const juce::String& command, const juce::StringArray& tokens, juce::String& error)
{
    const int note = parseNoteName (tokens[1]);
    if (note < 0 || note > 127)
    {
        error = command == "note_on" || command == "note_off" ? "bad note " + tokens[1] : "no such note: " + tokens[1];
        return false;
    }

    if (command == "note_on" || command == "note_off")
    {
        const float velocity = velocityFrom (tokens, 2);
        // The step has no length, so a note_on sounds on through the following steps until a
        // note_off for the same note on the same channel, 1.
        RecorderStep step;
        step.onStart = [&r, note, velocity, on = command == "note_on"]
        {
            if (on)
                r.host.keyboardState().noteOn (1, note, velocity);
            else
                r.host.keyboardState().noteOff (1, note, 0.0f);
        };
        r.addStep (std::move (step));
        return true;
    }

    if (command == "play")
    {
        // At least 0.02 s, so the note's start and end stay apart even for a length of 0 or a word
        // with no number.
        const double length = juce::jmax (0.02, scriptNumber (tokens[2]));
        const float velocity = velocityFrom (tokens, 3);
        addCursorMoveStep (r, [&r, note] { return keyPoint (r, note).value_or (juce::Point<float>()); }, 0.25);
        RecorderStep step;
        step.duration = length;
        step.onStart = [&r, note, velocity]
        {
            r.host.keyboardState().noteOn (1, note, velocity);
            setRing (r, true);
        };
        step.onEnd = [&r, note]
        {
            r.host.keyboardState().noteOff (1, note, 0.0f);
            setRing (r, false);
        };
        r.addStep (std::move (step));
        return true;
    }

    // pickkey: the key the Tuning page's retune block edits, heard as it is picked.
    addCursorMoveStep (r, [&r, note] { return keyPoint (r, note).value_or (cursorPoint (r)); }, 0.3);
    RecorderStep step;
    step.duration = 0.3;
    step.onStart = [&r, note, missing = onceMissing (r, "pickkey", "Tuning page to pick a key on")]
    {
        if (auto* tuning = r.host.tuningPage())
            tuning->selectRetuneKey (note);
        else
            missing();
        // Sounds even without a Tuning page; onEnd stops it after 0.3 s.
        r.host.keyboardState().noteOn (1, note, 0.8f);
        setRing (r, true);
    };
    step.onEnd = [&r, note]
    {
        r.host.keyboardState().noteOff (1, note, 0.0f);
        setRing (r, false);
    };
    r.addStep (std::move (step));
    return true;
}

// Where the Capture page's overview shows a time of its recording, in the window.
std::optional<juce::Point<float>> recordingPoint (Recorder& r, double seconds)
{
    auto* capture = r.host.capturePage();
    if (capture == nullptr)
        return std::nullopt;
    // The page answers in its own coordinates, while the overlay's cursor is kept in the window's.
    return r.host.window().getLocalPoint (capture, capture->recordingViewPointAt (seconds).toFloat());
}

bool parseKey (Recorder& r, const juce::StringArray& tokens, juce::String& error)
{
    // Spaces are dropped, so ctrl + s is read like ctrl+s.
    const auto parsed = parseScriptKey (scriptRestOfLine (tokens, 1).removeCharacters (" "));
    if (! parsed.error.isEmpty())
    {
        error = parsed.error;
        return false;
    }
    RecorderStep step;
    step.duration = 0.5;
    // The key is forwarded at the start, and the caption stays up for the 0.5 s of the step.
    step.onStart = [&r, parsed]
    {
        r.host.overlay().setCaption (parsed.caption);
        r.host.forwardKey (parsed.key);
    };
    step.onEnd = [&r] { r.host.overlay().setCaption ({}); };
    r.addStep (std::move (step));
    return true;
}

bool parseScale (Recorder& r, const juce::StringArray& tokens)
{
    juce::StringArray lines;
    // A script command is one line, so bars stand for the line ends of the scale text: a | b | c
    // becomes three lines, each trimmed.
    lines.addTokens (scriptRestOfLine (tokens, 1), "|", "");
    lines.trim();
    const auto text = lines.joinIntoString ("\n");
    addCursorMoveStep (r, [&r] { return controlCentre (r.host, "scale", cursorPoint (r)); }, 0.3);
    RecorderStep step;
    step.duration = 0.4;
    step.onStart = [&r, text]
    {
        // Leaves the preset list with nothing chosen. Its listeners are not told, so the scale
        // changes only through applyScaleText.
        if (auto* presets = findComboBoxByName (r.host, "tuningpreset"))
            presets->setSelectedId (0, juce::dontSendNotification);
        r.host.applyScaleText (text);
    };
    r.addStep (std::move (step));
    return true;
}
} // namespace

std::optional<bool> parseControlCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                         juce::String& error)
{
    if (command == "wait")
    {
        RecorderStep step;
        // A negative time counts as 0.
        step.duration = juce::jmax (0.0, scriptNumber (tokens[1]));
        r.addStep (std::move (step));
        return true;
    }
    if (command == "move")
    {
        const auto name = tokens[1];
        // Unlike in click, set and choose, a mix_ name gets no exception here: the control must
        // exist when the line is parsed.
        if (findControlByName (r.host, name) == nullptr)
        {
            error = "no control called " + name;
            return false;
        }
        addCursorMoveStep (r, [&r, name] { return controlCentre (r.host, name, cursorPoint (r)); }, 0.3);
        return true;
    }
    if (command == "click")
        return parseClick (r, tokens, error);
    if (command == "hold")
        return parseHold (r, tokens, error);
    if (command == "set")
        return parseSet (r, tokens, error);
    if (command == "choose")
        return parseChoose (r, tokens, error);
    if (command == "play" || command == "note_on" || command == "note_off" || command == "pickkey")
        return parseNote (r, command, tokens, error);
    if (command == "key")
        return parseKey (r, tokens, error);
    if (command == "scale")
        return parseScale (r, tokens);
    if (command == "loadrecording")
    {
        const auto file = scriptPath (r, tokens, 1);
        // Checked while parsing, before the glide is added, so a wrong name leaves no steps
        // behind.
        if (! file.existsAsFile())
        {
            error = "no file " + file.getFullPathName();
            return false;
        }
        addCursorMoveStep (r, [&r] { return controlCentre (r.host, "loadrecording", cursorPoint (r)); }, 0.3);
        addActionStep (r, 0.3, [&r, file, missing = onceMissing (r, command, "Capture page to load a recording into")]
        {
            // A file it cannot read shows its message in the page's status.
            if (auto* capture = r.host.capturePage())
                capture->loadCaptureRecording (file);
            else
                missing();
        });
        return true;
    }
    if (command == "mark")
    {
        // Negative times become 0, the start of the recording.
        const double seconds = juce::jmax (0.0, scriptNumber (tokens[1]));
        addCursorMoveStep (r, [&r, seconds] { return recordingPoint (r, seconds).value_or (cursorPoint (r)); }, 0.4);
        addActionStep (r, 0.25, [&r, seconds, missing = onceMissing (r, command, "Capture page recording to mark")]
        {
            auto* capture = r.host.capturePage();
            if (capture == nullptr)
                return missing();
            // Placed again because the overview may show the time elsewhere by now than when the
            // glide began. The point has a value here, since the page was just found.
            setCursor (r, *recordingPoint (r, seconds));
            // Seconds become a sample index: 1.5 s at 48000 Hz is sample 72000.
            capture->analysePitchAtCursor ((int) (seconds * capture->recording().sampleRate));
        });
        return true;
    }
    // Lets parseScriptLine try the next parser.
    return std::nullopt;
}
