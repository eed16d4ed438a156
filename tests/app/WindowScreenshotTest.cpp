// The real program's window, driven as a user drives it (xdotool under the virtual X
// server) and photographed, compared with golden images made on this system: a change
// of the layout, the fonts or the colours shows as a difference.
//
// SORVELIN_UPDATE_GOLDEN=1 writes the photographs as the new golden images; every run
// leaves them in the build folder's "screenshots" folder to look at.
//
// A loaded machine takes the input in and paints it when it can: the X server hands the
// program the clicks and keys in the order they were made, so they need no pause between
// them, and whatever is photographed, compared or listened to is waited for (the window
// looking as it should, having changed, or holding still; the sound card's ports; a key
// shown down) for up to 30 s, and measured from the moment it holds.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <cstdlib>
#include "tests/app/ProgramRunner.h"
#include "tests/app/SoundRows.h"
#include "tests/support/DummyJackServer.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestSoundFiles.h"
#include "app/MainComponent.h"
#include "files/ProjectFile.h"

namespace
{
// How long a wait for the program may take before it counts as not coming, in ms.
constexpr int patience = 30000;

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

// The screen's pixels where the window is, as they are now, without the mouse pointer
// (the window woken first, so that it takes in what it was sent).
juce::Image grabWindow (const juce::String& window, const juce::File& file)
{
    wakeWindow (window);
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

// The window's pixels with the pointer moved away, so that no control is hovered (a window
// still painting the change shows it on the next photograph).
juce::Image photograph (const juce::String& window, const juce::File& file)
{
    runTool ({ "xdotool", "windowraise", window });
    runTool ({ "xdotool", "mousemove", "0", "0" });
    return grabWindow (window, file);
}

// Presses Space in the window as a user would, the window having the X focus: on the
// shared test screen a window of another test's that came and went may have left the
// focus on the root window since the last click.
bool pressSpace (const juce::String& window)
{
    return runTool ({ "xdotool", "windowfocus", "--sync", window }) && runTool ({ "xdotool", "key", "--window", window, "space" });
}

// The share of pixels of an area that differ clearly between two photographs.
double differingShareIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    return differingShare (a.getClippedImage (area), b.getClippedImage (area), 32);
}

// Takes pictures of the window (with `take`, photograph unless said) until one meets the
// condition, for up to 30 s: that one, or an invalid image when none did.
template <typename Condition>
juce::Image pictureOnce (const juce::String& window, const juce::File& file, Condition condition,
                         juce::Image (*take) (const juce::String&, const juce::File&) = photograph)
{
    juce::Image now;
    const bool held = waitFor ([&]
    {
        now = take (window, file);
        return now.isValid() && condition (now);
    }, patience);
    return held ? now : juce::Image();
}

// Photographs the window until the area differs from the earlier photograph by more than
// the share: the program has taken in what it was sent and painted it.
juce::Image photographOnceChanged (const juce::String& window, const juce::File& file, const juce::Image& earlier,
                                   juce::Rectangle<int> area, double share)
{
    return pictureOnce (window, file, [&] (const juce::Image& now) { return differingShareIn (earlier, now, area) > share; });
}

// Photographs the window until two photographs in a row show the area alike: it has
// painted what it was doing.
juce::Image photographOnceStill (const juce::String& window, const juce::File& file, juce::Rectangle<int> area)
{
    juce::Image previous;
    return pictureOnce (window, file, [&] (const juce::Image& now)
    {
        const bool still = previous.isValid() && differingShareIn (previous, now, area) == 0.0;
        previous = now;
        return still;
    });
}

// Photographs the window until the area has changed from the earlier photograph by more
// than the share and then holds still: the program has done and painted what it was sent.
juce::Image photographOnceSettled (const juce::String& window, const juce::File& file, const juce::Image& earlier,
                                   juce::Rectangle<int> area, double share)
{
    if (! photographOnceChanged (window, file, earlier, area, share).isValid())
        return {};
    return photographOnceStill (window, file, area);
}

// The window below its header, whose sound load readout changes by itself.
const juce::Rectangle<int> belowTheHeader (0, 40, 1400, 860);

// On this system the same window photographs identically; a control moved by a pixel
// changes a hundred pixels or more, well over the 0.004% allowed (colours more than 32
// apart in a channel count as different).
constexpr double maximumShare = 0.00004;

// The program's main window once it shows, or nothing when it did not come.
juce::String waitForMainWindow (const RunningProgram& program)
{
    juce::StringArray windows;
    waitFor ([&] { return ! (windows = sorvelinWindows (program.processId())).isEmpty(); }, patience);
    return windows.isEmpty() ? juce::String() : windows[0];
}

// The program's main window once it shows, its start panel closed with "New" and the
// window painted without it (empty when either did not come).
juce::String firstWindowOf (const RunningProgram& program)
{
    const auto window = waitForMainWindow (program);
    if (window.isEmpty())
        return {};

    // A start without a file shows the start panel over the window: its "New" closes it.
    juce::StringArray panel;
    if (! waitFor ([&] { return ! (panel = sorvelinWindows (program.processId(), "^Sorvelin$")).isEmpty(); }, patience))
        return {};
    runTool ({ "xdotool", "mousemove", "--window", panel[0], "481", "81", "click", "1" });
    if (! waitFor ([&]
        {
            wakeWindow (panel[0]);
            return sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty();
        }, patience))
        return {};
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto file = folder.getChildFile ("sorvelin-first-window-" + juce::String ((int) program.processId()) + ".png");
    const bool painted = photographOnceStill (window, file, belowTheHeader).isValid();
    file.deleteFile();
    return painted ? window : juce::String();
}

// The program started in a home of its own, with the screen's input to itself, and its
// main window once shown (empty when it did not come in time).
struct ShownProgram
{
    ScreenInputLock screen;
    TemporaryHome home;
    RunningProgram program { {}, home.folder, home.environment() };
    juce::String window = program.started() ? firstWindowOf (program) : juce::String();
};

// Photographs the window and compares it with the golden image of that name, apart from
// an area that shows what changes by itself (the sound load while a device plays). A
// loaded machine may take a while to take the last clicks in and paint them: it is
// photographed again until it matches, for up to 30 s.
void expectLooksLike (const juce::String& window, const juce::String& name, juce::Point<int> size,
                      juce::Rectangle<int> ignored = {})
{
    const auto shot = screenshotFolder().getChildFile (name + ".png");
    screenshotFolder().createDirectory();
    const auto golden = goldenFolder().getChildFile (name + ".png");
    const bool update = juce::SystemStats::getEnvironmentVariable ("SORVELIN_UPDATE_GOLDEN", {}) == "1";

    double share = 1.0;
    juce::Image image, previous;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patience;
    while (share > maximumShare && juce::Time::getMillisecondCounter() < deadline)
    {
        image = photograph (window, shot);
        ASSERT_FALSE (image.isNull()) << "no photograph of the window";
        if (image.getBounds() != juce::Rectangle<int> (size.x, size.y))
            continue;   // not yet at its new size
        if (update)
        {
            // A new golden image is the window once it holds still.
            auto now = image.createCopy();
            if (! ignored.isEmpty())
                juce::Graphics (now).fillRect (ignored);
            const bool still = previous.isValid() && differingShare (previous, now, 0) == 0.0;
            previous = now;
            if (! still)
                continue;
            goldenFolder().createDirectory();
            ASSERT_TRUE (shot.copyFileTo (golden));
            return;
        }
        auto expected = juce::ImageFileFormat::loadFrom (golden);
        if (! ignored.isEmpty() && expected.isValid())
        {
            image = image.createCopy();
            for (auto* picture : { &image, &expected })
                juce::Graphics (*picture).fillRect (ignored);
        }
        share = differingShare (image, expected, 32);
    }
    EXPECT_EQ (image.getWidth(), size.x);
    EXPECT_EQ (image.getHeight(), size.y);
    std::cout << "[ measured ] " << name << ": " << juce::String (share * 100.0, 3) << "% of the pixels differ" << std::endl;
    EXPECT_LT (share, maximumShare) << name << ": " << juce::String (share * 100.0, 2) << "% of the pixels differ from "
                             << golden.getFullPathName() << " (see " << shot.getFullPathName() << ")";
}
} // namespace

