// The commands for sounds, plugins, controllers and files: libpick, libsave, soundpick,
// soundadd, inputfile, the plugin commands, renamegroup, linkcc, cc, checksaved, the
// exports, load and save.
#include "panels/LibraryPanel.h"
#include "panels/SoundsPanel.h"
#include "recorder/ControlLookup.h"
#include "recorder/ScriptCommands.h"
#include "recorder/ScriptText.h"

namespace
{
// The voice's tile in the library panel, shown first when the panel's filter hides it.
std::optional<juce::Point<float>> voiceTileCentre (Recorder& r, const juce::String& name)
{
    auto* panel = r.host.libraryPanel();
    if (panel == nullptr)
        return std::nullopt;
    auto tile = panel->tileBoundsOf (name);
    // The tile is asked for first and the voice selected only if that gives an empty rectangle, so
    // a panel that already shows the tile keeps its filter. The bounds must be read again after
    // the selection, as the first ones were empty.
    if (tile.isEmpty() && panel->selectLibraryVoice (name))
        tile = panel->tileBoundsOf (name);
    if (tile.isEmpty())
        return std::nullopt;
    return r.host.window().getLocalArea (panel, tile).toFloat().getCentre();
}

// Returns true for the three commands it knows. The false at the end carries no error text, so the
// caller must pass on only these names.
bool parseLibraryCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens)
{
    if (command == "libpick")
    {
        const auto name = scriptRestOfLine (tokens, 1);
        auto missing = onceMissing (r, command, "voice library panel");
        // When no tile is found the cursor stays where it is, but the voice is still picked by
        // name through the host. Only a missing panel counts as a failure here.
        addClickLikeStep (r, [&r, name] { return voiceTileCentre (r, name).value_or (cursorPoint (r)); },
                          [&r, name, missing]
                          {
                              if (r.host.libraryPanel() == nullptr)
                                  missing();
                              else
                                  r.host.pickLibraryVoice (name);
                          });
        return true;
    }
    if (command == "libsave")
    {
        juce::StringArray parts;
        // The names may hold spaces, so they are split at "|" and trimmed: "Warm Pad | Pads |
        // soft" gives "Warm Pad", "Pads" and "soft". Parts left out read as empty strings, since
        // indexing a StringArray past its end is allowed.
        parts.addTokens (scriptRestOfLine (tokens, 1), "|", "");
        parts.trim();
        // The script line number is copied now because the step runs later, when scriptLine may no
        // longer be this command's. saveLayerAsVoice returns the reason for a failure, and an
        // empty string means it worked.
        addImmediateStep (r, [&r, parts, line = r.scriptLine]
        {
            const auto failure = r.host.saveLayerAsVoice (parts[0], parts[1], parts[2]);
            if (failure.isNotEmpty())
                r.reportProblem ("line " + juce::String (line) + ": libsave did nothing: " + failure);
        });
        return true;
    }
    if (command == "soundpick")
    {
        const auto name = scriptRestOfLine (tokens, 1);
        addActionStep (r, 0.3, [&r, name, missing = onceMissing (r, command, "sounds panel")]
        {
            if (r.host.soundsPanel() == nullptr)
                missing();
            else
                r.host.pickSound (name);
        }, false);
        return true;
    }
    return false;
}

// Takes a controller, a value and, if wanted, a time in seconds and an end value. Without a time
// above zero one message is sent, and with one the step sends a ramp. If the end value is left out
// it equals the start, so the same value is sent throughout.
bool parseCc (Recorder& r, const juce::StringArray& tokens)
{
    // The mask keeps the number within MIDI's 0 to 127 by wrapping, not clamping: 130 becomes 2.
    // The value gets the same mask when it is sent, so 128 goes out as 0.
    const int controller = scriptWholeNumber (tokens[1]) & 127;
    const int value = scriptWholeNumber (tokens[2]);
    const double seconds = tokens.size() > 3 ? juce::jmax (0.0, scriptNumber (tokens[3])) : 0.0;
    const int end = tokens.size() > 4 ? scriptWholeNumber (tokens[4]) : value;
    auto missing = onceMissing (r, "cc", "MIDI controller links");
    auto send = [&r, controller, missing] (int v)
    {
        if (! r.host.handleControllerMessage (controller, v & 127))
            missing();
    };
    if (seconds <= 0.0)
    {
        addImmediateStep (r, [send, value] { send (value); });
        return true;
    }
    RecorderStep step;
    step.duration = seconds;
    step.onProgress = [send, value, end] (double t)
    {
        // Halves go to the even number, as the ramp's values are rounded.
        send ((int) std::nearbyint ((double) value + (double) (end - value) * t));
    };
    r.addStep (std::move (step));
    return true;
}

// Links a MIDI controller to the slider whose script name is given. The name is lower-cased here
// and compared exactly, and the bindings are searched when the step runs, so they are the ones
// that exist at that moment.
bool parseLinkCc (Recorder& r, const juce::StringArray& tokens)
{
    const auto name = tokens[1].toLowerCase();
    const int controller = scriptWholeNumber (tokens[2]);
    auto missing = onceMissing (r, "linkcc", "MIDI controller links");
    addImmediateStep (r, [&r, name, controller, missing]
    {
        // The search ends at the first binding that has both the name and a slider. Null entries
        // and bindings without a slider are passed over, so a control of another kind with the
        // same name doesn't stop it.
        for (const auto& binding : r.host.bindings())
            if (binding != nullptr && bindingScriptName (*binding) == name && binding->slider != nullptr)
            {
                if (! r.host.linkController (*binding, controller))
                    missing();
                return;
            }
    });
    return true;
}

