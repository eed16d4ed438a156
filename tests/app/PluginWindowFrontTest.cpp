// A plugin's window, opened from the Plugins menu of the main window as the user opens
// it, comes up in front of the main window, and again when it is asked for while open
// after the main window was brought over it: the last window the program asks the window
// manager to bring to the front is the plugin's, after the main window that the closing
// menu gives back its focus, and the X server stacks it above the main window, under a
// window manager and on a screen without one (where no one hears those requests).
#include <gtest/gtest.h>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <iostream>
#include <vector>
#include "app/MainComponent.h"
#include "plugins/PluginMenu.h"
#include "plugins/PluginWindow.h"
#include "tests/app/MessagePump.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/ScreenInputLock.h"
#include "tests/support/TestPluginHost.h"
#include "tests/support/WindowActivations.h"

extern char** environ;

namespace
{

// Opens the Plugins menu and chooses the item, as a click on it ends the menu.
bool chooseFromPluginMenu (MainComponent& main, int item)
{
    main.showPluginMenu();
    if (! windowtest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
        return false;
    juce::Component::getCurrentlyModalComponent()->exitModalState (item);
    return windowtest::pumpPosted();
}

// The X server's stacking of a screen's windows, read on a connection of the test's own
// as any other program sees it; and a raise asked for from there, as a window manager
// asks when the user clicks a window, or a tool like xdotool does.
class ScreenStacking
{
public:
    explicit ScreenStacking (const juce::String& displayName = {})
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        auto openDisplay = (void* (*) (const char*)) dlsym (x11, "XOpenDisplay");
        auto rootOf = (unsigned long (*) (void*)) dlsym (x11, "XDefaultRootWindow");
        queryTree = (QueryTreeFn) dlsym (x11, "XQueryTree");
        internAtom = (unsigned long (*) (void*, const char*, int)) dlsym (x11, "XInternAtom");
        raiseWindow = (int (*) (void*, unsigned long)) dlsym (x11, "XRaiseWindow");
        sync = (int (*) (void*, int)) dlsym (x11, "XSync");
        release = (int (*) (void*)) dlsym (x11, "XFree");
        closeDisplay = (int (*) (void*)) dlsym (x11, "XCloseDisplay");
        if (openDisplay == nullptr || rootOf == nullptr || queryTree == nullptr || internAtom == nullptr
            || raiseWindow == nullptr || sync == nullptr || release == nullptr || closeDisplay == nullptr)
            return;
        display = openDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());
        if (display != nullptr)
            root = rootOf (display);
    }

    ~ScreenStacking()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool ready() const noexcept { return display != nullptr; }

    // Whether the first window stands above the second: their top-level windows (the
    // frames a window manager put around them) in the root window's stacking order.
    bool isAbove (unsigned long upper, unsigned long lower)
    {
        sync (display, 0);
        const auto order = childrenOf (root);   // from the bottom up
        const auto placeOf = [&] (unsigned long window)
        { return std::find (order.begin(), order.end(), topLevelOf (window)) - order.begin(); };
        const auto a = placeOf (upper), b = placeOf (lower);
        return a < (long) order.size() && b < (long) order.size() && a > b;
    }

    void raise (unsigned long window)
    {
        raiseWindow (display, window);
        sync (display, 0);
    }

    // Whether a window manager runs on the screen (it names itself to the root window).
    bool managed()
    {
        sync (display, 0);
        return internAtom (display, "_NET_SUPPORTING_WM_CHECK", 1) != 0;
    }

private:
    using QueryTreeFn = int (*) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
    void* x11 = nullptr;
    void* display = nullptr;
    unsigned long root = 0;
    QueryTreeFn queryTree = nullptr;
    unsigned long (*internAtom) (void*, const char*, int) = nullptr;
    int (*raiseWindow) (void*, unsigned long) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*release) (void*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;

    std::vector<unsigned long> childrenOf (unsigned long window, unsigned long* parent = nullptr)
    {
        unsigned long rootWindow = 0, parentWindow = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<unsigned long> children;
        if (queryTree (display, window, &rootWindow, &parentWindow, &list, &count) != 0)
        {
            children.assign (list, list + count);
            if (parent != nullptr)
                *parent = parentWindow;
        }
        if (list != nullptr)
            release (list);
        return children;
    }

    unsigned long topLevelOf (unsigned long window)
    {
        for (int depth = 0; depth < 16; ++depth)
        {
            unsigned long parent = 0;
            childrenOf (window, &parent);
            if (parent == root || parent == 0)
                break;
            window = parent;
        }
        return window;
    }
};

