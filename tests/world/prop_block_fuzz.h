#pragma once
// The fuzz entry of property-block views over outside bytes: a view is made of the input (its
// first two bytes give the record count) and every accessor walks it.

#include <cstddef>
#include <cstdint>

int prop_block_fuzz_one(const uint8_t* data, size_t size);
