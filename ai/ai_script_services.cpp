/*
 * Lets scripts and the console change flags on humans, vehicles, squads and turrets, start
 * scripted animations, and move the companion. The service functions take object handles, resolve
 * them on each call and mostly answer false when the handle does not fit. The console commands
 * parse their words, call the same services and print whether the request was done or refused.
 * Changes that affect an npc's decisions, such as the friendly-fire refresh, end by asking its
 * planner for a new plan.
 */
#include "ai/ai_script_services.h"

#include <cstdlib>

#include "ai/behaviours/behaviour_console.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/character_table.h"
#include "characters/human_pending_steps.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "weapons/turret.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/object_names.h"
#include "world/world.h"

namespace {

constexpr int TEAM_PLAYER_SIDE = 0;
constexpr int ARRIVAL_GROUP = 1011;  // the reaction's animation group

// The pointer type picks the overload. The bit is widened to the word's own width before it is
// inverted, so clearing a low bit in a 64-bit word keeps the upper half.
void set_bit(uint64_t* word, uint64_t bit, bool on) { *word = on ? *word | bit : *word & ~bit; }
void set_bit(uint32_t* word, uint32_t bit, bool on) { *word = on ? *word | bit : *word & ~bit; }

template <typename F>
void for_each_npc(F visit) {
  // The visitor travels through the void pointer as the address of a local, so the walk has to be
  // finished when this function returns.
  npcs_for_each([](npc* n, void* user) { (*static_cast<F*>(user))(n); }, &visit);
}

// ---- the console forms ----

// The object of a console word: its name, "player" or its handle number.
object* object_named(const char* name) { return behaviour_console_object(name); }

// NAME and the numbers after it; false (with the usage) when the arguments do not fit.
bool command_args(const char* usage, int numbers, object** out, int32_t* values) {
  // The name counts as one argument, so a command with one number needs at least two; extra words
  // are ignored. The values array must have room for as many entries as numbers says.
  if (console_current_mode() != console_mode::run || console_arg_count() < 1 + numbers) {
    msg_set("Usage: %s\n", usage);
    return false;
  }
  *out = object_named(console_arg(0));
  if (!*out) {
    msg_set("%s: no object \"%s\"\n", usage, console_arg(0));
    return false;
  }
  // Base 0 accepts hexadecimal and octal, so 0x10 reads as 16 and 010 as 8. A word that is no
  // number reads as 0, which the 0|1 commands take as off.
  for (int i = 0; i < numbers; ++i) values[i] = static_cast<int32_t>(std::strtol(console_arg(1 + i), nullptr, 0));
  return true;
}

void answer(const char* name, bool done) { msg_set("%s: %s\n", name, done ? "done" : "refused"); }

void set_priority_target_command() {
  object* o = nullptr;
  int32_t v[1] = {};
  if (command_args("set_priority_target NAME 0|1", 1, &o, v))
    answer("set_priority_target", ai_set_priority_target(o->handle, v[0] != 0));
}

void turrets_command() {
  object* o = nullptr;
  int32_t v[1] = {};
  if (command_args("set_vehicle_turrets_enabled_for_npcs NAME 0|1", 1, &o, v))
    answer("set_vehicle_turrets_enabled_for_npcs", vehicle_set_turrets_usable_by_npcs(o->handle, v[0] != 0));
}

void ride_command() {
  object* o = nullptr;
  int32_t v[1] = {};
  if (command_args("set_npc_only_ride_with_player NAME 0|1", 1, &o, v))
    answer("set_npc_only_ride_with_player", npc_set_only_ride_with_player(o->handle, v[0] != 0));
}

// play_animation NPC ACTION [TURN]: the action by number or name; TURN 1 faces the player first.
void play_animation_command() {
  const char* usage = "play_animation NPC ACTION [TURN]";
  if (console_current_mode() != console_mode::run || console_arg_count() < 2) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  object* o = behaviour_console_object(console_arg(0));
  const int32_t action = behaviour_console_animation(console_arg(1));
  // TURN is optional: a missing third word means no turn.
  const bool turn = console_arg(2) && std::strtol(console_arg(2), nullptr, 0) != 0;
  // An unknown object or a negative action prints "refused" without the service being called, the
  // same answer as a refusal by the service itself.
  answer("play_animation", o && action >= 0 && ai_script_play_animation(o->handle, action, turn));
}

}  // namespace

