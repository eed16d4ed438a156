#pragma once
#include <vector>
#include "engine/export/ExportRender.h"

class ExportMenuHost;

// Replaces any export job the host still holds with a new "Exporting the song" progress
// window and starts it: its thread renders the job list under the engine lock (Cancel
// stops it at the next block), then the finish step reports the outcome.
void launchExportWindow (ExportMenuHost& host, std::vector<ExportTarget> jobs, ExportPlayerState saved);