bool installed (const juce::String& program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (folder).getChildFile (program).existsAsFile())
            return true;
    return false;
}

// A virtual X server of the test's own (1920 x 1080), with a window manager on it unless
// none is named: a window manager runs there without touching the screen that other
// tests share. Both end with the rig, and with the test when it is killed.
class PrivateScreen
{
public:
    PrivateScreen (const juce::String& windowManager, const juce::File& home)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;
        // The server writes its display number to the pipe once it takes connections.
        server = start ({ "Xvfb", "-displayfd", juce::String (fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp" }, {});
        close (fds[1]);
        pollfd readable { fds[0], POLLIN, 0 };
        char number[16] = {};
        if (server > 0 && poll (&readable, 1, 20000) == 1 && read (fds[0], number, sizeof (number) - 1) > 0)
            name = ":" + juce::String (number).trim();
        close (fds[0]);
        if (name.isEmpty() || windowManager.isEmpty())
            return;

        manager = start ({ windowManager }, { { "DISPLAY", name }, { "HOME", home.getFullPathName() } });
        ScreenStacking screen (name);
        if (! screen.ready() || ! waitFor ([&] { return screen.managed(); }, 20000))
            name.clear();
    }

    ~PrivateScreen()
    {
        stop (manager);
        stop (server);
    }

    bool ready() const noexcept { return name.isNotEmpty(); }
    const juce::String& display() const noexcept { return name; }

    // Runs an X tool on this screen; true when it ended well.
    bool run (const juce::StringArray& tool, juce::String* output = nullptr) const { return runTool (tool, output, name); }

    // The ids of the program's visible windows whose titles match (its menus are "menu").
    juce::String windowOf (pid_t pid, const juce::String& title) const { return sorvelinWindows (pid, title, name)[0]; }
    int menusOf (pid_t pid) const { return sorvelinWindows (pid, "^menu$", name).size(); }

private:
    pid_t server = -1, manager = -1;
    juce::String name;

    static pid_t start (const juce::StringArray& args, const std::map<juce::String, juce::String>& changes)
    {
        std::map<std::string, std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (const auto eq = entry.find ('='); eq != std::string::npos)
                environment[entry.substr (0, eq)] = entry.substr (eq + 1);
        }
        for (const auto& [key, value] : changes)
            environment[key.toStdString()] = value.toStdString();
        std::vector<std::string> envText, argText;
        for (const auto& [key, value] : environment)
            envText.push_back (key + "=" + value);
        for (const auto& a : args)
            argText.push_back (a.toStdString());
        std::vector<char*> envp, argv;
        for (auto& s : envText)
            envp.push_back (s.data());
        for (auto& s : argText)
            argv.push_back (s.data());
        envp.push_back (nullptr);
        argv.push_back (nullptr);

        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const int devNull = open ("/dev/null", O_RDWR);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
            execvpe (argv[0], argv.data(), envp.data());
            _exit (127);
        }
        return pid;
    }

    static void stop (pid_t pid)
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        if (! waitFor ([pid] { return waitpid (pid, nullptr, WNOHANG) == pid; }, 5000))
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }
};

juce::Point<int> centreOf (MainComponent& reference, juce::Component& c)
{
    return reference.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre();
}
} // namespace

