/*
 * Checks the plain text helpers under the script commands: splitting a line, reading notes and
 * whole numbers, and the token count each command needs.
 */
#include <gtest/gtest.h>
#include "recorder/ScriptText.h"

TEST (ScriptText, LinesSplitIntoTokens)
{
    struct Case
    {
        const char* line;
        const char* tokens;   // joined with "|"
    };
    // A '#' starts a comment only at the beginning of a token, so "1#loud" stays whole. Quotes do
    // not group words, and runs of commas and blanks make no empty tokens.
    const Case cases[] = {
        { "play F#4 1 # loud", "play|F#4|1" },
        { "play F#4 1#loud", "play|F#4|1#loud" },
        { "# only a comment", "" },
        { "\tlibpick,  Warm   Pad ", "libpick|Warm|Pad" },
        { "libpick \"Warm Pad\"", "libpick|\"Warm Pad\"" },
        { "libpick \"Warm # Pad\"", "libpick|\"Warm" },
        { "set,cutoff,,2000", "set|cutoff|2000" },
        { ",,, ,", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (scriptLineTokens (c.line).joinIntoString ("|"), juce::String (c.tokens)) << c.line;
}

TEST (ScriptText, NoteNamesAndNumbers)
{
    // C4 is (4 + 1) * 12 = 60. G#9 gives 128 and not -1, so callers must check the upper limit
    // themselves.
    const std::pair<const char*, int> notes[] = {
        { "C4", 60 }, { "c4", 60 }, { "A4", 69 }, { "Bb3", 58 }, { "BB3", 58 }, { "C-1", 0 }, { "F#-1", 6 },
        { "G9", 127 }, { "G#9", 128 }, { "60", 60 }, { "-5", -1 }, { "H4", -1 }, { "C", -1 }, { "Cb4", 59 },
        { "E#4", 65 }, { "C4x", -1 }, { "", -1 } };
    for (const auto& [token, note] : notes)
        EXPECT_EQ (parseNoteName (token), note) << token;

    EXPECT_EQ (scriptWholeNumber ("3.7"), 3);
    EXPECT_EQ (scriptWholeNumber (" -12abc"), -12);
    EXPECT_EQ (scriptWholeNumber ("x1"), 0);
}

TEST (ScriptText, EveryCommandHasItsLeastTokenCount)
{
    // Counts include the command itself. Unknown names give 0, as does WAIT: the caller must lower
    // the case first.
    const std::pair<const char*, int> counts[] = {
        { "selectall", 1 }, { "wait", 2 }, { "checksaved", 2 }, { "set", 3 }, { "cc", 3 }, { "addnote", 4 },
        { "pluginparam", 4 }, { "rolldrag", 5 }, { "draw", 6 }, { "save", 2 }, { "WAIT", 0 }, { "bogus", 0 }, { "", 0 } };
    for (const auto& [command, count] : counts)
        EXPECT_EQ (minimumScriptTokens (command), count) << command;
}
