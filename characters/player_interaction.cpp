/*
 * Chooses the one thing the player can use now and runs it on request. While the search timer
 * runs, update_slot only checks that the candidate in p->interaction still holds; when it runs
 * out, the slot is emptied and, on foot, the finders' candidates compete for it through offer, by
 * score and then by squared distance. A candidate carries its own action, called with execute
 * false to test and true to act, so the actions look at the target afresh. Ladders take no part in
 * this contest, since a climb begins during the search itself.
 */
#include "characters/player_interaction.h"

#include <cmath>

#include "app/gameflow.h"
#include "base/hook_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "characters/player_pickups.h"
#include "characters/player_resupply.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/interaction_objects.h"
#include "world/ladder.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/start_nodes.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr uint8_t ITEM_SUBTYPE_WEAPON = 7;
constexpr int ACTION_GROUP_NO_VEHICLES = 989;
constexpr int PROMPT_ITEM = 1;
constexpr int PROMPT_VEHICLE = 4;
constexpr int PROMPT_MISSION = 5;
constexpr int PROMPT_SAFEHOUSE = 10;
constexpr float ITEM_BEST_DISTANCE = 20.0f;
constexpr float FAR_DISTANCE = 100.0f;
constexpr float AMMO_BOX_UP = 0.607f;
constexpr float AMMO_BOX_AHEAD = 1.0f;
constexpr float AMMO_BOX_REACH = 1.0f;
constexpr float AMMO_BOX_HEIGHT = 0.1f;
constexpr float NODE_ENTRY_SQ = 1.0f;
constexpr uint32_t CONTEXT_WEAPON_MENU_BIT = 0x1;
constexpr uint32_t LADDER_BLOCKING_FLAGS0 = 0x4000000 | 0x8000000;

object_handle no_turret(player*) { return OBJECT_HANDLE_NONE; }
bool refuse_turret(player*, object_handle, bool) { return false; }
bool menu_not_held(const player*) { return false; }

const player_interaction_hooks DEFAULT_HOOKS = {no_turret, refuse_turret, menu_not_held};
player_interaction_hooks g_hooks = DEFAULT_HOOKS;

float facing_min() { return g_character_tweaks.usable_object_facing_dot_prod_min; }

bool on_foot(const player* p) { return p->vehicle_handle == OBJECT_HANDLE_NONE; }

// Resolved anew on each call, because the object may have gone since the candidate was found; the
// actions treat null as a refusal.
object* target_of(const player* p) { return object_from_handle(p->interaction.target); }

void fill(interaction_candidate* out, object_handle target, int32_t kind, int32_t prompt, float score, float distance,
          interaction_action action) {
  *out = {target, kind, prompt, score, distance, action};
}

// An ammo box stands upright, within reach of the point 1 m ahead of the player, level with it,
// and is usable (or the global override is on).
bool ammo_box_reach_test(const player* p, const object* box, const interaction_object& entry) {
  // An upward part of 0.607 is a tilt of about 53 degrees; a box tipped further is refused.
  if (box->orientation.up.y <= AMMO_BOX_UP) return false;
  const vector3 ahead = p->position + p->orientation.forward * AMMO_BOX_AHEAD;
  // Reach is measured on the ground plane, since the next test limits height by itself. A box
  // straight ahead therefore passes from 0 to 2 m away, if it lies within 0.1 m of the player's
  // level.
  if (vector3_distance_xz(ahead, box->position) > AMMO_BOX_REACH) return false;
  if (std::fabs(box->position.y - p->position.y) > AMMO_BOX_HEIGHT) return false;
  return (entry.flags & ITEM_FLAG_USABLE) || ammo_box_override();
}

struct item_best {
  object* item = nullptr;
  float score = -1.0f;
  float distance = ITEM_BEST_DISTANCE;
  bool ammo_box = false;
};

