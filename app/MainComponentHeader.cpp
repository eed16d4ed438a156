// The header bar's commands (New, Open, Save, the Audio and MIDI dialog, the UI scale),
// the start-up task, the window's shortcuts and dropped files, and starting a new song.
#include "app/MainComponent.h"
#include "app/RepaintRate.h"
#include "app/AudioDeviceStart.h"
#include "app/UiScale.h"
#include "editors/TimelineView.h"
#include "engine/mix/LayerRender.h"
#include "model/EffectParamKeys.h"

namespace
{
// Keys typed where the user writes text or edits notes are not notes to play.
bool keysAreForEditing (juce::Component* component)
{
    // Goes from the focused component up through its parents, so a child inside a text box or note
    // editor counts as well. With no focus at all the loop does not run and the answer is false.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr || dynamic_cast<TimelineView*> (c) != nullptr)
            return true;
    return false;
}

// Holds the extensions openSongOrMedia names, plus wav, aif and aiff, which it passes to the wave
// frame reader. A format added there must be added here too before it can be dropped on the
// window.
const char* const acceptedDropExtensions = "mid;midi;sorvelin;instrument;wav;aif;aiff;flac;ogg;mp3;m4a;aac;scl";

bool hasExtensionIn (const juce::String& path, const juce::String& extensions)
{
    // ".MID" loses its dot and is compared ignoring case, so it matches "mid". The whole extension
    // has to match: "mi" does not.
    return juce::StringArray::fromTokens (extensions, ";", {}).contains (juce::File (path).getFileExtension().fromFirstOccurrenceOf (".", false, false), true);
}
} // namespace

void MainComponent::wireHeaderBar()
{
    newButton.setTooltip ("Start again: one plain layer and an empty song");
    saveButton.setTooltip ("Save the song and its instruments to its file (Ctrl + S). The first time, or with Shift held "
                           "(Ctrl + Shift + S), it asks where: Save as");
    resetPageButton.setTooltip ("Every knob on this page back to how a new layer has it (Undo brings them back)");
    soundUndoButton.setTooltip ("Undo the last change to the sound: a knob, a drawing, a shape, the kit (Ctrl + Z)");
    soundRedoButton.setTooltip ("Redo (Ctrl + Y)");
    uiScaleBox.setTooltip ("Make everything on screen bigger or smaller (sizes too big for this screen are greyed out)");
    loadLabel.setTooltip ("How hard the sound is working. Over 100% it cannot keep up: fewer layers, fewer unison voices "
                          "or shorter reverbs help");
    libraryButton.setTooltip ("Ready-made voices to hear and use, and your own saved ones");
    soundsButton.setTooltip ("The sound library: sound files to hear, drag onto the arrangement, or play as a sample. Add your own");

    // The questions and choosers started here answer later, possibly after the component has gone,
    // so the callbacks that wait for them hold this pointer and test it.
    juce::Component::SafePointer<MainComponent> safe (this);
    newButton.onClick = [this, safe]
    {
        if (! interactive)
        {
            newSong();
            return;
        }
        askSaveChanges ([safe]
        {
            if (safe == nullptr)
                return;
            safe->newSong();
            // The fresh song becomes the saved state without a file: closing or opening straight
            // away asks nothing, while the first Save asks for a name. It has to follow newSong,
            // because the digest is taken from what the engine and song hold at that moment.
            safe->markSongSaved ({});
        });
    };
    openButton.onClick = [this, safe]
    {
        // The chooser opens inside the continuation, so unsaved work is dealt with before a file
        // can be picked; Cancel in the question means no chooser either.
        askSaveChanges ([safe]
        {
            if (safe != nullptr)
                safe->launchFileChooser (false, "Open a song", "*.sorvelin;*.instrument");
        });
    };
    // A click handler is not told about modifiers, so Shift is read at the moment of the click.
    saveButton.onClick = [this] { saveSong (juce::ModifierKeys::getCurrentModifiers().isShiftDown()); };
    audioMidiButton.onClick = [this] { showAudioMidiDialog(); };

    // The percentage doubles as the item's id: 125% has id 125. onChange and refreshScaleChoices
    // rely on this, and no choice may be 0, which a combo box uses for "nothing selected".
    for (int percent : uiScaleChoices)
        uiScaleBox.addItem (juce::String (percent) + "%", percent);
    const int stored = uiScalePercentFor (settings != nullptr ? settings->getDoubleValue ("uiScale", 100.0) : 100.0);
    // A stored size that is not one of the choices is still what gets applied, so the box
    // names it rather than claiming 100%.
    if (std::find (uiScaleChoices.begin(), uiScaleChoices.end(), stored) != uiScaleChoices.end())
        uiScaleBox.setSelectedId (stored, juce::dontSendNotification);
    else
        uiScaleBox.setText (juce::String (stored) + "%", juce::dontSendNotification);
    uiScaleBox.onChange = [this]
    {
        // An id of 0 means the box shows a text that is not one of its items, such as a stored
        // size outside the choices, and then there is nothing to apply.
        if (const int id = uiScaleBox.getSelectedId(); id > 0)
            applyUiScale (id / 100.0);
    };
    if (stored != 100)
    {
        // The size holds before the window or any box (a message about a file opened at the
        // start) is made, so each is laid out at it; the window fits its display once it is up.
        if (interactive)
            juce::Desktop::getInstance().setGlobalScaleFactor ((float) juce::jlimit (0.5, 3.0, stored / 100.0));
        // Posted so that it runs once start-up has finished and the window exists for applyUiScale
        // to fit to its display.
        juce::MessageManager::callAsync ([safe, stored]
        {
            if (safe != nullptr)
                safe->applyUiScale (stored / 100.0);
        });
    }
    refreshScaleChoices();

    // Comes last, when the handlers are in place and the box has its items.
    for (auto* c : std::initializer_list<juce::Component*> { &newButton, &openButton, &saveButton, &audioMidiButton, &uiScaleBox })
        c->setEnabled (true);
}

