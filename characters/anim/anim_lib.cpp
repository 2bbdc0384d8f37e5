/*
 * Keeps animation data, markers and playback records in static tables that the rest of the program
 * reaches through indices and handles. A name is hashed to a registry entry, image data is then
 * bound to that entry, and the length, blend and image queries give 0 or null until it is. A
 * player takes a record from a free list and borrows zeroed bone and curve blocks through lease
 * records, which the ageing pass takes back unless the player renews them. anim_lib_init has to
 * run first: it marks the hash slots empty, fills the free lists and resets both pools.
 */
#include "characters/anim/anim_lib.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "base/index_list.h"
#include "base/mempool.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "characters/anim/anim_clip_keys.h"
#include "characters/anim/anim_keys.h"

namespace {

// ---- registry ----

struct anim_entry {
  char name[ANIM_NAME_SIZE] = {};
  uint32_t checksum = 0;
  uint32_t flags = 0;
  int32_t marker_count = 0;
  // Start of the entry's run in g_markers, which covers marker_first up to marker_first +
  // marker_count - 1; -1 until the first marker is added.
  int32_t marker_first = -1;
  uint32_t size = 0;
  // Null means unbound, whatever the other fields hold; bound_entry relies on this.
  const uint8_t* data = nullptr;
  anim_image image;
};

anim_entry g_entries[ANIM_REGISTRY_CAPACITY];
// anim_lib_reset_tables leaves this counter alone, so an image bound after a reset does not repeat
// the number of one bound before it.
uint32_t g_bindings = 0;  // bindings made since start-up (the images' binding numbers)
int g_entry_count = 0;
// Entry index for each slot, or -1 when empty. Zero is a valid index, so the zeroed array of
// program start does not count as empty and has to be filled with -1 first.
int32_t g_hash[ANIM_NAME_HASH_SLOTS];
// One more than the largest distance any name was stored from its home slot. It only grows until
// the tables are reset, since removing a name does not shorten it.
int g_probe_bound = 0;

struct marker_entry {
  int32_t name = 0;
  int32_t ticks = 0;
};
char g_marker_names[ANIM_MARKER_NAME_CAPACITY][ANIM_MARKER_NAME_SIZE];
int g_marker_name_count = 0;
marker_entry g_markers[ANIM_MARKER_CAPACITY];
int g_marker_total = 0;

// A nameless entry below the count was unregistered, so an old index to it is refused here just
// like one out of range.
anim_entry* entry_at(int index) {
  if (index < 0 || index >= g_entry_count || !g_entries[index].name[0]) return nullptr;
  return &g_entries[index];
}

anim_entry* bound_entry(int index) {
  anim_entry* e = entry_at(index);
  return e && e->data ? e : nullptr;
}

uint32_t home_slot(uint32_t checksum) { return checksum % ANIM_NAME_HASH_SLOTS; }

// The name's slot in the hash, -1 when absent. Probes as far as the longest run ever used,
// skipping empty slots; the stored name is compared once the checksum matches.
int find_slot(const char* name, uint32_t checksum) {
  const uint32_t home = home_slot(checksum);
  for (int n = 0; n < g_probe_bound; ++n) {
    const int slot = static_cast<int>((home + n) % ANIM_NAME_HASH_SLOTS);
    const int32_t index = g_hash[slot];
    // anim_unregister empties a slot without moving the names behind it, so a hole does not end
    // the run. Stopping here would lose names stored further on.
    if (index < 0) continue;
    const anim_entry& e = g_entries[index];
    // Spellings that differ only in case are found as one name only when name_crc gives them the
    // same checksum, because the checksum also picks the home slot.
    if (e.checksum == checksum && strcasecmp(e.name, name) == 0) return slot;
  }
  return -1;
}

// There are twice as many slots (7750) as entries (3875) and a name holds one slot, so once the
// slots are set to -1 a free one exists. The probe wraps at the end: from home 7749 the next slot
// tried is 0.
bool hash_insert(int32_t index, uint32_t checksum) {
  const uint32_t home = home_slot(checksum);
  for (int n = 0; n < ANIM_NAME_HASH_SLOTS; ++n) {
    const int slot = static_cast<int>((home + n) % ANIM_NAME_HASH_SLOTS);
    if (g_hash[slot] >= 0) continue;
    g_hash[slot] = index;
    if (n >= g_probe_bound) g_probe_bound = n + 1;
    return true;
  }
  return false;
}

// The count never drops when a name is removed, so freed entries are looked for only once all 3875
// have been handed out. After such reuse, an index kept from the old name refers to the new one.
int take_entry() {
  if (g_entry_count < ANIM_REGISTRY_CAPACITY) return g_entry_count++;
  for (int i = 0; i < ANIM_REGISTRY_CAPACITY; ++i)
    if (!g_entries[i].name[0]) return i;
  return -1;
}

// ---- players and leases ----

anim_player_record g_players[ANIM_PLAYER_CAPACITY];
// One link array serves both player lists, so a record may be in the free list or the used list
// but not in both; unlink it from one before appending it to the other.
index_link g_player_links[ANIM_PLAYER_CAPACITY];
index_list g_free_players;
index_list g_used_players;

alignas(16) uint8_t g_small_buffer[ANIM_SMALL_POOL_SIZE];
alignas(16) uint8_t g_large_buffer[ANIM_LARGE_POOL_SIZE];
page_mempool g_small_pool(g_small_buffer, ANIM_SMALL_POOL_SIZE, ANIM_SMALL_POOL_PAGE, "Animlib small bone pool");
page_mempool g_large_pool(g_large_buffer, ANIM_LARGE_POOL_SIZE, ANIM_LARGE_POOL_PAGE, "Animlib large bone pool");

struct lease_record {
  int player = -1;  // slot
  void* block = nullptr;
  page_mempool* pool = nullptr;
  int hold = 0;
  // ANIM_LEASE_LISTS stands for no list, the state of a free record.
  anim_lease_list list = ANIM_LEASE_LISTS;
};
lease_record g_leases[ANIM_LEASE_CAPACITY];
// Shared by the free list and the three lease lists, so a lease is in exactly one of them at a
// time.
index_link g_lease_links[ANIM_LEASE_CAPACITY];
index_list g_free_leases;
index_list g_lease_lists[ANIM_LEASE_LISTS];

int32_t g_default_bone_levels[ANIM_RIG_MAX_BONES];

int player_slot(const anim_player_record* r) { return static_cast<int>(r - g_players); }

// The instance map takes precedence over the rig. Block sizes and state clearing both use this
// count, so it must not change while a bone block is leased.
int bone_count_of(const anim_player_record& r) {
  if (r.instance_map) return static_cast<int>(r.instance_map->bone_count);
  return r.rig ? static_cast<int>(r.rig->bone_count) : 0;
}

void clear_states(anim_player_record& r) {
  if (!r.bone_states) return;
  for (int i = 0; i < bone_count_of(r); ++i) r.bone_states[i] = anim_bone_state{};
}

// Takes a lease record for a block of `size` bytes from `pool`; -1 with a reason.
int lease_take(page_mempool* pool, size_t size, int player, anim_lease_list list) {
  if (!pool->can_allocate(size)) {
    msg_set("%s: no room for %zu bytes", pool->name(), size);
    return -1;
  }
  const uint16_t lease = index_list_pop_front(&g_free_leases, g_lease_links);
  if (lease == INDEX_NONE) {
    msg_set("animation library: all %d buffer leases are taken", ANIM_LEASE_CAPACITY);
    return -1;
  }
  lease_record& l = g_leases[lease];
  l.block = pool->allocate(size);
  if (!l.block) {
    // Without putting the record back, each failed allocation would use up one lease until the
    // next anim_lib_init.
    index_list_append(&g_free_leases, g_lease_links, lease);
    return -1;
  }
  // Zero bytes equal the default anim_bone_state and anim_curve_output, so a new block needs no
  // further set-up.
  memset(l.block, 0, size);
  l.pool = pool;
  l.player = player;
  l.hold = ANIM_LEASE_HOLD;
  l.list = list;
  index_list_append(&g_lease_lists[list], g_lease_links, lease);
  return lease;
}

// Returns the lease's block and clears the player's pointers into it.
void lease_release(int lease) {
  lease_record& l = g_leases[lease];
  anim_player_record& r = g_players[l.player];
  if (l.list == ANIM_LEASE_CURVES) {
    r.curves = nullptr;
    r.curve_count = 0;
    r.curve_lease = -1;
  } else {
    r.skin = r.model = nullptr;
    r.bone_states = nullptr;
    r.pose_valid = false;
    r.bone_lease = -1;
  }
  l.pool->free(l.block);
  index_list_unlink(&g_lease_lists[l.list], g_lease_links, static_cast<uint16_t>(lease));
  l = lease_record{};
  index_list_append(&g_free_leases, g_lease_links, static_cast<uint16_t>(lease));
}

// The playback state of a newly allocated player; its serial and leases stay.
void reset_player(anim_player_record& r) {
  // Starting from defaults means that a field added to anim_player_record is reset for each new
  // player unless it is copied below.
  anim_player_record fresh;
  fresh.serial = r.serial;
  fresh.skin = r.skin;
  fresh.model = r.model;
  fresh.bone_states = r.bone_states;
  fresh.curves = r.curves;
  fresh.bone_lease = r.bone_lease;
  fresh.curve_lease = r.curve_lease;
  r = fresh;
}

// Records are overwritten without returning their leases, so build_leases has to follow to recover
// the blocks and lease records.
void build_players() {
  index_list_init(&g_free_players);
  index_list_init(&g_used_players);
  for (int k = 0; k < ANIM_PLAYER_CAPACITY; ++k) {
    g_players[k] = anim_player_record{};
    g_players[k].serial = k;
    index_list_append(&g_free_players, g_player_links, static_cast<uint16_t>(k));
  }
}

void build_leases() {
  index_list_init(&g_free_leases);
  for (index_list& list : g_lease_lists) index_list_init(&list);
  for (int i = 0; i < ANIM_LEASE_CAPACITY; ++i) {
    g_leases[i] = lease_record{};
    index_list_append(&g_free_leases, g_lease_links, static_cast<uint16_t>(i));
  }
  g_small_pool.reset();
  g_large_pool.reset();
}

}  // namespace

