/*
 * Lists the built-in and the user's sounds and passes the chosen one to the owner's callbacks.
 * Data goes one way: rescan() fills `sounds`, applyFilter() turns the category and the search text
 * into `shown`, and the list draws one row for each entry of `shown`. A row number is therefore an
 * index into `shown`, whose value is an index into `sounds`, which is also what `selected` holds.
 * Adding and removing change the files on disk first and then rescan, so indices and pointers into
 * `sounds` last only until the next rescan(). Questions and the file chooser run asynchronously
 * and reach the panel through a weak reference.
 */
#include "panels/SoundsPanel.h"
#include "platform/OpenFolder.h"
#include "panels/PanelColours.h"
#include "platform/SystemFolders.h"
#include "platform/Trash.h"

namespace
{
// Item ids of the category box. JUCE keeps id 0 for "nothing selected", so they start at 1.
// Categories count up from 10, so the third one has id 12, and `id >= firstCategoryId` is enough
// to tell a category from the two fixed choices.
constexpr int allSoundsId = 1, mineOnlyId = 2, firstCategoryId = 10;
} // namespace

SoundsPanel::SoundsPanel() : SoundsPanel (builtInSoundsFolder(), userSoundsFolder()) {}

// The list model and the callbacks are set before the closing rescan(), which fills the category
// box and the list for the first time. The formats are registered first because paintListBoxItem()
// needs them to read a sound's overview.
SoundsPanel::SoundsPanel (const juce::File& builtIn, const juce::File& user) : builtInFolder (builtIn), userFolder (user)
{
    formats.registerBasicFormats();
    // The leading :: picks the free function; without it the name would mean this member, which
    // the lambda is being stored in.
    openFolder = [] (const juce::File& folder) { return ::openFolder (folder); };

    title.setText ("SOUNDS", juce::dontSendNotification);
    title.setFont (juce::Font (13.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    status.setFont (juce::Font (11.5f));
    status.setColour (juce::Label::textColourId, PanelColours::greyText);
    status.setJustificationType (juce::Justification::topLeft);
    search.setTextToShowWhenEmpty ("Search the sounds", PanelColours::greyText);
    search.onTextChange = [this] { applyFilter(); };
    categoryBox.setTooltip ("Which sounds the list shows");
    categoryBox.onChange = [this] { applyFilter(); };
    list.setModel (this);
    list.setRowHeight (40);
    list.setColour (juce::ListBox::backgroundColourId, PanelColours::backing);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    putButton.setTooltip ("Onto the selected track at the playhead, in the arrangement (or drag it onto any lane there)");
    useButton.setTooltip ("The selected layer plays it from the keys, as Use as sample on the Capture page does");
    addButton.setTooltip ("Copy sound files of yours into your sound library (they stay where they are too). Dropping files on this list does the same");
    removeButton.setTooltip ("Your sound to the recycle bin (Sorvelin's own cannot be removed)");
    folderButton.setTooltip ("Your sounds' folder: anything put in it shows here (a folder in it is a category)");

    // The callbacks are optional, and calling an empty std::function throws, so each is tested
    // before use, here and in the other handlers.
    putButton.onClick = [this] { if (auto* s = selectedSound(); s != nullptr && onPutOnTrack) onPutOnTrack (s->file); };
    useButton.onClick = [this] { if (auto* s = selectedSound(); s != nullptr && onUseAsSample) onUseAsSample (s->file); };
    addButton.onClick = [this] { chooseFilesToAdd(); };
    removeButton.onClick = [this] { askToRemoveSelected(); };
    // createDirectory() also succeeds when the folder is already there, so the button works before
    // the first sound has been added as well as after.
    folderButton.onClick = [this] {
        // Only ever a folder, opened through the file manager with an argument list: a
        // value of SORVELIN_USER_SOUNDS that names a program is never started.
        if (userFolder.createDirectory() && userFolder.isDirectory() && openFolder)
            openFolder (userFolder);
    };
    closeButton.onClick = [this] { if (onClose) onClose(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &title, &search, &categoryBox, &list, &status, &putButton,
                                                                        &useButton, &addButton, &removeButton, &folderButton, &closeButton })
        addAndMakeVisible (c);
    rescan();
}

SoundsPanel::~SoundsPanel()
{
    // The panel is its own list's model. Detaching it first keeps the list from calling back into
    // the panel while the members are being destroyed.
    list.setModel (nullptr);
}

// Rebuilds everything from disk. The selection and the category are noted before the old data goes
// and looked up again afterwards, because new files shift both the indices in `sounds` and the ids
// in the box.
void SoundsPanel::rescan()
{
    const auto selectedPath = selected >= 0 && selected < (int) sounds.size() ? sounds[(size_t) selected].file : juce::File();
    const auto chosenText = categoryBox.getText();

    sounds = scanSoundFolder (builtInFolder, false);
    auto own = scanSoundFolder (userFolder, true);
    sounds.insert (sounds.end(), std::make_move_iterator (own.begin()), std::make_move_iterator (own.end()));
    sortSounds (sounds);

    categories.clear();
    for (const auto& s : sounds)
        if (! categories.contains (s.category))
            categories.add (s.category);

    categoryBox.clear (juce::dontSendNotification);
    categoryBox.addItem ("All sounds", allSoundsId);
    categoryBox.addItem ("Mine only", mineOnlyId);
    categoryBox.addSeparator();
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], firstCategoryId + i);
    // The old category is found again by its text. On the first run the text is empty, and after a
    // category has vanished nothing matches; both end at "All sounds". The box is set without a
    // notification, so applyFilter() runs once, at the end, when `selected` is right too.
    int id = allSoundsId;
    for (int i = 0; i < categoryBox.getNumItems(); ++i)
        if (categoryBox.getItemText (i) == chosenText)
            id = categoryBox.getItemId (i);
    categoryBox.setSelectedId (id, juce::dontSendNotification);

    // Stays -1 when the selected file is gone from both folders. Otherwise it gets the file's new
    // index, with letter case ignored in the path.
    selected = -1;
    if (selectedPath != juce::File())
        for (size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i].file.getFullPathName().equalsIgnoreCase (selectedPath.getFullPathName()))
                selected = (int) i;
    applyFilter();
}

