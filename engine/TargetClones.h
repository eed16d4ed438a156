#pragma once
// Marks a hot audio function to be built twice, for processors with AVX2 (x86-64-v3:
// three-operand instructions and wider registers) and for any x86-64; the loader picks
// the build that runs. A file using it compiles with
//     #pragma GCC optimize ("fp-contract=off")
// before its includes, so that neither build fuses a product into a multiply-add and the
// two give the same samples. Not under the thread sanitizer, whose runtime is not ready
// when the loader picks.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define SORVELIN_TARGET_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define SORVELIN_TARGET_CLONES
#endif
