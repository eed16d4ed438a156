#pragma once
#include <juce_core/juce_core.h>

// Checks the chunk structure of a WAV (RIFF or RF64) or AIFF file before the framework's
// readers see it. Those readers size buffers from the chunk headers and loop over counts
// inside them, so a few hundred damaged bytes could make them ask for gigabytes or spin for
// seconds. A file passes when every chunk but the sound data lies within the file, every
// count of comments or markers fits its chunk, it claims 1 to 64 channels of 8, 16, 24, 32
// or 64 bits, and a WAV channel mask names only the 18 speakers of the WAV format.

// True when the WAV stream's chunks are believable as above. Reads from the start of the
// stream and leaves it where it ends up.
bool wavChunksFit (juce::InputStream& in);

// The same for an AIFF or AIFF-C stream.
bool aiffChunksFit (juce::InputStream& in);
