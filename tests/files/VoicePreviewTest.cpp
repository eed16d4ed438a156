/*
 * Renders voices to audio and measures the result: phrase and buffer lengths, levels in chosen
 * windows, and the fade at the end. Most tests build a voice in memory from a few layer values,
 * render it at a given sample rate and compare sample positions worked out from seconds times
 * rate. The cache test adds a real file, because its path and modification time are part of the
 * cache key. The last test renders the built-in library and checks each voice for level and
 * length.
 */
#include "files/VoicePreview.h"
#include "files/VoiceLibrary.h"
#include "files/VoicePreviewCache.h"
#include "plugins/PluginHost.h"
#include "tests/support/TestSoundFiles.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// values is the inside of a JSON object and may be empty. The kind is copied from "source", with 0
// when it is not given, so that the two agree.
LibraryVoice voiceOf (const juce::String& values)
{
    LibraryVoice voice;
    voice.name = "Test";
    voice.layer = juce::JSON::parse ("{\"values\": {" + values + "}}");
    voice.kind = (int) voice.layer["values"].getProperty ("source", 0);
    return voice;
}

// Needs two channels, and a window that lies wholly inside the sound.
float peakOver (const juce::AudioBuffer<float>& sound, int from, int length)
{
    return std::max (sound.getMagnitude (0, from, length), sound.getMagnitude (1, from, length));
}
} // namespace

TEST (VoicePreview, PhrasesByKind)
{
    const auto drums = previewPhrase (2);
    ASSERT_EQ (drums.size(), 15u);
    EXPECT_EQ (drums[13].start, 2.0);
    EXPECT_EQ (drums[14].key, 49);
    EXPECT_EQ (juce::MidiMessage::noteOn (1, 42, drums[1].velocity).getVelocity(), 70);
    EXPECT_EQ (previewPhrase (1).size(), 7u);
    EXPECT_EQ (previewPhrase (0).back().length, 1.1);

    struct Case { int kind; double rate; int samples; };
    // Kinds 0 and 1 last 4.15 s: 4.15 * 48000 = 199200. The drum lengths are one sample short of
    // 4.1 s, 196799 and not 196800, so a change in rounding shows here.
    const Case cases[] = { { 2, 48000.0, 196799 }, { 2, 44100.0, 180809 }, { 0, 48000.0, 199200 }, { 1, 44100.0, 183015 } };
    for (const auto& c : cases)
        EXPECT_EQ (previewRenderLength (c.kind, c.rate), c.samples) << c.kind << " at " << c.rate;
}

TEST (VoicePreview, AShortVoiceIsCutCloseToThePhraseEndAndFaded)
{
    const auto sound = renderVoicePreview (voiceOf ("\"release\": 0.05"), 48000.0);
    const int phraseEnd = (int) (2.15 * 48000.0);
    ASSERT_EQ (sound.getNumChannels(), 2);
    // The cut may fall up to 255 samples before the phrase end at 2.15 s, but no earlier.
    EXPECT_GE (sound.getNumSamples(), phraseEnd - 255);
    EXPECT_LE (sound.getNumSamples(), previewRenderLength (0, 48000.0));
    EXPECT_GT (peakOver (sound, 0, 24000), 0.05f) << "the first note sounds";
    EXPECT_LT (peakOver (sound, sound.getNumSamples() - 1, 1), 0.001f);
}

TEST (VoicePreview, ALongReleaseKeepsTheWholeTailAndFadesOverItsLastPart)
{
    const auto sound = renderVoicePreview (voiceOf ("\"release\": 10.0"), 48000.0);
    ASSERT_EQ (sound.getNumSamples(), 199200);
    // The fade takes the last 14400 samples, 0.3 s at 48000, and so begins at 184800.
    const int fadeStart = 199200 - 14400;
    const float before = peakOver (sound, fadeStart - 2400, 2400);
    EXPECT_GT (before, 0.01f);
    // The window is centred on the middle of the fade. A straight fade has a gain of 1 -
    // 6000/14400 = 0.58 where the window opens, which is why the peak may lie up to 0.15 away from
    // half.
    EXPECT_NEAR (peakOver (sound, fadeStart + 7200 - 1200, 2400), before * 0.5f, before * 0.15f);
    // 48 samples before the end the gain is at most 48/14400, about 0.003, well under the limit of
    // 0.01.
    EXPECT_LT (peakOver (sound, 199200 - 48, 48), before * 0.01f);
}

