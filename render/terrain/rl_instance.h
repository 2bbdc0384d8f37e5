#pragma once
// MINIMAL: the renderer's mesh instances are not built here: every kind of instance the terrain,
// stitch, landmark and foliage code makes (mesh, skirt, low-detail, landmark, clone) is a counted
// record that keeps its parameters, taken from one fixed pool, so callers and tests can read what
// was asked of the renderer. Nothing is drawn.

#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"

struct rl_mesh;
struct rl_material_map;

enum rl_instance_kind : uint8_t {
  RL_INSTANCE_MESH,
  RL_INSTANCE_SKIRT,
  RL_INSTANCE_LOW_LOD,
  RL_INSTANCE_LANDMARK,
  RL_INSTANCE_CLONE,
  RL_INSTANCE_KIND_COUNT
};

constexpr int RL_INSTANCE_CAPACITY = 8192;
constexpr uint32_t RL_INSTANCE_FLAG_STITCH = 0x80;
constexpr uint32_t RL_INSTANCE_FLAG_OCCLUDER = 0x40;

struct rl_instance {
  rl_instance_kind kind = RL_INSTANCE_MESH;
  const rl_mesh* mesh = nullptr;
  const rl_material_map* material_map = nullptr;
  const rl_material_map* terrain_material_map = nullptr;  // skirts
  uint32_t submesh = 0;
  uint32_t value = 0;
  vector3 position;
  matrix33 orientation;
  vector3 box_min, box_max;
  uint32_t flags = 0;
  bool chunk = false;       // skirts: drawn from a chunk's mesh
  bool hidden_all = false;  // the whole instance hidden
  bool used = false;
  std::vector<int16_t> packed;   // clones: their packed 32-byte instances (16 values each)
  std::vector<uint32_t> hidden;  // clones: the instances hidden by removal requests
};

// A new record with its mesh, map, position and orientation (the rest cleared); null when the pool
// is full.
rl_instance* rl_instance_create(rl_instance_kind kind, const rl_mesh* mesh, const rl_material_map* map,
                                const vector3& position, const matrix33& orientation);
void rl_instance_destroy(rl_instance* instance);
int rl_instance_live_count(rl_instance_kind kind);
// Refuses further instances of a kind beyond `limit` (tests of full pools); -1 lifts it.
void rl_instance_set_limit(rl_instance_kind kind, int limit);
