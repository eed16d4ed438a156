/*
 * Lets a script work the main window and renders the window's sound frame by frame instead of
 * through an audio device. Script names are looked up in fixed tables that point at the window's
 * controls, while commands are mostly handed straight to the main component. For sound,
 * prepareSound comes first, because it sizes the buffer in which renderSound keeps the samples
 * left over between frames. Whether the song is unsaved is found by comparing digests: one is kept
 * at construction and after each successful open or save, and isSongDirty compares a fresh one
 * with it.
 */
#include "app/MainRecorderHost.h"
#include "app/MainComponent.h"
#include "editors/AutomationView.h"
#include "engine/export/ExportRender.h"
#include "files/ProjectFile.h"
#include "model/AudioFileLoading.h"
#include "model/TempoMap.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginMenu.h"

// The header declares main before savedText, so the reference is already bound when projectText()
// reads through it here. Swapping the two members would break this. A project nobody has touched
// since construction counts as saved.
MainRecorderHost::MainRecorderHost (MainComponent& m) : main (m), savedText (projectText()) {}

MainRecorderHost::~MainRecorderHost() = default;

// Works from the engine, the tuning and the song alone, so a window matter such as the page shown
// does not make the song count as changed.
TextDigest MainRecorderHost::projectText() const
{
    return songFileDigest (main.engine, main.tuning, main.song);
}

juce::Component& MainRecorderHost::window() { return main; }
CursorOverlay& MainRecorderHost::overlay() { return main.cursorOverlay; }

void MainRecorderHost::prepareSound (int blockSize, double sampleRate)
{
    // The recording plays as a device of 256-frame blocks would: the engine still renders
    // up to 4096 samples at once, and its plugins are prepared for blocks of 256.
    constexpr int recordedDeviceBlock = 256;
    // The smaller of the two sizes wins: a request for 1024 is prepared as 256, one for 128 stays
    // 128.
    main.prepareToPlay (juce::jmin (blockSize, recordedDeviceBlock), sampleRate);
    // Read after prepareToPlay, so that the buffer holds one whole block of the length the plugins
    // have just been prepared for.
    ahead.setSize (2, main.engine.getPluginBlockSize());
    // Anything left from an earlier recording is dropped, or it would be heard at the start of
    // this one.
    aheadFrom = aheadCount = 0;
}

// Fills exactly numSamples of the buffer's first two channels, beginning at start. Calls must
// follow one another in the order of the frames, since each may begin with samples the one before
// rendered.
void MainRecorderHost::renderSound (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // First what the last frame's render made beyond that frame.
    int done = juce::jmin (aheadCount, numSamples);
    if (done > 0)
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, start, ahead, c, aheadFrom, done);
    // A frame shorter than the rest uses only part of it: with 192 samples waiting and 100 asked
    // for, 92 stay for the next call and the loop below does not run.
    aheadFrom += done;
    aheadCount -= done;

    // A frame is rarely a whole number of device blocks. Without plugins it is rendered
    // exactly; with them in whole blocks of their length, as live, the last block's rest
    // kept for the next frame (so that what happens at a frame is heard up to a block
    // later).
    const bool wholeBlocks = main.engine.holdsPlugins();
    // At least 1, because the length is used as a divisor below.
    const int piece = juce::jmax (1, main.engine.getPluginBlockSize());
    // The longest run rendered in one go: as many whole blocks as fit into 4096 samples. Blocks of
    // 256 give 4096, blocks of 300 give 13 * 300 = 3900. A block longer than 4096 would give 0, so
    // the jmax takes the single block instead.
    const int most = wholeBlocks ? juce::jmax (piece, 4096 / piece * piece) : 4096;
    while (done < numSamples)
    {
        const int left = numSamples - done;
        // The frame's last stretch is shorter than a block. Overwriting the kept buffer loses
        // nothing: the loop is reached only when the frame needed more than was waiting, so the
        // old rest has been used up.
        if (wholeBlocks && left < piece && ahead.getNumSamples() >= piece)
        {
            // With blocks of 256 and frames of 1600 samples, the first frame renders 1536 directly
            // and has 64 left. A whole block goes into the kept buffer, 64 samples of it are
            // copied out and 192 stay, starting at 64. The next frame takes those 192 first and
            // needs 1408 more: 1280 directly, then 128 from another block.
            main.renderBlockOffline (ahead, 0, piece);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, start + done, ahead, c, 0, left);
            aheadFrom = left;
            aheadCount = piece - left;
            return;
        }
        // Rounded down to whole blocks while at least one still fits. A shorter stretch gets here
        // with plugins only if the kept buffer cannot hold a block; it is then rendered at its own
        // length, since rounding it down would give 0 and the loop would never end.
        const int n = juce::jmin (most, wholeBlocks && left >= piece ? left - left % piece : left);
        main.renderBlockOffline (buffer, start + done, n);
        done += n;
    }
}

