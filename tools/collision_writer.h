#pragma once
// Writes collision-model blocks (docs/formats.md, "Collision-model blocks") for the assets that
// embed them (chunks, terrain, ...) and for `zvktool collision`. The block goes at the writer's
// position: the owner's 8 header bytes, the total size, the shape count and the shape list. Sizes
// are worked out first, so the sink is never sought back.

#include <cstdint>
#include <vector>

#include "base/byte_stream.h"
#include "physics/collision_model.h"

// The block's total size in bytes (16 for no shapes).
uint64_t collision_block_size(const collision_shape_desc* shapes, int count);
// False (nothing sensible written) when a record cannot be stored: counts past the format's limits
// or a mesh index past its vertices; the reason is in the thread's message.
bool collision_block_write(byte_writer& out, const collision_shape_desc* shapes, int count,
                           const uint8_t* owner_header = nullptr);
// The block as bytes; empty with a reason on failure.
std::vector<uint8_t> collision_block_bytes(const std::vector<collision_shape_desc>& shapes);
