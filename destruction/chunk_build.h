#pragma once
// What a loaded chunk is made of, built from the record the chunk reader parsed: the render mesh,
// the materials (registered in the material library in order) and their map, the collision
// block's kit shapes (registered in the shape registry; every shape index of the record becomes a
// shape-table slot) and the destroyables' piece shapes.

#include <cstdint>

struct chunk_record;
struct kit_shape;

// Builds everything from a record `chunk_read` filled. False with a reason ("Please fix chunk"
// and the file name); what was built stays in the record for chunk_release.
bool chunk_build(chunk_record* record);
// Releases what the build made (shapes, mesh, materials, map) and what the reader parsed, and
// empties the record.
void chunk_release(chunk_record* record);

// The kit's child shape of a shape-table slot (null for none); what destroyables resolve against.
kit_shape* chunk_shape_lookup(uint16_t slot);