// Sets the scale, stores it and fits the window to its display, in that order, because the
// display's area is measured in units of the new scale. Without interactive nothing happens, and
// nothing is stored.
void MainComponent::applyUiScale (double factor)
{
    if (! interactive)
        return;
    factor = juce::jlimit (0.5, 3.0, factor);
    auto& desktop = juce::Desktop::getInstance();
    // The desktop keeps its scale as a float, and 1.1 is not the same number in float and double.
    // Comparing as floats with a small tolerance keeps an unchanged scale from laying everything
    // out again.
    if (std::abs ((float) factor - desktop.getGlobalScaleFactor()) > 1.0e-6f)
    {
        // A new scale finds the screens again, before the window takes its new size.
        desktop.setGlobalScaleFactor ((float) factor);
        repaintAtScreenRateWhereUnknown();
    }

    if (settings != nullptr)
    {
        // Stored as a whole percentage, the form wireHeaderBar reads back. Rounding matters: 1.15
        // * 100 comes out just under 115 in a double, and a plain cast would store 114.
        settings->setValue ("uiScale", (int) std::lround (factor * 100.0));
        settings->saveIfNeeded();
    }

    // Runs even when the scale was already right: at start-up wireHeaderBar sets it before there
    // is a window, and this later call is the one that fits the window.
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isOnDesktop())
        if (const auto* display = desktop.getDisplays().getDisplayForRect (window->getScreenBounds()))
            window->setBounds (uiScaleWindowBounds (display->userArea));
    refreshScaleChoices();
}

// Called after each scale change, as the display's reported area changes with it. Without a
// display the choices stay as they are.
void MainComponent::refreshScaleChoices()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;
    const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto area = display->userArea.toFloat();
    // The reported area is already divided by the scale, so it is multiplied back: a screen 1920
    // wide reports 1280 at 150%, and 1280 * 1.5 gives 1920 again. Without this, larger sizes would
    // seem not to fit merely because the scale is large now.
    const juce::Rectangle<int> atScaleOne (0, 0, juce::roundToInt (area.getWidth() * scale), juce::roundToInt (area.getHeight() * scale));
    for (int percent : uiScaleChoices)
        uiScaleBox.setItemEnabled (percent, uiScaleFits (percent, atScaleOne));
}