TEST (VoicePreview, DrumVoicesPlayTheGroove)
{
    const auto sound = renderVoicePreview (voiceOf ("\"source\": 2"), 44100.0);
    EXPECT_LE (sound.getNumSamples(), 180809);
    EXPECT_GT (sound.getNumSamples(), (int) (2.0 * 44100.0));
    // The kick on the first beat, and the last hit at 2 s.
    EXPECT_GT (peakOver (sound, 0, 2205), 0.05f);
    // 2 s at 44100 is sample 88200; the window of 2205 samples is 50 ms.
    EXPECT_GT (peakOver (sound, 88200, 2205), 0.05f);
}

TEST (VoicePreview, LeavesThePluginHostsFormatAsItWas)
{
    PluginHost::setEngineFormat (44100.0, 2048);
    renderVoicePreview (voiceOf (""), 96000.0);
    EXPECT_EQ (PluginHost::getSampleRate(), 44100.0);
    EXPECT_EQ (PluginHost::getBlockSize(), 2048);
    // The format is static and shared by the whole process, so the values set above would
    // otherwise reach later tests.
    PluginHost::setEngineFormat (48000.0, 4096);
}

TEST (VoicePreview, AVoiceThatFeedsTheReverbSendKeepsItsTail)
{
    const auto dry = renderVoicePreview (voiceOf ("\"release\": 0.05"), 48000.0);
    const auto sent = renderVoicePreview (voiceOf ("\"release\": 0.05, \"senda\": 1.0"), 48000.0);
    // The send is the only difference between the two voices, and it must add more than half a
    // second of sound.
    EXPECT_GT (sent.getNumSamples(), dry.getNumSamples() + 24000);
}

TEST (VoicePreview, AuditionsAreRenderedOncePerFileVersionAndRate)
{
    testsound::ScratchFolder folder;
    auto voice = voiceOf ("\"release\": 0.05");
    voice.file = folder.file ("Pad.voice");
    voice.file.replaceWithText ("{}");
    // Set by hand, so the later change gives a clearly different time; two quick writes could end
    // up with the same one.
    voice.file.setLastModificationTime (juce::Time (2026, 0, 1, 12, 0));

    VoicePreviewCache cache;
    const auto first = cache.audition (voice, 48000.0);
    ASSERT_NE (first, nullptr);
    EXPECT_GT (first->getNumSamples(), 48000);
    // The same pointer means the stored sound was returned and not rendered again.
    EXPECT_EQ (cache.audition (voice, 48000.0), first);
    EXPECT_NE (cache.audition (voice, 44100.0), first);
    EXPECT_TRUE (VoicePreviewCache::keyOf (voice, 44100.0).startsWith (voice.file.getFullPathName() + "@"));
    EXPECT_TRUE (VoicePreviewCache::keyOf (voice, 44100.0).endsWith ("@44100"));

    voice.file.setLastModificationTime (juce::Time (2026, 0, 2, 12, 0));
    EXPECT_NE (cache.audition (voice, 48000.0), first);
    // One entry each for the old file at 48000 and 44100, and one for the changed file at 48000:
    // an outdated version is not dropped.
    EXPECT_EQ (cache.size(), 3u);
}

TEST (VoicePreview, EveryBuiltInVoiceSounds)
{
    std::vector<LibraryVoice> library;
    readVoiceFile (libraryFolder(), true, library);
    ASSERT_FALSE (library.empty());
    for (const auto& voice : library)
    {
        const auto sound = renderVoicePreview (voice, 48000.0);
        float peak = 0.0f;
        // Tracked apart from the peak, because std::max (peak, NaN) returns peak and a NaN would
        // pass unseen.
        bool finite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sound.getNumSamples(); ++i)
            {
                const float s = sound.getSample (c, i);
                finite = finite && std::isfinite (s);
                peak = std::max (peak, std::abs (s));
            }
        EXPECT_TRUE (finite) << voice.name;
        EXPECT_GT (peak, 0.05f) << voice.name;
        // The limit lies above 1, so a voice may go slightly over full scale.
        EXPECT_LT (peak, 1.2f) << voice.name;
        EXPECT_GT (sound.getNumSamples(), (int) (2.0 * 48000.0)) << voice.name;
    }
}
