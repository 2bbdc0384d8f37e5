#pragma once
// The animation library core: the animation registry with its name hash, the marker names and the
// marker table, the pool of animation players with their serial handles, and the two page pools
// from which players lease their bone buffers. The game keeps indices and handles, never pointers
// into these tables (the rigs are in characters/anim_rig_registry.h).
//
// Time is counted in ticks of 1/4800 s; animation data counts frames at 60 per second (80 ticks),
// tables and callers give blend times and marker positions in frames at 30 per second (160 ticks).
// Every table is a fixed array; a full table refuses. Main thread only, except that animation jobs
// read players, rigs and animation data.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "characters/anim/anim_image.h"
#include "characters/anim_rig_registry.h"

class page_mempool;

constexpr int ANIM_REGISTRY_CAPACITY = 3875;
constexpr int ANIM_NAME_HASH_SLOTS = 7750;
// The registry's copy of a name, with its terminator; longer names are refused.
constexpr int ANIM_NAME_SIZE = 64;
constexpr uint32_t ANIM_ENTRY_RESIDENT = 0x1;

constexpr int ANIM_MARKER_NAME_CAPACITY = 28;
constexpr int ANIM_MARKER_NAME_SIZE = 32;
constexpr int ANIM_MARKER_CAPACITY = 5850;
// A playing animation keeps 3 state bits for each of its first ten markers; later ones never fire.
constexpr int ANIM_MARKERS_FIRED = 10;
constexpr int ANIM_MARKER_STATE_BITS = 3;

constexpr int ANIM_TICKS_PER_FRAME30 = 160;

constexpr int ANIM_PLAYER_CAPACITY = 356;
constexpr int ANIM_LEASE_CAPACITY = 680;
// Rigs of this many bones or fewer lease from the small pool.
constexpr int ANIM_SMALL_RIG_BONES = 40;
constexpr size_t ANIM_SMALL_POOL_SIZE = 129600;
constexpr size_t ANIM_SMALL_POOL_PAGE = 216;
constexpr size_t ANIM_LARGE_POOL_SIZE = 552960;
constexpr size_t ANIM_LARGE_POOL_PAGE = 6912;
// A bone block: skin matrices, model matrices and bone states (48 + 48 + 12 bytes a bone), the
// first on a 16-byte boundary.
constexpr size_t ANIM_BONE_BLOCK_BYTES_PER_BONE = 108;
constexpr size_t ANIM_BONE_BLOCK_SLACK = 16;
constexpr int ANIM_CURVE_OUTPUT_ENTRIES = 20;
// A lease lasts this many age passes unless renewed.
constexpr int ANIM_LEASE_HOLD = 2;
constexpr int ANIM_DEFAULT_BONE_LEVEL = 1;

// ---- animation registry ----
// The entry of a name (case-insensitive), -1 when none.
int anim_find(const char* name);
// The name's entry, taking a new one (high-water first, then the first nameless one) when it has
// none; -1 with a reason for an empty name, a name of ANIM_NAME_SIZE characters or more, or a full
// registry.
int anim_add_name(const char* name);
// Binds animation data (an ".anim_pc" image, kept by pointer and never written) to an entry: an
// entry that is resident or already has data keeps it (the index is returned). -1 with a reason
// for a bad index or an image that its checks refuse (nothing is bound).
int anim_bind(int index, const uint8_t* data, uint32_t size, bool resident);
// anim_bind(anim_find(name), ...).
int anim_register(const char* name, const uint8_t* data, uint32_t size, bool resident);
// Drops the data of a non-resident entry.
void anim_unbind(int index);
// Removes a non-resident entry from the name hash and clears its name, checksum and data.
void anim_unregister(const char* name);
bool anim_is_loaded(int index);
bool anim_is_resident(int index);
// The registered name; null for a bad index or a nameless entry.
const char* anim_get_name(int index);
// The checked sections of the bound image; null when unbound.
const anim_image* anim_get_image(int index);
// The bound data and its size (null and 0 when unbound).
const uint8_t* anim_get_data(int index, uint32_t* size);
// Length in ticks; 0 for a bad index or no data.
int32_t anim_get_length_ticks(int index);
// Length in seconds; 0 for a bad index or no data.
float anim_get_duration(int index);
// The default blend-in and blend-out in ticks (frames at 30 per second x 160); returns the
// blend-in; 0 for both for a bad index or no data.
int32_t anim_get_blend_times(int index, int32_t* blend_in, int32_t* blend_out);
float anim_get_blend_out_seconds(int index);
// The high-water count of entries handed out.
int anim_registry_count();
// The longest probe run the name hash has used.
int anim_name_hash_probe_bound();