TEST (WindowScreenshots, TheWindowAtItsFirstAndItsSmallestSizeWithAPageChosenByClick)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    ShownProgram shown;
    ASSERT_TRUE (shown.program.started());
    const auto window = shown.window;
    ASSERT_TRUE (window.isNotEmpty()) << shown.program.waitForExit (100).standardError;

    // A 1920 x 1080 screen gives the full 1400 x 900 window.
    expectLooksLike (window, "main-window-1400x900-voice", { 1400, 900 });

    // The user clicks the Sequencer tab (the last of the tabs, right of the Capture tab).
    ASSERT_TRUE (runTool ({ "xdotool", "mousemove", "--window", window, "914", "62" }));
    ASSERT_TRUE (runTool ({ "xdotool", "click", "1" }));
    expectLooksLike (window, "main-window-1400x900-sequencer", { 1400, 900 });

    // The smallest size the window allows.
    ASSERT_TRUE (runTool ({ "xdotool", "windowsize", window, "940", "680" }));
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
    return pointerTo (window, p) && runTool ({ "xdotool", "click", "1" });
}

// Presses at one point, moves to the other in steps, lets go there.
bool dragFromTo (const juce::String& window, juce::Point<int> from, juce::Point<int> to)
{
    if (! pointerTo (window, from) || ! runTool ({ "xdotool", "mousedown", "1" }))
        return false;
    for (int step = 1; step <= 8; ++step)
        pointerTo (window, from + (to - from) * step / 8);
    return runTool ({ "xdotool", "mouseup", "1" });
}

