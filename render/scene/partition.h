#pragma once
// `rl_partition_system`: the scene's spatial partition interface. Every scene entity that is in a
// scene and not hidden is filed in one partition; the entity carries the partition pointer and
// the link (sector, entity, ring neighbours) that puts it in a sector's ring, so filing never
// allocates.

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_base_object.h"
#include "render/resources/scene_entity.h"

class rl_scene_entity;

// Type filter of a query that accepts every renderer type.
constexpr int32_t RL_PARTITION_ANY_TYPE = -1;

class rl_partition_system : public rl_base_object {
 public:
  // Slot 3: files the entity; also re-files an entity that moved.
  virtual void insert(rl_scene_entity* entity) = 0;
  // Slot 4: takes the entity out of its sector.
  virtual void remove(rl_scene_entity* entity) = 0;
  // Slot 5: housekeeping once a frame (nothing by default).
  virtual void update() {}
  // Slot 6: up to `capacity` entities whose world box overlaps `box` (touching counts) and whose
  // renderer type equals the filter (any type for -1). Returns the count written (none by default).
  virtual int32_t query(rl_scene_entity** out, int32_t capacity, const bbox& box, int32_t type_filter) {
    (void)out, (void)capacity, (void)box, (void)type_filter;
    return 0;
  }
};

// A sector: the ring of the entities it holds directly, and beside it the same entities in ring
// order in one array, so that a walk over many sectors reads pointers from memory it can fetch
// ahead instead of following links through each entity. When the array cannot grow it is dropped
// and `items_complete` stays false until the sector is empty again; walks then follow the ring.
class rl_partition_sector : public rl_base_object {
 public:
  ~rl_partition_sector() override;

  rl_partition_link* ring = nullptr;
  int32_t entity_count = 0;
  rl_scene_entity** items = nullptr;  // entity_count entries while items_complete
  int32_t item_capacity = 0;
  bool items_complete = true;

  // Appends the link at the tail of the ring and counts it.
  void link_entity(rl_partition_link* link);
  // Takes the link out of the ring; returns the count left.
  int32_t unlink_entity(rl_partition_link* link);
  // Frees the array; walks follow the ring until the sector is empty again.
  void drop_items();

 private:
  void append_item(rl_scene_entity* entity);
  void remove_item(const rl_scene_entity* entity);
};
