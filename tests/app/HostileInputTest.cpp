// Files that hung, crashed or filled the memory of the program when it met them: special
// files named as the files it reads, and a settings file it cannot take.
#include <gtest/gtest.h>
#include <functional>
#include "app/MainComponent.h"
#include "app/SettingsFile.h"
#include "platform/SystemFolders.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ProjectRig.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
struct Special
{
    const char* name;
    std::function<bool (const juce::File&)> make;
};

const std::vector<Special>& specialFiles()
{
    static const std::vector<Special> list {
        { "FIFO", hostile::makeFifo },
        { "/dev/zero", hostile::linkToZeros },
        { "3 GB", [] (const juce::File& f) { return hostile::makeSparse (f, (juce::int64) 3 << 30); } },
    };
    return list;
}
} // namespace

// Every kind of file the window opens (project, instrument, MIDI file, Scala scale), named by
// a FIFO, a link to /dev/zero or a sparse file of 3 GB, is refused at once, and the song,
// its tuning and its file stay as they were; the window then opens a real project, and
// what a cut-short save left beside it goes.
TEST (HostileInput, SpecialFilesAreRefusedByEveryReaderAndTheSongStays)
{
    testsound::ScratchFolder folder;
    MainComponent main (false);
    main.song.bpm = 97.0;
    const auto scale = main.tuning.scale;

    for (const auto* extension : { "sorvelin", "instrument", "mid", "scl" })
        for (const auto& special : specialFiles())
        {
            const auto file = folder.file (juce::String ("special.") + extension);
            ASSERT_TRUE (special.make (file)) << special.name;
            const double peakBefore = hostile::peakMegabytes();
            EXPECT_FALSE (main.openSongOrMedia (file)) << extension << " " << special.name;
            EXPECT_LT (hostile::peakMegabytes() - peakBefore, 50.0) << extension << " " << special.name;
            EXPECT_EQ (main.song.bpm, 97.0);
            EXPECT_EQ (main.tuning.scale, scale);
            EXPECT_EQ (main.songFile(), juce::File());
        }

    ProjectRig rig;
    rig.song.bpm = 131.0;
    const auto real = folder.file ("real.sorvelin");
    ASSERT_TRUE (rig.save (real));
    // Opening a project also takes away what a save cut short left in its folder.
    ASSERT_TRUE (folder.file (".Lost.sorvelin.saving").replaceWithText ("cut short"));
    ASSERT_TRUE (main.openSongOrMedia (real));
    EXPECT_EQ (main.song.bpm, 131.0);
    EXPECT_FALSE (folder.file (".Lost.sorvelin.saving").exists());
}

// A settings file the framework could not take is not read: a FIFO, /dev/zero, one of 3 GB,
// one nested beyond the XML parser and one in the framework's binary form each give the
// default settings, kept for this run only, and the file is left as it was. From a file that
// is read, a value whose text would be parsed again as too deep XML is dropped.
TEST (HostileInput, ASettingsFileThatCannotBeTakenIsSkipped)
{
    testsound::ScratchFolder folder;
    const auto file = folder.file ("Sorvelin.settings");
    auto hostileSettings = specialFiles();
    hostileSettings.push_back ({ "nested", [] (const juce::File& f)
                                 { return f.replaceWithText ("<PROPERTIES><VALUE name=\"a\">" + hostile::nestedXml (100000)); } });
    hostileSettings.push_back ({ "binary", [] (const juce::File& f) { return f.replaceWithText ("CPRP\x7f\x7f\x7f\x7f"); } });

    for (const auto& special : hostileSettings)
    {
        ASSERT_TRUE (special.make (file)) << special.name;
        auto settings = openSettingsFile (file, MainComponent::settingsOptions());
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getAllProperties().size(), 0) << special.name;
        settings->setValue ("lastFile", "/somewhere/a.sorvelin");
        EXPECT_FALSE (settings->saveIfNeeded()) << special.name;
    }
    EXPECT_EQ (file.loadFileAsString().substring (0, 4), "CPRP");

    juce::MemoryOutputStream deepValue;
    for (int i = 0; i < 100000; ++i)
        deepValue << "&lt;a&gt;";
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"lastFile\" val=\"/music/Groove.sorvelin\"/>\n"
                                       "  <VALUE name=\"audioDevice\" val=\"" + deepValue.toUTF8() + "\"/>\n</PROPERTIES>\n"));
    auto settings = openSettingsFile (file, MainComponent::settingsOptions());
    EXPECT_EQ (settings->getValue ("lastFile"), "/music/Groove.sorvelin");
    EXPECT_FALSE (settings->containsKey ("audioDevice"));
    EXPECT_EQ (settings->getXmlValue ("audioDevice"), nullptr);
    EXPECT_TRUE (settings->saveIfNeeded());
}

