#pragma once

#include <cstdio>
#include <cstdlib>

/// A broken invariant: says which on stderr and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
