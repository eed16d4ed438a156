#include "app/ExportJob.h"
#include "app/ExportMenu.h"
#include <functional>
#include <memory>

namespace
{
// The export's worker window: renders on its own thread while the window shows the
// progress bar and a Cancel button.
class ExportJob : public juce::ThreadWithProgressWindow
{
public:
    ExportJob() : juce::ThreadWithProgressWindow ("Exporting the song", true, true, 10000) {}

    ~ExportJob() override
    {
        // The thread must be over before the functions it runs go.
        stopThread (10000);
        finish = nullptr;
        work = nullptr;
    }

    void run() override { completed = work != nullptr && work (*this); }

    void threadComplete (bool userPressedCancel) override
    {
        if (finish != nullptr)
            finish (completed && ! userPressedCancel);
    }

    // Run on the job's thread: renders the job list, true when every file was written.
    std::function<bool (ExportJob&)> work;
    // Run on the message thread when the thread is over, with the outcome.
    std::function<void (bool)> finish;
    bool completed = false;
};
} // namespace

void launchExportWindow (ExportMenuHost& host, std::vector<ExportTarget> jobs, ExportPlayerState saved)
{
    auto& held = host.exportJob();
    held.reset();

    auto job = std::make_unique<ExportJob>();
    auto sharedJobs = std::make_shared<std::vector<ExportTarget>> (std::move (jobs));
    auto error = std::make_shared<juce::String>();
    auto* hostPointer = &host;

    job->work = [hostPointer, sharedJobs, error] (ExportJob& self) {
        return renderExportJobs (*hostPointer, *sharedJobs, [&self] (double fraction) {
            self.setProgress (fraction);
            return ! self.threadShouldExit();
        }, *error);
    };

    job->finish = [hostPointer, sharedJobs, error, saved] (bool success) {
        exportFinished (*hostPointer, saved, *sharedJobs, *error, success);
    };

    auto* started = job.get();
    held = std::move (job);
    started->launchThread();
}
