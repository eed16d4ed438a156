#include "files/LayerJson.h"
#include "engine/synth/DrumKit.h"
#include "engine/mix/Layer.h"
#include "engine/synth/WaveFrames.h"
#include "model/SoundFileReader.h"
#include "model/FileInFolder.h"
#include "model/LayerParamKeys.h"
#include "model/SettingRanges.h"
#include "files/PluginSongState.h"
#include "files/ProjectFile.h"
#include <cmath>
#include "model/ParallelFor.h"

namespace
{
const DrumEdit neutralDrumEdit {};

// The framework's six-bit alphabet of its memory-block text form. Bits are taken from the
// bytes lowest bit first, six to a character.
constexpr const char* blockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

const std::array<int8_t, 256>& blockAlphabetValues()
{
    static const auto table = []
    {
        std::array<int8_t, 256> t;
        t.fill (-1);
        for (int i = 0; i < 64; ++i)
            t[(size_t) (unsigned char) blockAlphabet[i]] = (int8_t) i;
        return t;
    }();
    return table;
}

// The same text as juce::MemoryBlock::toBase64Encoding, made without going bit by bit.
juce::String memoryBlockText (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const size_t size = block.getSize();
    const size_t numChars = (size * 8 + 5) / 6;

    std::string text = std::to_string (size);
    text += '.';
    text.reserve (text.size() + numChars);

    for (size_t i = 0; i < size; i += 3)
    {
        juce::uint32 bits = bytes[i];
        if (i + 1 < size) bits |= (juce::uint32) bytes[i + 1] << 8;
        if (i + 2 < size) bits |= (juce::uint32) bytes[i + 2] << 16;
        const size_t charsHere = juce::jmin ((size_t) 4, numChars - (i / 3) * 4);
        for (size_t c = 0; c < charsHere; ++c)
            text += blockAlphabet[(bits >> (6 * c)) & 63];
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Reads the memory-block text form. Unlike the framework's reader, it refuses a text whose
// characters do not hold exactly its byte count (truncated, padded, or a negative or absurd
// count), which the framework would size its block from and fill up with zeros.
bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& block)
{
    const char* utf8 = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();
    const char* dot = static_cast<const char*> (std::memchr (utf8, '.', length));
    if (dot == nullptr || dot == utf8 || dot - utf8 > 12)
        return false;

    juce::uint64 size = 0;
    for (const char* p = utf8; p < dot; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        size = size * 10 + (juce::uint64) (*p - '0');
    }

    const auto* chars = reinterpret_cast<const unsigned char*> (dot + 1);
    const size_t numChars = length - (size_t) (dot + 1 - utf8);
    if ((size * 8 + 5) / 6 != numChars)
        return false;

    const auto& values = blockAlphabetValues();
    juce::MemoryBlock result ((size_t) size, true);
    auto* bytes = static_cast<juce::uint8*> (result.getData());

    for (size_t i = 0; i < numChars; i += 4)
    {
        juce::uint32 bits = 0;
        const size_t charsHere = juce::jmin ((size_t) 4, numChars - i);
        for (size_t c = 0; c < charsHere; ++c)
        {
            const int v = values[chars[i + c]];
            if (v < 0)
                return false;
            bits |= (juce::uint32) v << (6 * c);
        }
        const size_t byte = (i / 4) * 3;
        for (size_t b = 0; b < 3 && byte + b < size; ++b)
            bytes[byte + b] = (juce::uint8) (bits >> (8 * b));
    }

    block = std::move (result);
    return true;
}

bool sameBits (float a, float b) noexcept { return a == b; }

bool isNeutral (const DrumEdit& e) noexcept
{
    return sameBits (e.pitch, 0.0f) && sameBits (e.decay, 1.0f) && sameBits (e.tone, 1.0f)
        && sameBits (e.noise, 1.0f) && sameBits (e.brightness, 0.0f);
}

// Floats in little-endian byte order, as the files keep them.
juce::MemoryBlock floatsToBlock (const float* data, size_t count)
{
    juce::MemoryBlock block (count * 4, false);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, data + i, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + 4 * i, &bits, 4);
    }
    return block;
}

void blockToFloats (const juce::MemoryBlock& block, float* data, size_t count)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, bytes + 4 * i, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (data + i, &bits, 4);
    }
}

// The wavetable of these frames, as makeWaveFrames builds it, with the frames band-limited on
// several cores at once: opening a project band-limits up to 512 frames.
void publishWaveFrames (WaveFrameHolder& holder, std::vector<WaveFrame> frames)
{
    WaveFrames table;
    table.sets.resize (frames.size());
    parallelFor (frames.size(), 4, [&] (size_t i) { table.sets[i] = bandLimitFrame (frames[i]); });

    table.frames = std::move (frames);
    holder.publish (std::make_shared<WaveFrames> (std::move (table)));
}

