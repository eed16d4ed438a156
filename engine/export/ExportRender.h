#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <vector>
#include "engine/export/ExportFiles.h"
#include "model/Song.h"

class SongPlayer;
class SoundEngine;

// Export renders the song into sound files faster than real time through the very
// engine and song player that play it live, holding the engine lock for each file so
// the audio callback plays silence meanwhile.

// The player's settings that an export changes and puts back afterwards.
struct ExportPlayerState
{
    bool metronome = false;
    bool recording = false;
    double startBeat = 0.0;
};

// Receives the fraction done (0 to 1); returns false to cancel. May be empty.
using ExportProgress = std::function<bool (double)>;

// What an export needs of the main component. Message thread, except where marked.
class ExportHost
{
public:
    virtual ~ExportHost() = default;

    virtual Song& editedSong() = 0;
    virtual SongPlayer& songPlayer() = 0;
    virtual SoundEngine& soundEngine() = 0;
    virtual juce::SpinLock& engineLock() = 0;
    // The device rate (48000 until a device was prepared).
    virtual double deviceSampleRate() const = 0;
    // The 16 per-track MIDI buffers, their storage reserved.
    virtual juce::MidiBuffer* trackMidi() = 0;
    // True for the program's window: the export then runs in a progress window.
    virtual bool isInteractive() const = 0;
    virtual void publishSong() = 0;
    virtual void refreshTransport() = 0;
    // Interactive only: runs the job list on a progress window's thread, which reports
    // the outcome itself and ends with restoreAfterExport.
    virtual void launchExportJob (std::vector<ExportTarget> jobs, ExportPlayerState saved) = 0;
};

// Starts an export of the song (or of each audible track) to the chosen file. Without a
// window every file is rendered before it returns and the result is the outcome; with
// one, true once the window's job runs. False with the error text when nothing could
// start ("every track is muted") or, without a window, when a file failed.
bool startExport (ExportHost& host, const juce::File& chosen, bool perTrack, juce::String& error);

// The files of an export: {-1, chosen} for the song; per track, one for each audible
// layer in play order (none muted; only soloed ones while any is soloed).
std::vector<ExportTarget> buildExportJobs (ExportHost& host, const juce::File& chosen, bool perTrack);

// Renders the files in order; the first failure ends the export (earlier files stay).
bool renderExportJobs (ExportHost& host, const std::vector<ExportTarget>& jobs, const ExportProgress& progress,
                       juce::String& error);

// Renders one file: the song from beat 0 to its end, then its tail until one second
// below RMS 0.001 or 20 seconds, in whole blocks of exportBlockSize. Track -1 is the whole
// song; any other solos that track. Every layer, send, group and master chain (Spool
// tapes included) and every synthesiser is cleared before and after, so nothing of one
// file sounds in the next.
bool renderExportFile (ExportHost& host, const juce::File& file, int track, const ExportProgress& progress,
                       juce::String& error);

// The frames of each block an export renders: 1024, or, while the engine holds a plugin,
// the whole number of its plugins' blocks (the device's) nearest to 1024 from below, at
// least one, so that every plugin plays blocks of the length it was prepared for, as it
// does live. Any thread.
int exportBlockSize (const SoundEngine& engine) noexcept;

// Puts the player's saved settings back, then publishes the edited song again and
// refreshes the transport. The player stays stopped.
void restoreAfterExport (ExportHost& host, const ExportPlayerState& saved);

// The render thread, engine locked: silences every synthesiser and clears the memory of
// every effect chain of the engine (layers, sends, groups, master), Spool tapes included,
// resets every plugin, lets every gain start afresh, and puts everything that runs on by
// itself (vibrato, modulation sweeps, noise and the Spool's random source) back at a fixed
// start, so that a file sounds the same whatever was rendered before it.
void clearEngineSound (SoundEngine& engine) noexcept;
