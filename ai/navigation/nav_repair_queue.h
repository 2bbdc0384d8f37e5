#pragma once
// Navigation repair after destruction: a queue of the volumes that pieces broken off buildings
// left (destruction/destroyed_volumes.h). Each queued volume is looked at about 3, 9 and 27 s after
// it was queued, at most two a frame: links between navpoints through it are blocked, rubble over
// roads restricts or closes their segments (with the script event "nearest road becomes blocked"),
// cover, action and guard nodes in it go out of use, and a hole in a wall or floor may get breach
// navpoints (ai/navigation/breach_navpoints.h). Nothing of this runs in a multiplayer match.
//
// Locks: the queue has its own lock, held for the whole update and removal passes; the removal
// pass takes the destroyed-volume pool's lock after it. Entries name their volume by id and the
// volume names its entry by id, so neither side keeps a record the other has let go of.

#include <cstdint>

#include "ai/navigation/nav_repair_queue_state.h"
#include "base/vector.h"

class object;
struct destroyed_volume;

constexpr int NAV_REPAIR_QUEUE_CAPACITY = 100;
constexpr int NAV_REPAIR_PER_FRAME = 2;
constexpr int32_t NAV_REPAIR_FIRST_MS = 3000;
constexpr int32_t NAV_REPAIR_SECOND_MS = 9000;
constexpr int32_t NAV_REPAIR_THIRD_MS = 27000;
// No breach is opened while this many navpoints made during play exist.
constexpr int NAV_PLAY_NAVPOINTS_MAX = 150;
constexpr int NAV_REPAIR_ROADS_MAX = 322;
// Navpoint link flag: blocked by destruction.
constexpr uint8_t NAVPOINT_LINK_DESTROYED = 0x1;

// Queues the finished volume, or restarts its three passes when it is queued already. A full queue
// drops its oldest entry first (with a warning). False in a multiplayer match or for an id that no
// longer names a volume.
bool nav_repair_enqueue(int32_t volume);
// One frame of the repair (the gameplay frame calls it once).
void nav_repair_update();
// An object leaves the world (a building removed): queued volumes inside its box that were
// processed are freed at once, the others after their next processing; volumes that are no
// longer queued and lie inside the box go back to the pool.
void nav_repair_object_removed(object* obj);
// Every entry dropped (the game's end); the volumes stay with the destruction code.
void nav_repair_queue_clear();
int nav_repair_queue_count();
// The entry that refers to the volume, null for none (tests).
const nav_repair_entry* nav_repair_entry_of(int32_t volume);

// The links between navpoints that pass through the volume are blocked both ways.
int nav_block_navpoint_links(const destroyed_volume& v);
// Road segments under rubble are restricted or closed; the number of segments changed.
int nav_block_roads(const destroyed_volume& v);
// Cover nodes in the volume go out of use, action nodes that react to damage are disabled and
// guard nodes within 4 of it get their destroyed bit.
void nav_repair_invalidate_nodes(const destroyed_volume& v);
// Whether the segment a-b (in the box's frame) meets the box.
bool segment_meets_box(const vector3& a, const vector3& b, const vector3& min, const vector3& max);