double finiteOr (const juce::var& v, double fallback)
{
    const double d = (double) v;
    return std::isfinite (d) ? d : fallback;
}

int intOf (const juce::var& v, int fallback = 0)
{
    // Integers from the file: numbers beyond the int range or not finite give the fallback.
    if (v.isInt() || v.isBool())
        return (int) v;
    const double d = (double) v;
    if (! std::isfinite (d) || d < -2147483648.0 || d > 2147483647.0)
        return fallback;
    return (int) v;
}

juce::var sampleToJson (const SampleData& sample)
{
    auto* object = new juce::DynamicObject();
    const auto frames = (size_t) sample.buffer.getNumSamples();
    object->setProperty ("data", memoryBlockText (floatsToBlock (sample.buffer.getReadPointer (0), frames)));
    object->setProperty ("sampleRate", sample.sampleRate);
    object->setProperty ("rootHz", sample.rootHz);
    object->setProperty ("name", sample.name);

    if (sample.hasLoop())
    {
        object->setProperty ("loopStart", (int) sample.loopStart);
        object->setProperty ("loopEnd", (int) sample.loopEnd);
    }

    if (! sample.slices.empty())
    {
        juce::Array<juce::var> slices;
        for (auto s : sample.slices)
            slices.add ((int) s);
        object->setProperty ("slices", slices);
    }

    return juce::var (object);
}

// The voice playing a sample steps through it by its rate divided by its root frequency, so a
// missing, zero, negative or vanishingly small root (or rate) from a file would send it past
// the sample's ends on the first note. Such a root is taken as middle C, the usual root, and
// such a rate as 48000 Hz.
double playableRootHz (double hz) { return hz >= 1.0 && hz <= 100000.0 ? hz : SampleData().rootHz; }
double playableSampleRate (double rate) { return rate >= 1000.0 && rate <= 768000.0 ? rate : SampleData().sampleRate; }

// The sample a "sample" object gives, or null when it gives none (the layer keeps its own).
std::shared_ptr<SampleData> sampleFromJson (const juce::var& object, const juce::File& baseFolder)
{
    const double rootHz = playableRootHz (finiteOr (object.getProperty ("rootHz", 0.0), 0.0));

    if (object.hasProperty ("file"))
    {
        // Only a sound inside the folder of the file being read, as for clips: a received
        // project must not take, and embed in its next save, a sound from elsewhere.
        const auto path = fileInFolder (baseFolder, object.getProperty ("file", {}).toString());
        if (path == juce::File())
            return nullptr;
        auto sample = loadSampleFile (path.getFullPathName(), rootHz);
        if (sample != nullptr)
        {
            sample->loopStart = intOf (object.getProperty ("loopStart", 0));
            sample->loopEnd = intOf (object.getProperty ("loopEnd", 0));
        }
        return sample;
    }

    juce::MemoryBlock block;
    if (! decodeBase64Block (object.getProperty ("data", {}).toString(), block) || block.getSize() < 16)
        return nullptr;

    const int frames = (int) juce::jmin ((size_t) std::numeric_limits<int>::max(), block.getSize() / 4);
    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, frames);
    blockToFloats (block, sample->buffer.getWritePointer (0), (size_t) frames);
    sample->sampleRate = playableSampleRate (finiteOr (object.getProperty ("sampleRate", 0.0), 0.0));
    sample->rootHz = rootHz;
    sample->name = object.getProperty ("name", {}).toString();
    sample->loopStart = intOf (object.getProperty ("loopStart", 0));
    sample->loopEnd = intOf (object.getProperty ("loopEnd", 0));

    if (auto* slices = object.getProperty ("slices", {}).getArray())
        for (const auto& s : *slices)
        {
            const double position = finiteOr (s, -1.0);
            if (position >= 0.0 && position <= (double) (frames - 1))
                sample->slices.push_back ((int32_t) intOf (s, -1));
        }

    return sample;
}
} // namespace

bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& block)
{
    if (decodeMemoryBlockText (text, block))
        return true;

    block.reset();
    juce::MemoryOutputStream out (block, false);
    return juce::Base64::convertFromBase64 (out, text);
}

juce::String encodeWaveFrame (const WaveFrame& frame)
{
    return memoryBlockText (floatsToBlock (frame.data(), frame.size()));
}

bool decodeWaveFrame (const juce::String& text, WaveFrame& frame)
{
    juce::MemoryBlock block;
    if (! decodeBase64Block (text, block) || block.getSize() != frame.size() * 4)
        return false;
    blockToFloats (block, frame.data(), frame.size());
    return true;
}

std::shared_ptr<SampleData> loadSampleFile (const juce::String& path, double rootHz)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;

    const juce::File file (path);
    SoundFileFailure failure;
    auto sound = readSoundFile (file, { SoundChannels::mixedToOne, 30.0 }, failure);
    if (! sound || sound->buffer.getNumSamples() < 4)
        return nullptr;

    auto sample = std::make_shared<SampleData>();
    sample->buffer = std::move (sound->buffer);
    sample->sampleRate = sound->sampleRate;
    sample->rootHz = rootHz;
    sample->name = file.getFileNameWithoutExtension();
    return sample;
}

