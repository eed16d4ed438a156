#include "engine/playback/SongPlayer.h"
#include "model/AudioData.h"
#include "model/TempoMap.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double edge = 1.0e-9;   // beats: boundary tolerance
// Samples: a beat that lies on a sample within rounding noise counts as on it, so that
// positions summed block after block never push an event one sample late or make a
// segment one sample long past its boundary.
constexpr double sampleTolerance = 1.0e-6;

// The sample of a segment at which beat x falls, kept inside the segment.
inline int offsetInSegment (double x, double pos, double bps, int length) noexcept
{
    if (length <= 1)   // a segment of one sample (a loop one sample long) has one place
        return 0;
    const double s = std::trunc ((x - pos) / bps + sampleTolerance);
    if (! (s > 0.0))
        return 0;
    if (s >= (double) (length - 1))
        return length - 1;
    return (int) s;
}

// The first element not below x in a sorted array, as std::lower_bound finds it, looked
// for from `hint` (where the answer was last time, kept up to date): playback moves
// forward a little each segment, so the answer is usually a step or two away.
inline size_t lowerBoundNear (const std::vector<double>& v, double x, size_t& hint) noexcept
{
    size_t i = std::min (hint, v.size());
    if (i > 0 && ! (v[i - 1] < x))
    {
        i = (size_t) (std::lower_bound (v.begin(), v.begin() + (long) i, x) - v.begin());
    }
    else
    {
        for (int steps = 0; i < v.size() && v[i] < x; ++i)
            if (++steps == 8)
            {
                i = (size_t) (std::lower_bound (v.begin() + (long) i, v.end(), x) - v.begin());
                break;
            }
    }
    hint = i;
    return i;
}

// A three-byte message takes its time stamp, its size and its bytes in a MidiBuffer.
constexpr int shortMessageBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;
// Room kept back from note-ons for a note-off of every key of a track.
constexpr int noteOffReserve = 128 * shortMessageBytes;

// Adds a message unless the track buffer's reserved storage is used up; note-ons leave
// room for the note-offs of all keys, so every note that went out also stops. Returns
// whether it was added. `lastOffset` is the latest time in the buffer (-1 when empty):
// a message at or after it goes at the end, where MidiBuffer::addEvent would put it
// after walking every message before it, so a block full of messages costs no more
// than its messages.
inline bool addShortMessage (juce::MidiBuffer& buffer, int& lastOffset, juce::uint8 status, int key, int value,
                             int offset) noexcept
{
    const bool isNoteOff = (status & 0xf0) == 0x80;
    const int limit = SongPlayer::trackMidiBytes - (isNoteOff ? 0 : noteOffReserve);
    if (buffer.data.size() + shortMessageBytes > limit)
        return false;
    if (offset < lastOffset)
    {
        const juce::uint8 bytes[3] = { status, (juce::uint8) (key & 127), (juce::uint8) value };
        buffer.addEvent (bytes, 3, offset);
        return true;
    }
    // The buffer's own layout of one message: time, size, bytes (each byte stored by
    // itself: copying them from a small array just written stalls on every message).
    auto& data = buffer.data;
    const int at = data.size();
    data.insertMultiple (at, 0, shortMessageBytes);
    auto* d = data.begin() + at;
    juce::writeUnaligned<juce::int32> (d, offset);
    juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) 3);
    d += sizeof (juce::int32) + sizeof (juce::uint16);
    d[0] = status;
    d[1] = (juce::uint8) (key & 127);
    d[2] = (juce::uint8) value;
    lastOffset = offset;
    return true;
}

// Whether the buffer has no room left for another note-on (addShortMessage would refuse it).
inline bool noteOnsFull (const juce::MidiBuffer& buffer) noexcept
{
    return buffer.data.size() + shortMessageBytes > SongPlayer::trackMidiBytes - noteOffReserve;
}

// The glide byte of a slide: its length in seconds at the base tempo, at 2 s per 127.
inline int slideGlideByte (double length, double baseBpm) noexcept
{
    const double g = (double) std::lround (length * 60.0 / baseBpm * 0.5 * 127.0);
    return (int) juce::jlimit (1.0, 127.0, g);
}

inline int noteVelocityByte (float velocity) noexcept
{
    const double v = std::nearbyint ((double) velocity * 127.0);   // ties to even
    return (int) juce::jlimit (0.0, 127.0, v);
}

