// Window events that the X library has read into its queue while answering a question
// are handed out at the next tick, not when the server next happens to send something.
#include "platform/WindowEvents.h"
#include <gtest/gtest.h>
#include "tests/app/MessagePump.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>
#include <algorithm>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
// A connection of its own to the X server, as another program has: it sends a key press
// to a window of this process the way a window manager or xdotool's --window does.
class OtherClient
{
public:
    OtherClient()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        openDisplay = (Open) dlsym (x11, "XOpenDisplay");
        closeDisplay = (Close) dlsym (x11, "XCloseDisplay");
        sendEvent = (Send) dlsym (x11, "XSendEvent");
        sync = (Sync) dlsym (x11, "XSync");
        keycodeOf = (Keycode) dlsym (x11, "XKeysymToKeycode");
        if (openDisplay && closeDisplay && sendEvent && sync && keycodeOf)
            display = openDisplay (nullptr);
    }
    ~OtherClient()
    {
        if (display != nullptr)
            closeDisplay (display);
    }
    bool ready() const noexcept { return display != nullptr; }

    // Sends the press of the A key to `window` and waits until the server has passed it on.
    void pressA (unsigned long window)
    {
        struct KeyEvent
        {
            int type;
            unsigned long serial;
            int sendEvent;
            void* display;
            unsigned long window, root, subwindow, time;
            int x, y, xRoot, yRoot;
            unsigned int state, keycode;
            int sameScreen;
        };
        union Event
        {
            int type;
            KeyEvent key;
            long pad[24];
        };
        Event event {};
        event.key.type = 2;   // KeyPress
        event.key.display = display;
        event.key.window = window;
        event.key.keycode = keycodeOf (display, 0x61);   // XK_a
        event.key.sameScreen = 1;
        sendEvent (display, window, 1, 1L << 0, &event);   // KeyPressMask
        sync (display, 0);
    }

private:
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    using Send = int (*) (void*, unsigned long, int, long, void*);
    using Sync = int (*) (void*, int);
    using Keycode = unsigned char (*) (void*, unsigned long);
    void* x11 = nullptr;
    void* display = nullptr;
    Open openDisplay = nullptr;
    Close closeDisplay = nullptr;
    Send sendEvent = nullptr;
    Sync sync = nullptr;
    Keycode keycodeOf = nullptr;
};

// A virtual X server of the test's own (Xvfb on a display number no other server has). It
// ends by itself when its last client leaves, which for the framework's connection is
// when this process ends. `name` is empty when none started.
struct OwnXServer
{
    OwnXServer()
    {
        for (int n = 300 + (int) (::getpid() % 500), tries = 0; tries < 20 && name.isEmpty(); ++n, ++tries)
        {
            const juce::File socket ("/tmp/.X11-unix/X" + juce::String (n));
            if (socket.exists() || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
                continue;
            if (! server.start (juce::StringArray { "Xvfb", ":" + juce::String (n), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-terminate" }, 0))
                return;
            if (waitFor ([&] { return socket.exists() || ! server.isRunning(); }, windowtest::patience)
                && server.isRunning())
                name = ":" + juce::String (n);
            else
                server.kill();
        }
    }
    juce::ChildProcess server;
    juce::String name;
};

struct KeyTarget : juce::Component
{
    bool keyPressed (const juce::KeyPress&) override
    {
        ++presses;
        return true;
    }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        ++paints;
    }
    int presses = 0;
    int paints = 0;
};
} // namespace

TEST (WindowEvents, AnEventReadWhileAskingTheServerIsHandedOutAtTheNextTick)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // Anything the server sends this process meanwhile would hand the press out: on the
    // shared display other tests' windows, focus changes and key maps send something to
    // every client now and then. This test has a server of its own.
    OwnXServer own;
    ASSERT_TRUE (own.name.isNotEmpty()) << "no X server of the test's own started (Xvfb)";
    // The framework opens its connection with the first window, to the display named then;
    // it keeps that connection for the rest of the process, and so does DISPLAY.
    setenv ("DISPLAY", own.name.toRawUTF8(), 1);
    OtherClient other;
    ASSERT_TRUE (other.ready());

    KeyTarget target;
    target.setBounds (40, 40, 200, 120);
    target.addToDesktop (0);
    target.setVisible (true);
    auto& messages = *juce::MessageManager::getInstance();
    // Once the window is on the screen and painted, what its mapping and its painting sent
    // (the server's word that a picture was drawn comes after it) is read in by a question
    // to the server and handed out, so nothing more is on its way.
    ASSERT_TRUE (windowtest::shownWindowId (target).isNotEmpty());
    ASSERT_TRUE (windowtest::pumpUntil ([&] { return target.paints > 0; }));
    juce::Desktop::getMousePosition();
    handOutWindowEventsAlreadyRead();
    windowtest::pumpPosted();
    const auto watched = juce::LinuxEventLoopInternal::getRegisteredFds();
    EXPECT_NE (std::find (watched.begin(), watched.end(), windowSystemConnection()), watched.end())
        << "the X connection is among the event loop's";

    // The press reaches this process's socket; asking where the mouse is reads it into
    // the X library's queue, so the socket is empty again and the loop never sees it.
    other.pressA ((unsigned long) (juce::pointer_sized_int) target.getPeer()->getNativeHandle());
    juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    juce::Desktop::getMousePosition();
    messages.runDispatchLoopUntil (300);
    EXPECT_EQ (target.presses, 0) << "the framework handed the event out by itself";

    handOutWindowEventsAlreadyRead();
    EXPECT_EQ (target.presses, 1);
    handOutWindowEventsAlreadyRead();   // nothing waits: nothing happens, nothing blocks
    EXPECT_EQ (target.presses, 1);
    target.removeFromDesktop();
}