// The score and distance of one item, false when it is skipped.
bool score_item(player* p, object* item, bool group_989, float* score, float* distance, bool* ammo_box) {
  // Distances here and in the candidates are squares; a plain distance put beside them would win
  // or lose ties wrongly.
  const float d2 = vector3_distance_squared(item->position, p->position);
  const interaction_object* entry = interaction_object_of(item->handle);
  *ammo_box = entry && entry->kind == INTERACTION_OBJECT_AMMO_BOX && (entry->flags & ITEM_FLAG_AMMO_BOX);
  if (item->subtype == ITEM_SUBTYPE_WEAPON) {
    // A weapon hanging from another object (a turret's gun) is part of it: not lying to be taken.
    if (item->parent_handle != OBJECT_HANDLE_NONE || !player_can_pick_up(p, item)) return false;
    // Only a weapon the player could touch now is offered (shown, unowned, within its reach): one
    // lying far off would outscore the car beside him and do nothing when used. An ammo box has its
    // own reach test below.
    const player_pickup_hooks& pickups = player_pickup_hooks_get();
    if (!pickups.candidate(item) || !pickups.touch_test(p, item)) return false;
    *score = interaction_facing(player_hooks_get().camera_forward(), p->position, item->position);
    // Every weapon measures its own distance, so that nothing is compared with a value left over
    // from an earlier item.
    *distance = d2;
    // With no free slot, a weapon keeps its score only within about 8 degrees of the camera's
    // direction. At 0.95 it drops to 0 and yields to whatever else the player faces.
    if (!inventory_has_free_slot(p) && *score < 0.99f) *score = 0.0f;
    return true;
  }
  if (!*ammo_box) return false;  // plain items other than ammo boxes offer nothing
  *score = interaction_facing(p->orientation.forward, p->position, item->position);
  // A refused box gets -1 and 100, which cannot beat the -1 and 20 that the search starts from, so
  // player_find_item does not return it even when it is the only item.
  if (!ammo_box_reach_test(p, item, *entry) || *score < facing_min() || group_989) {
    *score = -1.0f;
    *distance = FAR_DISTANCE;
  } else {
    *distance = d2;
  }
  return true;
}

// The nearest mission start node within the range whose mission may start now; ties go to the
// later one.
object_mission_start_node* nearest_mission_start(const player* p, float* out_d2) {
  object_mission_start_node* best = nullptr;
  // Starting from the squared range makes it the limit as well as the first value to beat, and a
  // node exactly at the range still counts. When none is found, this is also what out_d2 receives,
  // so it means something only beside a non-null node.
  float best_d2 = INTERACTION_MISSION_RANGE * INTERACTION_MISSION_RANGE;
  world& w = world_main();
  const world_object_list& list = w.type_lists[MISSION_START_NODE_TYPE];
  for (int i = 0; w.objects && i < list.count; ++i) {
    object_mission_start_node* node = mission_start_node_from_object(w.objects[list.items[i]]);
    if (!node || node->is_being_destroyed() || !mission_start_node_is_available(node)) continue;
    const float d2 = vector3_distance_squared(node->position, p->position);
    if (d2 <= best_d2) {
      best = node;
      best_d2 = d2;
    }
  }
  *out_d2 = best_d2;
  return best;
}

void offer(player* p, const interaction_candidate& c) {
  if (interaction_is_allowed(p, c) && interaction_is_better(p, c)) p->interaction = c;
}

// Runs a finder and offers its candidate.
void run_finder(player* p, bool (*finder)(player*, interaction_candidate*)) {
  interaction_candidate c;
  if (finder(p, &c)) offer(p, c);
}

void run_activity_finders(player* p) {
  static constexpr int32_t KINDS[] = {INTERACTION_KIND_ACTIVITY_A, INTERACTION_KIND_ACTIVITY_B,
                                      INTERACTION_KIND_ACTIVITY_C, INTERACTION_KIND_ACTIVITY_D,
                                      INTERACTION_KIND_ACTIVITY_E};
  for (int32_t kind : KINDS) {
    interaction_candidate c;
    if (activity_services_get().activity_candidate(p, kind, &c)) offer(p, c);
  }
}

void show_prompt(player* p, const interaction_candidate& before) {
  const interaction_candidate& now = p->interaction;
  // A search empties and refills the slot, so the comparison is with its value before the update;
  // the same candidate found again sends nothing, even if its score has changed. A slot without an
  // action sends prompt 0 and no target, which withdraws the old prompt.
  if (now.target == before.target && now.prompt == before.prompt && now.action == before.action) return;
  interface_services_get().prompt(now.action ? now.prompt : 0, now.action ? now.target : OBJECT_HANDLE_NONE);
}

