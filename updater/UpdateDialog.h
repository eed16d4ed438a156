#pragma once
#include "updater/Updater.h"

// The release's notes as the dialog shows them: "(no notes with this one)" when there
// are none, and cut to 1500 characters followed by " ..." when longer.
juce::String dialogNotesText (const juce::String& notes);

// The dialog that offers a newer release: "Update now" when this copy can install it,
// else "Open the download page" with the reason; then "Later" and "Skip this version".
// It blocks nothing; its answer reaches the Updater only while it exists.
void showUpdateDialog (Updater& updater, const ReleaseInfo& release);

// What the dialog's buttons do, by its result: 1 update now, 3 open the download page
// (https pages only), 2 skip this version, 0 later.
void answerUpdateDialog (juce::WeakReference<Updater> updater, const ReleaseInfo& release, int result);
