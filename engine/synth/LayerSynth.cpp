/*
 * Turns a layer's MIDI and settings into voice state and has the voices rendered into the block's
 * buffer. Each block first takes shared references to the wave frames, kit and sample, then
 * refreshes the running values from the settings, then brings the Hold drone in line with its
 * switch. After that it alternates between rendering up to an event's position and applying the
 * event, so a note starts on its own sample. A sounding voice that is stolen, or cut by a mode
 * change, is first copied to a fading slot. The finished buffer is measured last.
 */
#include "engine/synth/LayerSynth.h"
#include <algorithm>
#include <cmath>

namespace
{
// Exact comparison: a difference in any one field makes refreshSynthParams hand both envelope
// settings to the voices again.
bool sameParameters (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}
} // namespace

// Keeps only addresses, so the holders, key table, settings, wheel values and Standard kit must
// all outlive the synthesiser.
LayerSynth::LayerSynth (SharedSnapshot<WaveFrames>& frames, SharedSnapshot<SampleData>& sample,
                        const KeyFrequencyTable& table, const LayerSettings& layerSettings,
                        const std::atomic<float>* bendSource, const std::atomic<float>* modSource)
    : frameHolder (&frames),
      sampleHolder (&sample),
      standardKit (standardDrumKit().get()),
      keyFrequencies (&table),
      settings (&layerSettings),
      layerBend (bendSource),
      layerMod (modSource)
{
    // Entry 0 alone is a centred, undetuned oscillator. The first refresh replaces these values,
    // because unisonSpreadUsed starts at -1 and a clamped spread can never equal that.
    unisonRatios.fill (0.0);
    unisonLeftGains.fill (0.0f);
    unisonRightGains.fill (0.0f);
    unisonRatios[0] = 1.0;
    unisonLeftGains[0] = 1.0f;
    unisonRightGains[0] = 1.0f;
}

double LayerSynth::keyFrequency (int key) const noexcept
{
    return keyFrequencies->getFrequency (juce::jlimit (0, 127, key));
}

