/*
 * Wraps the framework's plugin list component in a window that shows itself once built and is
 * hidden, not destroyed, on closing.
 */
#include "plugins/ScannerWindow.h"
#include "platform/SystemFolders.h"
#include "plugins/PluginWindow.h"

// A search path already stored for a format is kept; only formats without one receive the default
// folders.
ScannerWindow::ScannerWindow (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& known,
                              const juce::File& crashFile, juce::PropertiesFile* settings)
    : juce::DocumentWindow ("Plugins", pluginWindowColour, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);

    // A first scan looks in this system's plugin folders; later ones where the user last looked.
    if (settings != nullptr)
        for (auto* format : formats.getFormats())
            if (! settings->containsKey ("lastPluginScanPath_" + format->getName()))
                juce::PluginListComponent::setLastSearchPath (*settings, *format, vst3PluginFolders());

    // The window owns the list component but does not take its size, so centreWithSize below sets
    // it.
    setContentOwned (new juce::PluginListComponent (formats, known, crashFile, settings, false), false);
    setResizable (true, false);
    centreWithSize (720, 520);
    setVisible (true);
}

void ScannerWindow::closeButtonPressed()
{
    setVisible (false);
}
