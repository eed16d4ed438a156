// What the arrangement does to its selected blocks, clips and notes: split, duplicate,
// delete, make patterns, and the clip menu with its own-tempo dialog. Each change to the
// song is one undo step; menu and dialog answers do nothing once the view or the clip is gone.
#include "editors/ArrangeView.h"
#include <cmath>
#include <map>
#include "editors/ClipTiming.h"
#include "model/SongEditing.h"

namespace
{
// A relative or empty path gives an empty File, since juce::File expects an absolute one. The
// "Show the file" item compares against that empty File to decide whether there is something to
// reveal.
juce::File fileOfPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

// ---- Split, duplicate, delete, make patterns -------------------------------------------

int ArrangeView::splitAt (double x)
{
    // These are copies, so the fallback below can add the current track's items without touching
    // the real selection. If the cut then hits nothing, the user's selection is still as it was.
    Selection blocks = selectedBlocks, clips = selectedClips;
    if (blocks.empty() && clips.empty())
    {
        // With nothing selected, the cut is offered to the blocks and clips of the current track,
        // or of track 0 when the host gives none. The clamp keeps the index inside the song's
        // arrays.
        const int t = host->currentTrack ? juce::jlimit (0, Song::numTracks - 1, host->currentTrack()) : 0;
        for (int i = 0; i < (int) song().blocks[(size_t) t].size(); ++i)
            blocks.insert ({ t, i });
        for (int i = 0; i < (int) song().audioClips[(size_t) t].size(); ++i)
            clips.insert ({ t, i });
    }
    // The cut must fall strictly inside an item, with a margin of 1e-6 beats, or one half would
    // have next to no length. A block from 4 to 8 is cut at 6 but not at 4 or 8.
    auto spans = [x] (double start, double end) { return start + 1e-6 < x && x < end - 1e-6; };
    std::vector<std::pair<int, int>> splitBlocks, splitClips;
    for (const auto& [t, i] : blocks)
        if (i < (int) song().blocks[(size_t) t].size())
            if (const auto& b = song().blocks[(size_t) t][(size_t) i]; spans (b.start, patternBlockEnd (song(), b)))
                splitBlocks.emplace_back (t, i);
    for (const auto& [t, i] : clips)
        if (const auto* c = clipOf (t, i); c != nullptr && spans (c->start, audioClipEndBeat (song(), *c)))
            splitClips.emplace_back (t, i);
    // Leaving before beforeEdit means that a cut which hits nothing adds no undo step.
    if (splitBlocks.empty() && splitClips.empty())
        return 0;

    host->beforeEdit();
    // The selection is rebuilt below from the right halves, so after a split the later parts are
    // the selected ones.
    selectedBlocks.clear();
    selectedClips.clear();
    for (const auto& [t, i] : splitBlocks)
    {
        auto& list = song().blocks[(size_t) t];
        // A copy, not a reference: it becomes the right half and is appended last. Appending
        // leaves the earlier indices as they were, so the remaining entries of splitBlocks still
        // point at their blocks.
        auto right = list[(size_t) i];
        const double into = x - right.start;
        // The length comes from patternBlockLength rather than from the stored field. For a block
        // at 4 with offset 1 and visible length 4, a cut at 6 leaves 2 beats on the left; the
        // right half gets start 6, offset 3 and length 2, so the pattern plays on unbroken.
        const double visible = patternBlockLength (song(), right);
        list[(size_t) i].length = into;
        right.start = x;
        right.offset += into;
        right.length = visible - into;
        list.push_back (right);
        selectedBlocks.insert ({ t, (int) list.size() - 1 });
    }
    for (const auto& [t, i] : splitClips)
    {
        auto& list = song().audioClips[(size_t) t];
        auto right = list[(size_t) i];
        // A clip's start is in beats but its offset, length and fades are in seconds, so the cut
        // is converted first. At 2 beats per second, a clip starting at 4 and cut at 6 is divided
        // 1 second in; if it was 5 seconds long, the halves last 1 and 4 seconds.
        const double seconds = (x - right.start) / clipBeatsPerSecond (song(), right);
        // This reference points into the vector and may dangle after push_back, so every write to
        // the left half comes before the append.
        auto& left = list[(size_t) i];
        right.start = x;
        right.offset += seconds;
        right.length -= seconds;
        // The two edges at the cut get no fade, and the outer fades stay but are limited to their
        // half's new length. The right half reads left.fadeOut, so this must run before that field
        // is cleared.
        right.fadeIn = 0.0f;
        right.fadeOut = (float) juce::jmin ((double) left.fadeOut, right.length);
        left.length = seconds;
        left.fadeOut = 0.0f;
        left.fadeIn = (float) juce::jmin ((double) left.fadeIn, seconds);
        list.push_back (right);
        selectedClips.insert ({ t, (int) list.size() - 1 });
    }
    host->afterEdit();
    repaint();
    return (int) (splitBlocks.size() + splitClips.size());
}

void ArrangeView::duplicateSelected()
{
    if (selectedBlocks.empty() && selectedClips.empty())
        return;
    // Extreme starting values let the first item found set both ends of the span.
    double earliest = 1e18, latest = 0.0;
    for (const auto& [t, i] : selectedBlocks)
        if (i < (int) song().blocks[(size_t) t].size())
        {
            const auto& b = song().blocks[(size_t) t][(size_t) i];
            earliest = juce::jmin (earliest, b.start);
            latest = juce::jmax (latest, patternBlockEnd (song(), b));
        }
    for (const auto& [t, i] : selectedClips)
        if (const auto* c = clipOf (t, i))
        {
            earliest = juce::jmin (earliest, c->start);
            latest = juce::jmax (latest, audioClipEndBeat (song(), *c));
        }
    // One shared offset moves the whole group by its own span, which keeps the gaps between its
    // items. A block from 4 to 8 and a clip from 6 to 10 span 6 beats, so the copies start at 10
    // and 12.
    const double offset = latest - earliest;

    host->beforeEdit();
    Selection newClips, newBlocks;
    for (const auto& [t, i] : selectedClips)
        if (const auto* c = clipOf (t, i))
        {
            // Copied by value before push_back, which may reallocate the vector that c points
            // into.
            auto copy = *c;
            copy.start += offset;
            song().audioClips[(size_t) t].push_back (copy);
            newClips.insert ({ t, (int) song().audioClips[(size_t) t].size() - 1 });
            growBarsToCover (song(), audioClipEndBeat (song(), copy));
        }
    for (const auto& [t, i] : selectedBlocks)
        if (i < (int) song().blocks[(size_t) t].size())
        {
            auto copy = song().blocks[(size_t) t][(size_t) i];
            copy.start += offset;
            song().blocks[(size_t) t].push_back (copy);
            newBlocks.insert ({ t, (int) song().blocks[(size_t) t].size() - 1 });
            growBarsToCover (song(), patternBlockEnd (song(), copy));
        }
    // The copies become the selection, so duplicating again continues after them instead of
    // stacking on the same place.
    selectedClips = newClips;
    selectedBlocks = newBlocks;
    host->afterEdit();
    updateScrollRange();
    repaint();
}

void ArrangeView::deleteSelected()
{
    if (selectedBlocks.empty() && selectedClips.empty())
        return;
    host->beforeEdit();
    // Walking the ordered selection backwards removes higher indices first. With 2 and 5 selected
    // in one track, erasing 2 first would move item 5 to 4 and the next erase would hit the wrong
    // one. The range check skips indices that no longer exist.
    for (auto it = selectedBlocks.rbegin(); it != selectedBlocks.rend(); ++it)
        if (auto& list = song().blocks[(size_t) it->first]; it->second >= 0 && it->second < (int) list.size())
            list.erase (list.begin() + it->second);
    for (auto it = selectedClips.rbegin(); it != selectedClips.rend(); ++it)
        if (auto& list = song().audioClips[(size_t) it->first]; it->second >= 0 && it->second < (int) list.size())
            list.erase (list.begin() + it->second);
    // Indices into the shortened lists would now name other items, so both selections are emptied.
    selectedBlocks.clear();
    selectedClips.clear();
    host->afterEdit();
    repaint();
}

void ArrangeView::makePatternsOfSelectedNotes()
{
    if (selectedNotes.empty())
        return;
    // Notes are grouped by track because makePatternFromNotes takes one track and its note
    // indices, so a selection over three tracks makes three separate calls.
    std::map<int, std::vector<int>> byTrack;
    for (const auto& [t, i] : selectedNotes)
        byTrack[t].push_back (i);
    host->beforeEdit();
    selectedBlocks.clear();
    // A result of 0 means no pattern was made. Otherwise the new block is taken to be the last in
    // the track's list, and it joins the selection in place of the notes.
    for (const auto& [t, indices] : byTrack)
        if (makePatternFromNotes (song(), t, indices) != 0)
            selectedBlocks.insert ({ t, (int) song().blocks[(size_t) t].size() - 1 });
    selectedNotes.clear();
    host->afterEdit();
    if (host->patternsChanged)
        host->patternsChanged();
    repaint();
}

// ---- Clip menu ------------------------------------------------------------------------

juce::PopupMenu ArrangeView::clipMenu (int track, int clip) const
{
    // The ids given here are the cases of applyClipMenuItem, so the two must change together. An
    // index out of range returns an empty menu.
    juce::PopupMenu menu;
    if (track < 0 || track >= Song::numTracks || clip < 0 || clip >= (int) song().audioClips[(size_t) track].size())
        return menu;
    const auto& c = song().audioClips[(size_t) track][(size_t) clip];
    menu.addSectionHeader (fileNameOf (c.path));
    menu.addItem (1, "Split here  (Ctrl + E at the playhead)");
    menu.addItem (2, "Duplicate after itself  (Ctrl + D)");
    menu.addSeparator();
    menu.addItem (5, "Stretch to the song's tempo", true, c.stretch);
    menu.addItem (6, "Its own tempo: " + (c.sourceBpm > 0.0 ? juce::String (c.sourceBpm, 2) + " bpm" : juce::String ("not set")) + "...");
    // Enabled when there is something to reset. The tolerance of 1e-4 stops a gain that is 1 apart
    // from rounding from counting as changed.
    menu.addItem (7, "Volume back to 0 dB, no fades", std::abs (c.gain - 1.0f) > 1e-4f || c.fadeIn > 0.0f || c.fadeOut > 0.0f);
    menu.addSeparator();
    juce::PopupMenu chop;
    // These ids must stay consecutive: applyClipMenuItem passes id - 8 to the host, so 8, 9 and 10
    // arrive as modes 0, 1 and 2.
    chop.addItem (8, "At each hit (drums, chops)");
    chop.addItem (9, "Into 8 equal slices");
    chop.addItem (10, "Into 16 equal slices");
    menu.addSubMenu ("Chop into slices on a new track (C3 up)", chop);
    menu.addSeparator();
    menu.addItem (3, "Show the file");
    menu.addSeparator();
    menu.addItem (4, "Delete  (Shift + right-click)");
    return menu;
}

void ArrangeView::showClipMenu (const juce::MouseEvent& e, int track, int clip)
{
    // The clicked beat is snapped down to the grid now, before the menu opens and the view can
    // scroll. On a grid of 0.25, beat 3.6 becomes 3.5; the 1e-9 stops a click exactly on a line
    // from rounding to the line before.
    const double beat = std::floor (juce::jmax (beatAtX (e.position.x), 0.0) / grid() + 1e-9) * grid();
    juce::Component::SafePointer<ArrangeView> safe (this);
    clipMenu (track, clip).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, track, clip, beat] (int id) {
        if (safe != nullptr)
            safe->applyClipMenuItem (id, track, clip, beat);
    });
}