void MainComponent::showAudioMidiDialog()
{
    // Up to two inputs and two outputs, with none required; MIDI inputs are listed, MIDI outputs
    // are not, channels are shown as stereo pairs and the advanced settings are in view.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 2, 0, 2, true, false, true, false);
    // The dialog takes its size from its content, so the selector is sized before it is handed
    // over.
    selector->setSize (520, 460);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio and MIDI";
    options.dialogBackgroundColour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (selector.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    audioMidiWindow = options.launchAsync();
}

// openAudioDevice is given the way to open a device and calls it with the stored setup, which may
// be null; setAudioChannels then falls back on the default device. Either way two inputs and two
// outputs are asked for.
void MainComponent::startAudioDevice()
{
    const bool opened = openAudioDevice (deviceManager, settings.get(), [this] (const juce::XmlElement* stored)
    {
        setAudioChannels (2, 2, stored);
    });
    noAudioDevice = ! opened;
    // Made whether or not a device opened; it needs just the settings to exist.
    if (settings != nullptr)
        deviceMemory = std::make_unique<AudioDeviceMemory> (deviceManager, *settings);
}

void MainComponent::runStartupChecks()
{
    if (updater == nullptr)
        return;
    updater->showKeptFilesNotice();
    // Started with --update, the program still shows the notice about kept files but skips the
    // automatic check.
    if (juce::JUCEApplicationBase::getCommandLineParameterArray().contains ("--update"))
        return;
    // True marks the check made at start-up; the start panel's button passes false for one the
    // user asked for.
    updater->startUpdateCheck (true);
}

//==============================================================================
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Just the bare key plays and stops, and just on the sequencer page. Elsewhere it is reported
    // as unused, so that it can go on to whatever else wants it.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (page != sequencerPage)
            return false;
        sequencer.togglePlay();
        return true;
    }
    if (! mods.isCommandDown())
        return false;
    // With Ctrl held, a platform may deliver a control character instead of the letter: Ctrl + S
    // can arrive as 19, below the space character. The key code is used then, and upper case makes
    // one comparison do for both forms.
    const auto letter = juce::CharacterFunctions::toUpperCase (key.getTextCharacter() >= ' ' ? key.getTextCharacter()
                                                                                             : (juce::juce_wchar) key.getKeyCode());
    if (letter == 'S')
    {
        saveSong (mods.isShiftDown());
        return true;
    }
    // These letters go to whichever editor is in view, even when it lacks the focus. Its answer is
    // passed back, so a letter it has no use for stays unhandled. S was taken above; Z and Y
    // follow below.
    if (page == sequencerPage && juce::String ("CXVDAP").containsChar (letter))
    {
        auto& view = sequencer.arrangementShown ? static_cast<juce::Component&> (sequencer.arrangeView)
                                                : static_cast<juce::Component&> (sequencer.pianoRoll);
        return view.keyPressed (key);
    }
    if (letter == 'Z' || letter == 'Y')
    {
        // Ctrl + Shift + Z redoes just as Ctrl + Y does. The song and the sound have separate
        // histories, and the page in view decides which one moves.
        const bool redo = letter == 'Y' || mods.isShiftDown();
        if (page == sequencerPage)
            undoRedoSong (redo);
        else
            undoRedoSound (redo);
        return true;
    }
    return false;
}

