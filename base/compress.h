#pragma once
// zlib streams whose memory comes from the world's named pools "World compress stream" and
// "World decompress stream" (one stream at a time each). A stream that finds its pool missing (the
// tools) or held by another stream uses a block arena of the same size inside its own record.
// Used by archives, zone states and saves.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/mempool_registry.h"

constexpr size_t ZLIB_STREAM_POOL_SIZE = WORLD_STREAM_POOL_SIZE;

// Where a stream's zlib state lives; everything goes back at once when the stream ends.
struct zlib_stream_pool {
  const char* name = "";
  mempool_base* named = nullptr;  // the named pool held by this stream, or null for `bytes`
  size_t named_mark = 0;          // its position before the stream
  size_t used = 0;
  size_t peak = 0;
  alignas(16) uint8_t bytes[ZLIB_STREAM_POOL_SIZE];
};

enum zlib_status { ZLIB_ERROR = -1, ZLIB_MORE = 0, ZLIB_END = 1 };

struct zlib_deflater {
  zlib_stream_pool pool;
  void* stream = nullptr;  // lives inside the pool
};

struct zlib_inflater {
  zlib_stream_pool pool;
  void* stream = nullptr;
};

// level 0..9 (the world uses 1). False when the stream cannot be set up.
bool zlib_deflater_init(zlib_deflater* d, int level);
// Compresses input into `out`. ZLIB_MORE: call again (more input, or more room when `out` filled);
// ZLIB_END: `finish` was set and the stream is complete; ZLIB_ERROR leaves a reason.
zlib_status zlib_deflater_run(zlib_deflater* d, const void* in, size_t in_size, void* out, size_t out_capacity,
                              bool finish, size_t* consumed, size_t* produced);
void zlib_deflater_end(zlib_deflater* d);

bool zlib_inflater_init(zlib_inflater* z);
// Expands input into `out`. ZLIB_END once the stream's end was reached; damaged data gives ZLIB_ERROR.
zlib_status zlib_inflater_run(zlib_inflater* z, void* out, size_t out_capacity, const void* in, size_t in_size,
                              size_t* consumed, size_t* produced);
void zlib_inflater_end(zlib_inflater* z);

// One whole stream: `in` must hold exactly one zlib stream that expands to exactly `out_size` bytes.
// Decoded in one pass (libdeflate, a per-thread decompressor), not through the stream pools.
bool zlib_inflate_exact(void* out, size_t out_size, const void* in, size_t in_size);
// Compresses `in` as one stream, appending to `out`.
bool zlib_deflate_all(std::vector<uint8_t>* out, const void* in, size_t in_size, int level);
