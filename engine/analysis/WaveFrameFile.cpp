#include "engine/analysis/WaveFrameFile.h"
#include "model/SoundFileReader.h"
#include <juce_audio_formats/juce_audio_formats.h>

bool writeMonoWav (const juce::File& file, const WaveFrame& frame)
{
    // Written beside the target first, so a failed write leaves the old file as it was
    // and a good one replaces it whole.
    juce::TemporaryFile temporary (file);

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        juce::AudioBuffer<float> buffer (1, waveFrameSize);
        buffer.copyFrom (0, 0, frame.data(), waveFrameSize);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, waveFrameSize))
            return false;
    } // the writer finishes the header and closes the file here

    // The writer cannot report a failure while it finishes, so the file is read back.
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> check (
            wav.createReaderFor (temporary.getFile().createInputStream().release(), true));
        if (check == nullptr || check->lengthInSamples != waveFrameSize || check->numChannels != 1)
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<WaveFrame> readSingleCycleFile (const juce::File& file)
{
    // A longer file is cut after its first 1,048,576 samples.
    SoundFileFailure failure;
    const auto sound = readSoundFile (file, { SoundChannels::firstOnly, 1.0e9, 1 << 20 }, failure);
    if (! sound || sound->buffer.getNumSamples() < 2)
        return std::nullopt;

    const int n = sound->buffer.getNumSamples();
    const float* s = sound->buffer.getReadPointer (0);

    // The file is one cycle: resample it to 2048 points, the end interpolating back
    // towards the start as in a loop.
    WaveFrame frame;
    for (int i = 0; i < waveFrameSize; ++i)
    {
        const double p = (double) i * n / waveFrameSize;
        const int i0 = (int) p;
        const double f = p - i0;
        const float a = s[i0], b = s[(i0 + 1) % n];
        frame[(size_t) i] = (float) (a + (b - a) * f);
    }
    return frame;
}