// ---- markers ----
// The marker name's index; an existing name (case-insensitive) returns its index. -1 with a
// reason for a name of 32 characters or more or when 28 names are present.
int anim_marker_name_add(const char* name);
int anim_marker_name_find(const char* name);
const char* anim_marker_name_get(int marker_name);
int anim_marker_name_count();
// Adds a marker of the animation at frame30 x 160 ticks; the marker's position in the table. The
// same (name, time) already there returns its position. -1 with a reason for a bad index or marker
// name, a full table, or when the animation's markers would no longer be one run.
int anim_marker_add(int index, int marker_name, int frame30);
// Ticks of the n-th (from 0) marker of that name in the animation, -1 when none.
int32_t anim_marker_time(int marker_name, int index, int n);
int anim_marker_count(int index);
// The animation's n-th marker; false when there is none.
bool anim_marker_get(int index, int n, int* marker_name, int32_t* ticks);
// Whether the animation has a marker of that name.
bool anim_has_marker(int index, int marker_name);
// Entries used in the marker table.
int anim_marker_total();
// The state bits of the animation's k-th marker in a playing animation's 32-bit marker word; 0 for
// k outside the first ten, whose markers never fire.
uint32_t anim_marker_state_mask(int k);

// ---- players ----
struct anim_bone_state {
  uint32_t flags = 0;
  int32_t modifier_slot = 0;
  int32_t modifier_kind = 0;
};
static_assert(sizeof(anim_bone_state) == 12);

struct anim_curve_output {
  uint32_t reserved = 0;
  uint32_t id = 0;
  float value = 0.0f;
};
static_assert(sizeof(anim_curve_output) * ANIM_CURVE_OUTPUT_ENTRIES == 240);

// Playing animations of one player (anim_playback.h).
constexpr int ANIM_PLAY_CAPACITY = 10;

// One playing animation. Times and fades count ticks.
struct anim_play_entry {
  int32_t id = 0;  // serial; callers see id x 16
  int32_t anim = -1;
  int32_t previous_time = 0;
  int32_t time = 0;
  uint32_t flags = 0;
  int32_t layer = 0;  // 0-3
  float speed = 1.0f;
  float phase_offset = 0.0f;  // [0, 1), synchronised entries
  float target_weight = 0.0f;
  float weight = 0.0f;  // target x fade factor
  float fractional_ticks = 0.0f;
  uint32_t marker_bits = 0;  // 3 bits a marker, ten markers
  int32_t fade_start = 0;
  int32_t fade_length = 0;
  int32_t fade_elapsed = 0;
  int32_t fade_state = 1;  // 0 in, 1 steady, 2 out
};

