#pragma once
#include "platform/MediaCodec.h"

// Decodes a FLAC file through the system's libFLAC into the sink, frame by frame, up to the
// last frame really in the file (whatever its header claims) or until the sink wants no
// more. True when at least one frame was decoded; otherwise false with a message in `error`.
bool decodeFlacSound (const juce::File& file, DecodedSoundSink& sink, std::string& error);
