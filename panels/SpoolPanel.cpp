/*
 * Shows the tape effect's parameters as knobs and switches and lays them out for one of two modes,
 * Chop or Tape loop. Controls write through setParam and are read back through getParam by
 * refreshFromParams(); hold, clear and reseed go straight to atomics in the effect's parameters
 * instead. All knobs are created once, in the constructor, and groupRows() says which of them the
 * current mode shows. When mode or sync changes, refreshFromParams() updates `chopMode` and
 * `inTime` and calls resized(), which places the wanted knobs, hides the others and records the
 * group areas for paint().
 */
#include "panels/SpoolPanel.h"
#include "panels/PanelColours.h"
#include "panels/SpoolPresetProperties.h"
#include "engine/spool/SpoolParams.h"
#include "editors/ControlWidths.h"
#include <cmath>

namespace
{
juce::String withoutMasterPrefix (const juce::String& id)
{
    // The prefix is 7 characters long, so "master_spool_mix" becomes "spool_mix"; ids without it
    // pass through unchanged.
    return id.startsWith ("master_") ? id.substring (7) : id;
}

// The division index of a typed name; "1/8" for anything that is not one of the six.
double divisionFromText (const juce::String& text)
{
    // Spaces around the typed name are forgiven, letter case is not. The fallback, 2, is also the
    // slider's default.
    const auto trimmed = text.trim();
    for (int i = 0; i < 6; ++i)
        if (trimmed == spoolDivisionName (i))
            return i;
    return 2;
}
} // namespace

