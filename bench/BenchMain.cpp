// Benchmark entry point: JUCE's message system is started so that code expecting
// it (timers, async calls) behaves as in the program.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The real-time share is computed as an inverted rate; once computed it is a plain
// percentage, so it is printed without the seconds suffix of a rate.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        auto copy = runs;
        for (auto& run : copy)
            for (auto& [name, counter] : run.counters)
                if (name == "rt%" || name == "core%")
                    counter.flags = benchmark::Counter::kDefaults;
        ConsoleReporter::ReportRuns (copy);
    }
};

// Without an application object JUCE keeps its strict X error handler, and a window shown
// under a server without a window manager (Xvfb) ends the process on a missing atom.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
