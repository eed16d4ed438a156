/*
 * Drives a step list by hand with chosen frame lengths and compares the order and values of its
 * callbacks with a written log. Time left over when a step ends flows into the next step within
 * the same frame, so one advance may start and end several. The easing curve is checked on its own
 * at the end.
 */
#include <gtest/gtest.h>
#include "recorder/CursorOverlay.h"
#include "recorder/RecorderStep.h"

namespace
{
// A step list whose callbacks write what they were called with into one log.
struct LoggedSteps
{
    RecorderStepList list;
    juce::StringArray log;

    void add (double duration, const juce::String& name)
    {
        RecorderStep step;
        step.duration = duration;
        // The callbacks hold a pointer to this object, so it must stay where it is once a step has
        // been added.
        step.onStart = [this, name] { log.add (name + " start"); };
        step.onProgress = [this, name] (double t) { log.add (name + " " + juce::String (t, 3)); };
        step.onEnd = [this, name] { log.add (name + " end"); };
        list.steps.push_back (std::move (step));
    }
};
} // namespace

TEST (RecorderSteps, StepsAdvanceFrameByFrame)
{
    struct Case
    {
        const char* what;
        std::vector<double> durations;
        std::vector<double> frames;
        const char* log;
    };
    // In the third case 0.02 and 0.03 use up half of the 0.1 frame; the other 0.05 goes to the 0.4
    // step, giving progress 0.05 / 0.4 = 0.125.
    const Case cases[] = {
        { "a zero-length step starts, reaches 1 and ends in one frame", { 0.0 }, { 0.1 }, "a start|a 1.000|a end" },
        { "remaining exactly dt ends it, and the next starts with progress 0", { 0.1, 0.5 }, { 0.1 },
          "a start|a 1.000|a end|b start|b 0.000" },
        { "several steps end in one frame", { 0.02, 0.03, 0.4 }, { 0.1 },
          "a start|a 1.000|a end|b start|b 1.000|b end|c start|c 0.125" },
        { "a long step gets its progress every frame", { 0.4 }, { 0.1, 0.1, 0.2 },
          "a start|a 0.250|a 0.500|a 1.000|a end" },
        { "nothing after the last step", { 0.1 }, { 0.1, 0.1 }, "a start|a 1.000|a end" },
    };
    for (const auto& c : cases)
    {
        LoggedSteps steps;
        char name = 'a';
        for (auto d : c.durations)
            steps.add (d, juce::String::charToString (name++));
        for (auto dt : c.frames)
            advanceRecorderSteps (steps.list, dt);
        EXPECT_EQ (steps.log.joinIntoString ("|"), juce::String (c.log)) << c.what;
    }
}

TEST (RecorderSteps, EmptyCallbacksAreSkipped)
{
    RecorderStepList list;
    list.steps.resize (3);
    list.steps[1].duration = 0.5;
    advanceRecorderSteps (list, 0.2);
    EXPECT_EQ (list.stepIndex, 1u);
    // The middle step has 0.3 left of its 0.5, so 0.4 ends it and the empty step after it too.
    advanceRecorderSteps (list, 0.4);
    EXPECT_TRUE (list.finished());
}

TEST (RecorderSteps, SmoothStepStartsAndEndsAtRest)
{
    // Input outside 0 to 1 is clamped, so overshooting progress can't carry a value past its end.
    // Between them the curve is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_EQ (smoothStep (-1.0), 0.0);
    EXPECT_EQ (smoothStep (0.0), 0.0);
    EXPECT_DOUBLE_EQ (smoothStep (0.5), 0.5);
    EXPECT_DOUBLE_EQ (smoothStep (0.25), 0.15625);
    EXPECT_EQ (smoothStep (1.0), 1.0);
    EXPECT_EQ (smoothStep (3.0), 1.0);
}
