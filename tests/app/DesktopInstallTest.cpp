// `cmake --install` into a temporary prefix: the program with what it looks for beside
// it, and what a freedesktop desktop needs to list it, show its icon and open its files.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include "tests/app/ProgramRunner.h"

namespace
{
juce::String runTool (const juce::StringArray& args, int* exitCode)
{
    juce::ChildProcess tool;
    if (! tool.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "could not start " + args[0];
    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (60000);
    *exitCode = (int) tool.getExitCode();
    return output;
}
} // namespace

TEST (DesktopInstall, InstallsTheProgramItsDesktopEntryIconsAndFileTypes)
{
    const auto buildFolder = juce::SystemStats::getEnvironmentVariable ("SORVELIN_TEST_BINARY_DIR", {});
    if (buildFolder.isEmpty() || ! juce::File (buildFolder).getChildFile ("cmake_install.cmake").existsAsFile())
        GTEST_SKIP() << "needs the build folder (run through ctest)";

    const auto prefix = uniqueTemporaryFolder ("sorvelin-prefix");
    int exitCode = -1;
    const auto log = runTool ({ "cmake", "--install", buildFolder, "--prefix", prefix.getFullPathName() }, &exitCode);
    ASSERT_EQ (exitCode, 0) << log;

    // The program in a folder of its own, reached through bin/sorvelin.
    const auto program = prefix.getChildFile ("lib/sorvelin/Sorvelin");
    EXPECT_TRUE (program.existsAsFile());
    const auto link = prefix.getChildFile ("bin/sorvelin");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), program);

    // The desktop entry starts it with the opened file.
    juce::StringPairArray entry;
    for (const auto& line : juce::StringArray::fromLines (prefix.getChildFile ("share/applications/sorvelin.desktop").loadFileAsString()))
        if (line.containsChar ('='))
            entry.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    EXPECT_EQ (entry["Type"], "Application");
    EXPECT_EQ (entry["Exec"], "sorvelin %f");
    EXPECT_EQ (entry["Icon"], "sorvelin");
    EXPECT_EQ (entry["Categories"], "AudioVideo;Audio;");
    EXPECT_EQ (entry["MimeType"], "application/x-sorvelin-project;application/x-sorvelin-instrument;");

    // Every hicolor size is a square PNG of that size, and the scalable icon is there.
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
    {
        const auto icon = juce::ImageFileFormat::loadFrom (
            prefix.getChildFile ("share/icons/hicolor/" + juce::String (size) + "x" + juce::String (size) + "/apps/sorvelin.png"));
        EXPECT_EQ (icon.getWidth(), size);
        EXPECT_EQ (icon.getHeight(), size);
        if (icon.isValid())
            EXPECT_GT (icon.getPixelAt (size / 2, size / 2).getAlpha(), 200) << "the icon is drawn, not empty";
    }
    EXPECT_TRUE (prefix.getChildFile ("share/icons/hicolor/scalable/apps/sorvelin.svg").loadFileAsString().contains ("<svg"));

    // The shared-mime-info database built from the package knows both file types.
    const auto mime = prefix.getChildFile ("share/mime");
    runTool ({ "update-mime-database", mime.getFullPathName() }, &exitCode);
    if (exitCode == 0)
    {
        const auto globs = mime.getChildFile ("globs2").loadFileAsString();
        EXPECT_TRUE (globs.contains ("application/x-sorvelin-project:*.sorvelin")) << globs;
        EXPECT_TRUE (globs.contains ("application/x-sorvelin-instrument:*.instrument")) << globs;
    }
    else
    {
        ADD_FAILURE() << "update-mime-database could not read the package";
    }
    prefix.deleteRecursively();
}
