/*
 * Springs squads on the local player when they walk into an oriented box, then steers and finally
 * dismisses those squads. Each pass compares the player's last and current positions with the box;
 * an entry rolls the night or day chance, and a success spawns squads from a random choice of the
 * region's child nodes. While the running flag is set, a timed update destroys dead squads, renews
 * attack orders and asks for the end once the player is far away. The flags in ambush_flags carry
 * this state between passes, and the end request is acted on by the squad update, not where it is
 * set.
 */
#include "world/level_objects/ambush_region.h"

#include <algorithm>
#include <cmath>

#include "app/calendar.h"
#include "app/match_state.h"
#include "base/random.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/script_services.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"vururedo_ambush_region", AMBUSH_REGION_TYPE, AMBUSH_REGION_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<vururedo_ambush_region, AMBUSH_REGION_CAPACITY> g_pool("vururedo_ambush_region");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// A running ambush is revised at random intervals of one to two seconds, not on each pass.
constexpr int TIMER_MIN_MS = 1000, TIMER_MAX_MS = 2000;
constexpr float MOVER_DISABLE_FRACTION = 0.5f;
// Squared distance: a vehicle from the node's last squad counts as leftover within 5 units of the
// node.
constexpr float LEFTOVER_VEHICLE_SQUARED = 25.0f;
// The world state's population owns the ambush's reservations; its groups 6 and 16 go when it ends.
constexpr int RESERVATION_OWNER = 17;
constexpr int RESERVATION_GROUPS[] = {6, 16};

// Once a line has played, no other plays until the next trigger.
bool g_voice_played = false;

// The region's squad spawn node children, in ring order (at most AMBUSH_NODES_MAX).
int spawn_nodes(vururedo_ambush_region* r, object_squad_spawn_node** out) {
  // The cap protects the callers' arrays, which hold exactly AMBUSH_NODES_MAX entries; further
  // nodes are ignored.
  int n = 0;
  for (object* child = r->first_child; child && n < AMBUSH_NODES_MAX; child = object_next_child(r, child))
    if (object_squad_spawn_node* node = squad_spawn_node_from_object(child)) out[n++] = node;
  return n;
}

// Rebuilds the axis-aligned box around the turned local box. It reads position and orientation, so
// it has to run again after either changes.
void world_box_update(vururedo_ambush_region* r) {
  vector3 corners[8];
  for (int c = 0; c < 8; ++c) {
    // The three low bits of c pick min or max per axis: c = 5 (binary 101) takes max x, min y and
    // max z.
    const vector3 local{c & 1 ? r->local_box.max.x : r->local_box.min.x,
                        c & 2 ? r->local_box.max.y : r->local_box.min.y,
                        c & 4 ? r->local_box.max.z : r->local_box.min.z};
    corners[c] =
        r->position + r->orientation.right * local.x + r->orientation.up * local.y + r->orientation.forward * local.z;
  }
  // Starting from a real corner, not from zero, keeps the world origin out of the box.
  r->world_box = {corners[0], corners[0]};
  for (const vector3& p : corners) {
    r->world_box.min = {std::min(r->world_box.min.x, p.x), std::min(r->world_box.min.y, p.y),
                        std::min(r->world_box.min.z, p.z)};
    r->world_box.max = {std::max(r->world_box.max.x, p.x), std::max(r->world_box.max.y, p.y),
                        std::max(r->world_box.max.z, p.z)};
  }
}

