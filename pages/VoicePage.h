#pragma once
#include "pages/ControlBindings.h"

// The Voice page's knobs and choices, in their groups: output, envelope, filter, unison,
// key and velocity range, wavetable and sample, pitch. All address the edited layer.
void buildVoicePage (ControlBindings& bindings);
