/*
 * Turns a stretch of an audio clip into a sliced sample on a new layer, and into notes that
 * trigger the slices in turn. Checks on the clip come first and a layer slot is claimed next, so a
 * refusal returns before the song is edited. The slice starts are sample offsets into the
 * mixed-down material; they go into the sample and also give the note times. The source clip is
 * erased last, once its notes stand in the new track.
 */
#include "engine/analysis/ChopClip.h"
#include "engine/mix/LayerRender.h"
#include "engine/analysis/OnsetDetection.h"
#include "engine/SoundEngine.h"
#include "model/AudioData.h"
#include "model/KeyFrequencyTable.h"
#include "model/LayerParamKeys.h"
#include "model/SampleData.h"
#include "model/TempoMap.h"
#include <cmath>

namespace
{
constexpr int firstSliceKey = 48;
// With 64 slices the keys run from 48 to 111.
constexpr size_t mostSlices = 64;
} // namespace

std::vector<int> chopSliceStarts (const std::vector<float>& material, double sampleRate, int mode)
{
    std::vector<int> starts;

    if (mode == chopAtHits)
    {
        starts = detectOnsets (material, sampleRate);
    }
    else
    {
        // 64-bit, so that j * n cannot overflow on long material. Rounding down spreads the
        // remainder: 1000 samples in 16 parts start at 0, 62, 125 and so on to 937.
        const int64_t n = (int64_t) material.size();
        const int count = mode == chopIntoEight ? 8 : 16;
        for (int j = 0; j < count; ++j)
            starts.push_back ((int) (j * n / count));
    }

    // Later hits are dropped, and the last slice kept then runs to the end of the material.
    if (starts.size() > mostSlices)
        starts.resize (mostSlices);
    return starts;
}

juce::String chopLayerName (const juce::String& clipPath)
{
    // With no separator both searches give -1, so the name starts at index 0. "a/b.loop.wav"
    // becomes "b.loop slices".
    const int separator = juce::jmax (clipPath.lastIndexOfChar ('\\'), clipPath.lastIndexOfChar ('/'));
    auto name = clipPath.substring (separator + 1);
    const int dot = name.lastIndexOfChar ('.');
    if (dot >= 0)
        name = name.substring (0, dot);
    return name.substring (0, 24) + " slices";
}

bool chopClipToTrack (ChopHost& host, int track, int clipIndex, int mode)
{
    auto& song = host.editedSong();

    if (track < 0 || track >= Song::numTracks || clipIndex < 0
        || clipIndex >= (int) song.audioClips[(size_t) track].size())
        return false;

    // A copy, so its values stay usable while the song's clip lists change below.
    const AudioClip clip = song.audioClips[(size_t) track][(size_t) clipIndex];
    if (clip.sound == nullptr || clip.sound->sampleRate <= 0.0)
        return false;

    const auto& sound = *clip.sound;
    const double rate = sound.sampleRate;
    const int frames = sound.buffer.getNumSamples();
    // Clamped to the sound: an offset past its end leaves n at 0, which the length check refuses.
    const int first = (int) juce::jlimit ((long) 0, (long) frames, std::lround (clip.offset * rate));
    const int n = (int) juce::jlimit ((long) 0, (long) (frames - first), std::lround (clip.length * rate));

    if (n < (int) (rate * 0.05))
        return false;

    // The chopped part as one channel: the two channels' mean, with the clip's gain.
    const float* left = sound.buffer.getReadPointer (0);
    // A mono sound is read twice, so the mean is the channel itself.
    const float* right = sound.buffer.getReadPointer (sound.buffer.getNumChannels() > 1 ? 1 : 0);
    std::vector<float> material ((size_t) n);
    for (int i = 0; i < n; ++i)
        material[(size_t) i] = (left[first + i] + right[first + i]) * 0.5f * clip.gain;

    const auto slices = chopSliceStarts (material, rate, mode);

    auto& engine = host.soundEngine();
    const int slot = engine.addLayer();
    if (slot < 0)
    {
        if (host.isInteractive())
            host.showWarning ("No room", "There are 16 tracks already: remove one to chop this clip onto a track of its own.");
        return false;
    }

    // Comes after the slot is secured, so a refused chop adds no undo step, and before the song's
    // lists are touched.
    host.pushSongUndo();
    resetLayer (engine, slot);

    auto& layer = engine.layer (slot);
    layer.name = chopLayerName (clip.path);

    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, n);
    for (int i = 0; i < n; ++i)
        sample->buffer.setSample (0, i, material[(size_t) i] * 5.0f); // raised, not normalised
    sample->sampleRate = rate;
    sample->rootHz = host.keyFrequencies().getFrequency (firstSliceKey);
    sample->name = layer.name;
    sample->slices.assign (slices.begin(), slices.end());
    layer.sample.publish (sample);

    setLayerParam (layer, "source", 1);
    setLayerParam (layer, "attack", 0.001);
    setLayerParam (layer, "decay", 0.1);
    setLayerParam (layer, "sustain", 1);
    setLayerParam (layer, "release", 0.03);
    setLayerParam (layer, "filter", 0);
    setLayerParam (layer, "volume", getLayerParam (engine.layer (track), "volume"));

    // Layer and track share the slot number, so anything the song still holds there must go before
    // the notes are added.
    song.notes[(size_t) slot].clear();
    song.blocks[(size_t) slot].clear();
    song.audioClips[(size_t) slot].clear();
    song.lanes[(size_t) slot].clear();

    const bool ownTempo = clip.stretch && clip.sourceBpm > 0.0;
    const double clipSeconds = secondsAtBeat (song, clip.start);

    for (size_t k = 0; k < slices.size(); ++k)
    {
        const double s = slices[k] / rate;
        const double e = (k + 1 < slices.size() ? slices[k + 1] : n) / rate;
        double startBeat, endBeat;

        if (ownTempo)
        {
            // Material seconds become beats at the clip's own tempo: at 120 bpm, 0.5 s lies one
            // beat after the clip's start, whatever the song's tempo.
            startBeat = clip.start + s * clip.sourceBpm / 60.0;
            endBeat = clip.start + e * clip.sourceBpm / 60.0;
        }
        else
        {
            // Goes through absolute song time, so tempo changes under the clip are followed.
            startBeat = beatAtSeconds (song, clipSeconds + s);
            endBeat = beatAtSeconds (song, clipSeconds + e);
        }

        song.notes[(size_t) slot].push_back (
            { firstSliceKey + (int) k, startBeat, std::max (endBeat - startBeat, 0.02), 1.0f, false });
    }

    auto& clips = song.audioClips[(size_t) track];
    clips.erase (clips.begin() + clipIndex);

    host.choppedOntoLayer (slot);
    return true;
}
