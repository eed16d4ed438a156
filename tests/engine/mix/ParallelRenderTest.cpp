// The layers and buses of a block rendered on the engine's worker threads: whatever the
// number of workers, and while layers, sidechains, gains (which ramp across each block)
// and the number of workers change, the output is bit for bit the single-threaded render;
// neither the rendering thread nor a worker allocates or waits on a lock.
#include "engine/mix/LayerRender.h"
#include "engine/playback/OfflineRender.h"
#include "engine/SoundEngine.h"
#include "engine/synth/WaveFrames.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Builders.h"
#include "tests/support/LockCounter.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Sixteen layers of detuned, filtered wavetable chords, every layer into a group and the
// first three sends; only layer 3 feeds send D (the Spool's), and only now and then, so
// that send renders beside the layers while no layer feeds it. Send C's compressor hears
// layer 3. With `heavy`, every effect of every chain is on; otherwise each layer runs
// only a compressor and a delay, so that long renders stay quick. Every synthesiser has
// a fixed seed, so two rigs render the same sound.
struct Rig
{
    KeyFrequencyTable keys;
    std::unique_ptr<SoundEngine> engine = std::make_unique<SoundEngine> (keys);
    std::unique_ptr<OfflineRenderer> renderer;
    juce::AudioBuffer<float> out { 2, block };

    Rig (int workers, bool heavy)
    {
        engine->setRenderWorkers (workers);
        std::vector<float> table (4 * 2048);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = (float) std::sin (6.283185307179586 * (double) (i % 2048) / 2048.0 * (1.0 + (double) (i / 2048)));
        for (int i = 1; i < 16; ++i)
            engine->addLayer();
        for (int i = 0; i < 16; ++i)
        {
            auto& l = engine->layer (i);
            makeWaveFrames (l.frames, table);
            l.synth.random.setSeed (100 + i);
            setLayerParam (l, "unison", heavy ? 5 : 2);
            setLayerParam (l, "morphend", 1.0);
            setLayerParam (l, "filter", 1);
            setLayerParam (l, "filterenv", 2.0);
            setLayerParam (l, "noisemix", 0.05);
            for (const char* send : { "senda", "sendb", "sendc" })
                setLayerParam (l, send, 0.15);
            setLayerParam (l, "output", i % 5);
            setLayerParam (l, "volume", 0.2);
            if (heavy)
                switchEveryEffectOn (l.effects);
            else
                for (const char* key : { "comp_on", "delay_on" })
                    setEffectParam (l.effects, key, 1);
        }
        if (heavy)
        {
            for (auto& p : engine->groups)
                switchEveryEffectOn (p);
            switchEveryEffectOn (engine->masterEffects);
        }

        // Sidechains of every kind: two layers hearing each other (slot 1 hears slot 5
        // before its chain, slot 5 hears slot 1 after it), one heard before its own
        // chain by a layer it does not wait for (slot 9 hears slot 11, which hears
        // slot 15), one after a first-pass chain, one naming its own slot, and buses
        // hearing layers.
        setEffectParam (engine->layer (1).effects, "comp_sidechain", 6);
        setEffectParam (engine->layer (5).effects, "comp_sidechain", 2);
        setEffectParam (engine->layer (9).effects, "comp_sidechain", 12);
        setEffectParam (engine->layer (11).effects, "comp_sidechain", 16);
        setEffectParam (engine->layer (3).effects, "comp_sidechain", 1);
        setEffectParam (engine->layer (7).effects, "comp_sidechain", 8);
        setEffectParam (engine->groups[0], "comp_sidechain", 4);
        setEffectParam (engine->groups[0], "comp_on", 1);
        setEffectParam (engine->masterEffects, "comp_sidechain", 2);
        setEffectParam (engine->masterEffects, "comp_on", 1);
        setEffectParam (engine->sends[2], "comp_sidechain", 4);
        setEffectParam (engine->sends[2], "comp_on", 1);

        renderer = std::make_unique<OfflineRenderer> (*engine, rate, block);
        Song song;
        song.loop = true;
        song.loopEnd = 4.0;
        for (int t = 0; t < 16; ++t)
            for (int v = 0; v < 4; ++v)
                song.notes[(size_t) t].push_back (makeNote (40 + v * 5 + t, v * 0.3 + t * 0.05, 2.5));
        renderer->play (std::move (song));
    }

