/*
 * Checks compareVersions by the sign of its result alone, over pairs that differ in a part's
 * value, in the number of parts, in blanks around the text or in empty parts.
 */
#include <gtest/gtest.h>
#include "updater/VersionCompare.h"

TEST (VersionCompare, PartsCompareAsNumbers)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = { { "0.1.17", "0.1.17", 0 }, { "0.1.17.0", "0.1.17", 0 }, { "0.1.18", "0.1.17", 1 },
                           { "0.2", "0.1.17", 1 },     { "1", "0.1.17", 1 },        { "0.1.9", "0.1.17", -1 },
                           { "1.10", "1.9", 1 },       { " 1.2 ", "1.2.0", 0 },     { "1..2", "1.0.2", 0 },
                           { "", "0", 0 } };
    for (const auto& c : cases)
    {
        const int result = compareVersions (c.a, c.b);
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, and a tie must stay a tie.
        const int reverse = compareVersions (c.b, c.a);
        EXPECT_EQ ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}
