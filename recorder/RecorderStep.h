#pragma once
#include <cstddef>
#include <functional>
#include <vector>

// One timed piece of a demo script. Any callback may be empty and is then skipped.
struct RecorderStep
{
    double duration = 0.0;                      // seconds; 0 is allowed
    std::function<void()> onStart;              // once, when the step becomes current
    std::function<void (double)> onProgress;    // every frame it is current; exactly 1.0 when it ends
    std::function<void()> onEnd;                // once, after onProgress (1.0)
};

// The script's steps in order and where the run stands in them.
struct RecorderStepList
{
    std::vector<RecorderStep> steps;
    std::size_t stepIndex = 0;   // the number of steps once all have ended
    bool stepStarted = false;    // the current step's onStart has run
    double stepElapsed = 0.0;    // seconds spent inside the current step

    double totalDuration() const noexcept;
    bool finished() const noexcept { return stepIndex >= steps.size(); }
};

// Moves the steps on by dt seconds: steps that end within dt end (several may start and end
// in one call), and the step after one that ended starts with the rest of dt.
void advanceRecorderSteps (RecorderStepList& list, double dt);
