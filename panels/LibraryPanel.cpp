/*
 * Keeps a library of voices as a browsable grid of tiles beside a category list, a search box and
 * a row of buttons. A reload fills the voices and the category counts from disk. A filter pass
 * then derives the shown list, which holds positions in the voices, and painting and mouse
 * handling reach a voice through that list. The selection is also a position in the voices, not
 * among the tiles, so it outlives a filter that hides its tile. Both kinds of position go stale
 * when the voices are replaced, so a reload has to find the selection again and filter anew.
 */
#include "panels/LibraryPanel.h"
#include "platform/OpenFolder.h"

namespace
{
juce::Colour colourOf (juce::uint32 argb) { return juce::Colour (argb); }

} // namespace

void paintVoiceThumbnail (juce::Graphics& g, const LibraryVoice& voice, juce::Rectangle<float> area)
{
    const float ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    // The middle line of the area; the outline and the wave are both drawn around it.
    const float cy = ay + ah / 2.0f;

    if (voice.kind == 2)
    {
        g.setColour (colourOf (LibraryPanel::drumColour));
        // The drum picture is the same for every kit: sixteen steps, each bar 0.6 of a step wide
        // with 0.2 free on either side.
        const float pitch = aw / 16.0f;
        for (int k = 0; k < 16; ++k)
        {
            // Steps 0 and 8 get full height, 4 and 12 three quarters, the other even ones 0.45 and
            // the odd ones a quarter.
            const float factor = k % 8 == 0 ? 1.0f : k % 4 == 0 ? 0.75f : k % 2 == 0 ? 0.45f : 0.25f;
            g.fillRoundedRectangle (ax + (float) k * pitch + 0.2f * pitch, ay + ah - factor * ah, 0.6f * pitch, factor * ah, 2.0f);
        }
        return;
    }

    // Two peaks are the least that will do, because the x positions divide by c - 1. A sampled
    // voice with fewer falls through to the wave picture.
    if (voice.kind == 1 && voice.peaks.size() > 1)
    {
        const auto c = (int) voice.peaks.size();
        juce::Path outline;
        outline.startNewSubPath (ax, cy);
        for (int j = 0; j < c; ++j)
            outline.lineTo (ax + (float) j * aw / (float) (c - 1), cy - voice.peaks[(size_t) j] * ah / 2.0f);
        // The way back runs from right to left along the mirrored lower edge, so the closed path
        // is one shape that can be filled. A peak of 1 touches the area's edge.
        for (int j = c - 1; j >= 0; --j)
            outline.lineTo (ax + (float) j * aw / (float) (c - 1), cy + voice.peaks[(size_t) j] * ah / 2.0f);
        outline.closeSubPath();
        g.setColour (colourOf (LibraryPanel::sampleColour));
        g.fillPath (outline);
        return;
    }

    juce::Path line;
    for (int i = 0; i <= 256; ++i)
    {
        const float t = (float) i / 256.0f;
        // Each step moves 16 values on through a frame of 2048. Step 128 gives 2048, which wraps
        // to 0 and starts the second cycle, and step 256 wraps to 0 again, so the line ends at the
        // height it began. The frame must therefore hold 2048 values.
        const auto m = (size_t) ((int) (t * 2.0f * 2048.0f) % 2048);
        // The 0.45 leaves a twentieth of the height free above and below a full-scale wave, room
        // for the line's thickness.
        const juce::Point<float> p (ax + t * aw, cy - voice.frame[m] * ah * 0.45f);
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    g.setColour (colourOf (LibraryPanel::waveColour));
    g.strokePath (line, juce::PathStrokeType (1.8f));
}

//==============================================================================
LibraryPanel::LibraryPanel()
    : openFolder ([] (const juce::File& folder) { return ::openFolder (folder); })
{
    searchBox.setTextToShowWhenEmpty ("Search the library", colourOf (greyTextColour));
    searchBox.onTextChange = [this] { filterLibraryVoices(); };
    searchBox.onEscapeKey = [this]
    {
        // The first Escape empties the search and the next one, with nothing left to clear, closes
        // the panel. Clearing sends no change message, hence the filter call beside it.
        if (searchBox.getText().isNotEmpty())
            clearSearch(), filterLibraryVoices();
        else if (onClose)
            onClose();
    };
    addAndMakeVisible (searchBox);

    addAndMakeVisible (categoryList);
    // False leaves the ownership with this panel: the tiles are a member, and a viewport that
    // owned them would delete them as well.
    tileView.setViewedComponent (&tiles, false);
    tileView.setScrollBarsShown (true, false);
    addAndMakeVisible (tileView);

    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, colourOf (lightTextColour));
    addAndMakeVisible (statusLabel);

    struct ButtonSetup { juce::TextButton& button; const char* icon; const char* tooltip; std::function<void()> click; };
    // The click functions read the callbacks when a button is pressed, not here, so the owner can
    // fill them in after construction.
    const ButtonSetup setups[] = {
        { playButton, "play", "Hear the voice (clicking its tile does the same)", [this] { withSelected (onPlay); } },
        { addButton, "add", "A new layer with this voice (double-clicking its tile does the same)", [this] { withSelected (onAdd); } },
        { replaceButton, "load", "Give the layer being edited this voice's sound; its notes stay (Undo puts it back)",
          [this] { withSelected (onReplace); } },
        { saveButton, "save", "Save the layer being edited as a voice of your own, in a category you choose",
          [this] { if (onSave) onSave(); } },
        { deleteButton, "remove", "Delete this voice of yours from the library", [this] { deleteSelectedVoice(); } },
        { folderButton, nullptr, "Open the folder your voices are saved in", [this] { openUserFolder(); } },
        { closeButton, nullptr, nullptr, [this] { if (onClose) onClose(); } },
    };
    for (const auto& s : setups)
    {
        // A null icon or tooltip means the button gets none, as with the close button, which has
        // neither.
        if (s.icon != nullptr)
            s.button.getProperties().set ("icon", s.icon);
        if (s.tooltip != nullptr)
            s.button.setTooltip (s.tooltip);
        s.button.onClick = s.click;
        addAndMakeVisible (s.button);
    }

    setWantsKeyboardFocus (true);
    // The panel has no size yet, so this first layout falls back to a single column; resized lays
    // the tiles out again once there is a width.
    reload();
}

