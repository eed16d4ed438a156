#include "app/MainComponent.h"
#include "app/SettingsFile.h"
#include "platform/ThreadCpuClock.h"
#include "model/AudioFileLoading.h"
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "files/MidiExportLayers.h"
#include "files/MidiImportApply.h"
#include "model/ScalaImport.h"
#include "model/ScaleText.h"
#include "files/ClipFiles.h"
#include "files/ProjectFile.h"
#include "model/SongEditing.h"
#include "platform/SystemFolders.h"
#include "engine/playback/PlaybackBlock.h"
#include "pages/TempoAsk.h"

namespace
{
constexpr int trackMidiBuffersBytes = 8192;
} // namespace

juce::PropertiesFile::Options MainComponent::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Sorvelin";
    options.filenameSuffix = ".settings";
    options.folderName = "Sorvelin";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File MainComponent::settingsFile()
{
    return settingsFolder().getChildFile ("Sorvelin.settings");
}

MainComponent::MainComponent (bool isInteractive)
    : interactive (isInteractive)
{
    // Fonts looked up before (by another look) would keep their typeface in the
    // framework's cache: every font from now on is resolved through this look.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    juce::Typeface::clearTypefaceCache();
    // The paint fills the whole window, so what lies behind it is never painted.
    setOpaque (true);
    addAndMakeVisible (keyboard);
    buildWindowControls();
    addChildComponent (sequencer);
    wireSequencerPage();
    wireLayerList();
    wireVoicePage();
    wireEffectsPages();
    buildTuningAndCapturePages();
    buildVoicePanels();
    wireMixer();
    wireLinks();
    wireClips();

    // Every buffer the audio thread writes MIDI into gets its storage now, so that the
    // first blocks do not allocate even before a device prepares the component.
    for (auto& buffer : trackMidiBuffers)
        buffer.ensureSize (trackMidiBuffersBytes);
    blockMidi.ensureSize (trackMidiBuffersBytes);

    // A stretched copy that arrives brings its clips up to date and into the player.
    stretchCache.onCopyFiled = [this] { publishSong(); };

    const auto order = engine.layerOrder();
    showReplacedState (order.empty() ? 0 : order.front());
    publishSong();
    showPage (voicePage);
    setSize (1400, 900);

    if (! interactive)
    {
        // The demo recorder's pointer and captions, above everything, panels included.
        cursorOverlay.setAlwaysOnTop (true);
        addAndMakeVisible (cursorOverlay);
        cursorOverlay.setBounds (getLocalBounds());
        wireHeaderBar();
        return;
    }

    settings = openSettingsFile (settingsFile(), settingsOptions());
    // An autosave already there is an earlier run's work: a crash's, or one the user has
    // not yet recovered.
    if (autosaveFile().existsAsFile())
        earlierAutosave = EarlierAutosave::unoffered;
    followPlayhead = settings->getBoolValue ("followPlayhead", false);
    sequencer.followPlayhead = followPlayhead;

    // The threads that help render each block (and each export), made when the device
    // prepares the engine: one per processor beside the audio thread's own, unless the
    // settings file says otherwise ("soundWorkers" 0 renders on the audio thread alone).
    engine.setRenderWorkers (settings->getIntValue ("soundWorkers", RenderWorkers::defaultWorkerCount()));

    // Two inputs and two outputs on the device chosen last time or the system's default;
    // with no sound card there is simply no device and the program runs silent.
    startAudioDevice();

    juce::Desktop::getInstance().addFocusChangeListener (this);

    auto& devices = deviceManager;
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (! devices.isMidiInputDeviceEnabled (input.identifier))
            devices.setMidiInputDeviceEnabled (input.identifier, true);
    devices.addMidiInputDeviceCallback ({}, &liveMidi);

    stallWatch = std::make_unique<StallWatch> (loadPeak);
    stallWatch->startThread (juce::Thread::Priority::low);

    ticks.start();

    // The untouched start song counts as saved, unless a file opened meanwhile (from the
    // command line) has decided its saved state: a project's, or an imported song's unsaved one.
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr && ! safe->savedStateKnown)
            safe->markSongSaved ({});
    });

    // Unsaved work is offered for saving before the installer starts and the program quits.
    updater = std::make_unique<Updater> (this, settings.get(), [safe] (std::function<void()> startInstaller)
    {
        if (safe != nullptr)
            safe->askSaveChanges (std::move (startInstaller));
    });
    wireHeaderBar();

    // Once the window is up: the kept-files notice, then the automatic update check.
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->runStartupChecks();
    });
}

