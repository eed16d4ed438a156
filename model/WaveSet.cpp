#include "model/WaveSet.h"
#include <algorithm>
#include <cmath>

const std::array<float, (size_t) waveFrameSize>& cosineTable()
{
    static const auto table = []
    {
        std::array<float, (size_t) waveFrameSize> t {};
        for (int i = 0; i < waveFrameSize; ++i)
            t[(size_t) i] = (float) std::cos (2.0 * 3.14159265358979323846 * i / waveFrameSize);
        return t;
    }();
    return table;
}

namespace
{
constexpr int mask = waveFrameSize - 1;
constexpr int quarterBack = waveFrameSize * 3 / 4; // sin (x) = cos (x - pi / 2)
constexpr int highestHarmonicUsed = waveFrameSize / 4; // level 1 holds harmonics up to 512

// A spectrum or signal of 2048 complex points, real and imaginary parts kept apart so
// that the transform's inner loops run over contiguous memory.
struct Points
{
    std::array<double, (size_t) waveFrameSize> re {}, im {};
};

// The twiddles of every stage of the transform, read from the cosine table by index:
// the stage that joins halves of length h keeps cos and sin (2 pi k / 2h), k < h, at
// offset h - 1.
struct Twiddles
{
    std::array<double, (size_t) waveFrameSize> cos {}, sin {};
};

const Twiddles& twiddles()
{
    static const auto table = []
    {
        const auto& cosines = cosineTable();
        Twiddles t;
        for (int half = 1; half < waveFrameSize; half <<= 1)
        {
            const int stride = waveFrameSize / (2 * half);
            for (int k = 0; k < half; ++k)
            {
                const int index = (k * stride) & mask;
                t.cos[(size_t) (half - 1 + k)] = cosines[(size_t) index];
                t.sin[(size_t) (half - 1 + k)] = cosines[(size_t) ((index + quarterBack) & mask)];
            }
        }
        return t;
    }();
    return table;
}

// In-place radix-2 transform of 2048 points; sign -1 is the forward transform, +1 the
// inverse (unscaled).
void transform (Points& data, int sign)
{
    for (int i = 1, j = 0; i < waveFrameSize; ++i)
    {
        int bit = waveFrameSize >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (data.re[(size_t) i], data.re[(size_t) j]);
            std::swap (data.im[(size_t) i], data.im[(size_t) j]);
        }
    }

    const auto& t = twiddles();
    const double s = sign;

    for (int half = 1; half < waveFrameSize; half <<= 1)
    {
        const double* wr = t.cos.data() + half - 1;
        const double* wi = t.sin.data() + half - 1;

        for (int start = 0; start < waveFrameSize; start += 2 * half)
        {
            double* ar = data.re.data() + start;
            double* ai = data.im.data() + start;
            double* br = ar + half;
            double* bi = ai + half;

            for (int k = 0; k < half; ++k)
            {
                const double c = wr[k], sn = s * wi[k];
                const double tr = br[k] * c - bi[k] * sn;
                const double ti = br[k] * sn + bi[k] * c;
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
}

// Puts harmonics 1 to `highest` (cosine parts a, sine parts b) into a Hermitian spectrum
// whose inverse transform, divided by 2048, is their sum; into the real part of `points`
// (the first signal) or the imaginary part (the second: the spectrum times i).
void addHarmonics (Points& points, const float* a, const float* b, int highest, bool asSecond)
{
    const double scale = 0.5 * waveFrameSize;

    for (int k = 1; k <= highest; ++k)
    {
        const double ak = a[k], bk = b[k];
        if (std::abs (ak) < 1.0e-7 && std::abs (bk) < 1.0e-7)
            continue; // negligible: left out, as if never added

        const double cr = scale * ak, ci = -scale * bk; // c = N/2 (a - ib), at -k its conjugate
        const auto up = (size_t) k, down = (size_t) (waveFrameSize - k);

        if (! asSecond)
        {
            points.re[up] += cr;
            points.im[up] += ci;
            points.re[down] += cr;
            points.im[down] -= ci;
        }
        else
        {
            // i * c and i * conj (c)
            points.re[up] -= ci;
            points.im[up] += cr;
            points.re[down] += ci;
            points.im[down] += cr;
        }
    }
}
} // namespace

std::shared_ptr<const WaveSet> bandLimitFrame (const WaveFrame& frame)
{
    auto set = std::make_shared<WaveSet>();

    double sum = 0.0;
    for (float s : frame)
        sum += s;
    const float mean = (float) (sum / waveFrameSize);

    // The harmonic coefficients a_k = (2/N) sum x cos, b_k = (2/N) sum x sin, from one
    // forward transform; only harmonics up to 512 are ever used.
    Points points;
    std::copy (frame.begin(), frame.end(), points.re.begin());
    transform (points, -1);

    std::array<float, highestHarmonicUsed + 1> a {}, b {};
    for (int k = 1; k <= highestHarmonicUsed; ++k)
    {
        a[(size_t) k] = (float) (2.0 / waveFrameSize * points.re[(size_t) k]);
        b[(size_t) k] = (float) (-2.0 / waveFrameSize * points.im[(size_t) k]);
    }

    set->levels[0] = frame;

    // Each level n is the mean plus harmonics 1 to 1024 >> n. Both levels of a pair are
    // real signals, so one inverse transform of (first + i * second) gives the first
    // level in its real part and the second in its imaginary part.
    for (int n = 1; n < waveSetLevelCount; n += 2)
    {
        const bool hasSecond = n + 1 < waveSetLevelCount;
        Points pair;
        addHarmonics (pair, a.data(), b.data(), (waveFrameSize / 2) >> n, false);
        if (hasSecond)
            addHarmonics (pair, a.data(), b.data(), (waveFrameSize / 2) >> (n + 1), true);
        transform (pair, +1);

        auto& first = set->levels[(size_t) n];
        for (int j = 0; j < waveFrameSize; ++j)
            first[(size_t) j] = (float) (mean + pair.re[(size_t) j] / waveFrameSize);

        if (hasSecond)
        {
            auto& second = set->levels[(size_t) n + 1];
            for (int j = 0; j < waveFrameSize; ++j)
                second[(size_t) j] = (float) (mean + pair.im[(size_t) j] / waveFrameSize);
        }
    }

    return set;
}

// Audio thread.
int waveMipLevel (double frequencyHz, double sampleRate) noexcept
{
    const double harmonicsThatFit = 0.5 * sampleRate / std::max (frequencyHz, 0.001);

    if (! (harmonicsThatFit > 0.0))
        return waveSetLevelCount - 1; // no usable rate: the fewest harmonics, never aliasing

    if (harmonicsThatFit >= 1024.0)
        return 0; // every harmonic of the frame fits: the frame itself

    const double level = std::ceil (std::log2 (1024.0 / harmonicsThatFit));
    return (int) std::clamp (level, 0.0, 10.0);
}