// Records which kinds of node the region has. It runs once per load, so nodes attached later do
// not change the flags. When several nodes share a kind, the last one supplies the stored handle.
void scan_nodes(vururedo_ambush_region* r) {
  object_squad_spawn_node* nodes[AMBUSH_NODES_MAX];
  const int n = spawn_nodes(r, nodes);
  int first_kind = -1;
  for (int i = 0; i < n; ++i) {
    const int kind = nodes[i]->spawn_kind;
    if (kind == 0) {
      r->ambush_flags |= AMBUSH_HAS_KIND0;
      r->spawn_node_kind0 = nodes[i]->handle;
    } else if (kind == 1) {
      r->ambush_flags |= AMBUSH_HAS_KIND1;
      r->spawn_node_kind1 = nodes[i]->handle;
    } else if (kind == 3) {
      r->ambush_flags |= AMBUSH_HAS_KIND3;
      r->spawn_node_kind3 = nodes[i]->handle;
    }
    // Any difference from the first node's kind makes the region mixed, including kinds that have
    // no flag of their own: kinds 2 and 3 together are mixed.
    if (first_kind >= 0 && kind != first_kind) r->ambush_flags |= AMBUSH_MIXED;
    if (first_kind < 0) first_kind = kind;
  }
  r->ambush_flags |= AMBUSH_SCANNED;
}

object_handle node_squad(object_handle node) {
  const object_squad_spawn_node* n = squad_spawn_node_from_object(object_from_handle(node));
  return n ? n->squad : OBJECT_HANDLE_NONE;
}

// Copies the nodes' current squads into the region, because mixed_target_squad reads these copies.
// It has to follow each spawn and precede a timed squad update.
void refresh_squads(vururedo_ambush_region* r) {
  r->squad_kind0 = node_squad(r->spawn_node_kind0);
  r->squad_kind1 = node_squad(r->spawn_node_kind1);
  r->squad_kind3 = node_squad(r->spawn_node_kind3);
}

// Looks the handle up afresh, so a squad destroyed since the last refresh simply counts as not
// alive.
bool alive(object_handle squad) {
  const object_squad* s = squad_from_handle(squad);
  return s && !squad_is_dead(s);
}

// The origin is passed separately so that the box can also be tested where it stood on the
// previous pass.
bool inside(const vururedo_ambush_region* r, const vector3& origin, const vector3& point) {
  return obb_contains_point(point, origin, r->orientation, r->local_box.min, r->local_box.max);
}

// On each axis only the overshoot beyond the box counts, and it is 0 between the faces. A point 3
// past max x and 4 below min y gives 9 + 16 = 25; a point inside gives 0.
float distance_squared_to_box(const bbox& b, const vector3& p) {
  const float dx = std::max({b.min.x - p.x, 0.0f, p.x - b.max.x});
  const float dy = std::max({b.min.y - p.y, 0.0f, p.y - b.max.y});
  const float dz = std::max({b.min.z - p.z, 0.0f, p.z - b.max.z});
  return dx * dx + dy * dy + dz * dz;
}

void raise(int event, const object* player, const vururedo_ambush_region* r) {
  script_services_get().raise_event(event, player->handle, r->handle);
}

// Applies only to a region whose parent is a mover of subtype 1. Exactly half damaged still leaves
// the ambush enabled; anything above turns it off.
bool mover_disables(vururedo_ambush_region* r) {
  object* parent = object_from_handle(r->parent_handle);
  if (!parent || parent->type != OBJECT_TYPE_MOVER || parent->subtype != 1) return false;
  return level_object_hooks_get().mover_damaged_fraction(parent) > MOVER_DISABLE_FRACTION;
}

