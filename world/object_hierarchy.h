#pragma once
// The level's object hierarchy and its restore sets, as far as zone loading calls them.

#include <cstdint>

#include "base/hash_table.h"
#include "world/world.h"

// A 7280-slot handle set: the level objects a zone load creates when the zone has a saved state.
using zone_handle_set = uint_hash_table<7280>;

// MINIMAL: the hierarchy is not built: no record is registered, no respawn root or removed object
// is known, so a zone with a saved state gets only the level objects its state lists (plus its
// zone object) and a zone without one gets every record of its file.
void hierarchy_register_record(const zone_object_record* record);
// Adds to `set` the handles of the zone's level objects still wanted besides its state; the
// number added.
int hierarchy_collect_restore(zone_handle_set* set, object_handle* out_list, uint16_t zone_id, bool has_state);
// Runs after a zone's objects were created.
void hierarchy_restored_pass(uint16_t zone_id);
