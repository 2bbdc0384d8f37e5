/*
 * Keeps the table of vehicle spawn groups, creates squads with their vehicles and orders, and
 * forwards character, vehicle and placement questions to a replaceable table of hooks.
 * squad_tables_load clears the old data, then loads the squad definitions and the groups, whose
 * strings live in one shared pool. A spawn request goes through squad_get_or_spawn, which packs
 * the definition and group indices into a property block, creates the object and then tries to
 * give it a vehicle. The default hooks answer directly from the request or the group, so the spawn
 * functions work before other hooks are set.
 */
#include "world/level_objects/population.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <strings.h>

#include "app/table_check.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "world/alert_notes.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// The vehicle groups: names and vehicle types interned in one pool.
spawn_vehicle_group g_groups[SPAWN_VEHICLE_GROUPS_MAX];
int g_group_count = 0;
char g_string_block[2048];
string_pool g_strings;
bool g_strings_ready = false;

// Attaches the pool to its block on first use, so callers need no separate setup step. Use this
// accessor rather than g_strings, which has no storage until then.
string_pool& strings() {
  if (!g_strings_ready) {
    g_strings.attach(g_string_block, sizeof g_string_block, "Spawn Group strings");
    g_strings_ready = true;
  }
  return g_strings;
}

bool load_groups_file(const char* folder) {
  char path[512];
  // The folder is joined without a separator, so it has to bring its own trailing one.
  snprintf(path, sizeof path, "%s%s", folder, "spawn_vehicle_groups.xtbl");
  xml_node* table = nullptr;
  // A successful open that yields no table counts as a load with no groups, because the file is
  // optional. Only a failed open or an overfull list returns false.
  if (!xtbl_open_optional(path, &table)) return false;
  if (!table) return true;
  const int taken = spawn_vehicle_groups_load_from(table);
  xtbl_close(table);
  return taken >= 0;
}

}  // namespace

// ---- tables ----

int spawn_vehicle_groups_load_from(const xml_node* table) {
  // Entries are appended to those already in the list; it is not cleared here. The result counts
  // the entries added by this call, or is -1 when the list is full, in which case the groups added
  // before that point remain.
  int taken = 0;
  for (xml_node* e = xml_find_child(table, "Vehicle_Spawn_Group"); e;
       e = xml_find_next(table, e, "Vehicle_Spawn_Group")) {
    char name[64], type[64];
    if (!xtbl_read_string(name, sizeof name, e, "Name") || !xtbl_read_string(type, sizeof type, e, "Vehicle")) continue;
    if (g_group_count >= SPAWN_VEHICLE_GROUPS_MAX) {
      msg_set("Vehicle_Spawn_Group \"%s\" is skipped: the list holds %d", name, SPAWN_VEHICLE_GROUPS_MAX);
      return -1;
    }
    spawn_vehicle_group g;
    // The local buffers last for one iteration, so the group must point at the interned strings
    // instead. An entry whose strings could not be interned is skipped and not counted.
    g.name = strings().intern(name);
    g.vehicle_type = strings().intern(type);
    if (!g.name || !g.vehicle_type) continue;
    g_groups[g_group_count++] = g;
    ++taken;
  }
  return taken;
}

bool spawn_vehicle_groups_check_register() {
  return table_check_register("spawn_vehicle_groups.xtbl", [](const xml_node* table, const char* label) {
    table_problems problems{"vehicle spawn group table", label};
    table_require_field(table, "Vehicle_Spawn_Group", "Name", &problems);
    table_require_field(table, "Vehicle_Spawn_Group", "Vehicle", &problems);
    // The check runs the real loader, which writes behind the live groups. Putting the count back
    // hides those entries again and leaves the live ones as they were.
    const int count = g_group_count;
    const bool read = spawn_vehicle_groups_load_from(table) >= 0;
    g_group_count = count;  // the check keeps nothing
    return problems.report() && read;
  });
}

bool squad_tables_load(const char* folder) {
  // Clearing comes first because both loaders fill shared lists. If the definitions fail, the
  // groups are not tried and their list stays empty.
  squad_tables_clear();
  return squad_definitions_load(-1, folder) && load_groups_file(folder);
}

