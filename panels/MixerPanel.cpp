/*
 * Keeps a row of channel strips in step with the engine's mix settings, in both directions. A
 * moved control writes to the engine at once through the handlers set in wireStrip, which may then
 * call one of the panel's callbacks. The way back is refreshValues, which sets the controls from
 * the engine. The constructor makes no strips, so rebuild must run once before there is anything
 * to see; later calls make new ones only when the play order differs. Meter levels take their own
 * path through updateMeters.
 */
#include "panels/MixerPanel.h"
#include "editors/ShownWindow.h"
#include "engine/SoundEngine.h"
#include "model/LayerParamKeys.h"

namespace
{
const char* const sendKeys[4] = { "senda", "sendb", "sendc", "sendd" };
} // namespace

MixerPanel::MixerPanel (SoundEngine& engineToEdit) : engine (engineToEdit)
{
    // Only the sideways bar: the strips are never taller than the panel.
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setViewedComponent (&stripHolder, false);
    addAndMakeVisible (viewport);
}

MixerPanel::~MixerPanel()
{
    // Members are destroyed last declared first, so the holder would go before the viewport; it is
    // detached while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

void MixerPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15181c));
}

void MixerPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    // The strips' width decides whether the sideways bar shows, and so their height.
    int width = 4;
    // This must come to the same width as the placing loop below: 84 a strip, and 10 more where
    // the kind changes. One track, four sends, four groups and the master make 4 + 840 + 30 = 874,
    // so the bar takes its height once the panel is narrower than 878.
    for (size_t i = 0; i < strips.size(); ++i)
        width += stripWidth + (i > 0 && strips[i]->kind != strips[i - 1]->kind ? 10 : 0);
    const int bar = width + 4 > getWidth() ? viewport.getScrollBarThickness() : 0;
    const int h = juce::jmax (getHeight() - bar, minimumStripHeight);
    int x = 4;
    for (size_t i = 0; i < strips.size(); ++i)
    {
        if (i > 0 && strips[i]->kind != strips[i - 1]->kind)
            x += 10;
        strips[i]->setBounds (x, 2, stripWidth, h - 4);
        x += stripWidth;
    }
    stripHolder.setSize (juce::jmax (x + 4, getWidth()), h);
}

void MixerPanel::rebuild()
{
    const auto order = engine.layerOrder();
    // The test for no strips covers a first call without active tracks: the order then equals the
    // still empty shownOrder, although the sends, groups and master are yet to be made.
    if (strips.empty() || order != shownOrder)
    {
        shownOrder = order;
        strips.clear();
        for (int slot : order)
            addStrip (Strip::track, slot);
        for (int s = 0; s < SoundEngine::numSends; ++s)
            addStrip (Strip::sendReturn, s);
        for (int g = 0; g < SoundEngine::numGroups; ++g)
            addStrip (Strip::group, g);
        addStrip (Strip::master, -1);
        // The panel's own size hasn't changed, so nothing else would lay out the new strips.
        resized();
    }
    refreshValues();
}

void MixerPanel::addStrip (int kind, int index)
{
    auto strip = std::make_unique<Strip> (kind, index);
    wireStrip (*strip);
    stripHolder.addAndMakeVisible (*strip);
    strips.push_back (std::move (strip));
}

void MixerPanel::wireStrip (Strip& strip)
{
    const int index = strip.index;
    // The handlers keep this bare pointer. It stays good because the strip owns them and lives on
    // the heap, so moving its unique_ptr into the vector doesn't move the strip.
    auto* s = &strip;
    switch (strip.kind)
    {
        case Strip::track:
        {
            auto changed = [this, index] {
                if (onTrackChanged)
                    onTrackChanged (index);
            };
            strip.fader.onValueChange = [this, s, index, changed] {
                setLayerParam (engine.layer (index), "volume", s->fader.getValue());
                changed();
            };
            strip.panKnob.onValueChange = [this, s, index, changed] {
                setLayerParam (engine.layer (index), "pan", s->panKnob.getValue());
                changed();
            };
            for (int k = 0; k < 4; ++k)
                strip.sendKnobs[k].onValueChange = [this, s, index, k, changed] {
                    setLayerParam (engine.layer (index), sendKeys[k], s->sendKnobs[k].getValue());
                    changed();
                };
            strip.outBox.onChange = [this, s, index] {
                const int id = s->outBox.getSelectedId();
                // Id 0 means no item is chosen and must not be stored as output -1. Ids are the
                // output plus one: Master is id 1 for output 0, the group at index 2 is id 4 for
                // output 3.
                if (id <= 0)
                    return;
                engine.layer (index).output.store (id - 1);
                if (onRoutingChanged)
                    onRoutingChanged();
            };
            // The engine's flag is turned first, then rebuild reads it back to light or dim the
            // button.
            auto flip = [this] (std::atomic<bool>& flag) {
                flag.store (! flag.load());
                if (onRoutingChanged)
                    onRoutingChanged();
                rebuild();
            };
            strip.muteButton.onClick = [this, index, flip] { flip (engine.layer (index).muted); };
            strip.soloButton.onClick = [this, index, flip] { flip (engine.layer (index).soloed); };
            strip.nameButton.onClick = [this, index] {
                if (onSelectTrack)
                    onSelectTrack (index);
                rebuild();
            };
            break;
        }
        case Strip::sendReturn:
        case Strip::group:
        {
            const bool isGroup = strip.kind == Strip::group;
            // The fader's handler holds a reference into the engine, so the engine must outlive
            // the strips. These faders only store the level and call no callback.
            auto& level = isGroup ? engine.groupLevels[index] : engine.sendLevels[index];
            // Buses count from 1 across sends and groups: send index 0 is bus 1, group index 0 is
            // 1 + 4 = 5.
            const int bus = index + (isGroup ? 1 + SoundEngine::numSends : 1);
            strip.fader.onValueChange = [s, &level] { level.store ((float) s->fader.getValue()); };
            strip.effectsButton.onClick = [this, bus] {
                if (onShowBusEffects)
                    onShowBusEffects (bus);
            };
            if (isGroup)
                strip.nameButton.onClick = [this, index] {
                    if (onRenameGroup)
                        onRenameGroup (index);
                };
            break;
        }
        default:
            strip.fader.onValueChange = [this, s] {
                engine.masterVolume.store ((float) s->fader.getValue());
                if (onTrackChanged)
                    onTrackChanged (-1);
            };
            break;
    }
}