void update_region(vururedo_ambush_region* r, const object* player, bool blocked) {
  // A mission or modal ends a running ambush at once, without waiting for the timer. The early
  // return also leaves the last positions alone, so a player who walks in meanwhile still counts
  // as entering afterwards.
  if (blocked) {
    if (r->ambush_flags & AMBUSH_RUNNING) {
      r->ambush_flags |= AMBUSH_END_REQUESTED;
      ambush_region_update_squads(r);
    }
    return;
  }
  if (!(r->ambush_flags & AMBUSH_SCANNED)) scan_nodes(r);
  if (!(r->ambush_flags & AMBUSH_ENABLED)) return;
  if (mover_disables(r)) {
    // Nothing in the update sets this flag again, so the region stays off until its block is read
    // again.
    r->ambush_flags &= ~AMBUSH_ENABLED;
    return;
  }
  // The old player position is tested against the old region position, so a region carried over a
  // standing player also counts as an entry. On the first pass player_seen is false, and a player
  // already inside counts as having just entered.
  const bool inside_before = r->player_seen && inside(r, r->last_position, r->last_player_position);
  const bool inside_now = inside(r, r->position, player->position);
  if (r->ambush_flags & AMBUSH_RUNNING) {
    // Handles are refreshed first so that orders pick from current squads. The distance test comes
    // after the squad update, so an end request made here takes effect at the next one.
    if (timestamp_elapsed(r->update_timer)) {
      refresh_squads(r);
      ambush_region_update_squads(r);
      if (distance_squared_to_box(r->world_box, player->position) > AMBUSH_END_DISTANCE_SQUARED)
        r->ambush_flags |= AMBUSH_END_REQUESTED;
      timestamp_set_random(r->update_timer, TIMER_MIN_MS, TIMER_MAX_MS);
    }
  } else if (inside_now && !inside_before) {
    raise(SCRIPT_EVENT_ENTER_TRIGGER_REGION, player, r);
    const float p = ambush_is_night(clock_hour) ? r->night_trigger_prob : r->day_trigger_prob;
    // The chance is rolled once per entry, not while the player stays inside. After a failed roll
    // the player has to leave and come back for another.
    if (random_chance(p)) ambush_region_trigger(r);
  }
  if (inside_before && !inside_now) raise(SCRIPT_EVENT_EXIT_TRIGGER_REGION, player, r);
  r->last_position = r->position;
  r->last_player_position = player->position;
  r->player_seen = true;
}

// The target of a squad in a region of several kinds, by the squad's team.
object_handle mixed_target_squad(const vururedo_ambush_region* r, int team, int attitude) {
  // Teams 0 and 3 go for the kind 1 squad first and turn on each other only when their attitude is
  // exactly 0. Team 1 needs no attitude: it takes kind 3, then kind 0. No living candidate gives
  // no handle, and the caller then falls back to the player.
  switch (team) {
    case 0:
      if (alive(r->squad_kind1)) return r->squad_kind1;
      return attitude == 0 && alive(r->squad_kind3) ? r->squad_kind3 : OBJECT_HANDLE_NONE;
    case 1:
      if (alive(r->squad_kind3)) return r->squad_kind3;
      return alive(r->squad_kind0) ? r->squad_kind0 : OBJECT_HANDLE_NONE;
    case 3:
      if (alive(r->squad_kind1)) return r->squad_kind1;
      return attitude == 0 && alive(r->squad_kind0) ? r->squad_kind0 : OBJECT_HANDLE_NONE;
    default: return OBJECT_HANDLE_NONE;
  }
}

bool friendly(int team_a, int team_b) {
  // A negative team means unknown, which never counts as friendly, so such a target is attacked.
  if (team_a < 0 || team_b < 0) return false;
  return team_a == team_b || level_area_hooks_get().team_attitude(team_a, team_b) >= 3;
}

// The squad's orders aimed at the target, kind 2, unless they already are.
void order_attack(object_squad* s, const object* target, int team) {
  const orders* current = orders_from_id(squad_orders_id(s));
  // Leaves matching orders in place, so the repeated updates do not reset the members each time.
  if (current && current->kind == ORDERS_KIND_ATTACK && current->target == target->handle) return;
  orders_info info;
  info.kind = ORDERS_KIND_ATTACK;
  info.target = target->handle;
  info.position = target->position;
  info.team = team;
  const int32_t id = orders_create(info);
  if (id == -1) {
    s->override_orders = -1;
    return;
  }
  // The old override is freed only once its replacement exists.
  orders_free_by_id(s->override_orders);
  s->override_orders = id;
  squad_reset_member_orders(s);
}

}  // namespace

void vururedo_ambush_region::release() { g_pool.release(this); }
vururedo_ambush_region* ambush_region_from_object(object* o) {
  return level_object_cast(o, g_pool, AMBUSH_REGION_TYPE);
}

