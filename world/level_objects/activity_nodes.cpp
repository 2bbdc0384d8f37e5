/*
 * Implements seven placed node classes that mark where activities start, end or take place: their
 * pools, casts, property block reading and writing, markers, availability and progress. Reading a
 * block turns a stored name into a table record or activity index, and most classes refuse the
 * node when the name is unknown. Activity spawns take a second step: activity_spawns_resolve links
 * each to its start node by matching activity indices, so the nodes and their records must be in
 * place first. Progress sits in the nodes, except for demolitions nodes, which keep it in their
 * shared table record. activity_node_classes_install registers the classes with their allocators.
 */
#include "world/level_objects/activity_nodes.h"

#include "app/difficulty.h"
#include "app/mission_flow.h"
#include "base/message.h"
#include "services/activity_services.h"
#include "world/districts.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/node_walk.h"
#include "world/level_objects/start_nodes.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info SPAWN_INFO = {"object_activity_spawn", ACTIVITY_SPAWN_TYPE, ACTIVITY_SPAWN_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info AIR_INFO = {"object_air_strike_defense_node", AIR_STRIKE_DEFENSE_NODE_TYPE,
                                              AIR_STRIKE_DEFENSE_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info AREA_INFO = {"object_area_defense_node", AREA_DEFENSE_NODE_TYPE,
                                               AREA_DEFENSE_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info COURIER_INFO = {"object_courier_end_point", COURIER_END_POINT_TYPE,
                                                  COURIER_END_POINT_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info DELIVERY_INFO = {"object_delivery_node", DELIVERY_NODE_TYPE, DELIVERY_NODE_CAPACITY,
                                                   LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info DEMOLITIONS_INFO = {"object_demolitions_master_node", DEMOLITIONS_MASTER_NODE_TYPE,
                                                      DEMOLITIONS_MASTER_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info HOUSE_INFO = {"object_house_arrest_node", HOUSE_ARREST_NODE_TYPE,
                                                HOUSE_ARREST_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};

// Each pool owns the storage of its class, and release() gives an object back to the pool it came
// from. The capacity here must agree with the one in the matching class info and in
// activity_node_classes_install.
level_object_pool<object_activity_spawn, ACTIVITY_SPAWN_CAPACITY> g_spawns("object_activity_spawn");
level_object_pool<object_air_strike_defense_node, AIR_STRIKE_DEFENSE_NODE_CAPACITY> g_air(
    "object_air_strike_defense_node");
level_object_pool<object_area_defense_node, AREA_DEFENSE_NODE_CAPACITY> g_area("object_area_defense_node");
level_object_pool<object_courier_end_point, COURIER_END_POINT_CAPACITY> g_couriers("object_courier_end_point");
level_object_pool<object_delivery_node, DELIVERY_NODE_CAPACITY> g_deliveries("object_delivery_node");
level_object_pool<object_demolitions_master_node, DEMOLITIONS_MASTER_NODE_CAPACITY> g_demolitions(
    "object_demolitions_master_node");
level_object_pool<object_house_arrest_node, HOUSE_ARREST_NODE_CAPACITY> g_houses("object_house_arrest_node");

// The type and subtype pair that hangs_from_building accepts as a building.
constexpr uint8_t BUILDING_MOVER_TYPE = 2;
constexpr uint8_t BUILDING_MOVER_SUBTYPE = 1;
// Size of the stack buffer that activity_spawns_resolve fills with spawns.
constexpr int SCAN_MAX = 256;

// Chooses how a node is saved: with its properties once it carries progress worth keeping,
// otherwise as a reference only. Callers pass their own test for progress, such as a completed
// flag.
int save_mode(bool whole) { return whole ? LEVEL_OBJECT_SAVE_PROPERTIES : LEVEL_OBJECT_SAVE_REFERENCE; }

// False both for a missing key and for a stored false, which lets writers leave out keys whose
// value is false.
bool read_flag(const prop_block* block, const prop_key& key) {
  bool on = false;
  return level_object_read_bool(block, key, &on) && on;
}

// The name read from a key, "" when absent.
void read_name(const prop_block* block, const prop_key& key, char* out, size_t size) {
  out[0] = '\0';
  level_object_read_string(block, key, out, size);
}

// The activity a house arrest node's record belongs to: its base data's, else "house_arrest".
int32_t house_arrest_activity(const object_house_arrest_node* h) {
  // Both the record and its base_activity_data may be null; either way the lookup falls back to
  // the common name, so such nodes all share one activity index.
  const char* name = h->record && h->record->base_activity_data ? h->record->base_activity_data : "house_arrest";
  return activity_services_get().activity_find(name);
}

// The start node of a spawn's activity: a raid node, then a house arrest node, then an area
// defense node whose record belongs to the activity.
object* find_start_node(int32_t activity) {
  // The lambda captures nothing, so the wanted index travels through the untyped argument. The
  // cast inside must match the type whose address is passed below, here int32_t.
  const auto raid_of = [](object* o, const void* a) {
    const object_raid_node* r = raid_node_from_object(o);
    return r && r->raid_type && r->raid_type->activity == *static_cast<const int32_t*>(a);
  };
  if (object* raid = level_object_first_of_type(RAID_NODE_TYPE, raid_of, &activity)) {
    // Prefers the first child that is itself a raid node and falls back to the matched raid when
    // it has none. activity_spawn_get_start_node can climb from that child back to its parent.
    object* first = raid->first_child;
    for (object* c = first; c; c = c->next_sibling) {
      if (raid_node_from_object(c)) return c;
      // Siblings may form a ring, where the last one's next is the first. Without this test the
      // walk would never end when no child is a raid node.
      if (c->next_sibling == first) break;
    }
    return raid;
  }
  const auto house_of = [](object* o, const void* a) {
    const object_house_arrest_node* h = house_arrest_node_from_object(o);
    return h && house_arrest_activity(h) == *static_cast<const int32_t*>(a);
  };
  if (object* house = level_object_first_of_type(HOUSE_ARREST_NODE_TYPE, house_of, &activity)) return house;
  const auto area_of = [](object* o, const void* a) {
    const object_area_defense_node* d = area_defense_node_from_object(o);
    // The record has to be tested because an area defense node stays loaded even when its record
    // name was not found.
    return d && d->record && d->record->activity == *static_cast<const int32_t*>(a);
  };
  return level_object_first_of_type(AREA_DEFENSE_NODE_TYPE, area_of, &activity);
}

// Climbs the parents, passing only through other demolitions master nodes, until it meets a
// building mover. A node under a node under a building passes; one with any other object in
// between fails, as does one with no parent.
bool hangs_from_building(const object* node) {
  for (const object* p = level_object_parent(node); p; p = level_object_parent(p)) {
    if (p->type == BUILDING_MOVER_TYPE && p->subtype == BUILDING_MOVER_SUBTYPE) return true;
    if (p->type != DEMOLITIONS_MASTER_NODE_TYPE) return false;
  }
  return false;
}

// Available unless completed or in a liberated district; always once the story is done.
bool available(const object* node, bool completed) {
  // Comes first so that a finished story overrides both completion and the freed district: a
  // completed node in a freed district is available again.
  if (mission_story_complete) return true;
  return !completed && !activity_hooks_get().district_freed(node->position);
}

object_handle start_marker(const vector3& at, const matrix33& orientation) {
  return activity_marker_create(MARKER_ACTIVITY_START, at, orientation, OBJECT_HANDLE_NONE);
}

// Marks this node and, by recursion, the house arrest nodes below it. A child of another class is
// skipped together with everything under it. The sibling walk ends at a null link or on coming
// back to the first child.
void complete_tree(object_house_arrest_node* h) {
  h->state |= HOUSE_ARREST_COMPLETED;
  object* first = h->first_child;
  for (object* c = first; c; c = c->next_sibling) {
    if (object_house_arrest_node* child = house_arrest_node_from_object(c)) complete_tree(child);
    if (c->next_sibling == first) break;
  }
}

// The demolitions master progress keys, in writing order.
struct dm_progress {
  int32_t best_time = 0;
  bool complete = false, discovered = false, par_beaten = false;
  int32_t times_completed = 0;
};
// Reads the progress into a separate value, so it can be examined without touching a record;
// activity_nodes_block_check does that, while the node's own reader copies it into the record.
dm_progress read_dm_progress(const prop_block* block) {
  dm_progress p;
  level_object_read_i32(block, pk_demolitions_master_best_time, &p.best_time);
  p.complete = read_flag(block, pk_demolitions_master_complete);
  p.discovered = read_flag(block, pk_demolitions_master_discovered);
  p.par_beaten = read_flag(block, pk_demolitions_master_par_beaten);
  level_object_read_i32(block, pk_demolitions_master_times_completed, &p.times_completed);
  return p;
}

// The delivery keys as read (all five).
struct delivery_fields {
  char type[64] = "";
  int32_t pair_number = 0;
  bool start_node = false;
  uint8_t flags = 0;
  // Starts as the no-time marker rather than 0, because 0 would look like a time.
  int32_t best_time = DELIVERY_TIME_NONE;
};
delivery_fields read_delivery(const prop_block* block) {
  delivery_fields f;
  read_name(block, pk_delivery_type, f.type, sizeof f.type);
  level_object_read_i32(block, pk_pair_number, &f.pair_number);
  f.start_node = read_flag(block, pk_start_node);
  // The flags are a single raw byte, matching the one byte the node writes, so all its bits come
  // back together.
  level_object_read_raw(block, pk_delivery_flags, &f.flags, 1);
  level_object_read_i32(block, pk_best_time, &f.best_time);
  return f;
}

}  // namespace

// ---- casts and releases ----

void object_activity_spawn::release() { g_spawns.release(this); }
void object_air_strike_defense_node::release() { g_air.release(this); }
void object_area_defense_node::release() { g_area.release(this); }
void object_courier_end_point::release() { g_couriers.release(this); }
void object_delivery_node::release() { g_deliveries.release(this); }
void object_demolitions_master_node::release() { g_demolitions.release(this); }
void object_house_arrest_node::release() { g_houses.release(this); }

// The casts go through the class's own pool as well as its type number, and callers here use a
// null result to tell the classes apart.
object_activity_spawn* activity_spawn_from_object(object* o) {
  return level_object_cast(o, g_spawns, ACTIVITY_SPAWN_TYPE);
}
object_air_strike_defense_node* air_strike_defense_node_from_object(object* o) {
  return level_object_cast(o, g_air, AIR_STRIKE_DEFENSE_NODE_TYPE);
}
object_area_defense_node* area_defense_node_from_object(object* o) {
  return level_object_cast(o, g_area, AREA_DEFENSE_NODE_TYPE);
}
object_courier_end_point* courier_end_point_from_object(object* o) {
  return level_object_cast(o, g_couriers, COURIER_END_POINT_TYPE);
}
object_delivery_node* delivery_node_from_object(object* o) {
  return level_object_cast(o, g_deliveries, DELIVERY_NODE_TYPE);
}
// Takes a handle, unlike the casts around it, so a caller can keep the handle and look the node up
// again at each use.
object_demolitions_master_node* demolitions_master_node_from_handle(object_handle handle) {
  return level_object_cast(object_from_handle(handle), g_demolitions, DEMOLITIONS_MASTER_NODE_TYPE);
}
object_house_arrest_node* house_arrest_node_from_object(object* o) {
  return level_object_cast(o, g_houses, HOUSE_ARREST_NODE_TYPE);
}

// ---- activity spawns ----

int object_activity_spawn::get_save_kind() { return LEVEL_OBJECT_SAVE_REFERENCE; }

bool object_activity_spawn::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Nothing beyond the base properties is written; the activity name is needed only when reading.
  if (!read) return true;
  char name[64];
  read_name(block, pk_activity_type, name, sizeof name);
  activity = activity_services_get().activity_find(name);
  // A false answer reports the node as unreadable. The message gives the handle and the name that
  // was looked up.
  if (activity < 0) {
    msg_set("activity spawn 0x%08x: no activity \"%s\"", handle, name);
    return false;
  }
  // The link is cleared because the start node may not have been read yet; activity_spawns_resolve
  // fills both fields later, and has to run again for spawns read after it.
  start_node = OBJECT_HANDLE_NONE;
  start_node_type = -1;
  return true;
}

// Collects the spawns into an array before visiting them, since the loop destroys those without a
// start node and must not depend on a list that changes under it.
void activity_spawns_resolve() {
  object* spawns[SCAN_MAX];
  const int n = level_objects_of_type(ACTIVITY_SPAWN_TYPE, spawns, SCAN_MAX);
  for (int i = 0; i < n; ++i) {
    object_activity_spawn* s = activity_spawn_from_object(spawns[i]);
    if (!s) continue;
    object* start = find_start_node(s->activity);
    if (!start) {
      object_destroy(s, &world_main(), false);
      continue;
    }
    // Keeps a handle instead of a pointer, so each later use looks the node up again.
    s->start_node = start->handle;
    s->start_node_type = start->type;
  }
}

object* activity_spawn_get_start_node(object_activity_spawn* spawn) {
  if (!spawn) return nullptr;
  object* start = object_from_handle(spawn->start_node);
  // Only raids have the parent and child choice below; any other result is handed back as it is.
  if (!raid_node_from_object(start)) return start;
  // The child raid found by find_start_node is the usual answer. After the story, or from
  // difficulty level 2 up, its parent takes over if that is a raid node too. At level 1 with the
  // story unfinished the child stays; a raid without a raid parent stays in every case.
  if (mission_story_complete || difficulty_level() >= 2)
    if (object* parent = level_object_parent(start); raid_node_from_object(parent)) return parent;
  return start;
}

bool activity_spawn_start_node_completed(object_activity_spawn* spawn) {
  // Asks for the start node in its current form, so the completion bit tested belongs to the
  // parent or child raid that applies at this difficulty.
  object* start = activity_spawn_get_start_node(spawn);
  if (const object_raid_node* r = raid_node_from_object(start)) return (r->completed & START_NODE_COMPLETED) != 0;
  if (const object_house_arrest_node* h = house_arrest_node_from_object(start))
    return (h->state & HOUSE_ARREST_COMPLETED) != 0;
  return false;
}

// ---- air strike defense ----

int object_air_strike_defense_node::get_save_kind() { return LEVEL_OBJECT_SAVE_REFERENCE; }

bool object_air_strike_defense_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // A node without a record writes an empty name, so writing never follows a null record.
  if (!read) return level_object_write_string(block, pk_air_strike_defense_type, record ? record->name : "");
  char name[64];
  read_name(block, pk_air_strike_defense_type, name, sizeof name);
  record = activity_services_get().record_find(ACTIVITY_TABLE_AIR_STRIKE_DEFENSE, name);
  if (!record) {
    msg_set("air strike defense node 0x%08x: no air strike defense \"%s\"", handle, name);
    return false;
  }
  // Neither flags nor timer is stored in the block, so both start afresh after a read.
  flags = 0;
  timestamp_set(timer, 0);
  return true;
}

// ---- area defense ----

int object_area_defense_node::get_save_kind() { return save_mode(completed); }

bool object_area_defense_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read)
    // A node without a record writes an empty name.
    return level_object_write_string(block, pk_area_defense_type, record ? record->name : "") &&
           level_object_write_bool(block, pk_area_defense_completed, completed);
  char name[64];
  read_name(block, pk_area_defense_type, name, sizeof name);
  // An unknown name does not fail the read here, so record may be null from now on and later users
  // have to test it.
  record = activity_services_get().record_find(ACTIVITY_TABLE_AREA_DEFENSE, name);
  completed = read_flag(block, pk_area_defense_completed);
  // Forgets any handle from before the read; area_defense_node_create_marker does nothing while
  // the field holds one.
  marker = OBJECT_HANDLE_NONE;
  return true;
}