void MainRecorderHost::updateStatusDisplay()
{
    // The window's own status work: its tick does not run while it is filmed.
    main.updateStatusDisplay();
}

// Looks through the window's own controls first, then those of the pages, and returns the first
// whose name matches exactly, capitals included. A name added to both tables would therefore find
// the window's control. The same word can mean something else in the other lookups: "steps" is a
// sequencer button here and a tuning knob in fixedSlider.
juce::Component* MainRecorderHost::fixedControl (const juce::String& name)
{
    auto& m = main;
    // The indexes into waveTools and pageTabs follow the order in which buildWindowControls names
    // the buttons. Reordering the names there means changing the numbers here, or a script would
    // press the wrong button.
    const std::pair<const char*, juce::Component*> controls[] = {
        { "spool", &m.spoolButton }, { "sine", &m.waveTools[0] }, { "triangle", &m.waveTools[1] },
        { "saw", &m.waveTools[2] }, { "square", &m.waveTools[3] }, { "smooth", &m.waveTools[4] },
        { "normalise", &m.waveTools[5] }, { "spline", &m.waveTools[6] }, { "save", &m.waveTools[7] },
        { "load", &m.waveTools[8] }, { "library", &m.libraryButton }, { "sounds", &m.soundsButton },
        { "settings", &m.audioMidiButton }, { "hold", &m.holdToggle }, { "addlayer", &m.addLayerButton },
        { "new", &m.newButton }, { "resetpage", &m.resetPageButton }, { "layerup", &m.layerUpButton },
        { "layerdown", &m.layerDownButton }, { "duplicate", &m.duplicateButton }, { "removelayer", &m.removeButton },
        { "voicetab", &m.pageTabs[0] }, { "fxtab", &m.pageTabs[1] }, { "mastertab", &m.pageTabs[2] },
        { "tuningtab", &m.pageTabs[3] }, { "capturetab", &m.pageTabs[4] }, { "seqtab", &m.pageTabs[5] },
        { "fxbus", &m.busSelector }, { "fxorder", &m.orderButton }, { "plugins", &m.pluginsButton },
        { "prevframe", &m.previousFrameButton }, { "nextframe", &m.nextFrameButton }, { "addframe", &m.addFrameButton },
        { "deleteframe", &m.removeFrameButton }, { "scope", &m.layerScopeAfter }, { "masterscope", &m.masterScope },
        { "meter", &m.layerMeter }, { "keyboard", &m.keyboard }, { "editor", &m.waveEditor } };
    for (const auto& [n, c] : controls)
        if (name == n)
            return c;

    auto& seq = m.sequencer;
    auto& tuning = m.tuningPageView;
    auto& capture = m.capturePageView;
    const std::pair<const char*, juce::Component*> pageControls[] = {
        { "seqplay", &seq.playButton }, { "seqrecord", &seq.recordButton }, { "soundin", &seq.soundInButton },
        { "monitor", &seq.hearItButton }, { "seqloop", &seq.loopButton }, { "seqclick", &seq.clickButton },
        { "follow", &seq.followButton }, { "quantise", &seq.quantiseButton }, { "clearseq", &seq.clearTrackButton },
        { "arrangeview", &seq.viewButton }, { "newpattern", &seq.newPatternButton }, { "makepattern", &seq.makePatternButton },
        { "placepattern", &seq.placeButton }, { "steps", &seq.stepsButton }, { "taller", &seq.tallerButton },
        { "shorter", &seq.shorterButton }, { "tool", &seq.toolBox }, { "shortcuts", &seq.helpButton },
        { "undo", &seq.songUndoButton }, { "redo", &seq.songRedoButton }, { "keys", &seq.keysButton },
        { "roll", &seq.pianoRoll }, { "mixer", &seq.mixerButton }, { "automation", &seq.automationButton },
        { "swing", &seq.stepGridView.swing }, { "scalemenu", &seq.pickers.scaleButton },
        { "record", &capture.recordButton }, { "loadrecording", &capture.loadButton }, { "playrecording", &capture.playButton },
        { "capture", &capture.cycleButton }, { "capturetable", &capture.wavetableButton }, { "usesample", &capture.sampleButton },
        { "recording", &capture.recordingView }, { "applyscale", &tuning.applyButton }, { "resetkey", &tuning.resetKeyButton },
        { "resetkeys", &tuning.resetAllButton }, { "resettuning", &tuning.resetTuningButton }, { "scale", &tuning.scaleBox },
        { "tuningpreset", &tuning.presetBox }, { "layout", &tuning.keyboardBox } };
    for (const auto& [n, c] : pageControls)
        if (name == n)
            return c;
    return nullptr;
}