// ---- animation registry ----

int anim_find(const char* name) {
  if (!name || !name[0]) return -1;
  const int slot = find_slot(name, name_crc(name, 0));
  return slot < 0 ? -1 : g_hash[slot];
}

int anim_add_name(const char* name) {
  if (!name || !name[0]) {
    msg_set("animation registry: an empty animation name");
    return -1;
  }
  // Checked before the copy below, so the stored name is never cut short: 63 characters fit, 64
  // are refused.
  if (strlen(name) >= ANIM_NAME_SIZE) {
    msg_set("animation registry: name longer than %d characters: %s", ANIM_NAME_SIZE - 1, name);
    return -1;
  }
  const int found = anim_find(name);
  if (found >= 0) return found;
  const int index = take_entry();
  if (index < 0) {
    msg_set("animation registry: all %d entries are in use (%s)", ANIM_REGISTRY_CAPACITY, name);
    return -1;
  }
  anim_entry& e = g_entries[index];
  // A reused entry still carries the marker run of its former name; this keeps the new name from
  // inheriting it.
  e = anim_entry{};
  snprintf(e.name, sizeof e.name, "%s", name);
  e.checksum = name_crc(name, 0);
  // The result can be ignored because the hash has more slots than the registry has entries.
  hash_insert(index, e.checksum);
  return index;
}