// Steps 1 to 6 of the update; the slot is left as the frame decides.
void update_slot(player* p) {
  interaction_candidate& slot = p->interaction;
  const bool search = !timestamp_valid(p->prompt_timer) || timestamp_elapsed(p->prompt_timer);
  if (search) {
    // The slot has to be emptied before the finders run, or an old candidate with a high score
    // would keep out everything found now.
    interaction_slot_clear(&slot);
    timestamp_set(p->prompt_timer, INTERACTION_SEARCH_MS);
  } else if (slot.action && (!interaction_is_allowed(p, slot) || !slot.action(p, false))) {
    // Between searches the kept action is called with execute false. If it refuses, the prompt
    // goes at once, and a replacement has to wait for the next search.
    interaction_slot_clear(&slot);
    return;
  }
  if (p->status.turret != OBJECT_HANDLE_NONE || (p->human_flags[1] & HUMAN_F1_ON_LADDER)) {
    interaction_slot_clear(&slot);
    return;
  }
  // Returns without touching the slot: a candidate from before stays usable until the search timer
  // runs out, and then the clear above removes it.
  if (player_hooks_get().camera_mode() == 1) return;
  if (p->is_dead() || p->zoom_mode == 3) {
    interaction_slot_clear(&slot);
    return;
  }
  // In a vehicle only a switch to another vehicle is offered. It is written straight into the
  // slot, past the control mask and the score, and is not looked for again while an enter action
  // is held there.
  if (!on_foot(p)) {
    interaction_candidate c;
    if (slot.action != player_enter_vehicle && character_vehicle_services_get().vehicle_switch_candidate(p, &c))
      slot = c;
    // missing: the pick-up-from-vehicle upgrade; nothing is picked up from a vehicle.
    return;
  }
  interaction_candidate item;
  const bool has_item = player_find_item(p, &item);
  if (!search) return;
  const bool menu_held = g_hooks.weapon_menu_held(p);
  if (!p->is_local_player || p->current_strike ||
      (menu_held && (p->control_masks.group_mask & CONTEXT_WEAPON_MENU_BIT))) {
    interaction_slot_clear(&slot);
    return;
  }
  const bool group_989 = !game_is_multiplayer() && human_action_is_playing(p, ACTION_GROUP_NO_VEHICLES);
  // The order of the finders settles full ties: a later candidate with the same score and the same
  // distance does not replace an earlier one.
  if (has_item) offer(p, item);
  // MINIMAL: the multiplayer modes subsystem: the modes' own finder.
  player_climb_ladder_check(p);  // offers nothing: a climb starts at once
  run_finder(p, player_find_mission_start);
  run_finder(p, player_find_safehouse);
  run_activity_finders(p);
  // While action group 989 plays, vehicles, turrets and action nodes are left out; the finders
  // above have already had their turn.
  if (group_989) return;
  run_finder(p, player_find_vehicle);
  run_finder(p, player_find_turret);
  run_finder(p, player_find_action_node);
}

// The ladder must face the player within 30 degrees and lie within 45 degrees of its facing; from
// behind, the player stands at its top.
bool ladder_faces_player(const player* p, ladder* l) {
  const vector3 d = vector3_normalized_safe(l->position - p->position);
  const vector3& f = p->orientation.forward;
  const vector3& a = l->orientation.forward;
  // The axis test takes the absolute value, so both sides of the ladder pass here and the next
  // test tells them apart.
  if (vector3_dot(d, f) < LADDER_FIND_FACING || std::fabs(vector3_dot(a, f)) < LADDER_FIND_AXIS) return false;
  if (vector3_dot(d, a) >= 0.0f) return true;
  vector3 lo, hi;
  l->get_local_bbox(&lo, &hi);
  // From behind, the ladder's top may be at most the given reach above the player's position, so
  // that someone at its foot on the wrong side is refused. The box height is added unrotated,
  // which fits an upright ladder.
  return l->position.y + hi.y <= p->position.y + LADDER_FIND_TOP_REACH;
}

