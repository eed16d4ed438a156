#pragma once
#include "tests/support/TestSoundFiles.h"
#include <cstdlib>

// Points HOME at a scratch folder for the object's life, so that the user's Documents (and
// with it the user's voice library) lie in a folder of the test's own. The old HOME comes
// back afterwards.
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    const juce::File& get() const { return home.get(); }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    testsound::ScratchFolder home;
    juce::String previous;
};
