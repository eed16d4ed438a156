/*
 * Turns mouse presses and computer keys into notes in the shared keyboard state, and paints which
 * notes that state says are on, whoever started them. Both inputs go through noteOn and noteOff;
 * mouseKey and heldKeys remember what the view itself must end. A computer key that goes up is
 * only listed in releasedKeys, and a timer ends its note later unless the key comes down first.
 * layoutKeys builds the rectangles that painting walks forwards and hit-testing backwards. It has
 * to run again after the tuning changes, because paint takes its labels from the tuning but its
 * places from the stored keys.
 */
#include "editors/KeyboardView.h"
#include <algorithm>
#include <charconv>
#include "model/Tuning.h"

namespace
{
const juce::Colour backgroundColour (0xff101215);
const juce::Colour whiteKeyColour (0xffeceff3);
const juce::Colour blackKeyColour (0xff22252b);
const juce::Colour rootKeyColour (0xffcfe3f2);
const juce::Colour soundingColour (0xffc9b227);
const juce::Colour outlineColour (0xff15181d);
const juce::Colour raisedBadgeColour (0xffe8833a);
const juce::Colour loweredBadgeColour (0xff9b6ee8);
const juce::Colour pickedColour (0xff59c3ff);
const juce::Colour captionColour (0xe0c9772a);

constexpr int midiChannel = 1;

bool isBlackPitchClass (int note)
{
    // C++ keeps the sign of the dividend in %, so 12 is added before the second %: note -2 gives
    // -2, then 10, a black key.
    switch (((note % 12) + 12) % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// A number as the framework writes a double when no decimal places are asked for: the
// general form with up to six significant digits.
juce::String generalForm (double value)
{
    char text[64] {};
    // One byte of the buffer is held back for the closing zero, which to_chars doesn't write.
    // 386.313714 becomes "386.314" and 1200 stays "1200".
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::general, 6);
    *result.ptr = 0;
    return juce::String (text);
}

int degreeCount (const Tuning& tuning)
{
    // At least 1 even for an empty scale, because degreeIndex divides by it.
    return juce::jmax (1, (int) tuning.degrees.size());
}

int degreeIndex (const Tuning& tuning, int note)
{
    const int d = degreeCount (tuning);
    // Keys below the base key count down from the top degree: with 12 degrees and base key 60,
    // note 59 gives -1, then 11.
    return (((note - tuning.baseKey) % d) + d) % d;
}
} // namespace

KeyboardView::KeyboardView (juce::MidiKeyboardState& state, const Tuning& t)
    : keyboardState (&state), tuning (&t)
{
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // Key state changes reach a component through the keyboard focus, so without this the computer
    // keys would not play after a click on the view.
    setWantsKeyboardFocus (true);
}

KeyboardView::~KeyboardView()
{
    // Nothing this view switched on may hang on after it is gone.
    for (int note : heldKeys)
        keyboardState->noteOff (midiChannel, note, 0.0f);
    if (mouseKey >= 0)
        keyboardState->noteOff (midiChannel, mouseKey, 0.0f);
}

void KeyboardView::noteOn (int note)
{
    if (note >= 0 && note < 128)
        keyboardState->noteOn (midiChannel, note, noteVelocity);
}

void KeyboardView::noteOff (int note)
{
    if (note >= 0 && note < 128)
        keyboardState->noteOff (midiChannel, note, 0.0f);
}

void KeyboardView::resized()
{
    layoutKeys();
}

void KeyboardView::layoutKeys()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Returning before the clear keeps the previous keys while the view is collapsed.
    if (w <= 0.0f || h <= 0.0f)
        return;

    keys.clear();

    if (tuning->customLayout)
    {
        const int d = degreeCount (*tuning);
        // Three repeats of the scale, at most 72 keys, starting one repeat below the base key and
        // shifted to stay within notes 0 to 127. With 12 degrees, base key 60 shows notes 48 to
        // 83, while base key 120 would start at 108 and is moved down to 92.
        const int n = juce::jlimit (1, 72, 3 * d);
        const int first = tuning->baseKey - d < 0 ? 0 : juce::jmin (128 - n, tuning->baseKey - d);
        const float keyWidth = w / (float) n;
        for (int i = 0; i < n; ++i)
            keys.push_back ({ first + i, (float) i * keyWidth, 0.0f, keyWidth, h, false });
        return;
    }

