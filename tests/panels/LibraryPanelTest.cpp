/*
 * Checks the voice library panel against the built-in voices and three user voices written to disk
 * beforehand. A PanelRig owns the home folder, the panel and a log of its callbacks; tests type,
 * click or press keys, then read the shown tiles, the selection, the status text and the log. The
 * panel keeps one list of voices, and the shown tiles are indices into it, so a tile's position
 * has to be translated before it names a voice. Button clicks are posted as messages, so a test
 * runs the message loop before it looks at their effect. The last tests read painted pixels and
 * count repaints on the screen.
 */
#include "panels/LibraryPanel.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ScreenInputLock.h"
#include <gtest/gtest.h>

namespace
{
// Writes a voice file the way the library expects it: a folder per category, with the name as file
// name. The folder is created first, since the file cannot be written without it. The texts go
// into the JSON as they are, so they must not contain quotes; values is the exception and holds
// ready-made JSON members, such as "source": 1. A panel that already exists sees the file after
// reload().
void writeUserVoice (const juce::String& category, const juce::String& name, const juce::String& description,
                     const juce::String& values = "")
{
    const auto file = userLibraryFolder().getChildFile (category).getChildFile (name + ".voice");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("{\"format\": \"sorvelin-voice\", \"name\": \"" + name + "\", \"category\": \"" + category
                          + "\", \"description\": \"" + description + "\", \"layer\": {\"values\": {" + values + "}}}");
}

// A panel over the built-in library and three voices of a user of its own, with callbacks
// that note what they were called with.
struct PanelRig
{
    // Declared first, so it is in place before the constructor writes its voices and is taken down
    // after the panel has gone.
    ScopedHome home;
    std::unique_ptr<LibraryPanel> panel;
    juce::StringArray played, added, replaced, opened;
    int saves = 0, closes = 0;
    juce::String heard;

    explicit PanelRig (int width = 1000, int height = 700)
    {
        // The voices are written before the panel is made, because the panel reads the library
        // when it is constructed. "Warm Pad" shares its name with a built-in voice, and "Dark Pad"
        // has "warm" in its description alone; the search tests rely on both.
        writeUserVoice ("My pads", "Warm Pad", "my own");
        writeUserVoice ("My pads", "Dark Pad", "warm and slow");
        writeUserVoice ("Basses", "Warm Bass", "round", "\"source\": 1");
        panel = std::make_unique<LibraryPanel>();
        panel->onPlay = [this] (const LibraryVoice& v) { played.add (v.name); };
        panel->onAdd = [this] (const LibraryVoice& v) { added.add (v.name); };
        panel->onReplace = [this] (const LibraryVoice& v) { replaced.add (v.name); };
        panel->onSave = [this] { ++saves; };
        panel->onClose = [this] { ++closes; };
        panel->isHeard = [this] (const LibraryVoice& v) { return v.name == heard; };
        // Notes the folder and returns true in place of opening it on the desktop.
        panel->openFolder = [this] (const juce::File& f) { opened.add (f.getFullPathName()); return true; };
        panel->setSize (width, height);
    }

    // Translates the shown indices into names, in tile order. The " (mine)" ending tells the
    // user's "Warm Pad" from the built-in one.
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (int i : panel->getShown())
            names.add (panel->getVoices()[(size_t) i].name + (panel->getVoices()[(size_t) i].builtIn ? "" : " (mine)"));
        return names;
    }

    // Counted from the panel's own list, so the tests need no fixed number and still hold when
    // built-in voices are added.
    int builtInCount() const
    {
        const auto& v = panel->getVoices();
        return (int) std::count_if (v.begin(), v.end(), [] (const LibraryVoice& voice) { return voice.builtIn; });
    }

    // Builds a left-button event whose current and pressed positions are the same, so it reads as
    // a click and not as a drag. The event is passed straight to a component's handler, so p must
    // be in that component's own coordinates.
    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
    {
        const auto pf = p.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pf, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), pf,
                                 juce::Time::getCurrentTime(), clicks, false);
    }

    // p counts from the top left of the whole tile area, including what is scrolled out of view,
    // so the scroll position does not change which tile is hit.
    void clickTile (juce::Point<int> p) { panel->tiles.mouseDown (mouseAt (panel->tiles, p)); }
    void clickCategories (int y) { panel->categoryList.mouseDown (mouseAt (panel->categoryList, { 40, y })); }
    // Filters at once, because a TextEditor reports its change through the message loop, which has
    // not run when the caller checks the tiles.
    void type (const juce::String& text) { panel->searchBox.setText (text, true); panel->filterLibraryVoices(); }

    // The scale of 1 makes a pixel of the picture equal a unit of the panel's coordinates.
    juce::Image snapshot() { return panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f); }

    // Where a point of the tile area lands in the panel's picture.
    juce::Point<int> inPanel (juce::Point<int> p) const { return panel->getLocalPoint (&panel->tiles, p); }
};