// Runs at each block start, in prepareSynth, and after a pitch bend or controller message, so
// wheel moves take effect within the block.
void LayerSynth::refreshSynthParams() noexcept
{
    // audio thread
    const auto& s = *settings;

    const juce::ADSR::Parameters amp { s.attack.load(), s.decay.load(), s.sustain.load(), s.release.load() };
    const juce::ADSR::Parameters flt { s.fAttack.load(), s.fDecay.load(), s.fSustain.load(), s.fRelease.load() };
    // Setting parameters makes an envelope recompute its rates, so the voices' envelopes are
    // touched only after a real change.
    if (! sameParameters (amp, amplitudeParameters) || ! sameParameters (flt, filterParameters))
    {
        amplitudeParameters = amp;
        filterParameters = flt;
        for (auto& v : voices)
        {
            v.amplitudeEnvelope.setParameters (amp);
            v.filterEnvelope.setParameters (flt);
        }
    }

    filterType = juce::jlimit (0, 3, (int) s.filter.load());
    cutoff = s.cutoff.load();
    resonance = juce::jlimit (0.0f, 1.0f, (float) s.resonance.load());
    filterEnvelopeAmount = s.filterEnv.load();

    const int u = juce::jlimit (1, SynthVoice::maxUnison, (int) s.unison.load());
    const double detune = s.detune.load();
    const double spread = juce::jlimit (0.0, 1.0, (double) s.spread.load());
    // The ratios and pan gains are recomputed only when the unison settings change.
    const bool unisonChanged = u != unisonCount || detune != unisonDetuneUsed || spread != unisonSpreadUsed;
    // unisonChanged has to be worked out before these three assignments, which overwrite the
    // values it compares against.
    unisonCount = u;
    unisonDetuneUsed = detune;
    unisonSpreadUsed = spread;
    // Positions run evenly from -1 to 1. With 3 oscillators, a detune of 12 and a spread of 1 they
    // are -1, 0 and 1, giving ratios of about 0.993, 1 and 1.007, left gains of 1.414, 1 and 0,
    // and right gains in the reverse order. A spread of 0 gives 1 on both sides. The squares of
    // the two gains add up to 2 at any position, so panning keeps the power.
    for (int i = 0; unisonChanged && i < u; ++i)
    {
        const double position = u == 1 ? 0.0 : 2.0 * i / (u - 1) - 1.0;
        unisonRatios[(size_t) i] = std::pow (2.0, position * detune / 1200.0);
        const double angle = (spread * position + 1.0) * juce::MathConstants<double>::pi / 4.0;
        unisonLeftGains[(size_t) i] = (float) (std::sqrt (2.0) * std::cos (angle));
        unisonRightGains[(size_t) i] = (float) (std::sqrt (2.0) * std::sin (angle));
    }
    // Oscillators with unrelated phases add in power, so 4 of them are scaled by 0.5 to stay about
    // as loud as one.
    unisonGain = 1.0f / std::sqrt ((float) u);
    noiseMix = juce::jlimit (0.0f, 1.0f, (float) s.noiseMix.load());

    const float wheelBend = layerBend != nullptr ? layerBend->load() : 0.0f;
    const float wheelMod = layerMod != nullptr ? layerMod->load() : 0.0f;
    // The on-screen and MIDI wheels add up but together never exceed the range: 0.75 on both with
    // a range of 2 bends by 2 semitones, not 3.
    bend = s.bendRange.load() * juce::jlimit (-1.0, 1.0, (double) wheelBend + midiBend);
    transpose = s.semitones.load() + s.fineTune.load() * 0.01;

    // vibAmount applies without any wheel; vibDepth comes in with the modulation wheels.
    vibratoDepth = s.vibAmount.load() + s.vibDepth.load() * juce::jlimit (0.0, 1.0, (double) wheelMod + midiModulation);
    vibratoRate = s.vibRate.load();

    glide = std::max ((double) s.glide.load(), 0.0);
    vibratoDelay = std::max ((double) s.vibDelay.load(), 0.0);

    const int source = s.source.load();
    playsSample = source == 1;
    const bool drums = source == 2;
    if (drums != playsDrums)
    {
        // Drum pieces never see note-offs, so once the layer leaves drum mode they would
        // hang on as endless notes; keys sounding when the mode changes fade out at once.
        for (auto& v : voices)
        {
            // This range leaves out free voices (-1) and the drone (1000), which plays on through
            // a mode change.
            if (v.note >= 0 && v.note <= 127)
            {
                // The copy must be taken before the resets and before the note becomes -1, since
                // fadeOutVoice ignores a free voice.
                fadeOutVoice (v);
                v.amplitudeEnvelope.reset();
                v.filterEnvelope.reset();
                v.note = -1;
            }
        }
    }
    // Assigned only after the loop: fadeOutVoice reads playsDrums to mark how a copy fades, and
    // these voices were started in the old mode.
    playsDrums = drums;

    morphStart = juce::jlimit (0.0, 1.0, (double) s.morph.load());
    morphEnd = juce::jlimit (0.0, 1.0, (double) s.morphEnd.load());
    morphTime = std::max ((double) s.morphTime.load(), 0.001);
}

void LayerSynth::prepareSynth (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // At 48000 Hz this is about 0.0427, so 440 Hz measures about 18.8.
    mipScale = 2048.0 / sampleRate;
    // Has to come before the loop, which hands the refreshed envelope parameters to the voices.
    refreshSynthParams();
    for (auto& v : voices)
    {
        v.amplitudeEnvelope.setSampleRate (sampleRate);
        // An envelope works out its rates when its parameters are set, not when its sample rate
        // changes. The refresh above skips unchanged parameters, so they are set again here.
        v.amplitudeEnvelope.setParameters (amplitudeParameters);
        v.amplitudeEnvelope.reset();
        v.filterEnvelope.setSampleRate (sampleRate);
        v.filterEnvelope.setParameters (filterParameters);
        v.filterEnvelope.reset();
        v.note = -1;
        v.filterCutoffUsed = -1.0; // the rate changed: coefficients must be recomputed
    }
    for (auto& v : fadingVoices)
        v.note = -1;
}

void LayerSynth::killSynthVoices() noexcept
{
    // audio thread
    for (auto& v : voices)
    {
        v.amplitudeEnvelope.reset();
        v.filterEnvelope.reset();
        v.note = -1;
    }
    for (auto& v : fadingVoices)
        v.note = -1;
    // Only the stored wheel positions are cleared here; the bend and vibrato depth derived from
    // them follow at the next refresh.
    midiBend = 0.0f;
    midiModulation = 0.0f;
}

void LayerSynth::restartFreeRunning (juce::int64 seed) noexcept
{
    // audio thread
    random.setSeed (seed);
    vibratoPhase = 0.0;
    ageCounter = 0;
    for (auto& v : voices)
        v.ageStamp = 0;
}

