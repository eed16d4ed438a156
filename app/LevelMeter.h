#pragma once
// The meter lives with the panels, which show it too; the window still includes it from here.
#include "panels/LevelMeter.h"
