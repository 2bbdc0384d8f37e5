#pragma once
// Zone states: when a zone unloads, its objects are written as a zone image without index (flags 4)
// into the 512 KB "deserialize_pool" (29,168 bytes of header and handle list, 495,120 bytes of
// records), and the image is deflated at level 1 into the zone's state buffer. Level objects that
// did not change are kept as handles only; run-time objects and changed level objects as records.
//
// The zone's objects are destroyed only once the compressed state sits in its buffer: a collect
// that overflows the pool, or a state that does not fit the buffer, fails the unload and leaves
// every object alive and the previous state untouched. The pool is taken once and keeps its pages.

#include <cstdint>

#include "world/world.h"

struct zone_stream_view;

constexpr uint32_t ZONE_STATE_POOL_SIZE = 512 * 1024;
constexpr uint32_t ZONE_STATE_HEAD_BYTES = 29168;
constexpr uint32_t ZONE_STATE_RECORD_BYTES = ZONE_STATE_POOL_SIZE - ZONE_STATE_HEAD_BYTES;  // 495120
constexpr int32_t ZONE_STATE_BASE_CAPACITY = 24576;
constexpr int32_t ZONE_STATE_SMALL_CAPACITY = 1024;
constexpr int32_t ZONE_STATE_WORLD_LEVEL_EXTRA = 51200;
constexpr double ZONE_STATE_CHUNK_BYTES_FULL = 3e8;  // chunk bytes that earn the whole 65536 extra
constexpr int32_t ZONE_STATE_CHUNK_EXTRA_MAX = 65536;

// The state capacity of a zone file: the larger of 1024 (small zone) or 24576 and 0.2 x its size,
// plus 51200 when its world-level records are created, else a share of 65536 by the size of the
// ".cchk_pc" entries of its building movers' chunk containers (full at 3e8 bytes).
int32_t zone_state_capacity(const zone_stream_view* file);
// Gives the zone a state buffer of `capacity` bytes (any earlier one is freed); false with a reason.
bool zone_state_buffer_allocate(world_zone* zone, int32_t capacity);
void zone_state_buffer_free(world_zone* zone);

// Writes every root object of the zone (of the whole world, world-level ones only, for the
// persistent zone at table index 15) into the pool. False with a reason when the pool fills or
// cannot be had; the session is then closed again.
bool zone_state_collect(world* w, world_zone* zone);
// Writes one object, its children first: kind 2 as a record, kind 1 as a handle, kind 0 not at
// all; the object is queued for destruction (handle kept for kinds 1 and 2) once the state is
// compressed, unless the world keeps its objects. Objects whose world-level flag differs from the
// pass are left for the other pass. False when the pool fills.
bool zone_state_write_object(world* w, world_zone* zone, object* obj, bool suppress, bool world_level_pass);
// Deflates the collected image at level 1 into the zone's state buffer and then destroys what the
// collect queued. A state larger than the buffer fails (false, reason) with the objects and the old
// state untouched. The session is closed either way.
bool zone_state_compress(world_zone* zone, world* w);
// Closes an open session: the memory files, the pool, the queued destructions (dropped).
void zone_state_abandon();
// Whether a collect is waiting for its compress.
bool zone_state_session_open();