void LayerSynth::fadeOutSynthVoices() noexcept
{
    // audio thread
    for (auto& v : voices)
    {
        // Copies already fading are left to finish, unlike in killSynthVoices.
        if (! v.isFree())
            fadeOutVoice (v);
        v.amplitudeEnvelope.reset();
        v.filterEnvelope.reset();
        v.note = -1;
    }
    midiBend = 0.0f;
    midiModulation = 0.0f;
}

void LayerSynth::fadeOutVoice (const SynthVoice& voice) noexcept
{
    // audio thread
    if (voice.isFree())
        return;
    // A free fading slot, else the one nearest its end.
    SynthVoice* slot = &fadingVoices[0];
    // With every slot busy, the copy with the fewest samples left is overwritten, as it is the
    // quietest loss.
    for (auto& f : fadingVoices)
    {
        if (f.isFree()) { slot = &f; break; }
        if (f.fadeRemaining < slot->fadeRemaining)
            slot = &f;
    }
    *slot = voice;
    // 2 ms is 88 samples at 44100 Hz and 96 at 48000 Hz; at least 1 keeps the fade length from
    // being zero.
    slot->fadeLength = std::max (1, (int) std::lround (sampleRate * 0.002));
    slot->fadeRemaining = slot->fadeLength;
    // Recorded per copy because the layer may change mode before the fade ends. The drone is an
    // ordinary voice even in drum mode.
    slot->fadesAsDrum = playsDrums && voice.note != SynthVoice::holdNote;
}

void LayerSynth::setSynthHold (double frequencyHz, bool on) noexcept
{
    // The frequency is stored before the switch, so a block that sees the drone newly on also sees
    // its frequency.
    holdFrequency.store (juce::jlimit (0.01, 20000.0, frequencyHz));
    holdOn.store (on);
}

int LayerSynth::countActiveVoices() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return ! v.isFree(); });
}

void LayerSynth::synthNoteOn (int noteNumber, double frequencyHz, float noteVelocity) noexcept
{
    // audio thread
    // A sliced sample plays one slice per key from note 48 up; other keys are silent.
    int slice = -1;
    const SampleData* sample = blockSample.get();
    if (playsSample && sample != nullptr && ! sample->slices.empty() && noteNumber != SynthVoice::holdNote)
    {
        // With 4 slices, keys 48 to 51 play slices 0 to 3 and any other key returns without
        // touching a voice.
        slice = noteNumber - 48;
        if (slice < 0 || slice >= (int) sample->slices.size())
            return;
    }

    // Mono glide: a new key moves the newest sounding voice instead of starting another.
    if (glide > 0.0 && ! playsDrums && noteNumber != SynthVoice::holdNote)
    {
        SynthVoice* newest = nullptr;
        for (auto& v : voices)
            if (v.isSoundingKey() && (newest == nullptr || v.ageStamp > newest->ageStamp))
                newest = &v;

        // Pressing the key the voice already plays falls through and strikes it again.
        if (newest != nullptr && newest->note != noteNumber)
        {
            // The voice takes over the new number, so the new key's note-off releases it and the
            // old key's no longer matches. The envelopes are not restarted, and the glide leaves
            // from the voice's present frequency.
            newest->note = noteNumber;
            newest->velocity = noteVelocity;
            newest->ageStamp = ++ageCounter;
            newest->glideStart = newest->frequency;
            newest->glideTarget = frequencyHz;
            newest->glideElapsed = 0.0;
            newest->glideTime = std::max (glide, 0.001);
            return;
        }
    }

    // The voice that already has this note, else a free one, else the oldest.
    SynthVoice* voice = nullptr;
    for (auto& v : voices)
        if (v.note == noteNumber) { voice = &v; break; }
    // Stays false for a free or stolen voice, which therefore starts from clean state below; a
    // restruck note carries on from its running state.
    const bool hadNote = voice != nullptr;
    if (voice == nullptr)
        for (auto& v : voices)
            if (v.isFree()) { voice = &v; break; }
    if (voice == nullptr)
    {
        // Age stamps grow with each note-on, so the smallest belongs to the voice struck or
        // retargeted longest ago.
        voice = &voices[0];
        for (auto& v : voices)
            if (v.ageStamp < voice->ageStamp)
                voice = &v;
        // The note it played fades out while the new one starts in its place.
        fadeOutVoice (*voice);
    }

    auto& v = *voice;
    v.velocity = noteVelocity;
    v.frequency = frequencyHz;
    v.note = noteNumber;
    v.released = false;
    v.glideTime = 0.0;

    // Random phases keep unison oscillators from starting in step; a single oscillator starts at
    // 0. A restruck note keeps its phases, which avoids a jump in the waveform.
    if (! hadNote)
        for (auto& p : v.phases)
            p = unisonCount >= 2 ? random.nextDouble() : 0.0;

    v.ageStamp = ++ageCounter;
    v.noteTime = 0.0;
    v.sliceEnd = -1;

    if (playsSample)
    {
        // A sample starts over even when its note is restruck. With slices at 0 and 1000 in a
        // sample of 3000, key 49 plays from 1000 to 3000, the last slice ending with the buffer.
        // Without slices, sliceEnd stays -1.
        v.phases.fill (0.0);
        if (slice >= 0)
        {
            v.phases.fill ((double) sample->slices[(size_t) slice]);
            v.sliceEnd = slice + 1 < (int) sample->slices.size() ? sample->slices[(size_t) slice + 1]
                                                                 : sample->buffer.getNumSamples();
        }
    }

    if (! hadNote)
    {
        v.filterState.fill (0.0f);
        v.filterEnvelopeValue = 0.0f;
        v.amplitudeEnvelope.reset();
        v.filterEnvelope.reset();
    }

    // On a restruck note the envelopes were not reset, so a nonzero attack rises from the level
    // they had reached.
    v.amplitudeEnvelope.noteOn();
    v.filterEnvelope.noteOn();

    // Comes after the shared setup and fills the voice's drum state; the drone skips it.
    if (playsDrums && noteNumber != SynthVoice::holdNote)
        startDrumVoice (*this, v, noteNumber);
}