// Compares red, green and blue one by one, each within the tolerance, and leaves alpha out.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (LibraryPanel, SearchWordsAndCategoriesFilterTheTiles)
{
    PanelRig rig;
    const juce::StringArray warmPads { "Warm Pad", "Dark Pad (mine)", "Warm Pad (mine)" };
    struct Case { const char* category; const char* search; juce::StringArray expected; };
    // Words are separated by runs of spaces, ignore case and must all be found, but may come from
    // different fields: "round basses" matches Warm Bass through its description and its category.
    // Quotes do not make a phrase, or the quoted "warm pad" would find the two voices of that
    // name.
    const Case cases[] = {
        { "", "warm pad", warmPads },
        { "", "warm  pad", warmPads },
        { "", "WARM   Pad ", warmPads },
        { "My pads", "warm", { "Dark Pad (mine)", "Warm Pad (mine)" } },
        { "Basses", "", { "Warm Bass (mine)" } },
        { "Basses", "pad", {} },
        { "", "round basses", { "Warm Bass (mine)" } },
        { "", "\"warm pad\"", {} },
    };
    for (const auto& c : cases)
    {
        // The category has to be set before the text, because choosing a category empties the
        // search box.
        rig.panel->setCategory (c.category);
        rig.type (c.search);
        EXPECT_EQ (rig.shownNames(), c.expected) << "[" << c.category << "] " << c.search;
    }

    // Choosing a category drops the search; "All voices" drops both.
    rig.type ("warm");
    rig.panel->setCategory ("My pads");
    EXPECT_TRUE (rig.panel->searchBox.isEmpty());
    EXPECT_EQ (rig.shownNames(), (juce::StringArray { "Dark Pad (mine)", "Warm Pad (mine)" }));
    rig.type ("dark");
    // y = 20 falls in the first row, "All voices", which spans 6 to 34.
    rig.clickCategories (20);
    EXPECT_TRUE (rig.panel->getCategoryFilter().isEmpty());
    EXPECT_TRUE (rig.panel->searchBox.isEmpty());
    EXPECT_EQ ((int) rig.panel->getShown().size(), rig.builtInCount() + 3);

    // Category rows come after "All voices", 28 px apart.
    const int basses = rig.panel->getCategories().indexOf ("Basses");
    ASSERT_GE (basses, 0);
    // The + 1 skips the "All voices" row and the + 10 lands inside the row: for index 0 this gives
    // y = 44, in the row from 34 to 62.
    rig.clickCategories (6 + 28 * (basses + 1) + 10);
    EXPECT_EQ (rig.panel->getCategoryFilter(), "Basses");
    // One row beyond the last category. A click on the empty space there keeps the filter as it
    // was.
    rig.clickCategories (6 + 28 * (rig.panel->getCategories().size() + 1) + 10);
    EXPECT_EQ (rig.panel->getCategoryFilter(), "Basses");
}

