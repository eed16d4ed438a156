#pragma once

// Loops of the effects that the compiler vectorises by itself are built a second time for
// AVX2, eight samples at a time. Those copies use plain multiplications, additions and
// divisions only (AVX2 alone brings no fused multiply-add, which would round once instead
// of twice), so every value comes out the same as four at a time.
//
// Whether the effects use them: whether the processor has AVX2, asked once when the
// program loads. Tests switch it off to check the four-lane loops against them.
inline bool useAvx2Loops = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}();
