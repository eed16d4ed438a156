#pragma once
#include <cstddef>

// The program's typeface, built into the program so that text looks the same on every
// system: Inter Regular for plain text and Inter SemiBold for bold.
struct FontData
{
    const void* data = nullptr;
    size_t size = 0;
};

FontData interRegularFontData() noexcept;
FontData interSemiBoldFontData() noexcept;
