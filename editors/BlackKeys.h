#pragma once

// Whether a MIDI pitch is a black key of the piano (false for negative pitches).
inline bool isBlackKey (int pitch)
{
    if (pitch < 0)
        return false;
    switch (pitch % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}
