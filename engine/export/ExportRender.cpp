#include "engine/export/ExportRender.h"
#include "engine/effects/EffectChain.h"
#include "engine/playback/PlaybackBlock.h"
#include "engine/playback/SongPlayer.h"
#include "engine/SoundEngine.h"
#include "model/SongEditing.h"
#include "model/TempoMap.h"
#include <cmath>

namespace
{
void clearChain (EffectChain& chain) noexcept
{
    resetEffectChain (chain);
    chain.modPhase = 0.0;
    // The tape, its mechanics and its random source: a tape loop must not carry over, and
    // its dropouts and chops fall the same way in every file.
    chain.spool.resetToStart();
}

// Each layer's noise starts from a seed of its own, so that layers never share their noise.
constexpr juce::int64 firstLayerSeed = 0x50e7e1;

// Stops a player that is still marked as running: it sends its note-offs and stops.
void stopPlayer (ExportHost& host)
{
    auto& player = host.songPlayer();
    player.playing = false;
    const juce::MidiBuffer none;
    renderSongBlock (player, none, host.trackMidi(), 16, host.deviceSampleRate());
}

// The larger of the two channels' RMS over a block.
double blockLevel (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    double level = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        const float* s = buffer.getReadPointer (c);
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
            sum += (double) s[i] * (double) s[i];
        level = std::max (level, std::sqrt (sum / numSamples));
    }
    return level;
}
} // namespace

int exportBlockSize (const SoundEngine& engine) noexcept
{
    constexpr int usual = 1024;
    if (! engine.holdsPlugins())
        return usual;
    const int piece = std::max (1, engine.getPluginBlockSize());
    return piece * std::max (1, usual / piece);
}

void clearEngineSound (SoundEngine& engine) noexcept
{
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
    {
        auto& layer = engine.layer (slot);
        layer.synth.killSynthVoices();
        layer.synth.restartFreeRunning (firstLayerSeed + slot);
        clearChain (layer.chain);
        layer.instrument.resetSound();
        for (auto& plugin : layer.effectSlots)
            plugin.resetSound();
    }
    for (auto& bus : engine.busPlugins)
        for (auto& plugin : bus)
            plugin.resetSound();

    for (auto& chain : engine.sendChains)
        if (chain != nullptr)
            clearChain (*chain);

    for (auto& chain : engine.groupChains)
        if (chain != nullptr)
            clearChain (*chain);

    clearChain (engine.masterChain);
    // The file starts at the song's own gains, not ramping from the live ones.
    engine.forgetGainRamps();
}

std::vector<ExportTarget> buildExportJobs (ExportHost& host, const juce::File& chosen, bool perTrack)
{
    if (! perTrack)
        return { { -1, chosen } };

    auto& engine = host.soundEngine();
    const auto order = engine.layerOrder();

    bool anySolo = false;
    for (int slot : order)
        anySolo = anySolo || engine.layer (slot).soloed.load();

    std::vector<ExportTarget> jobs;
    juce::StringArray used;

    for (int slot : order)
    {
        const auto& layer = engine.layer (slot);
        if (layer.muted.load() || (anySolo && ! layer.soloed.load()))
            continue;

        const auto name = layer.name.isEmpty() ? "Track " + juce::String (slot + 1) : layer.name;
        jobs.push_back ({ slot, exportTrackFile (chosen, name, used) });
    }

    return jobs;
}

