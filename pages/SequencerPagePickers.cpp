// The Sequencer page's scale and chord button, its tool list and its help.
#include "pages/SequencerPage.h"

void SequencerPage::bindPickers()
{
    // The button sits in the corner of the piano roll's key column and moves with it.
    pianoRoll.addAndMakeVisible (pickers.scaleButton);
    pickers.scaleButton.setBounds (1, 1, 62, 18);
    pickers.scaleButton.setMouseClickGrabsKeyboardFocus (false);

    pickers.beforeScaleEdit = [this] { host.songEditBegins(); };
    pickers.afterScaleEdit = [this] { pianoRoll.repaint(); };
    pickers.afterToolChange = [this] { pianoRoll.repaint(); };

    helpButton.onClick = [] { showSequencerHelp(); };
    pickers.updateScaleButton();
}