// A sound is shown when it is in the chosen category and every search word occurs somewhere in its
// name or category. "dr kick" finds "Deep Kick" in "Drums", since order does not matter and parts
// of words count. An empty search gives no words and lets everything through.
void SoundsPanel::applyFilter()
{
    shown.clear();
    juce::StringArray words;
    words.addTokens (search.getText().toLowerCase(), " ", {});
    words.removeEmptyStrings();
    const int id = categoryBox.getSelectedId();
    const auto chosen = categoryBox.getText();
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        const auto& s = sounds[i];
        // A category is compared by its text, not by its position in `categories`; the id only
        // says which kind of choice was made.
        const bool inCategory = id == mineOnlyId ? s.mine : (id >= firstCategoryId ? s.category == chosen : true);
        if (! inCategory)
            continue;
        const auto text = (s.name + " " + s.category).toLowerCase();
        bool found = true;
        for (const auto& w : words)
            found = found && text.contains (w);
        if (found)
            shown.push_back ((int) i);
    }
    list.updateContent();
    // Old row numbers mean nothing after the filter, so the highlight is cleared and put back on
    // the row that now holds `selected`. Clearing it reports row -1 to selectedRowsChanged(),
    // which leaves `selected` alone. A sound the filter hides thus stays selected, with no row
    // lit, and is highlighted again once it is shown.
    list.deselectAllRows();
    for (size_t row = 0; row < shown.size(); ++row)
        if (shown[row] == selected)
        {
            list.selectRow ((int) row, false, true);
            list.scrollToEnsureRowIsOnscreen ((int) row);
        }
    updateStatus();
    repaint();
}

