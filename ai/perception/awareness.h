#pragma once
// A non-player character's awareness: the working memory of facts it keeps about the world, in 27
// kinds ("enemy exists", "enemy location", "shot at" ...), each fact an entry from one pool of 3600
// shared by every character, kept sorted by value (lower is more important) with a capacity per
// kind. Facts expire by per-kind lifetimes and rules; removed facts stay readable until the owner's
// next update. The record also holds the look state and current target (ai/perception/look_state.h), the
// sensing timers, the track of the target's last positions and the tally of friendly fire from the
// player. Everything runs on the main thread, unguarded.

#include <cstdint>

#include "ai/perception/look_state.h"
#include "ai/records/awareness_state.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct npc_ai_info;

enum ai_awareness_kind : int32_t {
  AI_AW_ENEMY_EXISTS = 0,
  AI_AW_ENEMY_LOCATION = 1,
  AI_AW_SHOT_RESULT = 2,
  AI_AW_SHOT_AT = 3,
  AI_AW_LAST_CONTACT = 4,
  AI_AW_FIRST_CONTACT = 5,
  AI_AW_CLOSEST_ALLY = 6,
  AI_AW_CLOSEST_FRIENDLY = 7,
  AI_AW_UNFRIENDLY = 8,
  AI_AW_BEATDOWN_TARGET = 9,
  AI_AW_CORPSE = 10,
  AI_AW_FRIENDLY_FIRE = 11,
  AI_AW_BUILDING = 12,
  AI_AW_VEHICLE = 13,
  AI_AW_TURRET = 14,
  AI_AW_ALLY_ON_TURRET = 15,
  AI_AW_PROJECTILE = 16,
  AI_AW_HAZARD = 17,
  AI_AW_MISC_SOUND = 18,
  AI_AW_COMBAT_SOUND = 19,
  AI_AW_BULLET_IMPACT = 20,
  AI_AW_EXPLOSION = 21,
  AI_AW_BUILDING_STRESS = 22,
  AI_AW_LARGE_DESTRUCTION = 23,
  AI_AW_DAMAGE_TAKEN = 24,
  AI_AW_LAST_DAMAGE_TAKEN = 25,
  AI_AW_SHOULD_ENGAGE_ENEMY = 26,
};

// Entry flags: the sticky bits an update keeps, and those this subsystem names.
constexpr uint32_t AI_AW_STICKY = 0x1b;
constexpr uint32_t AI_AW_F_ENGAGED = 0x1;
constexpr uint32_t AI_AW_F_SKIP_RECENT = 0x4;
constexpr uint32_t AI_AW_F_SUSPECTED = 0x6;  // tentative: skipped by the recent-enemy query
constexpr uint32_t AI_AW_F_NEAR = 0x1000;
constexpr uint32_t AI_AW_F_REPORTED = 0x2000;
constexpr uint32_t AI_AW_F_BUILDING_UNSAFE = 0x200000;

// Update modes.
constexpr int AI_AW_WRITE = 0;        // always
constexpr int AI_AW_WRITE_AFTER = 1;  // at least 50 ms after the entry's time
constexpr int AI_AW_WRITE_LOWER = 2;  // only a smaller value
constexpr int32_t AI_AW_MODE_1_MS = 50;

struct ai_awareness_kind_info {
  int32_t kind;
  const char* name;
  int32_t capacity;  // 0: a single slot
  int32_t lifetime;  // seconds; -1 none, -2 rebuilt by its sensing step
};
extern const ai_awareness_kind_info AI_AWARENESS_KIND_TABLE[AI_AWARENESS_KINDS];

struct ai_awareness_filter {
  uint32_t all_of = 0;
  uint32_t any_of = 0;
  uint32_t none_of = 0;
};

struct ai_awareness_query {
  int32_t kind = 0;
  object_handle handle = OBJECT_HANDLE_NONE;  // any object
  int32_t max_age_ms = -1;                    // negative: any age
  uint32_t all_of = 0;
  uint32_t any_of = 0;
  uint32_t none_of = 0;
};

// The friendly-fire tally on its own ({enabled, total, timer}).
struct ai_ff_record {
  bool enabled = false;
  float total = 0.0f;
  timestamp expire;
};

// ---- record and pool ----
// Links the 3600 entries into the free list, once (later calls do nothing).
void ai_awareness_pool_init();
ai_awareness_entry* ai_awareness_pool_take();
void ai_awareness_pool_put(ai_awareness_entry* e);
// Splices a whole circular list at the tail of the free list and empties the head.
void ai_awareness_pool_put_list(ai_awareness_entry** head);
// Entries in the free list (walks it).
int ai_awareness_pool_free_count();
void ai_awareness_init(ai_awareness* a);
void ai_awareness_reset(ai_awareness* a);
// Every entry back to the pool (the record's character goes away).
void ai_awareness_release(ai_awareness* a);
// The periodic update, once a frame per character.
void ai_awareness_update(ai_awareness* a);
// The awareness of a human when it is a non-player character with an AI record, else null.
ai_awareness* ai_awareness_of(const human* h);
// The npc of the record as a human.
human* ai_awareness_human(const ai_awareness* a);