LibraryPanel::~LibraryPanel() = default;

void LibraryPanel::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (backgroundColour));
    g.setColour (colourOf (lightTextColour));
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("Library", juce::Rectangle<int> (16, 10, 200, 30), juce::Justification::centredLeft, true);
}

bool LibraryPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // A key with a modifier is reported as unused, so JUCE offers it to the parent component.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    if (code == juce::KeyPress::spaceKey)
    {
        // Going through the button makes the key obey its enabled state: with no voice selected
        // the click does nothing. The click is posted, so it runs after this method has returned.
        // The key counts as used either way.
        playButton.triggerClick();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        addButton.triggerClick();
        return true;
    }
    return false;
}

void LibraryPanel::resized()
{
    // The margins are 16 at each side and 10 above and below; the limit at 0 keeps a tiny panel
    // from giving negative sizes.
    const int w = std::max (getWidth() - 32, 0);
    const int h = std::max (getHeight() - 20, 0);
    juce::Rectangle<int> area (16, 10, w, h);

    auto top = area.removeFromTop (std::min (h, 30));
    closeButton.setBounds (top.removeFromRight (90));
    top.removeFromRight (10);
    // Keeps the left end of the top row free for the title that paint draws there.
    top.removeFromLeft (110);
    searchBox.setBounds (top.removeFromLeft (360).reduced (0, 2));
    area.removeFromTop (10);

    auto bottom = area.removeFromBottom (92);
    auto row = bottom.removeFromTop (30);
    // With w at 1400 a button's base width is 200, so the four get 140, 200, 200 and 250.
    const int bw = std::min (w / 7, 210);
    for (auto [button, width] : { std::pair<juce::Button*, int> { &playButton, bw - 60 }, { &addButton, bw },
                                  { &replaceButton, bw }, { &saveButton, bw + 50 } })
    {
        // Below a w of 420 the base width drops under 60 and the play button's width would be
        // negative, so it is held at 0.
        button->setBounds (row.removeFromLeft (std::max (width, 0)));
        row.removeFromLeft (8);
    }
    folderButton.setBounds (row.removeFromRight (130));
    row.removeFromRight (8);
    deleteButton.setBounds (row.removeFromRight (90));
    bottom.removeFromTop (8);
    statusLabel.setBounds (bottom);

    auto middle = area.withTrimmedBottom (8);
    categoryList.setBounds (middle.removeFromLeft (190));
    middle.removeFromLeft (10);
    tileView.setBounds (middle);

    // Has to come after the view's bounds are set, since the number of columns follows from its
    // width.
    layoutTiles();
}

