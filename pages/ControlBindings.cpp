/*
 * Builds knobs, choice boxes and toggles and keeps them in step with the settings in both
 * directions. A moved control's callback runs setParameterFromControl(), which takes the undo step
 * and writes to the edited layer or the selected bus; refreshBoundControls() reads the settings
 * back into the controls. The updatingControls flag keeps the two ways apart, since a control's
 * callback does nothing while it is set. Bindings and groups sit behind unique_ptr because
 * callbacks, groups and mouse listeners hold their addresses while the lists grow.
 */
#include "pages/ControlBindings.h"
#include "engine/SoundEngine.h"
#include "model/Automation.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/Song.h"
#include "pages/SoundUndo.h"
#include <cmath>

// A knob's right-click opens its menu; other buttons go on to the slider.
class ControlBindings::KnobClicks : public juce::MouseListener
{
public:
    KnobClicks (ControlBindings& owner, const ControlBinding& binding) : owner (owner), binding (binding) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown() && binding.slider != nullptr)
            owner.showKnobMenu (binding);
    }

private:
    ControlBindings& owner;
    const ControlBinding& binding;
};

ControlBindings::ControlBindings (Host& h, juce::Component& p) : host (h), parent (p) {}

ControlBindings::~ControlBindings()
{
    // Members are destroyed in reverse order, so knobClicks goes before the sliders; the listeners
    // come off first so that no slider keeps a pointer to a deleted one. Removing a listener that
    // a slider never had does nothing.
    for (size_t i = 0; i < knobClicks.size(); ++i)
        for (auto& b : controlBindings)
            if (b->slider != nullptr)
                b->slider->removeMouseListener (knobClicks[i].get());
}

KnobGroup& ControlBindings::addGroupHeading (int page, int row, const juce::String& name)
{
    auto group = std::make_unique<KnobGroup>();
    group->page = page;
    group->heading.setText (name.toUpperCase(), juce::dontSendNotification);
    group->heading.setFont (juce::Font (11.0f, juce::Font::bold));
    group->heading.setColour (juce::Label::textColourId, juce::Colour (0xb2d3d3d3));
    parent.addAndMakeVisible (group->heading);
    auto& ref = *group;
    // Page and row are clamped to the table, so row 5 lands in row 2, while group->page keeps the
    // number as given.
    pageGroupRows[(size_t) juce::jlimit (0, numPages - 1, page)][(size_t) juce::jlimit (0, 2, row)].push_back (&ref);
    knobGroups.push_back (std::move (group));
    return ref;
}

ControlBinding& ControlBindings::addControlBinding (KnobGroup& group, const juce::String& key)
{
    auto binding = std::make_unique<ControlBinding>();
    binding->key = key;
    binding->page = group.page;
    // Page 2 alone addresses a bus. Its "eq_on" gets the script name "master_eq_on", so find() can
    // tell it from the layer setting with the same key.
    binding->busFlag = group.page == 2;
    binding->scriptName = binding->busFlag ? "master_" + key : key;
    controlBindings.push_back (std::move (binding));
    return *controlBindings.back();
}

ControlBinding& ControlBindings::makeKnob (KnobGroup& group, const juce::String& key, const juce::String& labelText,
                                           double minimum, double maximum, double step, double midpoint)
{
    auto& b = addControlBinding (group, key);
    b.slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    auto& s = *b.slider;
    s.setTextBoxIsEditable (true);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 16);
    s.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff59c3ff));
    s.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff3a404a));
    s.setRange (minimum, maximum, step);
    if (midpoint > 0.0 && maximum > minimum)
    {
        const double proportion = (midpoint - minimum) / (maximum - minimum);
        // The slider raises a value's proportion of the range to the skew, so this skew brings the
        // midpoint to 0.5. For 20 to 2000 with midpoint 150 the proportion is 130 / 1980 = 0.066
        // and the skew about 0.25. A midpoint at or beyond either end is ignored, as its logarithm
        // would be zero or undefined.
        if (proportion > 0.0 && proportion < 1.0)
            s.setSkewFactor (std::log (0.5) / std::log (proportion), false);
    }
    s.setPopupMenuEnabled (false);
    auto* binding = &b;
    s.onValueChange = [this, binding] {
        if (! updatingControls)
            setParameterFromControl (*binding, binding->slider->getValue());
    };
    knobClicks.push_back (std::make_unique<KnobClicks> (*this, b));
    // False leaves out the slider's child components, so a right-click in its text box does not
    // open the knob menu.
    s.addMouseListener (knobClicks.back().get(), false);
    parent.addAndMakeVisible (s);

    b.label.setText (labelText, juce::dontSendNotification);
    b.label.setJustificationType (juce::Justification::centred);
    b.label.setFont (juce::Font (12.0f));
    b.label.setMinimumHorizontalScale (0.55f);
    b.label.setBorderSize ({ 1, 1, 1, 1 });
    parent.addAndMakeVisible (b.label);
    group.controls.push_back (&b);
    return b;
}

ControlBinding& ControlBindings::addChoiceControl (KnobGroup& group, const juce::String& key,
                                                   const juce::String& labelText, const juce::StringArray& items)
{
    auto& b = addControlBinding (group, key);
    b.comboBox = std::make_unique<juce::ComboBox>();
    // Item ids start at 1 because a combo box uses 0 for no selection; the setting is the id minus
    // 1, so the first item writes 0.
    b.comboBox->addItemList (items, 1);
    auto* binding = &b;
    b.comboBox->onChange = [this, binding] {
        if (! updatingControls)
            setParameterFromControl (*binding, binding->comboBox->getSelectedId() - 1);
    };
    parent.addAndMakeVisible (*b.comboBox);
    b.label.setText (labelText, juce::dontSendNotification);
    b.label.setJustificationType (juce::Justification::centred);
    b.label.setFont (juce::Font (12.0f));
    parent.addAndMakeVisible (b.label);
    group.controls.push_back (&b);
    return b;
}