// Must run after each change of `selected` or `sounds`: it enables the buttons as well as writing
// the text. Remove is enabled only for the user's own sounds.
void SoundsPanel::updateStatus()
{
    const auto* s = selectedSound();
    putButton.setEnabled (s != nullptr);
    useButton.setEnabled (s != nullptr);
    removeButton.setEnabled (s != nullptr && s->mine);
    juce::String text;
    if (sounds.empty())
        text = "No sounds yet. Add your own (or drop sound files on this list); they are copied into\n" + userFolder.getFullPathName();
    else if (s != nullptr)
        text = s->name + "  (" + s->category + ", " + formatSoundLength (s->seconds) + (s->mine ? ", yours)" : ", Sorvelin's)");
    else
        text = juce::String ((int) sounds.size()) + " sounds. Click one to hear it; drag it onto a lane in the arrangement.";
    status.setText (text, juce::dontSendNotification);
}

// The pointer goes straight into `sounds` and dangles after a rescan(), so callers copy what they
// need before anything that rescans. Null when nothing is selected.
const LibrarySound* SoundsPanel::selectedSound() const
{
    return selected >= 0 && selected < (int) sounds.size() ? &sounds[(size_t) selected] : nullptr;
}

// Rescans even when nothing was copied, so the list matches the disk either way.
int SoundsPanel::addSoundFiles (const juce::StringArray& paths, const juce::String& category)
{
    const int copied = copySoundFilesInto (userFolder, paths, category);
    rescan();
    return copied;
}

juce::String SoundsPanel::categoryQuestion (int count)
{
    return juce::String (count) + (count == 1 ? " sound" : " sounds")
           + " copied into your sound library (your files stay where they are). In which category?";
}

// Returns at once; the files are added later, from the window's callback. `paths` should hold at
// least one file, as both callers here make sure, because the first one is selected afterwards.
void SoundsPanel::askCategoryAndAdd (const juce::StringArray& paths)
{
    auto* window = new juce::AlertWindow ("Add to your sounds", categoryQuestion (paths.size()),
                                          juce::MessageBoxIconType::QuestionIcon, this);
    // Suggests the category being looked at, or "Mine" when the box is on one of its two fixed
    // choices.
    const bool categoryChosen = categoryBox.getSelectedId() >= firstCategoryId;
    window->addTextEditor ("category", categoryChosen ? categoryBox.getText() : juce::String ("Mine"), "Category");
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::WeakReference<SoundsPanel> safe (this);
    // The window deletes itself when dismissed (the last argument), but only after this callback
    // has run, so its text can still be read here. The panel may have gone while the question was
    // open, hence the weak reference.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, window, paths] (int result) {
        if (result != 1 || safe == nullptr)
            return;
        const auto category = window->getTextEditorContents ("category");
        if (safe->addSoundFiles (paths, category) > 0)
            safe->selectSound (juce::File (paths[0]).getFileNameWithoutExtension());
    }), true);
}

// Works on all of `sounds`, not only the rows shown, so a sound the filter hides can be selected
// too. applyFilter() then lights its row, if it has one, and scrolls to it.
bool SoundsPanel::selectSound (const juce::String& name)
{
    for (size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i].name.equalsIgnoreCase (name))
        {
            selected = (int) i;
            applyFilter();
            return true;
        }
    return false;
}

// Returns whether the file really went to the trash. The list is rescanned even if the move
// failed, so a file that had already vanished from disk drops out of it.
bool SoundsPanel::removeSound (int index)
{
    if (index < 0 || index >= (int) sounds.size() || ! sounds[(size_t) index].mine)
        return false;
    // A copy, not a reference: the rescan below replaces the entry it comes from.
    const auto file = sounds[(size_t) index].file;
    // A file outside the user's own folder is never removed, whatever the list says.
    if (! file.isAChildOf (userFolder))
        return false;
    // Comes before the move so that the owner can let go of the file first, for instance by
    // stopping a preview of it.
    if (onBeforeRemove)
        onBeforeRemove();
    const bool moved = file.existsAsFile() && moveToTrash (file);
    // Cleared before the rescan, which would otherwise look for the removed path, and so that no
    // neighbouring sound takes over the selection.
    selected = -1;
    rescan();
    return moved;
}