// ---- priority targets and vehicles ----

bool ai_set_priority_target(object_handle handle, bool on) {
  object* o = object_from_handle(handle);
  if (!o) return false;
  // The kinds are tried in turn, human, vehicle, squad, and the first that fits takes the flag;
  // each keeps it in a different word.
  if (human* h = human_of(o)) {
    set_bit(&h->human_flags[0], AI_HUMAN_F0_PRIORITY_TARGET, on);
    return true;
  }
  if (vehicle* v = vehicle_from_handle(handle)) {
    set_bit(&v->veh_flags, VEH_F_PRIORITY_TARGET, on);
    return true;
  }
  if (object_squad* s = squad_from_handle(handle)) {
    squad_set_priority_target(s, on);
    return true;
  }
  return false;
}

bool ai_is_priority_target(const human* h) {
  if (!h) return false;
  if (h->human_flags[0] & AI_HUMAN_F0_PRIORITY_TARGET) return true;
  // Once the human's own flag is clear, a vehicle settles the answer alone; the squad is asked
  // only for an npc outside any vehicle.
  if (const vehicle* v = vehicle_from_handle(h->vehicle_handle)) return (v->veh_flags & VEH_F_PRIORITY_TARGET) != 0;
  const npc* n = ai_npc_of(const_cast<human*>(h));
  const object_squad* s = n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr;
  return s && (s->squad_flags & SQUAD_PRIORITY_TARGET);
}

bool vehicle_set_usable_by_npcs(object_handle handle, bool usable) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  // The flag stores the ban, so the argument is inverted: usable true clears it.
  set_bit(&v->veh_flags, VEH_F_NPCS_MAY_NOT_USE, !usable);
  return true;
}

// Here on sets the ban directly, the opposite sense of vehicle_set_usable_by_npcs. Bits 0x28000
// with on true set both flags; other bits change nothing and the answer is still true.
bool vehicle_set_squad_flags(object_handle handle, uint32_t bits, bool on) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  if (bits & SQUAD_VEHICLE_PRIORITY_TARGET) set_bit(&v->veh_flags, VEH_F_PRIORITY_TARGET, on);
  if (bits & SQUAD_VEHICLE_NOT_USABLE) set_bit(&v->veh_flags, VEH_F_NPCS_MAY_NOT_USE, on);
  return true;
}

bool vehicle_set_turrets_usable_by_npcs(object_handle handle, bool usable) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  set_bit(&v->veh_flags, VEH_F_TURRETS_NOT_FOR_NPCS, !usable);
  // The turrets carry their own copy of the ban, so both have to change together. The loop is
  // bounded by the array size as well as the count, and a slot without a turret is skipped, not
  // taken as the end.
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    object* t = object_from_handle(v->attachments[i].turret);
    if (!t || t->type != OBJECT_TYPE_TURRET) continue;
    turret* mounted = static_cast<turret*>(t);
    mounted->flags = usable ? mounted->flags & ~TURRET_F_NOT_FOR_NPCS : mounted->flags | TURRET_F_NOT_FOR_NPCS;
  }
  return true;
}

bool npc_set_only_ride_with_player(object_handle handle, bool on) {
  npc* n = npc_from_handle(handle);
  // The attitude toward team 0 must be at least 2, for clearing the flag as well as for setting
  // it.
  if (!n || team_get_attitude(n->team, TEAM_PLAYER_SIDE) <= 1) return false;
  set_bit(&n->npc_flags[1], AI_NPC_F1_RIDE_ONLY_WITH_PLAYER, on);
  return true;
}

// ---- scripted behaviour ----

bool ai_script_play_animation(object_handle handle, int32_t action, bool turn_to_player) {
  return custom_behaviour_play_animation(npc_from_handle(handle), action, turn_to_player);
}