TEST (PluginWindowInFront, APluginsWindowOpensInFrontOfTheMainWindowAndComesBackToTheFront)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScreenInputLock screen;
    testplugins::ScopedHost scoped;
    {
        MainComponent main (false);
        juce::DocumentWindow window ("Sorvelin plugin window test", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&main, true);
        window.setVisible (true);
        // What a window manager's activation amounts to: the window gets the focus (other
        // test programs' windows may take it meanwhile: then it is activated again).
        const auto activateMain = [&]
        {
            for (int attempt = 0; attempt < 10 && ! main.hasKeyboardFocus (true); ++attempt)
            {
                window.grabKeyboardFocus();
                main.keyboard.grabKeyboardFocus();
                windowtest::pumpUntil ([&] { return main.hasKeyboardFocus (true); }, windowtest::patience / 10);
            }
            return main.hasKeyboardFocus (true);
        };
        ASSERT_TRUE (activateMain());

        testplugins::install (main.engine.layer (main.currentLayer).effectSlots[0], scoped.make (testplugins::halfGain));
        main.showPage (MainComponent::layerEffectsPage);
        ActivationRequests requests;
        ASSERT_TRUE (requests.ready());
        ScreenStacking stacking;
        ASSERT_TRUE (stacking.ready());

        ASSERT_TRUE (chooseFromPluginMenu (main, PluginMenuIds::openEffect));
        auto& host = PluginHost::instance();
        ASSERT_EQ (host.getWindows().size(), 1u);
        auto& pluginWindow = *host.getWindows().front();
        auto asked = requests.take (3);
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back(), windowId (pluginWindow)) << "the main window is asked to the front last";
        EXPECT_TRUE (windowtest::pumpUntil ([&] { return stacking.isAbove (windowId (pluginWindow), windowId (window)); }))
            << "the plugin's window opened behind the main window";

        // The user clicks into the main window: a window manager raises it and makes it
        // active; on a screen without one, another program raised it.
        stacking.raise (windowId (window));
        window.toFront (true);
        requests.take (1);
        ASSERT_TRUE (windowtest::pumpUntil ([&] { return stacking.isAbove (windowId (window), windowId (pluginWindow)); }));
        ASSERT_TRUE (activateMain()) << "the main window has the keys, as after a click into it";

        // Then they ask for the plugin's window again.
        ASSERT_TRUE (chooseFromPluginMenu (main, PluginMenuIds::openEffect));
        EXPECT_EQ (host.getWindows().size(), 1u);
        asked = requests.take (3);
        ASSERT_FALSE (asked.empty());
        EXPECT_EQ (asked.back(), windowId (pluginWindow)) << "the main window is asked to the front last";
        EXPECT_TRUE (windowtest::pumpUntil ([&] { return stacking.isAbove (windowId (pluginWindow), windowId (window)); }))
            << "asked for again, the plugin's window stays behind the main window";

        std::unique_ptr<juce::AudioPluginInstance> none;
        PluginHost::installPluginInstance (main.engine.layer (main.currentLayer).effectSlots[0], none);
        window.clearContentComponent();
    }
}

