#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

struct Layer;

// The "Save to the library" window: the voice's name (the layer's name to begin with), its
// category ("My voices"), a description, a choice of the categories already in the
// library that writes into the category field, and "Save" (1, Return) or "Cancel" (0,
// Escape). The window deletes itself when it closes.
std::unique_ptr<juce::AlertWindow> makeSaveVoiceDialog (const juce::String& layerName, const juce::StringArray& categories);

// Writes the layer as one of the user's voices. Empty on success, else the text of the
// "Not saved" alert: "The voice was not saved: " and the reason. The name and category
// become file and folder names (a layer's name may come from an opened file and carry a
// path), so the writer keeps both inside the user's library.
juce::String saveLayerAsVoice (const Layer& layer, const juce::String& name, const juce::String& category,
                               const juce::String& description);