void LayerSynth::synthNoteOff (int noteNumber) noexcept
{
    // audio thread
    // Drum pieces play out whatever the keys do; only the drone is released.
    if (playsDrums && noteNumber != SynthVoice::holdNote)
        return;

    for (auto& v : voices)
    {
        if (v.note == noteNumber && ! v.released)
        {
            // The note number stays, so the voice remains in use during its release; the flag
            // keeps a second note-off from restarting that release.
            v.released = true;
            v.amplitudeEnvelope.noteOff();
            v.filterEnvelope.noteOff();
        }
    }
}

void LayerSynth::handleSynthMidi (const juce::MidiMessage& message) noexcept
{
    // audio thread
    handleSynthMidiBytes (message.getRawData(), message.getRawDataSize());
}

void LayerSynth::handleSynthMidiBytes (const juce::uint8* data, int size) noexcept
{
    // audio thread
    if (size < 1)
        return;

    const int status = data[0];
    const int type = status & 0xF0;
    // Missing bytes read as 0, so each branch below also checks the size before relying on them.
    const int byte1 = size > 1 ? data[1] & 0x7F : 0;
    const int byte2 = size > 2 ? data[2] & 0x7F : 0;

    // Channel 15 carries slides: the third byte of a note-on is a glide time, and every
    // other message on that channel is ignored.
    if (status < 0xF0 && (status & 0x0F) == 0x0E)
    {
        // A slide moves every sounding key to one target but leaves the note numbers alone, so the
        // original keys still release their voices. A third byte of 127 takes 2 s, 64 about 1 s.
        if (type == 0x90 && byte2 > 0 && ! playsDrums && size >= 3)
        {
            const double target = keyFrequency (std::min (byte1, 127));
            const double time = std::max (byte2 / 127.0 * 2.0, 0.001);
            for (auto& v : voices)
            {
                if (v.isSoundingKey())
                {
                    v.glideStart = v.frequency;
                    v.glideTarget = target;
                    v.glideElapsed = 0.0;
                    v.glideTime = time;
                }
            }
        }
        return;
    }

    // A note-on with velocity 0 fails this test and is handled as a note-off by the next branch.
    if (type == 0x90 && size >= 3 && byte2 > 0)
    {
        synthNoteOn (byte1, keyFrequency (byte1), (float) byte2 / 127.0f);
    }
    else if ((type == 0x80 || type == 0x90) && size >= 3)
    {
        synthNoteOff (byte1);
    }
    else if (type == 0xE0 && size >= 3)
    {
        // The two 7-bit halves form 0 to 16383: 0 gives -1, the centre 8192 gives 0, and 16383
        // gives just under 1.
        midiBend = (float) (((byte2 << 7) | byte1) - 8192) / 8192.0f;
        refreshSynthParams();
    }
    else if (type == 0xB0 && size >= 3)
    {
        if (byte1 == 1)
        {
            midiModulation = (float) byte2 / 127.0f;
        }
        else if (byte1 == 123 || byte1 == 120)
        {
            // All notes off: every key is released as by its note-off; the drone stays.
            for (auto& v : voices)
                if (v.isSoundingKey() && ! playsDrums)
                {
                    v.released = true;
                    v.amplitudeEnvelope.noteOff();
                    v.filterEnvelope.noteOff();
                }
        }
        refreshSynthParams();
    }
}