    // Notes 21 to 108 hold 52 white keys, which share the width equally.
    const float a = w / 52.0f;
    int whitesBefore = 0;
    std::vector<KeyRect> blacks;
    for (int note = 21; note <= 108; ++note)
    {
        if (isBlackPitchClass (note))
        {
            // Centred on the border between two white keys: with white keys 10 px wide, note 22
            // has one white key before it and spans 7 to 13 px.
            blacks.push_back ({ note, (float) whitesBefore * a - 0.3f * a, 0.0f, 0.6f * a, 0.62f * h, true });
        }
        else
        {
            keys.push_back ({ note, (float) whitesBefore * a, 0.0f, a, h, false });
            ++whitesBefore;
        }
    }
    // Black keys go last, so they are painted over the white ones and found first by keyAt's
    // backward search.
    keys.insert (keys.end(), blacks.begin(), blacks.end());
}

int KeyboardView::keyAt (juce::Point<float> p) const
{
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (it->x <= p.x && p.x < it->x + it->width && it->y <= p.y && p.y < it->y + it->height)
            return it->note;
    return -1;
}

juce::Rectangle<int> KeyboardView::captionArea() const
{
    if (caption.isEmpty())
        return {};

    // Must be the font paint draws the caption with, or the text no longer fits its badge. A 60 px
    // text in an 800 px view gives an 80 px badge from x 714 to 794.
    const juce::Font font (12.0f, juce::Font::bold);
    const int w = (int) std::ceil (font.getStringWidthFloat (caption)) + 20;
    return { getWidth() - w - 6, 4, w, 20 };
}

void KeyboardView::mouseDown (const juce::MouseEvent& e)
{
    // The badge lies over the keys, so it is tested first. Without a callback the press goes to
    // the key beneath.
    if (onCaptionClicked && captionArea().contains (e.getPosition()))
    {
        onCaptionClicked();
        return;
    }

    mouseKey = keyAt (e.position);
    if (mouseKey < 0)
        return;

    if (pickMode)
    {
        // Set before the callback runs, so the callback already sees the new pick. The picked key
        // sounds as well, until the mouse goes up.
        pickedKey = mouseKey;
        if (onKeyPicked)
            onKeyPicked (mouseKey);
    }
    noteOn (mouseKey);
    repaint();
}

void KeyboardView::mouseDrag (const juce::MouseEvent& e)
{
    // A pick stays on the key first pressed. mouseKey is left alone, so mouseUp still ends that
    // key's note.
    if (pickMode)
        return;

    // This is -1 off the keys: the note ends there, and a new one starts when the drag comes back
    // over a key.
    const int key = keyAt (e.position);
    if (key == mouseKey)
        return;

    if (mouseKey >= 0)
        noteOff (mouseKey);
    mouseKey = key;
    if (mouseKey >= 0)
        noteOn (mouseKey);
    repaint();
}

void KeyboardView::mouseUp (const juce::MouseEvent&)
{
    // Ends the key remembered from the press or drag, not the one under the pointer; after a click
    // on the caption there is none.
    if (mouseKey >= 0)
        noteOff (mouseKey);
    mouseKey = -1;
    repaint();
}

juce::String KeyboardView::offsetBadgeText (double cents)
{
    juce::String text = cents > 0.0 ? "+" : "";
    // A negative number brings its own minus sign: -3.5 gives "-3.5" and 12.345678 gives
    // "+12.3457".
    return text + (std::abs (cents) < 10.0 ? juce::String (cents, 1) : generalForm (cents));
}

int KeyboardView::computerKeyBase() const
{
    return tuning->customLayout ? tuning->baseKey : 48;
}

