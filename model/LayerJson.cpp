/*
 * Turns a layer's sound into a JSON value and back: name, keyed settings, wavetable frames, drum
 * edits, sample and plugin slots. Frames and samples travel as Base64 text of little-endian
 * floats, so both directions meet in floatsToBlock and blockToFloats. writeLayerSound leaves out
 * neutral drum edits and a missing sample. When readLayerSound finds a part absent, it keeps the
 * layer's name, settings and frames but resets the drum edits and removes the sample. Its steps
 * have an order: the drum kit is built from settings and edits that must already be in place.
 */
#include "model/LayerJson.h"
#include "engine/DrumKit.h"
#include "engine/Layer.h"
#include "engine/WaveFrames.h"
#include "model/LayerParamKeys.h"
#include "model/PluginSongState.h"
#include "model/ProjectFile.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace
{
const DrumEdit neutralDrumEdit {};

// An ordinary == on the values, so minus zero equals zero and NaN equals nothing, itself included.
bool sameBits (float a, float b) noexcept { return a == b; }

// An edit that passes is left out of the file and comes back as neutralDrumEdit, so these numbers
// and the defaults of DrumEdit must agree.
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
        // memcpy moves the bits without breaking the aliasing rules; 1.0f becomes the bytes 00 00
        // 80 3F on every machine.
        std::memcpy (&bits, data + i, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + 4 * i, &bits, 4);
    }
    return block;
}

// The block must hold at least count * 4 bytes. Nothing is checked here, so callers derive count
// from the block's size or compare the two first.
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

// The fallback serves only for infinities and NaN. A void value or text without a number converts
// to 0.0, which is finite and is returned as it is.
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
    // The range is checked on the double because converting one outside it to int is undefined:
    // 3000000000.0 gives the fallback, while 12.7 passes and is cut to 12.
    if (! std::isfinite (d) || d < -2147483648.0 || d > 2147483647.0)
        return fallback;
    return (int) v;
}

// Writes channel 0 only, so the buffer needs at least one channel; writeLayerSound checks that
// before calling. The new object is reference counted and belongs to the returned var.
juce::var sampleToJson (const SampleData& sample)
{
    auto* object = new juce::DynamicObject();
    const auto frames = (size_t) sample.buffer.getNumSamples();
    object->setProperty ("data", floatsToBlock (sample.buffer.getReadPointer (0), frames).toBase64Encoding());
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

// The sample a "sample" object gives, or null when it gives none (the layer keeps its own).
std::shared_ptr<SampleData> sampleFromJson (const juce::var& object, const juce::File& baseFolder)
{
    const double rootHz = finiteOr (object.getProperty ("rootHz", 0.0), 0.0);

    // A "file" entry wins over embedded "data". The audio file then supplies the frames, rate and
    // name, and the object only the root pitch and loop points.
    if (object.hasProperty ("file"))
    {
        const auto path = baseFolder.getChildFile (object.getProperty ("file", {}).toString());
        auto sample = loadSampleFile (path.getFullPathName(), rootHz);
        if (sample != nullptr)
        {
            sample->loopStart = intOf (object.getProperty ("loopStart", 0));
            sample->loopEnd = intOf (object.getProperty ("loopEnd", 0));
        }
        return sample;
    }

    juce::MemoryBlock block;
    // 16 bytes are four floats, the same minimum length that loadSampleFile asks of an audio file.
    if (! decodeBase64Block (object.getProperty ("data", {}).toString(), block) || block.getSize() < 16)
        return nullptr;

    // The division drops a trailing part of a float: 18 bytes give 4 frames.
    const int frames = (int) juce::jmin ((size_t) std::numeric_limits<int>::max(), block.getSize() / 4);
    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, frames);
    blockToFloats (block, sample->buffer.getWritePointer (0), (size_t) frames);
    sample->sampleRate = finiteOr (object.getProperty ("sampleRate", 0.0), 0.0);
    sample->rootHz = rootHz;
    sample->name = object.getProperty ("name", {}).toString();
    sample->loopStart = intOf (object.getProperty ("loopStart", 0));
    sample->loopEnd = intOf (object.getProperty ("loopEnd", 0));

    if (auto* slices = object.getProperty ("slices", {}).getArray())
        for (const auto& s : *slices)
        {
            // The position is tested as a double before it is cut to an int. With 100 frames, 12.7
            // is kept as 12, while 99.5, -0.5 and anything not finite are dropped. The order and
            // duplicates of the file are kept.
            const double position = finiteOr (s, -1.0);
            if (position >= 0.0 && position <= (double) (frames - 1))
                sample->slices.push_back ((int32_t) intOf (s, -1));
        }

    return sample;
}
} // namespace

bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar ('.');

    if (dot >= 0)
    {
        const auto count = text.substring (0, dot);
        const auto chars = (juce::int64) (text.length() - dot - 1);

        // The count must be a plain decimal number whose bytes the characters hold exactly:
        // the framework's decoder would otherwise size the block from the count alone.
        if (count.isNotEmpty() && count.length() <= 12 && count.containsOnly ("0123456789"))
        {
            const auto bytes = count.getLargeIntValue();
            // Each character carries 6 bits, rounded up: 16 bytes are 128 bits, and (128 + 5) / 6
            // gives 22 characters. The limit of 12 digits on the count keeps bytes * 8 far from
            // overflowing.
            const bool charsMatch = (bytes * 8 + 5) / 6 == chars;
            const bool alphabet = text.substring (dot + 1).containsOnly (
                ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");

            if (charsMatch && alphabet && block.fromBase64Encoding (text))
                return true;
        }
    }

    // Anything else is tried as standard Base64. The reset discards what a failed first attempt
    // may have left, and the stream trims the block to the bytes written when it is destroyed on
    // return.
    block.reset();
    juce::MemoryOutputStream out (block, false);
    return juce::Base64::convertFromBase64 (out, text);
}