// Kept apart from fixedControl because the caller needs a slider it can set to a value. "swing" is
// in both and leads to the same slider.
juce::Slider* MainRecorderHost::fixedSlider (const juce::String& name)
{
    if (name == "frequency") return &main.holdSlider;
    if (name == "master") return &main.masterSlider;
    if (name == "bend") return &main.bendSlider;
    if (name == "mod") return &main.modSlider;
    auto& tuning = main.tuningPageView;
    if (name == "basehz") return &tuning.baseHzKnob;
    if (name == "basekey") return &tuning.baseKeyKnob;
    if (name == "transpose") return &tuning.transposeKnob;
    if (name == "steps") return &tuning.stepsKnob;
    if (name == "keyoffset") return &tuning.offsetKnob;
    if (name == "cycles") return &main.capturePageView.cyclesKnob;
    if (name == "frames") return &main.capturePageView.framesKnob;
    if (name == "tempo") return &main.sequencer.tempoSlider;
    if (name == "bars") return &main.sequencer.barsSlider;
    if (name == "patternbars") return &main.sequencer.patternBarsSlider;
    if (name == "swing") return &main.sequencer.stepGridView.swing;
    return nullptr;
}

// "scale" here is the sequencer's scale type box, whereas fixedControl gives the Tuning page's box
// for that name.
juce::ComboBox* MainRecorderHost::fixedComboBox (const juce::String& name)
{
    if (name == "fxbus") return &main.busSelector;
    if (name == "tuningpreset") return &main.tuningPageView.presetBox;
    if (name == "layout") return &main.tuningPageView.keyboardBox;
    if (name == "grid") return &main.sequencer.gridBox;
    if (name == "pattern") return &main.sequencer.patternBox;
    if (name == "tool") return &main.sequencer.toolBox;
    if (name == "scale") return &main.sequencer.pickers.scaleTypeBox;
    if (name == "scaleroot") return &main.sequencer.pickers.scaleKeyBox;
    if (name == "chord") return &main.sequencer.pickers.chordBox;
    if (name == "autolane") return &main.sequencer.automationView.laneChooser;
    return nullptr;
}

// Only picks the panel; the rest of the name is resolved by the panel itself.
juce::Component* MainRecorderHost::panelControl (ScriptPanel panel, const juce::String& rest)
{
    if (panel == ScriptPanel::library)
        return main.libraryPanel.controlByName (rest);
    if (panel == ScriptPanel::sounds)
        return main.soundsPanel.findControl (rest);
    if (panel == ScriptPanel::spool)
        return main.spoolPanel.findControl (rest);
    if (panel == ScriptPanel::fxOrder)
        return main.fxOrderPanel.findControl (rest);
    if (panel == ScriptPanel::mixer)
        return main.mixerPanel.findControl (rest);
    return nullptr;
}

