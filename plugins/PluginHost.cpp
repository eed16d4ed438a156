#include "plugins/PluginHost.h"
#include <algorithm>
#include "model/XmlText.h"
#include "platform/FileKinds.h"
#include "platform/SystemFolders.h"
#include "plugins/PluginWindow.h"
#include "plugins/ScannerWindow.h"

namespace
{
// A known list of a few thousand plugins takes a few megabytes.
constexpr size_t largestPluginList = (size_t) 64 << 20;
constexpr juce::int64 largestCrashList = 1 << 20;

std::unique_ptr<PluginHost>& processHost()
{
    static std::unique_ptr<PluginHost> host;
    return host;
}

// Should the application not have called PluginHost::shutdown, the framework's own
// shutdown still destroys the host while the framework runs, never after it.
struct HostShutdownGuard final : juce::DeletedAtShutdown
{
    ~HostShutdownGuard() override { PluginHost::shutdown(); }
};

// Every host alive, so that an instance leaving its slot loses its windows whichever host
// opened them. Message thread.
std::vector<PluginHost*>& liveHosts()
{
    static std::vector<PluginHost*> hosts;
    return hosts;
}

std::atomic<double> engineRate { 48000.0 };
std::atomic<int> engineBlock { 4096 };

// Plugin windows whose close button was pressed: hidden and without their editors,
// deleted on a later turn of the message loop, or with the last host if that comes first.
std::vector<juce::Component::SafePointer<PluginWindow>>& closingWindows()
{
    static std::vector<juce::Component::SafePointer<PluginWindow>> closing;
    return closing;
}

void deleteClosingWindows()
{
    auto& closing = closingWindows();
    for (auto& w : closing)
        delete w.getComponent();
    closing.clear();
}
} // namespace

juce::File pluginListFile()
{
    return userDocumentsFolder().getChildFile ("Plugins.xml");
}

PluginHost::PluginHost (const juce::File& file) : listFile (file)
{
    formatManager.addFormat (new juce::VST3PluginFormat());

    // Only a regular file of a list's size, nested no deeper than a list: anything else
    // (a FIFO, a device, a damaged or hostile file) leaves the list empty, and the next scan
    // writes a new one.
    juce::MemoryBlock bytes;
    if (readRegularFile (listFile, largestPluginList, bytes) == FileRead::done)
        if (auto xml = parseXmlFileBytes (bytes.getData(), bytes.getSize()))
            knownPlugins.recreateFromXml (*xml);

    // Only now, so that reading the file does not write it back.
    knownPlugins.addChangeListener (this);
    liveHosts().push_back (this);
}

PluginHost::~PluginHost()
{
    knownPlugins.removeChangeListener (this);
    auto& hosts = liveHosts();
    hosts.erase (std::remove (hosts.begin(), hosts.end(), this), hosts.end());
    if (hosts.empty())
        deleteClosingWindows();
    scannerWindow.reset();
    windows.clear();
}

PluginHost& PluginHost::instance()
{
    if (auto& host = processHost())
        return *host;
    return create (pluginListFile());
}

PluginHost& PluginHost::create (const juce::File& file)
{
    auto& host = processHost();
    if (host == nullptr)
    {
        host = std::make_unique<PluginHost> (file);
        static HostShutdownGuard* guard = new HostShutdownGuard();
        juce::ignoreUnused (guard);
    }
    return *host;
}

void PluginHost::shutdown()
{
    processHost().reset();
}

void PluginHost::setEngineFormat (double sampleRate, int blockSize) noexcept
{
    engineRate.store (sampleRate);
    engineBlock.store (blockSize);
}

double PluginHost::getSampleRate() noexcept { return engineRate.load(); }
int PluginHost::getBlockSize() noexcept { return engineBlock.load(); }

juce::File PluginHost::crashFile() const
{
    // The framework's scan reads this file whole: one that is not a regular file of a few
    // names (a FIFO would hold the scan forever) is left out of the scan.
    const auto file = listFile.getSiblingFile ("Plugin scan crash.txt");
    if (file.exists() && (! isRegularFile (file) || file.getSize() > largestCrashList))
        return {};
    return file;
}

void PluginHost::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto xml = knownPlugins.createXml())
    {
        listFile.getParentDirectory().createDirectory();
        xml->writeTo (listFile);   // a failed write leaves the list in memory as it is
    }
}