// Searches in the reverse direction of the spawn's link, by comparing start_node handles. It finds
// nothing until activity_spawns_resolve has filled them.
object_activity_spawn* area_defense_node_find_spawn(object_area_defense_node* node) {
  if (!node) return nullptr;
  const auto names_node = [](object* o, const void* h) {
    const object_activity_spawn* s = activity_spawn_from_object(o);
    return s && s->start_node == *static_cast<const object_handle*>(h);
  };
  return activity_spawn_from_object(level_object_first_of_type(ACTIVITY_SPAWN_TYPE, names_node, &node->handle));
}

object* area_defense_node_get_marker(object_area_defense_node* node) {
  return node ? object_from_handle(node->marker) : nullptr;
}

bool area_defense_node_is_available(object_area_defense_node* node) { return node && available(node, node->completed); }

void area_defense_node_create_marker(object_area_defense_node* node) {
  // At most one marker per node: a second call returns early once a handle is stored.
  if (!node || node->marker != OBJECT_HANDLE_NONE) return;
  node->marker = start_marker(node->position, node->orientation);
}

// ---- courier end points ----

int object_courier_end_point::get_save_kind() { return save_mode((flags & COURIER_COMPLETED) != 0); }

bool object_courier_end_point::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read)
    return level_object_write_string(block, pk_courier_type, definition ? definition->name : "") &&
           level_object_write_bool(block, pk_courier_completed, (flags & COURIER_COMPLETED) != 0) &&
           level_object_write_bool(block, pk_end_game_only, (flags & COURIER_END_GAME_ONLY) != 0);
  char name[64];
  read_name(block, pk_courier_type, name, sizeof name);
  // The definition comes from the courier table directly, not through the activity services.
  definition = courier_definition_find(name);
  if (!definition) {
    msg_set("courier end point 0x%08x: no courier \"%s\"", handle, name);
    return false;
  }
  // Both flags are rebuilt from their keys, so any other bit held before the read is dropped.
  flags = (read_flag(block, pk_courier_completed) ? COURIER_COMPLETED : 0) |
          (read_flag(block, pk_end_game_only) ? COURIER_END_GAME_ONLY : 0);
  timestamp_set(timer, 0);
  return true;
}

