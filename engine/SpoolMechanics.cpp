// The tape mechanics that both Spool modes share: the transport's wow, flutter and
// tension drag, tape hiss, cubic reading of the tape, and the play-head gain of
// dropouts and the splice.
#include "engine/Spool.h"
#include "engine/SpoolMath.h"
#include <algorithm>
#include <cmath>

using namespace spoolmath;

float Spool::flutterNoise (FlutterGenerator& g) noexcept // audio thread
{
    const float b1 = 2.0f * nextUniform() - 1.0f;
    const float b2 = 2.0f * nextUniform() - 1.0f;
    const float b3 = 2.0f * nextUniform() - 1.0f;

    g.drift1 = b1 + (g.drift1 - b1) * driftCoef;
    g.drift2 = b2 + (g.drift2 - b2) * driftCoef;

    g.phase1 += (driftNorm * 1.5 * g.drift1 + 7.3) / sampleRate;
    g.phase2 += (driftNorm * 1.5 * g.drift2 + 11.9) / sampleRate;
    g.phase1 -= std::floor (g.phase1);
    g.phase2 -= std::floor (g.phase2);

    g.jitter = b3 + (g.jitter - b3) * jitterCoef;
    const float j = clampf (g.jitter * jitterNorm, -3.0f, 3.0f);

    return 0.45f * std::sin ((float) (twoPi * g.phase1)) + 0.25f * std::sin ((float) (twoPi * g.phase2)) + 0.3f * j;
}

float Spool::tensionDrag (float x) noexcept // audio thread
{
    if (! tensionActive)
    {
        if (x <= 0.0f)
            return 0.0f;

        const float u = nextUniform();
        if (! (2.0 * x * x / sampleRate > u))
            return 0.0f;

        tensionActive = true;
        tensionPhase = 0.0f;
        tensionStep = (float) (1.0 / ((0.21 * nextUniform() + 0.04) * sampleRate));
        tensionDepth = (0.6f * nextUniform() + 0.2f) * x;
    }

    const float result = (1.0f - std::cos ((float) twoPi * tensionPhase)) * tensionDepth * 0.5f;
    tensionPhase += tensionStep;
    if (tensionPhase >= 1.0f)
        tensionActive = false;
    return result;
}

void Spool::hissNoise (float& nL, float& nR) noexcept // audio thread
{
    const float rawL = 2.0f * nextUniform() - 1.0f;
    hissState[0] = rawL + (hissState[0] - rawL) * hissCoef;
    const float rawR = 2.0f * nextUniform() - 1.0f;
    hissState[1] = rawR + (hissState[1] - rawR) * hissCoef;

    nL = 0.5f * hissState[0] + 0.5f * rawL;
    nR = nL + (0.5f * hissState[1] + 0.5f * rawR - nL) * widthNow;
}

float Spool::readTape (const std::vector<float>& tape, double x) const noexcept // audio thread
{
    const int L = loopLength;
    int i = (int) x;
    if (i >= L)
        i -= L;
    if (i < 0 || i >= L)
        i = 0;

    const float y0 = tape[(size_t) (i == 0 ? L - 1 : i - 1)];
    const float y1 = tape[(size_t) i];
    const float y2 = tape[(size_t) (i + 1 >= L ? i + 1 - L : i + 1)];
    const float y3 = tape[(size_t) (i + 2 >= L ? i + 2 - L : i + 2)];
    const float f = (float) (x - (double) (int64_t) x);

    return y1 + f * (0.5f * (y2 - y0) + f * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + f * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
}

float Spool::playbackGain (double position, int channel, float damageAmount, float spliceAmount, float widthAmount) const noexcept // audio thread
{
    const int L = loopLength;
    float g = 1.0f;

    if (damageAmount > 0.0f)
    {
        const int i = std::clamp ((int) position, 0, L - 1);
        float v = damageAt ((double) i);
        if (channel == 1)
            v += widthAmount * 0.5f * (damageAt ((double) ((i + L / 3) % L)) - v);
        g = 1.0f - v * damageAmount;
    }

    if (spliceAmount > 0.0f)
    {
        const double seamWindow = 0.002 * sampleRate;
        const double d = std::min (position, (double) L - position);
        if (d < seamWindow)
            g *= 1.0f - (float) (1.0 - d / seamWindow) * 0.7f * spliceAmount;
    }

    return g;
}

Spool::Transport Spool::moveTransport() noexcept // audio thread
{
    Transport t;
    speed.next (tSpeed);
    wowDepth.next (tWowDepth);
    flutterDepth.next (tFlutterDepth);

    const float ph = (float) wowPhase;
    t.wow = (0.25f * std::sin ((float) (2.0 * twoPi) * ph + 1.3f) + std::sin ((float) twoPi * ph)) * wowDepth.value;
    wowPhase += tWowInc;
    if (wowPhase >= 1.0)
        wowPhase -= 1.0;

    t.fA = flutterNoise (flutterA);
    t.fB = flutterNoise (flutterB);
    t.bump = tensionDrag (tTension);
    return t;
}