// A non-player character standing at the ladder blocks it unless it lies in a ragdoll.
bool ladder_blocked(const ladder* l) {
  human_actor* found[HUMANS_IN_BOX_MAX];
  const vector3 half{LADDER_FIND_BLOCK_RADIUS, LADDER_FIND_BLOCK_RADIUS, LADDER_FIND_BLOCK_RADIUS};
  const int count = humans_in_box(l->position, half, matrix33{}, found, HUMANS_IN_BOX_MAX);
  for (int i = 0; i < count; ++i) {
    if (found[i]->is_player) continue;
    const human* h = human_from_handle(found[i]->handle);
    // A handle that no longer resolves to a human counts as blocking.
    return !h || h->ragdoll_slot < 0;
  }
  return false;
}

bool ladder_finder_busy(const player* p) {
  static constexpr int BLOCKING_GROUPS[] = {1014, 990, 996, 987, 995};
  for (int group : BLOCKING_GROUPS)
    if (human_action_group_playing(p, group)) return true;
  return false;
}

}  // namespace

HOOK_TABLE_DEFINE(player_interaction_hooks, g_hooks, DEFAULT_HOOKS);

ladder* player_find_ladder(player* p) {
  if (!p || (p->human_flags[1] & HUMAN_F1_ON_LADDER) || p->control_masks.foot_mask == 0) return nullptr;
  if (game_is_multiplayer() && timestamp_valid(p->ladder_timer) && !timestamp_elapsed(p->ladder_timer)) return nullptr;
  if ((p->human_flags[0] & LADDER_BLOCKING_FLAGS0) || (p->player_flags & PLAYER_F_SPRINTING)) return nullptr;
  // A climb needs no button, so walking is the sign that it is wanted. The desired velocity is
  // tested because the real one may be near zero when the player is pressed against something.
  if (vector3_length(p->desired_velocity) < LADDER_FIND_SPEED || p->movement_state == HUMAN_ACTION_COVER)
    return nullptr;
  if (ladder_finder_busy(p)) return nullptr;
  // missing: the object the player stands on in this probe (its standing object is not asked); the
  // probe always takes the smaller radius.
  object_handle found = OBJECT_HANDLE_NONE;
  if (!find_ladder_near(p->position + p->orientation.forward * LADDER_FIND_AHEAD, LADDER_FIND_RADIUS, &found))
    return nullptr;
  ladder* l = ladder_from_handle(found);
  if (!l || !l->enabled || ladder_blocked(l) || !ladder_faces_player(p, l)) return nullptr;
  const vector3 way = vector3_normalized_xz_safe(l->position - p->position);
  const vector3 camera = player_hooks_get().camera_forward();
  // The ladder must not lie behind the camera on the ground plane; a player who walks towards the
  // viewer into a ladder does not climb it.
  return way.x * camera.x + way.z * camera.z >= 0.0f ? l : nullptr;
}

bool player_climb_ladder_check(player* p) {
  if (!p || (p->human_flags[1] & HUMAN_F1_ON_LADDER)) return false;
  // missing: heavy weapons; no player holds one.
  ladder* l = player_find_ladder(p);
  // In single player a ladder carries one user at a time; in multiplayer several may share it.
  if (!l || (!game_is_multiplayer() && l->users > 0)) return false;
  human_ladder_mount(p, l);
  // Success is read back from the player's ladder state, so a mount that did not take hold reports
  // false.
  return p->ladder.on_ladder && p->ladder.ladder == l->handle;
}

player_interaction_hooks& player_interaction_hooks_get() { return g_hooks; }
void player_interaction_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// Gives the cosine of the horizontal angle: 1 straight ahead, 0 to the side, -1 behind. Facing
// along z, a target 3 m aside and 4 m ahead scores 0.8 at any height.
float interaction_facing(const vector3& forward, const vector3& from, const vector3& to) {
  const vector3 f = vector3_normalized_xz_safe(forward);
  const vector3 d = vector3_normalized_xz_safe(to - from);
  return f.x * d.x + f.z * d.z;
}

void interaction_slot_clear(interaction_candidate* slot) { *slot = interaction_candidate{}; }

bool interaction_is_allowed(const player* p, const interaction_candidate& candidate) {
  if (!candidate.action || candidate.kind == INTERACTION_KIND_ANY) return true;
  // The range test has to come before the shift, since shifting a 32-bit value by 32 or more is
  // undefined. Kind 5, for example, is allowed by mask bit 0x20.
  if (candidate.kind < 0 || candidate.kind >= 32) return false;
  return (p->control_masks.extra_mask & (1u << candidate.kind)) != 0;
}

