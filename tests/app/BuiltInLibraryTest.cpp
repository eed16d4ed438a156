// The built-in library used as a musician uses it on the first evening: voices from the
// library panel exported as a MIDI file, and the sounds panel's tones made the edited
// layer's sample and played from the key each is named after.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/ProbeReport.h"
#include "engine/analysis/PitchDetection.h"
#include "model/LayerParamKeys.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ImportedMidi.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/TestSoundFiles.h"

#include <cmath>
#include <map>

using namespace windowtest;

namespace
{
// The key of a note name such as "A4" or "F#2" (C4 is key 60); -1 for anything else.
int keyOfNoteName (const juce::String& name)
{
    static const std::map<juce::juce_wchar, int> steps { { 'C', 0 }, { 'D', 2 }, { 'E', 4 }, { 'F', 5 }, { 'G', 7 }, { 'A', 9 }, { 'B', 11 } };
    const auto step = steps.find (name[0]);
    if (step == steps.end())
        return -1;
    const bool sharp = name[1] == '#';
    const auto octave = name.substring (sharp ? 2 : 1);
    if (octave.isEmpty() || ! octave.containsOnly ("0123456789"))
        return -1;
    return (octave.getIntValue() + 1) * 12 + step->second + (sharp ? 1 : 0);
}

// Clicks a button of a panel as the user does and waits until the click has done its work.
template <typename Done>
bool clickAndWait (juce::Button& button, Done done)
{
    if (! button.isEnabled())
        return false;
    button.triggerClick();
    return pumpUntil (done, 10000);
}

// Channel of the first note-on of a MIDI track and the program it is given (-1 for none).
std::pair<int, int> channelAndProgram (const juce::MidiMessageSequence& track)
{
    int channel = 0, program = -1;
    for (const auto* event : track)
    {
        if (event->message.isProgramChange())
            program = event->message.getProgramChangeNumber();
        if (event->message.isNoteOn() && channel == 0)
            channel = event->message.getChannel();
    }
    return { channel, program };
}
} // namespace

// A kit, a bass and a pad taken from the library panel ("Replace this layer" for the first,
// "Add as new layer" for the others) and saved as a MIDI file: the kit plays on channel 10
// without a program, the bass and the pad on channels 1 and 2 with their General MIDI
// programs, and reading the file back gives the same instruments.
TEST (BuiltInLibrary, ASongOfLibraryVoicesExportsToMidiAsTheInstrumentsTheyAre)
{
    ScopedHome home;
    MainComponent main (false);
    auto& panel = main.libraryPanel;
    main.showSidePanel (panel, main.libraryButton, true);

    struct Pick { const char* voice; bool replace; int channel; int program; };
    const Pick picks[] = { { "Standard Kit", true, 10, -1 }, { "Saw Bass", false, 1, 38 }, { "Warm Pad", false, 2, 89 } };
    std::vector<int> slots;
    for (const auto& pick : picks)
    {
        ASSERT_TRUE (panel.selectLibraryVoice (pick.voice)) << pick.voice;
        const auto before = main.engine.layerOrder().size();
        auto& button = pick.replace ? panel.replaceButton : panel.addButton;
        ASSERT_TRUE (clickAndWait (button, [&]
                                   {
                                       return main.engine.layer (main.currentLayer).name == pick.voice
                                              && main.engine.layerOrder().size() == before + (pick.replace ? 0 : 1);
                                   }))
            << pick.voice;
        slots.push_back (main.currentLayer);
        main.song.notes[(size_t) main.currentLayer].push_back ({ 36 + 12 * (int) slots.size(), 0.0, 1.0, 0.8f, false });
    }
    ASSERT_EQ (main.engine.layerOrder(), slots) << "the three layers, in play order";

    testsound::ScratchFolder scratch;
    const auto file = scratch.file ("library song.mid");
    ASSERT_TRUE (main.writeSongFile (file));

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    ASSERT_EQ (midi.getNumTracks(), 4) << "the tempo track and one per layer";
    for (int i = 0; i < 3; ++i)
    {
        const auto [channel, program] = channelAndProgram (*midi.getTrack (i + 1));
        EXPECT_EQ (channel, picks[i].channel) << picks[i].voice;
        EXPECT_EQ (program, picks[i].program) << picks[i].voice;
    }

    const auto imported = importMidiForTest (file);
    ASSERT_TRUE (imported.ok) << imported.error;
    ASSERT_EQ (imported.tracks.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& track = imported.tracks[(size_t) i];
        EXPECT_EQ (track.name, picks[i].voice);
        EXPECT_EQ (track.drums, picks[i].channel == 10) << picks[i].voice;
        if (picks[i].program >= 0)
            EXPECT_EQ (track.program, picks[i].program) << picks[i].voice;
    }
}

