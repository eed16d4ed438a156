/*
 * Hands out pointers into the font data built into the program; nothing is copied, so callers must
 * not free them.
 */
#include "resources/InterFonts.h"
#include "SorvelinResourceData.h"

FontData interRegularFontData() noexcept
{
    return { SorvelinResourceData::InterRegular_otf, (size_t) SorvelinResourceData::InterRegular_otfSize };
}

FontData interSemiBoldFontData() noexcept
{
    return { SorvelinResourceData::InterSemiBold_otf, (size_t) SorvelinResourceData::InterSemiBold_otfSize };
}