MainComponent::~MainComponent()
{
    ticks.stop();

    // A take being written is finished before anything it reads goes away.
    if (soundIn.takeRecording.load())
    {
        soundIn.takeRecording = false;
        const juce::SpinLock::ScopedLockType lock (soundIn.takeLock);
        soundIn.writer.reset();
    }
    soundIn.recordingThread.stopThread (2000);

    stretchCache.stop();

    if (interactive)
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        stallWatch = nullptr;
        deviceMemory = nullptr;
        delete audioMidiWindow.getComponent();
        deviceManager.removeMidiInputDeviceCallback ({}, &liveMidi);
    }

    delete startPanelWindow.getComponent();

    shutdownAudio();

    // The look goes with this component; later windows fall back to the framework's.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
}

void MainComponent::askTempoOf (const juce::File& file)
{
    auto panel = std::make_unique<TempoAsk> (file.getFileName());
    juce::Component::SafePointer<MainComponent> safe (this);
    panel->onTempo = [safe] (double bpm)
    {
        if (safe == nullptr)
            return;
        safe->song.bpm = bpm;
        safe->publishSong();
        safe->refreshTransport();
    };
    showTempoDialog (std::move (panel), this);
}

std::shared_ptr<AudioData> MainComponent::getCachedAudio (const juce::String& path, juce::String& error)
{
    if (const auto found = audioCache.find (path); found != audioCache.end())
        return found->second;

    // A path written on another system is kept in the song as text, never opened.
    if (! juce::File::isAbsolutePath (path))
    {
        error = path + " is not there";
        return nullptr;
    }
    auto sound = loadAudioData (juce::File (path), error);
    if (sound != nullptr)
        audioCache[path] = sound;
    return sound;
}

void MainComponent::loadClipSounds (const juce::File& projectFile)
{
    // The autosave is the program's own record of work not saved, whose clips lie wherever
    // the user took them from; any other file's clips are read only from beside it.
    const bool anywhere = projectFile == autosaveFile();
    for (auto& clips : song.audioClips)
        for (auto& clip : clips)
        {
            juce::String ignored;
            clip.sound = anywhere || clipFileMayBeRead (clip.path, projectFile) ? getCachedAudio (clip.path, ignored) : nullptr;
        }
}

//==============================================================================
void MainComponent::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // A device that restarts during an export waits until the export lets the engine go.
    const juce::SpinLock::ScopedLockType lock (engineLockValue);
    sampleRate = rate;

    if (interactive)
    {
        // The buffer is made anew for the new rate, so a recording under way ends here: its
        // position counted samples of the old buffer, which may be longer than the new one.
        captureArmed = false;
        captureWritePosition = 0;
        captureBuffer.assign ((size_t) juce::jmax (0.0, rate * 60.0), 0.0f);
        if (auto* device = deviceManager.getCurrentAudioDevice())
            inputChannelCount = device->getActiveInputChannels().countNumberOfSetBits();
    }

    liveMidi.reset (rate);
    // The engine renders up to 4096 samples at once; its plugins are prepared for the
    // device's own block, the one the callback hands them.
    engine.prepareEngine (rate, juce::jmax (samplesPerBlockExpected, 4096), samplesPerBlockExpected);

    const int copyLength = juce::jmax (samplesPerBlockExpected, 8192);
    if (inputCopy.getNumChannels() != 2 || inputCopy.getNumSamples() != copyLength)
        inputCopy.setSize (2, copyLength);

    for (auto& buffer : trackMidiBuffers)
        buffer.ensureSize (trackMidiBuffersBytes);
    blockMidi.ensureSize (trackMidiBuffersBytes);
}