// Falls back to the first district when the position lies in none, and to DISTRICT_NONE only when
// there are no districts at all.
uint32_t courier_district_at(const vector3& position) {
  const uint32_t d = district_handle_at(position);
  return district_is_district(d) ? d : (district_count() > 0 ? district_at(0) : DISTRICT_NONE);
}

// ---- delivery nodes ----

int object_delivery_node::get_save_kind() { return save_mode(start_node && (flags & DELIVERY_HAS_BEST_TIME)); }

bool object_delivery_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read)
    return level_object_write_string(block, pk_delivery_type, record ? record->name : "") &&
           level_object_write_i32(block, pk_pair_number, pair_number) &&
           level_object_write_bool(block, pk_start_node, start_node) &&
           prop_block_set_value(block, pk_delivery_flags.hash, &flags, 1) &&
           level_object_write_i32(block, pk_best_time, best_time);
  // The fields are read into a local value first, so pair number, times and flags stay unchanged
  // when the record is unknown and the read fails.
  const delivery_fields f = read_delivery(block);
  record = activity_services_get().record_find(ACTIVITY_TABLE_DELIVERY, f.type);
  if (!record) {
    msg_set("delivery node 0x%08x: no delivery \"%s\"", handle, f.type);
    return false;
  }
  pair_number = f.pair_number;
  start_node = f.start_node;
  flags = f.flags;
  best_time = f.best_time;
  // The last time is not stored, so it lasts only until the next read.
  last_time = DELIVERY_TIME_NONE;
  return true;
}

