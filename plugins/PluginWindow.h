#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// The window of one hosted plugin: its own editor, or a list of its settings when it has
// none, in a window of the system's kind that is resizable exactly when the editor is.
// The window does not own the processor (its slot does); the host deletes the window
// before the processor goes. Its close button calls `onClose`, which hands the closing to
// the host.
class PluginWindow final : public juce::DocumentWindow
{
public:
    PluginWindow (juce::AudioProcessor& processor, const juce::String& title, std::function<void()> onClose);
    ~PluginWindow() override;

    juce::AudioProcessor& getProcessor() const noexcept { return processor; }

    // Brings the window in front of the others with the keyboard focus, asking the window
    // manager and, for a screen without one, the X server itself.
    void bringToFront();

    void closeButtonPressed() override;

private:
    juce::AudioProcessor& processor;
    std::function<void()> onClose;
};

// The background of the plugin windows and the plugin-list window.
inline const juce::Colour pluginWindowColour { 0xff1c1f25 };
