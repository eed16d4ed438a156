/*
 * Builds the dialog for saving a layer as a voice and passes the save on to writeVoiceFile,
 * turning its result into a message. Picking from the dialog's category list writes into the
 * category text field, so the field's text is the one to read when the dialog is answered.
 */
#include "pages/SaveVoiceDialog.h"
#include "engine/mix/Layer.h"
#include "files/VoiceLibrary.h"

std::unique_ptr<juce::AlertWindow> makeSaveVoiceDialog (const juce::String& layerName, const juce::StringArray& categories)
{
    auto window = std::make_unique<juce::AlertWindow> ("Save to the library", "Save the layer being edited as a voice of your own.",
                                                       juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", layerName, "Name");
    window->addTextEditor ("category", "My voices", "Category");
    window->addTextEditor ("description", {}, "Description");

    auto choices = categories;
    // The default category is offered even when the library has none by that name yet.
    if (! choices.contains ("My voices"))
        choices.add ("My voices");
    window->addComboBox ("pick", choices, "Or pick a category");
    if (auto* pick = window->getComboBoxComponent ("pick"))
    {
        // Id 0 means no selection, which lets the hint text show.
        pick->setSelectedId (0, juce::dontSendNotification);
        pick->setTextWhenNothingSelected ("Categories already in the library...");
        // The callback reaches the text field through the window, so it checks that the window
        // still exists.
        juce::Component::SafePointer<juce::AlertWindow> safe (window.get());
        pick->onChange = [safe, pick]
        {
            if (safe == nullptr || pick->getSelectedId() == 0)
                return;
            if (auto* category = safe->getTextEditor ("category"))
                category->setText (pick->getText(), true);
        };
    }
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

juce::String saveLayerAsVoice (const Layer& layer, const juce::String& name, const juce::String& category,
                               const juce::String& description)
{
    juce::String error;
    if (writeVoiceFile (layer, name, category, description, error))
        return {};
    return "The voice was not saved: " + error;
}
