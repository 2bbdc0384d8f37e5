#pragma once
// Destroyed volumes: one record for each piece that broke off a fixed building, the box the piece
// filled in the building's frame. The navigation's repair queue reads them to block links, roads
// and nodes and to open breaches. The pool holds 1000 records under its own lock; records are
// named by ids (slot in the low 16 bits, a serial above), so a holder of an id finds out when the
// record it named was freed.
//
// Lock order: the repair queue's lock comes before this pool's lock. Nothing here calls the
// repair queue while holding the pool lock: the fracture pass finishes a record, lets go of the
// lock and only then hands the id to the queue.

#include <cstdint>

#include "base/matrix.h"
#include "base/sync.h"
#include "base/timestamp.h"
#include "base/vector.h"

class object;

constexpr int DESTROYED_VOLUME_CAPACITY = 1000;
constexpr int32_t DESTROYED_VOLUME_NONE = -1;

// Record flags.
constexpr uint32_t DESTROYED_VOLUME_IN_USE = 0x1;
constexpr uint32_t DESTROYED_VOLUME_CREATED = 0x2;
// The piece came down as rubble large enough to cover the ground below (roads, the space above
// links); without it the volume is a hole that may open a breach.
constexpr uint32_t DESTROYED_VOLUME_RUBBLE = 0x4;
// The piece was heavy.
constexpr uint32_t DESTROYED_VOLUME_HEAVY = 0x8;

struct destroyed_volume {
  timestamp created;
  vector3 local_min;
  vector3 local_max;
  matrix33 orientation;
  vector3 position;
  uint32_t flags = 0;
  int32_t queue_entry = -1;  // the repair-queue entry's id that refers to the record, -1 none
  int32_t id = DESTROYED_VOLUME_NONE;
};

// The pool's lock (re-entrant).
critical_section* destroyed_volume_lock();

// A new record in use with the box (building frame), the frame and the flags given (in use and
// created are added); its id, DESTROYED_VOLUME_NONE with a reason when the pool is full or in a
// multiplayer match.
int32_t destroyed_volume_create(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                                const vector3& position, uint32_t flags);
// The record the id names while it is still in use, else null. The caller holds the pool lock for
// as long as it uses the record.
destroyed_volume* destroyed_volume_from_id(int32_t id);
// Returns the record to the pool under the lock: its flags and queue entry are cleared, and the id
// no longer resolves. False for an id that names no record in use.
bool destroyed_volume_free(int32_t id);
// The axis-aligned world box around the record's oriented box.
void destroyed_volume_world_box(const destroyed_volume& v, vector3* min, vector3* max);
// Under the pool lock, every record in use with no queue entry whose world box lies strictly inside
// the box is returned to the pool; the count freed.
int destroyed_volumes_free_unqueued_inside(const vector3& min, const vector3& max);
// Every record returned (the game's end).
void destroyed_volumes_clear();
int destroyed_volume_count();

// The breach code's blocking test for a building mover: heavy (mass 500 or more) and at least 0.5
// high.
// missing: the materials' list of those that block movement; every material counts.
bool mover_blocks_breach(object* mover);
