/*
 * Runs groups of characters that act as one: who is enrolled, which orders hold, which vehicle
 * they use and where their icon shows. A squad starts from a property block as a virtual record;
 * enrolling a character makes it real, and losing the last one turns it virtual again, keeps it
 * for its orders or destroys it. Orders are pool ids, with an override looked up before the
 * default, and changes to them reach living members through the hooks. The icon hangs on the
 * living members or, without any, on the squad object, so it must be taken off before the fields
 * that describe it change. Destruction runs through on_destroy, which may take the vehicle along.
 */
#include "world/level_objects/squad.h"

#include <cstring>

#include "base/message.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/squad_hooks.h"
#include "world/object_attach.h"
#include "world/player_services.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info SQUAD_INFO = {"object_squad", SQUAD_TYPE, SQUAD_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_squad, SQUAD_CAPACITY> g_squads("object_squad");

object* squad_alloc() { return g_squads.alloc(); }
int squads_used() { return g_squads.used(); }

constexpr uint8_t VEHICLE_TYPE = 3;
// Squared limits, compared with squared distances to spare a square root: 20 units become 400 and
// 120 become 14400.
constexpr float ABANDON_NEAR_SQ = 20.0f * 20.0f;
constexpr float ABANDON_SEEN_SQ = 120.0f * 120.0f;

// Tests bits 16 to 23 of the handle: 0x00900003 has tag 0x90 and passes, 0x00100003 has tag 0x10
// and does not.
bool high_tag(object_handle h) { return ((h >> 16) & 0xffu) >= 0x80u; }

squad_member_view member_view(object_handle h) {
  squad_member_view v;
  // A view the hook refuses to fill goes back to its defaults, so callers never act on
  // half-written fields.
  if (!squad_object_hooks_get().member(h, &v)) v = squad_member_view{};
  return v;
}
bool member_lives(object_handle h) {
  const squad_member_view v = member_view(h);
  return v.alive && !v.being_destroyed;
}
// Stricter than member_lives: the leader election and the release also need the member to be an
// npc.
bool living_npc(object_handle h) {
  const squad_member_view v = member_view(h);
  return v.npc && v.alive && !v.being_destroyed;
}

float player_distance_squared(const vector3& p) {
  const object* player = object_from_handle(local_player_handle());
  // Without a player the distance is huge, so squad_abandon_vehicle treats the vehicle as far away
  // and skips its sight test.
  if (!player) return 1e30f;
  const vector3 d = player->position - p;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool mission_running() { return script_services_get().mission_running(); }

// Each living member, in enrolment order.
template <typename F>
void each_living_member(const object_squad* s, F&& f) {
  // The callback must not change the member list: unenrol moves the last entry into the gap, and
  // this walk would step over it.
  for (int i = 0; i < s->member_count; ++i)
    if (member_lives(s->members[i])) f(s->members[i]);
}

void remove_icon_of(const object_squad* s, object_handle on) {
  // Picks the icon kind in the same order as squad_show_icon, an objective row before a map icon.
  // It therefore has to run while both fields still hold the values the icon was shown with.
  if (s->objective_row >= 0)
    interface_services_get().objective_icon_remove(on, s->objective_row);
  else if (s->map_icon_type >= 0)
    interface_services_get().squad_map_icon_remove(on);
}

void drop_both_orders(object_squad* s) {
  orders_free_by_id(s->orders);
  orders_free_by_id(s->override_orders);
  s->orders = s->override_orders = -1;
}

}  // namespace

void object_squad::release() { g_squads.release(this); }
object_squad* squad_from_object(object* o) { return level_object_cast(o, g_squads, SQUAD_TYPE); }
object_squad* squad_from_handle(object_handle handle) { return squad_from_object(object_from_handle(handle)); }

bool squad_members_despawned(const object_squad* s) {
  // A squad fresh from its property block carries both bits and gives false; only virtual without
  // "not placed" counts as despawned.
  return s && (s->squad_flags & SQUAD_VIRTUAL) && !(s->squad_flags & SQUAD_NOT_PLACED);
}

int squads_collect(object_handle* out, int capacity) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[SQUAD_TYPE];
  int n = 0;
  // Handles are collected rather than pointers, so squads_each can look each one up again after a
  // callback has destroyed squads.
  for (int i = 0; i < list.count && n < capacity; ++i) out[n++] = w.objects[list.items[i]]->handle;
  return n;
}