// A record of the player pool with its playback state.
struct anim_player_record {
  matrix43* skin = nullptr;   // a matrix a bone, handed to the renderer
  matrix43* model = nullptr;  // a matrix a bone, model space
  anim_bone_state* bone_states = nullptr;
  anim_curve_output* curves = nullptr;
  int curve_count = 0;
  int bone_lease = -1;  // lease records, -1 none
  int curve_lease = -1;
  const anim_rig* rig = nullptr;
  uint32_t rig_flags = 0;
  int linked = -1;  // handle of the player whose bones this one copies
  int8_t linked_bones[ANIM_RIG_MAX_BONES] = {};
  bool pose_valid = false;
  const anim_rig_instance_map* instance_map = nullptr;
  int32_t serial = 0;  // the handle last issued
  bool in_use = false;
  anim_play_entry plays[ANIM_PLAY_CAPACITY];  // sorted by layer, lowest first
  int play_count = 0;
  int32_t play_id_counter = 0;
  float phase = 0.0f;  // shared phase of the synchronised entries, [0, 1)
  float previous_phase = 0.0f;
  float sync_speed = 1.0f;  // phase speed scale
  int32_t exclusive_id = -1;
  bool frozen = false;  // an exclusive entry reached its end
  void* modifiers = nullptr;
  bool root_scale_on = false;
  vector3 root_scale{1.0f, 1.0f, 1.0f};
  vector3 bounds_min{-0.5f, 0.0f, -0.5f};
  vector3 bounds_max{0.5f, 1.8f, 0.5f};
  int32_t lock = 0;               // lock depth; a locked player refuses play, set, replace and stop
  float fractional_ticks = 0.0f;  // tick accumulator of the updates
  bool job_owned = false;         // an animation job owns the player (anim_jobs.h)
};

// A player for the rig (null: no bones) and the instance map of `map_key` (none when no map has
// it); its handle (slot + 356 x generation), or -1 with "Unable to allocate anim instance manager"
// when all 356 are in use.
int anim_player_alloc(const anim_rig* rig, int map_key);
// True, with a reason naming `call`, while an animation job owns the player: the calls that
// change a player refuse then.
bool anim_player_job_busy(int handle, const char* call);
// Returns the player's leases and its record to the free list; a stale handle does nothing.
void anim_player_free(int handle);
// The record of a live handle; null for -1, a stale handle or a freed player.
anim_player_record* anim_player_resolve(int handle);
const anim_rig* anim_player_rig(int handle);
// The pose-valid flag, with the model matrices through `model` (null when none).
bool anim_player_get_model_matrices(int handle, matrix43** model);
void anim_player_set_ready(int handle);
// The bone count of its instance map, else of its rig; 0 for a bad handle.
int anim_player_get_bone_count(int handle);
// The skin matrices (null without a bone block).
matrix43* anim_player_get_bone_matrices(int handle);
matrix43* anim_player_get_skin_matrices(int handle);
// Copies the other player's bones by name (case-insensitive); other -1 unlinks. False for a bad
// handle.
bool anim_player_link(int handle, int other);
// Leases (or renews) the bone block for two age passes; false with a reason when the pool or the
// lease records cannot give it.
bool anim_player_alloc_bones(int handle);
// Leases (or renews) the 240-byte curve output; the count is zeroed on a new lease.
bool anim_player_alloc_curves(int handle);
void anim_player_clear_bone_states(int handle);
int anim_player_used_count();
// The default per-bone levels (64 of ANIM_DEFAULT_BONE_LEVEL) for pose evaluation.
const int32_t* anim_lib_default_bone_levels();

// ---- leases ----
enum anim_lease_list { ANIM_LEASE_LARGE_BONES, ANIM_LEASE_SMALL_BONES, ANIM_LEASE_CURVES, ANIM_LEASE_LISTS };
// The per-frame lease pass: every hold counter goes down by one and a lease that reaches 0 returns
// its block; with reset_curves the curve-output count of every used player is zeroed.
void anim_lib_age_buffers(bool reset_curves);
int anim_lib_lease_count(anim_lease_list list);
// The bone pools ("Animlib small bone pool", "Animlib large bone pool").
page_mempool* anim_lib_bone_pool(bool large);

// ---- library life ----
// Clears the rigs and instance maps, builds the player pool (serials 0-355) and the leases, then
// anim_lib_reset_tables.
void anim_lib_init();
// Empties the registry, name hash and markers and builds the key-scale table.
void anim_lib_reset_tables();
// At world shut-down: clears every rig in use and drops every entry's data (names, checksums and
// markers stay).
void anim_lib_unload_all();
