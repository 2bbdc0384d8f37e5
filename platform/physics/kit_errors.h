#pragma once
// Inside the physics kit: how a refused call leaves its reason, and how the program ends when the C
// heap gives a container nothing. Only the kit's own sources include this header.

#include <cstddef>

// Sets the calling thread's kit error text (kit_last_error); always returns false so refusals read
// `return kit_fail(...)`.
bool kit_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A container cannot be told that the C heap is exhausted: the program ends with a line on stderr.
[[noreturn]] void kit_out_of_system_memory(size_t bytes);