bool ai_set_scripted_behaviour(object_handle handle, int32_t mode, object_handle object, int32_t value,
                               int32_t value_2) {
  // Modes 0 and 10 are both accepted; -1 and 11 are refused before the handle is even resolved.
  if (mode < 0 || mode > AI_SCRIPTED_MODE_MAX) return false;
  return custom_behaviour_assign(npc_from_handle(handle), mode, object, value, value_2);
}

// ---- the companion ----

void ai_bring_companion_to_player(int event_value) {
  // Every early return, from the event limit to the missing dummy, comes before the first change,
  // so a call that cannot finish leaves the companion as it was. An event value of exactly 128
  // still passes.
  if (event_value > AI_COMPANION_EVENT_MAX) return;
  npc* companion = nullptr;
  for_each_npc([&](npc* n) {
    // The walk cannot be stopped early, so the test on companion keeps the first match.
    if (!companion && n->info && (n->info->flags2 & CHARACTER2_VARUZAD)) companion = n;
  });
  const player* p = local_player_get();
  if (!companion || !p) return;
  if (vector3_distance_squared(companion->position, p->position) < AI_COMPANION_NEAR_SQUARED) return;
  world& w = world_main();
  const world_object_list& list = w.type_lists[DUMMY_TYPE];
  object* best = nullptr;
  float best_distance = 0.0f;
  // The type list holds indexes into the world's object array; without that array the loop does
  // not run.
  for (int i = 0; w.objects && i < list.count; ++i) {
    object_dummy* d = dummy_from_object(w.objects[list.items[i]]);
    if (!d || d->dummy_type != DUMMY_TECH_RESPONSE_POS) continue;
    const float dist = vector3_distance_squared(d->position, p->position);
    // Distance is measured from the player, not the companion. Squared values suffice for
    // comparing, and a tie keeps the earlier dummy: 400, 225, 225 picks the second.
    if (!best || dist < best_distance) {
      best = d;
      best_distance = dist;
    }
  }
  if (!best) return;
  // The prop, the claimed action node and the planner lock belong to the old place, so they are
  // dealt with before the move.
  human_drop_ambient_prop(companion, false);
  if (!companion->is_dead())
    human_release_action_node(companion, static_cast<object_handle>(companion->current_action_node));
  if (companion->ai_info) ai_planner_set_lock(&companion->ai_info->planner, false);
  companion->set_transform(best->position, best->orientation, true);
  // Attached objects are updated after the transform, so that they follow the new position.
  object_update_attached_children(companion, true, false);
  // The random index must stay 0 or 1, as the array has two entries; the reaction plays action 959
  // or 960.
  if (companion->ai_info)
    ai_start_reaction(companion->ai_info, AI_COMPANION_ARRIVAL_ACTIONS[random_int_range(0, 1)], ARRIVAL_GROUP, 1.0f, 0);
  // missing: the characters' voice-line hold; the companion's lines are not held.
}

// ---- teams ----

void ai_team_refresh_friendly_fire(int team) {
  for_each_npc([team](npc* n) {
    if (n->team != team || !n->ai_info) return;
    ai_awareness& a = n->ai_info->awareness;
    // The tally is computed into a fresh record and just these three fields are copied, so the
    // rest of the awareness state survives. The replan comes last, once the new values are in
    // place.
    ai_ff_record ff;
    ai_awareness_ff_enable(&ff, n);
    a.ff_enabled = ff.enabled;
    a.ff_total = ff.total;
    a.ff_expire = ff.expire;
    ai_planner_request_replan(&n->ai_info->planner);
  });
}

bool ai_script_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"set_priority_target", "set_priority_target NAME 0|1", set_priority_target_command},
      {"set_vehicle_turrets_enabled_for_npcs", "set_vehicle_turrets_enabled_for_npcs NAME 0|1", turrets_command},
      {"set_npc_only_ride_with_player", "set_npc_only_ride_with_player NAME 0|1", ride_command},
      {"play_animation", "play_animation NPC ACTION [TURN]", play_animation_command},
  };
  // A name the console already knows is skipped, so registering again does no harm. The first
  // command that cannot be created ends the loop with false, and those created before it stay.
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}