int anim_bind(int index, const uint8_t* data, uint32_t size, bool resident) {
  anim_entry* e = entry_at(index);
  if (!e) {
    msg_set("animation registry: no animation %d to bind", index);
    return -1;
  }
  // The first binding wins: new data and the resident argument are both ignored, and the index
  // still counts as success. To replace data, unbind the entry first.
  if ((e->flags & ANIM_ENTRY_RESIDENT) || e->data) return index;
  anim_image image;
  if (!data || !anim_image_parse(anim_bytes(data, size), &image)) {
    // The parser's reason is copied out so that the text passed to msg_set does not lie in the
    // thread's scratch buffer.
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", data ? thread_scratch_text() : "no data");
    msg_set("animation %s: %s", e->name, reason);
    return -1;
  }
  // Nothing in the entry is touched until the image has parsed, so a refused image leaves it
  // unbound and ready for another attempt.
  e->data = data;
  e->size = size;
  e->image = image;
  e->image.binding = ++g_bindings;
  // Decoded once for every player of the clip; without room the players read the packed keys.
  e->image.keys = anim_clip_keys_decode(e->image);
  if (resident) e->flags |= ANIM_ENTRY_RESIDENT;
  return index;
}

int anim_register(const char* name, const uint8_t* data, uint32_t size, bool resident) {
  const int index = anim_find(name);
  if (index < 0) {
    msg_set("animation %s is not registered", name ? name : "");
    return -1;
  }
  return anim_bind(index, data, size, resident);
}

