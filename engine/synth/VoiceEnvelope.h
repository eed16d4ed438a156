#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>

// A voice's attack-decay-sustain-release envelope: linear ramps with exactly the values,
// states and parameter handling of the framework's juce::ADSR, so a voice sounds as it
// did with that class. What it adds is stepping a whole piece at once: each stage runs
// as its own short loop instead of choosing the stage again on every sample.
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    VoiceEnvelope() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept { return parameters; }
    bool isActive() const noexcept { return state != State::idle; }

    void reset() noexcept
    {
        value = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            value = 1.0f;
            state = State::decay;
        }
        else
        {
            value = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;
        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (value / (parameters.release * sampleRate));
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle: return 0.0f;
            case State::attack: stepAttack(); break;
            case State::decay: stepDecay(); break;
            case State::sustain: value = parameters.sustain; break;
            case State::release: stepRelease(); break;
        }
        return value;
    }

    // out[0 .. d) = the next d values times scale (d at least 1). audio thread
    void fill (float scale, float* out, int d) noexcept
    {
        int i = 0;
        while (i < d)
        {
            switch (state)
            {
                case State::idle:
                case State::sustain:
                {
                    const float held = (state == State::idle ? 0.0f : (value = parameters.sustain)) * scale;
                    if (i == 0 && d == wholePiece)
                        std::fill_n (out, wholePiece, held); // a length the compiler knows: two vector stores
                    else
                        std::fill (out + i, out + d, held);
                    return;
                }
                case State::attack: i = fillStage<&VoiceEnvelope::stepAttack> (State::attack, scale, out, i, d); break;
                case State::decay: i = fillStage<&VoiceEnvelope::stepDecay> (State::decay, scale, out, i, d); break;
                case State::release: i = fillStage<&VoiceEnvelope::stepRelease> (State::release, scale, out, i, d); break;
            }
        }
    }

    // Steps d values (d at least 1) and returns the last. audio thread
    float advance (int d) noexcept
    {
        int i = 0;
        while (i < d)
        {
            switch (state)
            {
                case State::idle: return 0.0f;
                case State::sustain: return value = parameters.sustain;
                case State::attack: i = fillStage<&VoiceEnvelope::stepAttack, false> (State::attack, 0.0f, nullptr, i, d); break;
                case State::decay: i = fillStage<&VoiceEnvelope::stepDecay, false> (State::decay, 0.0f, nullptr, i, d); break;
                case State::release: i = fillStage<&VoiceEnvelope::stepRelease, false> (State::release, 0.0f, nullptr, i, d); break;
            }
        }
        return value; // the stage that ended the piece left its last value
    }

private:
    static constexpr int wholePiece = 16; // the synthesiser's usual piece
    enum class State { idle, attack, decay, sustain, release };

    // Steps one stage from sample i while it lasts and the piece does, writing each
    // value times scale to out if `writes`; returns where it stopped.
    template <void (VoiceEnvelope::*step)() noexcept, bool writes = true>
    int fillStage (State stage, float scale, float* out, int i, int d) noexcept
    {
        for (; i < d && state == stage; ++i)
        {
            (this->*step)();
            if constexpr (writes)
                out[i] = value * scale;
        }
        return i;
    }

    void stepAttack() noexcept
    {
        value += attackRate;
        if (value >= 1.0f)
        {
            value = 1.0f;
            goToNextState();
        }
    }

    void stepDecay() noexcept
    {
        value -= decayRate;
        if (value <= parameters.sustain)
        {
            value = parameters.sustain;
            goToNextState();
        }
    }

    void stepRelease() noexcept
    {
        value -= releaseRate;
        if (value <= 0.0f)
            goToNextState();
    }

    void recalculateRates() noexcept
    {
        const auto rate = [this] (float distance, float seconds)
        { return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f; };
        attackRate = rate (1.0f, parameters.attack);
        decayRate = rate (1.0f - parameters.sustain, parameters.decay);
        releaseRate = rate (parameters.sustain, parameters.release);

        if ((state == State::attack && attackRate <= 0.0f)
            || (state == State::decay && (decayRate <= 0.0f || value <= parameters.sustain))
            || (state == State::release && releaseRate <= 0.0f))
            goToNextState();
    }

    void goToNextState() noexcept
    {
        if (state == State::attack)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay)
            state = State::sustain;
        else if (state == State::release)
            reset();
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float value = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
