// Hot loops of the decoder built twice on x86-64 with GCC: once for any such processor and once
// for a newer one; loading the program picks the one the processor runs (an indirect function
// whose chooser the loader calls). Not under the sanitizers: their runtimes are not up yet when
// the loader calls the choosers, which are instrumented like the rest.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
// AVX2: twice the lanes of the 16- and 32-bit loops.
#define JP2_AVX2_VERSIONS [[gnu::target_clones("avx2", "default")]]
// x86-64-v3: AVX2 and the bit instructions (BMI1/2, LZCNT) the arithmetic decoder's shifts use.
#define JP2_X86_64_V3_VERSIONS [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define JP2_AVX2_VERSIONS
#define JP2_X86_64_V3_VERSIONS
#endif
