#pragma once
// Whole-file reads and header checks for the bitmap and font loaders.

#include <cstdint>
#include <vector>

// Reads the named file into `out` through the file layer (search sources, archives, names in
// any case, either slash).
// False with a reason naming the file when it is missing or unreadable.
bool read_whole_file(const char* name, std::vector<uint8_t>& out);

// Checks a file's magic and exact version as read (`readable` false when the header was cut
// short). False with "<file>: not a <kind> file" or a version reason.
bool check_file_header(const char* file_name, const char* kind, bool readable, uint32_t magic, uint32_t want_magic,
                       uint16_t version, uint16_t want_version);
