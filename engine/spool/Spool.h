#pragma once
#include "engine/spool/SpoolDraws.h"
#include "engine/spool/SpoolParams.h"
#include "engine/effects/StereoMath.h"
#include <juce_core/juce_core.h>
#include <array>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The tape-machine effect of an effect chain. It records the incoming stereo sound onto
// two circular tapes and plays it back either cut into slices (chop mode) or as a loop of
// tape with a record head and a play head (tape-loop mode).
//
// The tapes are built off the audio thread under tapeLock and published through `tapes`;
// the rendering thread never takes the lock and passes sound unchanged while no tape
// exists.
class Spool
{
public:
    static constexpr int overviewBins = 512;
    static constexpr int maxDamageSpots = 24;

    struct TapeBlock
    {
        std::vector<float> left, right;
    };

    // A value that moves toward its target per sample: value = target + (value - target) * coefficient.
    struct SmoothedValue
    {
        float value = 0.0f, coefficient = 0.0f;
        float next (float target) noexcept { value = target + (value - target) * coefficient; return value; }

        // Whether a step toward the target leaves the value as it is, bit for bit; then
        // every later step does too, and the per-sample steps can be skipped.
        bool restsAt (float target) const noexcept
        {
            const float moved = target + (value - target) * coefficient;
            return std::memcmp (&moved, &value, sizeof (float)) == 0;
        }
    };

    struct FlutterGenerator
    {
        double phase1 = 0.0, phase2 = 0.0;
        float drift1 = 0.0f, drift2 = 0.0f, jitter = 0.0f;
    };

    struct DamageSpot
    {
        double position = 0.0;
        float halfWidth = 1.0f, depth = 0.0f;
    };

    Spool();
    ~Spool();

    Spool (const Spool&) = delete;
    Spool& operator= (const Spool&) = delete;

    // Sample-rate setup: new capacity, existing tapes resized and wiped, state reset.
    // Takes tapeLock; runs only while no block of this Spool is rendered.
    void prepare (double rate);

    // Builds the tapes when they do not exist yet (message thread or engine prepare).
    void ensureTape();

    // Clears the Spool's state (part of prepare).
    void reset() noexcept;

    // reset(), with the random source back at its starting value first, so that the
    // damage map and every later random decision come out as from a new Spool.
    void resetToStart() noexcept;

    // One block, in place (audio thread).
    void process (float* left, float* right, int numSamples, const SpoolParams& params,
                  int clearCount, int reseedCount) noexcept;

    // Whether the tapes have been published.
    bool hasTape() const noexcept { return tapes.load (std::memory_order_acquire) != nullptr; }

    // Tape actions and the damage map (rendering thread).
    void reseedDamage() noexcept;
    float damageAt (double position) const noexcept;
    void clearTape() noexcept;
    void stepTransition() noexcept;
    void rebuildDamageOverview() noexcept;
    void markOverview (int64_t position, float left, float right) noexcept;
    float nextUniform() noexcept;

    // Tape mechanics shared by both modes (rendering thread).
    float flutterStep (FlutterGenerator& g) noexcept;
    float tensionDrag (float tension, double threshold) noexcept;
    void hissNoise (float& nL, float& nR) noexcept;
    float readTape (const std::vector<float>& tape, double position) const noexcept;
    float readTape (const float* tape, double position) const noexcept;
    float playbackGain (double position, int channel, float damage, float splice, float width) const noexcept;

    // Whether the chop works out every wow and flutter sine on every sample instead of
    // once a control period: the slower form that tests compare the sound with.
    void setPerSampleTransport (bool everySample) noexcept { perSampleTransport = everySample; }

