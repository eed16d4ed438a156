#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Tests that move the X pointer, type through the X server or start a program whose
// window takes the focus run one at a time even when the test runner starts many
// processes at once: the pointer, the keyboard and the input focus are one per display.
class ScreenInputLock
{
public:
    ScreenInputLock()
    {
        fd = open ("/tmp/sorvelin-screen-input.lock", O_CREAT | O_RDWR, 0666);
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
