/*
 * Gives recorder code a host made of real JUCE components but with no sound engine behind it. The
 * constructor lays out the components at fixed positions that tests use in their arithmetic.
 * Lookup overrides hand out pointers to those components, while action overrides mostly record
 * their arguments and return a fixed answer. Many actions share `log`, which keeps their order;
 * panel requests, render calls, keys and controller values have lists of their own. Tests read and
 * change the public members directly.
 */
#pragma once
#include <map>
#include "editors/KeyboardView.h"
#include "model/Tuning.h"
#include "recorder/CursorOverlay.h"
#include "recorder/RecorderHost.h"

// A small window for the recorder's tests: a few named buttons, sliders and lists, page
// bindings, a keyboard strip and the overlay, a stub renderer that writes a known level
// and logs its calls, and a log of everything else the commands ask for.
class FakeRecorderHost : public RecorderHost
{
public:
    FakeRecorderHost()
    {
        view.setSize (800, 600);
        for (auto* b : { &sine, &hold, &addLayer })
            view.addAndMakeVisible (b);
        sine.setBounds (10, 10, 60, 24);
        hold.setBounds (100, 10, 60, 24);
        // A click on this button flips its toggle state by itself, before any handler runs.
        hold.setClickingTogglesState (true);
        addLayer.setBounds (200, 10, 60, 24);
        // Row i is 18 pixels high and starts at 40 + 20 * i, so the last one, rows[15], starts at
        // y 340 and no two overlap.
        for (int i = 0; i < 16; ++i)
        {
            view.addAndMakeVisible (rows[(size_t) i]);
            rows[(size_t) i].setBounds (10, 40 + 20 * i, 80, 18);
        }
        master.setSliderStyle (juce::Slider::LinearHorizontal);
        master.setRange (0.0, 1.0);
        master.setBounds (300, 10, 200, 24);
        view.addAndMakeVisible (master);
        // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected". Ignoring
        // case, "send a long" begins with "Send A", so matching by prefix alone would be
        // ambiguous.
        bus.addItemList ({ "Master", "Send A", "send a long", "Group 1" }, 1);
        bus.setBounds (520, 10, 100, 24);
        view.addAndMakeVisible (bus);

        // The order of these three calls matters: panelControl() and the tests reach the bindings
        // by index, so a new one belongs after them.
        addBinding ("cutoff", false, true);
        addBinding ("reverb_mix", true, true);
        // The reference stays good if `allBindings` grows later, since the vector holds pointers
        // and the binding itself does not move.
        auto& spoolOn = addBinding ("spool_on", false, false);
        spoolOn.toggle = std::make_unique<juce::ToggleButton> ("SPOOL");
        spoolOn.toggle->setBounds (300, 100, 80, 24);
        view.addAndMakeVisible (*spoolOn.toggle);

        keyboard.setBounds (0, 500, 800, 100);
        view.addAndMakeVisible (keyboard);
        overlayView.setBounds (view.getLocalBounds());
        // Added last, so it lies in front of all the other components and covers the whole view.
        view.addAndMakeVisible (overlayView);
    }

    ControlBinding& addBinding (const juce::String& key, bool bus, bool withSlider)
    {
        auto binding = std::make_unique<ControlBinding>();
        binding->key = key;
        binding->busFlag = bus;
        if (withSlider)
        {
            binding->slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
            binding->slider->setRange (0.0, 20000.0);
            // The position is taken before the binding is added, so the first knob is at x 100 and
            // the second at 170, 10 pixels apart. A binding without a slider still uses up a
            // place.
            binding->slider->setBounds (100 + 70 * (int) allBindings.size(), 200, 60, 76);
            view.addAndMakeVisible (*binding->slider);
        }
        allBindings.push_back (std::move (binding));
        return *allBindings.back();
    }

    juce::Component& window() override { return view; }
    CursorOverlay& overlay() override { return overlayView; }