juce::String encodeWaveFrame (const WaveFrame& frame)
{
    return floatsToBlock (frame.data(), frame.size()).toBase64Encoding();
}

bool decodeWaveFrame (const juce::String& text, WaveFrame& frame)
{
    juce::MemoryBlock block;
    // The size must match exactly, since blockToFloats fills the whole frame; on failure the
    // caller's frame is left untouched.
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
    if (! file.existsAsFile())
        return nullptr;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // The negated comparison also turns away a sample rate that is NaN.
    if (reader == nullptr || reader->lengthInSamples < 4 || reader->numChannels < 1 || ! (reader->sampleRate > 0.0))
        return nullptr;

    // At most the first 30 seconds are loaded, which bounds the memory a long file can take: at
    // 44100 Hz that is 1323000 frames.
    const auto limit = (juce::int64) (reader->sampleRate * 30.0);
    const int frames = (int) juce::jmin (reader->lengthInSamples, limit, (juce::int64) std::numeric_limits<int>::max());
    const int channels = (int) reader->numChannels;

    juce::AudioBuffer<float> read (channels, frames);
    read.clear();
    reader->read (&read, 0, frames, 0, true, true);

    auto sample = std::make_shared<SampleData>();
    sample->buffer.setSize (1, frames);
    // setSize leaves the contents undefined and addFrom adds to them, so the buffer must start
    // silent. Each channel enters at 1 / channels, so the mix is their average: 0.8 and 0.4 give
    // 0.6.
    sample->buffer.clear();
    for (int c = 0; c < channels; ++c)
        sample->buffer.addFrom (0, 0, read, c, 0, frames, 1.0f / (float) channels);

    sample->sampleRate = reader->sampleRate;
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
        // Only changed keys are written, each with its key number first: a pitch of 2 on key 36
        // gives [36, 2, 1, 1, 1, 0].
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
        // Empty slots are added too, because readLayerPlugins matches entries to slots by index.
        // The list is left out only when every slot is empty.
        effects.add (pluginSlotToSong (slot));
        anyEffect = anyEffect || ! slot.isEmpty();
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
    std::vector<float> samples;
    const auto takeFrame = [&samples] (const juce::var& text)
    {
        WaveFrame frame;
        if (! text.isString() || ! decodeWaveFrame (text.toString(), frame))
            return;
        samples.insert (samples.end(), frame.begin(), frame.end());
    };

    if (auto* frames = object.getProperty ("frames", {}).getArray())
        for (const auto& text : *frames)
        {
            // The limit counts floats already taken, so entries that do not decode are skipped
            // without using up a place.
            if (samples.size() >= (size_t) (maxWaveFrames * waveFrameSize))
                break;
            takeFrame (text);
        }
    // A single "wave" text stands in when "frames" yields nothing. If that fails too, the layer
    // keeps its present frames.
    if (samples.empty())
        takeFrame (object.getProperty ("wave", {}));
    if (! samples.empty())
        makeWaveFrames (layer.frames, samples);

    // Keys without an entry in the file must end neutral, so earlier edits are cleared first. If a
    // key appears twice, the later entry wins.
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
            e.pitch = (float) finiteOr (values->getReference (1), neutralDrumEdit.pitch);
            e.decay = (float) finiteOr (values->getReference (2), neutralDrumEdit.decay);
            e.tone = (float) finiteOr (values->getReference (3), neutralDrumEdit.tone);
            e.noise = (float) finiteOr (values->getReference (4), neutralDrumEdit.noise);
            e.brightness = (float) finiteOr (values->getReference (5), neutralDrumEdit.brightness);
        }
    // Must follow both the "values" and the edits, since it uses the kit number and the edits just
    // read.
    buildDrumKit (layer.synth, layer.drumKit.load(), layer.drumEdits);

    const auto sampleObject = object.getProperty ("sample", {});
    // No sample object removes the layer's sample, but one that cannot be loaded or decoded leaves
    // the present sample playing.
    if (! sampleObject.isObject())
        layer.sample.publish (nullptr);
    else if (auto sample = sampleFromJson (sampleObject, baseFolder))
        layer.sample.publish (std::move (sample));

    readLayerPlugins (object, layer, &missingPlugins());
}

void readLayerPlugins (const juce::var& object, Layer& layer, juce::StringArray* problems)
{
    // Slots are prepared again when the engine prepares; until then the usual size serves.
    constexpr double rate = 48000.0;
    constexpr int block = 4096;

    restorePluginSlotFromSong (layer.instrument, object.getProperty ("instrumentPlugin", {}), problems, rate, block);

    const auto* effects = object.getProperty ("pluginEffects", {}).getArray();
    for (int i = 0; i < 4; ++i)
    {
        // A missing or short list gives a void entry for the remaining slots, so all four are
        // still passed to the restore and none is skipped.
        const juce::var entry = effects != nullptr && i < effects->size() ? effects->getReference (i) : juce::var();
        restorePluginSlotFromSong (layer.effectSlots[i], entry, problems, rate, block);
    }
}
