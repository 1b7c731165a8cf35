// The one guard of the code written for one processor.
// The programs build on every 64-bit Linux processor (x86-64, aarch64, s390x; either byte order). A few hot
// loops have, on x86-64 only, clones built for the wider registers and fused multiply-add that the
// processor chooses between at run time, and one kernel written in the processor's own vector
// instructions. Everything of that kind goes through this header:
// - OFFSHORE_PILES_X86_64 is 1 when compiling for x86-64 and 0 otherwise; the processor's intrinsics (its
//   header included), its run-time tests (__builtin_cpu_*) and code written for it stand between
//   `#if OFFSHORE_PILES_X86_64` and the matching `#else` or `#endif`, never elsewhere;
// - OFFSHORE_PILES_X86_64_CLONES("avx2", "default") stands before a function for the attribute that
//   builds its clones on x86-64, and OFFSHORE_PILES_X86_64_TARGET("avx2") for a function built for one
//   instruction set only (which must itself stand behind the guard: it cannot be built elsewhere);
//   elsewhere the clones' macro gives nothing, and the function is its one generic form, chosen with no
//   run-time test.
// On x86-64 the macros give the attributes as written out by hand, so that its code is the same either way.
// Invariant: no file but this one names the attributes; tests/platform/processor_test.cpp checks it over
// the tree.
#pragma once

#if defined(__x86_64__)
#define OFFSHORE_PILES_X86_64 1
#define OFFSHORE_PILES_X86_64_CLONES(...) [[gnu::target_clones(__VA_ARGS__)]]
#define OFFSHORE_PILES_X86_64_TARGET(...) [[gnu::target(__VA_ARGS__)]]
#else
#define OFFSHORE_PILES_X86_64 0
#define OFFSHORE_PILES_X86_64_CLONES(...)
#endif
