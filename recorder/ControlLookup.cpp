/*
 * Resolves script names to the components of the host's window, and clicks or locates what it
 * finds. A name is lowercased and then tried against special names, panel prefixes, fixed tables
 * and the host's bindings in a set order, where an earlier match hides later ones. The general
 * search ends in the slider search, and clicking and centring both start from the general search.
 * A name that leads nowhere gives null, false or the caller's fallback point.
 */
#include "recorder/ControlLookup.h"
#include <map>

namespace
{
// The first word of a row is also entered as its own alias, so one lookup serves both: "normalise
// normalize" maps both spellings to "normalise". A word repeated in a later row would take that
// row's canonical name.
std::map<juce::String, juce::String> aliasTable (std::initializer_list<const char*> rows)
{
    // Each row is "canonical alias alias...".
    std::map<juce::String, juce::String> table;
    for (const auto* row : rows)
    {
        const auto words = juce::StringArray::fromTokens (row, " ", "");
        for (const auto& word : words)
            table[word] = words[0];
    }
    return table;
}

// An empty string means "not in the table"; callers test for it before asking the host.
juce::String lookUp (const std::map<juce::String, juce::String>& table, const juce::String& name)
{
    const auto found = table.find (name);
    return found == table.end() ? juce::String() : found->second;
}

// Only the binding's name is lowercased here, so `lowerName` must already be. A binding that
// matches by name but fails `wanted` is passed over, and the search goes on to later ones of the
// same name.
const ControlBinding* bindingNamed (RecorderHost& host, const juce::String& lowerName, bool (*wanted) (const ControlBinding&))
{
    for (const auto& binding : host.bindings())
        if (binding != nullptr && bindingScriptName (*binding).toLowerCase() == lowerName && wanted (*binding))
            return binding.get();
    return nullptr;
}

// Visible with all its parents up to the filmed window, whether or not that is on the screen.
bool visibleInWindow (const juce::Component& c, const juce::Component& window)
{
    // The window's own visibility is not tested. A component outside the window is judged by its
    // whole chain of parents.
    for (auto* p = &c; p != nullptr && p != &window; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

juce::String withoutMasterPrefix (const juce::String& name)
{
    // 7 is the length of "master_": "master_spoolmode" becomes "spoolmode".
    return name.startsWith ("master_") ? name.substring (7) : name;
}
} // namespace

// An explicit script name wins; otherwise the key serves, so a bus binding with key "drive"
// answers to "master_drive".
juce::String bindingScriptName (const ControlBinding& binding)
{
    if (binding.scriptName.isNotEmpty())
        return binding.scriptName;
    return (binding.busFlag ? "master_" : "") + binding.key;
}

juce::String fixedControlName (const juce::String& name)
{
    // Built on the first call and kept. The entries are lower case and the lookup is exact, so
    // callers must lowercase first.
    static const auto table = aliasTable ({
        "sine", "triangle", "saw", "square", "smooth", "normalise normalize", "spline", "library", "sounds", "save",
        "load", "settings", "hold", "addlayer", "new", "resetpage", "layerup", "layerdown", "duplicate", "removelayer",
        "voicetab", "fxtab", "mastertab", "fxbus", "fxorder", "plugins", "mixer", "swing", "scalemenu", "automation",
        "tuningtab", "capturetab", "seqtab", "seqplay", "seqrecord", "soundin", "monitor", "seqloop", "seqclick",
        "follow", "quantise quantize", "clearseq", "arrangeview", "newpattern", "makepattern", "placepattern", "steps",
        "taller", "shorter", "tool", "shortcuts", "undo", "redo", "keys", "roll", "record", "loadrecording",
        "playrecording", "capture", "capturetable", "usesample", "prevframe", "nextframe", "addframe", "deleteframe",
        "recording", "applyscale", "resetkey", "resetkeys", "resettuning", "scale", "tuningpreset", "layout", "editor",
        "scope", "masterscope", "meter", "keyboard" });
    return lookUp (table, name);
}

// "steps" and "swing" are in the table of fixed controls too: the general search returns the fixed
// control for them, the slider search the fixed slider.
juce::String fixedSliderName (const juce::String& name)
{
    static const auto table = aliasTable ({ "basehz reference", "basekey", "transpose", "steps", "keyoffset", "cycles",
                                            "frames", "tempo", "bars length", "patternbars", "frequency drone", "master",
                                            "bend", "mod", "swing" });
    return lookUp (table, name);
}

// Tells "not a row name" (nullopt) from "a row name with no such row" (row -1). "mute3" gives
// column 1, row 2; "solo17" gives column 2, row -1; "layerup" has no digits after the word and
// gives nullopt.
std::optional<LayerRowName> layerRowName (const juce::String& name)
{
    static const char* const words[] = { "layer", "mute", "solo" };
    for (int column = 0; column < 3; ++column)
    {
        const juce::String word (words[column]);
        const auto number = name.substring (word.length());
        if (name.startsWith (word) && number.isNotEmpty() && number.containsOnly ("0123456789"))
        {
            const int n = number.getIntValue();
            // The length limit also turns away padded or very long numbers, such as "layer001",
            // whatever value they parse to.
            return LayerRowName { column, n >= 1 && n <= 16 && number.length() <= 2 ? n - 1 : -1 };
        }
    }
    return std::nullopt;
}

// Takes the name with "fxorder_" already cut off. "up1" to "up11" and "down1" to "down11" pass;
// "up", "up0" and "down12" do not.
bool isFxOrderControlName (const juce::String& rest)
{
    if (rest == "reset" || rest == "close")
        return true;
    for (const auto* word : { "up", "down" })
        if (rest.startsWith (word))
        {
            const auto number = rest.substring (juce::String (word).length());
            return number.isNotEmpty() && number.length() <= 2 && number.containsOnly ("0123456789")
                   && number.getIntValue() >= 1 && number.getIntValue() <= 11;
        }
    return false;
}

juce::Component* findControlByName (RecorderHost& host, const juce::String& rawName)
{
    const auto name = rawName.toLowerCase();
    // The exact name must be caught before the test below, which it would also satisfy.
    if (name == "spool")
        return host.fixedControl ("spool");
    // Unlike the prefixes below, a miss here lets the search go on, so a fixed control or binding
    // with "spool" in its name can still be found.
    if (name.contains ("spool"))
        if (auto* found = host.panelControl (ScriptPanel::spool, withoutMasterPrefix (name)))
            return found;

    // The prefixes of the panels: what their lookups do not know ends the search.
    if (name.startsWith ("sound:"))
        return host.panelControl (ScriptPanel::sounds, name.substring (6));
    if (name.startsWith ("lib:"))
        return host.panelControl (ScriptPanel::library, name.substring (4));
    // The panel gets the whole name, prefix included, as the mixer does; the sounds and library
    // panels get only the remainder.
    if (name.startsWith ("fxorder_"))
        return isFxOrderControlName (name.substring (8)) ? host.panelControl (ScriptPanel::fxOrder, name) : nullptr;
    if (name.startsWith ("mix_"))
        return host.panelControl (ScriptPanel::mixer, name);

    if (const auto fixed = fixedControlName (name); fixed.isNotEmpty())
        return host.fixedControl (fixed);

    // A row number out of range ends the search with null, so "layer17" never reaches the
    // bindings.
    if (const auto row = layerRowName (name))
        return row->row < 0 ? nullptr : host.layerRowControl (row->row, row->column);

    // Any kind of binding will do here, whereas the slider and combo box searches accept only
    // bindings that hold their kind.
    if (const auto* binding = bindingNamed (host, name, [] (const ControlBinding&) { return true; }))
        return binding->control();

    return findSliderByName (host, name);
}

juce::Slider* findSliderByName (RecorderHost& host, const juce::String& rawName)
{
    const auto name = rawName.toLowerCase();
    // The cast gives null when the mixer control of that name is not a slider, and the search ends
    // there.
    if (name.startsWith ("mix_"))
        return dynamic_cast<juce::Slider*> (host.panelControl (ScriptPanel::mixer, name));
    if (const auto fixed = fixedSliderName (name); fixed.isNotEmpty())
        return host.fixedSlider (fixed);
    if (name.contains ("spool"))
        if (auto* found = dynamic_cast<juce::Slider*> (host.panelControl (ScriptPanel::spool, withoutMasterPrefix (name))))
            return found;
    if (const auto* binding = bindingNamed (host, name, [] (const ControlBinding& b) { return b.slider != nullptr; }))
        return binding->slider.get();
    return nullptr;
}

juce::ComboBox* findComboBoxByName (RecorderHost& host, const juce::String& rawName)
{
    const auto name = rawName.toLowerCase();
    static const juce::StringArray fixed { "scale", "scaleroot", "chord", "tuningpreset", "layout", "grid",
                                           "pattern", "tool", "fxbus", "autolane" };
    if (fixed.contains (name))
        return host.fixedComboBox (name);
    if (name.startsWith ("mix_"))
        return dynamic_cast<juce::ComboBox*> (host.panelControl (ScriptPanel::mixer, name));
    // Only these two exact names go to the spool panel; no "master_" prefix is removed here.
    if (name == "spoolpresets" || name == "spoolmode")
        return dynamic_cast<juce::ComboBox*> (host.panelControl (ScriptPanel::spool, name));
    if (const auto* binding = bindingNamed (host, name, [] (const ControlBinding& b) { return b.comboBox != nullptr; }))
        return binding->comboBox.get();
    return nullptr;
}

// True means the click was carried out. False covers an unknown name, a control that is not a
// button, one that is disabled or hidden, and the names refused below.
bool clickControlByName (RecorderHost& host, const juce::String& rawName)
{
    const auto name = rawName.toLowerCase();
    if (name == "hold")
    {
        auto* toggle = dynamic_cast<juce::Button*> (host.fixedControl ("hold"));
        if (toggle == nullptr)
            return false;
        // The state is flipped silently and the host is then told the new state directly. This
        // path returns before the enabled and visible checks that other buttons go through.
        toggle->setToggleState (! toggle->getToggleState(), juce::dontSendNotification);
        host.setHoldFrequency (toggle->getToggleState());
        return true;
    }
    if (name == "save" || name == "load" || name == "settings")
        return false;

    auto* button = dynamic_cast<juce::Button*> (findControlByName (host, name));
    if (button == nullptr || ! button->isEnabled() || ! visibleInWindow (*button, host.window()))
        return false;

    if (dynamic_cast<juce::ToggleButton*> (button) != nullptr)
    {
        // The synchronous notification runs the button's click handlers before this returns.
        // Leaving here keeps onClick from running a second time below.
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
        return true;
    }
    // The state must flip before onClick runs, so that the handler reads the new state, as it
    // would after a mouse click.
    if (button->getClickingTogglesState())
        button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
    if (button->onClick)
        button->onClick();
    return true;
}

// The centre is in the filmed window's coordinates. Visibility is not checked, so a hidden control
// still yields a point.
juce::Point<float> controlCentre (RecorderHost& host, const juce::String& name, juce::Point<float> otherwise)
{
    auto* control = findControlByName (host, name);
    if (control == nullptr)
        return otherwise;
    return host.window().getLocalArea (control, control->getLocalBounds()).toFloat().getCentre();
}

// The point is in the coordinates of the slider's parent, because getBounds() is;
// sliderThumbInWindow converts it further.
juce::Point<float> sliderThumbPoint (const juce::Slider& slider)
{
    const auto b = slider.getBounds().toFloat();
    using S = juce::Slider;
    const auto style = slider.getSliderStyle();
    // Rotary styles give a fixed point whatever the value: with y 100 and height 80 it lies at 100
    // + (80 - 16) / 2 = 132.
    if (style == S::Rotary || style == S::RotaryHorizontalDrag || style == S::RotaryVerticalDrag
        || style == S::RotaryHorizontalVerticalDrag)
        return { b.getX() + b.getWidth() / 2.0f, b.getY() + (b.getHeight() - 16.0f) / 2.0f };

    const bool positioned = style == S::LinearHorizontal || style == S::LinearVertical || style == S::LinearBar
                            || style == S::LinearBarVertical || style == S::TwoValueHorizontal
                            || style == S::TwoValueVertical || style == S::ThreeValueHorizontal
                            || style == S::ThreeValueVertical;
    // The position is relative to the slider itself, hence the added x or y below. Styles not
    // listed above have no position along a track and fall back to 0, the left edge at half
    // height.
    const float pos = positioned ? slider.getPositionOfValue (slider.getValue()) : 0.0f;
    const bool vertical = style == S::LinearVertical || style == S::LinearBarVertical || style == S::TwoValueVertical
                          || style == S::ThreeValueVertical;
    return vertical ? juce::Point<float> { b.getX() + b.getWidth() / 2.0f, b.getY() + pos }
                    : juce::Point<float> { b.getX() + pos, b.getY() + b.getHeight() / 2.0f };
}

juce::Point<float> sliderThumbInWindow (RecorderHost& host, const juce::Slider& slider)
{
    const auto inParent = sliderThumbPoint (slider);
    auto* parent = slider.getParentComponent();
    // Directly inside the window, the parent's coordinates are already the window's. A slider
    // without a parent has nothing to convert from.
    if (parent == nullptr || parent == &host.window())
        return inParent;
    return host.window().getLocalPoint (parent, inParent);
}