// The name, hash slot and markers stay, so the index remains good and can be bound again.
void anim_unbind(int index) {
  anim_entry* e = entry_at(index);
  if (!e || (e->flags & ANIM_ENTRY_RESIDENT)) return;
  e->data = nullptr;
  e->size = 0;
  // The keys are released before the image is overwritten, since the image holds the reference to
  // them.
  anim_clip_keys_release(e->image.keys);
  e->image = anim_image{};
}

void anim_unregister(const char* name) {
  if (!name || !name[0]) return;
  const int slot = find_slot(name, name_crc(name, 0));
  if (slot < 0) return;
  anim_entry& e = g_entries[g_hash[slot]];
  if (e.flags & ANIM_ENTRY_RESIDENT) return;
  // The slot becomes a hole that find_slot steps over and hash_insert may fill again.
  g_hash[slot] = -1;
  e.name[0] = 0;
  e.checksum = 0;
  e.data = nullptr;
  e.size = 0;
  anim_clip_keys_release(e.image.keys);
  e.image = anim_image{};
}

bool anim_is_loaded(int index) { return bound_entry(index) != nullptr; }

bool anim_is_resident(int index) {
  const anim_entry* e = entry_at(index);
  return e && (e->flags & ANIM_ENTRY_RESIDENT);
}

const char* anim_get_name(int index) {
  const anim_entry* e = entry_at(index);
  return e ? e->name : nullptr;
}

// The pointer leads into the registry, so unbinding the entry empties the image a caller still
// holds.
const anim_image* anim_get_image(int index) {
  const anim_entry* e = bound_entry(index);
  return e ? &e->image : nullptr;
}

const uint8_t* anim_get_data(int index, uint32_t* size) {
  const anim_entry* e = bound_entry(index);
  if (size) *size = e ? e->size : 0;
  return e ? e->data : nullptr;
}

int32_t anim_get_length_ticks(int index) {
  const anim_entry* e = bound_entry(index);
  return e ? static_cast<int32_t>(e->image.frames) * ANIM_TICKS_PER_KEY_FRAME : 0;
}

// The division is done in float to keep part seconds: 40 key frames are 3200 ticks, which gives
// about 0.667 s.
float anim_get_duration(int index) {
  return static_cast<float>(anim_get_length_ticks(index)) / static_cast<float>(ANIM_TICKS_PER_SECOND);
}

