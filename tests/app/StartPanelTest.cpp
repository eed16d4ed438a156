/*
 * Builds start panels over temporary folders of small files with set modification times, then
 * checks what they list, how they lay out, what clicks do and what they paint. The helpers write
 * the files and play mouse and button input straight into the components, so no test opens a
 * window. A fixed clock value is used both to date the files and as the panel's idea of the
 * present, which keeps order and age texts the same on every run. Each test declares its folder
 * before its panel, so the panel is destroyed first and the files are removed after it.
 */
#include <gtest/gtest.h>
#include "app/StartPanel.h"
#include "tests/app/MessagePump.h"
#include "tests/app/ProgramRunner.h"

namespace
{
constexpr juce::int64 minute = 60 * 1000;
constexpr juce::int64 hour = 60 * minute;
constexpr juce::int64 day = 24 * hour;
// juce::Time counts months from 0, so this is noon on 20 June 2026, local time.
const juce::int64 now = juce::Time (2026, 5, 20, 12, 0, 0).toMilliseconds();

// The time is set after the text is written, because writing would stamp the file with the real
// time and spoil the order by age. Missing parent folders are made first, so a path such as
// "Drums/kit.instrument" works.
juce::File makeFile (const juce::File& folder, const juce::String& path, juce::int64 modified)
{
    auto file = folder.getChildFile (path);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("{}");
    file.setLastModificationTime (juce::Time (modified));
    return file;
}

// The destructor removes the folder even when an ASSERT leaves the test early.
struct PanelFolder
{
    juce::File folder = uniqueTemporaryFolder ("sorvelin-start");
    ~PanelFolder() { folder.deleteRecursively(); }
};

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// A left click (or double-click) from the main mouse source in the middle of a list row.
void clickRow (juce::Component& row, bool twice = false)
{
    // The handlers are called directly, so their effect is there on return with no message
    // pumping. A double-click adds its call after the release.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = row.getLocalBounds().getCentre().toFloat();
    const auto time = juce::Time::getCurrentTime();
    const juce::MouseEvent event (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &row, &row, time, at, time, twice ? 2 : 1, false);
    row.mouseDown (event);
    row.mouseUp (event.withNewPosition (at));
    if (twice)
        row.mouseDoubleClick (event);
}

// The list's own component that shows a row.
juce::Component* rowComponent (juce::ListBox& list, int row)
{
    // The point is in the coordinates of the scrolled content, at half a row's height into the
    // row: row 1 is looked up at 1.5 row heights.
    auto* content = list.getViewport()->getViewedComponent();
    return content->getComponentAt (10, row * list.getRowHeight() + list.getRowHeight() / 2);
}

void click (juce::Button& button)
{
    // triggerClick only posts a message; the button's callback runs while the posted messages are
    // pumped, so checks may follow only after that.
    button.triggerClick();
    ASSERT_TRUE (windowtest::pumpPosted());
}
} // namespace

TEST (StartPanel, TimesAgo)
{
    struct Case { juce::int64 age; const char* text; };
    // A negative age is a file dated in the future. Units round down: 23 h 59 min stays "23 h ago"
    // and 6.9 days gives "6 days ago".
    const Case cases[] = {
        { -5 * minute, "just now" }, { 59 * 1000, "just now" }, { 61 * 1000, "1 min ago" }, { 59 * minute, "59 min ago" },
        { 23 * hour + 59 * minute, "23 h ago" }, { day, "1 days ago" }, { (juce::int64) (6.9 * day), "6 days ago" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTimeAgo (now - c.age, now), c.text) << c.age;
    // Seven full days is the boundary where the text turns from an age into a date.
    EXPECT_EQ (formatTimeAgo (now - 7 * day, now), juce::Time (now - 7 * day).formatted ("%d %b %Y"));
    EXPECT_EQ (formatTimeAgo (juce::Time (2024, 2, 5, 9, 0, 0).toMilliseconds(), now), "05 Mar 2024");

    // A dot at the very start begins the name, not an extension; with several dots only the part
    // after the last one goes.
    EXPECT_EQ (nameWithoutExtension (juce::File ("/a/.sorvelin")), ".sorvelin");
    EXPECT_EQ (nameWithoutExtension (juce::File ("/a/song.v2.sorvelin")), "song.v2");
    EXPECT_EQ (nameWithoutExtension (juce::File ("/a/plain")), "plain");
}

TEST (StartPanel, ListsTheFolderNewestFirstWithoutTheAutosave)
{
    PanelFolder f;
    makeFile (f.folder, "old.sorvelin", now - 30 * day);
    makeFile (f.folder, "Drums/kit.instrument", now - 2 * hour);
    // The newest of all by date, so it would come first if the list took files of every extension.
    makeFile (f.folder, "Drums/notes.txt", now);
    const auto autosave = makeFile (f.folder, "Autosave/Autosave.sorvelin", now - 5 * minute);
    makeFile (f.folder, "Songs/new.sorvelin", now - 10 * 1000);

    StartPanel panel ({}, f.folder, autosave, now);
    ASSERT_EQ (panel.files.size(), 3u);
    EXPECT_EQ (panel.files[0].getFileName(), "new.sorvelin");
    EXPECT_EQ (panel.files[1].getFileName(), "kit.instrument");
    EXPECT_EQ (panel.files[2].getFileName(), "old.sorvelin");

    // The autosave is offered by the recover button, which makes the panel taller.
    EXPECT_TRUE (panel.canRecover);
    EXPECT_EQ (panel.getHeight(), 510);
    EXPECT_EQ (panel.recoverButton.getParentComponent(), &panel);
    EXPECT_EQ (panel.recoverButton.getButtonText(), "Recover the work not saved last time  (autosaved 5 min ago)");
    EXPECT_EQ (panel.recoverButton.getBounds(), juce::Rectangle<int> (24, 64, 512, 34));
    // The recover button takes the row at y 64: 64 + 34 high + 8 gap = 106.
    EXPECT_EQ (panel.openLastButton.getY(), 106);
}

TEST (StartPanel, LayoutAndTheLastFileButton)
{
    PanelFolder f;
    const auto last = makeFile (f.folder, "Bass line.sorvelin", now - hour);
    {
        StartPanel panel (last, f.folder, f.folder.getChildFile ("no autosave"), now);
        EXPECT_EQ (panel.getWidth(), 560);
        EXPECT_EQ (panel.getHeight(), 470);
        EXPECT_EQ (panel.recoverButton.getParentComponent(), nullptr);
        // The top row fills the width between margins of 24: 24 + 394 = 418, a gap of 8 leads to
        // 426, and 426 + 110 = 536 = 560 - 24.
        EXPECT_EQ (panel.openLastButton.getBounds(), juce::Rectangle<int> (24, 64, 394, 34));
        EXPECT_EQ (panel.newButton.getBounds(), juce::Rectangle<int> (426, 64, 110, 34));
        EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (24, 134, 512, 270));
        EXPECT_EQ (panel.updateButton.getBounds(), juce::Rectangle<int> (24, 414, 150, 32));
        EXPECT_EQ (panel.browseButton.getBounds(), juce::Rectangle<int> (308, 414, 110, 32));
        EXPECT_EQ (panel.openButton.getBounds(), juce::Rectangle<int> (426, 414, 110, 32));
        EXPECT_TRUE (panel.openLastButton.isEnabled());
        EXPECT_EQ (panel.openLastButton.getButtonText(), "Open last:  Bass line");
        EXPECT_EQ (panel.openLastButton.getTooltip(), last.getFullPathName());
        EXPECT_EQ (panel.openLastButton.getProperties()["icon"].toString(), "load");
        EXPECT_EQ (panel.newButton.getProperties()["icon"].toString(), "add");
    }

    // A last file that is gone.
    ASSERT_TRUE (last.deleteFile());
    // A new panel is built after the deletion, with the path still passed in: a remembered path
    // alone does not enable the button.
    StartPanel panel (last, f.folder, {}, now);
    EXPECT_FALSE (panel.openLastButton.isEnabled());
    EXPECT_EQ (panel.openLastButton.getButtonText(), "Open last");
    EXPECT_EQ (panel.openLastButton.getTooltip(), "Nothing opened or saved yet");

    // A panel too small for its rows clips every size at 0.
    panel.setSize (60, 60);
    EXPECT_GE (panel.list.getHeight(), 0);
    // 60 less the two margins of 24 leaves 12.
    EXPECT_EQ (panel.list.getWidth(), 12);
}