// Writes whether the song has unsaved changes to saved.txt beside the script, one line for each
// check, such as "after export: saved". The state is read when the step starts, so it reflects the
// steps before it.
bool parseCheckSaved (Recorder& r, const juce::StringArray& tokens)
{
    const auto label = scriptRestOfLine (tokens, 1);
    const auto file = r.scriptFile.getParentDirectory().getChildFile ("saved.txt");
    RecorderStep step;
    step.duration = 0.1;
    step.onStart = [&r, label, file]
    {
        // A JUCE FileOutputStream opens an existing file at its end, so repeated checks and
        // repeated runs add lines and don't replace the old ones. The stream is flushed and closed
        // when it goes out of scope at the end of the callback.
        juce::FileOutputStream out (file, 16384);
        if (out.openedOk())
            out << label << ": " << (r.host.isSongDirty() ? "unsaved" : "saved") << "\r\n";
    };
    r.addStep (std::move (step));
    return true;
}

bool parsePluginCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens)
{
    if (command == "pluginscan")
    {
        const auto folder = scriptPath (r, tokens, 1);
        addImmediateStep (r, [&r, folder]
        {
            // The count goes out through reportProblem even when the scan went well, so a message
            // from this command is not in itself a sign of failure.
            r.reportProblem ("plugins found: " + juce::String (r.host.scanPlugins (folder.getFullPathName())));
        });
        return true;
    }
    if (command == "pluginparam")
    {
        // Slot and index go to the host exactly as written, without the step down from 1 that
        // renamegroup makes.
        const int slot = scriptWholeNumber (tokens[1]), index = scriptWholeNumber (tokens[2]);
        const double value = scriptNumber (tokens[3]);
        addImmediateStep (r, [&r, slot, index, value] { r.host.setPluginParameter (slot, index, value); });
        return true;
    }
    // What is left is plugininstrument or plugineffect, as the caller passes on no other names.
    // The flag is worked out while parsing, and anything that isn't plugininstrument would be
    // treated as an effect.
    const auto name = scriptRestOfLine (tokens, 1);
    addImmediateStep (r, [&r, name, instrument = command == "plugininstrument"]
    {
        if (! (instrument ? r.host.setInstrumentPlugin (name) : r.host.addPluginEffect (name)))
            r.reportProblem ("plugin not put in: " + name);
    });
    return true;
}
} // namespace

// Keeps the same three results as the other command parsers: true, false with an error, or nullopt
// for a word that isn't handled here. Most of the work is put off to steps, but paths are resolved
// and some files checked while the line is parsed.
std::optional<bool> parseFileCommand (Recorder& r, const juce::String& command, const juce::StringArray& tokens,
                                      juce::String& error)
{
    if (command == "libpick" || command == "libsave" || command == "soundpick")
        return parseLibraryCommand (r, command, tokens);
    if (command == "soundadd" || command == "inputfile")
    {
        // For soundadd the path starts at the third token, because the second is the category. For
        // inputfile it comes straight after the command.
        const auto file = scriptPath (r, tokens, command == "soundadd" ? 2 : 1);
        if (command == "inputfile")
        {
            // This takes effect while the line is parsed and adds no step, so its place among the
            // timed commands doesn't delay it. A file that can't be read fails the line.
            if (! r.host.setSoundInput (file))
            {
                error = "could not read " + file.getFullPathName();
                return false;
            }
            return true;
        }
        // The file must exist when the script is parsed, so a file that an earlier step would only
        // create during the run doesn't pass.
        if (! file.existsAsFile())
        {
            error = "no file " + file.getFullPathName();
            return false;
        }
        const auto category = tokens[1];
        addActionStep (r, 0.25, [&r, file, category, missing = onceMissing (r, command, "sounds panel")]
        {
            if (auto* panel = r.host.soundsPanel())
                panel->addSoundFiles ({ file.getFullPathName() }, category);
            else
                missing();
        }, false);
        return true;
    }
    if (command == "pluginscan" || command == "plugininstrument" || command == "plugineffect" || command == "pluginparam")
        return parsePluginCommand (r, command, tokens);
    if (command == "renamegroup")
    {
        // Groups are counted from 1 in the script and from 0 in the host, so group 1 becomes index
        // 0. The new name is the rest of the line and may hold spaces.
        const int group = scriptWholeNumber (tokens[1]) - 1;
        const auto name = scriptRestOfLine (tokens, 2);
        addImmediateStep (r, [&r, group, name, missing = onceMissing (r, command, "group buses to rename")]
        {
            if (! r.host.renameGroupBus (group, name))
                missing();
        });
        return true;
    }
    if (command == "linkcc")
        return parseLinkCc (r, tokens);
    if (command == "cc")
        return parseCc (r, tokens);
    if (command == "checksaved")
        return parseCheckSaved (r, tokens);
    if (command == "exportaudio" || command == "exporttracks")
    {
        const auto file = scriptPath (r, tokens, 1);
        // Both exports share one call, and the flag captured here chooses between the whole song
        // and one file per track. The host fills in the reason, which is reported together with
        // the full path.
        addImmediateStep (r, [&r, file, perTrack = command == "exporttracks"]
        {
            juce::String why;
            if (! r.host.exportSong (file, perTrack, why))
                r.reportProblem ("export failed: " + why + " (" + file.getFullPathName() + ")");
        });
        return true;
    }
    if (command == "load" || command == "save")
    {
        const auto file = scriptPath (r, tokens, 1);
        // The path is fixed now but the file is opened or saved when the step runs, so a save
        // takes in what the steps before it did to the song.
        addImmediateStep (r, [&r, file, load = command == "load"]
        {
            if (load)
                r.host.openFile (file);
            else
                r.host.saveFile (file);
        });
        return true;
    }
    return std::nullopt;
}