// Either pointer may be null. A blend-in of 6 frames gives 960 ticks, or 0.2 s.
int32_t anim_get_blend_times(int index, int32_t* blend_in, int32_t* blend_out) {
  const anim_entry* e = bound_entry(index);
  const int32_t in = e ? static_cast<int32_t>(e->image.blend_in_frames) * ANIM_TICKS_PER_FRAME30 : 0;
  const int32_t out = e ? static_cast<int32_t>(e->image.blend_out_frames) * ANIM_TICKS_PER_FRAME30 : 0;
  if (blend_in) *blend_in = in;
  if (blend_out) *blend_out = out;
  return in;
}

float anim_get_blend_out_seconds(int index) {
  int32_t out = 0;
  anim_get_blend_times(index, nullptr, &out);
  return static_cast<float>(out) / static_cast<float>(ANIM_TICKS_PER_SECOND);
}

int anim_registry_count() { return g_entry_count; }

int anim_name_hash_probe_bound() { return g_probe_bound; }

// ---- markers ----

int anim_marker_name_add(const char* name) {
  if (!name || !name[0] || strlen(name) >= ANIM_MARKER_NAME_SIZE) {
    msg_set("animation markers: bad marker name \"%s\"", name ? name : "");
    return -1;
  }
  const int found = anim_marker_name_find(name);
  if (found >= 0) return found;
  if (g_marker_name_count >= ANIM_MARKER_NAME_CAPACITY) {
    msg_set("animation markers: all %d marker names are in use (%s)", ANIM_MARKER_NAME_CAPACITY, name);
    return -1;
  }
  snprintf(g_marker_names[g_marker_name_count], ANIM_MARKER_NAME_SIZE, "%s", name);
  return g_marker_name_count++;
}

int anim_marker_name_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_marker_name_count; ++i)
    if (strcasecmp(g_marker_names[i], name) == 0) return i;
  return -1;
}

const char* anim_marker_name_get(int marker_name) {
  return marker_name >= 0 && marker_name < g_marker_name_count ? g_marker_names[marker_name] : nullptr;
}

int anim_marker_name_count() { return g_marker_name_count; }

int anim_marker_add(int index, int marker_name, int frame30) {
  anim_entry* e = entry_at(index);
  if (!e || !anim_marker_name_get(marker_name) || frame30 < 0 || frame30 > INT32_MAX / ANIM_TICKS_PER_FRAME30) {
    msg_set("animation markers: bad marker %d at frame %d of animation %d", marker_name, frame30, index);
    return -1;
  }
  const int32_t ticks = frame30 * ANIM_TICKS_PER_SECOND / 30;
  // Looking for a duplicate comes before the capacity and run checks, so adding an existing marker
  // again succeeds even when the table is full or another animation has added markers since.
  for (int i = 0; i < e->marker_count; ++i) {
    const marker_entry& m = g_markers[e->marker_first + i];
    if (m.name == marker_name && m.ticks == ticks) return e->marker_first + i;
  }
  if (g_marker_total >= ANIM_MARKER_CAPACITY) {
    msg_set("animation markers: all %d marker entries are in use (%s)", ANIM_MARKER_CAPACITY, e->name);
    return -1;
  }
  // A run can grow only while it ends at the table's end. If A holds positions 0 to 2 and B then
  // takes 3, another marker for A is refused because 0 + 3 is not 4.
  if (e->marker_count > 0 && e->marker_first + e->marker_count != g_marker_total) {
    msg_set("animation markers: the markers of %s must be added together", e->name);
    return -1;
  }
  if (e->marker_count == 0) e->marker_first = g_marker_total;
  g_markers[g_marker_total] = {marker_name, ticks};
  ++e->marker_count;
  return g_marker_total++;
}

