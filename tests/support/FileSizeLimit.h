#pragma once
#include <csignal>
#include <sys/resource.h>

// Limits the size of any file this process writes, as a full disk would, while it lives:
// a write past the limit fails (the signal for going past it is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        if (active)
            setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool active = false;   // the system took the limit

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};
