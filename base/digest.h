#pragma once
// The 16-byte digest appended to committed saves and checked on preloaded archives (MD5).

#include <cstddef>
#include <cstdint>

constexpr size_t SAVE_DIGEST_SIZE = 16;

void save_digest(uint8_t out[SAVE_DIGEST_SIZE], const void* data, size_t size);