int32_t anim_marker_time(int marker_name, int index, int n) {
  const anim_entry* e = entry_at(index);
  if (!e || n < 0) return -1;
  for (int i = 0; i < e->marker_count; ++i) {
    const marker_entry& m = g_markers[e->marker_first + i];
    // The count-down happens only on a name match, so n = 1 passes over the first marker of that
    // name and returns the second.
    if (m.name == marker_name && n-- == 0) return m.ticks;
  }
  return -1;
}

int anim_marker_count(int index) {
  const anim_entry* e = entry_at(index);
  return e ? e->marker_count : 0;
}

bool anim_marker_get(int index, int n, int* marker_name, int32_t* ticks) {
  const anim_entry* e = entry_at(index);
  if (!e || n < 0 || n >= e->marker_count) return false;
  const marker_entry& m = g_markers[e->marker_first + n];
  if (marker_name) *marker_name = m.name;
  if (ticks) *ticks = m.ticks;
  return true;
}

// Negative frames are refused when markers are added, so a time of 0 is a real marker and only -1
// means none.
bool anim_has_marker(int index, int marker_name) { return anim_marker_time(marker_name, index, 0) >= 0; }

int anim_marker_total() { return g_marker_total; }

uint32_t anim_marker_state_mask(int k) {
  if (k < 0 || k >= ANIM_MARKERS_FIRED) return 0;
  // Marker 2 gives 7 << 6, or 0x1C0. Marker 9 uses bits 27 to 29, while a marker 10 would run past
  // bit 31.
  return 7u << (ANIM_MARKER_STATE_BITS * k);
}

// ---- players ----

int anim_player_alloc(const anim_rig* rig, int map_key) {
  // Records leave at the front and return at the back, so a freed one waits behind all the others
  // before it is used again.
  const uint16_t slot = index_list_pop_front(&g_free_players, g_player_links);
  if (slot == INDEX_NONE) {
    msg_set("Unable to allocate anim instance manager");
    return -1;
  }
  anim_player_record& r = g_players[slot];
  // Handles are slot + 356 x generation; the generation starts over before the handle overflows.
  r.serial = r.serial > INT32_MAX - ANIM_PLAYER_CAPACITY ? slot : r.serial + ANIM_PLAYER_CAPACITY;
  reset_player(r);
  r.in_use = true;
  r.rig = rig;
  r.rig_flags = rig ? rig->flags : 0;
  r.instance_map = anim_rig_instance_map_find(map_key);
  memset(r.linked_bones, -1, sizeof r.linked_bones);
  clear_states(r);
  index_list_append(&g_used_players, g_player_links, slot);
  return r.serial;
}

// A stale handle counts as not busy, so callers have to resolve the handle themselves as well.
bool anim_player_job_busy(int handle, const char* call) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (!r || !r->job_owned) return false;
  msg_set("anim player %d: %s refused while its animation job runs", handle, call);
  return true;
}

void anim_player_free(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || anim_player_job_busy(handle, "free")) return;
  // Leases are returned while the record is still whole, because lease_release writes to the
  // player that owns them.
  if (r->bone_lease >= 0) lease_release(r->bone_lease);
  if (r->curve_lease >= 0) lease_release(r->curve_lease);
  r->pose_valid = false;
  r->modifiers = nullptr;
  r->in_use = false;
  const uint16_t slot = static_cast<uint16_t>(player_slot(r));
  index_list_unlink(&g_used_players, g_player_links, slot);
  index_list_append(&g_free_players, g_player_links, slot);
}

anim_player_record* anim_player_resolve(int handle) {
  if (handle < 0) return nullptr;
  anim_player_record& r = g_players[handle % ANIM_PLAYER_CAPACITY];
  // Both tests are needed. A freed record keeps its serial until it is issued again, so in_use
  // catches that case; after reissue the serial differs, as when old handle 361 meets serial 717.
  return r.in_use && r.serial == handle ? &r : nullptr;
}