object_squad* squad_find_by_vehicle(object_handle vehicle) {
  // Squads without a vehicle store this same value, so searching for it would match the first of
  // them.
  if (vehicle == OBJECT_HANDLE_NONE) return nullptr;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[SQUAD_TYPE];
  for (int i = 0; i < list.count; ++i) {
    object_squad* s = squad_from_object(w.objects[list.items[i]]);
    if (s && s->vehicle == vehicle) return s;
  }
  return nullptr;
}

// ---- the property block ----

squad_block squad_block_read(const prop_block* block) {
  squad_block b;
  level_object_read_u32(block, pk_squad_flags, &b.squad_flags);
  level_object_read_u32(block, pk_node_handle, &b.node_handle);
  level_object_read_i32(block, pk_orders, &b.orders);
  level_object_read_raw(block, pk_npc_flags, b.npc_flags, sizeof b.npc_flags);
  level_object_read_raw(block, pk_human_flags, b.human_flags, sizeof b.human_flags);
  level_object_read_raw(block, pk_vehicle_flags, b.vehicle_flags, sizeof b.vehicle_flags);
  level_object_read_float(block, pk_vehicle_hp_mult, &b.vehicle_hp_mult);
  level_object_read_i32(block, pk_spawn_status, &b.spawn_status);
  level_object_read_i32(block, pk_squad_def_index, &b.definition_index);
  // Presence and value are kept apart because serialize_prop_block has three cases: key absent
  // uses vehicle_ref, present and true looks the group up by name, present and false leaves the
  // squad without a group.
  b.has_squad_vehicle = level_object_read_bool(block, pk_squad_vehicle, &b.squad_vehicle);
  level_object_read_i32(block, pk_vehicle_ref, &b.vehicle_ref);
  level_object_read_string(block, pk_vehicle_type, b.vehicle_type, sizeof b.vehicle_type);
  level_object_read_i32(block, pk_map_icon_type, &b.map_icon_type);
  return b;
}

uint32_t squad_block_check(const prop_block* block) {
  const squad_block b = squad_block_read(block);
  uint32_t sum = b.squad_flags + b.node_handle + static_cast<uint32_t>(b.orders + b.spawn_status + b.map_icon_type);
  for (uint32_t w : b.npc_flags) sum += w;
  for (uint32_t w : b.human_flags) sum += w;
  sum += b.vehicle_flags[0] + b.vehicle_flags[1] + static_cast<uint32_t>(b.vehicle_ref);
  // Adds 1 for an index that names a definition and 2 for one that does not, so a failed lookup
  // shows in the sum.
  sum += squad_definition_at(b.definition_index) ? 1u : 2u;
  // Only the first character of the vehicle type counts, and the hit-point multiplier is left out,
  // so equal sums do not prove equal blocks.
  return sum + (b.squad_vehicle ? 1u : 0u) + static_cast<uint32_t>(b.vehicle_type[0]);
}

// ---- virtual operations ----

void object_squad::get_local_bbox(vector3* min, vector3* max) {
  *min = vector3{-0.5f, -0.5f, -0.5f};
  *max = vector3{0.5f, 0.5f, 0.5f};
}

void object_squad::get_world_bbox(vector3* min, vector3* max) {
  *min = position - vector3{0.5f, 0.5f, 0.5f};
  *max = position + vector3{0.5f, 0.5f, 0.5f};
}

bool squad_is_dead(const object_squad* s) {
  // A virtual squad has no members, and the walk below would call it dead for that reason alone.
  if (!s || (s->squad_flags & SQUAD_VIRTUAL)) return false;
  for (int i = 0; i < s->member_count; ++i)
    if (member_lives(s->members[i])) return false;
  return true;
}

bool object_squad::is_dead() { return squad_is_dead(this); }