// ---- writing facts (each returns the entry written or null) ----
ai_awareness_entry* ai_awareness_note_object(ai_awareness* a, object* obj, int kind, float value, uint32_t flags,
                                             int mode);
ai_awareness_entry* ai_awareness_note_object_at(ai_awareness* a, object* obj, const vector3& position, int kind,
                                                float value, uint32_t flags, int mode);
ai_awareness_entry* ai_awareness_add_object(ai_awareness* a, object* obj, int kind, float value, uint32_t flags);
ai_awareness_entry* ai_awareness_add_enemy_at(ai_awareness* a, object_handle handle, const vector3& position,
                                              float value, uint32_t flags);
ai_awareness_entry* ai_awareness_copy_entry(ai_awareness* a, const ai_awareness_entry* e);
ai_awareness_entry* ai_awareness_new_entry(ai_awareness* a, object_handle handle, int kind, int object_type,
                                           const vector3& position, float value, uint32_t flags);
bool ai_awareness_update_entry(ai_awareness* a, ai_awareness_entry* e, const vector3& position, float value,
                               uint32_t flags, int mode);
ai_awareness_entry* ai_awareness_set_single(ai_awareness* a, int kind, object_handle handle, int object_type,
                                            const vector3& position, float value, uint32_t flags, int mode);

// ---- removing facts ----
void ai_awareness_remove_entry(ai_awareness* a, ai_awareness_entry* e);
bool ai_awareness_remove_handle(ai_awareness* a, int kind, object_handle handle);
bool ai_awareness_forget_object(ai_awareness* a, object* obj, int kind);
// Every entry of the kind that carries 0x80 straight back to the pool.
void ai_awareness_purge_kind(ai_awareness* a, int kind);
// Every entry of the kind straight back to the pool (the rebuilt kinds).
void ai_awareness_clear_kind(ai_awareness* a, int kind);

// ---- reading facts ----
ai_awareness_entry* ai_awareness_find_entry(const ai_awareness* a, object_handle handle, int kind);
ai_awareness_entry* ai_awareness_find_object(const ai_awareness* a, const object* obj, int kind);
ai_awareness_entry* ai_awareness_head(const ai_awareness* a, int kind);
int ai_awareness_count(const ai_awareness* a, int kind);
ai_awareness_entry* ai_awareness_next_entry(const ai_awareness* a, const ai_awareness_entry* e);
ai_awareness_entry* ai_awareness_find_match(const ai_awareness* a, int kind, const ai_awareness_filter& filter,
                                            int object_type);
ai_awareness_entry* ai_awareness_find_latest(const ai_awareness* a, int kind);
ai_awareness_entry* ai_awareness_find_recent_enemy(const ai_awareness* a);
int ai_awareness_query_all(const ai_awareness* a, const ai_awareness_query* queries, int query_count,
                           ai_awareness_entry** out, int out_capacity, object_handle handle);
ai_awareness_entry* ai_awareness_query_first(const ai_awareness* a, const ai_awareness_query* queries, int query_count,
                                             object_handle handle);
bool ai_awareness_filter_passes(const ai_awareness_filter& f, uint32_t flags);

// ---- the player ----
bool ai_ignores_player(const ai_awareness* a);

// ---- track and friendly fire ----
void ai_track_record(ai_awareness* a, human* h, bool blend);
// Sample k, newest first (0 the newest); null past the count.
const ai_track_sample* ai_track_sample_at(const ai_awareness* a, int k);
void ai_awareness_ff_enable(ai_ff_record* record, npc* n);
bool ai_awareness_ff_add(ai_awareness* a, human* victim, human* shooter, float amount);
bool ai_awareness_ff_reached(const ai_awareness* a);

// ---- expiry ----
bool ai_awareness_is_expired(ai_awareness* a, const ai_awareness_entry* e);
int32_t ai_awareness_corpse_time_left(const ai_awareness_entry* e);

// ---- ambient army events ----
// The ambient army event's members as ai/civilian/amb_viz_events.h keeps them.
bool ai_ambient_event_has_npc(const npc* n);
bool ai_ambient_event_is_second_squad(const npc* n);
bool ai_ambient_event_flag(const npc* n);
vector3 ai_ambient_event_point(const npc* n);
