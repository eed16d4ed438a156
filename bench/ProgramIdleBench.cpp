// What the real program costs the machine, thread by thread, while it is shown and nothing
// plays, on each page and with each side panel open, and while it plays an 11-track
// General MIDI song: the program runs under the X display against a dummy JACK server
// (48 kHz, 256 frames), is clicked through with xdotool, and each thread's processor time
// and how often it woke are read from /proc over 10 s a scene. It reports and never fails:
// a busy machine changes the figures a little (the load average is printed beside them),
// not the thread times' meaning, which count only the time a thread ran.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/sorvelin_bench --benchmark_filter=programThreadCpu
//
// SORVELIN_IDLE_SECONDS changes the 10 s a scene; the song is Debian's openttd-openmsx
// "keep on rolling" (the playing scene is left out when it is not installed).
#include <benchmark/benchmark.h>
#include "app/MainComponent.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/DummyJackServer.h"
#include "tests/support/ScreenInputLock.h"
#include <iomanip>
#include <iostream>
#include <map>

namespace
{
// Each thread's name, scheduling policy and the seconds it has run (from schedstat, or the
// clock ticks of stat where the kernel keeps no schedstat).
struct ThreadTime
{
    juce::String name;
    int policy = 0;
    double seconds = 0.0;
    double wakes = 0.0;   // times the thread went to sleep and woke (its context switches)
};

std::map<int, ThreadTime> threadTimes (pid_t pid)
{
    std::map<int, ThreadTime> times;
    const juce::File tasks ("/proc/" + juce::String ((int) pid) + "/task");
    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        const int tid = task.getFileName().getIntValue();
        ThreadTime t;
        t.name = task.getChildFile ("comm").loadFileAsString().trim();
        // After the name: the state is field 3, utime 14, stime 15 and the policy 41.
        juce::StringArray fields;
        fields.addTokens (task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", {});
        fields.removeEmptyStrings();
        t.policy = fields[38].getIntValue();
        const auto sched = task.getChildFile ("schedstat").loadFileAsString();
        if (sched.isNotEmpty())
            t.seconds = sched.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() * 1.0e-9;
        else
            t.seconds = (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.contains ("ctxt_switches:"))
                t.wakes += line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        times[tid] = t;
    }
    return times;
}

// The kind of thread: the message thread is the process's first; the render workers name
// themselves (and run at real-time priority where the system allows); the audio device's
// thread is JACK's, which carries the program's name.
juce::String kindOf (pid_t pid, int tid, const ThreadTime& t)
{
    if (tid == (int) pid)
        return "message";
    if (t.name.startsWith ("Sorvelin sound") || (t.name == "Sorvelin" && t.policy != 0))
        return "render workers";
    if (t.name == "Sorvelin")
        return "audio (JACK's thread)";
    return "other (" + t.name + ")";
}

// The load average over the last minute, as the kernel gives it.
juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
}

// Measures the program's threads for `seconds` and prints a line per kind of thread
// and the whole, as shares of one core.
void measureScene (pid_t pid, const juce::String& scene, double seconds)
{
    const auto before = threadTimes (pid);
    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    const auto load0 = loadAverage();
    juce::Thread::sleep ((int) (seconds * 1000.0));
    const auto after = threadTimes (pid);
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;

    std::map<juce::String, double> kinds, kindWakes;
    int workers = 0;
    double total = 0.0, totalWakes = 0.0;
    for (const auto& [tid, t] : after)
    {
        const auto was = before.find (tid);
        const double used = t.seconds - (was != before.end() ? was->second.seconds : 0.0);
        const auto kind = kindOf (pid, tid, t);
        workers += kind == "render workers" ? 1 : 0;
        kinds[kind] += used;
        total += used;
        const double woke = t.wakes - (was != before.end() ? was->second.wakes : 0.0);
        kindWakes[kind] += woke;
        totalWakes += woke;
    }
    std::cout << std::fixed << std::setprecision (2) << scene << "  (load average " << load0 << " -> " << loadAverage()
              << ", " << wall << " s)\n";
    for (const auto& [kind, used] : kinds)
        if (used / wall >= 0.0001 || kind == "message" || kind == "render workers")
            std::cout << "    " << std::setw (32) << std::left << (kind == "render workers" ? kind + " (" + juce::String (workers) + " together)" : kind)
                      << std::right << std::setw (7) << used / wall * 100.0 << " %" << std::setw (9) << std::setprecision (0)
                      << kindWakes[kind] / wall << " wake-ups/s\n" << std::setprecision (2);
    std::cout << "    " << std::setw (32) << std::left << "whole program" << std::right << std::setw (7) << total / wall * 100.0 << " %"
              << std::setw (9) << std::setprecision (0) << totalWakes / wall << " wake-ups/s" << std::setprecision (2) << std::endl;
}

juce::Point<int> centreOf (MainComponent& reference, juce::Component& c)
{
    return reference.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre();
}

