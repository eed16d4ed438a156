#include "app/SorvelinApplication.h"
#include <iostream>
#include "app/CommandLine.h"
#include "app/MainComponent.h"
#include "app/MainRecorderHost.h"
#include "app/MainWindowSize.h"
#include "app/ProbeReport.h"
#include "app/RepaintRate.h"
#include "app/SorvelinLook.h"
#include "app/StartPanel.h"
#include "app/Version.h"
#include "app/WindowlessScreen.h"
#include "platform/DisplayCheck.h"
#include "plugins/PluginHost.h"
#include "platform/RunningMarker.h"
#include "platform/SystemFolders.h"
#include "recorder/Recorder.h"
#include "recorder/RecordingFiles.h"
#include "resources/ProgramIcon.h"

namespace
{
// The script mode's return values: 1 for a failed recording, 2 for a script that cannot
// be used; 4 for a start without a display.
constexpr int recordingFailed = 1;
constexpr int scriptUnusable = 2;
constexpr int noDisplay = 4;
// The return value of a report or picture that could not be written.
constexpr int notWritten = 1;
// The room a recording without a display may fill: a 4K screen's.
const juce::Point<int> windowlessRecordingRoom { 3840, 2160 };

// The main display's user area (the screen less the task bar), when there is a display.
std::optional<juce::Rectangle<int>> mainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

// The frame around a window on the desktop. It is known only with a window manager, and
// only once the window is on the desktop; until then a title bar of a usual height.
juce::BorderSize<int> frameAround (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (const auto known = peer->getFrameSizeIfPresent(); known && known->getTopAndBottom() + known->getLeftAndRight() > 0)
            return *known;
    return { 40, 0, 0, 0 };
}

// Writes the image as a PNG file through a temporary file that replaces the target.
bool writePng (const juce::Image& image, const juce::File& target)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

SorvelinApplication::SorvelinApplication()
{
    keepOffUnnamedDisplays();
}

SorvelinApplication::~SorvelinApplication()
{
    recorder = nullptr;
    recorderHost = nullptr;
    windowlessMain = nullptr;
    mainWindow = nullptr;
}

const juce::String SorvelinApplication::getApplicationName() { return "Sorvelin"; }
const juce::String SorvelinApplication::getApplicationVersion() { return sorvelinVersionText; }
bool SorvelinApplication::moreThanOneInstanceAllowed() { return true; }

void SorvelinApplication::initialise (const juce::String&)
{
    markProgramRunning ("SorvelinRunning");

    const auto args = juce::JUCEApplicationBase::getCommandLineParameterArray();

    if (optionValueAfter (args, "--probe").isNotEmpty())
        return runProbe (args);
    if (optionValueAfter (args, "--startshot").isNotEmpty())
        return runStartShot (args);
    if (optionValueAfter (args, "--script").isNotEmpty())
        return runScript (args);
    startNormally (args);
}

void SorvelinApplication::shutdown()
{
    recorder = nullptr;
    recorderHost = nullptr;
    windowlessMain = nullptr;
    mainWindow = nullptr;
    // After the main window, whose plugins close their windows through the host.
    PluginHost::shutdown();
}

void SorvelinApplication::systemRequestedQuit()
{
    // A recording's window holds nothing of the user's: it closes without asking.
    if (recorder != nullptr)
        return quit();
    auto* content = mainWindow != nullptr ? dynamic_cast<MainComponent*> (mainWindow->getContentComponent()) : nullptr;
    if (content == nullptr)
    {
        quit();
        return;
    }
    // Unsaved work is offered for saving first; Cancel keeps the program running.
    content->askSaveChanges ([] { juce::JUCEApplication::quit(); });
}

void SorvelinApplication::runProbe (const juce::StringArray& args)
{
    const auto audioFile = resolveAgainstWorkingDirectory (optionValueAfter (args, "--probe"));
    if (! writeProbeReport (audioFile, probeTimeFromArguments (args)))
    {
        std::cerr << "Sorvelin: could not write the report " << probeReportFile (audioFile).getFullPathName() << std::endl;
        setApplicationReturnValue (notWritten);
    }
    quit();
}

void SorvelinApplication::runStartShot (const juce::StringArray& args)
{
    const auto target = resolveAgainstWorkingDirectory (optionValueAfter (args, "--startshot"));
    const auto last = optionValueAfter (args, "--last");

    SorvelinLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    bool written = false;
    {
        StartPanel panel (last.isNotEmpty() ? resolveAgainstWorkingDirectory (last) : juce::File(), userDocumentsFolder(),
                          autosaveFile());
        written = writePng (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f), target);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (! written)
    {
        std::cerr << "Sorvelin: could not write the picture " << target.getFullPathName() << std::endl;
        setApplicationReturnValue (notWritten);
    }
    quit();
}

void SorvelinApplication::runScript (const juce::StringArray& args)
{
    auto settings = recorderSettingsFromArguments (args);
    if (const auto why = refusedOutputReason (settings.videoFile); why.isNotEmpty())
    {
        std::cerr << "Sorvelin: " << why << std::endl;
        setApplicationReturnValue (scriptUnusable);
        quit();
        return;
    }
    const auto logFile = settings.videoFile.withFileExtension ("log");

    // The filmed copy of the window: no device, no settings file, no timer of its own.
    auto content = std::make_unique<MainComponent> (false);
    auto* main = content.get();
    if (windowDisplayAvailable())
        mainWindow = std::make_unique<MainWindow> (getApplicationName() + " (recording)", std::move (content));
    else
        windowlessMain = std::move (content);
    // The video has the component's size, which the encoder needs even and the frames'
    // memory needs held to the screen.
    juce::Point<int> room = windowlessRecordingRoom;
    if (const auto area = mainUserArea(); area.has_value() && mainWindow != nullptr)
    {
        const auto frame = frameAround (*mainWindow);
        room = { area->getWidth() - frame.getLeftAndRight(), area->getHeight() - frame.getTopAndBottom() };
    }
    const auto asked = sizeFromArguments (args).value_or (mainWindow != nullptr ? juce::Point<int> (main->getWidth(), main->getHeight())
                                                                                 : juce::Point<int> (1400, 900));
    const auto filmed = recordingSizeFor (asked, room);
    main->setSize (filmed.size.x, filmed.size.y);
    settings.sizeNote = filmed.note;
    if (mainWindow == nullptr)
        giveWindowlessRunAScreen (main->getLocalBounds());

    recorderHost = std::make_unique<MainRecorderHost> (*main);
    recorder = std::make_unique<Recorder> (*recorderHost, std::move (settings));
    recorder->onFinished = [this, logFile] (bool ok, juce::String& log)
    {
        juce::MessageManager::callAsync ([this, logFile, log, ok] { endScript (logFile, log, ok ? 0 : recordingFailed); });
    };

    juce::String error;
    if (! recorder->loadScript (error))
    {
        std::cerr << "Sorvelin: script error: " << error << std::endl;
        return endScript (logFile, "script error: " + error + "\n", scriptUnusable);
    }
    if (! recorder->start (error))
    {
        std::cerr << "Sorvelin: " << error << std::endl;
        return endScript (logFile, "could not record: " + error + "\n", recordingFailed);
    }
}

void SorvelinApplication::endScript (const juce::File& logFile, const juce::String& log, int exitCode)
{
    logFile.replaceWithText (log.replace ("\r\n", "\n").replace ("\n", "\r\n"));
    setApplicationReturnValue (exitCode);
    quit();
}

void SorvelinApplication::startNormally (const juce::StringArray& args)
{
    if (! windowDisplayAvailable())
    {
        std::cerr << noDisplayMessage() << std::endl;
        setApplicationReturnValue (noDisplay);
        quit();
        return;
    }

    // The content sets the interface scale, which finds the screens again; the window's
    // repaint beat is set when it is made.
    auto main = std::make_unique<MainComponent> (true);
    repaintAtScreenRateWhereUnknown();
    mainWindow = std::make_unique<MainWindow> (getApplicationName(), std::move (main));
    auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent());

