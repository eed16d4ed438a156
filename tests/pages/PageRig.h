/*
 * Lets the Sequencer page be built and driven without the application's window. The page calls the
 * rig through SequencerPage::Host; the rig changes its own song, history and flags, or just counts
 * the request, and tests read those fields afterwards. Recorded input takes the other way:
 * pushEvent fills the player's queue, which a take later drains into notes. PageUnderTest joins a
 * rig to a page of a given size.
 */
#pragma once
#include <array>
#include <memory>
#include "pages/SequencerPage.h"

// A stand-in for the window around the Sequencer page: a song, a tuning, a player and 16
// layers' settings, an undo stack of whole songs, and counts of what the page asked for.
struct PageRig : SequencerPage::Host
{
    Song song;
    Tuning tuning;
    SongPlayer songPlayer;
    std::array<LayerSettings, Song::numTracks> layers {};
    std::vector<Song> undo, redo;
    int edited = 0;
    int publishes = 0, layerControlRefreshes = 0, imports = 0, exportMenus = 0, spoolTapes = 0;
    bool soundIn = false, hear = false;
    std::vector<juce::KeyPress> windowKeys;

    Song& currentSong() override { return song; }
    Tuning& currentTuning() override { return tuning; }
    SongPlayer& player() override { return songPlayer; }
    // Must run before the song is changed, since the copy taken here is what an undo brings back.
    // A new edit also ends the redo path.
    void songEditBegins() override { undo.push_back (song); redo.clear(); }
    void stepSongHistory (bool r) override
    {
        auto& from = r ? redo : undo;
        auto& to = r ? undo : redo;
        // With nothing to step to, this returns before the current song is pushed, so the other
        // stack gains no false step. Otherwise the song is replaced in place: references to it
        // stay good, but pointers to its notes or patterns may not.
        if (from.empty())
            return;
        to.push_back (song);
        song = from.back();
        from.pop_back();
    }
    bool songCanUndo() const override { return ! undo.empty(); }
    bool songCanRedo() const override { return ! redo.empty(); }
    void publishSong() override { ++publishes; }
    int editedLayer() const override { return edited; }
    void selectEditedLayer (int slot) override { edited = slot; }
    std::vector<int> trackOrder() const override { return { 0, 1, 2 }; }
    juce::String trackName (int track) const override { return "Layer " + juce::String (track + 1); }
    LayerSettings* trackLayer (int track) override { return track >= 0 && track < 16 ? &layers[(size_t) track] : nullptr; }
    bool trackFlag (int, int) const override { return false; }
    void toggleTrackFlag (int, int) override {}
    void refreshLayerList() override {}
    void refreshLayerControls() override { ++layerControlRefreshes; }
    void ensureSpoolTapes() override { ++spoolTapes; }
    void auditionNote (int, bool) override {}
    void importMidi() override { ++imports; }
    void showExportMenu (juce::Component&) override { ++exportMenus; }
    void toggleSoundIn() override { soundIn = ! soundIn; }
    bool soundInOn() const override { return soundIn; }
    bool hearsInput() const override { return hear; }
    void setHearsInput (bool on) override { hear = on; }
    void followChanged (bool) override {}
    bool keysOne = false;
    bool keysPlayThisTrack() const override { return keysOne; }
    void setKeysPlayThisTrack (bool on) override { keysOne = on; }
    std::vector<std::array<int, 3>> chops;
    void chopClip (int track, int clip, int mode) override { chops.push_back ({ track, clip, mode }); }
    bool windowKeyPressed (const juce::KeyPress& key) override { windowKeys.push_back (key); return false; }
    int activeLayers = 1;
    juce::String caption;
    bool takeRecording = false;
    int activeLayerCount() const override { return activeLayers; }
    void setKeyboardCaption (const juce::String& text) override { caption = text; }
    bool soundInTakeRecording() const override { return takeRecording; }

    // What the audio thread captures while recording.
    void pushEvent (int note, double beat, bool on, int track = 0, float velocity = 0.8f)
    {
        // The event counts as ready when scope is destroyed, after its slot has been filled. With
        // a full queue blockSize1 is 0 and the event is dropped silently, so a test must not push
        // more than the queue holds.
        const auto scope = songPlayer.recordQueue.write (1);
        if (scope.blockSize1 > 0)
            songPlayer.recordEvents[(size_t) scope.startIndex1] = { note, velocity, beat, on, track };
    }
};

// A page with its rig, laid out at a size.
struct PageUnderTest
{
    // Declared before page, so the page is destroyed while the host it refers to still exists.
    PageRig rig;
    std::unique_ptr<SequencerPage> page;

    explicit PageUnderTest (int width = 1000, int height = 640)
    {
        page = std::make_unique<SequencerPage> (rig);
        page->setSize (width, height);
    }
};