bool renderExportFile (ExportHost& host, const juce::File& file, int track, const ExportProgress& progress,
                       juce::String& error)
{
    const double rate = host.deviceSampleRate();

    // The file is ready before the engine is touched: a file that cannot be made stops here.
    auto writer = ExportFileWriter::create (file, rate, error);
    if (writer == nullptr)
        return false;

    auto& engine = host.soundEngine();
    auto& player = host.songPlayer();
    auto* trackMidi = host.trackMidi();

    const juce::SpinLock::ScopedLockType engineHeld (host.engineLock());
    const int exportBlock = exportBlockSize (engine);

    bool soloWas[SoundEngine::numSlots] {};
    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
    {
        auto& layer = engine.layer (slot);
        soloWas[slot] = track >= 0 ? layer.soloed.exchange (slot == track) : layer.soloed.load();
    }
    clearEngineSound (engine);

    stopPlayer (host);
    player.startBeat = 0.0;
    player.playing = true;

    const auto song = player.song.load();
    const double totalBeats = song != nullptr ? (double) song->bars * (double) song->beatsPerBar : 1.0;

    // The player stops itself at the song's end. Should it not (no song published, or
    // the song changed under the export), the song part still ends a second after the
    // last bar, so a file never grows without end.
    const double songSeconds = song != nullptr ? secondsAtBeat (*song, totalBeats) : 0.0;
    const int64_t longestSong = (int64_t) ((songSeconds + 1.0) * rate);
    int64_t rendered = 0;

    juce::AudioBuffer<float> buffer (2, exportBlock);
    juce::MidiBuffer live;
    const int oneSecond = (int) rate;
    const int longestTail = (int) (rate * 20.0);
    int quiet = 0, tail = 0;
    bool ended = false, cancelled = false;

    for (;;)
    {
        buffer.clear();
        live.clear();
        // The beat at the start of this block (the start beat before the first one).
        const double beat = player.started ? player.position : player.startBeat.load();

        // The live block itself; the metronome is off for an export, and once the song
        // has ended the player is stopped, so the tail gets no automation.
        renderPlaybackBlock (engine, player, live, trackMidi, -1, buffer, 0, exportBlock, rate);

        if (! writer->write (buffer.getReadPointer (0), buffer.getReadPointer (1), exportBlock))
            break; // finish() reports it

        rendered += exportBlock;
        if (! ended && (! player.playing.load() || rendered > longestSong))
        {
            ended = true;
            player.playing = false;
        }

        if (ended)
        {
            // The tail: from the block in which the song ended until one second of
            // quiet, or twenty seconds.
            quiet = blockLevel (buffer, exportBlock) < 0.001 ? quiet + exportBlock : 0;
            if (quiet >= oneSecond)
                break;

            tail += exportBlock;
            if (tail >= longestTail)
                break;
        }

        if (progress != nullptr
            && ! progress (ended ? 1.0 : juce::jlimit (0.0, 1.0, beat / juce::jmax (totalBeats, 1e-9))))
        {
            cancelled = true;
            break;
        }
    }

    stopPlayer (host);

    for (int slot = 0; slot < SoundEngine::numSlots; ++slot)
        engine.layer (slot).soloed.exchange (soloWas[slot]);
    clearEngineSound (engine);

    if (cancelled)
    {
        writer.reset(); // the partial file goes; the target stays as it was
        error = "cancelled";
        return false;
    }

    // A block the file could not take is reported here, and the partial file dropped.
    return writer->finish (error);
}

bool renderExportJobs (ExportHost& host, const std::vector<ExportTarget>& jobs, const ExportProgress& progress,
                       juce::String& error)
{
    const double count = (double) jobs.size();

    for (size_t k = 0; k < jobs.size(); ++k)
    {
        ExportProgress fileProgress;
        if (progress != nullptr)
            fileProgress = [&progress, k, count] (double p) { return progress (((double) k + p) / count); };

        if (! renderExportFile (host, jobs[k].file, jobs[k].track, fileProgress, error))
            return false;
    }

    return true;
}

void restoreAfterExport (ExportHost& host, const ExportPlayerState& saved)
{
    auto& player = host.songPlayer();
    player.metronome = saved.metronome;
    player.recording = saved.recording;
    player.startBeat = saved.startBeat;
    host.publishSong();
    host.refreshTransport();
}

bool startExport (ExportHost& host, const juce::File& chosen, bool perTrack, juce::String& error)
{
    auto& engine = host.soundEngine();
    auto& player = host.songPlayer();

    // Tapes are made here: the render thread never allocates them.
    engine.ensureSpoolTapes();

    // The whole song from beat 0 to its last bar, whatever the loop or an open pattern.
    auto song = buildPlaybackSong (host.editedSong());
    song.loop = false;
    song.playLength = 0.0;
    publishPlaybackSong (player, std::move (song));

    ExportPlayerState saved;
    saved.metronome = player.metronome.exchange (false);
    saved.recording = player.recording.exchange (false);
    saved.startBeat = player.startBeat.load();

    auto jobs = buildExportJobs (host, chosen, perTrack);
    if (jobs.empty())
    {
        restoreAfterExport (host, saved);
        error = "every track is muted";
        return false;
    }

    if (host.isInteractive())
    {
        host.launchExportJob (std::move (jobs), saved);
        return true;
    }

    const bool done = renderExportJobs (host, jobs, {}, error);
    restoreAfterExport (host, saved);
    return done;
}
