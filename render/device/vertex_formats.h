#pragma once
// The 30 vertex formats (indices 0..29): for each, its elements (semantic and index, stream, byte
// offset, type). Every back end builds its input descriptions from this one table, and every
// producer of vertex buffers writes vertices laid out as it says. Index 24 has none.

#include <cstdint>

#include "platform/gfx/gfx_types.h"

constexpr uint32_t RL_VERTEX_FORMAT_COUNT = 30;

struct rl_vertex_format_desc {
  const gfx_vertex_element* elements;
  uint32_t count;
};

// The elements of a format; an index outside 0..29 has none.
rl_vertex_format_desc rl_vertex_format_elements(uint32_t index);
// "POSITION", "NORMAL", ... as the shaders name them.
const char* rl_semantic_name(gfx_semantic semantic);
// Bytes of one element of the type.
uint32_t rl_vertex_type_size(gfx_vertex_type type);
// The bytes a vertex of stream 0 takes at least (the end of its last element): a mesh's stride may
// not be smaller. 0 for a format without elements or an index outside 0..29.
uint32_t rl_vertex_format_stream0_size(uint32_t index);
