/*
 * Asks the processor once, during static initialisation, whether it supports AVX2.
 */
#include "engine/effects/CpuHasAvx2.h"

const bool cpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}();