// Compares the state of all the playing keys with the two lists. A note is in neither list
// (silent), in heldKeys (sounding), or in both (sounding, its key just gone up). If a key goes up
// at 1000 ms and down again at 1003 ms, only its entry in releasedKeys goes and the note sounds
// on; if it stays up, the note ends at the first timer check from 1020 ms on.
bool KeyboardView::pollComputerKeys (const std::function<bool (juce::juce_wchar)>& keyIsDown, bool newPressesBlocked)
{
    bool changed = false;
    const int base = computerKeyBase();

    for (int i = 0; computerKeys[i] != 0; ++i)
    {
        // Neighbouring characters are one note apart: from base 48, "z" plays 48, "a" 58, "q" 69
        // and "]" 80.
        const int note = juce::jlimit (0, 127, base + i);
        const bool down = keyIsDown ((juce::juce_wchar) computerKeys[i]);
        const auto held = std::find (heldKeys.begin(), heldKeys.end(), note);
        const auto released = std::find_if (releasedKeys.begin(), releasedKeys.end(),
                                            [note] (const auto& r) { return r.first == note; });

        // Only this branch looks at the block, so a held note still survives its key's repeats
        // while Ctrl or Alt is down.
        if (down && held == heldKeys.end() && ! newPressesBlocked)
        {
            heldKeys.push_back (note);
            noteOn (note);
            changed = true;
        }
        else if (down && released != releasedKeys.end())
        {
            releasedKeys.erase (released);   // the system's repeat: still the one note
        }
        else if (! down && held != heldKeys.end() && released == releasedKeys.end())
        {
            // The note stays in heldKeys, otherwise the repeat's press would count as new and
            // strike it again.
            releasedKeys.emplace_back (note, clock());
            // A running timer isn't restarted, since further releases would keep putting off its
            // next check. At 10 ms steps a note ends roughly 20 to 30 ms after its release.
            if (! isTimerRunning())
                startTimer (juce::roundToInt (repeatGapMs / 2.0));
        }
    }

    if (changed)
        repaint();
    // Releases don't count as a change, so keyStateChanged claims the event only when a note
    // started.
    return changed;
}

bool KeyboardView::endReleasedNotes()
{
    const double now = clock();
    bool ended = false;
    for (auto r = releasedKeys.begin(); r != releasedKeys.end();)
    {
        if (now - r->second < repeatGapMs)
        {
            ++r;
            continue;
        }
        // Off the held list as well, so that the next press of the key starts a new note.
        heldKeys.erase (std::remove (heldKeys.begin(), heldKeys.end(), r->first), heldKeys.end());
        noteOff (r->first);
        r = releasedKeys.erase (r);
        ended = true;
    }
    if (releasedKeys.empty())
        stopTimer();
    if (ended)
        repaint();
    return ended;
}

void KeyboardView::timerCallback()
{
    endReleasedNotes();
}

bool KeyboardView::keyStateChanged (bool)
{
    // The event doesn't say which key changed, so every key is polled, with the modifiers as they
    // are at this moment.
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    return pollComputerKeys ([] (juce::juce_wchar c) { return juce::KeyPress::isKeyCurrentlyDown ((int) c); },
                             modifiers.isCtrlDown() || modifiers.isAltDown());
}

void KeyboardView::focusLost (FocusChangeType)
{
    // Releases go to another component from now on, so notes still held would never end.
    releaseHeldNotes();
}

bool KeyboardView::refreshSounding()
{
    std::bitset<128> now;
    for (int note = 0; note < 128; ++note)
        now[(size_t) note] = keyboardState->isNoteOnForChannels (0xffff, note);
    // The exclusive or leaves a bit for each note that started or stopped on any of the 16
    // channels.
    const auto changed = now ^ shownSounding;
    if (changed.none())
        return false;
    shownSounding = now;

    juce::Rectangle<float> dirty;
    for (const auto& key : keys)
        if (key.note >= 0 && key.note < 128 && changed[(size_t) key.note])
        {
            // A white key's repaint covers the black keys drawn over it, and theirs it.
            const juce::Rectangle<float> area (key.x, key.y, key.width, key.height);
            dirty = dirty.isEmpty() ? area : dirty.getUnion (area);
        }
    if (! dirty.isEmpty())
        repaint (dirty.getSmallestIntegerContainer().expanded (1));
    // Also true when the changed notes have no key in this layout, in which case nothing is
    // repainted.
    return true;
}

void KeyboardView::releaseHeldNotes()
{
    for (int note : heldKeys)
        noteOff (note);
    // Both lists are emptied together, as a released note must also be a held one. A key that is
    // still down counts as a new press at the next poll.
    heldKeys.clear();
    releasedKeys.clear();
    stopTimer();

    if (mouseKey >= 0)
        noteOff (mouseKey);
    mouseKey = -1;
    repaint();
}