TEST (LibraryPanel, TilesFillTheColumnsThatFitAndGapsHitNothing)
{
    // The width of the scrollbar comes from the look and feel, so it is added to the panel widths
    // to leave exactly 400 or 581 px for the tiles.
    const int thickness = juce::LookAndFeel::getDefaultLookAndFeel().getDefaultScrollbarWidth();
    struct Case { int panelWidth; int columns; int tilesWidth; };
    // At a panel width of 300 there is less room than one tile needs. The column count stays at 1
    // and the tile area keeps its width of 196, which is 10 + 176 + 10.
    const Case cases[] = { { 232 + 400 + thickness, 2, 400 }, { 232 + 581 + thickness, 3, 581 }, { 300, 1, 196 } };
    for (const auto& c : cases)
    {
        PanelRig rig (c.panelWidth, 700);
        EXPECT_EQ (rig.panel->getColumns(), c.columns) << c.panelWidth;
        EXPECT_EQ (rig.panel->tiles.getWidth(), c.tilesWidth) << c.panelWidth;
    }

    PanelRig rig (232 + 400 + thickness, 700);
    // Tile 3 is the second tile of the second row when there are two columns: x = 10 + 176 + 10 =
    // 196 and y = 10 + 132 + 10 = 152.
    EXPECT_EQ (rig.panel->tileArea (3), juce::Rectangle<int> (196, 152, 176, 132));
    EXPECT_EQ (rig.panel->tiles.tileAt ({ 10, 10 }), 0);
    EXPECT_EQ (rig.panel->tiles.tileAt ({ 191, 40 }), -1);     // between the columns
    EXPECT_EQ (rig.panel->tiles.tileAt ({ 40, 146 }), -1);     // between the rows
    // The top left corner belongs to the tile.
    EXPECT_EQ (rig.panel->tiles.tileAt ({ 196, 152 }), 3);

    rig.clickTile ({ 191, 40 });
    EXPECT_TRUE (rig.played.isEmpty());
    EXPECT_EQ (rig.panel->selectedVoice(), nullptr);

    // This point is inside tile 3. A single press both selects the voice and plays it.
    rig.clickTile ({ 250, 200 });
    // A reference into the panel's list, so the check on the selection compares addresses. It
    // holds only while the library is not reloaded.
    const auto& fourth = rig.panel->getVoices()[(size_t) rig.panel->getShown()[3]];
    EXPECT_EQ (rig.played, juce::StringArray { fourth.name });
    EXPECT_EQ (rig.panel->selectedVoice(), &fourth);
    EXPECT_TRUE (rig.panel->statusLabel.getText().startsWith (fourth.name + "   (" + fourth.category + ", comes with Sorvelin)\n"));

    // The fourth voice is still selected, yet the first one is added: a double click acts on the
    // tile under the pointer.
    rig.panel->tiles.mouseDoubleClick (PanelRig::mouseAt (rig.panel->tiles, { 30, 30 }, 2));
    EXPECT_EQ (rig.added, juce::StringArray { rig.panel->getVoices()[(size_t) rig.panel->getShown()[0]].name });
}

TEST (LibraryPanel, SelectingByNameShowsEveryVoiceAndScrollsToIt)
{
    // The low height leaves more rows than fit, so there is something to scroll.
    PanelRig rig (1000, 500);
    rig.panel->setCategory ("My pads");
    rig.type ("dark");
    const auto before = rig.panel->getShown();
    // An unknown name returns false and leaves the tiles and the category untouched.
    EXPECT_FALSE (rig.panel->selectLibraryVoice ("No such voice"));
    EXPECT_EQ (rig.panel->getShown(), before);
    EXPECT_EQ (rig.panel->getCategoryFilter(), "My pads");

    // The name is matched without regard to case. Category and search are both cleared so that the
    // tile is sure to be shown, and the voice is selected without being played.
    ASSERT_TRUE (rig.panel->selectLibraryVoice ("warm bass"));
    EXPECT_TRUE (rig.panel->getCategoryFilter().isEmpty());
    EXPECT_TRUE (rig.panel->searchBox.isEmpty());
    EXPECT_EQ (rig.panel->selectedVoice()->name, "Warm Bass");
    EXPECT_TRUE (rig.played.isEmpty());

    const auto& shown = rig.panel->getShown();
    // The place among the shown tiles, not the index in the voice list, decides the row.
    const int position = (int) (std::find (shown.begin(), shown.end(), rig.panel->selectedIndex()) - shown.begin());
    const int row = position / rig.panel->getColumns();
    const int scrollable = rig.panel->tiles.getHeight() - rig.panel->tileView.getHeight();
    // Rows are 142 px apart, a tile of 132 and a gap of 10, so the view moves to row * 142. For
    // the last rows that would go past the end, and the position stops at the greatest one
    // possible.
    EXPECT_EQ (rig.panel->tileView.getViewPositionY(), std::min (row * 142, scrollable));
    EXPECT_GT (rig.panel->tileView.getViewPositionY(), 0);

    // The tile lies in the visible part of the view, in the panel's coordinates.
    const auto bounds = rig.panel->tileBoundsOf ("WARM BASS");
    EXPECT_EQ (bounds.getWidth(), 176);
    EXPECT_TRUE (rig.panel->tileView.getBounds().contains (bounds.getCentre())) << bounds.toString();

    // Two voices of one name: the built-in one is found first; hidden voices have no tile.
    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Warm Pad"));
    EXPECT_TRUE (rig.panel->selectedVoice()->builtIn);
    // A new category hides the tile but keeps the selection, which the button clicks below depend
    // on.
    rig.panel->setCategory ("Basses");
    EXPECT_TRUE (rig.panel->tileBoundsOf ("Warm Pad").isEmpty());
    EXPECT_TRUE (rig.panel->tileBoundsOf ("nothing").isEmpty());

    // Hidden by the filter, the selection still acts and is described.
    rig.panel->playButton.triggerClick();
    rig.panel->replaceButton.triggerClick();
    // triggerClick posts a message, so the callbacks run in here and not in the calls above.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.played, juce::StringArray { "Warm Pad" });
    EXPECT_EQ (rig.replaced, juce::StringArray { "Warm Pad" });
    EXPECT_TRUE (rig.panel->statusLabel.getText().startsWith ("Warm Pad   (Pads, comes with Sorvelin)"));
}

