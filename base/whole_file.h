#pragma once
// Whole-file reads for the bitmap and font loaders.

#include <cstdint>
#include <vector>

// Reads the named file into `out`. Backslashes in the name are taken as folder separators.
// False with a reason naming the file when it is missing or unreadable.
bool read_whole_file(const char* name, std::vector<uint8_t>& out);
