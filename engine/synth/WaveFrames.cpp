/*
 * Builds each new wavetable in a private WaveFrames and hands it over whole, so code still holding
 * the earlier snapshot keeps a consistent table. Inserting, replacing and removing start from a
 * copy of the current table, while the two make functions start from an empty one. The load and
 * the publish are separate steps: two edits running at once could both start from the same table,
 * and the later publish would drop the other's change.
 */
#include "engine/synth/WaveFrames.h"
#include "model/WaveShapes.h"
#include <algorithm>

namespace
{
// The current wavetable as an editable copy that shares every set; an empty table when
// nothing has been published yet.
WaveFrames copyOfCurrent (const WaveFrameHolder& holder)
{
    if (auto current = holder.load())
        return *current;
    return {};
}

void publishCopy (WaveFrameHolder& holder, WaveFrames&& frames)
{
    // Moving hands the vectors' storage to the shared record, so publishing copies no frame; the
    // caller's frames are spent afterwards.
    holder.publish (std::make_shared<WaveFrames> (std::move (frames)));
}
} // namespace

int waveFrameCount (const WaveFrameHolder& holder)
{
    auto current = holder.load();
    return current != nullptr ? (int) current->frames.size() : 0;
}

std::vector<WaveFrame> copyWaveFrames (const WaveFrameHolder& holder)
{
    // The local pointer keeps the table alive while its frames are copied, even if another is
    // published meanwhile.
    if (auto current = holder.load())
        return current->frames;
    return {};
}

WaveFrame copyWaveFrame (const WaveFrameHolder& holder, int index)
{
    auto current = holder.load();
    if (current == nullptr || current->frames.empty())
        return makeSineFrame(); // nothing published: the frame a new layer starts with

    const int count = (int) current->frames.size();
    return current->frames[(size_t) std::clamp (index, 0, count - 1)];
}

void removeWaveFrame (WaveFrameHolder& holder, int index)
{
    auto frames = copyOfCurrent (holder);
    const int count = (int) frames.frames.size();
    // This also stops an empty table, for which the clamp below would get an upper bound of -1.
    if (count < 2)
        return;

    const int at = std::clamp (index, 0, count - 1);
    frames.frames.erase (frames.frames.begin() + at);
    frames.sets.erase (frames.sets.begin() + at);
    publishCopy (holder, std::move (frames));
}

void insertWaveFrame (WaveFrameHolder& holder, int index, const WaveFrame& frame)
{
    auto frames = copyOfCurrent (holder);
    const int count = (int) frames.frames.size();
    if (count >= maxWaveFrames)
        return;

    // The upper bound is count, not count - 1, so appending is possible: with 3 frames, index 9
    // becomes 3 and index -2 becomes 0.
    const int at = std::clamp (index, 0, count);
    frames.frames.insert (frames.frames.begin() + at, frame);
    frames.sets.insert (frames.sets.begin() + at, bandLimitFrame (frame));
    publishCopy (holder, std::move (frames));
}

void replaceWaveFrame (WaveFrameHolder& holder, int index, const WaveFrame& frame)
{
    auto frames = copyOfCurrent (holder);
    const int count = (int) frames.frames.size();

    if (count == 0)
    {
        // Nothing to overwrite yet: the frame becomes the whole table, never an empty one.
        frames.frames.push_back (frame);
        frames.sets.push_back (bandLimitFrame (frame));
    }
    else
    {
        const auto at = (size_t) std::clamp (index, 0, count - 1);
        frames.frames[at] = frame;
        frames.sets[at] = bandLimitFrame (frame);
    }

    publishCopy (holder, std::move (frames));
}

void makeWaveFrames (WaveFrameHolder& holder, const std::vector<float>& samples)
{
    // Integer division drops a partial frame: 5000 samples give 2 frames and leave the last 904
    // unused.
    const int count = std::min ((int) (samples.size() / (size_t) waveFrameSize), maxWaveFrames);
    if (count < 1)
        return;

    WaveFrames frames;
    frames.frames.resize ((size_t) count);
    frames.sets.reserve ((size_t) count);

    for (int f = 0; f < count; ++f)
    {
        std::copy_n (samples.begin() + (ptrdiff_t) f * waveFrameSize, waveFrameSize, frames.frames[(size_t) f].begin());
        frames.sets.push_back (bandLimitFrame (frames.frames[(size_t) f]));
    }

    publishCopy (holder, std::move (frames));
}

void makeDefaultWaveFrames (WaveFrameHolder& holder)
{
    WaveFrames frames;
    frames.frames.push_back (makeSineFrame());
    frames.sets.push_back (bandLimitFrame (frames.frames.front()));
    publishCopy (holder, std::move (frames));
}