//==============================================================================
void LibraryPanel::reload()
{
    // Copied before the voices are replaced, because the selected voice is a pointer into that
    // list. A voice without a file leaves this empty, and then nothing is selected afterwards.
    const auto remembered = selectedVoice() != nullptr ? selectedVoice()->file : juce::File();

    voices = loadVoiceLibrary();
    categories = libraryCategories (voices);
    categoryCounts.assign ((size_t) categories.size(), 0);
    // The counts run parallel to the categories, so this relies on libraryCategories naming every
    // category that occurs among the voices.
    for (const auto& v : voices)
        ++categoryCounts[(size_t) categories.indexOf (v.category)];
    selected = -1;
    if (remembered != juce::File())
        for (size_t i = 0; i < voices.size(); ++i)
            if (voices[i].file.getFullPathName().equalsIgnoreCase (remembered.getFullPathName()))
                selected = (int) i;
    // A category whose last voice went is no longer one to show.
    if (categoryFilter.isNotEmpty() && ! categories.contains (categoryFilter))
        categoryFilter = {};

    // Runs only now because it reads both the category and the selection settled above. It
    // repaints the tiles but not the category list, which is why that is repainted separately.
    filterLibraryVoices();
    categoryList.repaint();
}

void LibraryPanel::filterLibraryVoices()
{
    shown.clear();

    // Words split at white space; a stretch in double quotes stays one word, quotes and all.
    juce::StringArray words;
    words.addTokens (searchBox.getText().toLowerCase(), " \n\r\t", "\"");

    for (size_t i = 0; i < voices.size(); ++i)
    {
        const auto& v = voices[i];
        if (categoryFilter.isNotEmpty() && v.category != categoryFilter)
            continue;
        // The spaces between the fields keep a search word from matching across the end of one and
        // the start of the next.
        const auto text = (v.name + " " + v.category + " " + v.description).toLowerCase();
        // Every word must occur somewhere, but each may be in a different field: one in the name,
        // another in the description. With no words the test is true, so an empty search shows the
        // whole category.
        if (std::all_of (words.begin(), words.end(), [&] (const juce::String& word) { return text.contains (word); }))
            shown.push_back ((int) i);
    }

    layoutTiles();
    updateLibraryStatus();
}

void LibraryPanel::updateLibraryStatus()
{
    const auto* voice = selectedVoice();
    playButton.setEnabled (voice != nullptr);
    addButton.setEnabled (voice != nullptr);
    replaceButton.setEnabled (voice != nullptr);
    // Only the user's own voices can be deleted; those built in keep the button disabled.
    deleteButton.setEnabled (voice != nullptr && ! voice->builtIn);

    juce::String text;
    if (voice == nullptr)
    {
        text = "Pick a voice to hear it. " + juce::String ((int) voices.size()) + " voices; yours are saved in "
             + userLibraryFolder().getFullPathName() + ".";
    }
    else
    {
        text = voice->name + "   (" + voice->category + (voice->builtIn ? ", comes with Sorvelin" : ", yours") + ")\n"
             + voice->description;
        if (voice->credit.isNotEmpty())
            text << "\n" << voice->credit;
    }
    statusLabel.setText (text, juce::dontSendNotification);
}

