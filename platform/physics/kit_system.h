#pragma once
// The kit as a whole: start-up and shut-down, and what every world object (a body; phantoms come
// later) shares: its reference count, its collision filter info and its property list, a small map
// from u32 keys to 64-bit values through which the game finds its own object again (readable from
// filter callbacks inside the step).

#include <cstdint>

#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_types.h"

struct kit_world;

struct kit_system_info {
  int max_objects = 16384;                // world objects alive at once; a full table refuses
  uint64_t memory_budget = 20971520;      // see kit_memory.h
  uint64_t memory_soft_limit = 18874368;  // budget less 2 MB
};

// Installs the counting allocator under Bullet (the first time; it stays installed for the rest of
// the process, so Bullet objects made before the first start-up must be gone by then), sets the
// memory limits and builds the object table. False when the kit is already started or the info is
// out of range.
bool kit_system_init(const kit_system_info& info);
// Frees the object table and the objects left in it (their count is returned). Refused (-1) while
// a world exists.
int kit_system_shutdown();
bool kit_system_is_started();

// A world object holds at most KIT_PROPERTY_CAPACITY properties (kit_types.h).
bool kit_object_is_valid(kit_object_id object);
// KIT_BROAD_PHASE_ENTITY for bodies; 0 for a stale id.
int kit_object_broad_phase_type(kit_object_id object);
// The world holding the object, or null.
kit_world* kit_object_world(kit_object_id object);

// Reference counting: creation gives one reference, a world holds another while the object is in
// it. When the count reaches 0 the object is destroyed and its id goes stale.
void kit_object_add_reference(kit_object_id object);
void kit_object_remove_reference(kit_object_id object);
int kit_object_reference_count(kit_object_id object);

// The collision filter info (the game's layer and group word). A change takes effect in a world
// after kit_world_update_filter.
uint32_t kit_object_filter_info(kit_object_id object);
bool kit_object_set_filter_info(kit_object_id object, uint32_t filter_info);

bool kit_object_has_property(kit_object_id object, uint32_t key);
// Adds the key when absent; false when present, when the list is full or for a stale id.
bool kit_object_add_property(kit_object_id object, uint32_t key, uint64_t value);
// Adds or replaces.
bool kit_object_set_property(kit_object_id object, uint32_t key, uint64_t value);
bool kit_object_remove_property(kit_object_id object, uint32_t key);
// The value, or 0 when absent.
uint64_t kit_object_get_property(kit_object_id object, uint32_t key);
bool kit_object_find_property(kit_object_id object, uint32_t key, uint64_t* value);
int kit_object_property_count(kit_object_id object);

// The object as the world's filter sees it (kit_world_types.h; for casts and queries that run the
// filter themselves).
kit_collidable kit_object_collidable(kit_object_id object);
// kit_object_find_property on the collidable's object, read from its record without the id's
// lookup (filters run for every pair and every new contact point).
bool kit_collidable_find_property(const kit_collidable& collidable, uint32_t key, uint64_t* value);
