#pragma once
// A synthetic road network on flat ground for the driving benchmarks, made in the running game's
// world: a flat height field 2048 m across at 150 m, above the demo territory's hills, and on it a
// grid of four roads running east-west and four running north-south, 125 m apart, so that they
// bound 3 x 3 blocks round the territory's middle. Every road has a node every 25 m and lists every
// road it crosses at the crossing's node (both ways, as the zone writer lists them); the four
// corners are end-to-end continuations, the twelve other crossings are junctions. The ground has
// foot and vehicle meshes of its own (the avoidance keeps a pushed target on the vehicle mesh), and
// while it is there it is the terrain of the territory's four cells round the middle (heights, and
// the meshes found at them).

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "physics/navmesh_shape.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "physics/terrain_bodies.h"
#include "platform/physics/kit_local.h"
#include "platform/physics/kit_shape.h"
#include "tools/nav_writer.h"
#include "world/level_objects/path_road.h"
#include "world/nav_zones.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/zone_physics.h"

namespace bench_road_grid {

constexpr float GROUND_Y = 150.0f;
constexpr int LINES = 4;
constexpr int ROADS = 2 * LINES;
constexpr float BLOCK = 125.0f;
constexpr int NODES_PER_BLOCK = 5;
constexpr int NODES = (LINES - 1) * NODES_PER_BLOCK + 1;
constexpr float NODE_STEP = BLOCK / NODES_PER_BLOCK;
constexpr float WIDTH = 4.0f;
constexpr float HALF_SPAN = 0.5f * BLOCK * (LINES - 1);
// The ground: 33 x 33 samples 64 m apart, from (-1024, -1024), wide enough for the anchor's cars
// that run straight on.
constexpr int GROUND_SAMPLES = 33;
constexpr float GROUND_SPACING = 64.0f;
constexpr float GROUND_MIN = -0.5f * GROUND_SPACING * (GROUND_SAMPLES - 1);

// The ground's own foot and vehicle meshes: squares of 25 m, two cells each, over the network and
// a block's half beyond it, in a navigation zone of their own.
constexpr float MESH_STEP = 25.0f;
constexpr int MESH_SQUARES = 20;
constexpr float MESH_MIN = -0.5f * MESH_STEP * MESH_SQUARES;
constexpr object_handle MESH_ZONE_HANDLE = 0x01ff0001;

inline float line_at(int k) { return -HALF_SPAN + BLOCK * static_cast<float>(k); }

// Road r < LINES runs east along z = line_at(r); road LINES + k runs north along x = line_at(k).
inline vector3 node_point(int road, int node) {
  const float along = line_at(0) + NODE_STEP * static_cast<float>(node);
  return road < LINES ? vector3{along, GROUND_Y, line_at(road)} : vector3{line_at(road - LINES), GROUND_Y, along};
}
inline vector3 road_direction(int road) { return road < LINES ? vector3{1, 0, 0} : vector3{0, 0, 1}; }
// The node of road `road` where it crosses line `k` of the other direction.
inline int crossing_node(int k) { return k * NODES_PER_BLOCK; }

inline void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void putf(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(out, v);
}
inline bool add_buffer(prop_block* block, const prop_key& key, const std::vector<uint8_t>& bytes) {
  prop_record* r = prop_block_add(block, key, static_cast<uint16_t>(bytes.size()), PROP_TYPE_BUFFER);
  if (r) memcpy(prop_record_value(r), bytes.data(), bytes.size());
  return r != nullptr;
}

inline std::vector<uint8_t> flat_mesh_section() {
  nav_mesh_desc m;
  for (int j = 0; j <= MESH_SQUARES; ++j)
    for (int i = 0; i <= MESH_SQUARES; ++i)
      m.vertices.push_back(
          {MESH_MIN + MESH_STEP * static_cast<float>(i), GROUND_Y, MESH_MIN + MESH_STEP * static_cast<float>(j)});
  auto at = [](int i, int j) { return static_cast<uint16_t>(j * (MESH_SQUARES + 1) + i); };
  for (int j = 0; j < MESH_SQUARES; ++j)
    for (int i = 0; i < MESH_SQUARES; ++i) {
      m.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  nav_section_desc d;
  d.zone = "bench road grid";
  d.zone_index = 1;
  d.present[0] = d.present[1] = true;
  d.meshes[0] = d.meshes[1] = m;
  std::vector<uint8_t> out;
  if (!nav_section_write(d, &out)) out.clear();
  return out;
}

struct network {
  object_path_road* roads[ROADS] = {};
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  nav_zone mesh_zone;
  bool mesh_added = false;
  // The territory's cells under the network and the terrain bodies they had.
  int cells[4][2] = {};
  body_handle cell_bodies[4] = {BODY_NONE, BODY_NONE, BODY_NONE, BODY_NONE};
  int cell_count = 0;
  int ground_shape = SHAPE_INDEX_NONE;
  body_handle ground = BODY_NONE;
  float heights[GROUND_SAMPLES * GROUND_SAMPLES] = {};

  // "path_road_struct" and "path_road_data" of road r: its nodes, then its crossings.
  void road_block(int r, const object* const* made, prop_block* block) const {
    std::vector<uint8_t> layout, data;
    const int crossings = LINES;
    put32(&layout, NODES);
    put32(&layout, 0);
    put32(&layout, crossings);
    put32(&layout, NODES * PATH_ROAD_NODE_BYTES);
    const vector3 tangent = road_direction(r) * (NODE_STEP / 3.0f / PATH_ROAD_TANGENT_SCALE);
    for (int n = 0; n < NODES; ++n) {
      const vector3 p = node_point(r, n);
      for (float v : {p.x, p.y, p.z, tangent.x, tangent.y, tangent.z, WIDTH}) putf(&data, v);
    }
    const int own = r < LINES ? r : r - LINES;
    const int first_other = r < LINES ? LINES : 0;
    for (int k = 0; k < LINES; ++k) {
      put32(&data, made[first_other + k]->handle);
      const uint16_t here = static_cast<uint16_t>(crossing_node(k)), there = static_cast<uint16_t>(crossing_node(own));
      data.push_back(static_cast<uint8_t>(here));
      data.push_back(static_cast<uint8_t>(here >> 8));
      data.push_back(static_cast<uint8_t>(there));
      data.push_back(static_cast<uint8_t>(there >> 8));
    }
    const vector3 at = node_point(r, 0);
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz);
    add_buffer(block, pk_path_road_struct, layout);
    add_buffer(block, pk_path_road_data, data);
  }

  // The ground and the roads; false (with what is made kept for `release`) when one could not be
  // made. The roads are set up first with their handles, so that each can list the others.
  bool make(world* w) {
    kit_height_field_info field;
    field.width = field.depth = GROUND_SAMPLES;
    field.heights = heights;
    field.scale = {GROUND_SPACING, 1.0f, GROUND_SPACING};
    ground_shape = shape_registry_add(kit_shape_create_height_field(field));
    if (ground_shape == SHAPE_INDEX_NONE) return false;
    ground = physics_terrain_body_create(ground_shape, {GROUND_MIN, GROUND_Y, GROUND_MIN}, nullptr);
    if (ground == BODY_NONE) return false;
    const std::vector<uint8_t> section = flat_mesh_section();
    if (section.empty() ||
        nav_section_read(section.data(), section.size(), 0, "bench road grid", meshes) != section.size())
      return false;
    mesh_zone.handle = MESH_ZONE_HANDLE;
    mesh_zone.zone_index = 1;
    for (int k = 0; k < NAV_MESH_KINDS; ++k) {
      mesh_zone.meshes[k] = meshes[k].get();
      mesh_zone.shapes[k] = nav_mesh_shape_create(meshes[k].get());
    }
    mesh_added = nav_zones_add(&mesh_zone);
    if (!mesh_added) return false;
    // The territory's terrain answers with the flat ground under the network (heights, and the
    // meshes found at them).
    for (const vector3 corner : {vector3{-1, 0, -1}, vector3{1, 0, -1}, vector3{-1, 0, 1}, vector3{1, 0, 1}}) {
      int column = 0, row = 0;
      if (!zone_cell_at(corner.x, corner.z, &column, &row)) continue;
      cells[cell_count][0] = column;
      cells[cell_count][1] = row;
      cell_bodies[cell_count++] = zone_terrain_body(column, row);
      zone_terrain_body_set(column, row, ground);
    }
    object* made[ROADS] = {};
    const uint32_t type = object_type_id("object_path_road");
    for (int r = 0; r < ROADS; ++r) {
      made[r] = object_init_new(w, type, zone_from_position(w, node_point(r, 0)), OBJECT_HANDLE_NONE);
      if (!made[r]) {
        for (int k = 0; k < r; ++k) object_discard(w, made[k]);
        return false;
      }
    }
    bool ok = true;
    for (int r = 0; r < ROADS; ++r) {
      prop_block block;
      road_block(r, made, &block);
      const vector3 half{0.5f, 0.5f, 0.5f}, at = node_point(r, 0);
      made[r]->world_box = {at - half, at + half};
      if (ok && object_add_to_world(w, made[r], &block)) {
        roads[r] = path_road_from_object(made[r]);
      } else {
        object_discard(w, made[r]);
        ok = false;
      }
      prop_block_free(&block);
    }
    return ok;
  }

  // The ground and its meshes go (the roads go with the world).
  void release() {
    for (int i = 0; i < cell_count; ++i) zone_terrain_body_set(cells[i][0], cells[i][1], cell_bodies[i]);
    cell_count = 0;
    if (mesh_added) nav_zones_remove(&mesh_zone);
    mesh_added = false;
    for (int k = 0; k < NAV_MESH_KINDS; ++k) {
      if (mesh_zone.shapes[k] >= 0) nav_mesh_shape_release(mesh_zone.shapes[k]);
      mesh_zone.shapes[k] = -1;
    }
    if (ground != BODY_NONE) physkit_rigid_body_release(ground);
    ground = BODY_NONE;
    if (ground_shape != SHAPE_INDEX_NONE) shape_registry_release(ground_shape);
    ground_shape = SHAPE_INDEX_NONE;
  }

  btCollisionShape* ground_bullet() const {
    const kit_shape* shape = shape_registry_get(ground_shape);
    return shape ? shape->bullet : nullptr;
  }
};

}  // namespace bench_road_grid