bool object_squad::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Writing adds nothing to what the base class has written; all the steps below are for reading.
  if (!read) return true;
  // 1. Never saved with the zone; every field at its default.
  flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  spawn_status = 0;
  vehicle_group = nullptr;
  road_path_count = 0;
  orders = override_orders = -1;
  leader = node_handle = vehicle = OBJECT_HANDLE_NONE;
  velocity = vector3{0.0f, 0.0f, 0.0f};
  vehicle_hp_mult = 1.0f;
  objective_row = map_icon_type = team_override = -1;
  memset(npc_flags, 0, sizeof npc_flags);
  memset(human_flags, 0, sizeof human_flags);
  memset(vehicle_flags, 0, sizeof vehicle_flags);
  memset(rejoin, 0, sizeof rejoin);
  memset(saved_damage, 0, sizeof saved_damage);
  member_count = 0;
  patrol_route = patrol_point = OBJECT_HANDLE_NONE;
  patrol_link_flags = 0;
  retry_time = timestamp{};
  definition = nullptr;
  const squad_block b = squad_block_read(block);
  // 2. The flags, virtual and not yet placed.
  squad_flags = b.squad_flags | SQUAD_VIRTUAL | SQUAD_NOT_PLACED;
  // 3, 4. The spawn node, its tag, and the mission squad.
  node_handle = b.node_handle;
  // A squad gets at most one of these two bits. Node 0x00900003 has a high tag and sets
  // SQUAD_NODE_HIGH_TAG, while 0x00100003 sets neither.
  if (node_handle == OBJECT_HANDLE_NONE)
    squad_flags |= SQUAD_NO_NODE;
  else if (high_tag(node_handle))
    squad_flags |= SQUAD_NODE_HIGH_TAG;
  // Either bit makes it a mission squad, but only if a mission is running at the moment the block
  // is read; the bit is not worked out again here later.
  if (mission_running() && (squad_flags & (SQUAD_NODE_HIGH_TAG | SQUAD_NO_NODE))) squad_flags |= SQUAD_MISSION;
  // 5. The default orders, when they name a live record.
  orders = orders_from_id(b.orders) ? b.orders : -1;
  // 6. The spawn words.
  memcpy(npc_flags, b.npc_flags, sizeof npc_flags);
  memcpy(human_flags, b.human_flags, sizeof human_flags);
  memcpy(vehicle_flags, b.vehicle_flags, sizeof vehicle_flags);
  vehicle_hp_mult = b.vehicle_hp_mult;
  spawn_status = b.spawn_status;
  // 7. The definition is required.
  definition = squad_definition_at(b.definition_index);
  // Refuses the whole object. By now the fields and flags are already filled, so a caller that
  // gets false must not use it as a working squad.
  if (!definition) {
    msg_set("squad 0x%08x: \"squad_def_index\" %d names no squad definition", handle, b.definition_index);
    return false;
  }
  // 8. The vehicle group: a reference from the spawners, or a group named by the zone file.
  if (!b.has_squad_vehicle)
    vehicle_group = spawn_vehicle_group_at(b.vehicle_ref);
  else if (b.squad_vehicle)
    vehicle_group = spawn_vehicle_group_find(b.vehicle_type);
  // 9. The map icon.
  map_icon_type = b.map_icon_type;
  // 10. Squads stand alone.
  // missing: the vehicle group's aircraft entry told apart; no squad is an air squad.
  if (parent_handle != OBJECT_HANDLE_NONE) object_detach_from_parent(this);
  // The flags were copied whole from the block, so this bit may have come in with them.
  squad_flags &= ~SQUAD_AIR;
  return true;
}

void object_squad::detach_all() {
  // Frees both order records with the squad. Afterwards the ids are -1, so later queries find no
  // orders.
  drop_both_orders(this);
  road_path_count = 0;
  object::detach_all();
}

void object_squad::on_destroy() {
  object::on_destroy();
  // Either of bits 13 and 14 is enough to have the activities told.
  if (human_flags[0] & 0x6000u) activity_services_get().tracked_squad_destroyed(handle);
  // Needs the vehicle handle still set. squad_destroy_with_vehicle clears it beforehand, which
  // makes this call do nothing.
  squad_abandon_vehicle(this);
}

// ---- queries ----

const orders* squad_orders_record(const object_squad* s) {
  if (!s) return nullptr;
  // An override id that no longer names a record falls through to the default orders instead of
  // leaving the squad without any.
  if (const orders* o = orders_from_id(s->override_orders)) return o;
  return orders_from_id(s->orders);
}

// The stand-in orders pool has no ids apart from slots: the re-check is the record itself.
const orders* squad_get_orders(const object_squad* s) { return squad_orders_record(s); }

int32_t squad_get_orders_id(const object_squad* s) {
  if (!s) return -1;
  // Makes the same choice as squad_orders_record, so id and record belong together; an id whose
  // record is gone is reported as -1.
  if (orders_from_id(s->override_orders)) return s->override_orders;
  return orders_from_id(s->orders) ? s->orders : -1;
}