// The group count and the string pool must be reset together, since the names in g_groups point
// into the pool. Group pointers handed out earlier must not be used after this.
void squad_tables_clear() {
  squad_definitions_clear();
  g_group_count = 0;
  strings().reset();
}

// With duplicate names the first entry loaded wins. A null name finds nothing.
const spawn_vehicle_group* spawn_vehicle_group_find(const char* name) {
  for (int i = 0; name && i < g_group_count; ++i)
    if (level_object_same_name(g_groups[i].name, name)) return &g_groups[i];
  return nullptr;
}

// The inverse of spawn_vehicle_group_at. A null pointer, or one outside the loaded part of
// g_groups, gives -1, so a group built elsewhere has no index.
int spawn_vehicle_group_index(const spawn_vehicle_group* g) {
  return g && g >= g_groups && g < g_groups + g_group_count ? static_cast<int>(g - g_groups) : -1;
}

const spawn_vehicle_group* spawn_vehicle_group_at(int index) {
  return index >= 0 && index < g_group_count ? &g_groups[index] : nullptr;
}

// ---- squad spawn requests ----

object_squad* squad_get_or_spawn(const squad_definition* definition, const spawn_vehicle_group* group, int kind,
                                 const vector3& position, const matrix33& orientation, object_handle owner,
                                 int32_t map_icon_type) {
  const int index = squad_definition_pool_index(definition);
  if (index < 0) {
    msg_set("squad spawn: no definition");
    return nullptr;
  }
  world& w = world_main();
  const object* owner_object = object_from_handle(owner);
  const bool from_node = owner_object && owner_object->type == SQUAD_SPAWN_NODE_TYPE;
  prop_block block;
  // The writes are chained through ok, so the first failure skips the rest. From here on each way
  // out has to free the block.
  bool ok = prop_block_make_transform(position, &block, orientation, nullptr) &&
            level_object_write_i32(&block, pk_squad_def_index, index);
  // Only a spawn node is recorded in the block as the node; any other kind of owner reaches the
  // squad through s->owner below.
  if (ok && from_node) ok = level_object_write_i32(&block, pk_node_handle, static_cast<int32_t>(owner));
  if (ok && group) ok = level_object_write_i32(&block, pk_vehicle_ref, spawn_vehicle_group_index(group));
  // A negative icon type means none was given, and the property is then left out of the block.
  if (ok && map_icon_type >= 0) ok = level_object_write_i32(&block, pk_map_icon_type, map_icon_type);
  if (!ok) {
    prop_block_free(&block);
    return nullptr;
  }
  // The squad lives in its owner's zone (a convoy or a spawn node), else in the zone at the spot.
  world_zone* zone = owner != OBJECT_HANDLE_NONE ? zone_from_handle(owner, &w) : nullptr;
  // Also covers an owner whose zone could not be found, not just a missing owner.
  if (!zone) zone = zone_from_position(&w, position);
  object_squad* s =
      squad_from_object(object_create(&w, object_type_id("object_squad"), &block, zone, OBJECT_HANDLE_NONE));
  // Freed only after object_create has read it, and before the null test so that a failed creation
  // releases it too.
  prop_block_free(&block);
  if (!s) return nullptr;
  s->owner = owner;
  if (kind == SQUAD_KIND_CONVOY) s->convoy_flags |= SQUAD_CONVOY;
  // Comes after creation because it needs the squad's team and vehicle group. A squad left without
  // a vehicle is still returned.
  squad_vehicle_make_if_ready(s, position, orientation);
  return s;
}

const void* population_character_for_team(int32_t team, bool, int32_t* loadout) {
  int32_t none = -1;
  // The hook is always given a place to write the loadout, so callers that don't want it may pass
  // null.
  return squad_definition_hooks_get().character_for_team(team, loadout ? loadout : &none);
}