const anim_rig* anim_player_rig(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r ? r->rig : nullptr;
}

// The matrices are handed out even when the pose is not valid yet; only the return value says
// whether they may be read as a finished pose.
bool anim_player_get_model_matrices(int handle, matrix43** model) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (model) *model = r ? r->model : nullptr;
  return r && r->model && r->pose_valid;
}

void anim_player_set_ready(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (r && r->model) r->pose_valid = true;
}

int anim_player_get_bone_count(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r ? bone_count_of(*r) : 0;
}

matrix43* anim_player_get_bone_matrices(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r ? r->skin : nullptr;
}

matrix43* anim_player_get_skin_matrices(int handle) { return anim_player_get_bone_matrices(handle); }

bool anim_player_link(int handle, int other) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r) return false;
  // The old link is dropped before the other handle is checked, so a failed call leaves the player
  // unlinked. Filling the bytes with -1 marks each bone as having no counterpart.
  memset(r->linked_bones, -1, sizeof r->linked_bones);
  r->linked = -1;
  if (other < 0) return true;
  const anim_player_record* o = anim_player_resolve(other);
  if (!o || o == r) return false;
  // The handle is stored, not a pointer, so anim_player_resolve can tell later that the other
  // player has been freed.
  r->linked = other;
  const int count = r->rig ? static_cast<int>(r->rig->bone_count) : 0;
  for (int i = 0; i < count; ++i) {
    const char* name = r->rig->bones[i].name;
    r->linked_bones[i] = static_cast<int8_t>(name ? anim_rig_find_bone(o->rig, name) : -1);
  }
  return true;
}

bool anim_player_alloc_bones(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || anim_player_job_busy(handle, "lease")) return false;
  if (r->bone_lease >= 0) {
    // A renewal only restores the hold; the block, its contents and the player's pointers stay as
    // they are.
    g_leases[r->bone_lease].hold = ANIM_LEASE_HOLD;
    return true;
  }
  const int n = bone_count_of(*r);
  if (n <= 0 || n > ANIM_RIG_MAX_BONES) {
    msg_set("animation player %d: no bones to lease", handle);
    return false;
  }
  const bool small = n <= ANIM_SMALL_RIG_BONES;
  // For 40 bones this is 108 x 40 + 16 = 4336 bytes, the largest request made of the small pool
  // for bones.
  const size_t size = ANIM_BONE_BLOCK_BYTES_PER_BONE * static_cast<size_t>(n) + ANIM_BONE_BLOCK_SLACK;
  const int lease = lease_take(small ? &g_small_pool : &g_large_pool, size, player_slot(r),
                               small ? ANIM_LEASE_SMALL_BONES : ANIM_LEASE_LARGE_BONES);
  if (lease < 0) return false;
  // A small-pool page is 216 bytes, not a multiple of 16, so a block may start off the boundary.
  // The 16 spare bytes cover the shift. With 40 bones the model matrices start 1920 bytes in and
  // the bone states 3840.
  uint8_t* start = reinterpret_cast<uint8_t*>(align_up(reinterpret_cast<uintptr_t>(g_leases[lease].block), 16));
  r->skin = reinterpret_cast<matrix43*>(start);
  r->model = reinterpret_cast<matrix43*>(start + sizeof(matrix43) * static_cast<size_t>(n));
  r->bone_states = reinterpret_cast<anim_bone_state*>(start + 2 * sizeof(matrix43) * static_cast<size_t>(n));
  r->bone_lease = lease;
  return true;
}