int32_t squad_orders_kind(const object_squad* s) {
  const orders* o = squad_get_orders(s);
  return o ? o->kind : -1;
}

int32_t squad_get_team(const object_squad* s) {
  if (!s) return -1;
  // -1 means no override, so an override cannot be used to give the squad "no team" while its
  // definition names one.
  if (s->team_override != -1) return s->team_override;
  return s->definition ? s->definition->team : -1;
}

object* squad_get_vehicle(const object_squad* s) {
  object* v = s ? object_from_handle(s->vehicle) : nullptr;
  // The handle alone is not enough: the object must still exist and be a vehicle, or callers get
  // null.
  return v && v->type == VEHICLE_TYPE ? v : nullptr;
}

object_handle squad_elect_leader(object_squad* s) {
  // Takes the first living npc in list order. That order is not strictly the order of joining,
  // since unenrol fills a gap with the last entry.
  for (int i = 0; i < s->member_count; ++i) {
    if (!living_npc(s->members[i])) continue;
    s->leader = s->members[i];
    // Bit 29 of the second npc word decides whether the new leader is also marked through the
    // hooks; the leader field is set either way.
    if (s->npc_flags[1] & (1u << 29)) squad_object_hooks_get().mark_leader(s->leader);
    return s->leader;
  }
  s->leader = OBJECT_HANDLE_NONE;
  return OBJECT_HANDLE_NONE;
}

object_handle squad_get_leader(object_squad* s) {
  if (!s) return OBJECT_HANDLE_NONE;
  // The stored leader is checked on each call, and a dead or vanished one is replaced on the spot.
  // That is why this query takes a squad it can change.
  if (s->leader != OBJECT_HANDLE_NONE && living_npc(s->leader)) return s->leader;
  return squad_elect_leader(s);
}

bool squad_has_member(const object_squad* s, object_handle character) {
  for (int i = 0; s && i < s->member_count; ++i)
    if (s->members[i] == character) return true;
  return false;
}