    // Moves a few gains for block b the same way in every rig: one layer's volume, pan
    // and sends, its mute now and then, layer 3's send D on and off, and one group's and
    // one send's level, so that the next block ramps them in the layers' tasks, the
    // buses' tasks and the final sums.
    void moveGains (int b)
    {
        setLayerParam (engine->layer (3), "sendd", b % 3 == 0 ? 0.3 : 0.0);
        const int slot = (b * 7) % 16;
        auto& l = engine->layer (slot);
        setLayerParam (l, "volume", 0.05 + 0.03 * (b % 9));
        setLayerParam (l, "pan", -1.0 + 0.25 * (b % 9));
        setLayerParam (l, b % 2 == 0 ? "senda" : "sendc", 0.05 * (b % 5));
        if (b % 5 == 0)
            l.muted.store (! l.muted.load());
        engine->groupLevels[(size_t) (b % 4)].store (0.4f + 0.1f * (float) (b % 7));
        engine->sendLevels[(size_t) ((b + 1) % 4)].store (0.3f + 0.1f * (float) (b % 6));
    }

    const juce::AudioBuffer<float>& renderOne()
    {
        renderer->renderBlock (out, 0, block);
        return out;
    }
};

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) block) != 0)
            return false;
    return true;
}

// Counts what each worker allocates and locks while it takes part in a run.
struct CountingObserver : RenderWorkers::Observer
{
    std::atomic<size_t> allocations { 0 }, locks { 0 }, runs { 0 };
    static thread_local std::optional<AllocationCounter> allocationCounter;
    static thread_local std::optional<LockCounter> lockCounter;

    void runStarted() noexcept override
    {
        allocationCounter.emplace();
        lockCounter.emplace();
    }

    void runEnded() noexcept override
    {
        allocations += allocationCounter->count();
        locks += lockCounter->count();
        ++runs;
        allocationCounter.reset();
        lockCounter.reset();
    }
};
thread_local std::optional<AllocationCounter> CountingObserver::allocationCounter;
thread_local std::optional<LockCounter> CountingObserver::lockCounter;
} // namespace

// Every effect on in every chain, sidechains of every kind, gains moving between blocks:
// 0, 1, 3 and 7 workers give the same bits in every block.
TEST (ParallelRender, AnyNumberOfWorkersGivesTheSameBits)
{
    constexpr int blocks = 120;
    Rig single (0, true);
    std::vector<juce::AudioBuffer<float>> expected;
    double level = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        single.moveGains (b);
        expected.push_back (single.renderOne());
        level += expected.back().getRMSLevel (0, 0, block);
    }
    ASSERT_GT (level / blocks, 0.001); // the render carries sound

    for (const int workers : { 1, 3, 7 })
    {
        SCOPED_TRACE (workers);
        Rig parallel (workers, true);
        ASSERT_EQ (parallel.engine->renderWorkers().threadCount(), workers);
        for (int b = 0; b < blocks; ++b)
        {
            parallel.moveGains (b);
            ASSERT_TRUE (sameBits (parallel.renderOne(), expected[(size_t) b])) << "block " << b;
        }
    }
}

