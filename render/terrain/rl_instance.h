#pragma once
// The world's terrain, stitch, landmark and foliage code asks for renderer instances through
// counted records that keep their parameters (so the world's checks can read what was asked).
// Once the world has written a record's placement it commits it: while the renderer's pools
// exist, the record then gets its renderer object (height-mesh piece, low-detail piece, landmark,
// skirt or terrain occluder), which draws it and goes with the record.
// missing: the renderer objects of plain mesh instances, stitch chunk pieces and clones; they stay
// records until the world hands them to the mesh-instance and clone classes.

#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"

struct rl_mesh;
struct rl_material_map;
class rl_base_object;

enum rl_instance_kind : uint8_t {
  RL_INSTANCE_MESH,
  RL_INSTANCE_SKIRT,
  RL_INSTANCE_LOW_LOD,
  RL_INSTANCE_LANDMARK,
  RL_INSTANCE_CLONE,
  RL_INSTANCE_OCCLUDER,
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
  std::vector<int16_t> packed;      // clones: their packed 32-byte instances (16 values each)
  std::vector<uint32_t> hidden;     // clones: the instances hidden by removal requests
  vector3 origin;                   // height-mesh pieces: the point their vertices are given from
  float occluder[6] = {};           // occluders: bottom, top, x0, z0, x1, z1
  rl_base_object* drawn = nullptr;  // the renderer object once committed
};

// A new record with its mesh, map, position and orientation (the rest cleared); null when the pool
// is full.
rl_instance* rl_instance_create(rl_instance_kind kind, const rl_mesh* mesh, const rl_material_map* map,
                                const vector3& position, const matrix33& orientation);
// Releases the renderer object too.
void rl_instance_destroy(rl_instance* instance);
// Makes the renderer object from the record's placement (height-mesh pieces are the mesh records
// with a terrain map, see below); nothing without the renderer's pools or for kinds without a
// class. A record committed twice keeps its first object.
void rl_instance_commit(rl_instance* instance);
// Same as commit, for a mesh record that is a terrain height-mesh piece drawn from `origin`.
void rl_instance_commit_height_piece(rl_instance* instance, const vector3& origin);
// Hides or shows the whole instance (its renderer object is then not drawn). A low-detail piece
// leaves its partition and comes back, through render commands while the render thread draws.
void rl_instance_set_hidden(rl_instance* instance, bool hidden);
int rl_instance_live_count(rl_instance_kind kind);
// Refuses further instances of a kind beyond `limit` (tests of full pools); -1 lifts it.
void rl_instance_set_limit(rl_instance_kind kind, int limit);
