/*
 * Builds an arrange view on a fake host so that tests can drive it with mouse and keys and then
 * read what it asked for. The view's requests go through host callbacks, which record their
 * arguments in the lists here. Flags and mix values are worked out again from those lists, so the
 * view sees its own earlier changes. Tests fill the song through the add functions and turn beats
 * and lanes into pixels with the helpers. The callbacks point back to the rig, so it must stay
 * where it was constructed.
 */
#pragma once
#include <memory>
#include "editors/ArrangeView.h"
#include "tests/editors/EditorRig.h"

// An arrangement of 1000 x 400 px on a fake host showing tracks 0..3 (lanes of 92 px from
// y 20), 36 px a beat from beat 0 right of the 150 px header: beat b is at x 150 + 36 b.
struct ArrangeRig
{
    FakeHost fake;
    std::vector<int> order { 0, 1, 2, 3 };
    std::vector<std::tuple<int, int, float>> mixes;    // track, which, value
    std::vector<std::pair<int, int>> flagToggles;      // track, which
    std::vector<int> selectedTracks, editedTracks;
    std::vector<std::tuple<juce::String, int, double>> addedFiles;
    std::vector<std::tuple<int, int, int>> chops;
    // Declared after the host and before the mouse driver: members are destroyed in reverse, so
    // the driver goes before the view it refers to and the view before its host.
    std::unique_ptr<ArrangeView> view;
    std::unique_ptr<MouseDriver> mouse;

    ArrangeRig()
    {
        auto& h = fake.host;
        h.trackOrder = [this] { return order; };
        h.trackName = [] (int t) { return "Track " + juce::String (t + 1); };
        h.trackFlag = [this] (int t, int which) {
            bool on = false;
            // Each recorded toggle flips the answer, so a flag is on after an odd number of them:
            // two clicks on the same button read as off again.
            for (const auto& [tt, w] : flagToggles)
                if (tt == t && w == which)
                    on = ! on;
            return on;
        };
        h.toggleTrackFlag = [this] (int t, int which) { flagToggles.emplace_back (t, which); };
        h.trackMix = [this] (int t, int which) {
            // Until something is set, which 0 reads 1 and the others read 0. The loop runs to the
            // end of the list, so the latest value for that track wins.
            float v = which == 0 ? 1.0f : 0.0f;
            for (const auto& [tt, w, value] : mixes)
                if (tt == t && w == which)
                    v = value;
            return v;
        };
        h.setTrackMix = [this] (int t, int which, float v) { mixes.emplace_back (t, which, v); };
        // Besides being recorded, the choice is stored in the fake, so the host's current track
        // follows the click.
        h.selectTrack = [this] (int t) { selectedTracks.push_back (t); fake.track = t; };
        h.editTrack = [this] (int t) { editedTracks.push_back (t); };
        h.addFileAt = [this] (juce::File& f, int t, double b) { addedFiles.emplace_back (f.getFullPathName(), t, b); };
        h.chopClipToTrack = [this] (int t, int c, int mode) { chops.emplace_back (t, c, mode); };
        h.addSoundFileAt = [] (int, double) {};
        fake.song.bars = 16;
        view = std::make_unique<ArrangeView> (&fake.host);
        view->setSize (1000, 400);
        mouse = std::make_unique<MouseDriver> (*view);
    }

    Song& song() { return fake.song; }
    // Beat 4 gives x 294. Both helpers hold only while the view keeps its first zoom and scroll
    // position.
    static float xOf (double beat) { return 150.0f + 36.0f * (float) beat; }
    static float laneMiddle (int lane) { return 20.0f + 92.0f * (float) lane + 46.0f; }

    int addPattern (double length, std::vector<Note> notes = {})
    {
        Pattern p;
        // Ids run from 1 by the number of patterns, so they stay unique only while none is removed
        // between calls.
        p.id = (int) song().patterns.size() + 1;
        p.name = "P" + juce::String (p.id);
        p.length = length;
        p.notes = std::move (notes);
        song().patterns.push_back (p);
        return p.id;
    }
    int addBlock (int track, int patternId, double start, double offset = 0.0, double length = 0.0)
    {
        // The index returned is the block's place in its track and goes stale once an earlier
        // block is erased.
        song().blocks[(size_t) track].push_back ({ patternId, start, offset, length });
        return (int) song().blocks[(size_t) track].size() - 1;
    }
    // A clip of a decoded sound of `seconds` at 44.1 kHz (a steady level of 0.5), or of no
    // decoded sound when `decoded` is false.
    int addClip (int track, double start, double seconds, bool decoded = true, const juce::String& path = "/sounds/loop.wav")
    {
        AudioClip c;
        c.path = path;
        c.start = start;
        c.length = seconds;
        if (decoded)
        {
            // The samples are filled in before the peaks are computed from them. Half a second
            // gives 22050 samples in each of the two channels.
            auto data = std::make_shared<AudioData>();
            data->sampleRate = 44100.0;
            data->buffer.setSize (2, (int) (seconds * 44100.0));
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (data->buffer.getWritePointer (ch), 0.5f, data->buffer.getNumSamples());
            computeAudioPeaks (*data);
            c.sound = data;
        }
        song().audioClips[(size_t) track].push_back (c);
        return (int) song().audioClips[(size_t) track].size() - 1;
    }
    AudioClip& clip (int track, int index) { return song().audioClips[(size_t) track][(size_t) index]; }
    PatternBlock& block (int track, int index) { return song().blocks[(size_t) track][(size_t) index]; }
    bool key (int code, juce::ModifierKeys mods = {}) { return view->keyPressed (juce::KeyPress (code, mods, 0)); }
    juce::Image snapshot() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    static juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }
    static juce::ModifierKeys right() { return juce::ModifierKeys::rightButtonModifier; }
    static juce::ModifierKeys with (int extra, juce::ModifierKeys button = left())
    {
        // Adds keys such as shift to a mouse button, as a drag with a modifier held needs both in
        // one set of flags.
        return juce::ModifierKeys (button.getRawFlags() | extra);
    }
};