void clickAt (const juce::String& window, juce::Point<int> p)
{
    runTool ({ "xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y) });
    runTool ({ "xdotool", "click", "1" });
    // The pointer leaves the window's controls, so no hover repaints itself.
    runTool ({ "xdotool", "mousemove", "--window", window, "1", "1" });
}

// The main window once it shows (and its start panel closed with "New" when it shows
// one), or nothing after 20 s.
juce::String mainWindowOf (const RunningProgram& program, bool startPanel)
{
    juce::StringArray windows;
    for (int waited = 0; windows.isEmpty() && waited < 20000; waited += 50)
    {
        windows = sorvelinWindows (program.processId());
        juce::Thread::sleep (50);
    }
    if (windows.isEmpty() || ! startPanel)
        return windows[0];
    juce::StringArray panel;
    for (int waited = 0; panel.isEmpty() && waited < 20000; waited += 50)
    {
        panel = sorvelinWindows (program.processId(), "^Sorvelin$");
        juce::Thread::sleep (50);
    }
    if (! panel.isEmpty())
        runTool ({ "xdotool", "mousemove", "--window", panel[0], "481", "81", "click", "1" });
    for (int waited = 0; ! sorvelinWindows (program.processId(), "^Sorvelin$").isEmpty() && waited < 5000; waited += 50)
        juce::Thread::sleep (50);
    return windows[0];
}

// Does a step in the reference window too, so that it lays itself out as the program does.
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

void programThreadCpu (benchmark::State& state)
{
    const auto program = sorvelinProgram();
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() || ! program.existsAsFile()
        || ! DummyJackServer::installed() || ! runTool ({ "xdotool", "version" }))
    {
        state.SkipWithError ("needs the built program, an X display, xdotool and JACK (run under xvfb-run)");
        return;
    }
    const double seconds = juce::SystemStats::getEnvironmentVariable ("SORVELIN_IDLE_SECONDS", "10").getDoubleValue();
    const juce::File song ("/usr/share/games/openttd/baseset/openmsx/keep_on_rolling.mid");

    for (auto _ : state)
    {
        ScreenInputLock screen;
        DummyJackServer jack (256, 48000);
        if (! jack.running())
        {
            state.SkipWithError (("the dummy JACK server did not start: " + jack.failure()).toRawUTF8());
            return;
        }
        std::cout << "Processor time per thread as a share of one core, " << juce::SystemStats::getNumCpus()
                  << " processors" << std::endl;

        {
            TemporaryHome home;
            auto environment = home.environment();
            environment["JACK_DEFAULT_SERVER"] = jack.name();
            RunningProgram run ({}, home.folder, environment);
            const auto window = mainWindowOf (run, true);
            if (window.isEmpty())
            {
                state.SkipWithError ("the program's window did not show");
                return;
            }
            // Let the start settle (the first paints, the sounds panel's list).
            juce::Thread::sleep (3000);
            runTool ({ "xdotool", "mousemove", "--window", window, "1", "1" });

            MainComponent reference (false);
            const auto page = [&] (int p, const juce::String& name)
            {
                clickAt (window, centreOf (reference, reference.pageTabs[p]));
                reference.showPage (p);
                pump (50);
                juce::Thread::sleep (1500);
                if (name.isNotEmpty())
                    measureScene (run.processId(), name, seconds);
            };
            page (MainComponent::voicePage, "Voice page");
            page (MainComponent::layerEffectsPage, "Layer effects page");
            page (MainComponent::masterEffectsPage, "Master effects page");
            page (MainComponent::tuningPage, "Tuning page");
            page (MainComponent::capturePage, "Capture page");
            page (MainComponent::sequencerPage, "Sequencer page, piano roll");

            const auto toggle = [&] (juce::Button& button, const juce::String& name)
            {
                clickAt (window, centreOf (reference, button));
                button.triggerClick();
                pump (100);
                juce::Thread::sleep (1500);
                if (name.isNotEmpty())
                    measureScene (run.processId(), name, seconds);
            };
            auto& sequencer = reference.sequencer;
            toggle (sequencer.viewButton, "Sequencer page, arrangement");
            toggle (sequencer.viewButton, {});
            toggle (sequencer.stepsButton, "Sequencer page, step grid");
            toggle (sequencer.stepsButton, {});
            toggle (sequencer.mixerButton, "Sequencer page, mixer");
            toggle (sequencer.mixerButton, {});
            toggle (reference.libraryButton, "Sequencer page, library panel");
            toggle (reference.libraryButton, {});
            toggle (reference.soundsButton, "Sequencer page, sounds panel");
            toggle (reference.soundsButton, {});
            page (MainComponent::voicePage, {});
            toggle (reference.libraryButton, "Voice page, library panel");
            toggle (reference.libraryButton, {});
            toggle (reference.soundsButton, "Voice page, sounds panel");
            toggle (reference.soundsButton, {});
        }

        if (song.existsAsFile())
        {
            TemporaryHome home;
            auto environment = home.environment();
            environment["JACK_DEFAULT_SERVER"] = jack.name();
            RunningProgram run ({ song.getFullPathName() }, home.folder, environment);
            const auto window = mainWindowOf (run, false);
            if (window.isEmpty())
            {
                state.SkipWithError ("the program's window did not show with the song");
                return;
            }
            juce::Thread::sleep (3000);
            MainComponent reference (false);
            clickAt (window, centreOf (reference, reference.pageTabs[MainComponent::sequencerPage]));
            juce::Thread::sleep (1500);
            measureScene (run.processId(), "\"keep on rolling\" opened, Sequencer page, stopped", seconds);
            runTool ({ "xdotool", "key", "--window", window, "space" });
            juce::Thread::sleep (1000);
            measureScene (run.processId(), "\"keep on rolling\" playing, Sequencer page", seconds);
            runTool ({ "xdotool", "key", "--window", window, "space" });
        }
        else
        {
            std::cout << "(the playing scene needs Debian's openttd-openmsx: " << song.getFullPathName() << ")" << std::endl;
        }
    }
}
BENCHMARK (programThreadCpu)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace
