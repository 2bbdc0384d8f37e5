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

// What the visibility pass reads of an entity, kept in its sector: world bounds, flags, render
// flags, output list, kind and whether it holds a query record. The pass reads these compact records and touches an
// entity only when it lists it. The entity keeps its record in step through `rl_partition_note_change`, which every
// change of these fields sends (scene_entity.cpp); a record whose flags say the bounds are out of date is refreshed
// from the entity by the pass.
struct rl_partition_item {
  bounding_volume bounds;
  uint16_t flags = 0;
  uint16_t render_flags = 0;
  uint16_t list = RL_LIST_NONE;
  uint8_t kind = RL_KIND_ENTITY;
  uint8_t listed = 0;   // the pass left a non-zero layer mask on the entity
  uint8_t queried = 0;  // the entity holds a GPU query record
  rl_scene_entity* entity = nullptr;
};

// A sector: the ring of the entities it holds directly, and beside it the same entities' records
// in ring order in one array, so that a walk over many sectors reads compact records it can fetch
// ahead instead of following links through each entity. When the array cannot grow it is dropped
// and `items_complete` stays false until the sector is empty again; walks then follow the ring.
//
// A sector may belong to a bucket (a sector of the partition's choosing, itself included), which
// can pack the arrays of every sector below it into one array of its own, in walk order, so that a
// walk that takes a whole subtree reads one run of records. The packed sectors' arrays are then
// slices of that pack; a sector that gains or loses an entity marks the pack out of date (and one
// that gains takes its records back into an array of its own) until the partition packs again.
class rl_partition_sector : public rl_base_object {
 public:
  ~rl_partition_sector() override;

  rl_partition_link* ring = nullptr;
  int32_t entity_count = 0;
  rl_partition_item* items = nullptr;  // entity_count entries while items_complete
  int32_t item_capacity = 0;
  bool items_complete = true;
  bool items_packed = false;  // `items` is a slice of the bucket's pack, not an array of its own
  bool pack_valid = false;    // (buckets) the pack holds every sector below, as they are now
  rl_partition_sector* bucket = nullptr;
  rl_partition_item* pack = nullptr;  // (buckets) owned
  int32_t subtree_count = 0;          // records of the sector and those below, while the pack is valid

  // Appends the link at the tail of the ring and counts it.
  void link_entity(rl_partition_link* link);
  // Takes the link out of the ring; returns the count left.
  int32_t unlink_entity(rl_partition_link* link);
  // Frees the array; walks follow the ring until the sector is empty again.
  void drop_items();

 private:
  void append_item(rl_scene_entity* entity);
  void remove_item(const rl_scene_entity* entity);
  // Copies a packed slice into an array of its own; false (the array dropped) when memory is short.
  bool unpack();
};

// Copies the entity's bounds, flags, render flags, list, kind and query record state into its sector's record (nothing
// when it is not filed or its sector keeps no records).
void rl_partition_note_change(rl_scene_entity* entity);
// The same record filled from the entity.
void rl_partition_item_fill(rl_partition_item& item, rl_scene_entity* entity);