void MainComponent::releaseResources() {}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept
{
    // audio thread. The load is the processor time the block takes on this thread: the
    // time the system gives the processor to others meanwhile is not the block's cost.
    const double started = threadCpuSeconds();

    if (! engineLockValue.tryEnter())
    {
        // An export holds the engine: this block is silence and nothing advances.
        info.clearActiveBufferRegion();
        return;
    }

    auto& buffer = *info.buffer;
    const int start = info.startSample;
    const int numSamples = info.numSamples;
    const int inputs = juce::jmin (buffer.getNumChannels(), inputChannelCount);

    // The Capture page's recording of the input.
    if (captureArmed.load() && inputChannelCount > 0 && inputs > 0)
    {
        const int capacity = (int) captureBuffer.size();
        const int position = captureWritePosition.load();
        const int count = juce::jlimit (0, numSamples, capacity - position);
        const float scale = 1.0f / (float) inputs;
        for (int i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < inputs; ++c)
                sum += buffer.getSample (c, start + i);
            captureBuffer[(size_t) (position + i)] = sum * scale;
        }
        captureWritePosition = position + count;
        if (count < numSamples)
            captureArmed = false;
    }

    const float* inputPair[2] = { nullptr, nullptr };
    if (inputs > 0)
    {
        inputPair[0] = buffer.getReadPointer (0, start);
        inputPair[1] = buffer.getReadPointer (inputs > 1 ? 1 : 0, start);
    }

    // The Sound-in take gets the raw input and the playhead of the block's start.
    if (soundIn.takeRecording.load() && inputs > 0)
        soundIn.writeSoundInBlock (inputPair, inputs, numSamples, playbackState.playhead.load());

    // Live input into the Sound-in layer.
    engine.soundInLayer = -1;
    if (hearInput.load() && soundIn.soundInOn.load() && inputs > 0 && numSamples <= inputCopy.getNumSamples())
    {
        if (buffer.hasBeenCleared())
        {
            inputCopy.clear (0, numSamples);
        }
        else
        {
            inputCopy.copyFrom (0, 0, inputPair[0], numSamples);
            inputCopy.copyFrom (1, 0, inputPair[1], numSamples);
        }
        engine.soundInLeft = inputCopy.getReadPointer (0);
        engine.soundInRight = inputCopy.getReadPointer (1);
        engine.soundInLayer = soundInTrack.load();
    }

    // From here on the buffer is the output.
    info.clearActiveBufferRegion();

    blockMidi.clear();

    renderSongAndMix (buffer, start, numSamples);

    const double seconds = threadCpuSeconds() - started;
    const auto load = (float) (seconds / ((double) numSamples / juce::jmax (sampleRate, 1.0)));
    loadPeak = juce::jmax (load, 0.995f * loadPeak.load());

    engineLockValue.exit();
}

void MainComponent::renderSongAndMix (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    // audio thread (or the one offline renderer)
    liveMidi.takeBlock (blockMidi, numSamples, trackMidiBuffersBytes);
    // Controllers set their linked settings; the messages still reach the instruments.
    links.apply (blockMidi, engine);

    renderPlaybackBlock (engine, playbackState, blockMidi, trackMidiBuffers, keysTarget.load(), buffer, start,
                         numSamples, sampleRate);
    capturePageView.playback().mixInto (buffer, start, numSamples, sampleRate);
    previewPlayer.addTo (buffer, start, numSamples);
}

void MainComponent::renderBlockOffline (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    engine.ensureSpoolTapes();

    engine.soundInLayer = -1;
    if (soundIn.takeRecording.load() && scriptInput != nullptr && playbackState.playing.load())
    {
        const int available = juce::jmin (numSamples, scriptInput->getNumSamples() - scriptInputPosition);
        if (available > 0)
        {
            const int right = scriptInput->getNumChannels() > 1 ? 1 : 0;
            const float* pair[2] = { scriptInput->getReadPointer (0, scriptInputPosition),
                                     scriptInput->getReadPointer (right, scriptInputPosition) };
            soundIn.writeSoundInBlock (pair, 2, available, playbackState.playhead.load());
            if (hearInput.load() && available == numSamples)
            {
                engine.soundInLeft = pair[0];
                engine.soundInRight = pair[1];
                engine.soundInLayer = soundInTrack.load();
            }
            scriptInputPosition += available;
        }
    }

    buffer.clear (start, numSamples);
    blockMidi.clear();
    renderSongAndMix (buffer, start, numSamples);
}

void MainComponent::applyAutomation (double beat) noexcept
{
    // audio thread
    const auto playing = playbackState.song.load();
    if (playing == nullptr)
        return;
    const auto index = playbackState.songIndex.load();
    const int skip = playbackState.recording.load() ? playbackState.recordTrack.load() : -1;
    applySongAutomation (engine, *playing, index.get(), beat, skip);
    // The player's snapshots still hold the song and its index, so dropping these copies
    // frees nothing.
}