SpoolPanel::SpoolPanel()
{
    // Titles start hidden; resized() shows as many as the mode has groups.
    for (auto& title : groupTitles)
    {
        title.setFont (juce::Font (11.0f, juce::Font::bold));
        title.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3).withAlpha (0.7f));
        addChildComponent (title);
    }

    onSwitch.setColour (juce::ToggleButton::tickColourId, PanelColours::accent);
    onSwitch.setTooltip ("Spool on or off. It plays after the delay, before the reverb");

    // The numbers are minimum, maximum, step, default and the value at the middle of the knob's
    // travel, where 0 means an even scale. A new knob also needs its key in groupRows(), or it
    // stays hidden.
    addSlider ("spool_division", "Slice", 0, 5, 1, 2, 0, "How long a slice is, in time with the song's tempo");
    addSlider ("spool_slicems", "Slice ms", 20, 1000, 1, 150, 150, "How long a slice is, in milliseconds");
    addSlider ("spool_chance", "Chance", 0, 1, 0.01, 0.3, 0, "How often a slice is chopped: 0 never, 1 every slice");
    addSlider ("spool_repeats", "Repeats", 0, 1, 0.01, 0.5, 0, "Stutter: a chopped slice played up to 4 times, and cut into 2 or 4 small repeats");
    addSlider ("spool_shuffle", "Shuffle", 0, 1, 0.01, 0.3, 0, "How often a chop plays a slice from further back (as far as Window) instead of the one just gone");
    addSlider ("spool_reverse", "Reverse", 0, 1, 0.01, 0.2, 0, "How often a chop plays backwards");
    addSlider ("spool_octave", "Octave", 0, 1, 0.01, 0.15, 0, "How often a chop is an octave up or down");
    addSlider ("spool_warp", "Warp", 0, 1, 0.01, 0, 0, "The tape speed swooping slower and faster at random, up to an octave either way: the music drags behind and catches up");
    addSlider ("spool_length", "Length s", 0.25, 8, 0.01, 2, 1.414, "Tape loop: how much tape is in the loop. Chop: how far back a shuffled slice can come from");
    addSlider ("spool_gap", "Head gap", 0.05, 1, 0.01, 1, 0, "How far behind the record head the play head is, as a part of the loop: shorter, the first echo comes sooner");
    addSlider ("spool_feedback", "Feedback", 0, 1.1, 0.01, 0.85, 0, "How much of the last pass is left each time round. Over 1 it grows, held back only by saturation and wear");
    addSlider ("spool_splice", "Splice", 0, 1, 0.01, 0.3, 0, "The seam where the loop was taped together: a dip and a tick once a turn");
    addSlider ("spool_input", "Input dB", -60, 12, 0.1, 0, 0, "How hard the sound goes onto the tape: harder drives it into saturation");
    addSlider ("spool_drive", "Drive", 0, 1, 0.01, 0.25, 0, "Tape saturation");
    addSlider ("spool_wear", "Wear", 0, 1, 0.01, 0.3, 0, "A worn tape: darker and thinner");
    addSlider ("spool_damage", "Damage", 0, 1, 0.01, 0.15, 0, "Dropouts where the oxide is gone");
    addSlider ("spool_hiss", "Hiss", 0, 1, 0.01, 0.2, 0.25, "Tape noise");
    addSlider ("spool_speed", "Speed", 0.25, 2, 0.01, 1, 1, "The motor's speed: lower and slower, or higher and faster");
    addSlider ("spool_wow", "Wow %", 0, 3, 0.01, 0.4, 0.75, "Slow wobble in speed, so the pitch drifts");
    addSlider ("spool_wowrate", "Wow Hz", 0.1, 3, 0.01, 0.6, 0.55, "How fast the wow goes");
    addSlider ("spool_flutter", "Flutter %", 0, 0.6, 0.001, 0.1, 0.15, "Fast uneven jitter in speed");
    addSlider ("spool_tension", "Tension", 0, 1, 0.01, 0.1, 0, "Slack tape snagging on the guide posts: sudden hiccups in speed");
    addSlider ("spool_width", "Width", 0, 1, 0.01, 0.2, 0, "How differently the left and right tracks wobble, hiss and drop out");
    addSlider ("spool_mix", "Mix", 0, 1, 0.01, 1, 0, "The music as it comes in, to the tape. Chop at 1: only the tape, nothing doubled");
    addSlider ("spool_output", "Output dB", -24, 12, 0.1, 0, 0, "The level coming out");

    // knobOf() gives null for an unknown key and is not checked here, so the key must match one
    // added above. The value is rounded and limited to 0 to 5 before it is used as an index of a
    // name. updateText() is needed because a new text function does not redraw the box by itself.
    auto& division = knobOf ("spool_division")->slider;
    division.textFromValueFunction = [] (double v) { return juce::String (spoolDivisionName (juce::jlimit (0, 5, (int) std::lround (v)))); };
    division.valueFromTextFunction = divisionFromText;
    division.updateText();
    auto& input = knobOf ("spool_input")->slider;
    // Only the wording changes: at the bottom of the range the box reads "off", while the value
    // sent is still -60.
    input.textFromValueFunction = [] (double v) { return v <= -59.9 ? juce::String ("off") : juce::String (v, 1); };
    input.updateText();

    // Must follow the text functions above, since the default is written the way the knob shows
    // it: a division's name and not "2".
    for (auto& knob : knobs)
        knob->slider.setTooltip (knob->slider.getTooltip() + "  (double-click: " + knob->slider.getTextFromValue (knob->defaultValue) + ")");

    onSwitch.onClick = [this] {
        if (! refreshing && setParam)
            setParam ("spool_on", onSwitch.getToggleState() ? 1.0 : 0.0);
    };

    modeBox.addItem ("Chop", 1);
    modeBox.addItem ("Tape loop", 2);
    modeBox.setTooltip ("Chop: the music off a warped tape, cut into slices that stutter, shuffle, reverse and change octave. "
                        "Tape loop: a loop of tape recording over itself, each pass more worn");
    // Item ids 1 and 2 stand for parameter values 0 and 1. The refresh afterwards reads the value
    // back and, if the mode really changed, swaps the knobs.
    modeBox.onChange = [this] {
        if (! refreshing && setParam)
            setParam ("spool_mode", modeBox.getSelectedId() - 1);
        refreshFromParams();
    };

    inTimeSwitch.setColour (juce::ToggleButton::tickColourId, PanelColours::accent);
    inTimeSwitch.setTooltip ("Slices in time with the song's tempo (beat divisions), or free (milliseconds)");
    inTimeSwitch.onClick = [this] {
        if (! refreshing && setParam)
            setParam ("spool_sync", inTimeSwitch.getToggleState() ? 1.0 : 0.0);
        refreshFromParams();
    };

    presetBox.setTextWhenNothingSelected ("Presets...");
    presetBox.addItemList (spoolPresetNames(), 1);
    presetBox.setTooltip ("Starting points. Choosing one switches Spool on");
    presetBox.onChange = [this] { presetChosen(); };

    holdButton.setClickingTogglesState (true);
    holdButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff8a4b16));
    holdButton.setTooltip ("Freeze the tape: Chop keeps cutting up what is on it while the music carries on; "
                           "Tape loop plays the loop as it is, over and over");
    // The button has already toggled when onClick runs, so its state is the new one. Hold is
    // written to the atomic directly, which is why refreshFromParams() reads it from there and not
    // through getParam.
    holdButton.onClick = [this] {
        if (getEffectParams)
            getEffectParams().spoolHold.exchange (holdButton.getToggleState() ? 1 : 0);
    };
    clearButton.setTooltip ("Wipe the tape");
    // Each click adds one to a counter instead of setting a flag, so the panel has nothing to
    // reset and two quick clicks stay two requests. Reseed works the same way.
    clearButton.onClick = [this] {
        if (getEffectParams)
            getEffectParams().spoolClearRequests.fetch_add (1);
    };
    reseedButton.setTooltip ("New places for the tape loop's dropouts");
    reseedButton.onClick = [this] {
        if (getEffectParams)
            getEffectParams().spoolReseedRequests.fetch_add (1);
    };
    closeButton.setTooltip ("Back to the wave and the scopes (Spool keeps playing)");
    closeButton.onClick = [this] { if (onClose) onClose(); };

    // The tape view asks through the panel at each call, so the owner may set the panel's
    // callbacks after construction. Until then it gets a null pointer, 0 and "not held".
    tape.getSpool = [this] { return getSpool ? getSpool() : nullptr; };
    tape.getParam = [this] (const juce::String& key) { return getParam ? getParam (key) : 0.0; };
    tape.isHeld = [this] { return getEffectParams && getEffectParams().spoolHold.load() != 0; };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &onSwitch, &modeBox, &presetBox, &holdButton,
                                                                        &clearButton, &reseedButton, &closeButton, &tape })
        addAndMakeVisible (c);
    // Left hidden here because only Chop has slices to time; resized() decides.
    addChildComponent (inTimeSwitch);
}