// Two presses at one place within the double-click time are one double-click, whatever
// the machine's load; this lets that time pass after a click (nothing in the window
// shows it).
void passDoubleClickTime()
{
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100);
}

// How many windows of the program show on the screen (its menus and lists are windows too).
int visibleWindowsOf (pid_t pid)
{
    juce::String found;
    runTool ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String ((int) pid) }, &found);
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (found))
        if (line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789"))
            ++count;
    return count;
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

    ShownProgram shown;
    ASSERT_TRUE (shown.program.started());
    const auto window = shown.window;
    ASSERT_TRUE (window.isNotEmpty()) << shown.program.waitForExit (100).standardError;
    const auto start = photographOnceStill (window, screenshotFolder().getChildFile ("voice-start.png"), belowTheHeader);
    ASSERT_TRUE (start.isValid());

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

    // Something changes where the user drew and where the list grew.
    const auto secondRow = reference.getLocalArea (nullptr, reference.layerRowControls[1].name.getBounds());
    const auto edited = pictureOnce (window, screenshotFolder().getChildFile ("voice-edited.png"), [&] (const juce::Image& now)
    {
        return differingShareIn (start, now, wave) > 0.005 && differingShareIn (start, now, secondRow) > 0.2;
    });
    ASSERT_TRUE (edited.isValid()) << "the window did not change where the user drew and where the list grew";
    expectLooksLike (window, "main-window-1400x900-voice-edited", { 1400, 900 });

    // On a 1280 x 720 screen the layer buttons keep their room. (The program takes the
    // new size in before the click that follows it.)
    ASSERT_TRUE (runTool ({ "xdotool", "windowsize", window, "1280", "720" }));
    reference.setBounds (0, 0, 1280, 720);
    ASSERT_GT (reference.addLayerButton.getHeight(), 20);
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.addLayerButton)));
    expectLooksLike (window, "main-window-1280x720-voice", { 1280, 720 });
}

// The user opens the Layer effects page and its Spool panel, then the Master effects page
// with Send B chosen in the bus box: the panel stays open and shows the send's Spool.
TEST (WindowScreenshots, TheEffectsPagesDrivenByTheMouse)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    MainComponent reference (false);
    reference.setSize (1400, 900);

    ShownProgram shown;
    ASSERT_TRUE (shown.program.started());
    const auto window = shown.window;
    ASSERT_TRUE (window.isNotEmpty()) << shown.program.waitForExit (100).standardError;

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[1])));
    reference.showPage (MainComponent::layerEffectsPage);
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.spoolButton)));
    expectLooksLike (window, "main-window-1400x900-layer-effects-spool", { 1400, 900 });

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[2])));
    reference.showPage (MainComponent::masterEffectsPage);
    const int windowsBefore = visibleWindowsOf (shown.program.processId());
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.busSelector)));
    // The box's list opens below it, a window of its own: Master, Send A, Send B. The
    // keys that choose in it are sent once it is there.
    ASSERT_TRUE (waitFor ([&]
    {
        wakeWindow (window);
        return visibleWindowsOf (shown.program.processId()) > windowsBefore;
    }, patience))
        << "the list did not open";
    runTool ({ "xdotool", "key", "Down", "Down", "Return" });
    expectLooksLike (window, "main-window-1400x900-master-effects-send-b", { 1400, 900 });
}

// The user adds a layer, opens the Sequencer page and its mixer in the song editors'
// place, and mutes the second track from its strip.
TEST (WindowScreenshots, TheMixerOpenedFromTheSequencerPage)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    MainComponent reference (false);
    reference.setSize (1400, 900);
    reference.addLayerFromList();
    reference.showPage (MainComponent::sequencerPage);
    reference.sequencer.mixerButton.onClick();
    ASSERT_TRUE (reference.mixerPanel.isVisible());
    ASSERT_GE (reference.mixerPanel.getStrips().size(), 2u);

    ShownProgram shown;
    ASSERT_TRUE (shown.program.started());
    const auto window = shown.window;
    ASSERT_TRUE (window.isNotEmpty()) << shown.program.waitForExit (100).standardError;

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.addLayerButton)));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[5])));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.sequencer.mixerButton)));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.mixerPanel.getStrips()[1]->muteButton)));
    expectLooksLike (window, "main-window-1400x900-mixer", { 1400, 900 });
}

