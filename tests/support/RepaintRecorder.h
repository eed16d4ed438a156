#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include "tests/support/ScreenInputLock.h"

// Keeps what a component and its children ask to repaint, in place of a display: set as
// the component's cached image, it gathers the areas and paints nothing itself.
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}
};

// A window on the desktop that shows one component, its top recording what the component
// asks to repaint (in the window's coordinates). It holds the screen while it lives: a
// window that comes up takes the display's focus from a program another test drives.
struct RecordedWindow
{
    ScreenInputLock screen;
    juce::Component window;
    RepaintRecorder* recorder = new RepaintRecorder();   // the window's to delete

    RecordedWindow (juce::Component& child, juce::Rectangle<int> windowBounds, juce::Rectangle<int> childBounds)
    {
        window.setBounds (windowBounds);
        child.setBounds (childBounds);
        window.addAndMakeVisible (child);
        window.addToDesktop (0);
        window.setVisible (true);
        window.setCachedComponentImage (recorder);
    }
    ~RecordedWindow() { window.setCachedComponentImage (nullptr); }
};