// The row is a position in the layer list, not an engine slot. Column 0 is the name, 1 the mute
// button, and any other number gives solo.
juce::Component* MainRecorderHost::layerRowControl (int row, int column)
{
    if (row < 0 || row >= (int) main.layerRowControls.size())
        return nullptr;
    auto& r = main.layerRowControls[(size_t) row];
    return column == 0 ? &r.name : column == 1 ? &r.mute : &r.solo;
}

const std::vector<std::unique_ptr<ControlBinding>>& MainRecorderHost::bindings() { return main.controls.bindings(); }
KeyboardView* MainRecorderHost::keyboardView() { return &main.keyboard; }

bool MainRecorderHost::setHoldFrequency (bool on)
{
    main.setHold (on);
    return true;
}

juce::MidiKeyboardState& MainRecorderHost::keyboardState() { return main.keyboardState; }

// Calls the window's key handler directly, so keyboard focus plays no part, and returns whether
// the window used the key.
bool MainRecorderHost::forwardKey (const juce::KeyPress& key)
{
    return main.keyPressed (key);
}

// True says only that the text was handed over; what the window made of it is not reported here.
bool MainRecorderHost::applyScaleText (const juce::String& text)
{
    main.applyScaleText (text);
    return true;
}

bool MainRecorderHost::handleControllerMessage (int controller, int value)
{
    main.handleControllerMessage (controller, value);
    return true;
}

bool MainRecorderHost::linkController (const ControlBinding& binding, int controller)
{
    return main.linkControl (binding, controller);
}

// Digests the whole project anew on each call. An edit that is taken back exactly therefore leaves
// the song counting as saved again.
bool MainRecorderHost::isSongDirty()
{
    return projectText() != savedText;
}

bool MainRecorderHost::exportSong (const juce::File& file, bool perTrack, juce::String& error)
{
    // The recorder's window is not interactive, so the export renders every file here and
    // now, on the message thread that also renders the frames' sound: the two never overlap.
    return startExport (main, file, perTrack, error);
}

bool MainRecorderHost::openFile (const juce::File& file)
{
    const bool opened = main.openSongOrMedia (file);
    // Renewed only on success, so after a failed open the song is still compared with the earlier
    // state.
    if (opened)
        savedText = projectText();
    return opened;
}

bool MainRecorderHost::saveFile (const juce::File& file)
{
    const bool written = main.writeSongFile (file);
    // A failed write leaves the old digest, and the unsaved changes still count as unsaved.
    if (written)
        savedText = projectText();
    return written;
}

bool MainRecorderHost::setSoundInput (const juce::File& file)
{
    juce::String error;
    // A missing file and one that cannot be loaded both end as null: the answer is false and the
    // previous input stays in place.
    const auto data = file.existsAsFile() ? loadAudioData (file, error) : nullptr;
    if (data == nullptr)
        return false;
    // The samples are copied into a buffer of their own, which does not depend on the loaded data
    // once this method returns.
    main.scriptInput = std::make_shared<const juce::AudioBuffer<float>> (data->buffer);
    // The new input is read from its beginning, not from where the last one had got to.
    main.scriptInputPosition = 0;
    return true;
}

int MainRecorderHost::scanPlugins (const juce::String& folder)
{
    return PluginHost::instance().scanFolder (folder);
}

bool MainRecorderHost::setInstrumentPlugin (const juce::String& name)
{
    return setInstrumentPluginByName (PluginHost::instance(), main.engine.layer (main.currentLayer).instrument, name);
}

