/*
 * Builds the start window's choices and turns clicks into calls of the owner's callbacks. The
 * constructor scans the folder and checks the autosave once, and both results then stay fixed for
 * the panel's life: row numbers in the list are indices into the sorted files, and canRecover
 * decides whether the recover button is shown, laid out and given extra height. Painting takes the
 * heading's place from the list's bounds, so it follows whatever resized has set.
 */
#include "app/StartPanel.h"
#include "app/Version.h"
#include <algorithm>

namespace
{
const juce::Colour background (0xff1c1f25);
const juce::Colour light (0xffe6e9ef);
const juce::Colour dim (0xff8c94a3);
const juce::Colour listBackground (0xff252932);
const juce::Colour selectedRow (0xff2f6fa8);
const juce::Colour recoverColour (0xff8a4b16);

constexpr int margin = 24;
constexpr int buttonWidth = 110;
constexpr int gap = 8;

bool isExistingFile (const juce::File& f)
{
    return f != juce::File() && f.existsAsFile();
}
} // namespace

juce::String nameWithoutExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // Only the last dot counts: "My.song.sorvelin" gives "My.song".
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String formatTimeAgo (juce::int64 fileMs, juce::int64 nowMs)
{
    // The divisions drop the remainder, so 119 s reads "1 min ago" and 7199 s "1 h ago"; from
    // 604800 s, seven full days, the date is shown. A file time later than nowMs makes s negative,
    // which the first test answers with "just now".
    const juce::int64 s = (nowMs - fileMs) / 1000;
    if (s / 60 < 1)
        return "just now";
    if (s / 3600 < 1)
        return juce::String (s / 60) + " min ago";
    if (s / 86400 < 1)
        return juce::String (s / 3600) + " h ago";
    if (s / 86400 < 7)
        return juce::String (s / 86400) + " days ago";
    return juce::Time (fileMs).formatted ("%d %b %Y");
}

std::vector<juce::File> startPanelFiles (const juce::File& folder)
{
    std::vector<juce::File> found;
    // The test below looks at the name of the file's immediate parent, so a folder called Autosave
    // is left out at whatever depth it lies.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.sorvelin;*.instrument",
                                                juce::File::FollowSymlinks::noCycles))
        if (f.getParentDirectory().getFileName() != "Autosave")
            found.push_back (f);

    // Each time is read from the disk once, before sorting, so the comparison works on fixed
    // values even if a file is saved meanwhile. Times before 1970 count as 0.
    std::vector<std::pair<juce::int64, juce::File>> timed;
    for (auto& f : found)
        timed.emplace_back (juce::jmax ((juce::int64) 0, f.getLastModificationTime().toMilliseconds()), f);
    // Files with equal times keep the order in which they were found.
    std::stable_sort (timed.begin(), timed.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<juce::File> sorted;
    for (auto& t : timed)
        sorted.push_back (t.second);
    return sorted;
}

StartPanel::StartPanel (const juce::File& last, const juce::File& listed, const juce::File& autosaved, juce::int64 nowMs)
    : lastFile (last), folder (listed), autosave (autosaved), files (startPanelFiles (listed)),
      canRecover (isExistingFile (autosaved)), now (nowMs)
{
    if (canRecover)
    {
        recoverButton.setButtonText ("Recover the work not saved last time  (autosaved "
                                     + formatTimeAgo (autosave.getLastModificationTime().toMilliseconds(), now) + ")");
        recoverButton.setTooltip ("Opens it as a new song: save it with a name to keep it");
        recoverButton.setColour (juce::TextButton::buttonColourId, recoverColour);
        // The callback is tested at the click, not here, so the owner can bind it after
        // construction.
        recoverButton.onClick = [this] { if (onOpen) onOpen (autosave); };
        addAndMakeVisible (recoverButton);
    }

    const bool haveLast = isExistingFile (lastFile);
    openLastButton.setButtonText (haveLast ? "Open last:  " + nameWithoutExtension (lastFile) : juce::String ("Open last"));
    openLastButton.setTooltip (haveLast ? lastFile.getFullPathName() : juce::String ("Nothing opened or saved yet"));
    openLastButton.setEnabled (haveLast);
    openLastButton.getProperties().set ("icon", "load");
    openLastButton.onClick = [this] { if (onOpen) onOpen (lastFile); };

    openButton.getProperties().set ("icon", "load");
    // Nothing is selected yet; selectedRowsChanged enables the button once a row is.
    openButton.setEnabled (false);
    openButton.onClick = [this]
    {
        const int row = list.getSelectedRow();
        if (row >= 0 && row < (int) files.size() && onOpen)
            onOpen (files[(size_t) row]);
    };

    browseButton.setTooltip ("Open a file anywhere on this computer");
    browseButton.onClick = [this] { if (onBrowse) onBrowse(); };

    newButton.getProperties().set ("icon", "add");
    newButton.setTooltip ("Start with a new instrument");
    newButton.onClick = [this] { if (onNew) onNew(); };

    updateButton.setTooltip ("Look on GitHub for a newer Sorvelin");
    updateButton.onClick = [this] { if (onCheckForUpdates) onCheckForUpdates(); };

    for (auto* b : { &openLastButton, &newButton, &openButton, &browseButton, &updateButton })
        addAndMakeVisible (b);

    list.setModel (this);
    list.setRowHeight (38);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, listBackground);
    addAndMakeVisible (list);

    // setSize calls resized at once, so it comes after the children are set up. The extra 40
    // pixels make room for the recover row, which takes 34 plus the gap of 8.
    setSize (560, canRecover ? 510 : 470);
    list.updateContent();
}