void KeyboardView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // The first key is a full-width one in both layouts, so it sets the text size for all: 20 px
    // wide gives 8.4.
    const float s = keys.empty() ? 10.0f : juce::jlimit (8.0f, 11.0f, keys.front().width * 0.42f);
    const bool custom = tuning->customLayout;
    for (const auto& key : keys)
    {
        const int note = key.note;
        const bool sounding = note >= 0 && note < 128 && keyboardState->isNoteOnForChannels (0xffff, note);
        const bool root = custom && degreeIndex (*tuning, note) == 0;

        // Later choices win: a sounding root key shows the sounding colour.
        auto fill = key.black ? blackKeyColour : whiteKeyColour;
        if (root)
            fill = rootKeyColour;
        if (sounding)
            fill = soundingColour;

        juce::Rectangle<float> area (key.x, key.y, key.width, key.height);
        if (! key.black)
            area = area.withTrimmedLeft (0.5f).withTrimmedRight (0.5f);
        g.setColour (fill);
        g.fillRect (area);
        g.setColour (outlineColour);
        g.drawRect (area, 1.0f);

        const auto labelColour = key.black && ! sounding ? juce::Colours::white : juce::Colours::black;

        if (custom)
        {
            const int degree = degreeIndex (*tuning, note);
            // The conditional makes a temporary, a copy when the scale has degrees, and the
            // reference keeps it alive to the end of the block.
            const auto& scaleDegree = tuning->degrees.empty() ? ScaleDegree { 0.0, "1/1" }
                                                               : tuning->degrees[(size_t) degree];
            const int x = (int) key.x, y = (int) key.y, w = (int) key.width, h = (int) key.height;

            g.setColour (labelColour);
            g.setFont (juce::Font (s + 1.0f, juce::Font::bold));
            g.drawFittedText (scaleDegree.label,
                              { x + 2, y + 6, juce::jmax (0, w - 4), juce::jmax (0, juce::jmin (h - 12, 34)) },
                              juce::Justification::centredTop, 2, 0.6f);

            // Both text heights are held at 0 or more for very low views. On a key 100 px high the
            // cents take 82 to 96 px.
            const int strip = juce::jmax (0, juce::jmin (h - 8, 14));
            g.setColour (labelColour.withAlpha ((juce::uint8) 153));
            g.setFont (juce::Font (s));
            g.drawFittedText (generalForm (scaleDegree.cents),
                              { x + 1, y + h - 4 - strip, juce::jmax (0, w - 2), strip },
                              juce::Justification::centred, 1, 0.5f);
        }
        else if (note % 12 == 0)
        {
            const float strip = juce::jmin (key.height, 16.0f);
            g.setColour (labelColour.withAlpha ((juce::uint8) 153));
            g.setFont (juce::Font (s));
            // Octaves are numbered so that note 60 reads "C4" and note 24 "C1".
            g.drawText ("C" + juce::String (note / 12 - 1),
                        juce::Rectangle<float> (key.x, key.y + key.height - strip, key.width, strip),
                        juce::Justification::centred, true);
        }

        const double offset = note >= 0 && note < 128 ? tuning->keyOffsets[(size_t) note] : 0.0;
        if (offset != 0.0)
        {
            // Ends 16 px above the key's bottom, just clear of the strip with the C label.
            const juce::Rectangle<float> badge (key.x + 1.0f, key.y + key.height - 30.0f, key.width - 2.0f, 14.0f);
            g.setColour (offset > 0.0 ? raisedBadgeColour : loweredBadgeColour);
            g.fillRect (badge);

            const auto text = offsetBadgeText (offset);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (juce::jmin (9.5f, s), juce::Font::bold));
            g.drawFittedText (text, badge.toNearestInt(), juce::Justification::centred, 1, 0.4f);
        }

        // Pick mode isn't asked here, so the frame stays until pickedKey changes.
        if (note == pickedKey)
        {
            g.setColour (pickedColour);
            g.drawRect (juce::Rectangle<float> (key.x, key.y, key.width, key.height).reduced (1.0f), 2.5f);
        }
    }

    // Painted after the keys so that it covers them, matching mouseDown, which tests it before
    // them.
    const auto badge = captionArea();
    if (! badge.isEmpty())
    {
        g.setColour (captionColour);
        g.fillRoundedRectangle (badge.toFloat(), 5.0f);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (caption, badge, juce::Justification::centred, true);
    }
}
