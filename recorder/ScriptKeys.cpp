/*
 * Turns the text of a key command into a JUCE key press and a readable caption. The parts before
 * the last are gathered as modifier flags, and the last is looked up among the named keys or taken
 * as a single character. The first part that isn't known ends the work with an error, so callers
 * must check error before they use the key.
 */
#include "recorder/ScriptKeys.h"

ScriptKey parseScriptKey (const juce::String& text)
{
    ScriptKey result;
    juce::StringArray parts;
    parts.addTokens (text.toLowerCase(), "+", "");
    const auto keyName = parts[parts.size() - 1];

    int modifiers = 0;
    for (int i = 0; i < parts.size() - 1; ++i)
    {
        const auto& part = parts[i];
        if (part == "ctrl")
            modifiers |= juce::ModifierKeys::ctrlModifier;
        else if (part == "shift")
            modifiers |= juce::ModifierKeys::shiftModifier;
        else if (part == "alt")
            modifiers |= juce::ModifierKeys::altModifier;
        else
        {
            result.error = "no modifier called " + part;
            return result;
        }
    }

    static const std::pair<const char*, int> named[] = {
        { "space", juce::KeyPress::spaceKey }, { "delete", juce::KeyPress::deleteKey },
        { "backspace", juce::KeyPress::backspaceKey }, { "up", juce::KeyPress::upKey },
        { "down", juce::KeyPress::downKey }, { "left", juce::KeyPress::leftKey },
        { "right", juce::KeyPress::rightKey }, { "home", juce::KeyPress::homeKey }, { "end", juce::KeyPress::endKey } };
    int code = 0;
    for (const auto& [name, value] : named)
        if (keyName == name)
            code = value;
    if (code == 0)
    {
        // A key outside the table must be exactly one character, so an empty last part, as in
        // "ctrl+", fails here too.
        if (keyName.length() != 1)
        {
            result.error = "no key called " + keyName;
            return result;
        }
        auto c = juce::CharacterFunctions::toUpperCase (keyName[0]);
        // Letters carry their case in the key code: "ctrl+z" gives 'z' and "ctrl+shift+z" gives
        // 'Z'. Digits and signs are left alone.
        if (c >= 'A' && c <= 'Z' && (modifiers & juce::ModifierKeys::shiftModifier) == 0)
            c = juce::CharacterFunctions::toLowerCase (c);
        code = (int) c;
    }
    result.key = juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);

    juce::StringArray shown;
    for (const auto& part : parts)
        shown.add (part.length() == 1 ? part.toUpperCase() : part.substring (0, 1).toUpperCase() + part.substring (1));
    result.caption = shown.joinIntoString (" + ");
    return result;
}
