#pragma once
#include "app/MainComponent.h"

// The centre of a sound's row in the window's sounds panel, in the main component's
// coordinates, after selecting it (which scrolls it into view); a point outside the
// component when the panel does not list the file.
inline juce::Point<int> soundRowCentre (MainComponent& main, const juce::File& file)
{
    auto& panel = main.soundsPanel;
    for (const auto& sound : panel.sounds)
        if (sound.file == file && panel.selectSound (sound.name))
            for (size_t row = 0; row < panel.shown.size(); ++row)
                if (panel.sounds[(size_t) panel.shown[row]].file == file)
                    return main.getLocalPoint (&panel.list, panel.list.getRowPosition ((int) row, true).getCentre());
    return { -1, -1 };
}
