#pragma once
// Output files of the data tool.

#include <cstdint>
#include <vector>

// Writes the bytes to a new or truncated file; false with a reason naming the file.
bool write_whole_file(const char* path, const std::vector<uint8_t>& bytes);
