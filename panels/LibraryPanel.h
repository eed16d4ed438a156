#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>
#include "files/VoiceLibrary.h"

// Draws a voice's picture into the area: drum bars for a drum kit, the sample's outline for
// a sampled voice with peaks, otherwise two cycles of its first wave frame.
void paintVoiceThumbnail (juce::Graphics& g, const LibraryVoice& voice, juce::Rectangle<float> area);

// The voice library's browser: the library as tiles with pictures, a category list and a
// search box, a status line and the buttons that hear, add, replace, save, delete and show
// the user's folder. It keeps only the list and the selection; everything that touches the
// sound goes through the callbacks its owner fills in (each may be left empty). Message
// thread only.
class LibraryPanel : public juce::Component
{
public:
    LibraryPanel();
    ~LibraryPanel() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    //==============================================================================
    // What the owner does with the panel's voices.
    std::function<void (const LibraryVoice&)> onPlay;      // hear it
    std::function<void (const LibraryVoice&)> onAdd;       // a new layer with it
    std::function<void (const LibraryVoice&)> onReplace;   // the edited layer gets its sound
    std::function<void()> onSave;                          // save the edited layer as a voice
    std::function<void()> onClose;
    std::function<bool (const LibraryVoice&)> isHeard;     // its audition is playing now

    // Shows the user's voice folder in the file manager; the platform's by default.
    std::function<bool (const juce::File&)> openFolder;

    //==============================================================================
    // Reads the library from disk again and draws the category list anew; the selection
    // follows its voice's file, the search stays, and so does the category unless its
    // last voice went.
    void reload();

    // The shown tiles from the category and the search words, laid out, and the status.
    void filterLibraryVoices();

    // The buttons enabled for the selection, and the status text.
    void updateLibraryStatus();

    // Shows one category (the search is cleared).
    void setCategory (const juce::String& category);

    // Selects the first voice of that name (ignoring case) and scrolls its row to the top,
    // showing every voice first when the filters hide it; not heard. False, changing
    // nothing, when no voice has the name.
    bool selectLibraryVoice (const juce::String& name);

    // The selected voice, or none.
    const LibraryVoice* selectedVoice() const;
    int selectedIndex() const noexcept { return selected; }

    // The tile of the first shown voice of that name (ignoring case) in the panel's
    // coordinates, the scrolling included; empty when no shown voice has it.
    juce::Rectangle<int> tileBoundsOf (const juce::String& name) const;

    // The control a script calls by this name ("play", "add", "replace", "save", "delete",
    // "folder", "close", "search", any letter case), or none.
    juce::Component* controlByName (const juce::String& name);

    // The n-th shown tile in the tile area's coordinates.
    juce::Rectangle<int> tileArea (int n) const;

    // Sizes the tile area to the view and the number of shown voices.
    void layoutTiles();

    const std::vector<LibraryVoice>& getVoices() const noexcept { return voices; }
    const std::vector<int>& getShown() const noexcept { return shown; }
    const juce::StringArray& getCategories() const noexcept { return categories; }
    const juce::String& getCategoryFilter() const noexcept { return categoryFilter; }
    int getColumns() const noexcept { return columns; }

    //==============================================================================
    // The category list: "All voices" and every category with its number of voices.
    class Categories : public juce::Component
    {
    public:
        explicit Categories (LibraryPanel& owner) : panel (owner) {}
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void paintRow (juce::Graphics& g, int row, const juce::String& text, int count, bool isSelected);

    private:
        LibraryPanel& panel;
    };

    // The tiles of the shown voices, inside the scrolling view.
    class Tiles : public juce::Component
    {
    public:
        explicit Tiles (LibraryPanel& owner) : panel (owner) {}
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // The position in the shown list of the tile under the point; -1 in a gap or past
        // the last tile.
        int tileAt (juce::Point<int> point) const;

    private:
        LibraryPanel& panel;
    };

    // The colours of the panel.
    static constexpr juce::uint32 backgroundColour = 0xf01a1d23, tileColour = 0xff22262d, accentColour = 0xff2f6fa8,
                                  lightTextColour = 0xffe6e9ee, greyTextColour = 0xff9aa3ae, drumColour = 0xffffb454,
                                  waveColour = 0xff59c3ff, sampleColour = 0xff7fd88f;

    // Tiles: 176 by 132 at a pitch of 186 by 142, 10 in from the area's corner.
    static constexpr int tileWidth = 176, tileHeight = 132, tilePitchX = 186, tilePitchY = 142, tileMargin = 10;

private:
    std::vector<LibraryVoice> voices;
    std::vector<int> shown;
    juce::StringArray categories;
    std::vector<int> categoryCounts;   // voices of each category, counted at each reload
    juce::String categoryFilter;
    int selected = -1;
    int columns = 1;

public:
    juce::TextEditor searchBox;
    Categories categoryList { *this };
    Tiles tiles { *this };
    juce::Viewport tileView;
    juce::Label statusLabel;
    juce::TextButton playButton { "Play" }, addButton { "Add as new layer" }, replaceButton { "Replace this layer" },
        saveButton { "Save this layer to the library..." }, deleteButton { "Delete" }, folderButton { "Open my folder" },
        closeButton { "Close" };

private:
    void clearSearch();
    void deleteSelectedVoice();
    void openUserFolder();
    void withSelected (const std::function<void (const LibraryVoice&)>& action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryPanel)
};
