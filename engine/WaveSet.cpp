#include "engine/WaveSet.h"
#include <algorithm>
#include <cmath>
#include <complex>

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

using Complex = std::complex<double>;
using Spectrum = std::array<Complex, (size_t) waveFrameSize>;

// In-place radix-2 transform of 2048 points, its twiddles read from the cosine table by
// index. sign -1 is the forward transform, +1 the inverse (unscaled).
void transform (Spectrum& data, int sign)
{
    const auto& cosines = cosineTable();

    for (int i = 1, j = 0; i < waveFrameSize; ++i)
    {
        int bit = waveFrameSize >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[(size_t) i], data[(size_t) j]);
    }

    for (int length = 2; length <= waveFrameSize; length <<= 1)
    {
        const int half = length >> 1;
        const int stride = waveFrameSize / length;

        for (int k = 0; k < half; ++k)
        {
            const int index = (k * stride) & mask;
            const Complex twiddle ((double) cosines[(size_t) index],
                                   sign * (double) cosines[(size_t) ((index + quarterBack) & mask)]);

            for (int start = 0; start < waveFrameSize; start += length)
            {
                auto& a = data[(size_t) (start + k)];
                auto& b = data[(size_t) (start + k + half)];
                const Complex t = b * twiddle;
                b = a - t;
                a += t;
            }
        }
    }
}

// Puts harmonics 1 to `highest` (cosine part a, sine part b) into a Hermitian spectrum
// scaled so that the inverse transform divided by 2048 gives their sum, and adds it,
// multiplied by `factor` (1 or i), into `spectrum`.
void addHarmonics (Spectrum& spectrum, const float* a, const float* b, int highest, Complex factor)
{
    const double scale = 0.5 * waveFrameSize;

    for (int k = 1; k <= highest; ++k)
    {
        const double ak = a[k], bk = b[k];
        if (std::abs (ak) < 1.0e-7 && std::abs (bk) < 1.0e-7)
            continue; // negligible: left out, as if never added

        const Complex c (scale * ak, -scale * bk);
        spectrum[(size_t) k] += factor * c;
        spectrum[(size_t) (waveFrameSize - k)] += factor * std::conj (c);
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
    Spectrum spectrum {};
    for (int j = 0; j < waveFrameSize; ++j)
        spectrum[(size_t) j] = Complex (frame[(size_t) j], 0.0);
    transform (spectrum, -1);

    std::array<float, highestHarmonicUsed + 1> a {}, b {};
    for (int k = 1; k <= highestHarmonicUsed; ++k)
    {
        a[(size_t) k] = (float) (2.0 / waveFrameSize * spectrum[(size_t) k].real());
        b[(size_t) k] = (float) (-2.0 / waveFrameSize * spectrum[(size_t) k].imag());
    }

    set->levels[0] = frame;

    // Each level n is the mean plus harmonics 1 to 1024 >> n. Both spectra of a pair of
    // levels are real signals, so one inverse transform of (first + i * second) gives the
    // first level in its real part and the second in its imaginary part.
    for (int n = 1; n < waveSetLevelCount; n += 2)
    {
        Spectrum pair {};
        addHarmonics (pair, a.data(), b.data(), (waveFrameSize / 2) >> n, Complex (1.0, 0.0));
        if (n + 1 < waveSetLevelCount)
            addHarmonics (pair, a.data(), b.data(), (waveFrameSize / 2) >> (n + 1), Complex (0.0, 1.0));
        transform (pair, +1);

        auto& first = set->levels[(size_t) n];
        for (int j = 0; j < waveFrameSize; ++j)
            first[(size_t) j] = (float) (mean + pair[(size_t) j].real() / waveFrameSize);

        if (n + 1 < waveSetLevelCount)
        {
            auto& second = set->levels[(size_t) n + 1];
            for (int j = 0; j < waveFrameSize; ++j)
                second[(size_t) j] = (float) (mean + pair[(size_t) j].imag() / waveFrameSize);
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
