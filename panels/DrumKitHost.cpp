/*
 * Connects the drum kit editor to the edited layer through the host. The layer is asked for at
 * each change, so edits go to whichever layer is being edited then, and the setting is stored
 * before the kit is rebuilt from it. The lambdas hold the host by reference, so it must outlive
 * their use.
 */
#include "panels/DrumKitHost.h"
#include "panels/DrumKitEditor.h"
#include "engine/mix/Layer.h"
#include "engine/synth/DrumKit.h"

void bindDrumKitEditor (DrumKitEditor& editor, DrumKitHost& host)
{
    editor.onKitChosen = [&host] (int kit) {
        auto& layer = host.editedLayer();
        layer.drumKit.store (kit);
        buildDrumKit (layer.synth, kit, layer.drumEdits);
    };
    editor.onEdit = [&host] (int key, const DrumEdit& edit) {
        // The key indexes an array of 128 edits.
        if (key < 0 || key > 127)
            return;
        auto& layer = host.editedLayer();
        layer.drumEdits[(size_t) key] = edit;
        buildDrumKit (layer.synth, layer.drumKit.load(), layer.drumEdits);
    };
    editor.onHear = [&host, safe = juce::Component::SafePointer<DrumKitEditor> (&editor)] (int key) {
        auto& state = host.keyboardState();
        state.noteOn (16, key, 0.85f);
        juce::Timer::callAfterDelay (drumHearMilliseconds, [safe, &state, key] {
            // If the editor is gone by then, the keyboard state may be too, so it is not touched.
            if (safe != nullptr)
                state.noteOff (16, key, 0.0f);
        });
    };
    editor.onBeforeChange = [&host] { host.pushSoundUndo ("drumkit"); };
}

void loadDrumKitEditor (DrumKitEditor& editor, const Layer& layer)
{
    editor.setKitAndEdits (layer.drumKit.load(), layer.drumEdits);
}