ControlBinding& ControlBindings::addToggleControl (KnobGroup& group, const juce::String& key)
{
    auto& b = addControlBinding (group, key);
    b.toggle = std::make_unique<juce::ToggleButton> (group.heading.getText());
    b.toggle->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff59c3ff));
    auto* binding = &b;
    b.toggle->onClick = [this, binding] {
        if (! updatingControls)
            setParameterFromControl (*binding, binding->toggle->getToggleState() ? 1.0 : 0.0);
    };
    parent.addAndMakeVisible (*b.toggle);
    // The toggle is kept out of group.controls, so it adds nothing to the group's rowWeight().
    group.toggle = &b;
    return b;
}

void ControlBindings::setParameterFromControl (ControlBinding& binding, double value)
{
    // The undo step comes before the write, so that it can still see the old value. The "@master"
    // suffix keeps a bus edit's undo key apart from a layer edit of the same setting.
    host.pushSoundUndo (binding.busFlag ? binding.key + "@master" : binding.key);
    auto& engine = host.soundEngine();
    const auto key = binding.key.toRawUTF8();
    if (binding.busFlag)
        setEffectParam (busEffects (engine, host.selectedBus()), key, value);
    else
    {
        setLayerParam (engine.layer (juce::jlimit (0, SoundEngine::numSlots - 1, host.editedLayer())), key, value);
        host.recordAutomationPoint (host.editedLayer(), binding.key, value);
    }
    // This follows the write, so the host reads the new source when it switches the tools.
    if (binding.key == "source")
        host.refreshSourceControls();
}

double ControlBindings::getBoundParameter (const ControlBinding& binding) const
{
    auto& engine = host.soundEngine();
    const auto key = binding.key.toRawUTF8();
    if (binding.busFlag)
        return getEffectParam (busEffects (engine, host.selectedBus()), key);
    return getLayerParam (engine.layer (juce::jlimit (0, SoundEngine::numSlots - 1, host.editedLayer())), key);
}

void ControlBindings::refreshBoundControls (bool buses)
{
    // The setter puts back the flag's earlier value on return, so a caller that had already set it
    // keeps it set. It also covers boundControlsRefreshed() below, so controls the host changes
    // there write nothing back through these callbacks.
    const juce::ScopedValueSetter<bool> filling (updatingControls, true);
    for (auto& b : controlBindings)
    {
        if (b->busFlag != buses)
            continue;
        const double value = getBoundParameter (*b);
        if (b->slider != nullptr)
            b->slider->setValue (value, juce::dontSendNotification);
        else if (b->comboBox != nullptr)
            b->comboBox->setSelectedId ((int) std::lround (value) + 1, juce::dontSendNotification);
        else if (b->toggle != nullptr)
            b->toggle->setToggleState (value > 0.5, juce::dontSendNotification);
    }
    host.boundControlsRefreshed (buses);
}

ControlBinding* ControlBindings::find (const juce::String& scriptName) const
{
    for (auto& b : controlBindings)
        if (b->scriptName == scriptName)
            return b.get();
    return nullptr;
}

int ControlBindings::linkTarget (const ControlBinding& binding, bool& effect) const
{
    effect = binding.busFlag || binding.page == 1 || binding.page == 2;
    // Buses are stored as negative numbers, bus 0 as -1 and bus 3 as -4, so they cannot collide
    // with layer indices, which count from 0.
    return binding.busFlag ? ~host.selectedBus() : host.editedLayer();
}

juce::PopupMenu ControlBindings::knobMenu (const ControlBinding& binding, int& target, bool& effect, int& controller) const
{
    juce::PopupMenu menu;
    // A binding without a knob returns here with target, effect and controller left as the caller
    // set them.
    if (binding.slider == nullptr)
        return menu;
    target = linkTarget (binding, effect);
    controller = -1;
    // If several links match the knob, the last one in the song is the one offered for unlinking.
    for (const auto& link : host.currentSong().midiLinks)
        if (link.track == target && link.param == binding.key)
            controller = link.cc;

    menu.addSectionHeader (binding.label.getText());
    menu.addItem (1, "Link to a MIDI controller: move a knob on it now");
    if (controller >= 0)
        menu.addItem (2, "Unlink it from controller " + juce::String (controller));
    if (! binding.busFlag && findAutomatableParameter (binding.key) != nullptr)
    {
        menu.addSeparator();
        menu.addItem (3, "Automate it (a lane under the song)");
    }
    return menu;
}

void ControlBindings::showKnobMenu (const ControlBinding& binding)
{
    int target = 0, controller = -1;
    bool effect = false;
    auto menu = knobMenu (binding, target, effect, controller);
    const auto mouse = juce::Desktop::getMousePosition();
    juce::Component::SafePointer<juce::Component> guard (&parent);
    const auto* bindingPtr = &binding;
    // The menu returns at once and its callback runs later, so target, effect and controller are
    // captured as they were on opening; choosing another layer meanwhile does not redirect the
    // choice. The guard drops the choice if the parent component has gone, and item 0 means the
    // menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }),
                        [this, guard, bindingPtr, target, effect, controller] (int item) {
                            if (guard != nullptr && item > 0)
                                host.knobMenuChosen (item, target, *bindingPtr, effect, controller);
                        });
}
