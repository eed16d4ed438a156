/*
 * Checks how a sound becomes a preview: resampled to the device rate, cut at one minute and kept
 * for reuse. The resampling is tested directly on buffers in memory. The reuse test runs on real
 * files through a rig whose decoder counts its calls, so a repeat served from memory leaves the
 * count unchanged.
 */
#include <gtest/gtest.h>
#include "engine/playback/PreviewPlayer.h"
#include "files/Previews.h"
#include "model/AudioFileLoading.h"
#include "tests/support/TestSoundFiles.h"

namespace
{
struct PreviewRig
{
    PreviewPlayer player;
    int decodes = 0;
    // The lambda holds the rig's address, so a rig must not be copied or moved.
    Previews previews { player, [this] (const juce::String& path, juce::String& error)
                        {
                            ++decodes;
                            return loadAudioData (juce::File (path), error);
                        } };
    testsound::ScratchFolder scratch;
};
} // namespace

TEST (Previews, ASoundIsResampledToTheDeviceRateAndCutAtOneMinute)
{
    AudioData sound;
    sound.sampleRate = 24000.0;
    sound.buffer.setSize (2, 24000 * 90);
    for (int i = 0; i < sound.buffer.getNumSamples(); ++i)
    {
        // A ramp on the left makes interpolated values predictable: output sample 3 lies at 3 *
        // 24000 / 48000 = 1.5, between the values 1 and 2.
        sound.buffer.setSample (0, i, (float) (i % 100));
        sound.buffer.setSample (1, i, -1.0f);
    }
    const auto out = Previews::resampledForPreview (sound, 48000.0);
    EXPECT_EQ (out.getNumChannels(), 2);
    EXPECT_EQ (out.getNumSamples(), 48000 * 60) << "a 90 s sound plays its first 60 s";
    EXPECT_FLOAT_EQ (out.getSample (0, 3), 1.5f) << "halfway between samples 1 and 2";
    EXPECT_FLOAT_EQ (out.getSample (1, 3), -1.0f);

    // Shorter than a sample at the device rate still gives one sample; the last sample holds.
    AudioData tiny;
    tiny.sampleRate = 8000.0;
    tiny.buffer.setSize (1, 1);
    tiny.buffer.setSample (0, 0, 0.5f);
    const auto one = Previews::resampledForPreview (tiny, 48000.0);
    // One sample at 8000 Hz lasts as long as 48000 / 8000 = 6 device samples.
    EXPECT_EQ (one.getNumSamples(), 6);
    EXPECT_EQ (one.getSample (1, 5), 0.5f) << "a mono sound on both channels";
}

TEST (Previews, TheSameFileTwiceIsMadeOnceAndAChangedFileAgain)
{
    PreviewRig rig;
    const auto file = rig.scratch.file ("hit.wav");
    ASSERT_TRUE (testsound::writeSound (file, testsound::sines ({ 440.0 }, 44100.0, 4410), 44100.0));

    ASSERT_TRUE (rig.previews.previewSound (file, 48000.0));
    EXPECT_TRUE (rig.previews.isPlaying (file));
    EXPECT_EQ (rig.previews.previewFile(), file.getFullPathName());
    ASSERT_TRUE (rig.previews.previewSound (file, 48000.0));
    EXPECT_EQ (rig.decodes, 1);
    EXPECT_EQ (rig.previews.soundsKept(), (size_t) 1);

    // Another rate, or a newer write of the file, makes a new one.
    ASSERT_TRUE (rig.previews.previewSound (file, 44100.0));
    // Set ten seconds ahead, the time differs however coarsely the file system stores it.
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    ASSERT_TRUE (rig.previews.previewSound (file, 48000.0));
    // Kept so far: 48000 Hz and 44100 Hz of the first write, and 48000 Hz of the newer one.
    EXPECT_EQ (rig.previews.soundsKept(), (size_t) 3);

    // A sound that cannot be read changes nothing.
    const auto bad = rig.scratch.file ("bad.wav");
    bad.replaceWithText ("no sound");
    EXPECT_FALSE (rig.previews.previewSound (bad, 48000.0));
    EXPECT_EQ (rig.previews.previewFile(), file.getFullPathName());
    EXPECT_TRUE (rig.previews.isPlaying (file));

    rig.previews.stop();
    EXPECT_FALSE (rig.previews.isPlaying (file));
}
