/*
 * Fills the music control's two hook tables with small adapters over the audio library and the
 * game world. Each table is a mutable copy of a constant default, handed out by reference, so an
 * entry written through the getter is what later calls reach until the reset copies the default
 * back. The adapters keep no state: they look up the local player, the vehicle or the zone again
 * at each call and turn a failed lookup into a plain answer such as false, on foot or an empty
 * name.
 */
#include "audio/music_hooks.h"

#include "ai/campaign/alert_level.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/look_state.h"
#include "ai/records/npc_ai_record.h"
#include "ai/search/search_groups.h"
#include "app/calendar.h"
#include "app/match_state.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/music_system.h"
#include "audio/game_sounds.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "world/districts.h"
#include "world/level_objects/safehouse.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

// ---- the library ----

int32_t foley_by_name(const char* name) { return game_sounds_play_named(name, nullptr); }
bool foley_playing(int32_t instance) { return instance != -1 && audiolib_foley_is_playing(instance, true); }
void foley_stop(int32_t instance, int32_t fade_ms) {
  if (instance != -1) audiolib_foley_stop_fade(instance, fade_ms);
}

// The entries are matched to the struct's members by position alone. Neighbours such as the bank
// and mode questions share a signature, so swapping them would still compile and answer the wrong
// question.
constexpr music_library_hooks DEFAULT_LIBRARY{
    audiolib_frontend_music_ready,
    audiolib_get_mode,
    audiolib_now_ms,
    music_system_load_table,
    music_system_start,
    music_system_transition,
    music_system_stop,
    music_system_busy,
    music_system_can_leave,
    music_system_current_table,
    music_system_state_id,
    music_system_set_limited,
    music_system_forced,
    music_system_clear_forced,
    foley_by_name,
    foley_playing,
    foley_stop,
};
music_library_hooks g_library = DEFAULT_LIBRARY;

// ---- the world ----

bool local_player(music_player_state* out) {
  // Without a player `out` is left as it was, so the result has to be tested before the fields are
  // read.
  player* p = local_player_get();
  if (!p) return false;
  out->hit_points = p->hit_points;
  out->max_hit_points = p->max_hit_points;
  out->dead = p->is_dead();
  out->position = p->position;
  return true;
}

// npcs_for_each passes on a single pointer, so the caller's function and its own pointer travel
// together in this pair.
struct visit_context {
  void (*visit)(npc* n, void* user);
  void* user;
};

// The active characters that live and stay in the game.
void visit_active(npc* n, void* user) {
  const visit_context& c = *static_cast<visit_context*>(user);
  if (!(n->human_flags[1] & HUMAN_F1_ACTIVE) || n->is_being_destroyed() || (n->flags_b & OBJECT_B_NOT_VALID) ||
      (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) || n->is_dead())
    return;
  c.visit(n, c.user);
}
void active_npcs(void (*visit)(npc* n, void* user), void* user) {
  // The pair lives on this stack frame and is valid only during the walk.
  visit_context c{visit, user};
  npcs_for_each(visit_active, &c);
}

// Aware: the character holds the player as an enemy, or sees him now.
bool aware(const npc* n) { return ai_knows_player_enemy(n->ai_info) || ai_has_player_first_contact(n->ai_info); }

// Searching: the character takes part in the search of a group hunting the player.
bool searching(const npc* n) {
  const player* p = local_player_get();
  const search_participant* s = p ? search_participant_of_npc(n->handle) : nullptr;
  // A group can only be found when there is a player, which is why the return line reads p->handle
  // without testing p again.
  const search_group* g = s ? search_group_from_id(s->group) : nullptr;
  return g && g->target == p->handle;
}

// Targeting: the player is the character's current target, the one it aims and fires at.
bool targets(npc* n) {
  const player* p = local_player_get();
  if (!p || !n->ai_info) return false;
  const object* target = ai_awareness_current_target(&n->ai_info->awareness);
  return target && target->handle == p->handle;
}

int team_of(const npc* n) { return n->team; }

// The vehicle's kind: the bomber (class 5) and the other fliers, the heavy vehicles (walkers and
// tanks), and every other vehicle as a light one.
int ride_of(const npc* n) {
  // A handle that no longer resolves to a vehicle counts as on foot. Fliers are sorted out before
  // the heavy test, so vehicle_is_heavy is asked only about other vehicles.
  object* v = n->vehicle_handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(n->vehicle_handle);
  if (!v || v->type != OBJECT_TYPE_VEHICLE) return MUSIC_ON_FOOT;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER)
    return character_vehicle_services_get().vehicle_class(v) == 5 ? MUSIC_ATACX_FLIER : MUSIC_AAX_FLIER;
  return vehicle_is_heavy(v) ? MUSIC_HEAVY_VEHICLE : MUSIC_LIGHT_VEHICLE;
}

int alert_now() {
  // Clamped to 0..3, the range of the four alert factors in music_variables: -1 gives 0 and 4
  // gives 3.
  const int level = alert_level_get();
  return level < 0 ? 0 : (level > 3 ? 3 : level);
}

bool match_on() { return multi_match_active(); }

const char* zone_at(const vector3& at) {
  // The name is the zone's own text, not a copy; outside any zone the answer is an empty string,
  // never null.
  const world_zone* zone = zone_from_position(&world_main(), at);
  return zone ? zone->name : "";
}

int hour_now() { return clock_hour; }

// Positional like the library's table: the alert level, hour and content package entries share one
// signature, so their order matters.
constexpr music_world_hooks DEFAULT_WORLD{
    local_player,
    active_npcs,
    aware,
    searching,
    targets,
    team_of,
    ride_of,
    alert_now,
    player_in_safehouse,
    match_on,
    zone_at,
    raider_region_contains,
    hour_now,
    audiolib_active_content,
};
music_world_hooks g_world = DEFAULT_WORLD;

}  // namespace

music_library_hooks& music_library_hooks_get() { return g_library; }
void music_library_hooks_reset() { g_library = DEFAULT_LIBRARY; }
music_world_hooks& music_world_hooks_get() { return g_world; }
void music_world_hooks_reset() { g_world = DEFAULT_WORLD; }
