#pragma once
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "pages/SequencerPage.h"

// What of the Sequencer page a user could not read: the controls whose text the fonts of
// their look do not fit into the width they were given (with the text button's side margins of
// 12 % of its width up to 8 px, a label's border, a combo box's arrow), and the controls that overlap
// or leave the page. Each line names the control and what it lacks.
// A control of `mayHide` may be given no width at all.
inline juce::StringArray unreadableControls (SequencerPage& page,
                                            const std::vector<std::pair<juce::Component*, juce::String>>& laterTexts = {},
                                            const std::vector<juce::Component*>& mayHide = {})
{
    juce::StringArray problems;
    auto width = [] (const juce::Font& f, const juce::String& t) { return (int) std::ceil (f.getStringWidthFloat (t)); };
    auto check = [&] (juce::Component& c, const juce::String& text)
    {
        auto& look = c.getLookAndFeel();
        const int w = c.getWidth(), h = c.getHeight();
        int room = w, wanted = 0;
        if (auto* b = dynamic_cast<juce::TextButton*> (&c))
        {
            if ((bool) b->getProperties().getWithDefault ("compact", false))
                return;   // drawn as its icon alone
            wanted = width (look.getTextButtonFont (*b, h), text);
            room = w - 2 * juce::roundToInt (juce::jmin (0.12f * (float) w, 8.0f)) - (b->getProperties().contains ("icon") ? juce::roundToInt (0.44f * (float) h) + 6 : 0);
        }
        else if (auto* l = dynamic_cast<juce::Label*> (&c))
        {
            wanted = width (look.getLabelFont (*l), text);
            room = w - l->getBorderSize().getLeftAndRight();
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            juce::Label inside;
            look.positionComboBoxText (*box, inside);
            wanted = width (look.getComboBoxFont (*box), text);
            room = inside.getWidth() - inside.getBorderSize().getLeftAndRight();
        }
        if (text.isNotEmpty() && wanted > room)
            problems.add (text + ": " + juce::String (room) + " px for " + juce::String (wanted));
    };

    for (auto* c : page.pageComponents())
    {
        if (! c->isVisible() || c == page.shownView()
            || (c->getWidth() == 0 && std::find (mayHide.begin(), mayHide.end(), c) != mayHide.end()))
            continue;
        if (auto* b = dynamic_cast<juce::Button*> (c))
            check (*c, b->getButtonText());
        else if (auto* l = dynamic_cast<juce::Label*> (c))
            check (*c, l->getText());
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            for (int i = 0; i < box->getNumItems(); ++i)
                check (*c, box->getItemText (i));
        else if (auto* s = dynamic_cast<juce::Slider*> (c))
            if (s->getWidth() < s->getTextBoxWidth() + 30)
                problems.add ("a slider: " + juce::String (s->getWidth()) + " px");
        if (! page.getLocalBounds().contains (c->getBounds()))
            problems.add (c->getBounds().toString() + " leaves the page");
    }
    // Texts a control shows at other times (a button's other state).
    for (const auto& [control, text] : laterTexts)
        if (control->isVisible() && control->getWidth() > 0)
            check (*control, text);

    const auto all = page.pageComponents();
    for (size_t i = 1; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[i]->isVisible() && all[j]->isVisible() && all[i]->getBounds().intersects (all[j]->getBounds())
                && ! all[i]->getBounds().isEmpty() && ! all[j]->getBounds().isEmpty())
                problems.add ("overlap at " + all[i]->getBounds().toString() + " and " + all[j]->getBounds().toString());
    return problems;
}