void SoundsPanel::askToRemoveSelected()
{
    const auto* s = selectedSound();
    if (s == nullptr || ! s->mine)
        return;
    const auto file = s->file;
    juce::WeakReference<SoundsPanel> safe (this);
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle ("Remove " + s->name + "?")
                       .withMessage ("It goes to the recycle bin, so it can be brought back from there. Songs that use it keep their own copy.")
                       .withButton ("Remove")
                       .withButton ("Keep it")
                       .withAssociatedComponent (this);
    // Result 1 is the first button, Remove. The sound is looked up again by its file, because a
    // rescan while the question was open may have moved it to another index or dropped it; in the
    // second case nothing happens.
    juce::AlertWindow::showAsync (options, [safe, file] (int result) {
        if (result != 1 || safe == nullptr)
            return;
        for (size_t i = 0; i < safe->sounds.size(); ++i)
            if (safe->sounds[i].file == file)
            {
                safe->removeSound ((int) i);
                return;
            }
    });
}

void SoundsPanel::chooseFilesToAdd()
{
    const auto music = musicFolder();
    // Kept in a member because the chooser has to outlive this method: launchAsync() returns while
    // the dialog is still open.
    chooser = std::make_unique<juce::FileChooser> ("Add sounds to your library", music.isDirectory() ? music : juce::File(),
                                                   soundFileWildcards());
    juce::WeakReference<SoundsPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [safe] (const juce::FileChooser& fc) {
                              // Cancelling gives an empty result, so the category question is not
                              // asked.
                              if (safe == nullptr || fc.getResults().isEmpty())
                                  return;
                              juce::StringArray paths;
                              for (const auto& f : fc.getResults())
                                  paths.add (f.getFullPathName());
                              safe->askCategoryAndAdd (paths);
                          });
}

juce::Component* SoundsPanel::findControl (const juce::String& id)
{
    const auto name = id.toLowerCase();
    const std::pair<const char*, juce::Component*> names[] = { { "put", &putButton }, { "use", &useButton },
                                                               { "add", &addButton }, { "remove", &removeButton },
                                                               { "folder", &folderButton }, { "close", &closeButton } };
    for (const auto& [n, control] : names)
        if (name == n)
            return control;
    return nullptr;
}

// One sound file among those dragged is enough to accept them; filesDropped() leaves out the rest.
bool SoundsPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (isSoundFile (juce::File (f)))
            return true;
    return false;
}

void SoundsPanel::filesDropped (const juce::StringArray& files, int, int)
{
    juce::StringArray soundFiles;
    for (const auto& f : files)
        if (isSoundFile (juce::File (f)))
            soundFiles.add (f);
    if (! soundFiles.isEmpty())
        askCategoryAndAdd (soundFiles);
}

int SoundsPanel::getNumRows() { return (int) shown.size(); }

void SoundsPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowSelected)
{
    if (row < 0 || row >= (int) shown.size())
        return;
    auto& s = sounds[(size_t) shown[(size_t) row]];
    if (rowSelected)
        g.fillAll (juce::Colour (0xff2f6fa8));
    // The waveform is read the first time a row is painted, not during the scan, so only rows that
    // come into view cost a file read. The flag is set before reading, so a file that gives no
    // overview is not opened again at each repaint. A rescan makes new entries, which are read
    // afresh.
    if (! s.overviewRead)
    {
        s.overviewRead = true;
        s.overview = readSoundOverview (s.file, formats);
    }

    const int h = height - 12;
    g.setColour (juce::Colour (0xff15181d));
    g.fillRect (6, 6, 56, h);
    g.setColour ((s.mine ? juce::Colour (0xffe8a85a) : PanelColours::accent).withAlpha (0.85f));
    for (size_t i = 0; i < s.overview.size(); ++i)
    {
        const float half = juce::jmax (1.0f, juce::jmin (s.overview[i], 1.0f) * (float) h / 2.0f);
        const float centre = (float) h / 2.0f + 6.0f;
        // Spreads 48 bars over the 56 px box: bar 0 is at x = 6 and bar 47 at 6 + 54 = 60, still
        // inside the right edge at 62.
        g.fillRect ((float) (6 + (int) i * 56 / 48), centre - half, 1.0f, 2.0f * half);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f));
    g.drawText (s.name, 70, 3, width - 76, height / 2, juce::Justification::bottomLeft, true);
    g.setColour (rowSelected ? juce::Colours::white : juce::Colour (0xff8c94a3));
    g.setFont (juce::Font (11.0f));
    // The category ends at width - 60, exactly where the length's column starts, so a long
    // category is shortened instead of running under it.
    g.drawText (s.category + (s.mine ? "  -  yours" : ""), 70, height / 2, width - 130, height / 2 - 3, juce::Justification::topLeft, true);
    g.drawText (formatSoundLength (s.seconds), width - 60, height / 2, 54, height / 2 - 3, juce::Justification::topRight, true);
}

