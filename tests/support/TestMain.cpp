// Test entry point: starts JUCE's message system once for the whole run, so
// components, timers and the message loop work in tests as in the program.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// With no application object JUCE keeps its strict X error handler, and the first
// window shown under a server without a window manager (Xvfb) ends the process on a
// missing _NET_* atom. Claiming an application creator makes JUCE install its
// forgiving handler instead.
juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
