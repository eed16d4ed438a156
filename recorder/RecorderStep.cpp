#include "recorder/RecorderStep.h"

double RecorderStepList::totalDuration() const noexcept
{
    double total = 0.0;
    for (const auto& step : steps)
        total += step.duration;
    return total;
}

void advanceRecorderSteps (RecorderStepList& list, double dt)
{
    while (list.stepIndex < list.steps.size())
    {
        // A callback may append nothing but may read the list, so the step is looked up anew.
        auto& step = list.steps[list.stepIndex];
        if (! list.stepStarted)
        {
            if (step.onStart)
                step.onStart();
            list.stepStarted = true;
            list.stepElapsed = 0.0;
        }

        // A step whose remaining time equals the frame's ends in it, even when adding up
        // frame times left it a rounding error short.
        const double remaining = step.duration - list.stepElapsed;
        if (remaining > dt + 1e-9)
        {
            list.stepElapsed += dt;
            if (step.onProgress)
                step.onProgress (list.stepElapsed / step.duration);
            return;
        }

        dt -= remaining;
        if (step.onProgress)
            step.onProgress (1.0);
        if (step.onEnd)
            step.onEnd();
        ++list.stepIndex;
        list.stepStarted = false;
    }
}
