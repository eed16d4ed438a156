/*
 * Runs a script from parsing to finished video. loadScript comes first, because start sizes the
 * sound buffer from the frame count it sets. Timer ticks then call makeFrame until it returns
 * false, and finishRecording encodes, reports and calls onFinished. Steps, sound position and file
 * names all advance with the frame index, so picture and sound stay together however long a tick
 * takes.
 */
#include "recorder/Recorder.h"
#include <cmath>
#include <iostream>
#include "recorder/CursorOverlay.h"
#include "recorder/RecordingFiles.h"
#include "model/FileText.h"
#include "recorder/ScriptText.h"

Recorder::Recorder (RecorderHost& h, RecorderSettings settings)
    : host (h),
      scriptFile (std::move (settings.scriptFile)),
      outputFile (std::move (settings.videoFile)),
      fps (juce::jlimit (1, 120, settings.framesPerSecond)),
      sampleRate (settings.sampleRate),
      encoderPath (std::move (settings.encoderProgram)),
      sizeNote (std::move (settings.sizeNote))
{
}

Recorder::~Recorder()
{
    stopTimer();
}

juce::String recorderFrameName (int index)
{
    return juce::String::formatted ("frame_%05d.png", index);
}

void Recorder::reportProblem (const juce::String& text)
{
    if (onProblem)
        onProblem (text);
    else
        std::cerr << text << std::endl;
}

bool Recorder::loadScript (juce::String& error)
{
    // Only a regular file is a script: a FIFO or a device would hold the start for good.
    FileRead read;
    const auto text = readTextFile (scriptFile, largestScriptFile, &read);
    if (read == FileRead::tooLarge)
    {
        error = "the script " + scriptFile.getFullPathName() + " is too long";
        return false;
    }
    if (read != FileRead::done)
    {
        error = "no script " + scriptFile.getFullPathName();
        return false;
    }

    const auto lines = juce::StringArray::fromLines (text);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto tokens = scriptLineTokens (lines[i]);
        // Blank and comment-only lines are skipped. A line that yields no tokens but still holds
        // other text goes on to the parser.
        if (tokens.isEmpty() && cutScriptComment (lines[i]).trim().isEmpty())
            continue;
        scriptLine = i + 1;
        juce::String message;
        if (! parseScriptLine (tokens, message))
        {
            error = "line " + juce::String (scriptLine) + ": " + message;
            return false;
        }
    }

    // The tail films 0.6 seconds past the last step: at 30 fps that is 18 frames, so a 2.5-second
    // script gives 18 + 75 = 93.
    tailFrames = (int) std::ceil (0.6 * fps);
    totalFrames = tailFrames + (int) std::ceil ((double) fps * stepList.totalDuration());
    return true;
}

bool Recorder::start (juce::String& error)
{
    framesFolder = framesFolderFor (outputFile);
    if (! prepareFramesFolder (framesFolder, error))
        return false;

    // Two frames more than needed leave room for rounding: 93 frames at 30 fps and 48000 Hz
    // reserve 95 * 1600 = 152000 samples.
    audio.setSize (2, (int) std::ceil ((totalFrames + 2) * sampleRate / fps));
    audio.clear();
    host.prepareSound (4096, sampleRate);

    auto& overlay = host.overlay();
    const auto& window = host.window();
    overlay.cursor = { 0.5f * (float) window.getWidth(), 0.4f * (float) window.getHeight() };
    overlay.pressed = false;
    overlay.repaint();

    startTimer (1);
    return true;
}

void Recorder::timerCallback()
{
    if (! makeFrame())
    {
        // Stopped before finishing, as makeFrame would keep returning false and a further tick
        // would finish the run again.
        stopTimer();
        finishRecording();
    }
}

bool Recorder::makeFrame()
{
    if (frameIndex >= totalFrames)
        return false;

    // Steps move before sound and picture, so this frame already shows and sounds what they
    // changed.
    advanceRecorderSteps (stepList, 1.0 / fps);

    // The target counts from the start of the run, so rounding errors never add up: at 44100 Hz
    // and 24 fps a frame is 1837.5 samples, the targets are 1838 and 3675, and the frames get 1838
    // and 1837.
    const auto target = (juce::int64) std::llround ((double) (frameIndex + 1) * sampleRate / fps);
    // The first term is the room left in the buffer, which the render must not pass.
    const auto n = juce::jmin ((juce::int64) audio.getNumSamples() - samplesRendered, target - samplesRendered);
    if (n > 0)
    {
        const auto before = juce::Time::getMillisecondCounterHiRes();
        host.renderSound (audio, (int) samplesRendered, (int) n);
        audioMs += juce::Time::getMillisecondCounterHiRes() - before;
        samplesRendered += n;
    }

    const auto before = juce::Time::getMillisecondCounterHiRes();
    host.updateStatusDisplay();
    auto& window = host.window();
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto took = juce::Time::getMillisecondCounterHiRes() - before;
    drawMsTotal += took;
    drawMsWorst = juce::jmax (drawMsWorst, took);
    ++drawCount;

    frameWriter.write (image, framesFolder.getChildFile (recorderFrameName (frameIndex)));
    ++frameIndex;
    return true;
}

bool Recorder::encodeRecording (juce::String& log)
{
    // The encoder reads the pictures from disk, so the queued ones must be written first.
    frameWriter.waitUntilWritten();
    if (! writeRecordingSound (framesFolder.getChildFile ("audio.wav"), audio, samplesRendered, sampleRate, log))
        return false;

    // With any older video gone, the existence check at the end can only find one made by this
    // run.
    outputFile.deleteFile();
    int exitCode = -1;
    const double videoSeconds = (double) totalFrames / fps;
    // Ten minutes plus ten seconds for each second of video: a 60-second video gets 1200000 ms.
    const int timeout = encoderTimeoutMs > 0 ? encoderTimeoutMs : 600000 + (int) (videoSeconds * 10000.0);
    if (! runEncoderProgram (encoderArguments (encoderPath, fps, framesFolder, outputFile), timeout, log, exitCode))
    {
        log << "could not start ffmpeg (" << encoderPath << ")\n";
        return false;
    }
    return exitCode == 0 && outputFile.existsAsFile();
}

void Recorder::finishRecording()
{
    juce::String log;
    const bool ok = encodeRecording (log);

    // The copy is tried even when encoding failed, and must come before the folder holding the
    // sound is removed. After a failure the folder stays, with its pictures.
    framesFolder.getChildFile ("audio.wav").copyFileTo (outputFile.withFileExtension ("wav"));
    if (ok)
        removeFramesFolder (framesFolder);

    RecordingFigures figures;
    figures.ok = ok;
    figures.frames = frameIndex;
    figures.samples = samplesRendered;
    figures.sampleRate = sampleRate;
    figures.peak = recordingPeak (audio, samplesRendered);
    figures.audioMs = audioMs;
    figures.drawMsTotal = drawMsTotal;
    figures.drawMsWorst = drawMsWorst;
    figures.drawCount = drawCount;
    figures.width = host.window().getWidth();
    figures.height = host.window().getHeight();
    figures.sizeNote = sizeNote;
    log << recordingReport (figures);

    if (onFinished)
        onFinished (ok, log);
}
