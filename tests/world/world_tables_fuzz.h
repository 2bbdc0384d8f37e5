#pragma once
// Fuzz entries of the world's and destruction's table readers: the input is the text of a table,
// read as the game reads that table into tables and pools of the entry's own (made anew for each
// input), then looked up. Each leaves the reader's refusal, or its first noted problem, in the
// thread's message buffer, and returns 0.

#include <cstddef>
#include <cstdint>

int lod_properties_fuzz_one(const uint8_t* data, size_t size);
int gameplay_properties_fuzz_one(const uint8_t* data, size_t size);
int territories_fuzz_one(const uint8_t* data, size_t size);
int level_objects_fuzz_one(const uint8_t* data, size_t size);
// The four destruction material tables in their load order over the same text.
int materials_fuzz_one(const uint8_t* data, size_t size);
