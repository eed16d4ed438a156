/*
 * Reads one line of a demo script. scriptLineTokens has the comment cut first and then splits what
 * is left; the other functions work on the resulting tokens. Nothing here reports an error: an
 * unknown command gives 0 and an unreadable note name -1, which callers have to test for.
 */
#include "recorder/ScriptText.h"
#include <map>

juce::String cutScriptComment (const juce::String& line)
{
    // Walked once: indexing the text by position would walk it again for every character.
    const auto start = line.getCharPointer();
    // Starts as a space so that a "#" in the first column counts as following white space.
    juce::juce_wchar previous = ' ';
    for (auto p = start; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '#' && juce::CharacterFunctions::isWhitespace (previous))
            return juce::String (start, p);
        previous = c;
    }
    return line;
}

juce::StringArray scriptLineTokens (const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens (cutScriptComment (line).trim(), " \t,", "\"");
    // Backwards, because a removal shifts the indexes of the tokens after it.
    for (int i = tokens.size(); --i >= 0;)
        if (tokens[i].trim().isEmpty())
            tokens.remove (i);
    return tokens;
}

int minimumScriptTokens (const juce::String& command)
{
    static const std::map<juce::String, int> table = [] {
        std::map<juce::String, int> t;
        // Counts include the command word. The 6 of "draw" are the word, a time and two x y pairs:
        // the wave editor's stroke needs two points to have a segment.
        const std::pair<int, const char*> rows[] = {
            { 1, "selectall slide" },
            { 2, "wait move click hold note_on note_off libpick libsave pickkey scale soundpick splitat loadrecording mark "
                 "key checksaved rulerclick placeclip laneclick rowzoom transpose pluginscan plugininstrument plugineffect "
                 "arpeggiate inputfile exportaudio exporttracks load save" },
            { 3, "set play unknot choose lanedrag addaudio soundadd stretchclip clipaction setloop bar step strum tempochange "
                 "renamegroup linkcc cc chopclip" },
            { 4, "addnote rulerdrag pluginparam autopoint" },
            { 5, "rolldrag" },
            { 6, "draw" },
        };
        for (const auto& [count, words] : rows)
            for (const auto& word : juce::StringArray::fromTokens (words, " ", ""))
                t[word] = count;
        return t;
    }();
    const auto found = table.find (command);
    return found == table.end() ? 0 : found->second;
}

int scriptWholeNumber (const juce::String& token)
{
    return token.trimStart().getIntValue();
}

int parseNoteName (const juce::String& token)
{
    if (token.isNotEmpty() && token.containsOnly ("0123456789"))
        return token.getIntValue();

    const auto upper = token.toUpperCase();
    // Semitones above C, for A to G.
    static const int letterValues[] = { 9, 11, 0, 2, 4, 5, 7 };
    const auto letter = upper[0];
    if (letter < 'A' || letter > 'G')
        return -1;
    int note = letterValues[letter - 'A'];
    int rest = 1;
    // Upper-casing has turned a flat's "b" into "B". Bb3 is 11 - 1 = 10, then 10 + 12 * (3 + 1) =
    // 58.
    if (upper[1] == '#')
        ++note, rest = 2;
    else if (upper[1] == 'B')
        --note, rest = 2;

    const auto octave = upper.substring (rest);
    if (octave.isEmpty() || ! octave.containsOnly ("0123456789-"))
        return -1;
    return note + 12 * (octave.getIntValue() + 1);
}

juce::String scriptRestOfLine (const juce::StringArray& tokens, int first)
{
    juce::StringArray rest;
    // Separators are not kept: "a,b" comes back as "a b". A first index past the end gives an
    // empty string.
    for (int i = first; i < tokens.size(); ++i)
        rest.add (tokens[i]);
    return rest.joinIntoString (" ");
}