// Whether the song's loop plays as a loop at this rate. A loop whose ends meet (within
// 1e-6 beat) is off, and so is one shorter than one sample at the tempo where it starts:
// it could not come round even once per sample, looks like a loop of no length on screen,
// and played as a loop it would hold the playhead on one spot, striking its notes again on
// every sample. Like the loop of no length, it is played through.
bool loopComesRound (const Song& song, double rate) noexcept
{
    const double length = song.loopEnd - song.loopStart;
    if (! (length > sameTimeTolerance))
        return false;
    const double oneSample = bpmAtBeat (song, song.loopStart) / 60.0 / rate;
    return length >= oneSample * (1.0 - sampleTolerance);
}

// Captures the live note messages of the block for the record track (audio thread).
void captureLiveNotes (SongPlayer& p, const juce::MidiBuffer& live, double bps, bool loopActive,
                       double loopStart, double loopEnd) noexcept
{
    const int track = p.recordTrack.load();
    for (const auto meta : live)
    {
        if (meta.numBytes < 3)
            continue;
        const juce::uint8 status = meta.data[0];
        const int kind = status & 0xf0;
        if (kind != 0x80 && kind != 0x90)
            continue;
        if ((status & 0x0f) == 15)   // channel 16: audition notes are never recorded
            continue;

        double beat = p.position + meta.samplePosition * bps;
        if (loopActive && beat >= loopEnd)
            beat -= loopEnd - loopStart;

        RecordedMidiEvent e;
        e.note = meta.data[1];
        e.velocity = (float) meta.data[2] / 127.0f;
        e.beat = beat;
        e.noteOn = kind == 0x90 && meta.data[2] > 0;
        e.track = track;

        const auto scope = p.recordQueue.write (1);
        if (scope.blockSize1 > 0)
            p.recordEvents[(size_t) scope.startIndex1] = e;
        else if (scope.blockSize2 > 0)
            p.recordEvents[(size_t) scope.startIndex2] = e;
        // a full queue loses the event
    }
}
} // namespace

bool noteIsStruckAgain (const std::vector<Note>& notes, const Note& note) noexcept
{
    if (note.slide)
        return false;
    const int key = note.pitch & 127;
    const double end = note.start + note.length;
    for (const auto& other : notes)
        if (! other.slide && (other.pitch & 127) == key && other.start > note.start + sameTimeTolerance
            && other.start < end)
            return true;
    return false;
}

