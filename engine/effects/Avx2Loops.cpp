/*
 * Asks the processor once, at program start, whether it supports AVX2.
 */
#include "engine/effects/Avx2Loops.h"

bool useAvx2Loops = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}();