// The two ends of a pair behave differently. A start node drops its activity flag on streaming in
// and on streaming out; an end node registers when it comes in and unregisters when it goes out.
// Streaming in succeeds without asking the base class, while streaming out takes the base's
// answer.
bool object_delivery_node::stream_in_out(bool in) {
  if (start_node)
    flags &= static_cast<uint8_t>(~DELIVERY_ACTIVITY_FLAG);
  else
    activity_services_get().delivery_register(handle, in);
  return in || object::stream_in_out(false);
}

// The partner has the same pair number and the opposite start_node value: for a start node of pair
// 3 it is the first end node of pair 3 in pool order. Nodes without a handle or on their way out
// are passed over.
object_delivery_node* delivery_node_find_partner(object_delivery_node* node) {
  if (!node) return nullptr;
  for (object_delivery_node* d = g_deliveries.first(); d; d = g_deliveries.next(d))
    if (d != node && d->handle != OBJECT_HANDLE_NONE && !d->is_being_destroyed() &&
        d->pair_number == node->pair_number && d->start_node != node->start_node)
      return d;
  return nullptr;
}

bool delivery_node_best_time(object_delivery_node* node, int32_t* out) {
  // The flag decides, not the stored number, so a caller without a time gets false and 0 rather
  // than the no-time marker.
  const bool has = delivery_node_has_best_time(node);
  *out = has ? node->best_time : 0;
  return has;
}

