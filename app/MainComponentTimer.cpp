// The window's 33 ms tick: the stall watch's heartbeat, the status display (which the
// demo recorder also runs before each frame), the Spool tapes, the unsaved mark and the
// autosave, and the window events the X connection holds back.
#include "app/MainComponent.h"
#include "app/LoadReadout.h"
#include "files/ProjectFile.h"
#include "model/ProjectText.h"
#include "platform/SystemFolders.h"
#include "platform/WindowEvents.h"

namespace
{
constexpr int dirtyCheckTicks = 150;   // about 5 s
constexpr int autosaveTicks = 1800;    // about a minute
} // namespace

void MainComponent::tick()
{
    if (stallWatch != nullptr)
    {
        stallWatch->heartbeat = juce::Time::getMillisecondCounterHiRes();
        stallWatch->pageShown = page;
    }

    updateStatusDisplay();
    engine.ensureSpoolTapes();

    if (interactive)
    {
        ++timerTicks;
        if (timerTicks % dirtyCheckTicks == 0)
        {
            // The whole text is built again only when something has changed since it was
            // last built, or when the saved text has changed; only its digest is kept.
            std::string text;
            if (projectChanges.changedSinceLastLook (engine, tuning, song) || ! checkedTextCurrent)
            {
                text = songFileUtf8 (engine, tuning, song);
                checkedText = digestOfText (text.data(), text.size());
                checkedDirty = checkedText != savedText;
                checkedTextCurrent = true;
            }
            if (checkedDirty != lastDirty)
            {
                lastDirty = checkedDirty;
                updateWindowTitle();
            }
            if (checkedDirty && timerTicks % autosaveTicks == 0)
                autosave (checkedText, text);
        }
    }

    // How hard the device's callback works: a recording has no device and shows none.
    // The label changes only when the rounded percent does (-1: no device).
    const float peak = loadPeak.load();
    const bool deviceMissing = noAudioDevice && deviceManager.getCurrentAudioDevice() == nullptr;
    const int percent = deviceMissing ? -1 : loadPercent (peak);
    if (percent != shownLoadPercent)
    {
        shownLoadPercent = percent;
        const auto readout = deviceMissing ? LoadReadout { "No sound device", juce::Colour (0xffd0a040) } : loadReadout (peak);
        loadLabel.setText (readout.text, juce::dontSendNotification);
        loadLabel.setColour (juce::Label::textColourId, readout.colour);
    }

    // Last, so that whatever the events do finds the tick's work done.
    if (interactive)
        handOutWindowEventsAlreadyRead();
}

void MainComponent::updateStatusDisplay()
{
    // Scopes, meters and the keyboard strip follow the audio thread; the Sequencer page
    // takes the recorded notes and shows the playhead.
    refreshLiveViews();
    capturePageView.refreshLive();
    // A take of the sound input runs while Sound in, Record and play are all on.
    syncSoundInRecording (soundInHost);
    sequencer.updateStatus();
    followLinksAndMixer();
}

bool MainComponent::isSongDirty() const
{
    return songFileDigest (engine, tuning, song) != savedText;
}

void MainComponent::updateWindowTitle()
{
    if (! interactive)
        return;
    const auto name = songFileValue == juce::File() ? juce::String ("Untitled") : songFileValue.getFileNameWithoutExtension();
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName ("Sorvelin  -  " + name + (lastDirty ? "  *  (not saved)" : ""));
}

void MainComponent::autosave (const TextDigest& digest, const std::string& text)
{
    if (digest == savedText || digest == autosavedText)
        return;
    const auto file = autosaveFile();
    file.getParentDirectory().createDirectory();
    const auto written = text.empty() ? songFileUtf8 (engine, tuning, song) : std::string();
    const auto& bytes = text.empty() ? written : text;
    if (replaceFileWithBytes (file, bytes.data(), bytes.size()))
    {
        autosavedText = digestOfText (bytes.data(), bytes.size());
        earlierAutosave = EarlierAutosave::none;   // this run's own work now
    }
}