// The user makes a pattern with "New", draws four notes into it in the piano roll, turns
// "Place" on (the arrangement comes up) and clicks the first track's lane in bar 3: the
// block stands there with the pattern's name and notes.
TEST (WindowScreenshots, APatternMadeAndPlacedWithTheMouse)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    MainComponent reference (false);
    reference.setSize (1400, 900);
    reference.showPage (MainComponent::sequencerPage);
    auto& page = reference.sequencer;

    ShownProgram shown;
    ASSERT_TRUE (shown.program.started());
    const auto window = shown.window;
    ASSERT_TRUE (window.isNotEmpty()) << shown.program.waitForExit (100).standardError;

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[MainComponent::sequencerPage])));
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.newPatternButton)));
    const auto roll = reference.getLocalArea (&page, page.pianoRoll.getBounds());
    for (int i = 0; i < 4; ++i)
    {
        const auto note = page.pianoRoll.pointAt (60 + (i == 3 ? 12 : 4 * i), i).toInt() + juce::Point<int> (4, 0);
        ASSERT_TRUE (clickAt (window, roll.getPosition() + note));
    }
    expectLooksLike (window, "main-window-1400x900-sequencer-pattern-drawn", { 1400, 900 });

    // "Place" brings the arrangement up where the roll was.
    const auto arrangement = reference.getLocalArea (&page, page.arrangeView.getBounds());
    const auto drawn = photograph (window, screenshotFolder().getChildFile ("pattern-drawn.png"));
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.placeButton)));
    ASSERT_TRUE (photographOnceChanged (window, screenshotFolder().getChildFile ("pattern-place-before.png"), drawn, arrangement, 0.05)
                     .isValid())
        << "the arrangement did not come up";
    const auto before = photographOnceStill (window, screenshotFolder().getChildFile ("pattern-place-before.png"), belowTheHeader);
    ASSERT_TRUE (before.isValid());
    ASSERT_TRUE (clickAt (window, arrangement.getPosition() + page.arrangeView.pointAt (0, 9.0).toInt()));
    // The block stands in bar 3 of the lane; the lane before it did not change.
    const auto& view = page.arrangeView;
    const int top = arrangement.getY() + (int) view.laneTop (0) + 4, height = (int) view.laneHeight() - 8;
    const int bar3 = arrangement.getX() + (int) view.xAtBeat (8.0), bar4 = arrangement.getX() + (int) view.xAtBeat (12.0);
    const int lanesStart = arrangement.getX() + (int) view.headerWidth() + 2;
    const auto after = photographOnceChanged (window, screenshotFolder().getChildFile ("pattern-place-after.png"), before,
                                              { bar3 + 4, top, bar4 - bar3 - 8, height }, 0.3);
    ASSERT_TRUE (after.isValid()) << "no block came in bar 3";
    EXPECT_EQ (differingShareIn (before, after, { lanesStart, top, bar3 - 4 - lanesStart, height }), 0.0);
    expectLooksLike (window, "main-window-1400x900-sequencer-pattern-placed", { 1400, 900 });
}

namespace
{
// The test's dummy JACK server (a sound card that needs none), with what the tests ask
// of it: the program's ports and what they play.
struct DummyJack : DummyJackServer
{
    // The program's two output ports once it has opened the device (none when it did not).
    juce::StringArray programOutputs() const
    {
        juce::StringArray outputs;
        waitFor ([&]
        {
            juce::String text;
            runTool ({ "jack_lsp" }, &text);
            outputs.clear();
            for (const auto& line : juce::StringArray::fromLines (text))
                if (line.startsWith ("Sorvelin:out_"))
                    outputs.add (line.trim());
            return outputs.size() >= 2;
        }, patience);
        return outputs.size() >= 2 ? outputs : juce::StringArray();
    }

    // What the ports play over the next seconds, from the moment the recorder has
    // started (the left one); empty when nothing was recorded.
    juce::AudioBuffer<float> record (const juce::StringArray& ports, double seconds, const juce::File& file) const
    {
        file.deleteFile();
        if (! runTool ({ "jack_rec", "-f", file.getFullPathName(), "-d", juce::String (seconds), ports[0], ports[1] }))
            return {};
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples <= 0)
            return {};
        juce::AudioBuffer<float> sound (2, (int) reader->lengthInSamples);
        reader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
        return sound;
    }

    // The RMS of what the ports play over the next seconds (the left one), -1 when
    // nothing was recorded.
    double recordLevel (const juce::StringArray& ports, double seconds, const juce::File& file) const
    {
        const auto sound = record (ports, seconds, file);
        return sound.getNumSamples() > 0 ? sound.getRMSLevel (0, 0, sound.getNumSamples()) : -1.0;
    }

    // True once the ports have played nothing (no more than `floor`) in two recordings of
    // half a second in a row (one may begin before the recorder hears anything), waited
    // for up to 30 s with the program's window woken meanwhile.
    bool waitForQuiet (const juce::StringArray& ports, double floor, const juce::String& window, const juce::File& file) const
    {
        int quiet = 0;
        return waitFor ([&]
        {
            wakeWindow (window);
            const double level = recordLevel (ports, 0.5, file);
            quiet = level >= 0.0 && level <= floor ? quiet + 1 : 0;
            return quiet == 2;
        }, patience);
    }