SpoolPanel::~SpoolPanel() = default;

// Creates one knob with its label, both hidden until resized() places them. `skewMid` is the value
// wanted at half travel, or 0 for a linear knob; it must lie strictly between min and max for the
// logarithms to work.
void SpoolPanel::addSlider (const char* key, const char* label, double min, double max, double step, double defaultValue,
                            double skewMid, const char* tooltip)
{
    auto knob = std::make_unique<Knob>();
    knob->key = key;
    knob->defaultValue = defaultValue;
    auto& s = knob->slider;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 16);
    s.setColour (juce::Slider::rotarySliderFillColourId, PanelColours::accent);
    s.setColour (juce::Slider::rotarySliderOutlineColourId, PanelColours::outline);
    s.setRange (min, max, step);
    if (skewMid > 0.0)
        s.setSkewFactor (std::log (0.5) / std::log ((skewMid - min) / (max - min)), false);
    s.setDoubleClickReturnValue (true, defaultValue);
    s.setTooltip (tooltip);
    // Captures the bare Knob pointer. It stays valid when `knobs` grows, because the vector moves
    // the unique_ptrs and not the knobs they own.
    s.onValueChange = [this, k = knob.get()] {
        if (! refreshing && setParam)
            setParam (k->key, k->slider.getValue());
    };
    knob->label.setText (label, juce::dontSendNotification);
    knob->label.setJustificationType (juce::Justification::centred);
    knob->label.setFont (juce::Font (12.0f));
    knob->label.setMinimumHorizontalScale (0.55f);
    addChildComponent (knob->slider);
    addChildComponent (knob->label);
    knobs.push_back (std::move (knob));
}

