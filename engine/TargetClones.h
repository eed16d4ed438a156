#pragma once
// Marks a hot audio function to be built twice, for processors with AVX2 (x86-64-v3:
// three-operand instructions and wider registers) and for any x86-64; the loader picks
// the build that runs. A file using it compiles with
//     #pragma GCC optimize ("fp-contract=off")
// before its includes, so that neither build fuses a product into a multiply-add and the
// two give the same samples. Only with GCC: clang 14 cannot give clones to a function
// its class declares before they are marked, nor to one that is also flattened, and the
// clones of a function called from another file get a name those calls do not find.
// Not under the thread sanitizer either, whose runtime is not ready when the loader picks.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_THREAD__)
 #define SORVELIN_CLONES 1
 #define SORVELIN_TARGET_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define SORVELIN_CLONES 0
 #define SORVELIN_TARGET_CLONES
#endif
