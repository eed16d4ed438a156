#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// The plugin-list window: the framework's list of known plugins with its scanner, over
// the host's format manager and known list. Made once; its close button only hides it,
// so the list and its scroll position stay as they were.
class ScannerWindow final : public juce::DocumentWindow
{
public:
    // `crashFile` names the plugins being scanned while a scan runs; those named there
    // when the window is made are blacklisted. `settings` keeps the folders last scanned
    // and may be absent.
    ScannerWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& known, const juce::File& crashFile,
                   juce::PropertiesFile* settings);

    void closeButtonPressed() override;
};