// A linear search that returns null for an unknown key; letter case counts.
SpoolPanel::Knob* SpoolPanel::knobOf (const juce::String& key) const
{
    for (auto& knob : knobs)
        if (knob->key == key)
            return knob.get();
    return nullptr;
}

juce::Slider* SpoolPanel::findSlider (const juce::String& id)
{
    auto* knob = knobOf (withoutMasterPrefix (id));
    return knob != nullptr ? &knob->slider : nullptr;
}

// Some controls answer to two spellings, with and without the underscore. Anything not in the
// table is tried as a slider key, so null means that neither knows it. Unlike the sounds panel's
// lookup, this one is case-sensitive.
juce::Component* SpoolPanel::findControl (const juce::String& id)
{
    const auto name = withoutMasterPrefix (id);
    const std::pair<const char*, juce::Component*> names[] = {
        { "spool_on", &onSwitch }, { "spool_sync", &inTimeSwitch }, { "spoolsync", &inTimeSwitch },
        { "spoolmode", &modeBox }, { "spool_mode", &modeBox }, { "spoolhold", &holdButton },
        { "spoolclear", &clearButton }, { "spoolreseed", &reseedButton }, { "spoolclose", &closeButton },
        { "spoolpresets", &presetBox }, { "spooltape", &tape } };
    for (const auto& [n, control] : names)
        if (name == n)
            return control;
    return findSlider (name);
}

void SpoolPanel::presetChosen()
{
    const int id = presetBox.getSelectedId();
    if (id <= 0 || refreshing)
        return;
    // Item ids start at 1 and preset indices at 0, so id 3 applies preset 2.
    if (applyPreset)
        applyPreset (spoolPresetProperties (juce::jmin (id, spoolPresetNames().size()) - 1));
    // Back to "Presets..." so that the same preset can be chosen twice in a row, as a combo box
    // reports only changes. It is done without a notification, which would call this method again.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    refreshFromParams();
}

// Brings the controls in line with the parameters, whoever changed them. Without getParam it does
// nothing and the controls keep what they show.
void SpoolPanel::refreshFromParams()
{
    if (! getParam)
        return;
    // While this is set, the handlers do not call setParam, so showing a value cannot write it
    // back as if the user had turned the knob.
    refreshing = true;
    for (auto& knob : knobs)
        knob->slider.setValue (getParam (knob->key), juce::dontSendNotification);
    onSwitch.setToggleState (getParam ("spool_on") > 0.5, juce::dontSendNotification);
    const double m = getParam ("spool_mode"), s = getParam ("spool_sync");
    modeBox.setSelectedId (m < 0.5 ? 1 : 2, juce::dontSendNotification);
    inTimeSwitch.setToggleState (s > 0.5, juce::dontSendNotification);
    if (getEffectParams)
        holdButton.setToggleState (getEffectParams().spoolHold.load() != 0, juce::dontSendNotification);
    refreshing = false;

    // The layout is redone only when the mode or the sync switch changed, since those two alone
    // decide which knobs are shown. Both flags must be updated before resized(), which reads them
    // through groupRows(). The repaint is needed because the group backgrounds move although the
    // panel's size does not.
    if ((m < 0.5) != chopMode || (s > 0.5) != inTime)
    {
        chopMode = m < 0.5;
        inTime = s > 0.5;
        resized();
        repaint();
    }
    tape.repaint();
}

