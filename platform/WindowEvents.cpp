#include "platform/WindowEvents.h"
// The framework's own X window system and X library calls, to read the queue's length.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <cstddef>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
// X servers listen on a local socket under /tmp/.X11-unix (on Linux also under that
// name in the abstract namespace) or on TCP port 6000 plus the display's number.
bool isXServerConnection (int fd)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof (peer);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
        return false;

    if (peer.ss_family == AF_UNIX)
    {
        const auto& local = reinterpret_cast<const sockaddr_un&> (peer);
        if (length <= offsetof (sockaddr_un, sun_path))
            return false;
        const std::string_view path (local.sun_path, length - offsetof (sockaddr_un, sun_path));
        return path.find (".X11-unix/X") != std::string_view::npos;
    }

    const auto isXPort = [] (in_port_t port) { return ntohs (port) >= 6000 && ntohs (port) < 6064; };
    if (peer.ss_family == AF_INET)
        return isXPort (reinterpret_cast<const sockaddr_in&> (peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return isXPort (reinterpret_cast<const sockaddr_in6&> (peer).sin6_port);
    return false;
}
} // namespace

int windowSystemConnection()
{
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (isXServerConnection (fd))
            return fd;
    return -1;
}

void handOutWindowEventsAlreadyRead()
{
    // Only events already in the X library's queue wait unseen; asking for them there
    // costs no system call (the handler's own question reads the socket and flushes).
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xEventsQueued (windowSystem->getDisplay(), QueuedAlready) <= 0)
            return;
    }
    // The connection's own handler takes every queued event and returns at once when
    // none is waiting.
    if (const int fd = windowSystemConnection(); fd >= 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
