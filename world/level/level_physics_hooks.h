#pragma once
// What the level asks of the physics layer and destruction: loading a terrain's collision-model
// blocks into the shape registry and giving the shapes back, the fixed bodies of a terrain (its
// ground and collision bodies and those of its static objects), the ground height under a point
// and the chunk a stitch piece or static object names. game/ installs the physics layer's and
// destruction's functions; each default does nothing and answers none (false, BODY_NONE, -1).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/body_handle.h"

class object;
struct rl_mesh;
struct rl_material_map;

// The bytes before a collision-model block's shape list: the owner's 8 header bytes, the block's
// total size (u32 at 8) and its shape count (u32 at 12) (docs/formats.md, "Collision-model blocks").
constexpr uint32_t LEVEL_COLLISION_BLOCK_HEADER_SIZE = 16;

// A general object of a chunk as a stitch piece draws it: its submesh (-1 none) and its box.
struct level_chunk_piece {
  int16_t submesh = -1;
  vector3 box_a, box_b;
};

// What the level reads of a loaded chunk.
struct level_chunk {
  const rl_mesh* mesh = nullptr;
  const rl_material_map* material_map = nullptr;
  int32_t static_shape = -1;              // the shape registry index of its static shape, -1 for none
  std::vector<level_chunk_piece> pieces;  // one per general object
};

struct level_physics_hooks {
  // Loads a collision-model block of `available` bytes: parses it, builds its shapes and registers
  // them; out: the block's total size, its shape count and each shape's registry index (`indices`
  // holds `index_capacity` entries). False with a reason, and nothing registered, on any fault.
  bool (*collision_block_load)(const uint8_t* block, size_t available, int* indices, int index_capacity,
                               uint32_t* out_size, uint32_t* out_count);
  // Gives back one reference to a registered shape (the last one frees it).
  void (*shape_release)(int shape);
  // The fixed body (layer 2, group 1) of a registry shape at the position, unturned, owned by the
  // zone object: a terrain's ground and collision bodies. BODY_NONE for a negative shape.
  body_handle (*terrain_body_create)(int shape, const vector3& position, object* owner);
  // The fixed body (layer 2, group 1) of a terrain's static object: friction 1, no bounce, the
  // given material and effect material. BODY_NONE for a negative shape.
  body_handle (*static_body_create)(int shape, const vector3& position, const matrix33& orientation, object* owner,
                                    uint8_t material, uint8_t effect_material);
  // Marks the body as ground, its mark the value the ground queries hand back (a body marked
  // already keeps its mark).
  void (*body_mark_ground)(body_handle body, uintptr_t value);
  void (*body_release)(body_handle body);
  // The ground height of the zone's terrain at (x, z) and its normal (may be null); precise: a
  // ray. False, with height 0 and the normal up, where there is no terrain.
  bool (*ground_height_at)(float x, float z, bool precise, float* height, vector3* normal);
  // The loaded chunk of that name; false when none is loaded.
  bool (*chunk_find)(const char* name, level_chunk* out);
  // Takes one more reference to a registered shape (a body of the zone object holding it).
  void (*shape_reference)(int shape);
};
level_physics_hooks& level_physics_hooks_get();
void level_physics_hooks_install(const level_physics_hooks& hooks);
void level_physics_hooks_reset();