// The one place that says which knobs each mode shows, in which order and under which titles. The
// outer vector holds the rows from top to bottom, and both modes give three, which resized()
// relies on when it divides the height.
std::vector<std::vector<SpoolPanel::Group>> SpoolPanel::groupRows() const
{
    const auto group = [this] (const char* title, std::initializer_list<const char*> keys) {
        Group g { title, {} };
        // A key without a knob is skipped and leaves no empty place.
        for (auto* key : keys)
            if (auto* knob = knobOf (key))
                g.knobs.push_back (knob);
        return g;
    };
    // The first knob is the division when slices follow the tempo and the milliseconds when they
    // run free, so the two share one place.
    if (chopMode)
        return { { group ("CHOP", { inTime ? "spool_division" : "spool_slicems", "spool_chance", "spool_repeats", "spool_shuffle",
                                    "spool_reverse", "spool_octave", "spool_warp", "spool_length" }) },
                 { group ("TAPE", { "spool_input", "spool_drive", "spool_wear", "spool_damage", "spool_hiss" }),
                   group ("OUTPUT", { "spool_width", "spool_mix", "spool_output" }) },
                 { group ("MECHANICS", { "spool_speed", "spool_wow", "spool_wowrate", "spool_flutter", "spool_tension" }) } };
    return { { group ("TRANSPORT", { "spool_length", "spool_speed", "spool_gap" }),
               group ("RECORD", { "spool_input", "spool_feedback", "spool_drive" }) },
             { group ("TAPE", { "spool_wear", "spool_damage", "spool_splice", "spool_hiss" }),
               group ("OUTPUT", { "spool_width", "spool_mix", "spool_output" }) },
             { group ("MECHANICS", { "spool_wow", "spool_wowrate", "spool_flutter", "spool_tension" }) } };
}