// The real program on a screen of its own, under each window manager at hand (openbox on
// every machine that ran scripts/setup.sh) and under none, with the test plugin's editor
// and, where zam-plugins are installed, ZamDelay's own X11 editor: the user adds the
// plugin effect from the Plugins menu, clicks into the main window, and asks for the
// plugin's window again from the menu.
TEST (PluginWindowInFront, TheRealProgramsPluginWindowComesInFrontUnderEachWindowManager)
{
    if (! sorvelinProgram().existsAsFile() || ! installed ("Xvfb") || ! installed ("xdotool"))
        GTEST_SKIP() << "needs the built program, Xvfb and xdotool";

    testplugins::ScopedHost scoped;
    std::map<juce::String, juce::PluginDescription> plugins { { testplugins::halfGain, scoped.describe (testplugins::halfGain) } };
    juce::OwnedArray<juce::PluginDescription> found;
    scoped.host().getFormatManager().getFormat (0)->findAllTypesForFile (found, "/usr/lib/vst3/ZamDelay.vst3");
    if (! found.isEmpty())
        plugins["ZamDelay"] = *found[0];

    // Where the program's controls sit, from a window of the same size built here.
    MainComponent reference (false);
    reference.setBounds (0, 0, 1400, 900);
    reference.showPage (MainComponent::layerEffectsPage);
    const auto effectsTab = centreOf (reference, reference.pageTabs[MainComponent::layerEffectsPage]);
    const auto pluginsButton = centreOf (reference, reference.pluginsButton);
    const auto layerListBelowItsRows = centreOf (reference, reference.addLayerButton) - juce::Point<int> (0, 200);

    // Not icewm: a click of xdotool's into the main window there does not always give it
    // the keyboard focus back, so the test could not drive the menu with its keys.
    const std::pair<const char*, const char*> cases[] = {
        { "", testplugins::halfGain }, { "", "ZamDelay" },        { "openbox", testplugins::halfGain },
        { "openbox", "ZamDelay" },     { "metacity", "ZamDelay" }, { "fluxbox", "ZamDelay" },
        { "xfwm4", "ZamDelay" },
    };
    for (const auto& [manager, pluginName] : cases)
    {
        const juce::String what = juce::String (pluginName) + " under " + (*manager == 0 ? "no window manager" : manager);
        SCOPED_TRACE (what.toRawUTF8());
        if ((*manager != 0 && ! installed (manager)) || plugins.count (pluginName) == 0)
        {
            std::cout << "[ skipped  ] " << what << ": not installed" << std::endl;
            continue;
        }

        // The program knows that one plugin.
        TemporaryHome home;
        const auto list = home.folder.getChildFile ("Documents").getChildFile ("Sorvelin").getChildFile ("Plugins.xml");
        ASSERT_TRUE (list.getParentDirectory().createDirectory());
        juce::KnownPluginList known;
        known.addType (plugins[pluginName]);
        ASSERT_TRUE (known.createXml()->writeTo (list));

        PrivateScreen screen (manager, home.folder);
        ASSERT_TRUE (screen.ready()) << "the virtual screen or its window manager did not start";
        ScreenStacking stacking (screen.display());
        ASSERT_TRUE (stacking.ready());
        auto environment = home.environment();
        environment["DISPLAY"] = screen.display();
        RunningProgram program ({}, home.folder, environment);
        ASSERT_TRUE (program.started());
        const auto pid = program.processId();

        // A start without a file shows the start panel over the window: its "New" closes it.
        // The main window is titled "Sorvelin" for a moment before it names its song, so
        // the panel is the other window of that title once the main one has its own.
        juce::String main, panel;
        ASSERT_TRUE (waitFor ([&]
                              {
                                  main = screen.windowOf (pid, "^Sorvelin  -  ");
                                  panel = screen.windowOf (pid, "^Sorvelin$");
                                  return main.isNotEmpty() && panel.isNotEmpty() && panel != main;
                              }, 30000))
            << program.waitForExit (100).standardError;
        // A click that reaches the panel before it takes clicks is clicked again.
        ASSERT_TRUE (waitFor ([&]
                              {
                                  screen.run ({ "xdotool", "mousemove", "--window", panel, "481", "81", "click", "1" });
                                  return waitFor ([&] { return screen.windowOf (pid, "^Sorvelin$").isEmpty(); }, 3000);
                              }, 30000));

        const auto click = [&] (juce::Point<int> p)
        {
            return screen.run ({ "xdotool", "mousemove", "--window", main, juce::String (p.x), juce::String (p.y), "click", "1" });
        };
        // Opens the Plugins menu and, with the keys, the second entry's submenu, whose
        // first item it chooses: "Add a plugin effect" and the only plugin known, then
        // the plugin's own entry and "Open its window".
        // The keys go to the main window itself, which hands them to its menu, whichever
        // window the manager has given the focus; should they still go astray, the menu is
        // closed and opened again.
        const auto chooseSecondEntrysFirstItem = [&]
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (! click (pluginsButton) || ! waitFor ([&] { return screen.menusOf (pid) == 1; }, 30000))
                    return false;
                screen.run ({ "xdotool", "key", "--window", main, "Down", "Down", "Right" });
                if (waitFor ([&] { return screen.menusOf (pid) == 2; }, 10000))
                {
                    screen.run ({ "xdotool", "key", "--window", main, "Return" });
                    return waitFor ([&] { return screen.menusOf (pid) == 0; }, 30000);
                }
                screen.run ({ "xdotool", "key", "--window", main, "Escape", "Escape" });
                if (! waitFor ([&] { return screen.menusOf (pid) == 0; }, 30000))
                    return false;
            }
            return false;
        };
        const auto inFront = [&] (const juce::String& upper, const juce::String& lower)
        {
            return waitFor ([&] { return stacking.isAbove ((unsigned long) upper.getLargeIntValue(), (unsigned long) lower.getLargeIntValue()); },
                            30000);
        };
        const auto title = "^" + juce::String (pluginName) + "$";

        ASSERT_TRUE (click (effectsTab));
        ASSERT_TRUE (chooseSecondEntrysFirstItem());
        juce::String plugin;
        ASSERT_TRUE (waitFor ([&] { return (plugin = screen.windowOf (pid, title)).isNotEmpty(); }, 30000))
            << "no window for the plugin";
        EXPECT_TRUE (inFront (plugin, main)) << "the plugin's window opened behind the main window";

        // The click into the main window raises it under a window manager; without one,
        // the raise is what a window manager would have done.
        ASSERT_TRUE (click (layerListBelowItsRows));
        stacking.raise ((unsigned long) main.getLargeIntValue());
        ASSERT_TRUE (inFront (main, plugin));

        ASSERT_TRUE (chooseSecondEntrysFirstItem());
        EXPECT_EQ (screen.windowOf (pid, title), plugin) << "asked for again, the same window shows";
        EXPECT_TRUE (inFront (plugin, main)) << "asked for again, the plugin's window stays behind the main window";
    }
}