bool ambush_is_night(int hour) {
  // Shifts the clock so that 6 o'clock becomes 0, which lets one range cover midnight. Hour 22
  // gives 16 and hour 1 gives (-5 + 24) = 19, both night; hour 2 gives 20, which is not. Night is
  // therefore hours 22, 23, 0 and 1. The second modulo keeps negative differences in range.
  const int h = ((hour - 6) % 24 + 24) % 24;
  return h >= 16 && h <= 19;
}

// Reads into locals the keys that serialize_prop_block loads, so a block can be tried without a
// region. A key added to one belongs in the other.
int ambush_region_block_check(const prop_block* block) {
  float box[6] = {}, night = 0.0f, day = 0.0f;
  int32_t low = 0, high = 0;
  bool enabled = true;
  int sum = level_object_read_finite(block, pk_bb, box, 6) + level_object_read_bool(block, pk_enabled, &enabled);
  sum += level_object_read_float(block, pk_night_trigger_prob, &night) +
         level_object_read_float(block, pk_day_trigger_prob, &day);
  sum += level_object_read_i32(block, pk_min_ambush_squads, &low) +
         level_object_read_i32(block, pk_max_ambush_squads, &high);
  return sum;
}

bool vururedo_ambush_region::serialize_prop_block(prop_block* block, bool read) {
  // The base class goes first because the world box and last_position below are built from the
  // position it loads.
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read)
    return level_object_write_bool(block, pk_enabled, (ambush_flags & AMBUSH_ENABLED) != 0) &&
           level_object_write_float(block, pk_night_trigger_prob, night_trigger_prob) &&
           level_object_write_float(block, pk_day_trigger_prob, day_trigger_prob) &&
           level_object_write_i32(block, pk_min_ambush_squads, min_ambush_squads) &&
           level_object_write_i32(block, pk_max_ambush_squads, max_ambush_squads);
  float box[6] = {};
  if (!level_object_read_finite(block, pk_bb, box, 6)) return false;  // an ambush with no region
  local_box = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
  world_box_update(this);
  reserved = 0.0f;
  bool enabled = true;
  level_object_read_bool(block, pk_enabled, &enabled);
  // Assigning the whole word also drops the running, scanned and kind bits, so the next unblocked
  // update scans the nodes afresh.
  ambush_flags = enabled ? AMBUSH_ENABLED : 0;
  night_trigger_prob = day_trigger_prob = 0.0f;
  min_ambush_squads = max_ambush_squads = 0;
  level_object_read_float(block, pk_night_trigger_prob, &night_trigger_prob);
  level_object_read_float(block, pk_day_trigger_prob, &day_trigger_prob);
  level_object_read_i32(block, pk_min_ambush_squads, &min_ambush_squads);
  level_object_read_i32(block, pk_max_ambush_squads, &max_ambush_squads);
  spawn_node_kind0 = spawn_node_kind1 = spawn_node_kind3 = OBJECT_HANDLE_NONE;
  squad_kind0 = squad_kind1 = squad_kind3 = OBJECT_HANDLE_NONE;
  last_position = position;
  player_seen = false;
  day_at_load = !ambush_is_night(clock_hour);
  timestamp_set_random(update_timer, TIMER_MIN_MS, TIMER_MAX_MS);
  return true;
}

void vururedo_ambush_region::get_world_bbox(vector3* min, vector3* max) {
  *min = world_box.min;
  *max = world_box.max;
}

void vururedo_ambush_region::get_local_bbox(vector3* min, vector3* max) {
  *min = local_box.min;
  *max = local_box.max;
}

void vururedo_ambush_region::set_transform(const vector3& new_position, const matrix33& new_orientation,
                                           bool move_body) {
  // The base call has to come first: the world box is computed from the new position and
  // orientation.
  object::set_transform(new_position, new_orientation, move_body);
  world_box_update(this);
}

void ambush_regions_update_pass() {
  // Ambushes run only outside multiplayer matches and only while the local player's object exists.
  // The mission state is read once and shared by all regions in the pass.
  if (multi_match_active()) return;
  const object* player = object_from_handle(local_player_handle());
  if (!player) return;
  const bool blocked = activity_services_get().mission_or_modal_running();
  const world& w = world_main();
  const world_object_list& list = w.type_lists[AMBUSH_REGION_TYPE];
  for (int i = 0; i < list.count; ++i)
    if (vururedo_ambush_region* r = ambush_region_from_object(w.objects[list.items[i]]))
      update_region(r, player, blocked);
}

