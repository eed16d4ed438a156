// The effects pages around their knobs: the header line, the bus box, the Spool, Order
// and Plugins buttons with their panels and menu, group names, the plugin parameters the
// demo script sets, and Reset page.
#include "app/MainComponent.h"
#include "model/EffectParamKeys.h"
#include "model/LayerParamKeys.h"
#include "model/ResetVisitor.h"
#include "pages/EffectsPage.h"
#include "plugins/PluginMenu.h"

namespace
{
const juce::Colour layerHeaderColour (0xff1f4f7a), masterHeaderColour (0xff8a4b16);
} // namespace

void MainComponent::wireEffectsPages()
{
    buildEffectsPage (controls, layerEffectsPage);
    buildEffectsPage (controls, masterEffectsPage);

    spoolButton.setTooltip ("Spool, a loop of tape: open its controls (it plays after the delay, before the reverb)");
    orderButton.setTooltip ("The order these effects play in: move any of them earlier or later in the chain");
    pluginsButton.setTooltip ("Plugins (VST3): play this track with a plugin instrument, add plugin effects after these, open "
                              "their windows, or find the plugins on this computer");
    busSelector.setTooltip ("Which effects this page edits: the master's, a send's (the mixer's A to D knobs send to them), "
                            "or a group's (tracks whose Out is that group go through it)");
    effectsHeader.setColour (juce::Label::textColourId, juce::Colours::white);

    spoolButton.onClick = [this] { toggleSpoolPanel(); };
    orderButton.onClick = [this] { showFxOrderPanel (! fxOrderPanel.isVisible()); };
    pluginsButton.onClick = [this] { showPluginMenu(); };
    busSelector.onChange = [this]
    {
        // Item ids are the bus index plus one, because a combo box uses id 0 for nothing selected.
        if (const int id = busSelector.getSelectedId(); id > 0)
            selectEffectBus (id - 1);
    };
    for (auto* c : std::initializer_list<juce::Component*> { &busSelector, &spoolButton, &orderButton, &pluginsButton, &resetPageButton })
        c->setEnabled (true);
    resetPageButton.onClick = [this] { resetPage(); };

    // addChildComponent adds the panels hidden; they stay so until their buttons open them.
    addChildComponent (spoolPanel);
    addChildComponent (fxOrderPanel);
    bindSpoolPanel (spoolPanel, *this);
    bindFxOrderPanel (fxOrderPanel, *this);
    refreshEffectBusChoices();
}

juce::String MainComponent::busName (int bus) const
{
    return effectBusName (engine, bus);
}

// Bus indices run master 0, sends 1 to 4, groups 5 to 8, and each item's id is one higher. The
// third group, for example, is group 2 here, gets id 8 and comes back from the box as bus 7. Keep
// these offsets in step with the box's onChange.
void MainComponent::refreshEffectBusChoices()
{
    // Clearing and reselecting send no notification, otherwise refilling the list would run
    // onChange and select a bus again.
    busSelector.clear (juce::dontSendNotification);
    busSelector.addItem ("Master effects", 1);
    for (int send = 0; send < 4; ++send)
        busSelector.addItem (busName (send + 1) + " effects", send + 2);
    for (int group = 0; group < 4; ++group)
        busSelector.addItem (engine.groupNames[group] + " effects", group + 6);
    busSelector.setSelectedId (selectedBusIndex + 1, juce::dontSendNotification);
}

// A name that is blank after trimming, or a group outside 0 to 3, is ignored and the old name
// stays. Longer names are cut to their first 32 characters.
void MainComponent::renameGroupBus (int group, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty() || group < 0 || group > 3)
        return;
    engine.groupNames[group] = trimmed.substring (0, 32);
    refreshEffectBusChoices();
    refreshEffectsHeader();
    refreshMixer();
}

bool MainComponent::masterEffectsPageShown()
{
    return page == masterEffectsPage;
}

// The target is looked up on every call from the page, the bus and the current track. Don't keep
// the reference across a change of any of these, or edits will go on reaching the former target.
EffectParams& MainComponent::editedEffects()
{
    return *editedEffectTarget (engine, page == masterEffectsPage, selectedBusIndex, currentLayer).params;
}

// Uses the same lookup as editedEffects, so the two agree on whose effects are being edited.
Spool* MainComponent::editedSpool()
{
    return editedEffectTarget (engine, page == masterEffectsPage, selectedBusIndex, currentLayer).spool;
}

void MainComponent::forgetUndoMergeName()
{
    soundUndo.forgetKey();
}