    if (const auto file = firstExistingFileArgument (args))
    {
        if (! content->openSongOrMedia (*file))
            content->showAlert (juce::MessageBoxIconType::WarningIcon, "Open failed",
                                "Could not read " + file->getFullPathName());
        return;
    }

    // "--update" checks at once and installs a newer release without asking.
    if (args.contains ("--update"))
    {
        juce::MessageManager::callAsync ([window = juce::Component::SafePointer<MainWindow> (mainWindow.get())]
                                         {
                                             if (window == nullptr)
                                                 return;
                                             if (auto* main = dynamic_cast<MainComponent*> (window->getContentComponent()); main != nullptr && main->updater != nullptr)
                                             {
                                                 main->updater->installWithoutAsking = true;
                                                 main->updater->startUpdateCheck (false);
                                             }
                                         });
        return;
    }

    showStartPanelOnceAnswered (content);
}

void SorvelinApplication::showStartPanelOnceAnswered (MainComponent* main)
{
    juce::Component::SafePointer<MainComponent> safe (main);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe == nullptr)
            return;
        // A notice the start put up (the files an update kept) is answered first: the
        // panel, modal as well, would take the keys and clicks meant for it.
        if (auto* notice = juce::Component::getCurrentlyModalComponent())
        {
            juce::ModalComponentManager::getInstance()->attachCallback (
                notice, juce::ModalCallbackFunction::create ([safe] (int) { showStartPanelOnceAnswered (safe); }));
            return;
        }
        safe->showStartPanel();
    });
}

//==============================================================================
SorvelinApplication::MainWindow::MainWindow (const juce::String& title, std::unique_ptr<MainComponent> content)
    : juce::DocumentWindow (title, juce::Colour (0xff1c1f25), juce::DocumentWindow::allButtons, false)
{
    // The native title bar is chosen before the window goes on the desktop, so the system
    // window is made once (switching later would make a second one).
    setUsingNativeTitleBar (true);
    auto* component = content.get();
    setContentOwned (content.release(), true);

    setResizable (true, true);
    setIcon (programIcon (512));

    addToDesktop();
    const auto userArea = mainUserArea();
    const auto frame = frameAround (*this);
    setConstrainer (&limits);
    updateLimits();
    const auto size = mainWindowSizeFor (userArea, frame);
    centreWithSize (size.x, size.y);

    setVisible (true);
    component->keyboard.grabKeyboardFocus();
}

SorvelinApplication::MainWindow::~MainWindow()
{
    setConstrainer (nullptr);
}

void SorvelinApplication::MainWindow::updateLimits()
{
    // The frame the window manager draws comes later than the window, and the scale may
    // change: both are read again whenever the window moves or changes size. Until the
    // frame is known the framework takes none off the limits.
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;
    if (limits.update (mainWindowMinimumFor (mainUserArea(), frame), frame, juce::Desktop::getInstance().getGlobalScaleFactor()))
        setBoundsConstrained (getBounds());
}

void SorvelinApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    updateLimits();
}

void SorvelinApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    updateLimits();
}

void SorvelinApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
