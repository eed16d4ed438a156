#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

// The files of one recording beside the video "name.mp4": the frames folder
// "name_frames" (frames and audio.wav, marked as the recorder's own), the sound copy
// "name.wav" and the log "name.log".

juce::File framesFolderFor (const juce::File& video);

// An output whose sound copy or log would overwrite it (".wav", ".log", any letter case),
// or where the video, the sound copy or the log would replace a folder, gives the reason;
// otherwise empty.
juce::String refusedOutputReason (const juce::File& video);

// Makes the frames folder ready: a new folder gets the recorder's marker file; one that
// has the marker loses its old frames and audio.wav. False with the reason when the
// folder cannot be made, or exists without the marker (it may be the user's own).
bool prepareFramesFolder (const juce::File& folder, juce::String& error);

// Deletes only what the recorder put there (frames, audio.wav, the marker), then the
// folder when that leaves it empty.
void removeFramesFolder (const juce::File& folder);

// The encoder's arguments: the program first, then the options joining the PNG frames
// (their path pattern with every "%" of the folder doubled) and the sound into an H.264
// and AAC video.
juce::StringArray encoderArguments (const juce::String& program, int fps, const juce::File& framesFolder,
                                    const juce::File& video);

// Runs the program with those arguments (never through a shell), appending everything
// it writes to the log; stops it after the time-out. True when it started; `exitCode`
// is its code (-1 after a time-out).
bool runEncoderProgram (const juce::StringArray& arguments, int timeoutMs, juce::String& log, int& exitCode);

// Writes the first `length` samples of both channels as 24-bit stereo WAV.
bool writeRecordingSound (const juce::File& file, const juce::AudioBuffer<float>& audio, juce::int64 length,
                          double sampleRate, juce::String& log);

// The run report's two lines.
struct RecordingFigures
{
    bool ok = false;
    int frames = 0;
    juce::int64 samples = 0;
    double sampleRate = 48000.0;
    float peak = 0.0f;
    double audioMs = 0.0, drawMsTotal = 0.0, drawMsWorst = 0.0;
    int drawCount = 0;
    // The window's size, named in the drawing line when the note says why it is not the
    // size asked.
    int width = 0, height = 0;
    juce::String sizeNote;
};
juce::String recordingReport (const RecordingFigures& figures);

// The largest absolute sample of the first `length` samples of either channel.
float recordingPeak (const juce::AudioBuffer<float>& audio, juce::int64 length);