TEST (LibraryPanel, OnlyTheUsersVoicesCanBeDeleted)
{
    PanelRig rig;
    const auto status = [&] { return rig.panel->statusLabel.getText(); };
    // Taken before the deletion, so the new count can be checked as total - 1 whatever the size of
    // the built-in library.
    const int total = (int) rig.panel->getVoices().size();
    EXPECT_EQ (status(), "Pick a voice to hear it. " + juce::String (total) + " voices; yours are saved in "
                             + userLibraryFolder().getFullPathName() + ".");
    EXPECT_FALSE (rig.panel->playButton.isEnabled());
    EXPECT_FALSE (rig.panel->deleteButton.isEnabled());

    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Soft Piano"));
    EXPECT_TRUE (rig.panel->playButton.isEnabled());
    EXPECT_FALSE (rig.panel->deleteButton.isEnabled());
    const auto pianoFile = rig.panel->selectedVoice()->file;
    // The button is disabled for a built-in voice, and a disabled button ignores the click. The
    // message loop still has to run, or the check on the file would pass before the click was
    // handled.
    rig.panel->deleteButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (pianoFile.existsAsFile());

    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Dark Pad"));
    EXPECT_TRUE (rig.panel->deleteButton.isEnabled());
    EXPECT_TRUE (status().startsWith ("Dark Pad   (My pads, yours)\nwarm and slow"));
    // Copied before the click, because after the deletion there is no selected voice to ask for
    // its file.
    const auto file = rig.panel->selectedVoice()->file;
    rig.panel->deleteButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (rig.panel->selectedVoice(), nullptr);
    EXPECT_EQ ((int) rig.panel->getVoices().size(), total - 1);
    EXPECT_TRUE (status().startsWith ("Pick a voice to hear it. " + juce::String (total - 1) + " voices"));
}

TEST (LibraryPanel, ReloadKeepsTheSelectionByItsFile)
{
    PanelRig rig;
    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Warm Bass"));
    // Both new voices can shift the places of the others in the list. An index kept from before
    // the reload could then mean another voice, so the selection has to be found again.
    writeUserVoice ("Basses", "Another Bass", "");
    writeUserVoice ("AAA", "First", "");
    rig.panel->reload();
    ASSERT_NE (rig.panel->selectedVoice(), nullptr);
    EXPECT_EQ (rig.panel->selectedVoice()->name, "Warm Bass");
    EXPECT_TRUE (rig.panel->getCategories().contains ("AAA"));
}