// A received project's clips are read as its samples are, from inside its folder only: a
// clip naming a sound elsewhere on the disk (also through a link beside the project) stays
// "missing", keeps its path as text, and the next save copies nothing of it. A clip in a
// folder beside the project sounds. The autosave, the program's own record of unsaved work,
// gets its clips from wherever the user took them.
TEST (HostileInput, AReceivedProjectsClipsAreReadOnlyFromInsideItsFolder)
{
    ScopedHome home;
    testsound::ScratchFolder scratch;
    const auto rate = 48000.0;
    const auto sound = [&] (const juce::String& name)
    {
        const auto file = scratch.file (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (testsound::writeSound (file, testsound::sines ({ 220.0, 220.0 }, rate, 24000), rate));
        return file;
    };
    const auto inside = sound ("songs/takes/Inside.wav");
    const auto secret = sound ("elsewhere/Secret.wav");
    const auto link = scratch.file ("songs/Link.wav");
    ASSERT_TRUE (secret.createSymbolicLink (link, true));

    ProjectRig rig;
    auto& clips = rig.song.audioClips[(size_t) rig.engine.layerOrder().front()];
    for (const auto& file : { inside, secret, link })
    {
        AudioClip clip;
        clip.path = file.getFullPathName();
        clip.length = 0.5;
        clips.push_back (clip);
    }
    const auto project = scratch.file ("songs/Received.sorvelin");
    ASSERT_TRUE (rig.save (project));

    MainComponent main (false);
    ASSERT_TRUE (main.openSongOrMedia (project));
    const auto& opened = main.song.audioClips[(size_t) main.currentLayer];
    ASSERT_EQ (opened.size(), 3u);
    EXPECT_NE (opened[0].sound, nullptr) << "inside the project's folder";
    EXPECT_EQ (opened[1].sound, nullptr) << "elsewhere";
    EXPECT_EQ (opened[2].sound, nullptr) << "a link beside the project to a sound elsewhere";
    EXPECT_EQ (opened[1].path, secret.getFullPathName());

    ASSERT_TRUE (main.writeSongFile (project));
    EXPECT_FALSE (scratch.file ("songs/Received audio/Secret.wav").exists());
    EXPECT_FALSE (scratch.file ("songs/Received audio/Link.wav").exists());
    EXPECT_TRUE (scratch.file ("songs/Received audio/Inside.wav").existsAsFile());
    EXPECT_TRUE (project.loadFileAsString().contains (juce::JSON::toString (secret.getFullPathName())));

    const auto autosave = autosaveFile();
    autosave.getParentDirectory().createDirectory();
    ASSERT_TRUE (rig.save (autosave));
    MainComponent recovered (false);
    ASSERT_TRUE (recovered.openSongOrMedia (autosave));
    for (const auto& clip : recovered.song.audioClips[(size_t) recovered.currentLayer])
        EXPECT_NE (clip.sound, nullptr) << clip.path;
}

// The real program, started from a home whose settings file, known-plugin list and user
// voices are FIFOs or /dev/zero and with a FIFO named as the project to open, shows its
// window and says "Open failed" (the start hung forever with no window before); started on
// a 90 KB project whose plugin is named by 30,000 nested elements, beside a list of plugins
// nested 100,000 deep, it opens the project and says which plugin is missing.
TEST (HostileInput, TheProgramStartsPastSpecialFilesAndDeepXml)
{
    if (! sorvelinProgram().existsAsFile() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs the built program and an X display (run under xvfb-run)";

    ScreenInputLock screen;
    struct Run
    {
        const char* name;
        std::function<juce::String (const juce::File& home, const juce::File& user)> prepare;   // the argument
        const char* mainTitle;
        const char* alertTitle;
    };
    const Run runs[] = {
        { "special files",
          [] (const juce::File& home, const juce::File& user)
          {
              const auto settings = home.getChildFile ("config/Sorvelin/Sorvelin.settings");
              settings.getParentDirectory().createDirectory();
              user.getChildFile ("Library/Keys").createDirectory();
              EXPECT_TRUE (hostile::makeFifo (settings));
              EXPECT_TRUE (hostile::makeFifo (user.getChildFile ("Plugins.xml")));
              EXPECT_TRUE (hostile::makeFifo (user.getChildFile ("Library/Keys/Waiting.voice")));
              EXPECT_TRUE (hostile::linkToZeros (user.getChildFile ("Library/Endless.voice")));
              EXPECT_TRUE (hostile::makeFifo (home.getChildFile ("Waiting.sorvelin")));
              return juce::String ("Waiting.sorvelin");
          },
          "^Sorvelin  -  Untitled", "^Open failed$" },
        { "deep XML",
          [] (const juce::File& home, const juce::File& user)
          {
              EXPECT_TRUE (user.getChildFile ("Plugins.xml").replaceWithText ("<KNOWNPLUGINS>" + hostile::nestedXml (100000)));
              ProjectRig rig;
              auto root = juce::JSON::parse (rig.text());
              root["layers"][0].getDynamicObject()->setProperty ("instrumentPlugin", hostile::deepPluginEntry());
              EXPECT_TRUE (home.getChildFile ("Deep.sorvelin").replaceWithText (juce::JSON::toString (root)));
              return juce::String ("Deep.sorvelin");
          },
          "^Sorvelin  -  Deep", "^Plugins missing$" },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        TemporaryHome home;
        const auto user = home.folder.getChildFile ("Documents/Sorvelin");
        user.createDirectory();
        const auto argument = run.prepare (home.folder, user);
        RunningProgram program ({ argument }, home.folder, home.environment());
        ASSERT_TRUE (program.started());
        EXPECT_TRUE (waitFor ([&] { return ! sorvelinWindows (program.processId(), run.alertTitle).isEmpty(); }, 30000))
            << program.waitForExit (100).standardError;
        // The window names its song a moment after it shows.
        EXPECT_TRUE (waitFor ([&] { return ! sorvelinWindows (program.processId(), run.mainTitle).isEmpty(); }, 30000))
            << "the window is there";
    }
}
