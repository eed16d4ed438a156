#include "app/MainRecorderHost.h"
#include "app/MainComponent.h"
#include "engine/export/ExportRender.h"
#include "files/ProjectFile.h"
#include "model/AudioFileLoading.h"
#include "model/TempoMap.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginMenu.h"

MainRecorderHost::MainRecorderHost (MainComponent& m) : main (m), savedText (projectText()) {}

MainRecorderHost::~MainRecorderHost() = default;

juce::String MainRecorderHost::projectText() const
{
    return songFileToJson (main.engine, main.tuning, main.song);
}

juce::Component& MainRecorderHost::window() { return main; }
CursorOverlay& MainRecorderHost::overlay() { return main.cursorOverlay; }

void MainRecorderHost::prepareSound (int blockSize, double sampleRate)
{
    main.prepareToPlay (blockSize, sampleRate);
}

void MainRecorderHost::renderSound (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // The chain renders in blocks no longer than it was prepared for.
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (4096, numSamples - done);
        main.renderBlockOffline (buffer, start + done, n);
        done += n;
    }
}

void MainRecorderHost::updateStatusDisplay()
{
    main.refreshLayerList();
    main.refreshLiveViews();
}

juce::Component* MainRecorderHost::fixedControl (const juce::String& name)
{
    auto& m = main;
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
        { "meter", &m.layerMeter }, { "keyboard", &m.keyboard } };
    for (const auto& [n, c] : controls)
        if (name == n)
            return c;
    return nullptr;
}

juce::Slider* MainRecorderHost::fixedSlider (const juce::String& name)
{
    if (name == "frequency") return &main.holdSlider;
    if (name == "master") return &main.masterSlider;
    if (name == "bend") return &main.bendSlider;
    if (name == "mod") return &main.modSlider;
    return nullptr;
}

juce::ComboBox* MainRecorderHost::fixedComboBox (const juce::String& name)
{
    return name == "fxbus" ? &main.busSelector : nullptr;
}

juce::Component* MainRecorderHost::panelControl (ScriptPanel panel, const juce::String& rest)
{
    if (panel == ScriptPanel::library)
        return main.libraryPanel.controlByName (rest);
    if (panel == ScriptPanel::sounds)
        return main.soundsPanel.findControl (rest);
    if (panel == ScriptPanel::mixer)
        return main.mixerPanel.findControl (rest);
    return nullptr;   // the other panels are not in the window yet
}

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

bool MainRecorderHost::forwardKey (const juce::KeyPress& key)
{
    return main.keyPressed (key);
}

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
    if (opened)
        savedText = projectText();
    return opened;
}

bool MainRecorderHost::saveFile (const juce::File& file)
{
    const bool written = main.writeSongFile (file);
    if (written)
        savedText = projectText();
    return written;
}

bool MainRecorderHost::setSoundInput (const juce::File& file)
{
    juce::String error;
    const auto data = file.existsAsFile() ? loadAudioData (file, error) : nullptr;
    if (data == nullptr)
        return false;
    main.scriptInput = std::make_shared<const juce::AudioBuffer<float>> (data->buffer);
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

bool MainRecorderHost::addPluginEffect (const juce::String& name)
{
    auto* slots = main.page == MainComponent::masterEffectsPage
                      ? main.engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, main.busSelector.getSelectedItemIndex())]
                      : main.engine.layer (main.currentLayer).effectSlots;
    return addPluginEffectByName (PluginHost::instance(), slots, name);
}

bool MainRecorderHost::setPluginParameter (int slot, int index, double value)
{
    PluginSlot* target = nullptr;
    if (slot == 0)
        target = &main.engine.layer (main.currentLayer).instrument;
    else
    {
        const int effect = juce::jlimit (0, 3, slot - 1);
        target = main.page == MainComponent::masterEffectsPage
                     ? &main.engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, main.busSelector.getSelectedItemIndex())][effect]
                     : &main.engine.layer (main.currentLayer).effectSlots[effect];
    }
    auto* plugin = target->getInstance();
    if (plugin == nullptr)
        return false;
    const auto& parameters = plugin->getParameters();
    if (index < 0 || index >= parameters.size())
        return false;
    parameters[index]->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
    return true;
}

bool MainRecorderHost::changeTempo (double beat, double bpm)
{
    main.setTempoAt (beat, bpm);
    return true;
}
