// The tempo dialog's answers, typed or tapped, and the tap measurement they share.
#include <gtest/gtest.h>
#include "pages/TapTempo.h"
#include "pages/TempoAsk.h"

// tapTempo adds the time in seconds to the list and returns 60 over the average interval, or 0
// while the list holds a single tap. 10.0 and 10.5 are half a second apart, which is 120.
TEST (TapTempo, MeasuresTheAverageIntervalOfTheLastNineTapsAndStartsAgainAfterAPause)
{
    juce::Array<double> taps;
    EXPECT_EQ (tapTempo (taps, 10.0), 0.0);
    EXPECT_DOUBLE_EQ (tapTempo (taps, 10.5), 120.0);
    EXPECT_DOUBLE_EQ (tapTempo (taps, 11.0), 120.0);
    EXPECT_EQ (tapTempo (taps, 13.5), 0.0) << "more than 2 s after the last tap";
    EXPECT_EQ (taps.size(), 1);

    // Twelve taps: the first three (a second apart) no longer count.
    taps.clear();
    double t = 0.0;
    for (int i = 0; i < 3; ++i, t += 1.0)
        tapTempo (taps, t);
    double bpm = 0.0;
    // Nine taps leave eight intervals of 0.25 s, so 240. With the three slow taps still counted it
    // would be eleven intervals over 5 s, 132.
    for (int i = 0; i < 9; ++i, t += 0.25)
        bpm = tapTempo (taps, t);
    EXPECT_EQ (taps.size(), 9);
    EXPECT_DOUBLE_EQ (bpm, 240.0);
    taps.clear();
    tapTempo (taps, 1.0);
    EXPECT_NEAR (tapTempo (taps, 1.1), 600.0, 1e-6) << "not clamped here";
}

TEST (TempoAsk, AnswersOnceWithTheTypedTempoKeptWithin20And400)
{
    struct Case
    {
        const char* typed;
        double answer;
    };
    // Text with no number in it answers 120; a number out of range is limited, not refused, so 12
    // gives 20. The fallback has to come first: a "." read as 0 and then limited would give 20.
    for (const auto& c : { Case { "12", 20.0 }, Case { "900", 400.0 }, Case { "", 120.0 }, Case { "1.5.5", 20.0 },
                           Case { "97.3", 97.3 }, Case { ".", 120.0 } })
    {
        TempoAsk ask ("song.mid");
        std::vector<double> answers;
        ask.onTempo = [&answers] (double bpm) { answers.push_back (bpm); };
        ask.tempoBox.setText (c.typed, juce::dontSendNotification);
        EXPECT_EQ (ask.tempoBox.getText(), juce::String (c.typed));
        ask.tempoBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // A second way to answer, after Return. triggerClick only posts the click, so the loop has
        // to run before the answers are counted.
        ask.useButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_EQ (answers.size(), 1u) << c.typed;
        EXPECT_DOUBLE_EQ (answers[0], c.answer) << c.typed;
    }

    // "Keep 120", then Return: one answer.
    TempoAsk ask ("song.mid");
    std::vector<double> answers;
    ask.onTempo = [&answers] (double bpm) { answers.push_back (bpm); };
    ask.tempoBox.setText ("90", juce::dontSendNotification);
    // This button answers 120 whatever the box holds, here 90.
    ask.keepButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ask.tempoBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_DOUBLE_EQ (answers[0], 120.0);
}

TEST (TempoAsk, TapsPutTheMeasuredTempoInTheBoxWithoutAnswering)
{
    TempoAsk ask ("song.mid");
    double now = 5.0;
    // The test's own clock makes the gap between the taps 0.6 s, however long the message loop
    // takes; 60 / 0.6 is 100.
    ask.clock = [&now] { return now; };
    int answers = 0;
    ask.onTempo = [&answers] (double) { ++answers; };
    ask.tapButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (ask.tempoBox.getText(), "120") << "one tap measures nothing";
    now += 0.6;
    ask.tapButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (ask.tempoBox.getText(), "100.0");
    EXPECT_EQ (answers, 0);

    // The box takes six characters of digits and points only.
    ask.tempoBox.setText ({}, juce::dontSendNotification);
    // The letter is dropped before the length is cut: cut first, "12a3.4" would leave 123.4.
    ask.tempoBox.insertTextAtCaret ("12a3.45678");
    EXPECT_EQ (ask.tempoBox.getText(), "123.45");
}

TEST (TempoAsk, PaintsItsTextsOnTheDialogBackground)
{
    TempoAsk ask ("a very long name of a song file that goes on and on.mid");
    const auto image = ask.createComponentSnapshot (ask.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (5, 200), juce::Colour (0xff1c1f25));
    // The white heading is drawn near its left.
    bool white = false;
    // Looks for one bright pixel in a strip, since where the letters fall depends on the font.
    for (int x = 20; x < 200 && ! white; ++x)
        for (int y = 16; y < 36 && ! white; ++y)
            white = image.getPixelAt (x, y).getBrightness() > 0.9f;
    EXPECT_TRUE (white);
}