StartPanel::~StartPanel()
{
    // The panel is the list's model, so it is detached first and the list cannot call into a panel
    // that is being torn down.
    list.setModel (nullptr);
}

void StartPanel::resized()
{
    // Strips are cut off the edges in turn and the list gets the rest, so the order of the cuts is
    // the layout. At 560 x 470 the area is 512 x 422; taking off 40, 34, 36, 32 and 10 leaves the
    // list 270 pixels, about seven rows of 38.
    auto area = getLocalBounds().reduced (margin);
    const int w = area.getWidth();
    area.removeFromTop (40);

    if (canRecover)
    {
        recoverButton.setBounds (area.removeFromTop (34));
        area.removeFromTop (gap);
    }

    auto top = area.removeFromTop (34);
    newButton.setBounds (top.removeFromRight (juce::jmin (w, buttonWidth)));
    top.removeFromRight (gap);
    openLastButton.setBounds (top);

    // Room for the folder heading, which paint draws 26 pixels above the list and 20 high; a
    // smaller strip would push it into the buttons.
    area.removeFromTop (36);

    auto bottom = area.removeFromBottom (32);
    openButton.setBounds (bottom.removeFromRight (juce::jmin (w, buttonWidth)));
    bottom.removeFromRight (gap);
    browseButton.setBounds (bottom.removeFromRight (juce::jmin (bottom.getWidth(), buttonWidth)));
    updateButton.setBounds (bottom.removeFromLeft (juce::jmin (bottom.getWidth(), 150)));

    area.removeFromBottom (10);
    list.setBounds (area);
}

void StartPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);

    g.setColour (light);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("Sorvelin", 24, 18, 300, 30, juce::Justification::centredLeft);

    g.setColour (dim);
    g.setFont (juce::Font (13.0f));
    g.drawText ("version " + juce::String (sorvelinVersionText), 126, 24, 200, 22, juce::Justification::centredLeft);

    g.drawText ("Instruments in " + folder.getFullPathName(), 24, list.getY() - 26, juce::jmax (0, getWidth() - 48), 20,
                juce::Justification::centredLeft, true);
}

void StartPanel::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the list, whose own background would hide it.
    if (! files.empty())
        return;
    g.setColour (dim);
    g.setFont (juce::Font (13.0f));
    g.drawText ("None yet. Saved instruments go here.", list.getBounds().reduced (12), juce::Justification::centredTop);
}

int StartPanel::getNumRows()
{
    return (int) files.size();
}

void StartPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list box may ask for rows below the last file to fill its height, so the index is
    // checked before use.
    if (row < 0 || row >= (int) files.size())
        return;
    const auto& file = files[(size_t) row];

    if (selected)
        g.fillAll (selectedRow);

    g.setColour (light);
    g.setFont (juce::Font (14.5f));
    g.drawText (nameWithoutExtension (file), 12, 3, width - 140, height / 2, juce::Justification::bottomLeft, true);

    const auto parent = file.getParentDirectory();
    // A file directly in the folder leaves its second line blank; the others show their subfolder,
    // which tells files of the same name apart.
    const auto where = parent == folder ? juce::String() : parent.getRelativePathFrom (folder);

    g.setColour (selected ? light : dim);
    g.setFont (juce::Font (12.0f));
    g.drawText (where, 12, height / 2, width - 140, height / 2 - 3, juce::Justification::topLeft, true);
    // The column ends 12 pixels from the right edge, matching the left margin. The file time is
    // read again at each paint but compared with the panel's fixed now, so a file saved since
    // reads "just now" while its row stays where it was.
    g.drawText (formatTimeAgo (file.getLastModificationTime().toMilliseconds(), now), width - 130, 0, 118, height,
                juce::Justification::centredRight, true);
}

void StartPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) files.size() && onOpen)
        onOpen (files[(size_t) row]);
}

void StartPanel::selectedRowsChanged (int lastRowSelected)
{
    // The list passes -1 when no row is selected.
    openButton.setEnabled (lastRowSelected >= 0);
}
