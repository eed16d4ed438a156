/*
 * Puts a processor's editor into a desktop window that sizes itself to the editor and shows itself
 * as soon as it is constructed.
 */
#include "plugins/PluginWindow.h"
#include "plugins/PluginParameterEditor.h"
#include "platform/WindowRaise.h"

PluginWindow::PluginWindow (juce::AudioProcessor& p, const juce::String& title, std::function<void()> closeAction)
    : juce::DocumentWindow (title, pluginWindowColour, juce::DocumentWindow::closeButton, true),
      processor (p),
      onClose (std::move (closeAction))
{
    setUsingNativeTitleBar (true);

    juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;
    // Also covers a processor that says it has an editor but returns none.
    if (editor == nullptr)
        editor = new PluginParameterEditor (processor);

    // The window now owns the editor and takes its size, which centreWithSize below reads back.
    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    // The editor tells its processor it is going; it must do so before the window's parts.
    clearContentComponent();
}

void PluginWindow::bringToFront()
{
    toFront (true);
    // There is a native handle to raise only while the window has a peer.
    if (auto* peer = getPeer())
        raiseWindowOnScreen ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle());
}

void PluginWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();
}