object_handle squad_get_owning_player(const object_squad* s) {
  if (!s || !(s->squad_flags & SQUAD_PLAYER_ALLY)) return OBJECT_HANDLE_NONE;
  const object_handle player = local_player_handle();
  object_handle allies[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  if (!squad_object_hooks_get().player_ally_squads(player, allies)) return OBJECT_HANDLE_NONE;
  // The ally flag by itself proves nothing about ownership: one of the player's two ally slots
  // must also name this squad.
  return allies[0] == s->handle || allies[1] == s->handle ? player : OBJECT_HANDLE_NONE;
}

object* squad_get_patrol(const object_squad* s) {
  const orders* o = squad_get_orders(s);
  // The target's meaning depends on the kind of orders, so it is looked up only for patrol orders
  // and its type is then checked as well.
  object* target = o && o->kind == ORDERS_KIND_PATROL ? object_from_handle(o->target) : nullptr;
  return target && target->type == PATROL_TYPE ? target : nullptr;
}

object* squad_get_convoy(const object_squad* s) {
  const orders* o = squad_get_orders(s);
  object* target = o && o->kind == ORDERS_KIND_CONVOY ? object_from_handle(o->target) : nullptr;
  return target && target->type == CONVOY_TYPE ? target : nullptr;
}

bool squad_accepts_orders(object_squad* s) {
  // Dead squads refuse, but virtual ones are never dead and can still take orders.
  if (!s || (s->squad_flags & (SQUAD_NO_REASSIGNMENT | SQUAD_NODE_HIGH_TAG)) || s->is_dead()) return false;
  const orders* o = squad_get_orders(s);
  if (!o) return true;
  if (o->kind == ORDERS_KIND_PATROL) {
    const object_patrol* patrol = patrol_from_handle(o->target);
    // A squad on a paused patrol is held to it; on a running patrol, or when the patrol is gone,
    // it may be given something else.
    if (patrol && (patrol->patrol_flags & PATROL_PAUSED)) return false;
  }
  return o->kind != ORDERS_KIND_ATTACK;
}

bool squad_orders_finished(const object_squad* s) {
  if (!squad_get_orders(s)) return true;
  if (s->squad_flags & SQUAD_VIRTUAL) return false;
  // The first entry in the list answers for the whole squad. A squad that is not virtual but has
  // nobody left counts as finished.
  if (s->member_count > 0) return member_view(s->members[0]).orders_finished;
  return true;
}

bool npc_in_player_ally_squad(object_handle character) {
  const object* o = object_from_handle(character);
  if (!o || o->type != OBJECT_TYPE_HUMAN || o->subtype != OBJECT_SUBTYPE_NPC) return false;
  const object_handle player = local_player_handle();
  if (player == OBJECT_HANDLE_NONE) return false;
  object_handle allies[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  if (!squad_object_hooks_get().player_ally_squads(player, allies)) return false;
  for (object_handle a : allies) {
    const object_squad* s = squad_from_handle(a);
    // All three must hold: the slot names a live squad, the character is enrolled in it, and the
    // squad itself confirms this player as its owner.
    if (s && squad_has_member(s, character) && squad_get_owning_player(s) == player) return true;
  }
  return false;
}

// ---- members ----

void squad_show_icon(const object_squad* s, object_handle on) {
  if (s->objective_row >= 0)
    interface_services_get().objective_icon_add(on, s->map_icon_type, s->objective_row);
  else if (s->map_icon_type >= 0)
    interface_services_get().squad_map_icon_add(on, s->map_icon_type, (s->squad_flags & SQUAD_ICON_MODE_1) != 0,
                                                (s->squad_flags & SQUAD_ICON_MODE_2) != 0);
}

bool squad_add_member(object_squad* s, object_handle character) {
  // A full list and a character already enrolled both give false and change nothing, so no member
  // is ever listed twice.
  if (!s || s->member_count >= SQUAD_MEMBERS_MAX || squad_has_member(s, character)) return false;
  s->members[s->member_count++] = character;
  squad_show_icon(s, character);
  // Without members the squad object carried the icon; now the member shows it, and leaving both
  // would draw two.
  remove_icon_of(s, s->handle);
  s->squad_flags &= ~SQUAD_VIRTUAL;
  return true;
}

namespace {

// Takes the handle out of the member list (the last entry takes its place) with its icon; false
// when it was not enrolled.
bool unenrol(object_squad* s, object_handle character) {
  int at = -1;
  for (int i = 0; i < s->member_count; ++i)
    if (s->members[i] == character) at = i;
  if (at < 0) return false;
  // The last entry fills the gap: removing a from {a, b, c} leaves {c, b} with a count of 2. If
  // the last entry itself goes, it is copied onto itself.
  s->members[at] = s->members[--s->member_count];
  remove_icon_of(s, character);
  // Cleared so that squad_get_leader elects a new one the next time it is asked.
  if (s->leader == character) s->leader = OBJECT_HANDLE_NONE;
  return true;
}

}  // namespace

void squad_remove_member(object_squad* s, object_handle character) {
  // While others remain, taking the character off the list is all there is to do; the rest handles
  // an emptied squad.
  if (!s || !unenrol(s, character) || s->member_count > 0) return;
  // A player's ally squad lives as long as its player: emptied, it waits virtual for recruits.
  if (s->squad_flags & SQUAD_PLAYER_ALLY) {
    s->squad_flags |= SQUAD_VIRTUAL;
    return;
  }
  // The last member is gone: the override goes; fodder may come back; orders that show an icon
  // keep the squad.
  orders_free_by_id(s->override_orders);
  s->override_orders = -1;
  // The override was cleared just above, so this is the default record, and it alone decides
  // whether the squad stays.
  const orders* o = squad_get_orders(s);
  if (o && o->kind == ORDERS_KIND_FODDER) s->squad_flags |= SQUAD_VIRTUAL;
  if (o && !(o->flags & ORDERS_FLAG_NO_ICON)) {
    // With nobody left to carry it, the icon goes back to the squad object, the reverse of what
    // squad_add_member does.
    squad_show_icon(s, s->handle);
    return;
  }
  drop_both_orders(s);
  squad_destroy(s);
}

void squad_raise_patrol_node_reached(const object_squad* s, object_handle node) {
  if (!s) return;
  script_event_record record = script_event_of(SCRIPT_EVENT_PATROL_NODE_REACHED, s->handle, node);
  // The record is a local variable, so the pointer to it is good only until this function returns.
  record.pointer = object_from_handle(node);
  script_services_get().raise_record(&record);
}

void squad_member_lost(object_squad* s, object_handle character) {
  if (!s || !squad_has_member(s, character)) return;
  // Has to come before unenrol, which clears the leader field and would make this test fail.
  if (s->leader == character) s->squad_flags |= SQUAD_ALLY_LEADER_LOST;
  unenrol(s, character);
  timestamp_set(s->retry_time, 0);
  script_services_get().raise_event(SCRIPT_EVENT_SQUAD_MEMBER_KILLED, s->handle, OBJECT_HANDLE_NONE);
  // A squad with no definition, or one listing no members, takes this path and returns, so it is
  // never destroyed here for being empty.
  if (!s->definition || s->definition->member_count <= 0) {
    // A player's ally squad: the player's own bookkeeping takes the member over.
    if (s->member_count == 0 && (s->squad_flags & SQUAD_PLAYER_ALLY)) s->squad_flags |= SQUAD_VIRTUAL;
    const object_handle player = squad_get_owning_player(s);
    object_handle allies[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
    squad_object_hooks_get().player_ally_squads(player, allies);
    // The second argument is the ally slot: 1 when the second entry names this squad, otherwise 0.
    squad_object_hooks_get().ally_member_lost(player, allies[1] == s->handle ? 1 : 0, character);
    return;
  }
  if (s->member_count > 0) return;
  // Fodder is kept as a virtual record instead of being destroyed, and it lets go of its vehicle;
  // no squad-killed event is raised for it.
  if (squad_orders_kind(s) == ORDERS_KIND_FODDER) {
    s->squad_flags |= SQUAD_VIRTUAL;
    s->vehicle = OBJECT_HANDLE_NONE;
    return;
  }
  // Raised before the destruction, while the handle still names a live squad that scripts can look
  // up.
  script_services_get().raise_event(SCRIPT_EVENT_SQUAD_KILLED, s->handle, OBJECT_HANDLE_NONE);
  squad_destroy(s);
}

// ---- orders ----

void squad_reset_member_orders(object_squad* s) {
  if (!s) return;
  // Counted before the virtual test, so the counter also moves for squads that have no members to
  // reset.
  ++s->member_order_resets;
  if (s->squad_flags & SQUAD_VIRTUAL) return;
  each_living_member(s, [](object_handle m) { squad_object_hooks_get().reset_orders(m); });
}

void squad_set_default_orders(object_squad* s, int32_t id) {
  // Setting the current id again, -1 or an id without a record changes nothing; in particular the
  // override survives such a call.
  if (!s || id == s->orders || id == -1 || !orders_from_id(id)) return;
  s->orders = id;
  orders_free_by_id(s->override_orders);
  s->override_orders = -1;
  squad_reset_member_orders(s);
}

bool squad_set_override_orders(object_squad* s, int32_t* old_id, int32_t id, bool replace) {
  if (!s || !orders_from_id(id)) return false;
  if (old_id) *old_id = s->override_orders;
  // With default 4, override 7 and new id 9, replacing frees 4 and leaves default 9 with no
  // override; otherwise the default stays 4 and the override becomes 9. In both cases old_id
  // receives 7, whose record is not freed here.
  if (replace) {
    // Keeps a record that is already the default from being freed just before it is installed
    // again.
    if (s->orders != id) orders_free_by_id(s->orders);
    s->orders = id;
    s->override_orders = -1;
  } else {
    s->override_orders = id;
  }
  squad_reset_member_orders(s);
  return true;
}

bool squad_clear_override_orders(object_squad* s, int32_t* old_id) {
  if (!s || !(s->squad_flags & SQUAD_PLAYER_ALLY) || !orders_from_id(s->override_orders)) return false;
  if (old_id) *old_id = s->override_orders;
  // The record is not freed, only let go; the caller gets its id through old_id. The members then
  // go back to the default orders.
  s->override_orders = -1;
  squad_reset_member_orders(s);
  return true;
}

void squad_drop_orders(object_squad* s, int32_t id) {
  if (!s || id == -1) return;
  // Only the ids are forgotten; unlike drop_both_orders, this frees no record.
  if (id == s->orders) s->orders = -1;
  if (id == s->override_orders) s->override_orders = -1;
  if (squad_get_orders(s))
    squad_reset_member_orders(s);
  else
    squad_release_members(s, 0, OBJECT_HANDLE_NONE, false);
}

void squad_validate_orders(object_squad* s) {
  if (!s) return;
  if (!orders_from_id(s->orders)) s->orders = -1;
  if (!orders_from_id(s->override_orders)) s->override_orders = -1;
  // Releasing a virtual squad destroys it, so callers must not count on the pointer after this
  // check.
  if (s->orders == -1 && s->override_orders == -1) squad_release_members(s, 0, OBJECT_HANDLE_NONE, false);
}

bool squad_release_members(object_squad* s, int kind, object_handle object, bool drop) {
  if (!s) return false;
  if (drop) drop_both_orders(s);
  // Members are let go only when no live orders remain, so without drop a squad that still has
  // some is left untouched and the result is false.
  if (squad_get_orders(s)) return false;
  if (s->squad_flags & SQUAD_VIRTUAL) {
    // With no members to let go, the record has no further use. True is returned here too, after
    // the squad has been passed to squad_destroy.
    squad_destroy(s);
    return true;
  }
  s->squad_flags &= ~SQUAD_SPAWN_DEMANDED;
  s->squad_flags |= SQUAD_NO_REASSIGNMENT | SQUAD_RELEASED;
  ++s->members_released;
  squad_object_hooks& hooks = squad_object_hooks_get();
  for (int i = 0; i < s->member_count; ++i) {
    // Dead members and those being destroyed are passed over, and their icons are not touched
    // here. Released members stay in the list.
    if (!living_npc(s->members[i])) continue;
    hooks.release_npc(s->members[i], kind, object);
    remove_icon_of(s, s->members[i]);
  }
  if (s->vehicle != OBJECT_HANDLE_NONE) hooks.vehicle_set_flag(s->vehicle, 1u << 7, true);
  return true;
}

void squad_request_member_replan(object_squad* s) {
  if (s) each_living_member(s, [](object_handle m) { squad_object_hooks_get().request_replan(m); });
}

// ---- team, vehicle and icons ----

void squad_set_team(object_squad* s, int32_t team) {
  if (!s) return;
  s->team_override = team;
  for (int i = 0; i < s->member_count; ++i) {
    const squad_member_view v = member_view(s->members[i]);
    if (!v.npc || v.being_destroyed) continue;
    // -1 is passed on to every npc, while a real team goes only to those not on it yet: for team
    // 2, a member on 2 is skipped and one on 3 is changed. Dead npcs are included unless they are
    // being destroyed.
    if (team == -1 || v.team != team) squad_object_hooks_get().set_team(s->members[i], team);
  }
}

void squad_set_priority_target(object_squad* s, bool on) {
  if (!s) return;
  if (on)
    s->squad_flags |= SQUAD_PRIORITY_TARGET;
  else
    s->squad_flags &= ~SQUAD_PRIORITY_TARGET;
  // Mirrors the squad's bit in bit 15 of the vehicle's flags, so the two change together.
  if (s->vehicle != OBJECT_HANDLE_NONE) squad_object_hooks_get().vehicle_set_flag(s->vehicle, 1u << 15, on);
}

void squad_assign_vehicle(object_squad* s, object_handle vehicle) {
  // A second vehicle is refused silently; squad_clear_vehicle has to run first.
  if (!s || s->vehicle != OBJECT_HANDLE_NONE) return;
  s->vehicle = vehicle;
  // Bit 17 is cleared for as long as the squad holds the vehicle, and squad_clear_vehicle sets it
  // again.
  squad_object_hooks_get().vehicle_set_flag(vehicle, 1u << 17, false);
  squad_request_member_replan(s);
}

void squad_clear_vehicle(object_squad* s, bool drop_group) {
  if (!s) return;
  squad_object_hooks& hooks = squad_object_hooks_get();
  if (s->vehicle != OBJECT_HANDLE_NONE) {
    hooks.vehicle_set_flag(s->vehicle, 1u << 17, true);
    squad_vehicle_view v;
    // The occupant in the first seat replans only if it is an npc, so a player sitting there is
    // left alone.
    if (hooks.vehicle(s->vehicle, &v) && v.occupants[0] != OBJECT_HANDLE_NONE && member_view(v.occupants[0]).npc)
      hooks.request_replan(v.occupants[0]);
  }
  s->squad_flags &= ~SQUAD_ALWAYS_BOARD;
  s->vehicle = OBJECT_HANDLE_NONE;
  // Without this the squad keeps its group and its saved-damage bit, though its current vehicle is
  // gone.
  if (drop_group) {
    s->vehicle_group = nullptr;
    s->squad_flags &= ~(SQUAD_ALWAYS_BOARD | SQUAD_SAVED_DAMAGE);
  }
}

void squad_remove_member_icons(object_squad* s) {
  if (s) each_living_member(s, [](object_handle m) { interface_services_get().squad_map_icon_remove(m); });
}

void squad_remove_objective_icons(object_squad* s) {
  if (!s) return;
  // Only the shown icons go; the squad's own row number stays, so a later squad_show_icon would
  // show the objective icon again.
  const int32_t row = s->objective_row;
  each_living_member(s, [row](object_handle m) { interface_services_get().objective_icon_remove(m, row); });
}

namespace {

// Removes the icons shown so far from the members, or from the squad object without members.
void remove_shown_icons(object_squad* s) {
  bool any = false;
  each_living_member(s, [&](object_handle m) {
    remove_icon_of(s, m);
    any = true;
  });
  // Looks where show_icons would have put them: on the living members or, if there are none, on
  // the squad object.
  if (!any) remove_icon_of(s, s->handle);
}

void show_icons(object_squad* s) {
  bool any = false;
  each_living_member(s, [&](object_handle m) {
    squad_show_icon(s, m);
    any = true;
  });
  if (!any) squad_show_icon(s, s->handle);
}

}  // namespace

void squad_set_map_icon(object_squad* s, int32_t kind, int mode) {
  if (!s) return;
  // Must come first, since removal picks the icon kind from the row and type that the next lines
  // overwrite.
  remove_shown_icons(s);
  s->map_icon_type = kind;
  s->objective_row = -1;
  s->squad_flags &= ~(SQUAD_ICON_MODE_1 | SQUAD_ICON_MODE_2);
  if (mode == 1) s->squad_flags |= SQUAD_ICON_MODE_1;
  // Mode 2 sets both bits, mode 1 only the first, and mode 0 leaves the two cleared.
  if (mode == 2) s->squad_flags |= SQUAD_ICON_MODE_1 | SQUAD_ICON_MODE_2;
  show_icons(s);
}

void squad_set_objective_icon(object_squad* s, int32_t row, int32_t kind) {
  // -1 means "no objective" in objective_row, so storing it would make the squad fall back to a
  // map icon.
  if (!s || row == -1) return;
  remove_shown_icons(s);
  s->objective_row = row;
  s->map_icon_type = kind;
  s->squad_flags = (s->squad_flags | SQUAD_ICON_MODE_1) & ~SQUAD_ICON_MODE_2;
  show_icons(s);
}

// ---- destruction ----

void squad_destroy(object_squad* s) {
  // A squad already on its way out is left alone, which makes repeated and nested calls harmless.
  if (s && !s->is_being_destroyed()) object_destroy(s, &world_main(), false);
}

void squad_destroy_with_vehicle(object_squad* s) {
  if (!s) return;
  world& w = world_main();
  each_living_member(s, [&](object_handle m) { object_destroy_by_handle(m, &w, false); });
  // The vehicle the local player is using is spared, though the squad still lets go of it.
  if (s->vehicle != OBJECT_HANDLE_NONE && s->vehicle != local_player_vehicle_handle())
    object_destroy_by_handle(s->vehicle, &w, false);
  // Cleared before the squad goes, so that on_destroy does not consider the same vehicle a second
  // time.
  s->vehicle = OBJECT_HANDLE_NONE;
  squad_destroy(s);
}

void squad_abandon_vehicle(object_squad* s) {
  object* v = squad_get_vehicle(s);
  if (!v || v->is_being_destroyed()) return;
  squad_object_hooks& hooks = squad_object_hooks_get();
  squad_vehicle_view view;
  if (!hooks.vehicle(v->handle, &view) || view.kept || v->handle == local_player_vehicle_handle()) return;
  const float d = player_distance_squared(v->position);
  // Nearer than 20 units the vehicle stays, whether or not the player is looking at it.
  if (d < ABANDON_NEAR_SQ) return;
  for (object_handle occupant : view.occupants) {
    if (occupant == OBJECT_HANDLE_NONE) continue;
    const squad_member_view m = member_view(occupant);
    // One occupant who is not an npc, or an npc still alive, keeps the vehicle; empty seats and
    // dead npcs do not.
    if (!m.npc || (m.alive && !m.being_destroyed)) return;
  }
  // At 50 units the squared distance is 2500, so a vehicle in view stays; at 150 it is 22500,
  // above the limit, and it goes without the sight test.
  if (d <= ABANDON_SEEN_SQ && hooks.player_sees(v->handle)) return;
  object_destroy(v, &world_main(), false);
}

bool squad_classes_install() {
  return level_object_class_register(SQUAD_INFO, squad_alloc, squads_used,
                                     level_object_pool<object_squad, SQUAD_CAPACITY>::BYTES);
}