// Brings everything around the knobs in line with the current page, bus and track, so it has to
// run after any of them changes.
void MainComponent::refreshEffectsHeader()
{
    const bool effectsPage = page == layerEffectsPage || page == masterEffectsPage;
    effectsHeader.setVisible (effectsPage);
    for (auto* b : { &spoolButton, &orderButton, &pluginsButton })
    {
        // Passing false to toFront raises the button without taking the keyboard focus.
        b->setVisible (effectsPage);
        if (effectsPage)
            b->toFront (false);
    }
    updatePluginsButton();

    // This comes before the button texts are set, since both texts depend on whether their panel
    // is visible. A panel that stays open is read again because the target under it may have
    // changed.
    if (! effectsPage)
    {
        spoolPanel.setVisible (false);
        fxOrderPanel.setVisible (false);
    }
    else
    {
        if (spoolPanel.isVisible())
            spoolPanel.refreshFromParams();
        if (fxOrderPanel.isVisible())
            fxOrderPanel.refresh();
    }
    refreshSpoolButton();
    orderButton.setButtonText (fxOrderPanel.isVisible() ? "Order (close)" : "Order...");

    effectsHeader.setText (effectsHeaderText (engine, page, selectedBusIndex, engine.layer (currentLayer).name),
                           juce::dontSendNotification);
    // Only the master page has a choice of bus; the other effects page follows the current track.
    busSelector.setVisible (page == masterEffectsPage);
    if (page == masterEffectsPage)
        busSelector.toFront (false);
    effectsHeader.setColour (juce::Label::backgroundColourId, page == masterEffectsPage ? masterHeaderColour : layerHeaderColour);
}

void MainComponent::refreshSpoolButton()
{
    // The switch is read as a number, and anything above 0.5 counts as on.
    const bool on = getEffectParam (editedEffects(), "spool_on") > 0.5;
    spoolButton.setButtonText (spoolButtonText (on, spoolPanel.isVisible()));
    // Without dontSendNotification the state change would count as a click and toggle the panel.
    spoolButton.setToggleState (on, juce::dontSendNotification);
}

// Raising a panel would cover the cursor overlay when the component is not interactive, so both
// panels call this after coming to the front.
void MainComponent::keepOverlayOnTop()
{
    if (! interactive)
        cursorOverlay.toFront (false);
}

void MainComponent::toggleSpoolPanel()
{
    // Opens only from closed and only on an effects page; in every other case the call closes the
    // panel.
    const bool open = ! spoolPanel.isVisible() && (page == layerEffectsPage || page == masterEffectsPage);
    // The two panels take up the same area, so one closes before the other opens. Closing never
    // opens the other, so the calls can't go round in circles.
    if (open && fxOrderPanel.isVisible())
        showFxOrderPanel (false);
    spoolPanel.setBounds (layout.effectPanels);
    spoolPanel.setVisible (open);
    if (open)
    {
        spoolPanel.refreshFromParams();
        spoolPanel.toFront (false);
        keepOverlayOnTop();
    }
    // Has to follow setVisible, because the button text reads the panel's visibility.
    refreshSpoolButton();
}

void MainComponent::hideSpoolPanel()
{
    spoolPanel.setVisible (false);
    refreshSpoolButton();
}

// Takes the wanted state rather than toggling; asking to show it away from the effects pages
// closes it.
void MainComponent::showFxOrderPanel (bool show)
{
    const bool open = show && (page == layerEffectsPage || page == masterEffectsPage);
    if (open && spoolPanel.isVisible())
        hideSpoolPanel();
    fxOrderPanel.setBounds (layout.effectPanels);
    fxOrderPanel.setVisible (open);
    if (open)
    {
        fxOrderPanel.refresh();
        fxOrderPanel.toFront (false);
        keepOverlayOnTop();
    }
    orderButton.setButtonText (open ? "Order (close)" : "Order...");
}

//==============================================================================
PluginMenuTarget MainComponent::pluginMenuTarget()
{
    PluginMenuTarget target;
    auto& layer = engine.layer (currentLayer);
    // True on every page but the master's, so the voice page also works on the current track's
    // plugins.
    target.layerPage = page != masterEffectsPage;
    target.layerName = layer.name;
    target.busName = busName (selectedBusIndex);
    target.instrument = &layer.instrument;
    // The clamp keeps the bus index inside the array whatever is selected.
    target.effects = target.layerPage ? layer.effectSlots : engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, selectedBusIndex)];
    return target;
}

// The text is worked out from the current target, so call this again whenever the target or its
// plugins change.
void MainComponent::updatePluginsButton()
{
    pluginsButton.setButtonText (pluginsButtonText (pluginMenuTarget()));
}