    // For the tape view and tests (read without a lock on the message thread).
    float getLevelOverview (int bin) const noexcept { return levelOverview[(size_t) bin].load (std::memory_order_relaxed); }
    float getDamageOverview (int bin) const noexcept { return damageOverview[(size_t) bin].load (std::memory_order_relaxed); }
    float getViewRecordHead() const noexcept { return viewRecordHead.load (std::memory_order_relaxed); }
    float getViewPlayHead() const noexcept { return viewPlayHead.load (std::memory_order_relaxed); }
    float getViewLoopSeconds() const noexcept { return viewLoopSeconds.load (std::memory_order_relaxed); }
    int getLoopLength() const noexcept { return loopLength; }
    int getCapacity() const noexcept { return capacity; }
    int getMode() const noexcept { return mode; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getDamageSpotCount() const noexcept { return damageCount; }
    double getPlayPosition() const noexcept { return playPos; }
    const DamageSpot& getDamageSpot (int i) const noexcept { return damageSpots[(size_t) i]; }
    const TapeBlock* getTapes() const noexcept { return tapes.load (std::memory_order_acquire); }

private:
    struct ChopEvent
    {
        bool on = false;
        double sourceStart = 0.0, sourceLength = 1.0;
        int divisions = 1, slicesLeft = 0;
        bool reverse = false;
        double octaveRate = 1.0;
        double position = 0.0, readOffset = 0.0;
    };

    struct Transport
    {
        float wow = 0.0f, fA = 0.0f, fB = 0.0f, bump = 0.0f;
    };

    // The wow and flutter within one control period of transportPeriod samples: the
    // period's sines and cosines, then per sample the exact phase offsets since its start
    // (the drifts summed as the per-sample steps would add them) and a short Taylor
    // series, which keeps the tape's read position within far less than a hundredth of
    // a sample of evaluating every sine on every sample.
    static constexpr int transportPeriod = 32;
    struct TransportRun
    {
        StereoFloat sines {}, cosines {};       // flutter tones A1, A2, B1, B2 at the period's start
        StereoFloat wowSines {}, wowCosines {}; // the wow's two tones
        StereoFloat drift {}, driftSum {};      // the four tones' drifts, and their sums over the period
        StereoFloat jitter {};                  // A, B
        int steps = 0;
    };

    // Each mode returns the number of samples it processed: fewer than asked when a mode
    // switch took effect inside the block, so the rest goes to the new mode.
    int processTapeLoop (TapeBlock& t, float* left, float* right, int numSamples, const SpoolParams& params) noexcept;
    int processChop (TapeBlock& t, float* left, float* right, int numSamples, const SpoolParams& params) noexcept;
    void writeTape (TapeBlock& t, double oldPos, double newPos, float inL, float inR) noexcept;
    void chooseSlice (double sliceLength, double window) noexcept;
    float warpSpeed (bool wanted) noexcept;
    // With `resting` every smoothed value is known to sit at its target for the whole
    // block (see smoothingAtRest), so the steps toward the targets are left out.
    template <bool resting>
    Transport moveTransport() noexcept; // every sine on every sample
    void beginTransportRun (TransportRun& run) noexcept;
    void endTransportRun (TransportRun& run) noexcept;
    template <bool resting>
    Transport stepTransportRun (TransportRun& run) noexcept;
    float dropoutGain (float damage, double threshold) noexcept;
    void resetChopState (bool full) noexcept;
    void rebuildLevelOverview() noexcept;
    void storeLevelOverviewAll (float value) noexcept;
    float damageNear (double position) const noexcept; // damageAt, inlined into the modes

    // Overview for the tape view.
    std::array<std::atomic<float>, overviewBins> levelOverview;
    std::array<std::atomic<float>, overviewBins> damageOverview;
    std::atomic<float> viewRecordHead { 0.0f }, viewPlayHead { 0.0f }, viewLoopSeconds { 2.0f };

    std::unique_ptr<TapeBlock> tapeOwner;
    std::atomic<TapeBlock*> tapes { nullptr };
    juce::SpinLock tapeLock;

    double sampleRate = 48000.0;
    double inverseRate = 1.0 / 48000.0;
    int capacity = 0;
    int loopLength = 0;
    double recordPos = 0.0, playPos = 0.0;
    float lastInput[2] = { 0.0f, 0.0f };

    SmoothedValue speed, inputGain, feedback, wowDepth, flutterDepth, gap, width, mix, outputGain, damage, splice, hiss;
    float coef20ms = 0.0f, coef150ms = 0.0f;
    double wowPhase = 0.0;
    FlutterGenerator flutterA, flutterB;
    float jitterCoef = 0.0f, jitterNorm = 1.0f, driftCoef = 0.0f, driftNorm = 1.0f;

    bool tensionActive = false;
    float tensionPhase = 0.0f, tensionStep = 0.0f, tensionDepth = 0.0f;

    float wearLowCoef = 0.0f, wearHighCoef = 0.0f;
    float driveGain = 1.0f, driveBias = 0.0f, driveBiasTanh = 0.0f, driveNorm = 1.0f;
    float feedbackNow = 0.0f, inputGainNow = 0.0f, hissNow = 0.0f, widthNow = 0.0f;

    float wearLp[2] = { 0, 0 }, wearHp[2] = { 0, 0 }, wearPrevLp[2] = { 0, 0 };
    float hissCoef = 0.0f, hissState[2] = { 0, 0 };

    bool recordFilterOn = false;
    float rfB0 = 1, rfB1 = 0, rfB2 = 0, rfA1 = 0, rfA2 = 0;
    float rfZ1[2] = { 0, 0 }, rfZ2[2] = { 0, 0 };

    // Every random decision and noise value, in one sequence. Chop mode makes room for a
    // stretch's draws before it takes them, tape-loop mode for a sample's (and for each
    // tape position written). A chop sample takes at most 25: 9 for a slice's choice, 2
    // for the swoop, 6 for the flutter, 3 for a drag, 3 for a dropout and 2 for the hiss;
    // a tape-loop sample at most 11 besides its written positions (flutter, drag, hiss).
    // A new draw in either mode must stay within these.
    static constexpr int chopDrawsPerSample = 32, tapeLoopDrawsPerSample = 16;
    SpoolDraws random;
    double tensionThreshold = 0.0; // this block's chance of a drag starting, per sample
    bool perSampleTransport = false;
    std::array<DamageSpot, maxDamageSpots> damageSpots {};
    int damageCount = 0;

    // Which spots reach into each stretch of the tape (one bit per spot), so that finding
    // the damage at a position looks only at the spots nearby.
    static constexpr int damageRegions = 1024;
    std::array<uint32_t, damageRegions> damageRegionSpots {};
    double damageRegionLength = 1.0, damageRegionScale = 1.0;

    int seenClear = 0, seenReseed = 0;
    bool countsSeen = false;
    float lastLengthSetting = -1.0f;
    int stableSamples = 0;
    int transition = 0;
    int pendingLength = 0;
    float fadeGain = 1.0f, fadeStep = 0.0f;
    int overviewBin = -1;
    float overviewPeak = 0.0f;
    int64_t overviewBinFirst = 0, overviewBinEnd = 0; // the positions of overviewBin
    int overviewBinLoop = 0;                          // for this loop length
    int mode = -1;
    int pendingMode = 0;
    int targetLength = 0;
    bool blownUp = false;
    bool smoothingAtRest = false; // this block, every smoothed value rests at its target
    float crossfadeMix = -1.0f, crossfadeDry = 1.0f, crossfadeWet = 0.0f;

    // Targets of the block: speed, input gain, feedback, wow depth, flutter depth, gap,
    // width, mix, output gain, damage, splice, hiss, tension, wow increment, warp.
    float tSpeed = 1, tInputGain = 1, tFeedback = 0, tWowDepth = 0, tFlutterDepth = 0, tGap = 1, tWidth = 0,
          tMix = 0, tOutputGain = 1, tDamage = 0, tSplice = 0, tHiss = 0, tTension = 0, tWowInc = 0, tWarp = 0;

    // Chop state.
    int writeIndex = 0;
    double beatClock = 0.0;
    double sliceCountdown = 0.0;
    int sliceNumber = -1;
    ChopEvent event;
    bool frozen = false;
    int frozenIndex = 0;
    int holdCounter = 0;
    double readLag = 0.0;
    bool lagStarted = false;
    float eventFade = 0.0f;
    float swoopFrom = 0.0f, swoopTo = 0.0f, swoopPhase = 1.0f, swoopStep = 0.0f;
    float driveAmount = 0.0f;
    float chanceNow = 0.0f, repeatsNow = 0.0f, reverseNow = 0.0f, octaveNow = 0.0f, shuffleNow = 0.0f; // this block's chop choices
    SmoothedValue warp;
    double viewReadPosition = 0.0;
    float readLp[2] = { 0, 0 }, readHp[2] = { 0, 0 }, readPrevLp[2] = { 0, 0 };
    bool dropoutActive = false;
    float dropoutPhase = 0.0f, dropoutStep = 0.0f, dropoutDepth = 0.0f;
};