//==============================================================================
std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (const juce::PluginDescription& description,
                                                                       juce::String& error)
{
    auto made = formatManager.createPluginInstance (description, getSampleRate(), getBlockSize(), error);
    if (made == nullptr && error.isEmpty())
        error = "it could not be opened";
    return made;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::copyInstance (juce::AudioPluginInstance& source)
{
    juce::PluginDescription description;
    source.fillInPluginDescription (description);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    juce::String error;
    auto copy = createInstance (description, error);
    if (copy != nullptr && state.getSize() > 0)
        copy->setStateInformation (state.getData(), (int) state.getSize());
    return copy;
}

bool PluginHost::findKnownPlugin (const juce::PluginDescription& wanted, juce::PluginDescription& known) const
{
    const auto types = knownPlugins.getTypes();
    const auto sameFormat = [&wanted] (const juce::PluginDescription& d)
    { return d.pluginFormatName.equalsIgnoreCase (wanted.pluginFormatName) || wanted.pluginFormatName.isEmpty(); };

    if (wanted.uniqueId != 0)
        for (const auto& d : types)
            if (sameFormat (d) && d.uniqueId == wanted.uniqueId)
            {
                known = d;
                return true;
            }

    if (wanted.name.isNotEmpty())
        for (const auto& d : types)
            if (sameFormat (d) && d.name == wanted.name && d.manufacturerName == wanted.manufacturerName)
            {
                known = d;
                return true;
            }
    return false;
}

bool PluginHost::findPluginByName (const juce::String& name, juce::PluginDescription& description) const
{
    for (const auto& d : knownPlugins.getTypes())
        if (d.name.equalsIgnoreCase (name))
        {
            description = d;
            return true;
        }
    return false;
}

std::vector<juce::PluginDescription> PluginHost::knownInstrumentTypes() const
{
    std::vector<juce::PluginDescription> found;
    for (const auto& d : knownPlugins.getTypes())
        if (d.isInstrument)
            found.push_back (d);
    return found;
}

std::vector<juce::PluginDescription> PluginHost::knownEffectTypes() const
{
    std::vector<juce::PluginDescription> found;
    for (const auto& d : knownPlugins.getTypes())
        if (! d.isInstrument)
            found.push_back (d);
    return found;
}

int PluginHost::scanFolder (const juce::String& folderPath)
{
    const juce::FileSearchPath path (folderPath);
    int files = 0;
    for (auto* format : formatManager.getFormats())
    {
        const int found = format->searchPathsForPlugins (path, true, false).size();
        files += found;
        if (found == 0)
            continue;

        // The crash file guards this scan as it guards the plugin-list window's: a plugin
        // that took the program down while being loaded is blacklisted here, not loaded.
        juce::PluginDirectoryScanner scanner (knownPlugins, *format, path, true, crashFile(), false);
        juce::String name;
        while (scanner.scanNextFile (true, name))
        {
        }
    }
    return files;
}

//==============================================================================
void PluginHost::installPluginInstance (PluginSlot& slot, std::unique_ptr<juce::AudioPluginInstance>& newInstance)
{
    closeInstance (slot.exchange (std::move (newInstance)));
    newInstance.reset();
}

void PluginHost::preparePluginSlot (PluginSlot& slot, double sampleRate, int blockSize)
{
    slot.prepare (sampleRate, blockSize);
}

void PluginHost::closeInstance (std::unique_ptr<juce::AudioPluginInstance> leaving)
{
    if (leaving == nullptr)
        return;
    for (auto* host : liveHosts())
        host->closeWindowsFor (*leaving, true);
    leaving->releaseResources();
    leaving.reset();
}

//==============================================================================
void PluginHost::showPluginEditor (juce::AudioProcessor& processor, const juce::String& title)
{
    for (auto& w : windows)
        if (&w->getProcessor() == &processor)
        {
            w->bringToFront();
            return;
        }
    windows.push_back (std::make_unique<PluginWindow> (processor, title, [this, &processor]
                                                       { closeWindowsFor (processor, false); }));
}

void PluginHost::showPluginScanner (juce::PropertiesFile* settings)
{
    if (scannerWindow == nullptr)
        scannerWindow = std::make_unique<ScannerWindow> (formatManager, knownPlugins, crashFile(), settings);
    scannerWindow->setVisible (true);
    scannerWindow->toFront (true);
}

void PluginHost::closeWindowsFor (juce::AudioProcessor& processor, bool deleteNow)
{
    std::vector<std::unique_ptr<PluginWindow>> leaving;
    for (auto it = windows.begin(); it != windows.end();)
    {
        if (&(*it)->getProcessor() == &processor)
        {
            leaving.push_back (std::move (*it));
            it = windows.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto& w : leaving)
    {
        w->setVisible (false);
        // The editor goes at once: the processor may be replaced before the shell is deleted.
        w->clearContentComponent();
        if (deleteNow)
            continue;

        // The window cannot delete itself inside its own close-button handler.
        juce::Component::SafePointer<PluginWindow> shell (w.release());
        closingWindows().push_back (shell);
        juce::MessageManager::callAsync ([shell]
        {
            auto& closing = closingWindows();
            closing.erase (std::remove (closing.begin(), closing.end(), shell), closing.end());
            delete shell.getComponent();
        });
    }
}
