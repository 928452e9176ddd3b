#pragma once
// System calls made without the C library, for a child that shares the caller's memory until it execs:
// the library's wrappers set errno, which is the calling thread's, and that thread goes on running.
// The result is the call's own: negative errno on failure.
#if defined(__x86_64__) || defined(__aarch64__)
#define ORVNT_HAVE_RAW_SYSCALL 1

// Always inlined, so that no build instruments it as a function of its own (the sanitizers' function
// entries write the calling thread's state).
__attribute__((always_inline)) inline long RawSyscall(long number, long a = 0, long b = 0, long c = 0, long d = 0)
{
#if defined(__x86_64__)
    long result;
    register long r10 __asm__("r10") = d;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                     : "rcx", "r11", "memory");
    return result;
#else
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
    return x0;
#endif
}
#else
#define ORVNT_HAVE_RAW_SYSCALL 0
#endif