// Each size is cut to the space left, so a small panel squeezes controls down to zero instead of
// giving them negative sizes. As a worked case, 816 x 316 gives B = 800 and innerHeight = 300
// inside the 8 px margins.
void SpoolPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int B = juce::jmax (W - 16, 0), innerHeight = juce::jmax (H - 16, 0);

    // The top row, left to right, each width cut to what is left of it.
    const int h = juce::jmin (innerHeight, 28);
    // Close is placed first and its width taken off the budget, so it keeps its spot at the right
    // when the other controls run short.
    const int closeWidth = juce::jmin (70, B);
    closeButton.setBounds (W - 8 - closeWidth, 8, closeWidth, h);
    int left = B - closeWidth, x = 8;
    // Takes a width and then a gap from `left` and moves `x` on by the same amounts. The order of
    // the calls is the order on screen, and the last ones are the first to shrink.
    const auto place = [&] (juce::Component* c, int width, int gap) {
        const int w = juce::jmin (width, left);
        if (c != nullptr)
            c->setBounds (x, 8, w, h);
        left -= w;
        x += w;
        const int g = juce::jmin (gap, left);
        left -= g;
        x += g;
    };
    place (&onSwitch, 84, 4);
    place (&modeBox, 110, 8);
    // Visibility is settled before the widths, because the loop over the buttons below skips the
    // hidden ones.
    inTimeSwitch.setVisible (chopMode);
    reseedButton.setVisible (! chopMode);
    if (chopMode)
        place (&inTimeSwitch, 84, 4);
    // The preset box is as wide as its longest preset when the buttons after it keep their
    // 70 px (each takes a third of what is left, at most 70, and 6 after it).
    const int buttonsAfter = 3 * 70 + ((chopMode ? 2 : 3) - 1) * (70 + 6);
    // With three buttons the reserve is 3 * 70 + 2 * 76 = 362: after the first button 286 is left,
    // after the second 210, and a third of 210 is still 70. The box gets at least a third of the
    // space, up to 170, even if the buttons must then shrink.
    place (&presetBox, juce::jmax (juce::jmin (left / 3, 170), juce::jmin (neededWidth (presetBox, h), left - 10 - buttonsAfter)), 10);
    for (auto* button : { &holdButton, &clearButton, &reseedButton })
        if (button->isVisible())
            place (button, juce::jmin (left / 3, 70), 6);

    const int topGap = juce::jmin (innerHeight - h, 8);
    const int y0 = 8 + h + topGap;
    const int R = innerHeight - h - topGap;

    // (40 * W - 640) / 100 is 40 % of the width inside the margins: 320 for W = 816. It is also
    // held to the height plus 40, so in the worked case R = 264 limits the tape to 304, which
    // leaves A = 800 - 304 - 14 = 482 for the knobs.
    const int tapeWidth = juce::jmin (W <= 16 ? 0 : (40 * W - 640) / 100, R + 40, B);
    tape.setBounds (8, y0, juce::jmax (0, tapeWidth), R);
    const int knobGap = juce::jmin (B - tapeWidth, 14);
    const int areaX = 8 + tapeWidth + knobGap;
    const int A = B - tapeWidth - knobGap;

    // Everything is hidden first and only the current mode's knobs are shown again below, so none
    // stay behind from the other mode.
    for (auto& knob : knobs)
    {
        knob->slider.setVisible (false);
        knob->label.setVisible (false);
    }
    for (auto& title : groupTitles)
        title.setVisible (false);
    groupAreas.clear();

    const auto rows = groupRows();
    // All rows share one knob width, so it is worked out from the row with the most knobs, less
    // the gaps between that row's groups.
    size_t widestKnobs = 0, widestGroups = 1;
    for (const auto& row : rows)
    {
        size_t count = 0;
        for (const auto& g : row)
            count += g.knobs.size();
        if (count > widestKnobs)
        {
            widestKnobs = count;
            widestGroups = row.size();
        }
    }
    // Keeps the division below from dividing by zero.
    if (widestKnobs == 0)
        widestKnobs = 1;
    // In Tape loop the fullest row has 7 knobs in two groups: A = 434 gives (434 - 14) / 7 = 60,
    // while A = 482 gives 66, which is cut to 64.
    const int k = juce::jlimit (34, 64, (A - 14 * ((int) widestGroups - 1)) / (int) widestKnobs);
    const int rowHeight = juce::jmin (R / 3, 112);

    int rowY = y0, heightLeft = R;
    size_t nextTitle = 0;
    // Both modes use this knob with different meanings, so its label follows the mode.
    knobOf ("spool_length")->label.setText (chopMode ? "Window s" : "Length s", juce::dontSendNotification);
    for (const auto& row : rows)
    {
        const int g = juce::jmin (heightLeft, rowHeight);
        heightLeft -= g;
        // Leaves 8 px below each row: a row of 88 has 80 for its title and knobs. The inner jmin
        // keeps this at zero or above when the row itself is lower than 8.
        const int inner = g - juce::jmin (g, 8);
        int gx = areaX, areaLeft = A;
        for (const auto& group : row)
        {
            const int gw = juce::jmin (areaLeft, k * (int) group.knobs.size());
            areaLeft -= gw;
            const int gap = juce::jmin (areaLeft, 14);
            areaLeft -= gap;
            // Kept for paint(), which draws a background behind each group.
            groupAreas.push_back ({ gx, rowY, gw, inner });
            int i = inner, top = rowY;
            // `nextTitle` runs on across the rows, one title for each group. If there were more
            // groups than titles, the extra ones would give their full height to the knobs.
            if (nextTitle < std::size (groupTitles))
            {
                auto& title = groupTitles[nextTitle++];
                const int th = juce::jmin (i, 18);
                title.setText (group.title, juce::dontSendNotification);
                title.setBounds (gx, rowY, gw, th);
                title.setVisible (true);
                i -= th;
                top += th;
            }
            int kx = gx, groupLeft = gw;
            for (auto* knob : group.knobs)
            {
                const int cw = juce::jmin (groupLeft, k);
                groupLeft -= cw;
                // Title, label and slider share the height in that order: of 80 px, 18 go to the
                // title, 15 to the label and the remaining 47 to the slider.
                const int lh = juce::jmin (i, 15);
                knob->label.setBounds (kx, top, cw, lh);
                knob->slider.setBounds (kx, top + lh, cw, i - lh);
                knob->label.setVisible (true);
                knob->slider.setVisible (true);
                kx += cw;
            }
            gx += gw + gap;
        }
        rowY += g;
    }
}

void SpoolPanel::paint (juce::Graphics& g)
{
    PanelColours::paintPanelBackground (g, getLocalBounds());
    g.setColour (juce::Colour (0xff2d3137));   // the backing colour, 5 % brighter
    // Each background reaches 4 px past its group at the sides and 3 px above and below. Of the 14
    // px between groups 6 stay free, and of the 8 px between rows 2, so the backgrounds do not
    // touch.
    for (const auto& a : groupAreas)
        g.fillRoundedRectangle ((float) a.getX() - 4.0f, (float) a.getY() - 3.0f, (float) a.getWidth() + 8.0f, (float) a.getHeight() + 6.0f, 5.0f);
}