// The page on show decides where the effect goes: on the Master effects page to the selected bus,
// on any other page to the edited layer. With no bus selected the index is -1, which the limit
// turns into bus 0.
bool MainRecorderHost::addPluginEffect (const juce::String& name)
{
    auto* slots = main.page == MainComponent::masterEffectsPage
                      ? main.engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, main.busSelector.getSelectedItemIndex())]
                      : main.engine.layer (main.currentLayer).effectSlots;
    return addPluginEffectByName (PluginHost::instance(), slots, name);
}

// Slot 0 is the edited layer's instrument, whichever page is shown. Slots 1 to 4 are the effects 0
// to 3 of the bus or layer that addPluginEffect would choose.
bool MainRecorderHost::setPluginParameter (int slot, int index, double value)
{
    PluginSlot* target = nullptr;
    if (slot == 0)
        target = &main.engine.layer (main.currentLayer).instrument;
    else
    {
        // Numbers out of range are moved to the nearest effect: slot 9 becomes effect 3, slot -1
        // becomes effect 0.
        const int effect = juce::jlimit (0, 3, slot - 1);
        target = main.page == MainComponent::masterEffectsPage
                     ? &main.engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, main.busSelector.getSelectedItemIndex())][effect]
                     : &main.engine.layer (main.currentLayer).effectSlots[effect];
    }
    // Null while the slot has no running plugin, and then there is no parameter to set.
    auto* plugin = target->getInstance();
    if (plugin == nullptr)
        return false;
    const auto& parameters = plugin->getParameters();
    if (index < 0 || index >= parameters.size())
        return false;
    // Plugin parameters run from 0 to 1, so a value of 1.7 is set as 1. The notifying call also
    // tells the parameter's listeners about the change.
    parameters[index]->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
    return true;
}

bool MainRecorderHost::changeTempo (double beat, double bpm)
{
    main.setTempoAt (beat, bpm);
    return true;
}

// These pointers lead to parts of the window: they are never null, and the caller must not delete
// them.
WaveEditor* MainRecorderHost::waveEditor() { return &main.waveEditor; }
SequencerPage* MainRecorderHost::sequencerPage() { return &main.sequencer; }
TuningPage* MainRecorderHost::tuningPage() { return &main.tuningPageView; }
CapturePage* MainRecorderHost::capturePage() { return &main.capturePageView; }
LibraryPanel* MainRecorderHost::libraryPanel() { return &main.libraryPanel; }
SoundsPanel* MainRecorderHost::soundsPanel() { return &main.soundsPanel; }
void MainRecorderHost::pushSongUndo() { main.pushSongUndo(); }
void MainRecorderHost::publishSong() { main.publishSong(); }
void MainRecorderHost::refreshTransport() { main.refreshTransport(); }
bool MainRecorderHost::pickLibraryVoice (const juce::String& name) { return main.pickLibraryVoice (name); }
bool MainRecorderHost::pickSound (const juce::String& name) { return main.pickSound (name); }

// An empty answer means the voice was saved; otherwise the text is the window's last message about
// it.
juce::String MainRecorderHost::saveLayerAsVoice (const juce::String& name, const juce::String& category,
                                                 const juce::String& description)
{
    return main.saveLayerAsVoice (name, category, description) ? juce::String() : main.lastVoiceMessage;
}

bool MainRecorderHost::renameGroupBus (int group, const juce::String& name)
{
    main.renameGroupBus (group, name);
    return true;
}

// The window's own answer is passed back here, unlike in stretchClipAt below, which answers true
// in either case.
bool MainRecorderHost::chopClipAt (double beat, int mode) { return main.chopClipAt (beat, mode); }

bool MainRecorderHost::stretchClipAt (double beat, double tempo)
{
    main.setClipTempoAt (beat, tempo);   // no clip there: nothing to stretch
    return true;
}

bool MainRecorderHost::addAudioClip (const juce::File& file, int track, double beat)
{
    main.addAudioClip (file.getFullPathName(), track, beat);   // a file it cannot read is not added
    return true;
}

bool MainRecorderHost::applyPatternBlockAction (int track, int block, int action)
{
    main.sequencer.applyPatternBlockAction (track, block, action);   // a block that is not there: nothing
    return true;
}
