// The built-in library used as a musician uses it on the first evening: voices from the
// library panel exported as a MIDI file.
#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "model/LayerParamKeys.h"
#include "model/MidiImport.h"
#include "tests/app/MessagePump.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/TestSoundFiles.h"


using namespace windowtest;

namespace
{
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

    std::vector<ImportedTrack> tracks;
    double bpm = 0.0;
    int beatsPerBar = 0;
    juce::String error;
    std::vector<TempoPoint> tempoPoints;
    ASSERT_TRUE (importMidiFile (file, tracks, bpm, beatsPerBar, error, tempoPoints)) << error;
    ASSERT_EQ (tracks.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (tracks[(size_t) i].name, picks[i].voice);
        EXPECT_EQ (tracks[(size_t) i].drums, picks[i].channel == 10) << picks[i].voice;
        if (picks[i].program >= 0)
            EXPECT_EQ (tracks[(size_t) i].program, picks[i].program) << picks[i].voice;
    }
}