    // The RMS of the next `seconds` of sound once the ports play anything at all (more
    // than `floor` over a fifth of a second), waited for up to 30 s with the program's
    // window woken meanwhile; -1 when nothing was recorded.
    double levelOnceSounding (const juce::StringArray& ports, double seconds, double floor, const juce::String& window,
                              const juce::File& file) const
    {
        double level = -1.0;
        waitFor ([&]
        {
            wakeWindow (window);
            return (level = recordLevel (ports, 0.2, file)) > floor || level < 0.0;
        }, patience);
        return level > floor ? recordLevel (ports, seconds, file) : level;
    }
};

bool haveJack()
{
    return DummyJackServer::installed() && runTool ({ "sh", "-c", "command -v jack_rec" });
}

// A run of the program against the dummy JACK server: the screen's input to itself, the
// server, and a home of its own.
struct JackRun
{
    ScreenInputLock screen;
    DummyJack jack;
    TemporaryHome home;
};

// A MIDI file of three tracks that names its tempo (120): a run of quarter notes, slow
// bass notes and a chord.
juce::File writeThreeTrackMidi (const juce::File& folder)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    midi.addTrack (tempo);
    for (int t = 0; t < 3; ++t)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::programChange (t + 1, t * 24));
        for (int i = 0; i < 16; ++i)
        {
            const int note = (t == 0 ? 60 + i % 8 : t == 1 ? 36 + i % 4 : 64 + 3 * (i % 3));
            const double start = i * 480.0 * (t == 1 ? 2 : 1);
            track.addEvent (juce::MidiMessage::noteOn (t + 1, note, (juce::uint8) 100), start);
            track.addEvent (juce::MidiMessage::noteOff (t + 1, note), start + 400.0);
        }
        track.updateMatchedPairs();
        midi.addTrack (track);
    }
    const auto file = folder.getChildFile ("three tracks.mid");
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace

TEST (WindowScreenshots, AMidiFileOfSeveralTracksPlaysFromTheSequencerPageWithSpaceAndStops)
{
    if (! haveTools() || ! haveJack())
        GTEST_SKIP() << "needs the built program, an X display, xdotool, ffmpeg and JACK (run under xvfb-run)";

    JackRun run;
    auto& jack = run.jack;
    auto& home = run.home;
    ASSERT_TRUE (jack.running()) << "the dummy JACK server did not start: " << jack.failure();
    const auto midi = writeThreeTrackMidi (home.folder);
    auto environment = home.environment();
    environment["JACK_DEFAULT_SERVER"] = jack.name();
    RunningProgram program ({ midi.getFullPathName() }, home.folder, environment);
    ASSERT_TRUE (program.started());

    const auto window = waitForMainWindow (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;
    const auto outputs = jack.programOutputs();
    ASSERT_EQ (outputs.size(), 2) << "the program did not open the JACK device";

    // The Sequencer tab, then the song as it stands: the first track's notes in the roll.
    ASSERT_TRUE (runTool ({ "xdotool", "mousemove", "--window", window, "914", "62" }));
    ASSERT_TRUE (runTool ({ "xdotool", "click", "1" }));
    expectLooksLike (window, "main-window-1400x900-sequencer-midi", { 1400, 900 }, { 1170, 8, 100, 32 });
    const auto folder = screenshotFolder();
    const double silence = jack.recordLevel (outputs, 1.0, folder.getChildFile ("before-space.wav"));
    ASSERT_GE (silence, 0.0) << "jack_rec recorded nothing";

    // Space plays: sound comes out and the playhead moves across the roll. (What is heard
    // is measured from the moment the window shows that it plays; the song's notes go on
    // for eight seconds, so a recording that starts late still hears them.)
    const auto beforeSpace = photographOnceStill (window, folder.getChildFile ("before-space.png"), belowTheHeader);
    ASSERT_TRUE (beforeSpace.isValid());
    ASSERT_TRUE (pressSpace (window));
    const auto first = photographOnceChanged (window, folder.getChildFile ("playing-1.png"), beforeSpace, belowTheHeader, 0.0001);
    ASSERT_TRUE (first.isValid()) << "the window did not show it playing";
    const double playing = jack.recordLevel (outputs, 1.5, folder.getChildFile ("playing.wav"));
    const auto second = photograph (window, folder.getChildFile ("playing-2.png"));
    std::cout << "[ measured ] output RMS stopped " << silence << ", playing " << playing << std::endl;
    EXPECT_GT (playing, 0.005);
    EXPECT_GT (playing, 20.0 * silence);
    // The piano roll's part of the window (the scopes and meters move by themselves).
    const juce::Rectangle<int> roll (250, 150, 860, 560);
    EXPECT_GT (differingShare (first.getClippedImage (roll), second.getClippedImage (roll), 32), 0.0) << "the playhead did not move";

    // Space again stops: once the playhead stands still, the notes die away within a
    // second (the recording's second second is silent) and the roll does not move again.
    ASSERT_TRUE (pressSpace (window));
    const auto still1 = photographOnceStill (window, folder.getChildFile ("stopped-1.png"), roll);
    ASSERT_TRUE (still1.isValid()) << "the playhead did not stop";
    const auto afterStop = jack.record (outputs, 2.0, folder.getChildFile ("stopped.wav"));
    ASSERT_GT (afterStop.getNumSamples(), 0);
    const int half = afterStop.getNumSamples() / 2;
    const double stopped = afterStop.getRMSLevel (0, half, afterStop.getNumSamples() - half);
    EXPECT_LT (stopped, playing / 20.0);
    const auto still2 = photograph (window, folder.getChildFile ("stopped-2.png"));
    EXPECT_EQ (differingShare (still1.getClippedImage (roll), still2.getClippedImage (roll), 32), 0.0);
}

// The user opens the arrangement and the sounds panel, drags a sound of their own onto the
// first lane at beat 8 and puts it on the track at the start with "Put on the track": both
// clips show, end to end, and Space plays them through the sound card. The sound lasts
// four seconds (eight beats), so the two play for eight seconds, and a recording that a
// busy machine starts late, after the window shows that it plays, still hears them.
TEST (WindowScreenshots, ASoundDraggedAndPutOnTheTrackShowsInTheArrangementAndPlays)
{
    if (! haveTools() || ! haveJack())
        GTEST_SKIP() << "needs the built program, an X display, xdotool, ffmpeg and JACK (run under xvfb-run)";

    JackRun run;
    auto& jack = run.jack;
    auto& home = run.home;
    ASSERT_TRUE (jack.running()) << "the dummy JACK server did not start: " << jack.failure();
    const auto sounds = home.folder.getChildFile ("My sounds");
    const auto zap = sounds.getChildFile ("Loops").getChildFile ("Zap.wav");
    ASSERT_TRUE (zap.getParentDirectory().createDirectory());
    // Steady, then fading out over its last half second.
    auto tone = testsound::sines ({ 220.0, 330.0 }, 48000.0, 4 * 48000, 0.4f);
    const size_t fadeStart = tone[0].size() - 24000;
    for (size_t i = fadeStart; i < tone[0].size(); ++i)
        for (auto& channel : tone)
            channel[i] *= (float) (tone[0].size() - i) / 24000.0f;
    ASSERT_TRUE (testsound::writeSound (zap, tone, 48000.0, 16));

    // A window built here lays itself out as the program does, with the same sounds listed.
    setenv ("SORVELIN_USER_SOUNDS", sounds.getFullPathName().toRawUTF8(), 1);
    MainComponent reference (false);
    reference.setSize (1400, 900);
    reference.showPage (MainComponent::sequencerPage);
    reference.sequencer.toggleView();
    reference.showSidePanel (reference.soundsPanel, reference.soundsButton, true);
    unsetenv ("SORVELIN_USER_SOUNDS");
    auto& panel = reference.soundsPanel;
    const auto rowCentre = soundRowCentre (reference, zap);
    ASSERT_TRUE (reference.getLocalBounds().contains (rowCentre));
    auto& lanes = reference.sequencer.arrangeView;
    const auto beatEight = reference.getLocalPoint (&lanes, lanes.pointAt (reference.currentLayer, 8.05).roundToInt());

    auto environment = home.environment();
    environment["JACK_DEFAULT_SERVER"] = jack.name();
    environment["SORVELIN_USER_SOUNDS"] = sounds.getFullPathName();
    RunningProgram program ({}, home.folder, environment);
    ASSERT_TRUE (program.started());
    const auto window = firstWindowOf (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;
    const auto outputs = jack.programOutputs();
    ASSERT_EQ (outputs.size(), 2) << "the program did not open the JACK device";

    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[MainComponent::sequencerPage])));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.sequencer.viewButton)));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.soundsButton)));
    ASSERT_TRUE (clickAt (window, rowCentre));
    passDoubleClickTime();   // the drag's press at the same place is a press of its own
    ASSERT_TRUE (dragFromTo (window, rowCentre, beatEight));
    ASSERT_TRUE (clickAt (window, centreOf (reference, panel.putButton)));
    expectLooksLike (window, "main-window-1400x900-arrangement-clips", { 1400, 900 }, { 1170, 8, 100, 32 });

    // Space plays; what comes out is recorded from the moment the window shows it playing.
    // (Before, the sound's audition from the click on its row has ended.)
    const auto folder = screenshotFolder();
    ASSERT_TRUE (jack.waitForQuiet (outputs, 0.001, window, folder.getChildFile ("clips-before-space.wav"))) << "the audition went on";
    const double silence = jack.recordLevel (outputs, 1.0, folder.getChildFile ("clips-before-space.wav"));
    ASSERT_GE (silence, 0.0) << "jack_rec recorded nothing";
    const auto beforeSpace = photographOnceStill (window, folder.getChildFile ("clips-before-space.png"), belowTheHeader);
    ASSERT_TRUE (beforeSpace.isValid());
    ASSERT_TRUE (pressSpace (window));
    ASSERT_TRUE (photographOnceChanged (window, folder.getChildFile ("clips-playing.png"), beforeSpace, belowTheHeader, 0.0001)
                     .isValid())
        << "the window did not show it playing";
    const double playing = jack.recordLevel (outputs, 1.0, folder.getChildFile ("clips-playing.wav"));
    ASSERT_TRUE (pressSpace (window));
    std::cout << "[ measured ] clip output RMS stopped " << silence << ", playing " << playing << std::endl;
    EXPECT_GT (playing, 0.02);
    EXPECT_GT (playing, 20.0 * silence);
}