void ArrangeView::applyClipMenuItem (int id, int track, int clip, double clickBeat)
{
    // JUCE reports 0 when a menu is dismissed without a choice.
    if (id == 0)
        return;
    // Looked up again from the indices, because the song may have changed while the menu was open.
    // Split, duplicate and delete work on the selection and do not use this pointer.
    auto* c = clipOf (track, clip);
    switch (id)
    {
        case 1: splitAt (clickBeat); break;
        case 2: duplicateSelected(); break;
        case 3:
            if (c != nullptr && revealFile)
                if (const auto file = fileOfPath (c->path); file != juce::File())
                    revealFile (file);
            break;
        case 4: deleteSelected(); break;
        case 5:
            if (c != nullptr)
            {
                host->beforeEdit();
                c->stretch = ! c->stretch;
                // Stretching needs a tempo to stretch from, so a clip without one gets a guess
                // from its length. A tempo that is already set is kept, even when stretching is
                // switched off and on again.
                if (c->stretch && c->sourceBpm <= 0.0)
                    c->sourceBpm = suggestTempoForLength (c->length, song().bpm);
                host->afterEdit();
            }
            break;
        case 6:
            if (c != nullptr)
                askClipTempo (track, clip);
            break;
        case 7:
            if (c != nullptr)
            {
                host->beforeEdit();
                c->gain = 1.0f;
                c->fadeIn = 0.0f;
                c->fadeOut = 0.0f;
                host->afterEdit();
            }
            break;
        case 8: case 9: case 10:
            if (host->chopClipToTrack)
                host->chopClipToTrack (track, clip, id - 8);
            break;
        default: break;
    }
    // Stretching, duplicating and similar items can change how far the song reaches in beats, so
    // the scroll range is refreshed for any chosen item.
    updateScrollRange();
    repaint();
}