bool interaction_is_better(const player* p, const interaction_candidate& candidate) {
  const interaction_candidate& slot = p->interaction;
  // A slot distance of -1 lets any candidate in, whatever its score. Otherwise 0.9 at 16 beats 0.8
  // at 9, and between two scores of 0.9 the one at 4 beats the one at 9.
  if (slot.distance == -1.0f || candidate.score > slot.score) return true;
  return candidate.score == slot.score && candidate.distance < slot.distance;
}

void player_update_interaction(player* p) {
  if (!p) return;
  // A full copy is needed, because update_slot changes the slot in place and show_prompt has to
  // see both states.
  const interaction_candidate before = p->interaction;
  update_slot(p);
  show_prompt(p, before);
}

int player_interaction_execute(player* p) {
  // -1 means that there was nothing to run or the controls forbid it, and 0 that the action itself
  // refused.
  if (!p || !p->interaction.action || !interaction_is_allowed(p, p->interaction)) return -1;
  return p->interaction.action(p, true) ? 1 : 0;
}

bool player_find_item(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  world& w = world_main();
  if (!w.objects) return false;
  const bool group_989 = human_action_is_playing(p, ACTION_GROUP_NO_VEHICLES);
  item_best best;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_ITEM];
  for (int i = 0; i < list.count; ++i) {
    object* item = w.objects[list.items[i]];
    if (!item || item->is_being_destroyed()) continue;
    float score = -1.0f, distance = 0.0f;
    bool ammo_box = false;
    if (!score_item(p, item, group_989, &score, &distance, &ammo_box)) continue;
    if (score > best.score || (score == best.score && distance < best.distance))
      best = {item, score, distance, ammo_box};
  }
  if (!best.item) return false;
  if (best.ammo_box)
    fill(out, best.item->handle, INTERACTION_KIND_AMMO_BOX, PROMPT_ITEM, best.score, best.distance,
         player_use_ammo_box);
  else
    fill(out, best.item->handle, INTERACTION_KIND_PICK_UP, inventory_has_free_slot(p) ? 1 : 0, best.score,
         best.distance, player_pickup_weapon);
  return true;
}

bool player_find_mission_start(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  if (game_is_multiplayer() || !on_foot(p)) return false;
  float d2 = 0.0f;
  object* marker = nearest_mission_start(p, &d2);
  if (!marker || script_services_get().missions_blocked()) return false;
  // The fixed score equals the best possible facing value, so a marker in range does not have to
  // be faced, and nothing scored by facing beats it except on a tie by being nearer.
  fill(out, marker->handle, INTERACTION_KIND_MISSION, PROMPT_MISSION, 1.0f, d2, player_start_mission);
  return true;
}

bool player_find_safehouse(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  if (game_is_multiplayer() || !on_foot(p) || script_services_get().mission_running()) return false;
  const object_safehouse* house = safehouse_nearest(p->position);
  const float d2 = house ? vector3_distance_squared(house->position, p->position) : 0.0f;
  // Only the nearest safehouse is considered, and it scores by facing, so one behind the player is
  // still a candidate but a weak one.
  if (!house || d2 > INTERACTION_SAFEHOUSE_RANGE * INTERACTION_SAFEHOUSE_RANGE) return false;
  fill(out, house->handle, INTERACTION_KIND_SAFEHOUSE, PROMPT_SAFEHOUSE,
       interaction_facing(p->orientation.forward, p->position, house->position), d2, player_enter_safehouse);
  return true;
}

bool player_find_vehicle(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  if (!on_foot(p)) return false;
  bool may_enter = false;
  const object_handle vehicle = character_vehicle_services_get().vehicle_near(p, &may_enter);
  object* obj = object_from_handle(vehicle);
  if (!obj) return false;
  const float d2 = vector3_distance_squared(obj->position, p->position);
  if (may_enter) {
    fill(out, vehicle, INTERACTION_KIND_VEHICLE, PROMPT_VEHICLE, INTERACTION_VEHICLE_SCORE, d2, player_enter_vehicle);
    return true;
  }
  // A vehicle that cannot be entered may still be pushed; this asks with execute false, so nothing
  // moves yet. The one the player stands on is left out.
  if (vehicle == p->standing.object || !character_vehicle_services_get().vehicle_enter(p, vehicle, true, false))
    return false;
  fill(out, vehicle, INTERACTION_KIND_VEHICLE, PROMPT_ITEM, INTERACTION_VEHICLE_SCORE, d2, player_push_vehicle);
  return true;
}

