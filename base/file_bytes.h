#pragma once
// The one place where the XML, table and console readers touch files: reads a whole file
// through the file layer (search sources, archives, names in any case) into a text pool, terminated by a zero byte that
// the size does not count.

#include <cstddef>

class mempool_base;

enum class file_bytes_result { ok, missing, no_room, failed };

// On `ok`, *data points at the file's bytes in `pool` and *size holds their count. Otherwise
// the thread's message says why: "File \"%s\" does not exist.", "File %s is 0 bytes!",
// "Failed to read entire file!" or "Mempool \"%s\" not large enough!".
file_bytes_result xml_load_file_bytes(const char* name, mempool_base* pool, char** data, size_t* size);