bool delivery_node_has_best_time(object_delivery_node* node) {
  return node && node->start_node && (node->flags & DELIVERY_HAS_BEST_TIME);
}

bool delivery_node_par_flag(object_delivery_node* node) {
  // An end node always answers true; a start node answers by its activity flag, which
  // stream_in_out clears.
  return node && (!node->start_node || (node->flags & DELIVERY_ACTIVITY_FLAG));
}

// Keeps the lowest time and notes once that par was beaten. With par 80000, a first run of 85000
// becomes the best but earns no par bit; a run of 78000 then replaces it and sets the bit. A time
// equal to par does not count as beating it, and slower runs later change only last_time.
void delivery_node_record_time(object_delivery_node* node, int32_t time_ms, int32_t par_ms) {
  if (!node || !node->start_node) return;
  // Without the flag best_time holds no real time, so the first run is taken without comparing.
  if (!(node->flags & DELIVERY_HAS_BEST_TIME) || time_ms < node->best_time) node->best_time = time_ms;
  node->flags |= DELIVERY_HAS_BEST_TIME;
  node->last_time = time_ms;
  if (!(node->flags & DELIVERY_PAR_BEATEN) && node->best_time < par_ms) node->flags |= DELIVERY_PAR_BEATEN;
}

// ---- demolitions master ----

