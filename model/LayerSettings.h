#pragma once
#include <atomic>
#include "model/EffectParams.h"

// The 135 named settings of one layer: 15 mixer settings, 28 synthesiser settings, and the
// 81 effect settings and 11 effect-order keys of the layer's own effect chain (`effects`).
// A Layer holds one of these; its effect chain runs over `effects`.
//
// Every field is a 32-bit atomic, written by the message thread (knobs, undo, files) and by
// the audio thread (automation lanes, MIDI controller links), and read directly by the
// audio thread every block. The key functions and the named-value reader hold each value
// within its control's range (SettingRanges.h); the code that uses a setting still
// clamps it. Settings are copied between layers only through the named-value form
// (layerParamsToVar and layerParamsFromVar).
struct LayerSettings
{
    static constexpr int numKeyedFields = 135;

    // Mixer
    std::atomic<float> volume { 0.8f };      // "volume", linear gain
    std::atomic<float> pan { 0.0f };         // "pan", -1 left to 1 right
    std::atomic<int>   keyLow { 0 };         // "keylow", lowest MIDI key played
    std::atomic<int>   keyHigh { 127 };      // "keyhigh", highest MIDI key played
    std::atomic<int>   velLow { 1 };         // "vellow", lowest velocity played
    std::atomic<int>   velHigh { 127 };      // "velhigh", highest velocity played
    std::atomic<int>   midiProgram { 0 };    // "midiprogram", General MIDI program in MIDI files
    std::atomic<int>   midiDrums { 0 };      // "mididrums", 1: the MIDI drum channel in MIDI files
    std::atomic<int>   drumKit { 0 };        // "drumkit": 0 Standard, 1 Electronic, 2 Tight, 3 Lo-fi, 4 Big room
    std::atomic<float> gainIn { 1.0f };      // "gainin", gain before the effect chain
    std::atomic<float> sendA { 0.0f };       // "senda", level into send A
    std::atomic<float> sendB { 0.0f };       // "sendb"
    std::atomic<float> sendC { 0.0f };       // "sendc"
    std::atomic<float> sendD { 0.0f };       // "sendd"
    std::atomic<int>   output { 0 };         // "output": 0 the master, 1 to 4 group 1 to 4, other values the master

    // Synthesiser
    std::atomic<float> noiseMix { 0.0f };    // "noisemix", share of noise in the oscillator
    std::atomic<float> attack { 0.005f };    // "attack", s
    std::atomic<float> decay { 0.1f };       // "decay", s
    std::atomic<float> sustain { 0.8f };     // "sustain", level
    std::atomic<float> release { 0.2f };     // "release", s
    std::atomic<int>   filter { 0 };         // "filter": 0 off, 1 low pass, 2 band pass, 3 high pass
    std::atomic<float> cutoff { 8000.0f };   // "cutoff", Hz
    std::atomic<float> resonance { 0.2f };   // "resonance"
    std::atomic<float> filterEnv { 0.0f };   // "filterenv", filter envelope amount
    std::atomic<float> fAttack { 0.01f };    // "fattack", s
    std::atomic<float> fDecay { 0.3f };      // "fdecay", s
    std::atomic<float> fSustain { 0.0f };    // "fsustain", level
    std::atomic<float> fRelease { 0.3f };    // "frelease", s
    std::atomic<int>   unison { 1 };         // "unison", voices per note
    std::atomic<float> detune { 12.0f };     // "detune", unison detune
    std::atomic<float> spread { 0.5f };      // "spread", unison stereo spread
    std::atomic<float> semitones { 0.0f };   // "semitones", transposition
    std::atomic<float> fineTune { 0.0f };    // "finetune", cents
    std::atomic<float> bendRange { 2.0f };   // "bendrange", semitones
    std::atomic<float> vibRate { 5.5f };     // "vibrate", vibrato rate, Hz
    std::atomic<float> vibDepth { 50.0f };   // "vibdepth", extra vibrato at full modulation wheel, cents
    std::atomic<float> vibAmount { 0.0f };   // "vibamount", vibrato on every note, cents
    std::atomic<float> glide { 0.0f };       // "glide", s (0 off)
    std::atomic<float> vibDelay { 0.0f };    // "vibdelay", s before the vibrato comes in
    std::atomic<int>   source { 0 };         // "source": 0 wave, 1 sample, 2 drum kit
    std::atomic<float> morph { 0.0f };       // "morph", wavetable position a note starts at
    std::atomic<float> morphEnd { 0.0f };    // "morphend", position a note moves to
    std::atomic<float> morphTime { 1.0f };   // "morphtime", s

    // The layer's own effect chain settings and order.
    EffectParams effects;
};

// Walks the 135 keyed settings in key order: the 15 mixer settings, the 28 synthesiser
// settings, then the effect settings and order in the walk of visitEffectParams. The visitor
// is the same as for visitEffectParams (visitInt and visitFloat with the key and a reference
// to the atomic field). The effects' keyless Spool fields are never visited. The walk itself
// neither allocates nor locks.
template <typename Settings, typename Visitor>
void visitLayerParams (Settings& s, Visitor&& v)
{
    v.visitFloat ("volume", s.volume);
    v.visitFloat ("pan", s.pan);
    v.visitInt   ("keylow", s.keyLow);
    v.visitInt   ("keyhigh", s.keyHigh);
    v.visitInt   ("vellow", s.velLow);
    v.visitInt   ("velhigh", s.velHigh);
    v.visitInt   ("midiprogram", s.midiProgram);
    v.visitInt   ("mididrums", s.midiDrums);
    v.visitInt   ("drumkit", s.drumKit);
    v.visitFloat ("gainin", s.gainIn);
    v.visitFloat ("senda", s.sendA);
    v.visitFloat ("sendb", s.sendB);
    v.visitFloat ("sendc", s.sendC);
    v.visitFloat ("sendd", s.sendD);
    v.visitInt   ("output", s.output);

    v.visitFloat ("noisemix", s.noiseMix);
    v.visitFloat ("attack", s.attack);
    v.visitFloat ("decay", s.decay);
    v.visitFloat ("sustain", s.sustain);
    v.visitFloat ("release", s.release);
    v.visitInt   ("filter", s.filter);
    v.visitFloat ("cutoff", s.cutoff);
    v.visitFloat ("resonance", s.resonance);
    v.visitFloat ("filterenv", s.filterEnv);
    v.visitFloat ("fattack", s.fAttack);
    v.visitFloat ("fdecay", s.fDecay);
    v.visitFloat ("fsustain", s.fSustain);
    v.visitFloat ("frelease", s.fRelease);
    v.visitInt   ("unison", s.unison);
    v.visitFloat ("detune", s.detune);
    v.visitFloat ("spread", s.spread);
    v.visitFloat ("semitones", s.semitones);
    v.visitFloat ("finetune", s.fineTune);
    v.visitFloat ("bendrange", s.bendRange);
    v.visitFloat ("vibrate", s.vibRate);
    v.visitFloat ("vibdepth", s.vibDepth);
    v.visitFloat ("vibamount", s.vibAmount);
    v.visitFloat ("glide", s.glide);
    v.visitFloat ("vibdelay", s.vibDelay);
    v.visitInt   ("source", s.source);
    v.visitFloat ("morph", s.morph);
    v.visitFloat ("morphend", s.morphEnd);
    v.visitFloat ("morphtime", s.morphTime);

    visitEffectParams (s.effects, v);
}
