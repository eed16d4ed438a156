#pragma once
#include <atomic>

// The song position that everything rendering sound may look at: whoever renders the
// engine stores all three once per block, right after the song player ran and before
// the layers render; the Spool's chop mode and hosted plugins read them.
struct SongClock
{
    std::atomic<double> tempo { 120.0 };       // beats per minute
    std::atomic<double> playheadBeat { 0.0 };  // beat at the start of the block
    std::atomic<bool> playing { false };       // whether the song plays at the start of the block

    // Stores all three (audio thread).
    void store (double bpm, double beat, bool isPlaying) noexcept
    {
        tempo.store (bpm);
        playheadBeat.store (beat);
        playing.store (isPlaying);
    }
};

// The one process-wide clock.
inline SongClock songClock;
