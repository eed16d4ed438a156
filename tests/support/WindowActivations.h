#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>
#include <vector>

// What a window manager hears from the program on its own X connection: the requests to
// bring a window to the front (_NET_ACTIVE_WINDOW, sent to the screen's root window),
// which is all a window manager goes by; without one nothing else tells. Only requests
// for this process's own windows count: other test programs share the screen.
class ActivationRequests
{
public:
    ActivationRequests()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        auto openDisplay = (void* (*) (const char*)) dlsym (x11, "XOpenDisplay");
        auto rootOf = (unsigned long (*) (void*)) dlsym (x11, "XDefaultRootWindow");
        auto select = (int (*) (void*, unsigned long, long)) dlsym (x11, "XSelectInput");
        auto intern = (unsigned long (*) (void*, const char*, int)) dlsym (x11, "XInternAtom");
        pending = (int (*) (void*)) dlsym (x11, "XPending");
        next = (int (*) (void*, void*)) dlsym (x11, "XNextEvent");
        sync = (int (*) (void*, int)) dlsym (x11, "XSync");
        closeDisplay = (int (*) (void*)) dlsym (x11, "XCloseDisplay");
        if (! openDisplay || ! rootOf || ! select || ! intern || ! pending || ! next || ! sync || ! closeDisplay)
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        constexpr long substructureNotify = 1L << 19;
        select (display, rootOf (display), substructureNotify);
        activeWindow = intern (display, "_NET_ACTIVE_WINDOW", 0);
        sync (display, 0);
    }

    ~ActivationRequests()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool ready() const noexcept { return display != nullptr; }

    // This process's windows asked to the front since the last call, in order, once `count`
    // have come or after 5 s.
    std::vector<unsigned long> take (size_t count)
    {
        std::vector<unsigned long> windows;
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (windows.size() < count && juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            sync (display, 0);
            while (pending (display) > 0)
            {
                union { int type; struct { int type; unsigned long serial; int sent; void* display; unsigned long window;
                                           unsigned long messageType; } client; long pad[24]; } event {};
                next (display, &event);
                constexpr int clientMessage = 33;
                if (event.type == clientMessage && event.client.messageType == activeWindow && ours (event.client.window))
                    windows.push_back (event.client.window);
            }
        }
        return windows;
    }

private:
    static bool ours (unsigned long window)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if ((unsigned long) (juce::pointer_sized_int) juce::ComponentPeer::getPeer (i)->getNativeHandle() == window)
                return true;
        return false;
    }

    void* x11 = nullptr;
    void* display = nullptr;
    unsigned long activeWindow = 0;
    int (*pending) (void*) = nullptr;
    int (*next) (void*, void*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
};

inline unsigned long windowId (juce::Component& window)
{
    return window.getPeer() != nullptr ? (unsigned long) (juce::pointer_sized_int) window.getPeer()->getNativeHandle() : 0;
}