// 10,000 blocks while layers are switched on and off, sidechains come and go, gains move
// and, from another thread, the number of workers taking part changes all the time: every
// block equals the single-threaded render, and so does every layer's meter.
TEST (ParallelRender, StressWithChangingLayersSidechainsAndWorkers)
{
    Rig single (0, false), parallel (7, false);
    std::atomic<bool> done { false };
    std::thread changer ([&] {
        std::minstd_rand random (5);
        while (! done.load())
        {
            parallel.engine->setRenderWorkers ((int) (random() % 8));
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
        }
    });

    std::minstd_rand random (9);
    int differences = 0;
    for (int b = 0; b < 10000 && differences == 0; ++b)
    {
        if (b % 7 == 0)
        {
            const int slot = 1 + (int) (random() % 15);
            const bool on = random() % 3 != 0;
            const int sidechain = (int) (random() % 18) - 1;
            const int target = (int) (random() % 16);
            for (auto* rig : { &single, &parallel })
            {
                rig->engine->layer (slot).inUse.store (on);
                setEffectParam (rig->engine->layer (target).effects, "comp_sidechain", sidechain);
            }
        }
        if (b % 3 == 0)
            for (auto* rig : { &single, &parallel })
                rig->moveGains (b / 3);

        const auto& a = single.renderOne();
        const auto& c = parallel.renderOne();
        if (! sameBits (a, c))
            ++differences;
        for (int d = 0; d < 16; ++d)
            if (single.engine->layer (d).peak.load() != parallel.engine->layer (d).peak.load())
                ++differences;
        EXPECT_EQ (differences, 0) << "block " << b;
    }
    done = true;
    changer.join();
}

// Neither the thread that renders nor any worker allocates or waits on a lock.
TEST (ParallelRender, NoThreadAllocatesOrLocks)
{
    CountingObserver observer;
    Rig rig (0, true);
    rig.engine->renderWorkers().setObserver (&observer);
    rig.engine->setRenderWorkers (3);
    rig.engine->prepareEngine (rate, block);
    for (int b = 0; b < 20; ++b)
        rig.renderOne();

    AllocationCounter allocations;
    LockCounter locks;
    for (int b = 0; b < 300; ++b)
        rig.renderOne();
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (locks.count(), 0u);

    // A worker may still be leaving the last run.
    rig.engine->setRenderWorkers (0);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_GT (observer.runs.load(), 0u);
    EXPECT_EQ (observer.allocations.load(), 0u);
    EXPECT_EQ (observer.locks.load(), 0u);
}

// With nothing sounding (the program's start: one layer, the sends' default effects and
// the Spool's hiss) the rendering thread renders alone and no worker is woken; a note
// played live hands that very block to the workers, and once it has died away they
// sleep again.
TEST (ParallelRender, WorkersSleepWhileNothingSoundsAndHelpFromTheBlockANoteStarts)
{
    KeyFrequencyTable keys;
    SoundEngine engine (keys);
    CountingObserver observer;
    engine.renderWorkers().setObserver (&observer);
    engine.setRenderWorkers (3);
    OfflineRenderer renderer (engine, rate, block);
    juce::AudioBuffer<float> out (2, block);
    const auto waitForRuns = [&observer] (size_t atLeast)
    {
        for (int waited = 0; observer.runs.load() < atLeast && waited < 20000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return observer.runs.load();
    };

    for (int b = 0; b < 200; ++b)
        renderer.renderBlock (out, 0, block);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (observer.runs.load(), 0u) << "a worker took part in a silent block";

    // The block that starts the note is the workers' (each of the three comes for it, even
    // when the rendering thread has taken every task by then).
    renderer.liveMidi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    renderer.renderBlock (out, 0, block);
    renderer.liveMidi.clear();
    EXPECT_GE (waitForRuns (3), 3u);
    EXPECT_GT (out.getMagnitude (0, 0, block), 0.0f);

    // Released and rung out (the layer's level back at 0), the blocks are the rendering
    // thread's alone again.
    renderer.liveMidi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    int blocks = 0;
    for (; blocks < 2000 && (blocks < 2 || engine.layer (0).peak.load() != 0.0f); ++blocks)
    {
        renderer.renderBlock (out, 0, block);
        renderer.liveMidi.clear();
    }
    ASSERT_LT (blocks, 2000) << "the note never died away";
    renderer.renderBlock (out, 0, block);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const size_t runs = observer.runs.load();
    for (int b = 0; b < 200; ++b)
        renderer.renderBlock (out, 0, block);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // Each of the three workers woken for the last sounding block may come for it late on
    // a busy machine; a silent block handed to them would add three more each time.
    EXPECT_LE (observer.runs.load() - runs, 3u);

    engine.setRenderWorkers (0);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (observer.allocations.load(), 0u);
}