std::shared_ptr<const PlaybackIndex> makePlaybackIndex (std::shared_ptr<const Song> song)
{
    auto index = std::make_shared<PlaybackIndex>();
    for (size_t t = 0; t < (size_t) Song::numTracks; ++t)
    {
        const auto& notes = song->notes[t];
        std::vector<int> byStart (notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
            byStart[i] = (int) i;
        std::vector<int> byEnd = byStart;
        std::stable_sort (byStart.begin(), byStart.end(),
                          [&] (int a, int b) { return notes[(size_t) a].start < notes[(size_t) b].start; });
        auto endOf = [&] (int i) { return notes[(size_t) i].start + notes[(size_t) i].length; };
        std::stable_sort (byEnd.begin(), byEnd.end(), [&] (int a, int b) { return endOf (a) < endOf (b); });

        // In start order, the first later start on a key decides whether the note before
        // it on that key is struck again.
        std::vector<bool> struckAgain (notes.size(), false);
        std::array<std::vector<int>, 128> waiting; // notes of each key not yet followed by a later start
        for (const int i : byStart)
        {
            const auto& note = notes[(size_t) i];
            if (note.slide)
                continue;
            auto& before = waiting[(size_t) (note.pitch & 127)];
            auto still = before.begin();
            for (const int b : before)
            {
                const auto& earlier = notes[(size_t) b];
                if (note.start > earlier.start + sameTimeTolerance)
                    struckAgain[(size_t) b] = note.start < endOf (b);
                else
                    *still++ = b; // starts with it: the next later start decides
            }
            before.erase (still, before.end());
            before.push_back (i);
        }

        auto entryOf = [&] (int i)
        {
            const Note& n = notes[(size_t) i];
            return PlaybackIndex::Entry { n.start, n.length, n.pitch, n.slide, (juce::uint8) noteVelocityByte (n.velocity),
                                          (bool) struckAgain[(size_t) i] };
        };
        for (const int i : byStart)
        {
            index->starts[t].push_back (notes[(size_t) i].start);
            index->byStart[t].push_back (entryOf (i));
        }
        for (const int i : byEnd)
        {
            index->ends[t].push_back (endOf (i));
            index->byEnd[t].push_back (entryOf (i));
        }

        for (const auto& lane : song->lanes[t])
        {
            LaneTarget target;
            if (resolveLaneTarget (lane, target))
                index->lanes[t].push_back (target);
        }
    }
    index->tempo = makeTempoTable (*song);
    index->song = std::move (song);
    return index;
}

void publishPlaybackSong (SongPlayer& player, Song song)
{
    publishPlaybackSong (player, std::make_shared<Song> (std::move (song)));
}

void publishPlaybackSong (SongPlayer& player, std::shared_ptr<Song> song)
{
    // The index goes first: a block that finds the new index with the old song looks
    // at the song again (renderSongBlock) and finds both new.
    player.songIndex.publish (song != nullptr ? makePlaybackIndex (song) : nullptr);
    player.song.publish (std::move (song));
}

// audio thread
void allNotesOff (SongPlayer& p, juce::MidiBuffer* tracks, int sampleOffset) noexcept
{
    for (int t = 0; t < SongPlayer::numTracks; ++t)
    {
        if (! p.anySounding[t])
            continue;
        for (int key = 0; key < 128; ++key)
            if (p.sounding[t][key])
            {
                addShortMessage (tracks[t], p.lastEventOffset[t], 0x80, key, 0, sampleOffset);
                p.sounding[t][key] = false;
            }
        p.anySounding[t] = false;
    }
}

// audio thread
void renderSongBlock (SongPlayer& p, const juce::MidiBuffer& live, juce::MidiBuffer* tracks, int n,
                      double rate) noexcept
{
    for (int t = 0; t < SongPlayer::numTracks; ++t)
    {
        tracks[t].clear();
        p.lastEventOffset[t] = -1;
    }
    p.markCount = 0;
    p.segmentCount = 0;

    // The index serves only the song it was made for. It is published just before its
    // song, so an index newer than the song means the song is being published now: the
    // second look finds it.
    std::shared_ptr<Song> songPtr = p.song.load();
    std::shared_ptr<const PlaybackIndex> indexPtr = p.songIndex.load();
    if (indexPtr != nullptr && indexPtr->song != songPtr)
        songPtr = p.song.load();
    if (indexPtr != nullptr && indexPtr->song != songPtr)
        indexPtr = nullptr;

    if (songPtr == nullptr || ! p.playing.load())
    {
        if (p.started)
        {
            allNotesOff (p, tracks, 0);
            p.started = false;
        }
        return;
    }
    const Song& song = *songPtr;
    const PlaybackIndex* index = indexPtr.get();

    if (! p.started)
    {
        p.position = p.windowStart = p.startBeat.load();
        p.started = true;
    }

    const double firstTempo = bpmAtBeat (song, p.position);
    p.tempoNow.store (firstTempo);
    p.beatsPerSample = firstTempo / 60.0 / rate;
    p.sampleRate = rate;
    p.songPlaying = songPtr;   // the previous song stays held by the holder's retired list
    p.indexPlaying = std::move (indexPtr);

    const bool loopActive = song.loop && loopComesRound (song, rate);
    const double songEnd = song.playLength > 0.0 ? song.playLength : (double) song.bars * (double) song.beatsPerBar;
    const int beatsPerBar = juce::jmax (1, song.beatsPerBar);

    if (p.recording.load())
        captureLiveNotes (p, live, p.beatsPerSample, loopActive, song.loopStart, song.loopEnd);

    if (p.position >= songEnd - edge && ! (loopActive && song.loopEnd > p.position))
    {
        allNotesOff (p, tracks, 0);
        p.position = p.windowStart = (loopActive && songEnd > song.loopStart) ? song.loopStart : 0.0;
    }

    int done = 0;
    while (done < n)
    {
        const double pos = p.position;
        const double bps = bpmAtBeat (song, pos) / 60.0 / rate;
        const double nextChange = nextTempoChange (song, pos);
        const double boundary = (loopActive && song.loopEnd > pos) ? song.loopEnd : songEnd;
        const double segmentEnd = juce::jmin (nextChange, boundary);

        const double steps = std::ceil ((segmentEnd - pos) / bps - sampleTolerance);
        const int length = steps >= (double) (n - done) ? n - done : juce::jmax (1, (int) steps);
        const double endBeat = pos + length * bps;

        if (p.segmentCount < SongPlayer::maxSegments)
            p.segments[p.segmentCount++] = { done, length, pos, bps };

        // Both edges of the note window sit 1e-9 beat early, so that a note up to 1e-9
        // before a window's start belongs to it and consecutive windows still meet
        // exactly: a note just before a block edge can never be sent by both blocks.
        const double windowLow = p.windowStart - edge;
        const double windowHigh = juce::jmin (segmentEnd, endBeat) - edge;
        auto offsetOf = [&] (double x) noexcept { return done + offsetInSegment (x, pos, bps, length); };

        for (int t = 0; t < SongPlayer::numTracks; ++t)
        {
            const auto& notes = song.notes[(size_t) t];
            if (notes.empty())
                continue;
            auto& out = tracks[t];
            // Note-offs and short notes act only on sounding keys: a track with none
            // sounding and no room for a note-on has nothing to do in this segment.
            if (! p.anySounding[t] && noteOnsFull (out))
                continue;
            int& lastOffset = p.lastEventOffset[t];
            bool* sounding = p.sounding[t];

            // A note whose key is struck again before it ends leaves the key to the later note.
            auto struckAgain = [&] (const auto& note) noexcept
            {
                if constexpr (std::is_same_v<std::decay_t<decltype (note)>, PlaybackIndex::Entry>)
                    return note.struckAgain;
                else
                    return noteIsStruckAgain (notes, note);
            };
            auto noteOff = [&] (const auto& note) noexcept
            {
                if (note.slide)
                    return;
                const double e = note.start + note.length;
                const int key = note.pitch & 127;
                if (pos <= e && e < endBeat && sounding[key] && ! struckAgain (note))
                {
                    addShortMessage (out, lastOffset, 0x80, key, 0, offsetOf (e));
                    sounding[key] = false;
                }
            };
            auto noteOn = [&] (const auto& note, int velocityByte) noexcept
            {
                if (note.start < windowLow || note.start >= windowHigh)
                    return;
                const int key = note.pitch & 127;
                if (note.slide)
                {
                    addShortMessage (out, lastOffset, 0x9e, key, slideGlideByte (note.length, song.bpm), offsetOf (note.start));
                }
                else
                {
                    if (addShortMessage (out, lastOffset, 0x90, key, velocityByte, offsetOf (note.start)))
                        sounding[key] = p.anySounding[t] = true;
                }
            };
            auto shortNote = [&] (const auto& note) noexcept
            {
                if (note.slide || note.start < windowLow || note.start >= windowHigh)
                    return;
                const double e = note.start + note.length;
                const int key = note.pitch & 127;
                if (e < endBeat && sounding[key] && ! struckAgain (note))
                {
                    addShortMessage (out, lastOffset, 0x80, key, 0, offsetOf (e));
                    sounding[key] = false;
                }
            };

            if (index != nullptr)
            {
                // Only the notes whose times fall into the segment, found from where the
                // last segment's were (binary search after a jump).
                const auto& ends = index->ends[(size_t) t];
                const auto& byEnd = index->byEnd[(size_t) t];
                size_t endsFrom = lowerBoundNear (ends, pos, p.endCursor[t]);
                size_t endsTo = endsFrom;
                for (; endsTo < ends.size() && ends[endsTo] < endBeat; ++endsTo)
                    noteOff (byEnd[endsTo]);

                const auto& starts = index->starts[(size_t) t];
                const auto& byStart = index->byStart[(size_t) t];
                const size_t first = lowerBoundNear (starts, windowLow, p.startCursor[t]);
                size_t windowEnd = first;
                const size_t last = lowerBoundNear (starts, windowHigh, windowEnd);
                // A track whose buffer has no room left for a note-on takes none, and
                // a window in which no note ends has no short notes: a loop a sample or
                // two long, which comes round on every sample or two, costs little once full.
                for (size_t i = first; i < last && ! noteOnsFull (out); ++i)
                    noteOn (byStart[i], byStart[i].velocity);
                if (lowerBoundNear (ends, windowLow, endsFrom) != endsTo)
                    for (size_t i = first; i < last; ++i)
                        shortNote (byStart[i]);
            }
            else
            {
                // Note-offs of notes that began earlier, note-ons in the window (slides
                // carry their glide time), then notes that start and end in the segment.
                for (const auto& note : notes)
                    noteOff (note);
                for (const auto& note : notes)
                    noteOn (note, noteVelocityByte (note.velocity));
                for (const auto& note : notes)
                    shortNote (note);
            }
        }

        // Metronome marks on whole beats.
        for (double beat = std::ceil (p.windowStart - edge); beat < windowHigh && p.markCount < SongPlayer::maxMarks;
             beat += 1.0)
        {
            p.markOffsets[p.markCount] = offsetOf (beat);
            p.markIsBar[p.markCount] = std::fmod (beat, (double) beatsPerBar) < sameTimeTolerance;
            ++p.markCount;
        }

        done += length;
        p.windowStart = (nextChange > pos && endBeat >= nextChange - edge) ? nextChange : endBeat;

        if (loopActive && song.loopEnd > pos && endBeat >= song.loopEnd - edge)
        {
            allNotesOff (p, tracks, juce::jmax (done - 1, 0));
            p.windowStart = song.loopStart;
            // The overshoot carries over, kept inside the loop even where a tempo change
            // inside a loop of a sample or two makes it longer than the loop.
            p.position = song.loopStart + std::fmod (endBeat - song.loopEnd, song.loopEnd - song.loopStart);
        }
        else if (endBeat >= songEnd - edge)
        {
            allNotesOff (p, tracks, juce::jmax (done - 1, 0));
            if (p.recording.load())
            {
                p.position = p.windowStart = 0.0;
            }
            else
            {
                p.playing.store (false);
                p.started = false;
                p.position = endBeat;
                break;
            }
        }
        else
        {
            p.position = endBeat;
        }
    }

    p.playhead.store (p.position);
}

// audio thread
void renderMetronome (SongPlayer& p, juce::AudioBuffer<float>& output, int start, int n, double rate) noexcept
{
    if (! p.metronome.load())
    {
        p.clickRemaining = 0;
        return;
    }

    const int clickLength = (int) (rate * 0.03);
    const int channels = output.getNumChannels();
    int nextMark = 0;
    for (int j = 0; j < n; ++j)
    {
        while (nextMark < p.markCount && p.markOffsets[nextMark] < j)
            ++nextMark;
        if (nextMark < p.markCount && p.markOffsets[nextMark] == j)
        {
            p.clickFrequency = p.markIsBar[nextMark] ? 1600.0 : 1000.0;
            p.clickRemaining = clickLength;
            p.clickPhase = 0.0;
            ++nextMark;
        }
        if (p.clickRemaining > 0)
        {
            const float s = (float) std::sin (p.clickPhase);
            p.clickPhase += p.clickFrequency * juce::MathConstants<double>::twoPi / rate;
            const float fall = (float) p.clickRemaining / (float) clickLength;
            const float value = s * 0.25f * fall * fall;
            for (int c = 0; c < channels; ++c)
                output.getWritePointer (c)[start + j] += value;
            --p.clickRemaining;
        }
    }
}

// audio thread
void renderAudioClips (SongPlayer& p, int track, float* left, float* right, int chunkStart, int chunkLength) noexcept
{
    if (p.segmentCount == 0 || p.songPlaying == nullptr || track < 0 || track >= SongPlayer::numTracks)
        return;
    const Song& song = *p.songPlaying;
    const auto& clips = song.audioClips[(size_t) track];
    if (clips.empty())
        return;

    const double sr = p.sampleRate;
    const double ramp = sr * 0.002;
    // Song times through the index's tempo table when the song has one.
    const TempoTable* tempo = p.indexPlaying != nullptr ? &p.indexPlaying->tempo : nullptr;
    auto secondsAt = [&] (double beat) noexcept { return tempo != nullptr ? secondsAtBeat (*tempo, beat) : secondsAtBeat (song, beat); };
    auto beatAt = [&] (double seconds) noexcept { return tempo != nullptr ? beatAtSeconds (*tempo, seconds) : beatAtSeconds (song, seconds); };

    for (int s = 0; s < p.segmentCount; ++s)
    {
        const auto& seg = p.segments[s];
        const int lo = juce::jmax (seg.offset, chunkStart);
        const int hi = juce::jmin (seg.offset + seg.length, chunkStart + chunkLength);
        if (lo >= hi)
            continue;
        const double pos = seg.startBeat;
        const double bps = seg.beatsPerSample;

        for (const auto& clip : clips)
        {
            if (clip.sound == nullptr || ! (clip.length > 0.0))
                continue;

            const bool followsTempo = clip.stretch && clip.sourceBpm > 0.0;
            double ratio = 1.0, endBeat;
            if (followsTempo)
            {
                ratio = bpmAtBeat (song, pos) / clip.sourceBpm;
                endBeat = clip.start + clip.length * clip.sourceBpm / 60.0;
            }
            else
            {
                endBeat = beatAt (secondsAt (clip.start) + clip.length);
            }

            const double w = (clip.start - pos) / bps + seg.offset;
            const double b = (endBeat - pos) / bps + seg.offset;
            if (! std::isfinite (w) || ! std::isfinite (b))   // a broken start, length or tempo
                continue;
            // Compared before they become ints: a clip far from the block has no int sample.
            const double firstSample = juce::jmax ((double) lo, std::ceil (w - edge));
            const double lastSample = juce::jmin ((double) hi, std::ceil (b - edge));
            if (! (firstSample < lastSample))
                continue;
            const int first = (int) firstSample;
            const int last = (int) lastSample;

            const AudioData* source = clip.sound.get();
            double readRate = source->sampleRate;
            if (clip.stretch && clip.stretched != nullptr && std::abs (clip.stretchedRatio - ratio) <= 1.0e-6)
            {
                source = clip.stretched.get();
                readRate = source->sampleRate / ratio;
            }
            const int sourceLength = source->buffer.getNumSamples();
            const int sourceChannels = source->buffer.getNumChannels();
            if (sourceChannels == 0 || sourceLength < 2)
                continue;
            const float* src0 = source->buffer.getReadPointer (0);
            const float* src1 = source->buffer.getReadPointer (sourceChannels > 1 ? 1 : 0);

            const double firstBeat = pos + (first - seg.offset) * bps;
            double time, step;
            if (followsTempo)
            {
                time = (firstBeat - clip.start) * 60.0 / clip.sourceBpm;
                step = bps * 60.0 / clip.sourceBpm;
            }
            else
            {
                time = secondsAt (firstBeat) - secondsAt (clip.start);
                step = 1.0 / sr;
            }
            time += clip.offset;

            const double fadeIn = clip.fadeIn, fadeOut = clip.fadeOut;
            const double clipEnd = clip.offset + clip.length;
            for (int j = first; j < last; ++j, time += step)
            {
                const double at = time * readRate;
                const double whole = std::floor (at);
                if (! (whole >= 0.0 && whole + 1.0 < (double) sourceLength))   // NaN reads nothing too
                    continue;
                const int index = (int) whole;
                const float frac = (float) (at - whole);

                double g = juce::jlimit (0.0, 1.0, juce::jmin (b - j, j - w) / ramp);
                if (fadeIn > 0.0 && (time - clip.offset) < fadeIn)
                    g *= juce::jmax ((time - clip.offset) / fadeIn, 0.0);
                if (fadeOut > 0.0 && (clipEnd - time) < fadeOut)
                    g *= juce::jmax ((clipEnd - time) / fadeOut, 0.0);
                const float gain = (float) g * clip.gain;

                left[j - chunkStart] += (src0[index] + (src0[index + 1] - src0[index]) * frac) * gain;
                right[j - chunkStart] += (src1[index] + (src1[index + 1] - src1[index]) * frac) * gain;
            }
        }
    }
}

int readRecordedEvents (SongPlayer& p, RecordedMidiEvent* out, int maxEvents) noexcept
{
    const int count = juce::jmin (maxEvents, p.recordQueue.getNumReady());
    if (count <= 0)
        return 0;
    const auto scope = p.recordQueue.read (count);
    int written = 0;
    for (int i = 0; i < scope.blockSize1; ++i)
        out[written++] = p.recordEvents[(size_t) (scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)
        out[written++] = p.recordEvents[(size_t) (scope.startIndex2 + i)];
    return written;
}
