#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// The window content shown when the program starts without a file: recover the autosaved
// work, reopen the last file, open one of the user's saved instruments and songs (newest
// first), browse for any file, start new, or check for updates. It only offers the choices;
// its owner binds the four callbacks.
class StartPanel : public juce::Component, public juce::ListBoxModel
{
public:
    // lastFile and autosave may name nothing (or a file that is gone); folder is listed.
    // Times are told relative to nowMs (the current time unless a test gives its own).
    StartPanel (const juce::File& lastFile, const juce::File& folder, const juce::File& autosave,
                juce::int64 nowMs = juce::Time::currentTimeMillis());
    ~StartPanel() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    std::function<void (const juce::File&)> onOpen;
    std::function<void()> onBrowse, onNew, onCheckForUpdates;

    const juce::File lastFile, folder, autosave;
    const std::vector<juce::File> files;
    const bool canRecover;

    juce::TextButton recoverButton, openLastButton, openButton { "Open" }, browseButton { "Browse..." },
        newButton { "New" }, updateButton { "Check for updates" };
    juce::ListBox list;

private:
    const juce::int64 now;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartPanel)
};

// The instruments and songs under the folder (searched through its subfolders, links
// followed without cycles), without the autosave folder's, newest first.
std::vector<juce::File> startPanelFiles (const juce::File& folder);

// How long ago a file time was: "just now", minutes, hours, days, then the date.
juce::String formatTimeAgo (juce::int64 fileMs, juce::int64 nowMs);

// The file's name without its last extension; a name whose only dot is its first
// character is shown whole.
juce::String nameWithoutExtension (const juce::File& file);
