#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <vector>
#include "plugins/PluginSlot.h"

class PluginWindow;
class ScannerWindow;

// The program's VST3 host: the one format (VST3), the known-plugin list kept in
// "Plugins.xml", making instances, finding plugins by name and by folder, putting
// instances into slots, and the plugin windows and the plugin-list window.
//
// One host serves the process (`instance`, made on first use). It is destroyed by
// `shutdown`, which the application calls before the framework shuts down, so that its
// windows and the VST3 format go while the framework still runs. Everything here runs
// on the message thread unless it says otherwise.
class PluginHost final : private juce::ChangeListener
{
public:
    // A host whose known list is kept in `listFile`: read from it now and written to it
    // whenever the list changes.
    explicit PluginHost (const juce::File& listFile);
    ~PluginHost() override;

    // The process-wide host, made with pluginListFile() on the first call.
    static PluginHost& instance();

    // Makes the process-wide host with the given list file unless one exists already.
    static PluginHost& create (const juce::File& listFile);

    // Destroys the process-wide host, if there is one.
    static void shutdown();

    //==============================================================================
    // The rate and largest block that new instances are made for: those of the last
    // engine prepared (48000 and 4096 before any). Set by the engine's prepare, which may
    // run on the audio device's thread.
    static void setEngineFormat (double sampleRate, int blockSize) noexcept;
    static double getSampleRate() noexcept;
    static int getBlockSize() noexcept;

    // A new instance of the described plugin, made for the current rate and block, or
    // none with `error` set (the framework's text, or "it could not be opened").
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
                                                               juce::String& error);

    // A new instance of the same plugin as `source` carrying the state `source` has now,
    // or none when the plugin cannot be made again.
    std::unique_ptr<juce::AudioPluginInstance> copyInstance (juce::AudioPluginInstance& source);

    // The known plugin that a description read from elsewhere (a song) stands for: the
    // one with its unique id, or else with its name and maker. Only plugins that a scan
    // found are ever loaded, so a file cannot make the program load a binary of its
    // choosing. False when none matches.
    bool findKnownPlugin (const juce::PluginDescription& wanted, juce::PluginDescription& known) const;

    // The first known plugin, in list order, whose name is `name` ignoring case. False,
    // with `description` untouched, when none is.
    bool findPluginByName (const juce::String& name, juce::PluginDescription& description) const;

    // Copies of the known instrument and effect descriptions, in list order.
    std::vector<juce::PluginDescription> knownInstrumentTypes() const;
    std::vector<juce::PluginDescription> knownEffectTypes() const;

    // Scans one folder and everything below it for VST3 plugins, adding what it finds to
    // the known list; plugins already known and unchanged are not loaded again. A plugin
    // that ends the program while it is loaded is named in the scan's crash file and left
    // out of the next scan. The result is the number of plugin files in the folder.
    int scanFolder (const juce::String& folderPath);

    //==============================================================================
    // Puts the instance (or nothing, when empty) into the slot, leaving `newInstance`
    // empty. The slot's old instance loses its windows, then is released and deleted.
    static void installPluginInstance (PluginSlot& slot, std::unique_ptr<juce::AudioPluginInstance>& newInstance);

    // Prepares the slot's instance and scratch buffer for the rate and block size
    // (the thread that prepares the engine).
    static void preparePluginSlot (PluginSlot& slot, double sampleRate, int blockSize);

    // Closes the windows that show the instance, then releases and deletes it.
    static void closeInstance (std::unique_ptr<juce::AudioPluginInstance> instance);

    //==============================================================================
    // Shows the processor's window, making it (with the plugin's editor, or a list of its
    // parameters when it has none) when it has none. A second call brings the window to
    // the front.
    void showPluginEditor (juce::AudioProcessor& processor, const juce::String& title);

    // Shows the plugin-list window with its scanner, made on the first call; the settings
    // file keeps the folders last scanned and may be absent.
    void showPluginScanner (juce::PropertiesFile* settings);

    // Takes every window of the processor off the list and hides it. With `deleteNow` the
    // windows are deleted before this returns (the processor is about to go); otherwise on
    // a later turn of the message loop (a window's own close button), their editors
    // already gone.
    void closeWindowsFor (juce::AudioProcessor& processor, bool deleteNow);

    // The open plugin windows in the order they were opened, and the plugin-list window
    // once made.
    const std::vector<std::unique_ptr<PluginWindow>>& getWindows() const noexcept { return windows; }
    ScannerWindow* getScannerWindow() const noexcept { return scannerWindow.get(); }

    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::KnownPluginList& getKnownPlugins() noexcept { return knownPlugins; }
    const juce::File& getListFile() const noexcept { return listFile; }

    // "Plugin scan crash.txt" beside the list file; none when something other than a small
    // regular file has that name.
    juce::File crashFile() const;

    PluginHost (const PluginHost&) = delete;
    PluginHost& operator= (const PluginHost&) = delete;

private:
    juce::File listFile;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    std::vector<std::unique_ptr<PluginWindow>> windows;
    std::unique_ptr<ScannerWindow> scannerWindow;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};

// "Plugins.xml" in the program's folder of the user's Documents.
juce::File pluginListFile();