TEST (StartPanel, ClicksChooseAndOpenFiles)
{
    PanelFolder f;
    // The names run against the dates, so row 0 being "b" shows that age decides the order, not
    // the alphabet.
    const auto newer = makeFile (f.folder, "b.sorvelin", now - minute);
    const auto older = makeFile (f.folder, "a.sorvelin", now - day);
    StartPanel panel ({}, f.folder, {}, now);
    std::vector<juce::File> opened;
    int browsed = 0, news = 0;
    panel.onOpen = [&] (const juce::File& file) { opened.push_back (file); };
    panel.onBrowse = [&] { ++browsed; };
    panel.onNew = [&] { ++news; };

    EXPECT_FALSE (panel.openButton.isEnabled());
    auto* secondRow = rowComponent (panel.list, 1);
    ASSERT_NE (secondRow, nullptr);
    clickRow (*secondRow);
    EXPECT_EQ (panel.list.getSelectedRow(), 1);
    EXPECT_TRUE (panel.openButton.isEnabled());
    EXPECT_TRUE (opened.empty()) << "a single click only selects";
    click (panel.openButton);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], older);

    clickRow (*rowComponent (panel.list, 0), true);
    // Exactly one more entry: the press and release inside the double-click do not open the file a
    // second time.
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[1], newer);

    click (panel.browseButton);
    click (panel.newButton);
    click (panel.updateButton);   // no callback bound: nothing happens
    EXPECT_EQ (browsed, 1);
    EXPECT_EQ (news, 1);
}

TEST (StartPanel, PaintsItsTitleAndTheEmptyListText)
{
    PanelFolder f;
    StartPanel panel ({}, f.folder, {}, now);
    // At scale 1 a pixel of the image has the same coordinates as in the panel, so the layout's
    // numbers can be used directly below.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (pixel (image, 5, 5), juce::Colour (0xff1c1f25));
    EXPECT_EQ (pixel (image, 300, 300), juce::Colour (0xff252932)) << "the list's own background";

    // Light title text in its box, dim text at the top of the empty list.
    auto count = [&] (juce::Rectangle<int> area, juce::Colour near)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The three channel differences are summed, which lets in the softened edges of
                // letters: 19 off in each channel (57) counts, 20 in each (60) does not.
                if (std::abs (p.getRed() - near.getRed()) + std::abs (p.getGreen() - near.getGreen())
                        + std::abs (p.getBlue() - near.getBlue()) < 60)
                    ++n;
            }
        return n;
    };
    EXPECT_GT (count ({ 24, 18, 100, 30 }, juce::Colour (0xffe6e9ef)), 40);
    EXPECT_GT (count ({ 36, 146, 488, 20 }, juce::Colour (0xff8c94a3)), 40);
    // The same dim colour must be missing further down, so the count above comes from the text at
    // the top and not from the list's background.
    EXPECT_EQ (count ({ 36, 200, 488, 100 }, juce::Colour (0xff8c94a3)), 0);
}
