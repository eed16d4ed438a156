#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include "app/MainWindowSize.h"

class MainComponent;
class MainRecorderHost;
class Recorder;

// The application object: reads the command line and runs one of its modes: the probe
// report ("--probe"), the start-panel screenshot ("--startshot"), the scripted demo
// ("--script"), or the program with its main window.
class SorvelinApplication : public juce::JUCEApplication
{
public:
    SorvelinApplication();
    ~SorvelinApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // The only top-level window; it owns its MainComponent.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, std::unique_ptr<MainComponent> content);
        ~MainWindow() override;
        void closeButtonPressed() override;
        void resized() override;
        void moved() override;

        // Its content is never smaller than the window's minimum (less on a smaller screen).
        MainWindowLimits limits;

    private:
        void updateLimits();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    std::unique_ptr<MainWindow> mainWindow;
    // The script mode's recorder and its view of the main component, deleted before the window.
    std::unique_ptr<MainRecorderHost> recorderHost;
    std::unique_ptr<Recorder> recorder;
    // The filmed main component when no display can show its window.
    std::unique_ptr<MainComponent> windowlessMain;

private:
    void runProbe (const juce::StringArray& args);
    void runStartShot (const juce::StringArray& args);
    void runScript (const juce::StringArray& args);
    void startNormally (const juce::StringArray& args);
    // The start panel over the window, as soon as no notice is open on it.
    static void showStartPanelOnceAnswered (MainComponent* main);
    // Ends the script mode: the log beside the video (lines ending in CR LF) and the code.
    void endScript (const juce::File& logFile, const juce::String& log, int exitCode);
};