void MixerPanel::refreshValues()
{
    const int current = getCurrentTrack ? getCurrentTrack() : -1;
    for (auto& strip : strips)
    {
        auto& s = *strip;
        switch (s.kind)
        {
            case Strip::sendReturn:
                // Without dontSendNotification, here and below, setting a value would run its
                // handler, write it back to the engine and report a change nobody made.
                s.fader.setValue (engine.sendLevels[s.index].load(), juce::dontSendNotification);
                break;
            case Strip::group:
                s.nameButton.setButtonText (engine.groupNames[s.index]);
                s.fader.setValue (engine.groupLevels[s.index].load(), juce::dontSendNotification);
                break;
            case Strip::master:
                s.fader.setValue (engine.masterVolume.load(), juce::dontSendNotification);
                break;
            default:
            {
                const auto& layer = engine.layer (s.index);
                s.nameButton.setButtonText (layer.name);
                s.fader.setValue (getLayerParam (layer, "volume"), juce::dontSendNotification);
                s.panKnob.setValue (getLayerParam (layer, "pan"), juce::dontSendNotification);
                for (int k = 0; k < 4; ++k)
                    s.sendKnobs[k].setValue (getLayerParam (layer, sendKeys[k]), juce::dontSendNotification);
                s.muteButton.setToggleState (layer.muted.load(), juce::dontSendNotification);
                s.soloButton.setToggleState (layer.soloed.load(), juce::dontSendNotification);
                // Filled again at each refresh, since group names can change. A group with an
                // empty name isn't offered, yet the ids of the others stay tied to their index.
                s.outBox.clear (juce::dontSendNotification);
                s.outBox.addItem ("Master", 1);
                for (int g = 0; g < SoundEngine::numGroups; ++g)
                    if (engine.groupNames[g].isNotEmpty())
                        s.outBox.addItem (engine.groupNames[g], g + 2);
                s.outBox.setSelectedId (juce::jlimit (0, 4, layer.output.load()) + 1, juce::dontSendNotification);
                s.selected = s.index == current;
                break;
            }
        }
        s.repaint();
    }
}

void MixerPanel::updateMeters()
{
    if (! isInShownWindow (*this))
        return;
    // Settled before any meter is set, as a solo on a later strip silences an earlier one.
    bool anySoloed = false;
    for (auto& strip : strips)
        if (strip->kind == Strip::track && engine.layer (strip->index).soloed.load())
            anySoloed = true;

    for (auto& strip : strips)
    {
        float a = 0.0f, b = 0.0f;
        switch (strip->kind)
        {
            case Strip::track:
            {
                const auto& layer = engine.layer (strip->index);
                const bool silent = layer.muted.load() || (anySoloed && ! layer.soloed.load());
                // The layer's levels are scaled by its volume here: a peak of 0.5 at volume 0.8
                // shows as 0.4. Mute wins over solo.
                const float gain = silent ? 0.0f : (float) getLayerParam (layer, "volume");
                a = layer.peak.load() * gain;
                b = layer.rms.load() * gain;
                break;
            }
            case Strip::sendReturn:
                a = engine.sendMeters[strip->index].load();
                b = 0.7f * a;
                break;
            case Strip::group:
                a = engine.groupMeters[strip->index].load();
                b = 0.7f * a;
                break;
            default:
                a = engine.postMasterPeak.load();
                b = engine.postMasterRms.load();
                break;
        }
        strip->meter.setLevels (a, b);
    }
}