TEST (WindowScreenshots, AVoicePickedInTheLibraryIsHeardAndPlaysOnTheLayerItIsAddedAs)
{
    if (! haveTools() || ! haveJack())
        GTEST_SKIP() << "needs the built program, an X display, xdotool, ffmpeg and JACK (run under xvfb-run)";

    JackRun run;
    auto& jack = run.jack;
    auto& home = run.home;
    ASSERT_TRUE (jack.running()) << "the dummy JACK server did not start: " << jack.failure();
    auto environment = home.environment();
    environment["JACK_DEFAULT_SERVER"] = jack.name();
    RunningProgram program ({}, home.folder, environment);
    ASSERT_TRUE (program.started());
    const auto window = firstWindowOf (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;
    const auto outputs = jack.programOutputs();
    ASSERT_EQ (outputs.size(), 2) << "the program did not open the JACK device";
    const auto folder = screenshotFolder();
    folder.createDirectory();

    // A window of the same size built here tells where the program's controls are; its
    // library panel shows the same built-in voices, and the test's home has no voices of its own.
    MainComponent reference { false };
    reference.showSidePanel (reference.libraryPanel, reference.libraryButton, true);
    const auto tile = reference.libraryPanel.tileBoundsOf ("Warm Pad");
    ASSERT_FALSE (tile.isEmpty());
    const auto keyArea = reference.keyboardKeyBounds (60).toNearestInt().reduced (2);
    // The key held down with the mouse: what comes out from the moment the strip shows it
    // down, for long enough to hear a pad's slow attack; then let go, until it shows it up.
    auto playKey = [&] (const juce::String& name)
    {
        const auto shot = folder.getChildFile (name + ".png");
        const auto up = photographOnceStill (window, shot, keyArea);
        pointerTo (window, keyArea.getCentre());
        runTool ({ "xdotool", "mousedown", "1" });
        const bool down = pictureOnce (window, shot, [&] (const juce::Image& now) { return differingShareIn (up, now, keyArea) > 0.2; },
                                       grabWindow).isValid();
        const double level = down ? jack.recordLevel (outputs, 1.2, folder.getChildFile (name)) : -1.0;
        runTool ({ "xdotool", "mouseup", "1" });
        pictureOnce (window, shot, [&] (const juce::Image& now) { return differingShareIn (up, now, keyArea) == 0.0; }, grabWindow);
        return level;
    };

    // The first layer muted, a key of the strip plays nothing.
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.layerRowControls[0].mute)));
    const double muted = playKey ("voice-muted-key.wav");
    ASSERT_GE (muted, 0.0) << "the key did not show down, or jack_rec recorded nothing";

    // The header's Library opens the panel; a click on a voice's tile plays its audition,
    // measured from the moment it is heard.
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.libraryButton)));
    ASSERT_TRUE (clickAt (window, reference.getLocalArea (&reference.libraryPanel, tile).getCentre()));
    const double audition = jack.levelOnceSounding (outputs, 1.0, 0.001, window, folder.getChildFile ("voice-audition.wav"));

    // "Add as new layer" puts the voice on a layer of its own; the panel closes, and with
    // it the audition.
    ASSERT_TRUE (clickAt (window, centreOf (reference, *reference.libraryPanel.controlByName ("add"))));
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.libraryButton)));
    const double added = playKey ("voice-added-key.wav");
    std::cout << "[ measured ] output RMS: muted key " << muted << ", audition " << audition << ", key on the voice's layer "
              << added << std::endl;
    EXPECT_GT (audition, 0.005);
    EXPECT_GT (audition, 20.0 * muted);
    EXPECT_GT (added, 0.002);
    EXPECT_GT (added, 20.0 * muted);
    photograph (window, folder.getChildFile ("voice-added.png"));
}

