// The tape mechanics that both Spool modes share: the transport's wow, flutter and
// tension drag, tape hiss, cubic reading of the tape, and the play-head gain of
// dropouts and the splice.
#include "engine/SpoolMechanicsInline.h"
#include "engine/SpoolMath.h"
#include "engine/effects/FastMath.h"
#include <algorithm>
#include <cmath>

using namespace spoolmath;





float Spool::playbackGain (double position, int channel, float damageAmount, float spliceAmount, float widthAmount) const noexcept // audio thread
{
    const int L = loopLength;
    float g = 1.0f;

    if (damageAmount > 0.0f)
    {
        const int i = std::clamp ((int) position, 0, L - 1);
        float v = damageAt ((double) i);
        if (channel == 1)
        {
            const int third = i + L / 3; // below 2 L, so one subtraction wraps it
            v += widthAmount * 0.5f * (damageAt ((double) (third >= L ? third - L : third)) - v);
        }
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