void LayerSynth::renderVoicesUpTo (juce::AudioBuffer<float>& buffer, int from, int to) noexcept
{
    // audio thread
    if (to <= from)
        return;
    // Reached only with at least one channel: without channels renderSynthBlock sets the length to
    // 0 and the return above is taken.
    float* left = buffer.getWritePointer (0) + from;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) + from : nullptr;
    renderSynthVoices (*this, left, right, to - from);
}

void LayerSynth::renderSynthBlock (juce::AudioBuffer<float>& buffer, int numSamples, const juce::MidiBuffer& midi) noexcept
{
    // audio thread
    juce::ScopedNoDenormals noDenormals;

    // This block's references; the previous ones are dropped, which never frees a value
    // because each holder keeps replaced values until the message thread releases them.
    blockFrames = frameHolder->load();
    blockKit = kitHolder.load();
    blockSample = sampleHolder->load();

    // Must precede the drone and the events, since synthNoteOn reads the mode, glide and unison
    // count set here.
    refreshSynthParams();

    // The Hold drone follows the hold switch and frequency at every block start.
    SynthVoice* drone = nullptr;
    // A drone already in release does not count. If Hold is switched on again meanwhile,
    // synthNoteOn finds that voice by its number and restarts it.
    for (auto& v : voices)
        if (v.note == SynthVoice::holdNote && ! v.released) { drone = &v; break; }
    if (holdOn.load())
    {
        if (drone != nullptr)
            drone->frequency = holdFrequency.load();
        else
            synthNoteOn (SynthVoice::holdNote, holdFrequency.load(), 0.8f);
    }
    else if (drone != nullptr)
    {
        synthNoteOff (SynthVoice::holdNote);
    }

    numSamples = buffer.getNumChannels() > 0 ? juce::jlimit (0, buffer.getNumSamples(), numSamples) : 0;

    int position = 0;
    for (const auto event : midi)
    {
        // MIDI events come in time order. With two events at 100 in a block of 256, samples 0 to
        // 99 are rendered, both events are applied, then 100 to 255 follow. Positions past the end
        // are pulled back to it, so those events still take effect, from the next block on.
        const int p = juce::jlimit (0, numSamples, event.samplePosition);
        if (p > position)
        {
            renderVoicesUpTo (buffer, position, p);
            position = p;
        }
        handleSynthMidiBytes (event.data, event.numBytes);
    }
    renderVoicesUpTo (buffer, position, numSamples);

    measureBlock (buffer, numSamples);
}

void LayerSynth::measureBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // audio thread
    if (numSamples <= 0)
    {
        // An empty block clears the meters, and returning here avoids a division by zero below.
        peak.store (0.0f);
        level.store (0.0f);
        return;
    }

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;

    // The mono mix goes to the scope feed in pieces of 256 samples, a block's worth: each
    // write to the feed costs as much as measuring dozens of samples.
    constexpr int piece = 256;
    float largest = 0.0f;
    double sumOfSquares = 0.0;
    float mono[piece];
    // 600 samples go out as 256, 256 and 88.
    for (int start = 0; start < numSamples; start += piece)
    {
        const int d = std::min (piece, numSamples - start);
        for (int i = 0; i < d; ++i)
        {
            const float l = left[start + i];
            float m = l;
            largest = std::max (largest, std::abs (l));
            if (right != nullptr)
            {
                const float r = right[start + i];
                largest = std::max (largest, std::abs (r));
                m = (l + r) * 0.5f;
            }
            mono[i] = m;
            sumOfSquares += (double) m * m;
        }
        scopeFeed.write (mono, d);
    }

    // The peak is the larger of the two channels, while the level is the root mean square of the
    // mono mix: opposite channels of 1 and -1 give a peak of 1 and a level of 0.
    peak.store (largest);
    level.store ((float) std::sqrt (sumOfSquares / numSamples));
}
