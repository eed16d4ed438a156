#pragma once
#include <juce_core/juce_core.h>

// The range of every keyed setting's control (a knob's minimum and maximum, a switch's 0 and
// 1, a list's item numbers) and its default, so that a value from a file, an automation lane,
// a MIDI link or a caller of setLayerParam / setEffectParam is stored finite and within what
// the control offers: NaN gives the default, anything else is held at the nearer end. A
// setting whose values outside the range have a meaning of their own ("output" beyond the
// groups plays into the master, an unknown "drumkit" builds the Standard kit) takes its
// default for them instead, so it keeps that meaning.
//
// All of it is lock-free and allocation-free: automation and MIDI links store settings on
// the audio thread every block.
struct SettingRange
{
    double lowest;
    double highest;
    double fallback;                     // the setting's default
    bool outsideGivesFallback = false;   // values beyond the ends mean the default
};

// The range of the setting named by the key (any of the 135 layer keys, which include the
// 92 effect keys), matched character for character; null for a key that names no setting.
// Audio thread and message thread.
const SettingRange* settingRange (const char* key) noexcept;
const SettingRange* settingRange (const juce::String& key) noexcept;

// The range of the setting at this place of the layer settings' walk (visitLayerParams: 0 to
// 134); the walk of one effect chain's settings (visitEffectParams) is the same from place
// firstEffectSettingInWalk on. Audio thread and message thread.
const SettingRange& settingRangeInWalk (int index) noexcept;
constexpr int firstEffectSettingInWalk = 43;

// The value held within the range as above. Audio thread and message thread.
double heldInRange (const SettingRange& range, double value) noexcept;

// The value held within the range of the setting named by the key; a key that names no
// setting leaves the value as it is. Audio thread and message thread.
double heldInSettingRange (const char* key, double value) noexcept;
double heldInSettingRange (const juce::String& key, double value) noexcept;

// Values without a key that the project file holds: the master volume and the send and
// group return levels (their faders' range, 0 to 1.5, default 1).
constexpr SettingRange busLevelRange { 0.0, 1.5, 1.0 };

// The drum kit editor's range of each of a key's five edits (pitch in semitones, decay,
// tone, noise, brightness in octaves), their neutral values as defaults.
constexpr SettingRange drumPitchRange { -24.0, 24.0, 0.0 };
constexpr SettingRange drumDecayRange { 0.2, 5.0, 1.0 };
constexpr SettingRange drumLevelRange { 0.0, 3.0, 1.0 };
constexpr SettingRange drumBrightnessRange { -3.0, 3.0, 0.0 };
