#pragma once
// Writes package archives (the data tool, the cache builder and test fixtures).

#include <cstdint>

#include "base/byte_stream.h"

struct packfile_input {
  const char* name;  // relative, '\' or '/' separators
  const void* data;
  uint32_t size;
};

enum packfile_write_flags : uint32_t {
  PACKFILE_WRITE_COMPRESS_ENTRIES = 1,  // zlib each entry (kept stored when that does not shrink it)
  PACKFILE_WRITE_COMPRESS_BLOCK = 2,    // zlib the whole data block as one stream
};

// Writes the archive onto `out` from its start. Names are stored with '\' separators.
// False (with a reason) on an unsafe or duplicate name or an archive past 4 GB.
bool packfile_write(data_sink& out, const packfile_input* inputs, uint32_t count, uint32_t flags);