// Every built-in tone, made the edited layer's sample with the sounds panel's "Use as
// sample", plays at its own pitch from the key it is named after ("Bell A4" from A4):
// measured where the rendered note rings, within 10 cents of that key's 440 Hz tuning.
TEST (BuiltInLibrary, EachBuiltInToneUsedAsSamplePlaysItsNamedKeyAtItsPitch)
{
    ScopedHome home;
    MainComponent main (false);
    const double rate = 48000.0;
    const int block = 512;
    main.prepareToPlay (block, rate);
    auto& panel = main.soundsPanel;
    main.showSidePanel (panel, main.soundsButton, true);

    int tones = 0;
    for (const auto& sound : std::vector<LibrarySound> (panel.sounds))
    {
        if (sound.mine || sound.category != "Tones")
            continue;
        ++tones;
        const auto noteName = sound.name.fromLastOccurrenceOf (" ", false, false);
        const int key = keyOfNoteName (noteName);
        ASSERT_GE (key, 0) << sound.name << " is named after its note";

        ASSERT_TRUE (panel.selectSound (sound.name));
        auto& layer = main.engine.layer (main.currentLayer);
        const auto before = layer.sample.load();
        ASSERT_TRUE (clickAndWait (panel.useButton, [&] { return layer.sample.load() != before; })) << sound.name;
        EXPECT_EQ (getLayerParam (layer, "source"), 1.0);
        const auto status = main.capturePageView.status.getText();
        EXPECT_TRUE (status.contains ("its " + noteName + " on the key that plays")) << status;

        // The note held for the length of the sound, then let go.
        main.keysTarget = main.currentLayer;
        main.keyboardState.noteOn (1, key, 0.8f);
        const int blocks = (int) std::ceil (sound.seconds * rate / block);
        MonoRecording played;
        played.sampleRate = rate;
        played.samples.setSize (1, blocks * block);
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
            played.samples.copyFrom (0, b * block, buffer, 0, 0, block);
        }
        main.keyboardState.noteOff (1, key, 0.0f);
        for (int b = 0; b < 100; ++b)
        {
            buffer.clear();
            main.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block));
        }

        // Where the note rings on, after its attack: its second half.
        const auto heard = estimatePitchMedian (played, played.samples.getNumSamples() / 2);
        const double keyHz = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        EXPECT_GT (heard.confidence, 0.85) << sound.name;
        EXPECT_NEAR (1200.0 * std::log2 (heard.hz / keyHz), 0.0, 10.0) << sound.name << " played from " << noteName << " at "
                                                                       << heard.hz << " Hz";
    }
    EXPECT_GE (tones, 2) << "the built-in tones are listed";
}

// The probe's mark of each built-in tone at its start (the probe's default time) names the
// note the tone is named after, within 10 cents.
TEST (BuiltInLibrary, TheProbeMarksEachBuiltInToneOnItsNamedNote)
{
    const auto tones = builtInSoundsFolder().getChildFile ("Tones").findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_GE (tones.size(), 2);
    for (const auto& file : tones)
    {
        const auto noteName = file.getFileNameWithoutExtension().fromLastOccurrenceOf (" ", false, false);
        const auto report = probeReportText (file, 0.0);
        const auto mark = report.upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (mark.startsWith ("mark: " + noteName + " ")) << file.getFileName() << ": " << mark;
        const int cents = mark.fromFirstOccurrenceOf ("mark: " + noteName + " ", false, false).getIntValue();
        EXPECT_LE (std::abs (cents), 10) << mark;
    }
}
