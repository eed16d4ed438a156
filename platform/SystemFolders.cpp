/*
 * Works out the folders the program uses from JUCE's special locations and the XDG environment
 * variables. autosaveFile() builds on userDocumentsFolder(), so merely asking for its path can
 * create the user folder, though not the Autosave folder inside it.
 */
#include "platform/SystemFolders.h"

juce::File documentsFolder()
{
    // JUCE reads XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs, falling back to ~/Documents.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File musicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File userDocumentsFolder()
{
    auto folder = documentsFolder().getChildFile ("Sorvelin");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File autosaveFile()
{
    return userDocumentsFolder().getChildFile ("Autosave").getChildFile ("Autosave.sorvelin");
}

juce::File settingsFolder()
{
    auto base = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An empty or relative XDG_CONFIG_HOME is passed over for ~/.config; with /data/cfg the result
    // is /data/cfg/Sorvelin.
    juce::File config = base.isNotEmpty() && juce::File::isAbsolutePath (base)
                            ? juce::File (base)
                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return config.getChildFile ("Sorvelin");
}

juce::FileSearchPath vst3PluginFolders()
{
    juce::FileSearchPath path;
    path.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"));
    path.add (juce::File ("/usr/lib/vst3"));
    path.add (juce::File ("/usr/local/lib/vst3"));
    return path;
}
