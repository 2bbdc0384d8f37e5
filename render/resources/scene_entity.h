#pragma once
// The renderer's placed objects: `rl_3d_entity` holds the pool tag, `rl_scene_entity` adds the
// transform, scene membership, bounds, flags and the fields the visibility pass and the scene
// renderer read.
// Cameras, lights, occluders and every drawable instance derive from `rl_scene_entity`.

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_base_object.h"

class rl_partition_sector;
class rl_partition_system;
class rl_scene_entity;
class rl_scene;
struct rl_view;

// Centre, radius and half extents; its box is centre -/+ half extents.
struct bounding_volume {
  vector3 centre;
  float radius = 1.0f;
  vector3 half_extents{1.0f, 1.0f, 1.0f};
};
// Half extents (max - min) / 2, centre min + half extents, radius the half extents' length.
void bbox_to_bounding_volume(const vector3& min, const vector3& max, bounding_volume& out);
void bounding_volume_to_bbox(const bounding_volume& volume, vector3& out_min, vector3& out_max);

// Entity flag bits.
constexpr uint16_t RL_ENTITY_BOUNDS_DIRTY = 0x0001;   // world bounds out of date
constexpr uint16_t RL_ENTITY_HIDDEN = 0x0002;         // kept out of its partition
constexpr uint16_t RL_ENTITY_BOUNDS_STABLE = 0x0010;  // cleared by every change of bounds or transform
constexpr uint16_t RL_ENTITY_NOT_DRAWN = 0x0020;      // skipped by the visible list and batching
constexpr uint16_t RL_ENTITY_INSTANCE_A = 0x0040;     // set for every renderable instance
constexpr uint16_t RL_ENTITY_BATCHABLE = 0x0080;
constexpr uint16_t RL_ENTITY_INSTANCE_B = 0x0100;  // set for every renderable instance
constexpr uint16_t RL_ENTITY_MAP_UNCHOSEN = 0x0800;
constexpr uint16_t RL_ENTITY_UNBATCHABLE_MATERIAL = 0x1000;
constexpr uint16_t RL_ENTITY_BATCH_WHEN_FAR = 0x2000;

// Render flags: bits 4-7 put the entity in outline layer 0-3.
constexpr uint16_t RL_RENDER_OUTLINE_LAYER_SHIFT = 4;

// The renderer type (visibility output list).
constexpr uint16_t RL_LIST_HEIGHT_MESH = 0, RL_LIST_INSTANCES = 1, RL_LIST_LIGHTS = 2, RL_LIST_LOW_LOD = 3,
                   RL_LIST_LANDMARKS = 4, RL_LIST_NONE = 0xFFFF;

// Entity kinds the visibility pass branches on.
constexpr uint8_t RL_KIND_ENTITY = 0, RL_KIND_LIGHT = 1, RL_KIND_INSTANCE = 2, RL_KIND_OCCLUDER = 3;

// The entity's place in a partition: the sector holding it and its links in that sector's ring.
struct rl_partition_link {
  rl_partition_sector* sector = nullptr;
  rl_scene_entity* entity = nullptr;
  rl_partition_link* next = nullptr;
  rl_partition_link* previous = nullptr;
  int32_t item = -1;  // the entity's record in the sector's array (-1: none)
};

class rl_3d_entity : public rl_base_object {
 public:
  uint32_t tag = 0;  // written by the object's pool; left alone for other objects
};

class rl_scene_entity : public rl_3d_entity {
 public:
  rl_scene_entity();
  ~rl_scene_entity() override;

  // Slot 3: whether the entity takes part in a view.
  virtual bool accepts_view(uintptr_t, uintptr_t) { return true; }
  // Slot 4: the visibility pass found the entity visible in `view`.
  virtual void on_visible(const rl_view*) {}

  // Transform and bounds changes: world bounds out of date, stable bit cleared.
  void set_position(const vector3& position);
  void set_orientation(const matrix33& orientation);
  void set_transform(const matrix43& t);
  void set_local_bounds(const bounding_volume& bounds);
  void mark_moved();
  // Flag and render flag writes once the entity may be filed: they keep the partition's record of
  // the entity in step (a direct write is fine before it is filed).
  void set_flags(uint16_t value);
  void set_render_flags(uint16_t value);
  // Tells the partition that the flags, render flags, list, kind, bounds or query slot changed.
  void note_change();
  // Copies the fields of another entity that describe it (transform, flags, bounds, list fields);
  // the membership (scene, partition) and the visibility record stay this entity's own.
  void copy_entity_fields(const rl_scene_entity& source);

  // What the visibility pass reads and writes for every entity it reaches comes first, beside the
  // table pointer and followed by the world bounds, so that the pass touches one or two cache
  // lines of each entity.
  uint16_t flags = 0;
  uint16_t render_flags = 0;
  int32_t visibility_slot = -1;
  uint32_t layer_mask = 0;
  uint16_t visibility_list = RL_LIST_NONE;
  uint8_t kind = RL_KIND_ENTITY;
  uint8_t visible_stamp = 0;
  bounding_volume world_bounds;
  matrix43 transform;
  float depth = 0.0f;
  float distance = 0.0f;
  bounding_volume local_bounds;
  rl_partition_system* partition = nullptr;
  rl_partition_link partition_link;
  rl_scene* scene = nullptr;
};

// Local bounds as a box, turned and moved by the transform into an axis-aligned box, converted
// into world bounds; clears the dirty bit.
void rl_scene_entity_refresh_world_bounds(rl_scene_entity* entity);
// The point times the orientation plus the position.
void vector3_transform_by_matrix43(vector3& out, const vector3& point, const matrix43& m);