// Only a click calls onPick. Moving through the list with the arrow keys goes to
// selectedRowsChanged() alone and stays silent, while a click on the row already selected picks it
// again.
void SoundsPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) shown.size())
        return;
    selected = shown[(size_t) row];
    updateStatus();
    if (onPick)
        onPick (sounds[(size_t) selected].file);
}

void SoundsPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) shown.size() && onPutOnTrack)
        onPutOnTrack (sounds[(size_t) shown[(size_t) row]].file);
}

// Row -1, sent when the highlight is cleared, must not reset `selected`; applyFilter() depends on
// that to restore the highlight.
void SoundsPanel::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected >= 0 && lastRowSelected < (int) shown.size())
        selected = shown[(size_t) lastRowSelected];
    updateStatus();
}

// An empty var tells the list not to start a drag. Whoever takes the drop must split off the
// "sound:" prefix to get the path.
juce::var SoundsPanel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (rows.isEmpty() || rows[0] < 0 || rows[0] >= (int) shown.size())
        return {};
    return "sound:" + sounds[(size_t) shown[(size_t) rows[0]]].file.getFullPathName();
}

void SoundsPanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto top = area.removeFromTop (24);
    closeButton.setBounds (top.removeFromRight (60));
    title.setBounds (top);
    area.removeFromTop (6);
    search.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    categoryBox.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);

    auto bottom = area.removeFromBottom (28);
    // Half the row less 3, then a gap of 6, leaves two equal buttons: 284 px gives 139 + 6 + 139.
    // In the row above, 284 less Remove and its gap leaves 208, so 101 + 6 + 101. The jmax calls
    // keep widths from going negative in a very narrow panel.
    folderButton.setBounds (bottom.removeFromRight (juce::jmax (0, bottom.getWidth() / 2 - 3)));
    bottom.removeFromRight (6);
    addButton.setBounds (bottom);
    area.removeFromBottom (6);
    auto actions = area.removeFromBottom (28);
    removeButton.setBounds (actions.removeFromRight (70));
    actions.removeFromRight (6);
    useButton.setBounds (actions.removeFromRight (juce::jmax (0, (actions.getWidth() - 6) / 2)));
    actions.removeFromRight (6);
    putButton.setBounds (actions);
    area.removeFromBottom (6);
    status.setBounds (area.removeFromBottom (34));
    area.removeFromBottom (4);
    list.setBounds (area);
}

void SoundsPanel::paint (juce::Graphics& g)
{
    PanelColours::paintPanelBackground (g, getLocalBounds());
}

// Drawn over the children because the list's own background would cover text drawn in paint().
void SoundsPanel::paintOverChildren (juce::Graphics& g)
{
    if (! shown.empty())
        return;
    g.setColour (PanelColours::greyText);
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (sounds.empty() ? "No sounds yet.\nAdd your own, or drop sound files here." : "Nothing matches.",
                      list.getBounds().reduced (16), juce::Justification::centred, 4);
}