    void prepareSound (int blockSize, double rate) override { prepared = { blockSize, rate }; }
    // Overwrites samples start to start + n - 1 in every channel and leaves the rest alone: start
    // 128 with n 64 fills 128 to 191. The caller must keep that range inside the buffer.
    void renderSound (juce::AudioBuffer<float>& buffer, int start, int n) override
    {
        renderCalls.push_back ({ start, n });
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch, start), level, n);
    }
    void updateStatusDisplay() override { ++statusUpdates; }

    // The comparison is case-sensitive, so callers must pass lower-case names; "Sine" would give
    // null.
    juce::Component* fixedControl (const juce::String& name) override
    {
        if (name == "sine") return &sine;
        if (name == "hold") return &hold;
        if (name == "addlayer") return &addLayer;
        if (name == "save") return &addLayer;   // stands for the Voice page's "Save..."
        return nullptr;
    }
    juce::Slider* fixedSlider (const juce::String& name) override { return name == "master" ? &master : nullptr; }
    juce::ComboBox* fixedComboBox (const juce::String& name) override { return name == "fxbus" ? &bus : nullptr; }
    juce::Component* panelControl (ScriptPanel panel, const juce::String& rest) override
    {
        // Logged before the name is checked, so requests that end in null are recorded too.
        panelRequests.add (juce::String ((int) panel) + ":" + rest);
        if (panel == ScriptPanel::spool && rest == "spool_on")
            return allBindings[2]->toggle.get();
        if (panel == ScriptPanel::library && rest == "play")
            return &addLayer;
        return nullptr;
    }
    juce::Component* layerRowControl (int row, int column) override
    {
        // Only column 0 has buttons here; a valid name for another column, such as "solo3" with
        // column 2, gets null.
        return column == 0 && row >= 0 && row < 16 ? &rows[(size_t) row] : nullptr;
    }
    const std::vector<std::unique_ptr<ControlBinding>>& bindings() override { return allBindings; }
    KeyboardView* keyboardView() override { return &keyboard; }

    // Only logs the request. The hold button's toggle state is left to the caller.
    bool setHoldFrequency (bool on) override { log.add (juce::String ("hold ") + (on ? "on" : "off")); return true; }
    juce::MidiKeyboardState& keyboardState() override { return keys; }
    bool forwardKey (const juce::KeyPress& key) override { sentKeys.push_back (key); return true; }
    // Line breaks become slashes so that one scale stays one readable log entry.
    bool applyScaleText (const juce::String& text) override { log.add ("scale " + text.replace ("\n", "/")); return true; }
    bool handleControllerMessage (int controller, int value) override
    {
        controllerValues.push_back ({ controller, value });
        return true;
    }
    bool linkController (const ControlBinding& b, int controller) override
    {
        // Logs the bare key, without regard to the bus flag, and leaves the binding unchanged.
        log.add ("link " + b.key + " " + juce::String (controller));
        return true;
    }
    bool isSongDirty() override { return dirty; }
    // Always fails after logging, which lets a test follow the error text back to the script. The
    // first word of the entry tells the two kinds of export apart.
    bool exportSong (const juce::File& file, bool perTrack, juce::String& error) override
    {
        log.add ((perTrack ? "tracks " : "export ") + file.getFileName());
        error = "every track is muted";
        return false;
    }
    bool openFile (const juce::File& file) override { log.add ("open " + file.getFileName()); return true; }
    // Saving clears `dirty`, whereas opening a file leaves it as it was.
    bool saveFile (const juce::File& file) override { log.add ("save " + file.getFileName()); dirty = false; return true; }
    // Looks at the real disk, so a test needs an existing file; the extension may be in either
    // case.
    bool setSoundInput (const juce::File& file) override { return file.existsAsFile() && file.hasFileExtension ("wav"); }
    int scanPlugins (const juce::String&) override { return 2; }
    // Accepts "none" in any case and refuses every other name, so both outcomes can be reached.
    bool setInstrumentPlugin (const juce::String& name) override { return name.equalsIgnoreCase ("none"); }
    bool addPluginEffect (const juce::String&) override { return false; }
    bool setPluginParameter (int slot, int index, double value) override
    {
        log.add ("param " + juce::String (slot) + " " + juce::String (index) + " " + juce::String (value));
        return true;
    }
    bool changeTempo (double beat, double bpm) override
    {
        log.add ("tempo " + juce::String (beat) + " " + juce::String (bpm));
        return true;
    }

    // Declared before its children so that it is destroyed after them. This class never shows it
    // or puts it on the desktop, so isShowing() is false for the children even when isVisible() is
    // true.
    juce::Component view;
    juce::TextButton sine { "Sine" }, hold { "Hold frequency" }, addLayer { "Add layer" };
    std::array<juce::TextButton, 16> rows;
    juce::Slider master;
    juce::ComboBox bus;
    std::vector<std::unique_ptr<ControlBinding>> allBindings;
    // `keys` and `tuning` must stay above `keyboard`, whose constructor is given both.
    juce::MidiKeyboardState keys;
    Tuning tuning;
    KeyboardView keyboard { keys, tuning };
    CursorOverlay overlayView;

    // Read at each renderSound() call, so a test can change it between blocks.
    float level = 0.5f;
    std::pair<int, double> prepared;
    std::vector<std::pair<int, int>> renderCalls;
    int statusUpdates = 0;
    juce::StringArray panelRequests, log;
    std::vector<juce::KeyPress> sentKeys;
    std::vector<std::pair<int, int>> controllerValues;
    bool dirty = false;
};
