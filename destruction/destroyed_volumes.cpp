/*
 * Keeps a fixed pool of oriented boxes, handed out by id and guarded by one lock. Creating a
 * record takes the first free slot and joins a new serial to it; lookups and frees resolve the id
 * again, so an id whose record was freed is refused. Functions ending in _locked expect the caller
 * to hold the lock, while the public pool functions take it themselves. Records with a queue entry
 * survive the sweep by area but not the full clear.
 */
#include "destruction/destroyed_volumes.h"

#include <algorithm>

#include "app/match_state.h"
#include "base/message.h"
#include "destruction/zvk_mover.h"

namespace {

constexpr int32_t SLOT_MASK = 0xffff;
// Fifteen bits, so a serial shifted up by 16 stays within a positive int32_t (at most 0x7fff0000)
// and cannot be mistaken for the negative DESTROYED_VOLUME_NONE.
constexpr int32_t SERIAL_MAX = 0x7fff;

destroyed_volume g_records[DESTROYED_VOLUME_CAPACITY];
int32_t g_serial = 0;
int g_used = 0;

// Runs from 1 to 32767 and then back to 1, skipping 0.
int32_t next_serial() {
  g_serial = g_serial >= SERIAL_MAX ? 1 : g_serial + 1;
  return g_serial;
}

destroyed_volume* resolve_locked(int32_t id) {
  if (id < 0) return nullptr;
  const int32_t slot = id & SLOT_MASK;
  // The mask allows slots up to 65535, far past the end of the array.
  if (slot >= DESTROYED_VOLUME_CAPACITY) return nullptr;
  destroyed_volume& v = g_records[slot];
  // The whole id is compared, serial included, so an older id for a reused slot gives null.
  return v.id == id && (v.flags & DESTROYED_VOLUME_IN_USE) ? &v : nullptr;
}

// Call it only for a record in use: g_used is lowered without a check.
void free_locked(destroyed_volume& v) {
  v.flags = 0;
  v.queue_entry = -1;
  v.id = DESTROYED_VOLUME_NONE;
  --g_used;
}

bool strictly_inside(const vector3& min, const vector3& max, const vector3& box_min, const vector3& box_max) {
  return min.x > box_min.x && min.y > box_min.y && min.z > box_min.z && max.x < box_max.x && max.y < box_max.y &&
         max.z < box_max.z;
}

}  // namespace

critical_section* destroyed_volume_lock() { return critical_section_of<struct destroyed_volume_lock_tag>(); }

int32_t destroyed_volume_create(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                                const vector3& position, uint32_t flags) {
  if (multi_match_active()) {
    msg_set("destroyed volumes are not kept in a multiplayer match");
    return DESTROYED_VOLUME_NONE;
  }
  critical_section_guard guard(destroyed_volume_lock());
  for (int slot = 0; slot < DESTROYED_VOLUME_CAPACITY; ++slot) {
    destroyed_volume& v = g_records[slot];
    if (v.flags & DESTROYED_VOLUME_IN_USE) continue;
    timestamp_set(v.created, 0);
    v.local_min = local_min;
    v.local_max = local_max;
    v.orientation = orientation;
    v.position = position;
    v.flags = flags | DESTROYED_VOLUME_IN_USE | DESTROYED_VOLUME_CREATED;
    v.queue_entry = -1;
    // Serial 3 in slot 5 gives 3 x 65536 + 5 = 196613.
    v.id = next_serial() << 16 | slot;
    ++g_used;
    return v.id;
  }
  msg_set("the destroyed-volume pool is full (%d records)", DESTROYED_VOLUME_CAPACITY);
  return DESTROYED_VOLUME_NONE;
}

destroyed_volume* destroyed_volume_from_id(int32_t id) {
  critical_section_guard guard(destroyed_volume_lock());
  // The guard ends with this call, so the pointer stays dependable only if the caller already
  // holds the re-entrant lock.
  return resolve_locked(id);
}

bool destroyed_volume_free(int32_t id) {
  critical_section_guard guard(destroyed_volume_lock());
  destroyed_volume* v = resolve_locked(id);
  if (!v) {
    msg_set("no destroyed volume %d to free", id);
    return false;
  }
  free_locked(*v);
  return true;
}

void destroyed_volume_world_box(const destroyed_volume& v, vector3* min, vector3* max) {
  *min = vector3{3.4e38f, 3.4e38f, 3.4e38f};
  *max = vector3{-3.4e38f, -3.4e38f, -3.4e38f};
  // The bits of corner pick min or max per axis: 5 (binary 101) takes max x, min y, max z. All
  // eight are needed because the rotation can make any of them the extreme.
  for (int corner = 0; corner < 8; ++corner) {
    const vector3 local{(corner & 1) ? v.local_max.x : v.local_min.x, (corner & 2) ? v.local_max.y : v.local_min.y,
                        (corner & 4) ? v.local_max.z : v.local_min.z};
    const vector3 p = vector3_to_world(local, v.position, v.orientation);
    *min = vector3{std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z)};
    *max = vector3{std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z)};
  }
}

int destroyed_volumes_free_unqueued_inside(const vector3& min, const vector3& max) {
  critical_section_guard guard(destroyed_volume_lock());
  int freed = 0;
  for (destroyed_volume& v : g_records) {
    if (!(v.flags & DESTROYED_VOLUME_IN_USE) || v.queue_entry != -1) continue;
    vector3 box_min, box_max;
    destroyed_volume_world_box(v, &box_min, &box_max);
    // A box that merely touches a face of the region is kept.
    if (!strictly_inside(box_min, box_max, min, max)) continue;
    free_locked(v);
    ++freed;
  }
  return freed;
}

void destroyed_volumes_clear() {
  critical_section_guard guard(destroyed_volume_lock());
  // g_serial is not reset, so ids from before the clear do not match the next records in their
  // slots.
  for (destroyed_volume& v : g_records)
    if (v.flags & DESTROYED_VOLUME_IN_USE) free_locked(v);
}

int destroyed_volume_count() {
  critical_section_guard guard(destroyed_volume_lock());
  return g_used;
}

bool mover_blocks_breach(object* mover) {
  // The cast gives null both for a null pointer and for an object of another type, and neither
  // blocks.
  auto* m = dynamic_cast<zvk_mover*>(mover);
  if (!m) return false;
  vector3 min, max;
  m->get_local_bbox(&min, &max);
  return m->get_mass() >= 500.0f && max.y - min.y >= 0.5f;
}
