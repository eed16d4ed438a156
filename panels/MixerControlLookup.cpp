/*
 * Turns a control's name, such as mix_vol2 or mix_editb, into the component on the mixer strip it
 * means. The part after the prefix is tried as the master, then as a send return with a letter,
 * then as a group and last as a track with a number. A name that fits none of them, or whose strip
 * doesn't exist, gives null.
 */
#include "panels/MixerPanel.h"

namespace
{
// The number after `word` at the start of `id` when all the rest is decimal digits, else -1.
int numberAfter (const juce::String& id, const juce::String& word)
{
    if (! id.startsWith (word))
        return -1;
    const auto rest = id.substring (word.length());
    if (rest.isEmpty() || ! rest.containsOnly ("0123456789"))
        return -1;
    // More than six digits give 0 rather than risk overflowing an int; numbering starts at 1, so 0
    // finds no strip.
    return rest.length() > 6 ? 0 : rest.getIntValue();
}

// The position, 0 to 3, of a single letter a to d after the word, else -1; "returnc" gives 2. The
// id must already be in lower case.
int letterAfter (const juce::String& id, const juce::String& word)
{
    if (id.length() != word.length() + 1 || ! id.startsWith (word))
        return -1;
    const auto c = id[word.length()];
    return c >= 'a' && c <= 'd' ? (int) (c - 'a') : -1;
}
} // namespace

juce::Component* MixerPanel::findControl (const juce::String& name)
{
    // A lookup may come before the strips have been built.
    if (strips.empty())
        rebuild();
    const auto lower = name.toLowerCase();
    // The prefix may stand anywhere in the name; what precedes it is ignored.
    const int at = lower.indexOf ("mix_");
    if (at < 0)
        return nullptr;
    const auto id = lower.substring (at + 4);

    auto stripOf = [this] (int kind, int index) -> Strip* {
        for (auto& s : strips)
            if (s->kind == kind && s->index == index)
                return s.get();
        return nullptr;
    };

    if (id == "master")
        if (auto* s = stripOf (Strip::master, -1))
            return &s->fader;
    for (const char* word : { "return", "edit" })
        if (const int letter = letterAfter (id, word); letter >= 0)
            if (auto* s = stripOf (Strip::sendReturn, letter))
                return juce::String (word) == "return" ? (juce::Component*) &s->fader : &s->effectsButton;

    // Once a group word matched with digits, only groups answer.
    for (const char* word : { "editgroup", "namegroup", "group" })
        if (const int n = numberAfter (id, word); n >= 0)
        {
            // Names count groups from 1 and strips from 0, so "group1" looks for index 0.
            auto* s = stripOf (Strip::group, n - 1);
            if (s == nullptr)
                return nullptr;
            const juce::String w (word);
            return w == "editgroup" ? (juce::Component*) &s->effectsButton : w == "namegroup" ? (juce::Component*) &s->nameButton : &s->fader;
        }

    // Tracks are numbered by their order among the strips, not by their index field: "vol1" is the
    // first track strip.
    std::vector<Strip*> tracks;
    for (auto& s : strips)
        if (s->kind == Strip::track)
            tracks.push_back (s.get());
    auto track = [&tracks] (int n) -> Strip* { return n >= 1 && n <= (int) tracks.size() ? tracks[(size_t) n - 1] : nullptr; };

    struct Row { const char* word; juce::Component* (*control) (Strip&); };
    static const Row rows[] = {
        { "vol", [] (Strip& s) -> juce::Component* { return &s.fader; } },
        { "pan", [] (Strip& s) -> juce::Component* { return &s.panKnob; } },
        { "senda", [] (Strip& s) -> juce::Component* { return &s.sendKnobs[0]; } },
        { "sendb", [] (Strip& s) -> juce::Component* { return &s.sendKnobs[1]; } },
        { "sendc", [] (Strip& s) -> juce::Component* { return &s.sendKnobs[2]; } },
        { "sendd", [] (Strip& s) -> juce::Component* { return &s.sendKnobs[3]; } },
        { "mute", [] (Strip& s) -> juce::Component* { return &s.muteButton; } },
        { "solo", [] (Strip& s) -> juce::Component* { return &s.soloButton; } },
        { "name", [] (Strip& s) -> juce::Component* { return &s.nameButton; } },
        { "out", [] (Strip& s) -> juce::Component* { return &s.outBox; } },
    };
    for (const auto& row : rows)
        if (const int n = numberAfter (id, row.word); n >= 0)
            if (auto* s = track (n))
                return row.control (*s);
    return nullptr;
}