juce::var writeLayerSound (const Layer& layer)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", layer.name);

    auto* values = new juce::DynamicObject();
    values->getProperties() = layerParamsToVar (layer);
    object->setProperty ("values", juce::var (values));

    juce::Array<juce::var> frames;
    if (auto current = layer.frames.load())
        for (const auto& frame : current->frames)
            frames.add (encodeWaveFrame (frame));
    object->setProperty ("frames", frames);

    juce::Array<juce::var> drumEdits;
    for (int key = 0; key < 128; ++key)
    {
        const auto& e = layer.drumEdits[(size_t) key];
        if (! isNeutral (e))
            drumEdits.add (juce::Array<juce::var> { key, (double) e.pitch, (double) e.decay, (double) e.tone,
                                                    (double) e.noise, (double) e.brightness });
    }
    if (! drumEdits.isEmpty())
        object->setProperty ("drumEdits", drumEdits);

    if (auto sample = layer.sample.load(); sample != nullptr && sample->buffer.getNumChannels() > 0
                                                     && sample->buffer.getNumSamples() > 0)
        object->setProperty ("sample", sampleToJson (*sample));

    if (auto instrument = pluginSlotToSong (layer.instrument); ! instrument.isVoid())
        object->setProperty ("instrumentPlugin", instrument);

    juce::Array<juce::var> effects;
    bool anyEffect = false;
    for (const auto& slot : layer.effectSlots)
    {
        effects.add (pluginSlotToSong (slot));
        anyEffect = anyEffect || ! effects.getLast().isVoid();
    }
    if (anyEffect)
        object->setProperty ("pluginEffects", effects);

    return juce::var (object);
}

void readLayerSound (const juce::var& object, Layer& layer, const juce::File& baseFolder)
{
    if (object.hasProperty ("name"))
        layer.name = object.getProperty ("name", {}).toString();

    if (auto* values = object.getProperty ("values", {}).getDynamicObject())
        layerParamsFromVar (layer, values->getProperties());

    // Frames: at most the wavetable's 32 are taken, so a huge array costs no more.
    std::vector<WaveFrame> frames;
    const auto takeFrame = [&frames] (const juce::var& text)
    {
        WaveFrame frame;
        if (text.isString() && decodeWaveFrame (text.toString(), frame))
            frames.push_back (frame);
    };

    if (auto* texts = object.getProperty ("frames", {}).getArray())
        for (const auto& text : *texts)
        {
            if (frames.size() >= (size_t) maxWaveFrames)
                break;
            takeFrame (text);
        }
    if (frames.empty())
        takeFrame (object.getProperty ("wave", {}));
    if (! frames.empty())
        publishWaveFrames (layer.frames, std::move (frames));

    layer.drumEdits.fill (neutralDrumEdit);
    if (auto* edits = object.getProperty ("drumEdits", {}).getArray())
        for (const auto& entry : *edits)
        {
            auto* values = entry.getArray();
            if (values == nullptr || values->size() < 6)
                continue;
            const int key = intOf (values->getReference (0), -1);
            if (key < 0 || key > 127)
                continue;
            auto& e = layer.drumEdits[(size_t) key];
            // Held within the drum kit editor's ranges: a huge pitch or decay from a damaged
            // file would make a piece of infinite frequency or one that never ends.
            const auto edit = [values] (int index, const SettingRange& range)
            {
                return (float) heldInRange (range, (double) values->getReference (index));
            };
            e.pitch = edit (1, drumPitchRange);
            e.decay = edit (2, drumDecayRange);
            e.tone = edit (3, drumLevelRange);
            e.noise = edit (4, drumLevelRange);
            e.brightness = edit (5, drumBrightnessRange);
        }
    buildDrumKit (layer.synth, layer.drumKit.load(), layer.drumEdits);

    const auto sampleObject = object.getProperty ("sample", {});
    if (! sampleObject.isObject())
        layer.sample.publish (nullptr);
    else if (auto sample = sampleFromJson (sampleObject, baseFolder))
        layer.sample.publish (std::move (sample));

    readLayerPlugins (object, layer, &missingPlugins());
}

void readLayerPlugins (const juce::var& object, Layer& layer, juce::StringArray* problems)
{
    restorePluginSlotFromSong (layer.instrument, object.getProperty ("instrumentPlugin", {}), problems);

    const auto* effects = object.getProperty ("pluginEffects", {}).getArray();
    for (int i = 0; i < 4; ++i)
    {
        const juce::var entry = effects != nullptr && i < effects->size() ? effects->getReference (i) : juce::var();
        restorePluginSlotFromSong (layer.effectSlots[i], entry, problems);
    }
}
