#include "platform/UpdateFolders.h"
#include "platform/SystemFolders.h"
#include <sys/stat.h>
#include <unistd.h>

juce::String installerFileSuffix()
{
    return ".run";
}

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File localAppDataFolder()
{
    auto base = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (base.isNotEmpty() && juce::File::isAbsolutePath (base))
        return juce::File (base);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::File keptFilesFolder()
{
    return documentsFolder().getChildFile ("Sorvelin").getChildFile ("Kept from updates");
}

juce::File createPrivateFolder (const juce::File& parent, const juce::String& prefix)
{
    auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool makeOwnerExecutable (const juce::File& file)
{
    return chmod (file.getFullPathName().toRawUTF8(), 0700) == 0;
}