void MainComponent::showPluginMenu()
{
    auto& host = PluginHost::instance();
    // The target is taken when the menu opens, and the choice is applied to it even if another
    // track or bus has been selected by then.
    const auto target = pluginMenuTarget();
    // The chosen id only makes sense against the lists the menu was built from. Sharing them with
    // the callback keeps those same lists alive until the choice arrives.
    auto lists = std::make_shared<PluginMenuLists> (PluginMenuLists::of (host));
    // The menu answers later, when this component may already be gone; the safe pointer then reads
    // as null.
    juce::Component::SafePointer<MainComponent> safe (this);
    buildPluginMenu (target, *lists).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&pluginsButton),
                                                   [safe, target, lists] (int id)
    {
        // Id 0 means the menu was dismissed without a choice.
        if (safe == nullptr || id == 0)
            return;
        PluginMenuActions actions;
        actions.showWindow = [] (juce::AudioProcessor& processor, const juce::String& title)
        {
            PluginHost::instance().showPluginEditor (processor, title);
        };
        actions.showScanner = [safe] { PluginHost::instance().showPluginScanner (safe != nullptr ? safe->settings.get() : nullptr); };
        actions.notOpened = [] (const juce::PluginDescription& description, const juce::String& error)
        {
            showPluginNotOpened (description, error);
        };
        applyPluginMenuChoice (PluginHost::instance(), target, *lists, id, actions);
        safe->updatePluginsButton();
    });
}

// Slot 0 is the current track's instrument, on the master page too. Slots 1 to 4 are the effects
// of the track or, on the master page, of the selected bus.
bool MainComponent::setPluginParameter (int slot, int parameterIndex, float value)
{
    PluginSlot* place = nullptr;
    if (slot == 0)
    {
        place = &engine.layer (currentLayer).instrument;
    }
    else
    {
        // Slot 3 becomes effect index 2. Numbers out of range go to the nearest end, so slot 9
        // lands on the last effect.
        const int effect = juce::jlimit (0, 3, slot - 1);
        place = page == masterEffectsPage ? &engine.busPlugins[juce::jlimit (0, SoundEngine::numBuses - 1, selectedBusIndex)][effect]
                                          : &engine.layer (currentLayer).effectSlots[effect];
    }
    auto* processor = place->getInstance();
    // A slot with no plugin running has no parameters to set, so the caller gets false.
    if (processor == nullptr)
        return false;
    const auto& parameters = processor->getParameters();
    if (parameterIndex < 0 || parameterIndex >= parameters.size())
        return false;
    // Plugin parameters run from 0 to 1 whatever they control, so a value of 1.5 is set as 1.
    parameters[parameterIndex]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    return true;
}

//==============================================================================
void MainComponent::resetPage()
{
    if (page != voicePage && page != layerEffectsPage && page != masterEffectsPage)
        return;
    const bool master = page == masterEffectsPage;
    // The undo state is pushed before anything is written, so it holds the values from before the
    // reset.
    pushSoundUndo (master ? "reset@master" : "reset");
    soundUndo.forgetKey();

    EffectParams effectDefaults;
    // Sends have defaults of their own: bus 3 takes those of send index 2. The master and the
    // groups keep the plain defaults.
    if (master && selectedBusIndex >= 1 && selectedBusIndex <= 4)
        SoundEngine::setSendDefaultEffect (effectDefaults, selectedBusIndex - 1);
    // A newly built LayerSettings supplies the default for each knob of a track.
    const LayerSettings freshLayer;
    auto& layer = engine.layer (currentLayer);
    auto& bus = selectedBusEffectParams (selectedBusIndex, engine.masterEffects, engine.sends, engine.groups);

    for (const auto& binding : controls.bindings())
    {
        // Bindings of other pages are passed over, and the "source" choice is kept, so a reset
        // doesn't change which source the track plays.
        if (binding->page != page || binding->key == "source")
            continue;
        if (master)
            setEffectParam (bus, binding->key, getEffectParam (effectDefaults, binding->key));
        else
            setLayerParam (layer, binding->key, getLayerParam (freshLayer, binding->key));
    }

    // The Spool has no knobs on the page but is reset with it; the order and every other
    // setting without a knob keep their values.
    if (page != voicePage)
    {
        // visitEffectParams walks the parameters and this visitor picks out those whose key starts
        // with "spool_". The int and float versions both pass their value on as a double, so the
        // filter and the write stand in one place.
        struct SpoolReset
        {
            std::function<void (const juce::String&, double)> write;
            void visitInt (const char* key, const std::atomic<int>& v) { visit (key, v.load()); }
            void visitFloat (const char* key, const std::atomic<float>& v) { visit (key, v.load()); }
            void visit (const char* key, double value)
            {
                if (juce::String (key).startsWith ("spool_"))
                    write (key, value);
            }
        } spoolReset { [&] (const juce::String& key, double value)
        {
            // Writes to the same target as the knob loop above. For a track, effectDefaults holds
            // the plain defaults, as the send defaults are set only on the master page.
            if (master)
                setEffectParam (bus, key, value);
            else
                setLayerParam (layer, key, value);
        } };
        visitEffectParams (effectDefaults, spoolReset);
    }

    // The values were written straight to the engine, so the knobs and the Spool button are
    // refreshed once all of them are in place.
    refreshBoundControls (master);
    refreshSourceControls();
    refreshSpoolButton();
}
