#include "app/ChoiceTooltipWindow.h"
#include "editors/ControlWidths.h"

namespace
{
// The framework's own tooltip period, and how long the mouse rests before a tip shows.
constexpr int tipLookMs = 123;
constexpr int tipDelayMs = 700;

// The timers behind the tooltip window's and the desktop's looks. Both are private bases
// of their classes; the casts reach them as the standard allows for such bases.
juce::Timer& tipTimer (juce::TooltipWindow& tip) { return *(juce::Timer*) &tip; }
const juce::Timer& tipTimer (const juce::TooltipWindow& tip) { return *(const juce::Timer*) &tip; }
juce::Timer& desktopMousePoll() { return *(juce::Timer*) &juce::Desktop::getInstance(); }
} // namespace

// A global mouse listener: every mouse event of the program's windows comes through it.
class ChoiceTooltipWindow::Rest : private juce::MouseListener, private juce::Timer
{
public:
    Rest (juce::TooltipWindow& w, int ms) : window (w), restAfterMs (ms)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        startTimer (restAfterMs);
    }

    ~Rest() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    }

private:
    juce::TooltipWindow& window;
    const int restAfterMs;

    void moved()
    {
        // The desktop's poll starts again on its own with every event it hands out.
        if (! tipTimer (window).isTimerRunning())
            tipTimer (window).startTimer (tipLookMs);
        startTimer (restAfterMs);
    }

    void timerCallback() override
    {
        // A menu or dialog follows the mouse through the desktop's poll: rest after it.
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
            || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;
        stopTimer();
        tipTimer (window).stopTimer();
        desktopMousePoll().stopTimer();
    }

    void mouseEnter (const juce::MouseEvent&) override { moved(); }
    void mouseExit (const juce::MouseEvent&) override { moved(); }
    void mouseMove (const juce::MouseEvent&) override { moved(); }
    void mouseDown (const juce::MouseEvent&) override { moved(); }
    void mouseDrag (const juce::MouseEvent&) override { moved(); }
    void mouseUp (const juce::MouseEvent&) override { moved(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { moved(); }
};

ChoiceTooltipWindow::ChoiceTooltipWindow (int restAfterMs) : juce::TooltipWindow (nullptr, tipDelayMs)
{
    // The looks go on until a tip due has had time to show.
    if (tipTimer (*this).isTimerRunning())
        rest = std::make_unique<Rest> (*this, juce::jmax (restAfterMs, tipDelayMs + 3 * tipLookMs));
}

ChoiceTooltipWindow::~ChoiceTooltipWindow() = default;

bool ChoiceTooltipWindow::looksForTheMouse() const
{
    return tipTimer (*this).isTimerRunning() || desktopMousePoll().isTimerRunning();
}

juce::String ChoiceTooltipWindow::tipWithWholeChoice (juce::ComboBox& box)
{
    const auto tip = box.getTooltip();
    const auto choice = box.getText();
    if (neededWidthFor (box, choice, box.getHeight()) <= box.getWidth())
        return tip;
    return tip.isEmpty() ? choice : choice + "\n\n" + tip;
}

juce::String ChoiceTooltipWindow::getTipFor (juce::Component& c)
{
    // Under the mouse is the box or the label inside it that shows its text.
    auto* box = dynamic_cast<juce::ComboBox*> (&c);
    if (box == nullptr)
        box = dynamic_cast<juce::ComboBox*> (c.getParentComponent());
    if (box == nullptr)
        return juce::TooltipWindow::getTipFor (c);

    // Tips show as the framework shows them: for the program in front, no button held.
    if (! juce::Process::isForegroundProcess() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    return tipWithWholeChoice (*box);
}
