#pragma once
#include "platform/MediaCodec.h"

// Decodes an Ogg Vorbis file through the system's libvorbisfile into the sink, piece by
// piece, up to the last sample really in the stream (whatever its headers claim) or until
// the sink wants no more. Channels keep the file's own order. True when at least one frame
// was decoded; otherwise false with a message in `error`.
bool decodeVorbisSound (const juce::File& file, DecodedSoundSink& sink, std::string& error);
