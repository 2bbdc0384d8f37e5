#pragma once
// Objects made from zone and layer streams: a zone's objects from its file and its saved state
// (or only the serials of its saved run-time objects), one object from one record, the
// parent-first batch add, and layers.

#include <cstdint>

#include "world/world.h"

struct zone_file;

// Constraints of one batch set aside to be added last.
constexpr int ZONE_BATCH_CONSTRAINTS = 512;
// An object and its ancestors still to be added, at most.
constexpr int ZONE_BATCH_CHAIN = 16;
// A layer holds fewer records than this.
constexpr int LAYER_RECORDS_MAX = 512;
// The inflated size of a saved zone state, at most.
constexpr uint32_t ZONE_STATE_IMAGE_MAX = 512 * 1024;

// Creates the objects of `zone` from its file and saved state, or (reserve only) marks the serials
// of the state's run-time objects used. The state is checked whole before anything is created: a
// state that inflates past 512 KB or is damaged fails the call (false, reason) and creates nothing.
// The zone's state buffer is allocated here the first time (its capacity by the capacity rule).
bool zone_load_objects(world* w, world_zone* zone, const zone_file* file, bool reserve_only);
// The registry's callback while a level's zone list is built: copies the header's small-zone bit
// into the kind byte of the zone the name gives and reserves its saved serials.
bool zone_reserve_from_file(world* w, const char* zone_file_name, const zone_file* file);

// Null for a record flagged never created; else an object not yet added, with the record's handle
// and parent and the flags it carries (fixed level handle, spatial flag, flags A bit 6).
object* object_create_from_record(const zone_object_record* record, world* w);
// Adds created objects parent-first: for each object, its ancestors that are still not valid are
// added first, from the topmost down; constraints come last. Slots of objects that could not be
// added (a failed add, a constraint past 512, a chain longer than 16 or looping, in a match an
// object whose parent is missing) are released (handle and pool slot) and set to null.
// `objects[i]` may be null; `records[i]` is the record of `objects[i]`.
void object_add_batch(world* w, int count, object** objects, zone_object_record* records);

// Creates the objects of the given level handles from the file's records, found through its
// handle index (a handle without an entry is skipped), and adds them as one batch. False with a
// reason when no scratch memory is left.
bool zone_create_from_handles(world* w, const zone_file* file, const object_handle* handles, int count);

// Loads the layer "<name>.layer_pc" from the registry: every record is created world-level and
// kept out of zone states. Fewer than 512 records; `out` has room for 512 handles of the objects
// added, their number in *out_count.
bool layer_load(world* w, const char* name, object_handle* out, int* out_count);