// Passes key presses and releases to the keyboard strip so that the computer keys play notes,
// except while a text box or note editor has the focus; without that test, typing a name would
// sound notes.
bool MainComponent::keyStateChanged (bool isKeyDown)
{
    if (keysAreForEditing (juce::Component::getCurrentlyFocusedComponent()))
        return false;
    return keyboard.keyStateChanged (isKeyDown);
}

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    // Notes held on the computer keyboard must not hang on when the keys go to a text
    // box, a note editor, another window or nowhere.
    if (focused == nullptr || keysAreForEditing (focused) || ! isParentOf (focused))
        keyboard.releaseHeldNotes();

    // When the window itself is given the focus (its window manager activated it), the
    // keys go to the keyboard strip, so the computer keyboard plays at once.
    if (focused != nullptr && focused == getTopLevelComponent() && focused != this)
    {
        // Posted because this runs in the middle of a focus change. By the time it is carried out
        // something inside the component may have taken the focus, and then it is left there.
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr && safe->isShowing() && ! safe->hasKeyboardFocus (true))
                safe->keyboard.grabKeyboardFocus();
        });
    }
}

// One file that can be opened is enough to accept the whole drag. filesDropped asks the same
// question again for each path to find that file.
bool MainComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (hasExtensionIn (path, acceptedDropExtensions))
            return true;
    return false;
}

void MainComponent::filesDropped (const juce::StringArray& paths, int x, int y)
{
    // Sounds let go over the arrangement are taken there first; true means the drop is dealt with
    // and nothing is opened.
    if (dropSoundsOnArrangement (paths, x, y))
        return;
    for (const auto& path : paths)
    {
        // Files of other kinds are passed over and the first usable one ends the loop: dropping
        // "a.txt", "b.mid" and "c.mid" opens "b.mid" and ignores the last.
        if (! isInterestedInFileDrag (juce::StringArray (path)))
            continue;
        const juce::File file (path);
        juce::Component::SafePointer<MainComponent> safe (this);
        // Holds its own copy of the file, since askSaveChanges may run it long after this method
        // and its list of paths are gone.
        const auto open = [safe, file]
        {
            if (safe == nullptr)
                return;
            if (! safe->openSongOrMedia (file))
                safe->showAlert (juce::MessageBoxIconType::WarningIcon, "Could not open it", "Could not read " + file.getFullPathName());
            else if (hasExtensionIn (file.getFullPathName(), "mid;midi"))
                safe->showPage (sequencerPage);
        };
        // A project or MIDI file replaces the song: unsaved work is offered for saving first.
        if (hasExtensionIn (path, "sorvelin;instrument;mid;midi"))
            askSaveChanges (open);
        else
            open();
        return;
    }
}

//==============================================================================
void MainComponent::newSong()
{
    {
        // The audio thread keeps off the engine while the layers are replaced.
        const juce::SpinLock::ScopedLockType lock (engineLockValue);
        playbackState.playing = false;
        playbackState.recording = false;
        // Every layer goes before the new one comes, so it is always the first slot's.
        for (int slot : engine.layerOrder())
        {
            clearLayerPlugins (engine, slot);
            engine.layer (slot).inUse = false;
            engine.layer (slot).soloed = false;
        }
        engine.addLayer();

        // The master level, master effects and buses live in the engine outside the layers, so
        // clearing the layers does not reset them.
        engine.masterVolume = 1.0f;
        copyEffectParams (EffectParams {}, engine.masterEffects);
        engine.resetBuses();
        // Keeps the choice of bus, brought into range: a value of -1 would become 0.
        selectedBusIndex = juce::jlimit (0, SoundEngine::numBuses - 1, selectedBusIndex);
        song = Song {};
        tuning = Tuning {};
    }
    // With a single layer the keys are not tied to a track, which is also what opening a song with
    // at most one playing track sets.
    keysThisTrack = false;
    keysTarget = -1;
    clearSongUndo();
    soundUndo.clear();
    pickedLayers.clear();
    sequencer.songReplaced();
    playbackState.startBeat = 0.0;
    publishSong();

    const auto order = engine.layerOrder();
    // The file name and the saved mark are not set in this method; the New button follows it with
    // markSongSaved, which needs the state left here.
    showReplacedState (order.empty() ? 0 : order.front());
}
