#pragma once
#include <array>
#include <vector>
#include <juce_core/juce_core.h>

class KeyFrequencyTable;

// One degree of a scale: its pitch in cents above degree 0 (any value, not required to
// rise) and its label (the text after the pitch on its line, else the pitch text itself).
struct ScaleDegree
{
    double cents = 0.0;
    juce::String label;
};

// The tuning of the instrument: which frequency every MIDI key plays. Consecutive keys
// walk through the scale's degrees, one degree per key, and every n keys (n degrees) the
// pitch rises by one period. Read and written on the message thread only; copies are
// plain member-wise copies.
struct Tuning
{
    // 12 equal steps to the octave, key 69 at 440 Hz, parsed at once.
    Tuning();

    juce::String scale;                      // the scale text as written or chosen
    int baseKey = 69;                        // the key that plays degree 0 at baseHz
    double baseHz = 440.0;                   // frequency of baseKey before transpose and offsets
    double transpose = 0.0;                  // added to every key, in cents
    std::array<double, 128> keyOffsets {};   // per-key correction in cents
    bool customLayout = false;               // on-screen keyboard draws the tuning's own degrees
    std::vector<ScaleDegree> degrees;        // parsed from scale; degree 0 is {0, "1/1"}
    double period = 1200.0;                  // period in cents, from the scale's last line
    juce::String error;                      // message of the last failed parse, else empty
};

// The frequency in Hz of any key (also outside 0..127), not clamped.
double frequencyOfKey (const Tuning& tuning, int key);

// The pitch of any key in cents relative to baseHz, not clamped.
double centsOfKey (const Tuning& tuning, int key);

// The index 0..n-1 of the degree that a key plays.
int degreeOfKey (const Tuning& tuning, int key);

// The label of the degree that a key plays.
juce::String degreeLabelOfKey (const Tuning& tuning, int key);

// The error when there is one, else e.g. "12 keys per period of 1200.00 cents".
juce::String describeTuning (const Tuning& tuning);

// Refills the table in place with every key's frequency, clamped to 0.01..40000 Hz.
void rebuildFrequencyTable (const Tuning& tuning, KeyFrequencyTable& table);

// The "tuning" object of project files, keys in a fixed order.
juce::var tuningToJson (const Tuning& tuning);

// Replaces the tuning from a "tuning" object; missing keys take their defaults, keys are
// clamped into 0..127, and unreadable scale text falls back to 12 equal without a message.
void tuningFromJson (Tuning& tuning, const juce::var& object);
