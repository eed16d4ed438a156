#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <utility>
#include <vector>

class Spool;

// The moving picture of the Spool's tape: a loop running round four rollers, the level
// recorded on each stretch, the dropouts, the splice, the record and play heads and two
// lines of status. It reads the Spool of the chain shown through its callbacks and
// changes nothing. While shown it repaints itself from a 33 ms timer (its panel tells it
// when the panel is shown or hidden, by visibilityChanged); the clock it
// measures the rollers' turn with can be replaced (tests).
class TapeView : public juce::Component, private juce::Timer
{
public:
    TapeView();
    ~TapeView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<Spool*()> getSpool;
    std::function<double (const juce::String&)> getParam;
    std::function<bool()> isHeld;

    // What lies behind the view's rounded corners: the Spool panel's background. The view
    // paints it itself so that it is opaque and its animation repaints nothing else.
    juce::Colour cornerColour { 0xff1c1f25 };

    // Milliseconds; the framework's high-resolution counter unless replaced.
    std::function<double()> clockMs;

    // A point of the drawn loop by phase (0 to 1, wrapping), and the outward normal there.
    juce::Point<float> pointAt (float phase) const;
    juce::Point<float> normalAt (float phase) const;

    // One animation step: turns the rollers by the time since the last step (at most
    // 0.1 s) while the Spool is on, and repaints the view.
    void tick();

    float getSpinAngle() const noexcept { return spinAngle; }
    const std::vector<juce::Point<float>>& getLoopPoints() const noexcept { return loopPoints; }
    const juce::Point<float>* getRollerCentres() const noexcept { return rollerCentres; }
    float getRollerSize() const noexcept { return rollerSize; }

    // Whether heads this far apart along the loop (a fraction of it) are drawn pushed apart.
    static bool headsTooClose (float gap) noexcept;

    // The two status lines for a Spool's mode, sync, division, slice length, the seconds
    // of tape or window shown, and speed.
    static std::pair<juce::String, juce::String> statusLines (double mode, double sync, double division,
                                                               double sliceMs, double shownSeconds, double speed);

private:
    void timerCallback() override { tick(); }
    double param (const char* key) const { return getParam ? getParam (key) : 0.0; }

    // A line across the tape, from centre - normal * reach to centre + normal * reach. Along
    // the loop's straight sides it is an upright rectangle, which fills far faster than a
    // stroked path. In the corners the lines are gathered into one path per corner and
    // step of opacity (0.05), filled after the loop, so a frame fills a few small paths
    // instead of a hundred.
    static constexpr float opacityStep = 0.05f;
    static constexpr int opacitySteps = 21;   // 0, 0.05 ... 1
    void drawMark (juce::Graphics&, juce::Colour, juce::Point<float> centre, juce::Point<float> normal, float reach, float thickness);
    void fillCornerMarks (juce::Graphics&, juce::Colour);
    juce::Path cornerMarks[4][opacitySteps];

    // The background, the roller discs and the tape band change only with the layout and
    // with whether the tape runs: they are drawn once into an opaque picture that each
    // frame copies.
    void paintStill (juce::Graphics&, bool running);
    juce::Image still;
    int stillState = -1;   // -1 none yet, 0 not running, 1 running
    float stillScale = 0.0f;

    std::vector<juce::Point<float>> loopPoints;
    juce::Path tapeStroke;   // the tape band along the loop, made once per layout
    juce::Point<float> rollerCentres[4];
    float rollerSize = 10.0f;
    float spinAngle = 0.0f;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeView)
};