namespace
{
// A song of four bars whose first track has a one-bar pattern "Beat" (two rows of steps)
// and a lane of its filter's cut-off, written from the reference window as a project.
juce::File writeStepsAndLaneProject (MainComponent& reference, const juce::File& folder)
{
    auto& song = reference.song;
    Pattern beat;
    beat.id = 1;
    beat.name = "Beat";
    beat.length = 4.0;
    for (int step = 0; step < 16; step += 2)
    {
        Note n;
        n.pitch = step % 4 == 0 ? 60 : 64;
        n.start = step * 0.25;
        n.length = 0.25;
        n.velocity = step % 8 == 0 ? 1.0f : 0.8f;
        beat.notes.push_back (n);
    }
    song.patterns.push_back (beat);
    song.lanes[0].push_back ({ "cutoff", { { 0.0, 400.0f }, { 6.0, 6000.0f }, { 12.0, 900.0f } } });
    const auto file = folder.getChildFile ("steps and lane.sorvelin");
    saveProjectText (file, reference.engine, reference.tuning, song);
    return file;
}
} // namespace

// The user opens a song, picks its pattern in the pattern list and draws into its steps;
// then shows the arrangement with the automation lanes and adds a point to the cut-off lane.
TEST (WindowScreenshots, TheStepGridAndTheAutomationLanesDrivenByTheMouse)
{
    if (! haveTools())
        GTEST_SKIP() << "needs the built program, an X display, xdotool and ffmpeg (run under xvfb-run)";

    MainComponent reference (false);
    reference.setBounds (0, 0, 1400, 900);
    reference.showPage (MainComponent::sequencerPage);
    auto& page = reference.sequencer;

    ScreenInputLock screen;
    TemporaryHome home;
    const auto project = writeStepsAndLaneProject (reference, home.folder);
    RunningProgram program ({ project.getFullPathName() }, home.folder, home.environment());
    ASSERT_TRUE (program.started());
    const auto window = waitForMainWindow (program);
    ASSERT_TRUE (window.isNotEmpty()) << program.waitForExit (100).standardError;

    // The Sequencer tab; the pattern list's second entry is "Beat" (chosen with keys once
    // the list is open); then "Steps".
    ASSERT_TRUE (clickAt (window, centreOf (reference, reference.pageTabs[MainComponent::sequencerPage])));
    const int windowsBefore = visibleWindowsOf (program.processId());
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.patternBox)));
    ASSERT_TRUE (waitFor ([&]
    {
        wakeWindow (window);
        return visibleWindowsOf (program.processId()) > windowsBefore;
    }, patience))
        << "the pattern list did not open";
    runTool ({ "xdotool", "key", "Down", "Return" });
    const auto editors = reference.getLocalArea (&page, page.viewArea);
    const auto roll = photograph (window, screenshotFolder().getChildFile ("steps-roll.png"));
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.stepsButton)));

    // The reference shows the same grid, so it knows where the cells are.
    page.editorHost.openPatternId = 1;
    page.stepsShown = true;
    page.refreshTrackNotesList();
    ASSERT_EQ (page.shownView(), &page.stepGridView);
    auto& grid = page.stepGridView;
    const auto cell = reference.getLocalPoint (&grid, grid.cellCentre (1, 3).roundToInt());
    const juce::Rectangle<int> cellArea (cell.x - 8, cell.y - 8, 16, 16);
    const auto before = photographOnceSettled (window, screenshotFolder().getChildFile ("steps-before.png"), roll, editors, 0.05);
    ASSERT_TRUE (before.isValid()) << "the step grid did not come up";
    ASSERT_TRUE (clickAt (window, cell));
    const auto after = photographOnceChanged (window, screenshotFolder().getChildFile ("steps-after.png"), before, cellArea, 0.3);
    ASSERT_TRUE (after.isValid()) << "the clicked cell did not light";
    expectLooksLike (window, "main-window-1400x900-sequencer-steps", { 1400, 900 });

    // The arrangement with the lanes under it: the cut-off lane of the first track.
    const auto steps = photograph (window, screenshotFolder().getChildFile ("steps-shown.png"));
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.viewButton)));
    ASSERT_TRUE (clickAt (window, centreOf (reference, page.automationButton)));
    page.toggleView();
    page.toggleAutomation();
    ASSERT_TRUE (page.automationView.isVisible());
    auto& lanes = page.automationView;
    const auto laneArea = lanes.laneArea();
    const auto point = reference.getLocalPoint (&lanes, juce::Point<float> (lanes.xForBeat (9.0), laneArea.getY() + laneArea.getHeight() * 0.2f).roundToInt());
    const auto lanesOnScreen = reference.getLocalArea (&lanes, lanes.getLocalBounds());
    const auto lanesBefore = photographOnceSettled (window, screenshotFolder().getChildFile ("lanes-before.png"), steps,
                                                    lanesOnScreen, 0.05);
    ASSERT_TRUE (lanesBefore.isValid()) << "the lanes did not come up";
    ASSERT_TRUE (clickAt (window, point));
    const auto lanesAfter = photographOnceChanged (window, screenshotFolder().getChildFile ("lanes-after.png"), lanesBefore,
                                                   lanesOnScreen, 0.002);
    ASSERT_TRUE (lanesAfter.isValid()) << "the new point did not show";
    expectLooksLike (window, "main-window-1400x900-sequencer-automation", { 1400, 900 });
}