void LibraryPanel::setCategory (const juce::String& category)
{
    // The name is taken as it is: an empty one shows every category, and one that no voice has
    // gives an empty grid.
    categoryFilter = category;
    clearSearch();
    filterLibraryVoices();
    // Filtering repaints only the tiles, and the highlighted row in the category list has to move
    // too.
    repaint();
}

bool LibraryPanel::selectLibraryVoice (const juce::String& name)
{
    const auto found = std::find_if (voices.begin(), voices.end(), [&] (const LibraryVoice& v) { return v.name.equalsIgnoreCase (name); });
    if (found == voices.end())
        return false;

    const int index = (int) std::distance (voices.begin(), found);
    // The filters are dropped only when they hide the voice, so a selection that is already
    // visible leaves the user's search alone.
    if (std::find (shown.begin(), shown.end(), index) == shown.end())
    {
        categoryFilter.clear();
        clearSearch();
        filterLibraryVoices();
        repaint();
    }

    selected = index;
    const auto position = (int) std::distance (shown.begin(), std::find (shown.begin(), shown.end(), index));
    // Position 7 in 3 columns is row 2, which scrolls to 284; the tile itself starts at 294, so
    // the margin stays visible above it. The viewport stops at the end of its content, so one of
    // the last rows may not reach the top.
    tileView.setViewPosition (0, std::max (0, (position / columns) * tilePitchY));
    updateLibraryStatus();
    tiles.repaint();
    return true;
}

const LibraryVoice* LibraryPanel::selectedVoice() const
{
    // The pointer leads into the voices and holds only until the next reload.
    return selected >= 0 && selected < (int) voices.size() ? &voices[(size_t) selected] : nullptr;
}

juce::Rectangle<int> LibraryPanel::tileBoundsOf (const juce::String& name) const
{
    for (size_t n = 0; n < shown.size(); ++n)
        if (voices[(size_t) shown[n]].name.equalsIgnoreCase (name))
            return getLocalArea (&tiles, tileArea ((int) n));
    return {};
}

juce::Component* LibraryPanel::controlByName (const juce::String& name)
{
    const auto key = name.toLowerCase();
    const std::pair<const char*, juce::Component*> controls[] = {
        { "play", &playButton }, { "add", &addButton }, { "replace", &replaceButton }, { "save", &saveButton },
        { "delete", &deleteButton }, { "folder", &folderButton }, { "close", &closeButton }, { "search", &searchBox },
    };
    for (const auto& [controlName, control] : controls)
        if (key == controlName)
            return control;
    return nullptr;
}

juce::Rectangle<int> LibraryPanel::tileArea (int n) const
{
    // In 3 columns tile 7 is in column 1 of row 2, at x 196 and y 294. Tiles::tileAt does the same
    // arithmetic for the mouse, so the two must change together.
    return { tileMargin + (n % columns) * tilePitchX, tileMargin + (n / columns) * tilePitchY, tileWidth, tileHeight };
}

void LibraryPanel::layoutTiles()
{
    // The scroll bar's width is taken off whether or not it shows, so the columns don't jump when
    // it appears. The least width, 196, is the margin plus one pitch, just enough for one column.
    const int w = std::max (tileView.getWidth() - tileView.getScrollBarThickness(), 196);
    columns = std::max ((w - tileMargin) / tilePitchX, 1);
    // Rounds up: 9 voices in 4 columns make 3 rows, and no voices make 0.
    const int rows = ((int) shown.size() + columns - 1) / columns;
    // At least as high as the view, so the text for an empty grid has room when there are no rows.
    tiles.setSize (w, std::max (tileView.getHeight(), rows * tilePitchY + tileMargin));
    // Needed even when the size stays the same, because the tiles shown may be different ones.
    tiles.repaint();
}