int object_demolitions_master_node::get_save_kind() { return save_mode(record && record->complete); }

bool object_demolitions_master_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    // A default record stands in when the node has none, so the same keys are written in both
    // cases.
    const demolitions_master_record empty;
    const demolitions_master_record& r = record ? *record : empty;
    return level_object_write_string(block, pk_demolitions_master_type, r.name ? r.name : "") &&
           level_object_write_i32(block, pk_demolitions_master_best_time, r.best_time) &&
           level_object_write_bool(block, pk_demolitions_master_complete, r.complete) &&
           level_object_write_bool(block, pk_demolitions_master_discovered, r.discovered) &&
           level_object_write_bool(block, pk_demolitions_master_par_beaten, r.par_beaten) &&
           level_object_write_i32(block, pk_demolitions_master_times_completed, r.times_completed);
  }
  char name[64];
  read_name(block, pk_demolitions_master_type, name, sizeof name);
  demolitions_master_record* r = demolitions_master_find(name);
  if (!r) {
    msg_set("demolitions master node 0x%08x: no demolitions master \"%s\"", handle, name);
    return false;
  }
  // The position in the object tree is checked during the read, so the parent link must already be
  // set by then. Both checks come before record is assigned, so a refused node leaves the table
  // record's progress alone.
  if (!hangs_from_building(this)) {
    msg_set("demolitions master node 0x%08x: it does not hang from a building", handle);
    return false;
  }
  record = r;
  marker = OBJECT_HANDLE_NONE;
  // While the activity runs its record keeps the progress it has.
  if (activity_services_get().demolitions_master_state() != DEMOLITIONS_MASTER_RUNNING) {
    const dm_progress p = read_dm_progress(block);
    r->best_time = p.best_time;
    r->complete = p.complete;
    r->discovered = p.discovered;
    r->par_beaten = p.par_beaten;
    r->times_completed = p.times_completed;
  }
  return true;
}

void demolitions_master_node_create_marker(object_demolitions_master_node* node) {
  if (!node || node->marker != OBJECT_HANDLE_NONE) return;
  // Raised along y from the node's origin; the orientation is the node's own.
  node->marker = start_marker(node->position + vector3{0.0f, DEMOLITIONS_MASTER_MARKER_RAISE, 0.0f}, node->orientation);
}

void demolitions_master_node_remove_marker(object_demolitions_master_node* node) {
  if (!node || node->marker == OBJECT_HANDLE_NONE) return;
  activity_hooks_get().effect_stop(node->marker);
  // Clearing the handle after stopping the effect lets demolitions_master_node_create_marker make
  // a new one, and makes a second removal do nothing.
  node->marker = OBJECT_HANDLE_NONE;
}

// ---- house arrest ----

int object_house_arrest_node::get_save_kind() { return LEVEL_OBJECT_SAVE_PROPERTIES; }

