// The entry point of one libFuzzer program (built only with the SORVELIN_FUZZ option, which
// names its target in SORVELIN_FUZZ_TARGET).
#ifdef SORVELIN_FUZZ_TARGET
#include "tests/fuzz/targets/FuzzTargets.h"
#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto* target = fuzz::findTarget (SORVELIN_FUZZ_TARGET);
    return target->run (data, size);
}
#endif
