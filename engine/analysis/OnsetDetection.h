#pragma once
#include <vector>

// Finds the hits of a sound: the sample positions where its level jumps, for chopping a
// clip into slices. The result is ascending and always begins with 0 (the first slice
// starts at the start of the sound whether or not a hit is found there).
//
// The sound is measured in frames of 5 ms (at least 32 samples). A frame is a hit when
// its level rises more than 6 dB above the loudest of the three frames before it and lies
// within 30 dB of the loudest frame of the whole sound; hits closer than 70 ms to the
// previous one are ignored. A hit is placed one frame before its rising frame, so the
// slice keeps the attack. Message thread.
std::vector<int> detectOnsets (const std::vector<float>& samples, double sampleRate);
