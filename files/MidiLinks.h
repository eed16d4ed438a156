#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include "engine/SharedSnapshot.h"
#include "model/SettingRanges.h"
#include "model/Song.h"

class SoundEngine;

// A knob that a link may drive: its setting key, whether it sits on the Master effects
// page (busFlag), its page (0 Voice, 1 Layer effects, 2 Master effects) and its travel.
struct LinkKnob
{
    juce::String key;
    bool busFlag = false;
    int page = 0;
    juce::NormalisableRange<double> travel;
};

// For each controller number, the setting it drives and the value of that setting at
// each controller value 0..127, so the audio thread only looks a value up. Never changed
// once published.
struct LinkTable
{
    struct Entry
    {
        int track = 0;             // as MidiLink::track
        juce::String param;        // empty: the controller drives nothing
        bool flag = false;         // as MidiLink::effect
        std::array<float, 128> values {};
        // The setting's field, found once here so the audio thread compares no key: its
        // place inside the layer's LayerSettings (a Voice page setting) or inside the
        // EffectParams of the layer's chain or of the bus, its kind and its range.
        std::ptrdiff_t offset = 0;
        bool isInt = false;
        const SettingRange* range = nullptr;
    };
    std::array<Entry, 128> entries;
};

// What the audio thread set through a link, for the message thread.
struct LinkEvent
{
    int track = 0;
    int cc = 0;
    double value = 0.0;
};

// A link's target may be used as an index: a layer slot 0..15 or a bus ~0..~8.
bool isValidLinkTarget (int track) noexcept;

// The table for the song's links: each valid link takes the travel of the last knob of
// its key and kind (a bus knob for a bus target; for a layer, a Voice page knob unless
// the link addresses the effect chain). Links without a knob or with a bad controller or
// target fill nothing; a later link of a controller overrides an earlier one.
std::shared_ptr<const LinkTable> buildLinkTable (const std::vector<MidiLink>& links, const std::vector<LinkKnob>& knobs);

// The song's links after learning controller `cc` for a target: links of that controller
// and links of that target and key go, then the new link is appended.
void addLearnedLink (std::vector<MidiLink>& links, const MidiLink& learned);

// Links from MIDI controllers to settings across threads: the published table, learning
// (armed by the message thread, caught by the audio thread) and the queue of what the
// audio thread applied.
class MidiLinks
{
public:
    static constexpr int eventCapacity = 512;

    // Message thread: builds and publishes a new table; tables replaced earlier are freed
    // here once the audio thread no longer holds them.
    void rebuild (const std::vector<MidiLink>& links, const std::vector<LinkKnob>& knobs);
    std::shared_ptr<const LinkTable> table() const noexcept { return published.load(); }

    // Message thread: the next controller message that arrives is learned, not applied.
    void armLearning() noexcept;
    bool learning() const noexcept { return learnArmed.load(); }
    // Message thread: the controller caught since arming, or -1; taken only once.
    int takeLearnedController() noexcept { return learnedController.exchange (-1); }
    // Message thread: a controller to link as if it had just been caught.
    void setLearnedController (int cc) noexcept { learnedController.store (cc); }

    // Audio thread: every control change of the buffer (any channel) is learned while
    // armed, else set through the table and reported. Never allocates or locks.
    void apply (const juce::MidiBuffer& midi, SoundEngine& engine) noexcept;

    // Message thread: hands every queued event to `handle`, in order.
    void readEvents (const std::function<void (const LinkEvent&)>& handle);

private:
    // Sets the entry's setting to its value at the controller value; returns that value.
    static double applyEntry (const LinkTable::Entry& entry, int value, SoundEngine& engine) noexcept;

    SharedSnapshot<const LinkTable> published;
    std::atomic<bool> learnArmed { false };
    std::atomic<int> learnedController { -1 };
    // A FIFO keeps one place free, so one more place holds a whole 512 unread events.
    juce::AbstractFifo fifo { eventCapacity + 1 };
    std::array<LinkEvent, eventCapacity + 1> events {};
};