bool anim_player_alloc_curves(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || anim_player_job_busy(handle, "lease")) return false;
  if (r->curve_lease >= 0) {
    g_leases[r->curve_lease].hold = ANIM_LEASE_HOLD;
    return true;
  }
  const size_t size = sizeof(anim_curve_output) * ANIM_CURVE_OUTPUT_ENTRIES;
  const int lease = lease_take(&g_small_pool, size, player_slot(r), ANIM_LEASE_CURVES);
  if (lease < 0) return false;
  r->curves = static_cast<anim_curve_output*>(g_leases[lease].block);
  // Zeroed only for a new lease; a renewal keeps the count, which anim_lib_age_buffers can clear
  // for each pass.
  r->curve_count = 0;
  r->curve_lease = lease;
  return true;
}

void anim_player_clear_bone_states(int handle) {
  if (anim_player_record* r = anim_player_resolve(handle)) clear_states(*r);
}

int anim_player_used_count() { return g_used_players.count; }

const int32_t* anim_lib_default_bone_levels() { return g_default_bone_levels; }

// ---- leases ----

void anim_lib_age_buffers(bool reset_curves) {
  for (index_list& list : g_lease_lists) {
    // Expired leases are gathered first and released after the walk, because lease_release moves a
    // record to the free list and would break the links being followed.
    uint16_t expired[ANIM_LEASE_CAPACITY];
    int count = 0;
    for (uint16_t i = list.first; i != INDEX_NONE; i = index_list_next(&list, g_lease_links, i))
      if (--g_leases[i].hold <= 0) expired[count++] = i;
    for (int k = 0; k < count; ++k) lease_release(expired[k]);
  }
  if (!reset_curves) return;
  for (uint16_t i = g_used_players.first; i != INDEX_NONE; i = index_list_next(&g_used_players, g_player_links, i))
    g_players[i].curve_count = 0;
}

int anim_lib_lease_count(anim_lease_list list) {
  return list >= 0 && list < ANIM_LEASE_LISTS ? g_lease_lists[list].count : 0;
}

page_mempool* anim_lib_bone_pool(bool large) { return large ? &g_large_pool : &g_small_pool; }

// ---- library life ----

void anim_lib_init() {
  anim_rigs_clear();
  anim_rig_instance_maps_clear();
  // Players and leases are rebuilt together: the records point into pool blocks, and resetting the
  // pools takes those blocks back all at once.
  build_players();
  build_leases();
  for (int32_t& level : g_default_bone_levels) level = ANIM_DEFAULT_BONE_LEVEL;
  anim_lib_reset_tables();
}

// Indices of animations, marker names and markers obtained earlier no longer refer to anything
// after this. Players are not touched, so any animation index they still hold is stale too.
void anim_lib_reset_tables() {
  // Entries are handed out from the front, so those at and past the count were never written since
  // the last reset (or start-up): only the used ones are cleared, and the untouched pages of the
  // table stay unmapped.
  for (int i = 0; i < g_entry_count; ++i) g_entries[i] = anim_entry{};
  for (int32_t& slot : g_hash) slot = -1;
  g_entry_count = 0;
  g_probe_bound = 0;
  g_marker_name_count = 0;
  g_marker_total = 0;
  // Drops all decoded keys in one call, which is why the loop above does not release them entry by
  // entry.
  anim_clip_keys_clear();
  anim_keys_build_scale_table();
}

void anim_lib_unload_all() {
  // Persistent rigs stay: the rig library keeps their records for the whole run.
  for (int i = 0; i < ANIM_RIG_CAPACITY; ++i) {
    anim_rig* rig = anim_rig_at(i);
    if (rig && !(rig->flags & ANIM_RIG_PERSISTENT)) *rig = anim_rig{};
  }
  for (int i = 0; i < g_entry_count; ++i) {
    anim_entry& e = g_entries[i];
    if (!e.name[0] || !e.data) continue;
    // Resident data goes too, and with the flag cleared the entry can be bound again under the
    // same index.
    e.flags &= ~ANIM_ENTRY_RESIDENT;
    e.data = nullptr;
    e.size = 0;
    anim_clip_keys_release(e.image.keys);
    e.image = anim_image{};
  }
}