bool player_find_turret(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  object* turret = object_from_handle(g_hooks.turret_near(p));
  if (!turret) return false;
  fill(out, turret->handle, INTERACTION_KIND_TURRET, PROMPT_ITEM,
       interaction_facing(p->orientation.forward, p->position, turret->position),
       vector3_distance_squared(turret->position, p->position), player_mount_turret);
  return true;
}

bool player_find_action_node(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  if (p->action_sub_state == 3 || (timestamp_valid(p->dash_timer) && !timestamp_elapsed(p->dash_timer))) return false;
  world& w = world_main();
  if (!w.objects) return false;
  const world_object_list& list = w.type_lists[ACTION_NODE_OBJECT_TYPE];
  action_node* best = nullptr;
  // The facing minimum is the first score to beat, so a node exactly at it is refused, and of two
  // nodes with equal scores the first stays.
  float best_score = facing_min(), best_d2 = 0.0f;
  for (int i = 0; i < list.count; ++i) {
    action_node* node =
        action_node_of(w.objects[list.items[i]] ? w.objects[list.items[i]]->handle : OBJECT_HANDLE_NONE);
    if (!node || !action_node_allows_player(node)) continue;
    const float d2 = vector3_distance_squared(node->position, p->position);
    // Whatever the search range, a squared distance of 1 or more drops the node, so the player
    // must be less than 1 m from it.
    if (d2 > INTERACTION_NODE_RANGE * INTERACTION_NODE_RANGE || d2 >= NODE_ENTRY_SQ) continue;
    // missing: the nodes' own direction and entry point; the node's position is both.
    const float score = interaction_facing(p->orientation.forward, p->position, node->position);
    if (score > best_score) {
      best = node;
      best_score = score;
      best_d2 = d2;
    }
  }
  if (!best) return false;
  fill(out, best->handle, INTERACTION_KIND_PICK_UP, PROMPT_ITEM, best_score, best_d2, player_use_action_node);
  return true;
}

bool player_pickup_weapon(player* p, bool execute) {
  object* item = target_of(p);
  if (!item || item->type != OBJECT_TYPE_ITEM || !player_can_pick_up(p, item)) return false;
  // The test form ends here, before the checks that belong to the swap, so a true answer to it
  // does not promise that executing will succeed.
  if (!execute) return true;
  if (item->subtype != ITEM_SUBTYPE_WEAPON) return false;  // missing: the pick-up of other inventory items
  // A weapon that finds a free slot is taken by the item's own pick-up on touch; here a full
  // inventory swaps the held weapon's slot.
  if (inventory_has_free_slot(p)) return false;
  return player_pick_up_weapon(p, -1, item->handle);
}

bool player_start_mission(player* p, bool execute) {
  object_mission_start_node* marker = mission_start_node_from_object(target_of(p));
  // The finder's conditions are checked again, because a mission may start or the player board a
  // vehicle while the prompt is up; the refusal then empties the slot.
  if (game_is_multiplayer() || script_services_get().mission_running() || !on_foot(p) || !marker ||
      !mission_start_node_is_available(marker))
    return false;
  if (!execute) return true;
  script_services_get().mission_start(marker);
  return true;
}

bool player_enter_safehouse(player* p, bool execute) {
  object* house = target_of(p);
  if (!house || house->type != SAFEHOUSE_TYPE) return false;
  // The test form answers true without calling the interface, so the safehouse opens only on
  // execution.
  return !execute || interface_services_get().safehouse_open();
}

bool player_enter_vehicle(player* p, bool execute) {
  return character_vehicle_services_get().vehicle_enter(p, p->interaction.target, false, execute);
}

bool player_push_vehicle(player* p, bool execute) {
  // Shares its call with player_enter_vehicle; the third argument alone turns entering into
  // pushing.
  return character_vehicle_services_get().vehicle_enter(p, p->interaction.target, true, execute);
}

// The hook must honour execute, since update_slot calls this with false merely to learn whether
// the turret can still be mounted.
bool player_mount_turret(player* p, bool execute) { return g_hooks.turret_mount(p, p->interaction.target, execute); }
