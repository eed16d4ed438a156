// What the piano roll paints, read back from its pixels.
#include <gtest/gtest.h>
#include "editors/TrackColours.h"
#include "tests/support/Builders.h"
#include "tests/editors/EditorRig.h"

namespace
{
juce::Image snapshot (PianoRoll& roll)
{
    // At a scale of 1 a position in the component is also a pixel position in the image, which the
    // tests rely on when they pass pointAt or xAtBeat results to getPixelAt.
    return roll.createComponentSnapshot (roll.getLocalBounds(), true, 1.0f);
}

// A pixel in the middle of a pitch row, a few pixels right of the key column and clear of grid lines.
juce::Colour rowPixel (const juce::Image& image, PianoRoll& roll, int pitch)
{
    // Only the y of this point is used. The x comes from the header width, so the sample stays
    // beside the key column wherever the view is scrolled to.
    const auto p = roll.pointAt (pitch, 0.0);
    return image.getPixelAt ((int) roll.headerWidth() + 4, (int) p.y);
}

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const juce::String& what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}
} // namespace

TEST (PianoRollPaint, RowsAreShadedByTheSongScale)
{
    RollRig rig;
    rig.song().scaleType = 1;   // major
    rig.song().scaleRoot = 2;   // D
    auto image = snapshot (rig.roll);
    struct Case { int pitch; juce::uint32 colour; };
    // D major holds D, E, F#, G, A, B and C#. Rows 62 and 74 are its root and get a shade of their
    // own, 64, 66 and 61 belong to the scale, and 63, 65 and 60 lie outside it and are the
    // darkest.
    const Case cases[] = { { 62, 0xff2c3e52 }, { 74, 0xff2c3e52 }, { 64, 0xff222b36 }, { 66, 0xff222b36 },
                           { 61, 0xff222b36 }, { 63, 0xff0b0c0f }, { 65, 0xff0b0c0f }, { 60, 0xff0b0c0f } };
    for (const auto& c : cases)
        EXPECT_EQ (rowPixel (image, rig.roll, c.pitch).getARGB(), c.colour) << c.pitch;

    // Without a scale: black keys, C rows and the others; the key cells too.
    rig.song().scaleType = 0;
    image = snapshot (rig.roll);
    EXPECT_EQ (rowPixel (image, rig.roll, 61).getARGB(), 0xff121418u);
    EXPECT_EQ (rowPixel (image, rig.roll, 60).getARGB(), 0xff20262eu);
    EXPECT_EQ (rowPixel (image, rig.roll, 62).getARGB(), 0xff1a1d23u);
    // Here x lies inside the key column, so these two read the keys themselves: 61 is a black key
    // and 62 a white one.
    EXPECT_EQ (image.getPixelAt (50, (int) rig.roll.pointAt (61, 0).y).getARGB(), 0xff2a2e35u);
    EXPECT_EQ (image.getPixelAt (60, (int) rig.roll.pointAt (62, 0).y).getARGB(), 0xffd8dde4u);

    // The tuning's own layout has no black keys and no scale shading.
    rig.song().scaleType = 1;
    // The scale is on again, so this shows the custom layout overriding it: 61 and 63 both get the
    // plain row colour that 62 had without a scale.
    rig.fake.tuning.customLayout = true;
    image = snapshot (rig.roll);
    EXPECT_EQ (rowPixel (image, rig.roll, 61).getARGB(), 0xff1a1d23u);
    EXPECT_EQ (rowPixel (image, rig.roll, 63).getARGB(), 0xff1a1d23u);
}

