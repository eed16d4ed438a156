// The real program's window, driven as a user drives it (xdotool under the virtual X
// server) and photographed, compared with golden images made on this system: a change
// of the layout, the fonts or the colours shows as a difference.
//
// SORVELIN_UPDATE_GOLDEN=1 writes the photographs as the new golden images; every run
// leaves them in the build folder's "screenshots" folder to look at.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include "tests/app/ProgramRunner.h"
#include "tests/support/ScreenInputLock.h"

namespace
{
bool runTool (const juce::StringArray& args, juce::String* output = nullptr)
{
    juce::ChildProcess tool;
    if (! tool.start (args, juce::ChildProcess::wantStdOut))
        return false;
    const auto text = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    if (output != nullptr)
        *output = text;
    return tool.getExitCode() == 0;
}

bool haveTools()
{
    return sorvelinProgram().existsAsFile() && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && runTool ({ "xdotool", "version" }) && runTool ({ "ffmpeg", "-hide_banner", "-version" });
}

juce::File goldenFolder() { return juce::File (SORVELIN_TEST_DATA_DIR).getChildFile ("golden"); }

juce::File screenshotFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("SORVELIN_TEST_BINARY_DIR", juce::File::getCurrentWorkingDirectory().getFullPathName()))
        .getChildFile ("screenshots");
}

// The screen's pixels where the window is, without the mouse pointer.
juce::Image photograph (const juce::String& window, const juce::File& file)
{
    runTool ({ "xdotool", "windowraise", window });
    runTool ({ "xdotool", "mousemove", "0", "0" });   // no button is hovered
    juce::Thread::sleep (400);                         // the window repaints what changed
    const auto area = windowGeometry (window);
    if (area.isEmpty())
        return {};
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    file.deleteFile();
    runTool ({ "ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
               juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()), "-i",
               display + "+" + juce::String (area.getX()) + "," + juce::String (area.getY()), "-frames:v", "1",
               file.getFullPathName() });
    return juce::ImageFileFormat::loadFrom (file);
}

// On this system the same window photographs identically; a control moved by a pixel
// changes a hundred pixels or more, well over the 0.004% allowed (colours more than 32
// apart in a channel count as different).
constexpr double maximumShare = 0.00004;

// Photographs the window (a few times, in case another program's window passed over it)
// and compares it with the golden image of that name.
void expectLooksLike (const juce::String& window, const juce::String& name, juce::Point<int> size)
{
    const auto shot = screenshotFolder().getChildFile (name + ".png");
    screenshotFolder().createDirectory();
    const auto golden = goldenFolder().getChildFile (name + ".png");
    const bool update = juce::SystemStats::getEnvironmentVariable ("SORVELIN_UPDATE_GOLDEN", {}) == "1";

    double share = 1.0;
    juce::Image image;
    for (int attempt = 0; attempt < 3 && share > maximumShare; ++attempt)
    {
        image = photograph (window, shot);
        ASSERT_FALSE (image.isNull()) << "no photograph of the window";
        EXPECT_EQ (image.getWidth(), size.x);
        EXPECT_EQ (image.getHeight(), size.y);
        if (update)
        {
            goldenFolder().createDirectory();
            ASSERT_TRUE (shot.copyFileTo (golden));
            return;
        }
        share = differingShare (image, juce::ImageFileFormat::loadFrom (golden), 32);
    }
    std::cout << "[ measured ] " << name << ": " << juce::String (share * 100.0, 3) << "% of the pixels differ" << std::endl;
    EXPECT_LT (share, maximumShare) << name << ": " << juce::String (share * 100.0, 2) << "% of the pixels differ from "
                             << golden.getFullPathName() << " (see " << shot.getFullPathName() << ")";
}
} // namespace

TEST (WindowScreenshots, TheWindowAtItsFirstAndItsSmallestSizeWithAPageChosenByClick)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    ScreenInputLock screen;
    TemporaryHome home;
    RunningProgram program ({}, home.folder, home.environment());
    ASSERT_TRUE (program.started());

    juce::StringArray windows;
    for (int waited = 0; windows.isEmpty() && waited < 10000; waited += 50)
    {
        windows = sorvelinWindows (program.processId());
        juce::Thread::sleep (50);
    }
    ASSERT_FALSE (windows.isEmpty()) << program.waitForExit (100).standardError;
    const auto window = windows[0];

    // A start without a file shows the start panel over the window: its "New" closes it.
    juce::StringArray panel;
    for (int waited = 0; panel.isEmpty() && waited < 15000; waited += 50)
    {
        panel = sorvelinWindows (program.processId(), "^Sorvelin$");
        juce::Thread::sleep (50);
    }
    ASSERT_FALSE (panel.isEmpty());
    ASSERT_TRUE (runTool ({ "xdotool", "mousemove", "--window", panel[0], "481", "81", "click", "1" }));
    for (int waited = 0; ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty() && waited < 5000; waited += 50)
        juce::Thread::sleep (50);
    juce::Thread::sleep (500);

    // A 1920 x 1080 screen gives the full 1400 x 900 window.
    expectLooksLike (window, "main-window-1400x900-voice", { 1400, 900 });

    // The user clicks the Sequencer tab (the last of the tabs, right of the Capture tab).
    ASSERT_TRUE (runTool ({ "xdotool", "mousemove", "--window", window, "914", "62" }));
    ASSERT_TRUE (runTool ({ "xdotool", "click", "1" }));
    expectLooksLike (window, "main-window-1400x900-sequencer", { 1400, 900 });

    // The smallest size the window allows.
    ASSERT_TRUE (runTool ({ "xdotool", "windowsize", window, "940", "680" }));
    juce::Thread::sleep (300);
    expectLooksLike (window, "main-window-940x680-sequencer", { 940, 680 });
}