TEST (LibraryPanel, KeysWithoutModifiersOnly)
{
    PanelRig rig;
    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Saw Lead"));
    struct Case { juce::KeyPress key; bool used; };
    // A key with a modifier, or one the panel has no use for, must return false so that JUCE can
    // offer it to other components.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, ' '), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress ('a'), false },
        { juce::KeyPress (juce::KeyPress::spaceKey), true },
        { juce::KeyPress (juce::KeyPress::returnKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.panel->keyPressed (c.key), c.used) << c.key.getTextDescription();
    // Lets actions posted by the keys take place before the log is read. One entry for each of the
    // three then also shows that the refused keys did nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.played, juce::StringArray { "Saw Lead" });
    EXPECT_EQ (rig.added, juce::StringArray { "Saw Lead" });
    EXPECT_EQ (rig.closes, 1);

    // Escape in the search box empties it first, then closes.
    rig.type ("saw");
    // Calls the search box's own handler, which does not go through the panel's keyPressed.
    rig.panel->searchBox.onEscapeKey();
    EXPECT_TRUE (rig.panel->searchBox.isEmpty());
    EXPECT_EQ (rig.closes, 1);
    rig.panel->searchBox.onEscapeKey();
    EXPECT_EQ (rig.closes, 2);
}

TEST (LibraryPanel, ButtonsAndScriptNames)
{
    PanelRig rig;
    struct Case { const char* name; juce::Component* control; };
    // Names ignore case. "tiles" gives nullptr: the tile area is not offered as a control.
    const Case cases[] = {
        { "play", &rig.panel->playButton }, { "ADD", &rig.panel->addButton }, { "Replace", &rig.panel->replaceButton },
        { "save", &rig.panel->saveButton }, { "delete", &rig.panel->deleteButton }, { "folder", &rig.panel->folderButton },
        { "close", &rig.panel->closeButton }, { "search", &rig.panel->searchBox }, { "tiles", nullptr }, { "", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.panel->controlByName (c.name), c.control) << c.name;

    EXPECT_EQ (rig.panel->playButton.getProperties()["icon"].toString(), "play");
    EXPECT_EQ (rig.panel->deleteButton.getProperties()["icon"].toString(), "remove");
    // Asks whether the property exists, as reading a missing one would just give an empty value.
    EXPECT_FALSE (rig.panel->folderButton.getProperties().contains ("icon"));
    EXPECT_EQ (rig.panel->searchBox.getBounds(), juce::Rectangle<int> (126, 12, 360, 26));
    EXPECT_EQ (rig.panel->tileView.getY(), 50);
    // The 160 px are 50 above the tiles and 110 below. The category list has the same top and the
    // same height of 540.
    EXPECT_EQ (rig.panel->tileView.getHeight(), 700 - 160);
    EXPECT_EQ (rig.panel->categoryList.getBounds(), juce::Rectangle<int> (16, 50, 190, 540));

    // Nothing selected: the voice buttons do nothing; Save, Close and the folder always act.
    for (auto* b : { &rig.panel->playButton, &rig.panel->addButton, &rig.panel->replaceButton, &rig.panel->saveButton,
                     &rig.panel->closeButton, &rig.panel->folderButton })
        b->triggerClick();
    // Runs the clicks queued by the loop above together. The voice buttons are disabled without a
    // selection, so their callbacks stay silent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (rig.played.isEmpty() && rig.added.isEmpty() && rig.replaced.isEmpty());
    EXPECT_EQ (rig.saves, 1);
    EXPECT_EQ (rig.closes, 1);
    EXPECT_EQ (rig.opened, juce::StringArray { userLibraryFolder().getFullPathName() });
}

TEST (LibraryPanel, PaintsTilesPicturesAndTheHeardMark)
{
    PanelRig rig (1000, 700);
    // Selecting also scrolls the tile into view, which the snapshot needs: a tile outside the view
    // would leave no pixels to read.
    ASSERT_TRUE (rig.panel->selectLibraryVoice ("Standard Kit"));
    rig.heard = "Standard Kit";
    const auto& shown = rig.panel->getShown();
    // tileArea takes a place among the shown tiles, so the selected voice's index is looked up
    // there first.
    const int position = (int) (std::find (shown.begin(), shown.end(), rig.panel->selectedIndex()) - shown.begin());
    const auto tile = rig.panel->tileArea (position);
    const auto image = rig.snapshot();
    // Reads the pixel at an offset from the tile's corner. inPanel turns it into panel coordinates
    // and so takes the scroll position into account.
    const auto at = [&] (int dx, int dy) { return image.getPixelAt (rig.inPanel (tile.getPosition() + juce::Point<int> (dx, dy)).x,
                                                                    rig.inPanel (tile.getPosition() + juce::Point<int> (dx, dy)).y); };

    // Halfway down the tile's left edge, 66 of 132 px, where the outline of the selected tile
    // runs. The next point is near the top right corner, where the heard mark is drawn.
    EXPECT_TRUE (near (at (1, 66), juce::Colour (LibraryPanel::accentColour))) << at (1, 66).toDisplayString (true);
    EXPECT_TRUE (near (at (160, 16), juce::Colour (LibraryPanel::lightTextColour))) << "loudspeaker";
    // The first drum bar stands the whole picture high: orange near the bottom of the area.
    EXPECT_TRUE (near (at (14 + 3, 14 + 65), juce::Colour (LibraryPanel::drumColour)));

    // An unselected tile, a wave voice: its background and a point on its wave line.
    const auto other = rig.panel->tileArea (position % rig.panel->getColumns() == 0 ? position + 1 : position - 1);
    // The neighbour comes from the same row, so it is in view along with the selected tile: the
    // one to the right from the first column, otherwise the one to the left.
    const auto otherAt = [&] (int dx, int dy) { const auto p = rig.inPanel (other.getPosition() + juce::Point<int> (dx, dy));
                                                return image.getPixelAt (p.x, p.y); };
    EXPECT_TRUE (near (otherAt (6, 66), juce::Colour (LibraryPanel::tileColour), 4)) << otherAt (6, 66).toDisplayString (true);
    // This voice is not heard, so the mark must be missing. The wide tolerance makes the check
    // stricter here, since even a faint trace of the mark's colour would fail it.
    EXPECT_FALSE (near (otherAt (160, 16), juce::Colour (LibraryPanel::lightTextColour), 40));

    // With nothing to show, the tiles say so.
    rig.type ("no voice has this text");
    const auto empty = rig.snapshot();
    // Counts the bright pixels in the top 60 px of the view. No tile is left there, so more than
    // 20 of them means that the message has been drawn.
    int light = 0;
    const auto view = rig.panel->tileView.getBounds();
    for (int y = view.getY(); y < view.getY() + 60; ++y)
        for (int x = view.getX(); x < view.getRight(); ++x)
            light += empty.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;
    EXPECT_GT (light, 20) << "No voices here";
}

// On screen, a deleted voice's category and the new count leave the category list at once:
// the list is drawn again, not only its data changed.
TEST (LibraryPanel, TheCategoryListIsRedrawnWhenTheLibraryChanges)
{
    ScreenInputLock screen;   // the panel goes on the screen
    PanelRig rig;
    // A see-through component laid over the category list. JUCE draws it again whenever the area
    // below is repainted, so its count shows repaints of the list without a change to the list
    // itself.
    struct PaintWatch : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics&) override { ++paints; }
    } watch;
    // Lets clicks through to the list underneath.
    watch.setInterceptsMouseClicks (false, false);
    rig.panel->addAndMakeVisible (watch);
    watch.setBounds (rig.panel->categoryList.getBounds());
    // Repaints are delivered by a window, so the panel has to be on the desktop for the counter to
    // move.
    rig.panel->addToDesktop (0);
    rig.panel->setVisible (true);
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };
    // Waits up to 100 times 50 ms for the first paint. Without it, the paint of the window's
    // opening could be taken for a result of the first change.
    for (int i = 0; i < 100 && watch.paints == 0; ++i)
        pump();
    ASSERT_GT (watch.paints, 0);

    // One change to the library and what the category list must say after it. make sets the paint
    // counter to zero just before the change itself, so repaints from its preparation are left
    // out. The changes run in this order on the same panel, each on the library the one before has
    // left. An ASSERT that fails inside make leaves only the lambda, and the checks after it still
    // run.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        const char* category;
        bool listed;
    };
    const Change changes[] = {
        { "the last bass deleted while the basses are shown",
          [&]
          {
              rig.panel->setCategory ("Basses");
              ASSERT_TRUE (rig.panel->selectLibraryVoice ("Warm Bass"));
              // Choosing the category and the voice also repaints the list. Running the loop here
              // uses those paints up before the counter is cleared.
              pump();
              watch.paints = 0;
              rig.panel->deleteButton.triggerClick();
          },
          "Basses", false },
        { "a voice saved in a new category",
          [&]
          {
              // Nothing needs preparing here, so the counter is cleared straight away.
              watch.paints = 0;
              writeUserVoice ("Leads", "Bright Lead", "");
              rig.panel->reload();
          },
          "Leads", true },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();
        // The deletion is a posted click and the repaint comes later still, so the loop waits for
        // a paint, up to 40 times 50 ms, and stops at the first.
        for (int i = 0; i < 40 && watch.paints == 0; ++i)
            pump();
        EXPECT_GT (watch.paints, 0);
        EXPECT_EQ (rig.panel->getCategories().contains (change.category), change.listed);
        EXPECT_EQ (rig.panel->getCategoryFilter(), "") << "a category that went is not shown";
    }
    // Takes the window down while panel and watch both still exist. watch, declared after the rig,
    // is destroyed first and leaves its parent by itself.
    rig.panel->removeFromDesktop();
}