TEST (PianoRollPaint, VelocityShowsAsBrightnessFrom55Percent)
{
    RollRig rig;
    rig.fake.track = 1;
    rig.addNote (60, 1.0, 2.0, 0.0f);
    rig.addNote (64, 1.0, 2.0, 1.0f);
    rig.addNote (67, 1.0, 2.0, 0.5f);
    const auto image = snapshot (rig.roll);
    const auto base = trackColour (1);
    // The notes are looked up by their position in the list, which follows the order of the
    // addNote calls: velocity 0, then 1, then 0.5.
    auto middleOf = [&] (int index) {
        const auto r = rig.roll.noteBounds (rig.notes()[(size_t) index]);
        return image.getPixelAt ((int) r.getCentreX(), (int) r.getCentreY() + 1);
    };
    const auto silent = middleOf (0);
    expectNear (silent, base.withMultipliedBrightness (0.55f), 2, "velocity 0");
    EXPECT_NEAR (silent.getBrightness(), 0.55f * base.getBrightness(), 0.01f);
    // Velocity may only dim the track colour, not shift its hue.
    EXPECT_NEAR (silent.getHue(), base.getHue(), 0.01f);
    expectNear (middleOf (1), base, 2, "velocity 1");
    // The brightness factor runs in a straight line from 0.55 at velocity 0 to 1 at velocity 1, so
    // velocity 0.5 gives 0.55 + 0.45 * 0.5 = 0.775.
    EXPECT_NEAR (middleOf (2).getBrightness(), 0.775f * base.getBrightness(), 0.01f);
}

TEST (PianoRollPaint, AnOpenPatternDarkensWhatLiesPastItsEndAndHidesGhosts)
{
    RollRig rig;
    rig.song().notes[5].push_back (makeNote (70, 6.0, 1.0));
    auto image = snapshot (rig.roll);
    // The ghost covers beats 6 to 7, so 6.5 is its middle. The same point is read again once a
    // pattern is open, when it lies past the pattern's end.
    const auto ghostPoint = rig.roll.pointAt (70, 6.5);
    const auto withGhost = image.getPixelAt ((int) ghostPoint.x, (int) ghostPoint.y);
    EXPECT_NE (withGhost.getARGB(), rowPixel (image, rig.roll, 70).getARGB());   // the other track shows faintly

    Pattern pattern;
    pattern.id = 2;
    pattern.length = 4.0;
    rig.song().patterns.push_back (pattern);
    rig.fake.host.openPatternId = 2;
    image = snapshot (rig.roll);
    // Beats 3.6 and 4.6 lie on either side of the pattern's end at beat 4. The pixel inside keeps
    // the plain row colour, and the one past the end has to fall below 60 percent of its
    // brightness.
    const int y = (int) rig.roll.pointAt (62, 0).y;
    const auto inside = image.getPixelAt ((int) rig.roll.xAtBeat (3.6), y);
    const auto past = image.getPixelAt ((int) rig.roll.xAtBeat (4.6), y);
    EXPECT_EQ (inside.getARGB(), 0xff1a1d23u);
    EXPECT_LT (past.getBrightness(), inside.getBrightness() * 0.6f);
    const auto ghostNow = image.getPixelAt ((int) ghostPoint.x, (int) ghostPoint.y);
    EXPECT_LT (ghostNow.getBrightness(), withGhost.getBrightness());
}

TEST (PianoRollPaint, RulerShowsTheLoopAndThePlayhead)
{
    RollRig rig;
    rig.song().loop = true;
    rig.song().loopStart = 4.0;
    rig.song().loopEnd = 8.0;
    rig.fake.playhead = 2.0;
    rig.fake.playing = true;
    const auto image = snapshot (rig.roll);
    // The y of 5 lies in the ruler. Beat 6.5 is inside the loop from 4 to 8; beat 2.5 is outside
    // it and half a beat clear of the playhead, so it shows the bare ruler colour.
    const auto inLoop = image.getPixelAt ((int) rig.roll.xAtBeat (6.5), 5);
    const auto outside = image.getPixelAt ((int) rig.roll.xAtBeat (2.5), 5);
    EXPECT_EQ (outside.getARGB(), 0xff23272eu);
    EXPECT_GT (inLoop.getBlue(), outside.getBlue() + 40);
    // The 1.6 px line covers the pixel at its beat fully, in orange while playing.
    const int x = (int) rig.roll.xAtBeat (2.0);
    auto head = image.getPixelAt (x, 200);
    // The x was cut down to a whole pixel, so the line may cover the pixel to its left more fully.
    // The redder of the two is the one to judge.
    if (image.getPixelAt (x - 1, 200).getRed() > head.getRed())
        head = image.getPixelAt (x - 1, 200);
    EXPECT_GT (head.getRed(), 180);
    EXPECT_LT (head.getBlue(), 120);
}

