#pragma once

// What the processor offers the digest and cipher code, asked once. On other architectures
// everything is false and the portable code runs.

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cpufeatures {

struct Features
{
    bool sha = false; // SHA-256 instructions, with the SSSE3 and SSE4.1 they are used beside
    bool aes = false; // AES instructions, with SSSE3 and SSE4.1
};

inline Features detect()
{
    Features f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return f;
    const bool ssse3 = ecx & bit_SSSE3;
    const bool sse41 = ecx & bit_SSE4_1;
    f.aes = ssse3 && sse41 && (ecx & bit_AES);
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        f.sha = ssse3 && sse41 && (ebx & bit_SHA);
#endif
    return f;
}

inline const Features &features()
{
    static const Features f = detect();
    return f;
}

} // namespace cpufeatures