void ambush_region_trigger(vururedo_ambush_region* r) {
  r->ambush_flags |= AMBUSH_RUNNING;
  r->ambush_flags &= ~AMBUSH_END_REQUESTED;
  // One flag serves all regions, so a trigger here allows a new line even if another region's
  // ambush has already spoken.
  g_voice_played = false;
  const uint32_t f = r->ambush_flags;
  bool refused = false;
  // An unmixed region has only the player to fight. It is refused when kind 3 is friendly, by the
  // same threshold of 3 that friendly() uses, or when its nodes are kind 0.
  if (!(f & AMBUSH_MIXED)) {
    if ((f & AMBUSH_HAS_KIND3) && level_area_hooks_get().team_attitude(0, 3) >= 3) refused = true;
    if (f & AMBUSH_HAS_KIND0) refused = true;
  }
  level_area_hooks& hooks = level_area_hooks_get();
  if ((f & AMBUSH_HAS_KIND3) && hooks.reservation_available(AMBUSH_RESERVATION_GROUP, RESERVATION_OWNER) <= 0)
    refused = true;
  object_squad_spawn_node* nodes[AMBUSH_NODES_MAX];
  const int n = refused ? 0 : spawn_nodes(r, nodes);
  if (n == 0) {
    // No ambush: the running bit goes at the next squad update, which finds no squad.
    r->ambush_flags &= ~AMBUSH_RUNNING;
    return;
  }
  // Both bounds are cut to the node count: with 3 nodes, a minimum of 2 and a maximum of 5, the
  // draw is from 2 to 3.
  const int k = random_int_range(std::min(n, r->min_ambush_squads), std::min(n, r->max_ambush_squads));
  bool chosen[AMBUSH_NODES_MAX] = {};
  int picked = 0;
  for (int attempts = 0; attempts < k && picked < n;) {
    const int i = random_int_range(0, n - 1);
    // Drawing a node already chosen costs no attempt. A failed reservation does cost one, so the
    // loop ends even when no reservation can be had, with fewer squads than k.
    if (chosen[i]) continue;
    ++attempts;
    if (hooks.reservation_available(AMBUSH_RESERVATION_GROUP, RESERVATION_OWNER) > 0 ||
        hooks.reservation_make(AMBUSH_RESERVATION_GROUP, RESERVATION_OWNER)) {
      chosen[i] = true;
      ++picked;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (!chosen[i]) continue;
    // The previous squad is looked up before the spawn, while the node still refers to it. Its
    // nearby living vehicle is sent away so that it does not stand where the new squad appears.
    const object_squad* last = squad_from_handle(nodes[i]->squad);
    level_area_vehicle v;
    if (last && last->vehicle != OBJECT_HANDLE_NONE && hooks.vehicle_info(last->vehicle, &v) && !v.dead &&
        vector3_distance_squared(v.position, nodes[i]->position) <= LEFTOVER_VEHICLE_SQUARED)
      hooks.vehicle_begin_removal(last->vehicle, 0);
    squad_spawn_node_spawn(nodes[i], -1, 0);
  }
  // The update timer is not restarted here, so the first squad update may come as early as the
  // next pass.
  refresh_squads(r);
}

void ambush_region_update_squads(vururedo_ambush_region* r) {
  object_squad_spawn_node* nodes[AMBUSH_NODES_MAX];
  const int n = spawn_nodes(r, nodes);
  bool running = false;
  object_squad_spawn_node* voice_node = nullptr;
  for (int i = 0; i < n; ++i) {
    object_squad* s = squad_from_handle(nodes[i]->squad);
    if (!s) continue;
    if (squad_is_dead(s)) {
      object_destroy(s, &world_main(), false);
      // Clearing the handle keeps the node from referring to the squad just destroyed.
      nodes[i]->squad = OBJECT_HANDLE_NONE;
      continue;
    }
    if (r->ambush_flags & AMBUSH_END_REQUESTED) {
      // The ambush's orders go with the release: a squad with orders is not released.
      squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
      continue;
    }
    // Only squads that are neither dead nor being released keep the ambush running. After an end
    // request none reach this line, so the running flag falls in the same call.
    running = true;
    if (ambush_region_order_squad(r, s) && nodes[i]->spawn_kind == 3) voice_node = nodes[i];
  }
  if (!running) {
    r->ambush_flags &= ~AMBUSH_RUNNING;
    if ((r->ambush_flags & AMBUSH_HAS_KIND3) && !activity_services_get().mission_or_modal_running())
      for (int group : RESERVATION_GROUPS) level_area_hooks_get().reservation_release(RESERVATION_OWNER, group);
  }
  // Only a region whose nodes are all kind 3 speaks, and only through a node whose squad still has
  // a living member.
  if ((r->ambush_flags & (AMBUSH_HAS_KIND3 | AMBUSH_MIXED)) == AMBUSH_HAS_KIND3 && voice_node)
    ambush_region_play_voice(voice_node);
}

bool ambush_region_order_squad(vururedo_ambush_region* r, object_squad* s) {
  level_area_hooks& hooks = level_area_hooks_get();
  const object* player = object_from_handle(local_player_handle());
  // The player is the default target. In a mixed region the first member of a living rival squad
  // replaces it, provided the hooks know that character.
  const object* target = player;
  const int team = squad_team(s);
  if (r->ambush_flags & AMBUSH_MIXED) {
    const object_squad* other = squad_from_handle(mixed_target_squad(r, team, hooks.team_attitude(0, 3)));
    level_area_character first;
    if (other && other->member_count > 0 && hooks.character_info(other->members[0], &first) && first.character)
      target = object_from_handle(other->members[0]);
  }
  if (!target) return false;
  // A squad without orders ends the whole ambush. The request is seen at once by the nodes still
  // to come in the caller's loop, while this squad is released at the next update.
  if (squad_orders_id(s) < 0) {
    r->ambush_flags |= AMBUSH_END_REQUESTED;
    return false;
  }
  level_area_character target_info;
  const int target_team = hooks.character_info(target->handle, &target_info) ? target_info.team : -1;
  const bool hostile = !friendly(target_team, team);
  if (hostile) order_attack(s, target, team);
  bool any = false;
  for (int i = 0; i < s->member_count; ++i) {
    level_area_character m;
    // Dead members, and those that are not NPCs, are passed over; the result tells the caller
    // whether anyone was left to act.
    if (!hooks.character_info(s->members[i], &m) || !m.npc || !m.alive) continue;
    hooks.mark_ambusher(s->members[i]);
    if (hostile) hooks.ai_add_known_target(s->members[i], target->handle);
    any = true;
  }
  return any;
}

void ambush_region_play_voice(object_squad_spawn_node* node) {
  if (g_voice_played || !node) return;
  const object_squad* s = squad_from_handle(node->squad);
  if (!s || s->member_count == 0) return;
  const object* speaker = object_from_handle(s->members[0]);
  const object* player = object_from_handle(local_player_handle());
  if (!speaker || !player) return;
  vector3 at = speaker->position;
  const float d = std::sqrt(vector3_distance_squared(at, player->position));
  // A distant speaker is heard from the same direction but from no farther than the limit: at
  // twice AMBUSH_VOICE_DISTANCE the sound is placed halfway to the speaker.
  if (d > AMBUSH_VOICE_DISTANCE) at = player->position + (at - player->position) * (AMBUSH_VOICE_DISTANCE / d);
  // The flag is set only when the line really starts, so a refused one is tried again at the next
  // update.
  if (audio_services_get().voice_line_play(speaker->handle, AMBUSH_VOICE_KIND, at)) g_voice_played = true;
}

bool ambush_region_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<vururedo_ambush_region, AMBUSH_REGION_CAPACITY>::BYTES);
}