// ---- Own-tempo dialog -----------------------------------------------------------------

void ArrangeView::askClipTempo (int track, int clip)
{
    const auto* c = clipOf (track, clip);
    if (c == nullptr)
        return;
    const double suggested = suggestTempoForLength (c->length, song().bpm);
    auto* dialog = new juce::AlertWindow ("Its own tempo",
                                          "The tempo " + fileNameOf (c->path)
                                              + " was made at. Stretched, it follows the song's tempo from there; its length now suggests "
                                              + juce::String (suggested, 2) + " bpm.",
                                          juce::MessageBoxIconType::QuestionIcon, this);
    dialog->addTextEditor ("bpm", juce::String (c->sourceBpm > 0.0 ? c->sourceBpm : suggested, 2), "bpm");
    dialog->addButton ("Stretch from this tempo", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // An earlier dialog is deleted first, so that one is open at a time. Its callback then finds
    // its window pointer null and applies nothing.
    if (auto* old = tempoDialog.getComponent())
        delete old;
    tempoDialog = dialog;
    juce::Component::SafePointer<ArrangeView> safe (this);
    // The callback reads the typed text from the window, so it needs its own guarded pointer. The
    // last argument of enterModalState makes JUCE delete the dialog when it is dismissed.
    juce::Component::SafePointer<juce::AlertWindow> window (dialog);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, window, track, clip] (int result) {
                                 if (safe != nullptr && window != nullptr)
                                     safe->applyClipTempo (result, track, clip, window->getTextEditorContents ("bpm"));
                             }),
                             true);
}

void ArrangeView::applyClipTempo (int result, int track, int clip, const juce::String& typed)
{
    auto* c = clipOf (track, clip);
    if (result != 1 || c == nullptr)
        return;
    // Text without a leading number reads as 0, which the range check below rejects, so a typing
    // mistake leaves the clip unchanged and adds no undo step.
    const double bpm = typed.trim().getDoubleValue();
    if (bpm < 20.0 || bpm > 400.0)
        return;
    host->beforeEdit();
    c->sourceBpm = bpm;
    c->stretch = true;
    host->afterEdit();
    updateScrollRange();
    repaint();
}
