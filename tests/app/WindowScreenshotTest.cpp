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
#include "app/MainComponent.h"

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

// The program's main window once it shows, its start panel closed with "New" and the
// window painted (empty when either did not come in time).
juce::String firstWindowOf (const RunningProgram& program)
{
    juce::StringArray windows;
    for (int waited = 0; windows.isEmpty() && waited < 10000; waited += 50)
    {
        windows = sorvelinWindows (program.processId());
        juce::Thread::sleep (50);
    }
    if (windows.isEmpty())
        return {};

    // A start without a file shows the start panel over the window: its "New" closes it.
    juce::StringArray panel;
    for (int waited = 0; panel.isEmpty() && waited < 15000; waited += 50)
    {
        panel = sorvelinWindows (program.processId(), "^Sorvelin$");
        juce::Thread::sleep (50);
    }
    if (panel.isEmpty())
        return {};
    runTool ({ "xdotool", "mousemove", "--window", panel[0], "481", "81", "click", "1" });
    for (int waited = 0; ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty() && waited < 5000; waited += 50)
        juce::Thread::sleep (50);
    juce::Thread::sleep (500);
    return windows[0];
}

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

    const auto window = firstWindowOf (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;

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

namespace
{
// Where a component of the window sits, from a window of the same size built here: the
// real program lays itself out the same way.
juce::Point<int> centreOf (MainComponent& reference, juce::Component& c)
{
    return reference.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre();
}

bool pointerTo (const juce::String& window, juce::Point<int> p)
{
    return runTool ({ "xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y) });
}

bool clickAt (const juce::String& window, juce::Point<int> p)
{
    const bool done = pointerTo (window, p) && runTool ({ "xdotool", "click", "1" });
    juce::Thread::sleep (150);
    return done;
}

// Presses at one point, moves to the other in steps, lets go there.
bool dragFromTo (const juce::String& window, juce::Point<int> from, juce::Point<int> to)
{
    if (! pointerTo (window, from) || ! runTool ({ "xdotool", "mousedown", "1" }))
        return false;
    for (int step = 1; step <= 8; ++step)
    {
        pointerTo (window, from + (to - from) * step / 8);
        juce::Thread::sleep (20);
    }
    const bool done = runTool ({ "xdotool", "mouseup", "1" });
    juce::Thread::sleep (150);
    return done;
}

// The share of pixels of an area that differ clearly between two photographs.
double differingShareIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    return differingShare (a.getClippedImage (area), b.getClippedImage (area), 32);
}
} // namespace

// The user adds a layer, picks both layers with Shift, draws a line across the wave and
// turns the volume knob down; then the window is made 1280 x 720 and another layer is
// added with the button that must still be there.
TEST (WindowScreenshots, TheVoicePageDrivenByTheMouse)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    MainComponent reference (false);
    reference.setBounds (0, 0, 1400, 900);

    ScreenInputLock screen;
    TemporaryHome home;
    RunningProgram program ({}, home.folder, home.environment());
    ASSERT_TRUE (program.started());
    const auto window = firstWindowOf (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;
    const auto start = photograph (window, screenshotFolder().getChildFile ("voice-start.png"));

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.addLayerButton)));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.layerRowControls[0].name)));
    runTool ({ "xdotool", "keydown", "shift" });
    clickAt (window, centreOf (reference, reference.layerRowControls[1].name));
    runTool ({ "xdotool", "keyup", "shift" });

    const auto wave = reference.layout.waveEditor;
    ASSERT_TRUE (dragFromTo (window, { wave.getX() + 4, wave.getY() + wave.getHeight() / 4 },
                             { wave.getRight() - 4, wave.getBottom() - wave.getHeight() / 4 }));
    const auto knob = centreOf (reference, *reference.controls.find ("volume")->slider);
    ASSERT_TRUE (dragFromTo (window, knob, knob + juce::Point<int> (0, 40)));

    const auto edited = photograph (window, screenshotFolder().getChildFile ("voice-edited.png"));
    // Something changed where the user drew and where the list grew.
    EXPECT_GT (differingShareIn (start, edited, wave), 0.005);
    EXPECT_GT (differingShareIn (start, edited, reference.getLocalArea (nullptr, reference.layerRowControls[1].name.getBounds())), 0.2);
    expectLooksLike (window, "main-window-1400x900-voice-edited", { 1400, 900 });

    // On a 1280 x 720 screen the layer buttons keep their room.
    ASSERT_TRUE (runTool ({ "xdotool", "windowsize", window, "1280", "720" }));
    juce::Thread::sleep (300);
    reference.setBounds (0, 0, 1280, 720);
    ASSERT_GT (reference.addLayerButton.getHeight(), 20);
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.addLayerButton)));
    expectLooksLike (window, "main-window-1280x720-voice", { 1280, 720 });
}
