#pragma once
#include "panels/SoundLibrary.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

// The user's sound library beside the pages: the sounds of the built-in library and of the
// user's own folder, narrowed by a category and a search, each heard with a click, put on
// the edited track with a double click or "Put on the track", dragged onto a lane of the
// arrangement (as "sound:" and the file's path), or made the selected layer's sample.
// Files of the user's are copied in with "Add my own..." or by dropping them on the list;
// the user's own sounds can be sent to the trash. The panel plays and places nothing
// itself: it hands the chosen file to its callbacks.
class SoundsPanel : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::ListBoxModel
{
public:
    SoundsPanel();
    // With other folders than userSoundsFolder() and builtInSoundsFolder() (tests).
    SoundsPanel (const juce::File& builtInFolder, const juce::File& userFolder);
    ~SoundsPanel() override;

    // Lists both folders again, keeping the selected sound and the category by path and
    // by text.
    void rescan();

    // Copies sound files into the user's folder under a category; how many were copied.
    int addSoundFiles (const juce::StringArray& paths, const juce::String& category);

    // Asks for the category of the files (a modal question) and adds them.
    void askCategoryAndAdd (const juce::StringArray& paths);
    static juce::String categoryQuestion (int numberOfFiles);

    // Selects the first sound of that name (any letter case); false when there is none.
    bool selectSound (const juce::String& name);

    // Sends the user's sound at this index of `sounds` to the trash, after checking again
    // that it lies in the user's folder; built-in sounds are never removed.
    bool removeSound (int index);

    // "put", "use", "add", "remove", "folder" or "close" (any letter case); else null.
    juce::Component* findControl (const juce::String& id);

    const LibrarySound* selectedSound() const;

    std::function<void (const juce::File&)> onPick, onPutOnTrack, onUseAsSample;
    std::function<void()> onBeforeRemove, onClose;
    // Opens a folder in the file manager; the platform's xdg-open unless replaced (tests).
    std::function<bool (const juce::File&)> openFolder;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;   // the empty list's text
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    const juce::File builtInFolder, userFolder;
    std::vector<LibrarySound> sounds;
    std::vector<int> shown;
    int selected = -1;
    juce::StringArray categories;

    juce::Label title, status;
    juce::TextEditor search;
    juce::ComboBox categoryBox;
    juce::ListBox list;
    juce::TextButton putButton { "Put on the track" }, useButton { "Use as sample" }, addButton { "Add my own..." },
                     removeButton { "Remove" }, folderButton { "Open my folder" }, closeButton { "Close" };

private:
    void applyFilter();
    void updateStatus();
    void chooseFilesToAdd();
    void askToRemoveSelected();

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundsPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundsPanel)
};
