#pragma once
// Every fuzz target defines this entry; libFuzzer drives it in the fuzz build, replay_main.cpp replays
// the stored inputs in the test builds.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A failed property: abort, so that the fuzzer records the input and the replay fails.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)