namespace {

// Returns 0 when at least one character was made and 2 when none was, so callers must look at
// created[] to learn which members exist.
int make_characters_at_once(character_spawn_request* request) {
  const squad_definition_hooks& hooks = squad_definition_hooks_get();
  bool any = false;
  for (int i = 0; i < request->count && i < CHARACTER_REQUEST_MAX; ++i) {
    // Set before the name lookup, so a member without a name is reported as not created instead of
    // keeping an old handle.
    request->created[i] = OBJECT_HANDLE_NONE;
    const char* name = hooks.character_name(request->characters[i]);
    if (!name) continue;
    // Members stand side by side, 1.5 m apart, across the request's forward direction.
    const float across = (static_cast<float>(i) - 0.5f * static_cast<float>(request->count - 1)) * 1.5f;
    const vector3 at = request->position + request->orientation.right * across;
    request->created[i] = squad_object_hooks_get().spawn_character(name, at, request->orientation);
    any = any || request->created[i] != OBJECT_HANDLE_NONE;
  }
  return any ? 0 : 2;
}

int make_vehicle_at_once(squad_vehicle_request* request) {
  // A type named in the request takes precedence over the group's own; with neither, the request
  // fails with 2.
  const char* type = request->vehicle_type ? request->vehicle_type
                     : request->group      ? request->group->vehicle_type
                                           : nullptr;
  if (!type) return 2;
  request->vehicle = level_area_hooks_get().vehicle_create(type, request->position, request->orientation);
  return request->vehicle == OBJECT_HANDLE_NONE ? 2 : 0;
}

const void* no_group_character(const char*) { return nullptr; }

const char* groups_own_vehicle(int32_t, const spawn_vehicle_group* group) {
  return group ? group->vehicle_type : nullptr;
}

// A group in the table holds a single vehicle type, so the default list has at most one entry. The
// capacity test comes before the write to out[0].
int groups_own_type(const spawn_vehicle_group* group, const char** out, int capacity) {
  if (!group || !group->vehicle_type || capacity < 1) return 0;
  out[0] = group->vehicle_type;
  return 1;
}

const char* groups_own_node_vehicle(const spawn_vehicle_group* group, bool, bool) {
  return group ? group->vehicle_type : nullptr;
}

bool node_types_in_memory(const object_squad_spawn_node*) { return true; }

// The default placement accepts the requested spot and orientation unchanged and always succeeds.
// The output is reset first, so nothing from an earlier call remains in its other fields.
bool placed_as_asked(int32_t, const vector3& requested, bool, squad_placement* out, const matrix33& orientation) {
  *out = squad_placement{};
  out->position = requested;
  out->orientation = orientation;
  return true;
}

// The initialisers are matched by position, so their order must follow the fields of
// population_spawn_hooks.
const population_spawn_hooks SPAWN_DEFAULTS = {
    make_characters_at_once, make_vehicle_at_once, character_spawn_group_find_by_character,
    no_group_character,      placed_as_asked,      groups_own_vehicle,
    node_types_in_memory,    groups_own_type,      groups_own_node_vehicle};
population_spawn_hooks g_spawn_hooks = SPAWN_DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(population_spawn_hooks, g_spawn_hooks, SPAWN_DEFAULTS);

// Returns the live table by reference, so a caller can replace single entries and leave the other
// defaults working. The reset below restores all of them.
population_spawn_hooks& population_spawn_hooks_get() { return g_spawn_hooks; }
void population_spawn_hooks_reset() { g_spawn_hooks = SPAWN_DEFAULTS; }

int character_spawn_request_run(character_spawn_request* request) {
  return g_spawn_hooks.character_request_run(request);
}
int squad_vehicle_request_run(squad_vehicle_request* request) { return g_spawn_hooks.vehicle_request_run(request); }

const char* squad_vehicle_type_for(int32_t team, const spawn_vehicle_group* group) {
  return group ? g_spawn_hooks.squad_vehicle_type(team, group) : nullptr;
}

int vehicle_group_types(const spawn_vehicle_group* group, const char** out, int capacity) {
  if (!group || !out || capacity < 1) return 0;
  const int n = g_spawn_hooks.vehicle_group_types(group, out, capacity);
  // Callers index the array up to this count, so a hook's answer is forced into 0 to capacity:
  // with a capacity of 4, an answer of 6 becomes 4 and -1 becomes 0.
  return n < 0 ? 0 : n > capacity ? capacity : n;
}

bool vehicle_group_has_type(const spawn_vehicle_group* group, const char* type) {
  // The array starts uninitialised, so only the first n entries may be read. A null type makes n
  // zero and the answer false.
  const char* types[VEHICLE_GROUP_TYPES_MAX];
  const int n = type ? vehicle_group_types(group, types, VEHICLE_GROUP_TYPES_MAX) : 0;
  for (int i = 0; i < n; ++i)
    if (types[i] && strcasecmp(types[i], type) == 0) return true;
  return false;
}

const char* vehicle_node_type_for(const spawn_vehicle_group* group, bool special, bool mission_running) {
  return group ? g_spawn_hooks.vehicle_node_type(group, special, mission_running) : nullptr;
}

void squad_vehicle_make_if_ready(object_squad* s, const vector3& position, const matrix33& orientation) {
  // A squad that already has a vehicle is left alone, so repeated calls do not make a second one.
  // When no type is known or the creation fails, the handle stays empty and a later call can try
  // again.
  if (!s || !s->vehicle_group || s->vehicle != OBJECT_HANDLE_NONE) return;
  const char* type = squad_vehicle_type_for(squad_get_team(s), s->vehicle_group);
  if (type) s->vehicle = level_area_hooks_get().vehicle_create(type, position, orientation);
}

const void* population_group_character(const char* group) {
  return group ? g_spawn_hooks.group_character(group) : nullptr;
}

bool reinforcement_position_find(int32_t team, const vector3& near, bool with_vehicle, vector3* out,
                                 matrix33* orientation) {
  squad_placement place;
  // The orientation is optional and works both ways: it is the wish passed to the hook and, on
  // success, receives the result. Without it a default matrix is passed. On failure neither output
  // is written.
  const matrix33 asked = orientation ? *orientation : matrix33{};
  if (!out || !g_spawn_hooks.placement_near_player(team, near, with_vehicle, &place, asked)) return false;
  *out = place.position;
  if (orientation) *orientation = place.orientation;
  return true;
}

bool character_spawn_group_find(const char* name, character_spawn_group* out) {
  *out = character_spawn_group{};
  // The output is reset before the name is tested, so it must not be null, and a failed lookup
  // cannot leave old values in it. Empty names do not reach the hook.
  return name && *name && g_spawn_hooks.character_group_find(name, out);
}

bool character_spawn_group_find_by_character(const char* name, character_spawn_group* out) {
  *out = character_spawn_group{};
  if (!name || !*name) return false;
  // Only the first eight letters are compared, ignoring case, so "hostages_bank" matches and
  // "Hostage" does not. A match sets just the hostage mark and leaves the character and team at
  // their defaults.
  if (strncasecmp(name, "Hostages", 8) == 0) {
    out->hostage = true;
    return true;
  }
  const squad_definition_hooks& hooks = squad_definition_hooks_get();
  out->character = hooks.character_find(name);
  if (!out->character) return false;
  out->team = hooks.character_team(out->character);
  return true;
}

void population_request_resources(const char*) {}
void population_prepare_team_vehicle_groups(int32_t) {}

int squad_spawn_request_run(squad_spawn_info* info) {
  object_squad* s = squad_get_or_spawn(info->definition, info->group, 0, info->position, info->orientation, info->node,
                                       info->map_icon_type);
  if (!s) return 2;
  // Flags are added with OR, so those the squad received during its creation are kept.
  s->squad_flags |= info->squad_flags;
  s->human_flags[0] |= info->human_flags0;
  info->squad = s->handle;
  info->vehicle = s->vehicle;
  // Preset to -1, which stays when no orders were asked for (a negative kind) or when they could
  // not be created. Neither case fails the request: the squad exists, so the result is still 0.
  info->orders_id = -1;
  if (info->orders.kind >= 0) {
    const int32_t id = orders_create(info->orders);
    if (id != -1) {
      s->orders = id;
      info->orders_id = id;
    }
  }
  return 0;
}

// ---- the alert level ----

int alert_level() { return world_alert_level_get(); }
