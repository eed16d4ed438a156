/*
 * Checks, mostly through tables of cases, how an argument list becomes recorder settings, a window
 * size, a probe time or a file to open, and how window and recording sizes, number texts and
 * report names are worked out. The functions under test take plain values and return plain values,
 * so the tests share no state and can run in any order. Two go further: one needs real files in a
 * temporary folder, and one keeps a MainWindowLimits object over several calls. The loops use
 * EXPECT, so a failing case does not hide those after it.
 */
#include <gtest/gtest.h>
#include "app/CommandLine.h"
#include "tests/app/ProgramRunner.h"
#include "app/MainWindowSize.h"
#include "app/ProbeReport.h"

// The rate is held to 1 to 120. Text counts by its leading digits: "24fps" gives 24, while "abc"
// gives no number and ends at the lower limit, 1. Only an absent value falls back to 30.
TEST (CommandLine, FramesPerSecondOfTheScriptMode)
{
    struct Case { juce::StringArray args; int fps; };
    const Case cases[] = {
        { { "--script", "s.txt", "--fps", "0" }, 1 },
        { { "--script", "s.txt", "--fps", "abc" }, 1 },
        { { "--script", "s.txt", "--fps", "500" }, 120 },
        { { "--script", "s.txt", "--fps", "24fps" }, 24 },
        { { "--script", "s.txt", "--fps", "\"60\"" }, 60 },
        { { "--script", "s.txt", "--fps" }, 30 },   // the option given last has no value
        { { "--script", "s.txt" }, 30 },
        { { "--script", "s.txt", "--FPS", "12" }, 30 },   // options are case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ (recorderSettingsFromArguments (c.args).framesPerSecond, c.fps) << c.args.joinIntoString (" ");
}

TEST (CommandLine, OptionValuesAndTheirDefaults)
{
    const juce::StringArray args { "--script", "\"my demo.txt\"", "--record", "/tmp/out.mp4", "--ffmpeg", "enc", "--probe" };
    EXPECT_EQ (optionValueAfter (args, "--script"), "my demo.txt");
    // An option given last and one not given at all both read as an empty string, so the value
    // alone does not tell them apart.
    EXPECT_EQ (optionValueAfter (args, "--probe"), "");
    EXPECT_EQ (optionValueAfter (args, "--last"), "");

    const auto settings = recorderSettingsFromArguments (args);
    // A relative name is resolved against the working directory, after its quote marks are
    // removed; an absolute one such as /tmp/out.mp4 stays as it is.
    EXPECT_EQ (settings.scriptFile, juce::File::getCurrentWorkingDirectory().getChildFile ("my demo.txt"));
    EXPECT_EQ (settings.videoFile, juce::File ("/tmp/out.mp4"));
    EXPECT_EQ (settings.encoderProgram, "enc");
    EXPECT_EQ (settings.sampleRate, 48000.0);

    const auto defaults = recorderSettingsFromArguments ({ "--script", "s.txt" });
    EXPECT_EQ (defaults.videoFile, juce::File::getCurrentWorkingDirectory().getChildFile ("recording.mp4"));
    EXPECT_EQ (defaults.encoderProgram, "ffmpeg");
}

TEST (CommandLine, SizeOption)
{
    // An unusable size gives nullopt rather than a corrected one: a zero side refuses the whole
    // option. What follows a complete pair is ignored, so "640x480x2" still gives 640 x 480.
    struct Case { juce::StringArray args; std::optional<juce::Point<int>> size; };
    const Case cases[] = {
        { { "--size", "1280x720" }, juce::Point<int> (1280, 720) },
        { { "--size", "1280X720" }, std::nullopt },   // only a lower-case x
        { { "--size", "1280" }, std::nullopt },
        { { "--size" }, std::nullopt },
        { { "--script", "s", "--size", "640x480x2" }, juce::Point<int> (640, 480) },
        { { "--size", "0x480" }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sizeFromArguments (c.args), c.size) << c.args.joinIntoString (" ");
}

TEST (CommandLine, ProbeTimeIsTheSecondArgumentAfterTheOption)
{
    // A missing time and one that is not a number both mean 0.0, the start. Exact comparison works
    // here because 1.5 and 0.0 have exact binary forms.
    EXPECT_EQ (probeTimeFromArguments ({ "--probe", "a.wav", "1.5" }), 1.5);
    EXPECT_EQ (probeTimeFromArguments ({ "--probe", "a.wav" }), 0.0);
    EXPECT_EQ (probeTimeFromArguments ({ "--probe", "a.wav", "soon" }), 0.0);
}

TEST (CommandLine, NormalStartOpensTheFirstExistingFile)
{
    // The files have to exist on disk, since the search skips names that do not; what they contain
    // plays no part.
    auto folder = uniqueTemporaryFolder ("sorvelin-args");
    const auto first = folder.getChildFile ("a.sorvelin");
    const auto second = folder.getChildFile ("b.sorvelin");
    first.replaceWithText ("x");
    second.replaceWithText ("x");

    // Options, missing files and folders are passed over.
    const juce::StringArray args { "--update", folder.getChildFile ("missing.sorvelin").getFullPathName(),
                                   folder.getFullPathName(), "\"" + first.getFullPathName() + "\"",
                                   second.getFullPathName() };
    // The winning argument is both quoted and ahead of the second file, so this checks the
    // unquoting and the order at once.
    EXPECT_EQ (firstExistingFileArgument (args), first);
    EXPECT_EQ (firstExistingFileArgument ({ "--update" }), std::nullopt);

    // Quote marks that belong to the name stay in it.
    const auto quoted = folder.getChildFile ("\"quoted\".sorvelin");
    // This name begins with a quote mark but does not end with one. Stripping quotes without first
    // looking for the name as given would lose the leading mark and miss the file.
    quoted.replaceWithText ("x");
    EXPECT_EQ (firstExistingFileArgument ({ quoted.getFullPathName() }), quoted);
    folder.deleteRecursively();
}

TEST (MainWindowSize, FollowsTheScreenWithinItsLimitsAndNeverLeavesIt)
{
    // Both expected sizes are of the content, without the frame, whose sides are listed top, left,
    // bottom, right. The room on the screen beats every other rule: 1024 x 600 less a frame of 30,
    // 2, 2, 2 leaves 1020 x 568, so the smallest height drops from 680 to 568 while the width of
    // 940 still fits. With no known screen the plain 1400 x 900 and 940 x 680 apply.
    struct Case { std::optional<juce::Rectangle<int>> area; juce::BorderSize<int> frame; juce::Point<int> size, smallest; };
    const Case cases[] = {
        { juce::Rectangle<int> (0, 0, 1920, 1080), {}, { 1400, 900 }, { 940, 680 } },
        { juce::Rectangle<int> (0, 0, 1920, 1080), { 30, 1, 1, 1 }, { 1400, 900 }, { 940, 680 } },
        { juce::Rectangle<int> (0, 0, 1280, 720), {}, { 1240, 700 }, { 940, 680 } },
        // The 700 px rule plus a 30 px title bar would run off a 720 px screen.
        { juce::Rectangle<int> (0, 0, 1280, 720), { 30, 0, 0, 0 }, { 1240, 690 }, { 940, 680 } },
        { juce::Rectangle<int> (0, 0, 1024, 600), { 30, 2, 2, 2 }, { 1000, 568 }, { 940, 568 } },
        { juce::Rectangle<int> (0, 0, 900, 500), {}, { 900, 500 }, { 900, 500 } },
        { std::nullopt, {}, { 1400, 900 }, { 940, 680 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (mainWindowSizeFor (c.area, c.frame), c.size);
        EXPECT_EQ (mainWindowMinimumFor (c.area, c.frame), c.smallest);
    }
}

// The framework takes a window's limits as its size with the frame: it tells the window
// manager the limits less the frame in the screen's pixels and checks a drag of the
// corner against the logical size plus the frame. Either way the content keeps 940 x 680
// logical pixels, at every UI scale.
TEST (MainWindowSize, TheSmallestWindowIsItsContentInsideTheFrameAtEveryScale)
{
    struct Case { juce::BorderSize<int> frame; float scale; };
    for (const auto& c : { Case { {}, 1.0f }, Case { { 25, 1, 1, 1 }, 1.0f }, Case { { 25, 1, 1, 1 }, 1.5f }, Case { { 30, 0, 0, 0 }, 1.25f } })
    {
        MainWindowLimits limits;
        // The result tells whether the limits changed, so the repeated call must go to the same
        // object with the same values to give false.
        EXPECT_TRUE (limits.update ({ mainWindowMinimumWidth, mainWindowMinimumHeight }, c.frame, c.scale));
        EXPECT_FALSE (limits.update ({ mainWindowMinimumWidth, mainWindowMinimumHeight }, c.frame, c.scale)) << "nothing changed";
        // What the window manager is told: the content's pixels on the screen.
        EXPECT_EQ (limits.getMinimumWidth() - c.frame.getLeftAndRight(), juce::roundToInt (940 * c.scale)) << c.scale;
        // At scale 1.5 with the 25, 1, 1, 1 frame the content needs 1410 x 1020 pixels, so the
        // limits are 1412 x 1046.
        EXPECT_EQ (limits.getMinimumHeight() - c.frame.getTopAndBottom(), juce::roundToInt (680 * c.scale)) << c.scale;

        // A drag of the corner to a smaller window stops at the smallest content, in logical pixels.
        const auto before = c.frame.addedTo (juce::Rectangle<int> (100, 100, 1200, 800));
        auto dragged = c.frame.addedTo (juce::Rectangle<int> (100, 100, 700, 500));
        // The last four flags are top, left, bottom and right: only the bottom and right edges
        // move, so the corner at 100, 100 must stay put while the rectangle is corrected in place.
        limits.checkBounds (dragged, before, { 0, 0, 4000, 3000 }, false, false, true, true);
        EXPECT_EQ (c.frame.subtractedFrom (dragged), juce::Rectangle<int> (100, 100, 940, 680)) << c.scale;
    }
}

TEST (MainWindowSize, ARecordingIsAtLeastTheWindowsSmallestHeldToTheScreenAndEven)
{
    // The steps run in order: raise to 940 x 680, round up to even, hold to the room. Being last,
    // the room wins, so 800 x 600 in a 900 x 500 room ends at 900 x 500 and the note names only
    // that step. An unchanged size has an empty note.
    struct Case { juce::Point<int> asked, room, size; const char* note; };
    const Case cases[] = {
        { { 1400, 900 }, { 1920, 1040 }, { 1400, 900 }, "" },
        { { 800, 600 }, { 1920, 1040 }, { 940, 680 }, "800 x 600 raised to the window's smallest size" },
        { { 1001, 701 }, { 1920, 1040 }, { 1002, 702 }, "1001 x 701 rounded up to even sides" },
        { { 801, 701 }, { 1920, 1040 }, { 940, 702 }, "801 x 701 raised to the window's smallest size, rounded up to even sides" },
        { { 30000, 30000 }, { 1920, 1040 }, { 1920, 1040 }, "30000 x 30000 held to the room on the screen" },
        // An odd room: the even size below its edge.
        { { 30000, 1000 }, { 1365, 767 }, { 1364, 766 }, "30000 x 1000 held to the room on the screen" },
        { { 800, 600 }, { 900, 500 }, { 900, 500 }, "800 x 600 held to the room on the screen" },
    };
    for (const auto& c : cases)
    {
        const auto filmed = recordingSizeFor (c.asked, c.room);
        EXPECT_EQ (filmed.size, c.size) << c.note;
        EXPECT_EQ (filmed.note, c.note);
    }
}

TEST (ProbeReport, NumbersInTheGeneralForm)
{
    // Six significant digits without trailing zeros, as printf's %g writes them: 123456 still
    // fits, 1234567 needs an exponent, and so does a value below 0.0001.
    struct Case { double value; const char* text; };
    const Case cases[] = {
        { 1.0, "1" }, { 0.5, "0.5" }, { 0.999986123, "0.999986" }, { 0.0, "0" },
        { 0.00001, "1e-05" }, { 0.0001234567, "0.000123457" }, { 123456.0, "123456" }, { 1234567.0, "1.23457e+06" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (generalNumberText (c.value), c.text) << c.value;
}

TEST (ProbeReport, ReportFileReplacesTheExtension)
{
    // juce::File compares by path, so neither file has to exist for these checks.
    EXPECT_EQ (probeReportFile (juce::File ("/a/take.wav")), juce::File ("/a/take.probe.txt"));
    EXPECT_EQ (probeReportFile (juce::File ("/a/take")), juce::File ("/a/take.probe.txt"));
}
