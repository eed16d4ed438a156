// What the arrangement paints, read back from its pixels.
#include <gtest/gtest.h>
#include "editors/TrackColours.h"
#include "tests/editors/ArrangeRig.h"

namespace
{
int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (ArrangeViewPaint, ABlockShowsOnlyThePatternTimeItCovers)
{
    ArrangeRig rig;
    // Pitches 60..72 over a 4-beat pattern; the block shows pattern beats 1..3 at beats 4..6.
    const int id = rig.addPattern (4.0, { Note { 60, 0.5, 0.5 }, Note { 64, 1.5, 0.5 }, Note { 67, 2.5, 1.0 }, Note { 72, 3.5, 0.5 } });
    rig.addBlock (0, id, 4.0, 1.0, 2.0);
    const auto image = rig.snapshot();
    const auto noteColour = trackColour (0).brighter (0.4f);
    // Note area from y 35, 70 px high: pitch 64 at y 80..82, pitch 67 at 63..65.
    EXPECT_TRUE (near (image.getPixelAt (320, 81), noteColour, 2));   // pitch 64 from beat 4.5
    EXPECT_TRUE (near (image.getPixelAt (356, 64), noteColour, 2));   // pitch 67, cut at the block's end
    EXPECT_FALSE (near (image.getPixelAt (340, 81), noteColour, 40));
    for (int x = 296; x < 362; ++x)
        for (int y : { 100, 101 })   // where pitch 60 would lie
            ASSERT_FALSE (near (image.getPixelAt (x, y), noteColour, 40)) << x;
    EXPECT_LT (brightness (image.getPixelAt (370, 81)), 150);   // nothing past the block
}

TEST (ArrangeViewPaint, ClipsShowTheirOverviewScaledAndMissingOnesInRed)
{
    ArrangeRig rig;
    rig.addClip (0, 0.0, 2.0);                          // level 0.5, x 150..293, overview centred at y 70.5
    rig.clip (0, 0).gain = 2.0f;                        // drawn as 1.6: half height 28.4 px, not 35.5
    rig.addClip (0, 8.0, 2.0, false, "/gone/kick.wav"); // x 438..581
    auto image = rig.snapshot();
    EXPECT_GT (brightness (image.getPixelAt (220, 95)), brightness (image.getPixelAt (220, 103)) + 150);
    EXPECT_GT (brightness (image.getPixelAt (220, 46)), brightness (image.getPixelAt (220, 38)) + 150);

    const auto missing = image.getPixelAt (438, 60), decoded = image.getPixelAt (293, 60);
    EXPECT_GT (missing.getRed() - missing.getGreen(), 40);
    EXPECT_LT (decoded.getRed(), decoded.getBlue());

    // Zoomed in so far that the clip is not kept as an image, its visible part is drawn directly.
    rig.clip (0, 0).gain = 1.0f;   // half height 17.75 px
    rig.view->pixelsPerBeat = 400.0;
    rig.view->viewStart = 1.0;
    image = rig.snapshot();
    EXPECT_GT (brightness (image.getPixelAt (700, 80)), brightness (image.getPixelAt (700, 95)) + 150);

    EXPECT_EQ (ArrangeView::gainLabel (2.0f), "+6.0 dB");
    EXPECT_EQ (ArrangeView::gainLabel (0.0f), "-60.0 dB");
    EXPECT_EQ (ArrangeView::gainLabel (0.5f), "-6.0 dB");
    EXPECT_EQ (ArrangeView::gainLabel (1.0f), "");
    EXPECT_EQ (ArrangeView::fileNameOf ("C:\\loops\\a.wav"), "a.wav");
}

TEST (ArrangeViewPaint, NotesHeadersAndTheDropTarget)
{
    ArrangeRig rig;
    rig.song().notes[2] = { Note { 60, 1.0, 1.0 }, Note { 62, 3.0, 1.0 } };
    rig.view->selectedNotes = { { 2, 1 } };
    rig.flagToggles.emplace_back (0, 0);   // track 1 muted
    rig.mixes.emplace_back (0, 0, 0.5f);   // at half volume
    rig.view->dropLane = 1;
    rig.view->dropBeat = 6.0;
    const auto image = rig.snapshot();

    const auto [low, high] = rig.view->pitchRangeOf (2);
    const auto plain = rig.view->noteBounds (2, rig.song().notes[2][0], low, high).getCentre().roundToInt();
    const auto chosen = rig.view->noteBounds (2, rig.song().notes[2][1], low, high).getCentre().roundToInt();
    EXPECT_EQ (image.getPixelAt (plain.x, plain.y), trackColour (2));
    EXPECT_EQ (image.getPixelAt (chosen.x, chosen.y), juce::Colours::white);

    EXPECT_TRUE (near (image.getPixelAt (109, 30), juce::Colour (0xffb84a3a), 2));   // "M" on
    EXPECT_TRUE (near (image.getPixelAt (130, 30), juce::Colour (0xff3a404a), 2));   // "S" off
    EXPECT_GT (brightness (image.getPixelAt (18, 48)), 300);                          // the volume bar's fill
    EXPECT_EQ (image.getPixelAt (60, 48), juce::Colour (0xff15181d));                 // and its empty part
    EXPECT_EQ (image.getPixelAt (2, 60), trackColour (0));                            // the colour strip

    EXPECT_EQ (image.getPixelAt ((int) rig.xOf (6.0), 150), juce::Colour (0xff59c3ff));
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff808080));   // the border
}