bool object_house_arrest_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    bool ok = level_object_write_string(block, pk_house_arrest_type, record ? record->name : "");
    // The two flags are written only when set, since read_flag answers false for a missing key. A
    // failed write earlier in the chain skips the ones after it and is reported at the end.
    if (state & HOUSE_ARREST_COMPLETED) ok = ok && level_object_write_bool(block, pk_activity_completed, true);
    if (disabled) ok = ok && level_object_write_bool(block, pk_disabled, true);
    return ok;
  }
  char name[64];
  read_name(block, pk_house_arrest_type, name, sizeof name);
  record = house_arrest_find(name);
  if (!record) {
    msg_set("house arrest node 0x%08x: no house arrest \"%s\"", handle, name);
    return false;
  }
  // Assigned rather than merged, so completion follows the block even when the node was completed
  // before the read.
  state = read_flag(block, pk_activity_completed) ? HOUSE_ARREST_COMPLETED : 0;
  disabled = read_flag(block, pk_disabled);
  return true;
}

bool house_arrest_node_is_available(object_house_arrest_node* node) {
  // A disabled node is treated like a completed one, so a finished story makes it available as
  // well.
  return node && available(node, (node->state & HOUSE_ARREST_COMPLETED) || node->disabled);
}

void house_arrest_node_set_completed(object_house_arrest_node* node) {
  // Goes upwards: the node, then its parent, as long as each is a house arrest node. The first
  // parent of another class ends the walk, and siblings are not touched;
  // house_arrest_node_set_completed_tree goes downwards instead.
  for (object_house_arrest_node* h = node; h; h = house_arrest_node_from_object(level_object_parent(h)))
    h->state |= HOUSE_ARREST_COMPLETED;
}

void house_arrest_node_set_completed_tree(object_house_arrest_node* node) {
  if (node) complete_tree(node);
}

// ---- the harness's reader and the classes ----

uint32_t activity_nodes_block_check(const prop_block* block) {
  char name[64];
  uint32_t sum = 0;
  // Runs the same readers as the nodes do, but on a bare block, with no node made and no table
  // searched. Each name that is not empty adds 1; the numbers and some of the flags are added as
  // they were read.
  for (const prop_key* key : {&pk_activity_type, &pk_air_strike_defense_type, &pk_area_defense_type, &pk_courier_type,
                              &pk_demolitions_master_type, &pk_house_arrest_type}) {
    read_name(block, *key, name, sizeof name);
    sum += name[0] ? 1u : 0u;
  }
  const delivery_fields d = read_delivery(block);
  // Folded as unsigned words: two large numbers from a damaged block must not overflow the sum.
  sum += static_cast<uint32_t>(d.pair_number) + static_cast<uint32_t>(d.best_time) + d.flags + d.start_node;
  const dm_progress p = read_dm_progress(block);
  sum += static_cast<uint32_t>(p.best_time) + static_cast<uint32_t>(p.times_completed) + p.complete;
  return sum;
}

bool activity_node_classes_install() {
// A macro because each class needs its own pair of lambdas. They name the file's pools, which have
// static storage, so nothing is captured.
#define ACTIVITY_CLASS(info, pool, T, N)                                                   \
  level_object_class_register(                                                             \
      info, [] { return static_cast<object*>(pool.alloc()); }, [] { return pool.used(); }, \
      level_object_pool<T, N>::BYTES)
  // Registration runs in this order and stops at the first failure, so a false answer can leave
  // the earlier classes registered and the later ones not.
  return ACTIVITY_CLASS(SPAWN_INFO, g_spawns, object_activity_spawn, ACTIVITY_SPAWN_CAPACITY) &&
         ACTIVITY_CLASS(AIR_INFO, g_air, object_air_strike_defense_node, AIR_STRIKE_DEFENSE_NODE_CAPACITY) &&
         ACTIVITY_CLASS(AREA_INFO, g_area, object_area_defense_node, AREA_DEFENSE_NODE_CAPACITY) &&
         ACTIVITY_CLASS(COURIER_INFO, g_couriers, object_courier_end_point, COURIER_END_POINT_CAPACITY) &&
         ACTIVITY_CLASS(DELIVERY_INFO, g_deliveries, object_delivery_node, DELIVERY_NODE_CAPACITY) &&
         ACTIVITY_CLASS(DEMOLITIONS_INFO, g_demolitions, object_demolitions_master_node,
                        DEMOLITIONS_MASTER_NODE_CAPACITY) &&
         ACTIVITY_CLASS(HOUSE_INFO, g_houses, object_house_arrest_node, HOUSE_ARREST_NODE_CAPACITY);
#undef ACTIVITY_CLASS
}
