#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property ends the run like a sanitizer finding does, so libFuzzer
// keeps the input that shows it.
#define KORVU_FUZZ_CHECK(condition)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)
