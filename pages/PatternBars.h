#pragma once

// The pattern length, in bars, that a change of the pattern-length slider asks for: from
// `bars` (the open pattern's length now) the slider moved to `value`. A step of its + or -
// (a quarter bar either way) goes by whole bars once either length is above one bar, up to
// the next whole bar or down to the one before (never below 1); below one bar it stays a
// quarter step. Any other value (typed) is taken as it is.
double patternBarsAfterChange (double bars, double value);
