// What refusing a hostile input costs: each must be turned away within 50 ms and 50 MB.
// "peakMB" is how far the process's highest resident memory rose during the runs. The inputs
// are those that hung, crashed or filled the memory of the program: a FIFO, /dev/zero and a
// sparse file of 3 GB named as a project, a project of 90 KB whose plugin is named by 30,000
// nested elements, a plugin list nested 100,000 deep, a settings file of 100,000 levels, a
// script token of a megabyte.
#include <benchmark/benchmark.h>
#include <functional>
#include "app/SettingsFile.h"
#include "app/MainComponent.h"
#include "files/ProjectFile.h"
#include "plugins/PluginHost.h"
#include "recorder/Recorder.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ProjectRig.h"
#include "tests/support/TestSoundFiles.h"
#include "app/MainRecorderHost.h"

namespace
{
// Runs the refusal over and over; "peakMB" is how far the highest resident memory rose.
void timeRefusal (benchmark::State& state, const std::function<void()>& refuse)
{
    const double before = hostile::peakMegabytes();
    for (auto _ : state)
        refuse();
    state.counters["peakMB"] = hostile::peakMegabytes() - before;
}

// A project named by a special file, or whose plugin is named by 30,000 nested elements:
// "Open failed", or the plugin missing, at once.
void refuseProject (benchmark::State& state, const std::function<bool (const juce::File&)>& make)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("hostile.sorvelin");
    make (file);
    ProjectRig rig;
    timeRefusal (state, [&]
    {
        juce::String error;
        benchmark::DoNotOptimize (rig.load (file, error));
    });
}

bool deepPluginProject (const juce::File& file)
{
    ProjectRig rig;
    auto root = juce::JSON::parse (rig.text());
    root["layers"][0].getDynamicObject()->setProperty ("instrumentPlugin", hostile::deepPluginEntry());
    return file.replaceWithText (juce::JSON::toString (root));
}

void projectFifo (benchmark::State& state) { refuseProject (state, hostile::makeFifo); }
void projectZeros (benchmark::State& state) { refuseProject (state, hostile::linkToZeros); }
void projectHuge (benchmark::State& state)
{
    refuseProject (state, [] (const juce::File& f) { return hostile::makeSparse (f, (juce::int64) 3 << 30); });
}
void projectDeepXml (benchmark::State& state) { refuseProject (state, deepPluginProject); }

void pluginListDeepXml (benchmark::State& state)
{
    testsound::ScratchFolder scratch;
    const auto list = scratch.file ("Plugins.xml");
    list.replaceWithText ("<KNOWNPLUGINS>" + hostile::nestedXml (100000));
    timeRefusal (state, [&]
    {
        PluginHost host (list);
        benchmark::DoNotOptimize (host.getKnownPlugins().getNumTypes());
    });
}

void settingsDeepXml (benchmark::State& state)
{
    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("Sorvelin.settings");
    file.replaceWithText ("<PROPERTIES><VALUE name=\"a\">" + hostile::nestedXml (100000));
    timeRefusal (state, [&] { benchmark::DoNotOptimize (openSettingsFile (file, MainComponent::settingsOptions())); });
}

void scriptMegabyteToken (benchmark::State& state)
{
    testsound::ScratchFolder scratch;
    RecorderSettings settings;
    settings.scriptFile = scratch.file ("demo.txt");
    settings.videoFile = scratch.file ("demo.mp4");
    settings.scriptFile.replaceWithText ("wait 1\nclick " + juce::String::repeatedString ("x", 1 << 20) + "\n");
    MainComponent main (false);
    MainRecorderHost host (main);
    timeRefusal (state, [&]
    {
        Recorder recorder (host, settings);
        juce::String error;
        benchmark::DoNotOptimize (recorder.loadScript (error));
    });
}
} // namespace

BENCHMARK (projectFifo)->Unit (benchmark::kMillisecond);
BENCHMARK (projectZeros)->Unit (benchmark::kMillisecond);
BENCHMARK (projectHuge)->Unit (benchmark::kMillisecond);
BENCHMARK (projectDeepXml)->Unit (benchmark::kMillisecond);
BENCHMARK (pluginListDeepXml)->Unit (benchmark::kMillisecond);
BENCHMARK (settingsDeepXml)->Unit (benchmark::kMillisecond);
BENCHMARK (scriptMegabyteToken)->Unit (benchmark::kMillisecond);
