#include "model/Automation.h"
#include "model/TempoMap.h"
#include "tests/support/AllocationCounter.h"
#include <gtest/gtest.h>

// What the song player and the automation player call per block must not allocate.
TEST (SongAudioThread, TempoAndLaneLookupsAllocateNothing)
{
    Song s;
    s.tempos = { { 4.0, 90.0 }, { 8.0, 140.0 } };
    s.lanes[0].push_back ({ "cutoff", { { 0, 200 }, { 8, 4000 } } });
    s.lanes[0].push_back ({ "dist_on", { { 0, 0 }, { 4, 1 } } });
    automatableParameters(); // built once on the message thread

    double sum = 0.0;
    AllocationCounter counter;
    for (double beat = 0.0; beat < 12.0; beat += 0.25)
    {
        sum += secondsAtBeat (s, beat) + beatAtSeconds (s, beat) + bpmAtBeat (s, beat) + nextTempoChange (s, beat);
        for (auto& lane : s.lanes[0])
            if (const auto* row = findAutomatableParameter (lane.param))
                sum += laneValueAt (lane, beat, row->stepped);
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (sum, 0.0);
}