//==============================================================================
void LibraryPanel::clearSearch()
{
    // False sends no change message, so onTextChange doesn't run and each caller filters once by
    // itself.
    searchBox.setText ({}, false);
}

void LibraryPanel::withSelected (const std::function<void (const LibraryVoice&)>& action)
{
    // The action gets a reference into the voices, so an owner that needs the voice beyond the
    // next reload has to copy it.
    if (const auto* voice = selectedVoice(); voice != nullptr && action)
        action (*voice);
}

void LibraryPanel::deleteSelectedVoice()
{
    const auto* voice = selectedVoice();
    // Checked here as well as by the button's state, because the file may have gone since the
    // library was read.
    if (voice == nullptr || voice->builtIn || ! voice->file.existsAsFile())
        return;
    if (voice->deleteFile())
    {
        // With nothing selected the reload has no file to look for, so the panel comes back
        // without a selection. If the deletion fails, list and selection stay as they were.
        selected = -1;
        reload();
    }
}

void LibraryPanel::openUserFolder()
{
    const auto folder = userLibraryFolder();
    // Created first so that a folder that doesn't exist yet can be opened too; the check below
    // covers a failure.
    folder.createDirectory();
    if (folder.isDirectory() && openFolder)
        openFolder (folder);
}

//==============================================================================
void LibraryPanel::Categories::paint (juce::Graphics& g)
{
    g.setColour (colourOf (tileColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    // Row 0 stands for all voices, which puts category k in row k + 1; mouseDown undoes that
    // shift. The counts cover the whole library, whatever the search hides.
    paintRow (g, 0, "All voices", (int) panel.voices.size(), panel.categoryFilter.isEmpty());
    for (int k = 0; k < panel.categories.size(); ++k)
        paintRow (g, k + 1, panel.categories[k], panel.categoryCounts[(size_t) k],
                  panel.categoryFilter == panel.categories[k]);
}

void LibraryPanel::Categories::paintRow (juce::Graphics& g, int row, const juce::String& text, int count, bool isSelected)
{
    const int width = getWidth();
    // Rows are 28 apart and their boxes 24 high, so row 2 spans 64 to 88.
    const int y = 8 + 28 * row;
    if (isSelected)
    {
        g.setColour (colourOf (accentColour));
        g.fillRoundedRectangle (juce::Rectangle<int> (6, y, std::max (width - 12, 0), 24).toFloat(), 4.0f);
    }

    const juce::Rectangle<int> textArea (14, y, std::max (width - 28, 0), 24);
    g.setColour (colourOf (lightTextColour));
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
    g.setColour (colourOf (isSelected ? lightTextColour : greyTextColour));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText (juce::String (count), textArea, juce::Justification::centredRight, false);
}

void LibraryPanel::Categories::mouseDown (const juce::MouseEvent& e)
{
    // Starting 2 above the first box shares out the gaps between rows: row 1 is drawn from 36 to
    // 60 and answers from 34 to 61. A click above the first row divides to 0 and counts as all
    // voices.
    const int row = (e.getPosition().y - 6) / 28;
    if (row == 0)
    {
        panel.categoryFilter.clear();
        panel.clearSearch();
        panel.filterLibraryVoices();
        panel.repaint();
    }
    else if (row > 0 && row - 1 < panel.categories.size())
    {
        panel.setCategory (panel.categories[row - 1]);
    }
}

int LibraryPanel::Tiles::tileAt (juce::Point<int> point) const
{
    const int columns = panel.columns;
    for (int n = 0; n < (int) panel.shown.size(); ++n)
    {
        const int column = n % columns, row = n / columns;
        // The pitch serves as the tile's far edge because it equals margin plus size: 10 + 176 =
        // 186 across and 10 + 132 = 142 down. Changing one of these constants alone would shift
        // the clickable area off the drawn tile.
        if (point.x >= tileMargin + column * tilePitchX && point.x < tilePitchX + column * tilePitchX
            && point.y >= tileMargin + row * tilePitchY && point.y < tilePitchY + row * tilePitchY)
            return n;
    }
    return -1;
}

void LibraryPanel::Tiles::mouseDown (const juce::MouseEvent& e)
{
    const int n = tileAt (e.getPosition());
    if (n < 0)
        return;
    // Set before the voice is played, since withSelected takes the voice from the selection. A
    // click in a gap has returned above and keeps the old selection.
    panel.selected = panel.shown[(size_t) n];
    panel.updateLibraryStatus();
    repaint();
    panel.withSelected (panel.onPlay);
}

void LibraryPanel::Tiles::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int n = tileAt (e.getPosition());
    // Both presses have already gone through mouseDown, so the voice is selected and was played
    // before it is added.
    if (n >= 0 && panel.onAdd)
        panel.onAdd (panel.voices[(size_t) panel.shown[(size_t) n]]);
}

void LibraryPanel::Tiles::paint (juce::Graphics& g)
{
    if (panel.shown.empty())
    {
        g.setColour (colourOf (greyTextColour));
        g.setFont (juce::Font (14.0f, juce::Font::plain));
        g.drawText ("No voices here", juce::Rectangle<int> (0, 0, getWidth(), 60), juce::Justification::centred, true);
        return;
    }

    const auto clip = g.getClipBounds();
    const juce::Font nameFont (14.0f, juce::Font::bold), kindFont (12.0f, juce::Font::plain);
    for (int n = 0; n < (int) panel.shown.size(); ++n)
    {
        const auto tile = panel.tileArea (n);
        // Tiles outside the area being redrawn are skipped, so scrolling a long library draws only
        // what comes into view.
        if (! tile.intersects (clip))
            continue;

        const int index = panel.shown[(size_t) n];
        const auto& voice = panel.voices[(size_t) index];
        const int x = tile.getX(), y = tile.getY();
        const bool isSelected = index == panel.selected;

        g.setColour (isSelected ? colourOf (accentColour).withAlpha ((juce::uint8) 0x59) : colourOf (tileColour));
        g.fillRoundedRectangle (tile.toFloat(), 6.0f);
        if (isSelected)
        {
            g.setColour (colourOf (accentColour));
            // Set in by 1, so that the line, 2 thick and centred on this rectangle, stays within
            // the tile.
            g.drawRoundedRectangle (juce::Rectangle<int> (x + 1, y + 1, 174, 130).toFloat(), 6.0f, 2.0f);
        }

        paintVoiceThumbnail (g, voice, juce::Rectangle<int> (x + 14, y + 14, 148, 70).toFloat());

        g.setColour (colourOf (lightTextColour));
        g.setFont (nameFont);
        g.drawText (voice.name, juce::Rectangle<int> (x + 10, y + 90, 156, 20), juce::Justification::centredLeft, true);

        const juce::String kind = voice.kind == 2 ? "Drum kit" : voice.kind == 1 ? "Sampled" : "Wave";
        g.setColour (colourOf (greyTextColour));
        g.setFont (kindFont);
        g.drawText (voice.builtIn ? kind : kind + "  -  yours", juce::Rectangle<int> (x + 10, y + 110, 156, 16),
                    juce::Justification::centredLeft, true);

        // The owner is asked only while painting, so the speaker appears or goes only when the
        // tiles are repainted.
        if (panel.isHeard && panel.isHeard (voice))
        {
            juce::Path speaker;
            speaker.addTriangle ((float) x + 150.0f, (float) y + 16.0f, (float) x + 166.0f, (float) y + 8.0f,
                                 (float) x + 166.0f, (float) y + 24.0f);
            speaker.addRectangle ((float) x + 150.0f, (float) y + 13.0f, 5.0f, 6.0f);
            g.setColour (colourOf (lightTextColour));
            g.fillPath (speaker);
        }
    }
}