TEST (PianoRollPaint, SlideNotesAreHollowAndSelectedNotesOutlinedInWhite)
{
    RollRig rig;
    rig.addNote (60, 1.0, 2.0, 1.0f);
    rig.addNote (64, 1.0, 2.0, 1.0f);
    rig.notes()[1].slide = true;
    rig.roll.selection = { { 0, 0 } };
    const auto image = snapshot (rig.roll);
    const auto plain = rig.roll.noteBounds (rig.notes()[0]);
    const auto slide = rig.roll.noteBounds (rig.notes()[1]);
    // Both notes are read at the same relative place, three quarters along and 3 pixels above the
    // bottom edge. The hollow one has no full fill there, hence the much lower brightness.
    const auto plainInside = image.getPixelAt ((int) (plain.getX() + 0.75f * plain.getWidth()), (int) plain.getBottom() - 3);
    const auto slideInside = image.getPixelAt ((int) (slide.getX() + 0.75f * slide.getWidth()), (int) slide.getBottom() - 3);
    EXPECT_LT (slideInside.getBrightness(), 0.4f * plainInside.getBrightness());

    const auto selectedEdge = image.getPixelAt ((int) plain.getX(), (int) plain.getCentreY());
    // The unselected edge is taken from the slide note, because the plain note is the selected
    // one.
    const auto plainEdge = image.getPixelAt ((int) slide.getX(), (int) slide.getCentreY());
    // White is recognised as bright with little saturation, whereas an edge in the note colour
    // stays saturated.
    EXPECT_GT (selectedEdge.getBrightness(), 0.85f);
    EXPECT_LT (selectedEdge.getSaturation(), 0.3f);
    EXPECT_GT (plainEdge.getSaturation(), 0.5f);   // a thin dark outline over the note colour, no white
    EXPECT_LT (plainEdge.getBrightness(), 0.9f);
}

// Drawn directly when few, and through the kept layer when thousands lie near the view.
TEST (PianoRollPaint, GhostNotesFollowEditsOfTheirTrackAndTheView)
{
    // The first pass has one ghost and is drawn directly; the second adds enough notes to reach
    // the layered way. The extra notes sit on pitch 20, out of view, so they raise the count
    // without touching a sampled pixel, and both passes must give the same results.
    for (size_t hidden : { (size_t) 0, PianoRoll::layeredGhostCount })
    {
        RollRig rig;
        rig.song().notes[4].push_back (makeNote (70, 6.0, 1.0));
        for (size_t i = 0; i < hidden; ++i)   // below the rows in view
            rig.song().notes[4].push_back (makeNote (20, (double) (i % 20), 1.0));
        auto pixelAt = [&rig] (const juce::Image& image, int pitch, double beat) {
            const auto p = rig.roll.pointAt (pitch, beat);
            return image.getPixelAt ((int) p.x + 3, (int) p.y).getARGB();
        };
        auto image = snapshot (rig.roll);
        // The empty row at 72 is remembered before the edit, to prove later that the ghost has
        // arrived there.
        const auto bare = pixelAt (image, 72, 6.2);
        // Beat 8.2 has the same offset within its beat as 6.2 but no note, so it serves as the
        // empty reference: different colours mean a ghost, equal colours mean none.
        EXPECT_NE (pixelAt (image, 70, 6.2), pixelAt (image, 70, 8.2)) << hidden;

        // The pitch changes in place and the number of notes stays the same, so a kept layer that
        // watched only the count would go on showing row 70.
        rig.song().notes[4][0].pitch = 72;   // edited elsewhere: the next paint shows it
        image = snapshot (rig.roll);
        EXPECT_NE (pixelAt (image, 72, 6.2), bare) << hidden;
        EXPECT_EQ (pixelAt (image, 70, 6.2), pixelAt (image, 70, 8.2)) << hidden;

        rig.roll.viewStart = 2.0;   // scrolled: the ghost moves with the view
        image = snapshot (rig.roll);
        EXPECT_NE (pixelAt (image, 72, 6.2), pixelAt (image, 72, 8.2)) << hidden;
        // If the view began at beat 0, beat 4.2 is now where 6.2 used to be, so a ghost left over
        // from the old view would show up here.
        EXPECT_EQ (pixelAt (image, 72, 4.2), pixelAt (image, 72, 8.2)) << hidden;
    }
}
