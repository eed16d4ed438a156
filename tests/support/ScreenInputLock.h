#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

// Tests that move the X pointer, type through the X server or start a program whose
// window takes the focus run one at a time even when the test runner starts many
// processes at once: the pointer, the keyboard and the input focus are one per display.
// The lock is the display's own, so test runs on separate virtual screens never wait for
// each other. The programs a test starts do not inherit it, so one left running by a
// killed test never holds the screen.
class ScreenInputLock
{
public:
    ScreenInputLock()
    {
        std::string display = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
        for (auto& c : display)
            if (c == '/' || c == ':')
                c = '_';
        fd = open (("/tmp/sorvelin-screen-input" + display + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0)
            flock (fd, LOCK_EX);
    }
    ~ScreenInputLock()
    {
        if (fd >= 0)
        {
            flock (fd, LOCK_UN);
            close (fd);
        }
    }
    ScreenInputLock (const ScreenInputLock&) = delete;
    ScreenInputLock& operator= (const ScreenInputLock&) = delete;

private:
    int fd = -1;
};
