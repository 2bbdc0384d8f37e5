#include "world/level_objects/squad.h"

#include <cstdio>
#include <cstring>

#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info SQUAD_INFO = {"object_squad", SQUAD_TYPE, SQUAD_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info NODE_INFO = {"object_squad_spawn_node", SQUAD_SPAWN_NODE_TYPE,
                                               SQUAD_SPAWN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_squad, SQUAD_CAPACITY> g_squads("object_squad");
level_object_pool<object_squad_spawn_node, SQUAD_SPAWN_NODE_CAPACITY> g_nodes("object_squad_spawn_node");

object* squad_alloc() { return g_squads.alloc(); }
int squads_used() { return g_squads.used(); }
object* node_alloc() { return g_nodes.alloc(); }
int nodes_used() { return g_nodes.used(); }

// The stand-in tables: names and vehicle types interned in one pool.
squad_definition g_definitions[SQUAD_DEFINITIONS_MAX];
int g_definition_count = 0;
spawn_vehicle_group g_groups[SPAWN_VEHICLE_GROUPS_MAX];
int g_group_count = 0;
char g_string_block[4096];
string_pool g_strings;
bool g_strings_ready = false;

string_pool& strings() {
  if (!g_strings_ready) {
    g_strings.attach(g_string_block, sizeof g_string_block, "Squad Def String Pool");
    g_strings_ready = true;
  }
  return g_strings;
}

orders_info g_orders[SQUAD_ORDERS_MAX];
bool g_orders_used[SQUAD_ORDERS_MAX] = {};

// Reads the records of one element kind; `parse` fills one from its element (false skips it).
template <typename R, int N, typename F>
int load_rows(const xml_node* table, const char* element, R (&rows)[N], int* count, F&& parse) {
  int taken = 0;
  for (xml_node* e = xml_find_child(table, element); e; e = xml_find_next(table, e, element)) {
    char name[64];
    if (!xtbl_read_string(name, sizeof name, e, "Name")) continue;
    if (*count >= N) {
      msg_set("%s \"%s\" is skipped: the list holds %d", element, name, N);
      return -1;
    }
    R row{};
    row.name = strings().intern(name);
    if (!row.name || !parse(&row, e)) continue;
    rows[(*count)++] = row;
    ++taken;
  }
  return taken;
}

bool load_file(const char* folder, const char* file, int (*load)(const xml_node*)) {
  char path[512];
  snprintf(path, sizeof path, "%s%s", folder, file);
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return false;
  if (!table) return true;
  const int taken = load(table);
  xtbl_close(table);
  return taken >= 0;
}

template <typename F>
void each_of_type(uint8_t type, F&& f) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) f(w.objects[list.items[i]]);
}

}  // namespace

// ---- tables ----

int squad_definitions_load_from(const xml_node* table) {
  return load_rows(table, "Squad", g_definitions, &g_definition_count, [](squad_definition* d, const xml_node* e) {
    int32_t team = -1, members = 0;
    xtbl_try_read_int(&team, e, "team");
    xtbl_try_read_int(&members, e, "member_count");
    d->team = team >= 0 && team <= 3 ? team : -1;
    d->member_count = members < 0 ? 0 : (members > SQUAD_MEMBERS_MAX ? SQUAD_MEMBERS_MAX : members);
    return true;
  });
}

int spawn_vehicle_groups_load_from(const xml_node* table) {
  return load_rows(table, "Vehicle_Spawn_Group", g_groups, &g_group_count,
                   [](spawn_vehicle_group* g, const xml_node* e) {
                     char type[64];
                     if (!xtbl_read_string(type, sizeof type, e, "Vehicle")) return false;
                     g->vehicle_type = strings().intern(type);
                     return g->vehicle_type != nullptr;
                   });
}

bool squad_tables_load(const char* folder) {
  squad_tables_clear();
  return load_file(folder, "squads.xtbl", squad_definitions_load_from) &&
         load_file(folder, "spawn_vehicle_groups.xtbl", spawn_vehicle_groups_load_from);
}

void squad_tables_clear() {
  g_definition_count = g_group_count = 0;
  strings().reset();
}

const squad_definition* squad_definition_find(const char* name) {
  for (int i = 0; name && i < g_definition_count; ++i)
    if (level_object_same_name(g_definitions[i].name, name)) return &g_definitions[i];
  return nullptr;
}

const spawn_vehicle_group* spawn_vehicle_group_find(const char* name) {
  for (int i = 0; name && i < g_group_count; ++i)
    if (level_object_same_name(g_groups[i].name, name)) return &g_groups[i];
  return nullptr;
}

// ---- orders ----

int32_t orders_alloc() {
  for (int i = 0; i < SQUAD_ORDERS_MAX; ++i)
    if (!g_orders_used[i]) {
      g_orders_used[i] = true;
      g_orders[i] = orders_info{};
      return i;
    }
  return -1;
}

bool orders_set_from_info(int32_t id, const orders_info& info) {
  if (id < 0 || id >= SQUAD_ORDERS_MAX || !g_orders_used[id] || info.kind < 0 || info.kind > 31) return false;
  g_orders[id] = info;
  return true;
}

void orders_free(int32_t id) {
  if (id >= 0 && id < SQUAD_ORDERS_MAX) g_orders_used[id] = false;
}

const orders_info* orders_get(int32_t id) {
  return id >= 0 && id < SQUAD_ORDERS_MAX && g_orders_used[id] ? &g_orders[id] : nullptr;
}

// ---- squads ----

void object_squad::release() { g_squads.release(this); }
object_squad* squad_from_object(object* o) { return level_object_cast(o, g_squads, SQUAD_TYPE); }
object_squad* squad_from_handle(object_handle handle) { return squad_from_object(object_from_handle(handle)); }

bool object_squad::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return level_object_write_string(block, pk_squad_def, definition ? definition->name : "");
  char name[64] = "";
  level_object_read_string(block, pk_squad_def, name, sizeof name);
  definition = squad_definition_find(name);
  if (!definition) {
    msg_set("squad 0x%08x: no squad definition \"%s\"", handle, name);
    return false;
  }
  return true;
}

void object_squad::detach_all() {
  orders_free(override_orders);
  orders_free(orders);
  override_orders = orders = -1;
  object::detach_all();
}

bool squad_members_despawned(const object_squad* s) { return s && s->members_despawned; }

int32_t squad_team(const object_squad* s) {
  if (!s) return -1;
  if (s->team_override >= 0) return s->team_override;
  return s->definition ? s->definition->team : -1;
}

int32_t squad_orders_id(const object_squad* s) {
  if (!s) return -1;
  if (orders_get(s->override_orders)) return s->override_orders;
  return orders_get(s->orders) ? s->orders : -1;
}

object_squad* squad_get_or_spawn(const squad_definition* definition, const spawn_vehicle_group* group, int kind,
                                 const vector3& position, const matrix33& orientation, object_handle owner) {
  if (!definition) {
    msg_set("squad spawn: no definition");
    return nullptr;
  }
  prop_block block;
  if (!prop_block_make_transform(position, &block, orientation, nullptr) ||
      !prop_block_add_string(definition->name, &block, pk_squad_def))
    return nullptr;
  world& w = world_main();
  // The squad lives in its owner's zone (a convoy or a spawn node), else in the zone at the spot.
  world_zone* zone = owner != OBJECT_HANDLE_NONE ? zone_from_handle(owner, &w) : nullptr;
  if (!zone) zone = zone_from_position(&w, position);
  object_squad* s =
      squad_from_object(object_create(&w, object_type_id("object_squad"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!s) return nullptr;
  s->vehicle_group = group;
  s->owner = owner;
  if (kind == SQUAD_KIND_CONVOY) s->squad_flags |= SQUAD_CONVOY;
  // MINIMAL: the population system spawns no members: the squad gets its group's vehicle only.
  if (group) {
    s->vehicle = level_area_hooks_get().vehicle_create(group->vehicle_type, position, orientation);
  }
  return s;
}

void squad_release_members(object_squad* s) {
  if (!s) return;
  s->squad_flags |= SQUAD_RELEASED;
  ++s->members_released;
}

void squad_reset_member_orders(object_squad* s) {
  if (s) ++s->member_order_resets;
}

void squad_orders_release_for_object(object_handle referred) {
  each_of_type(SQUAD_TYPE, [&](object* o) {
    object_squad* s = squad_from_object(o);
    if (!s) return;
    const orders_info* current = orders_get(s->override_orders);
    if (current && current->target == referred) {
      orders_free(s->override_orders);
      s->override_orders = -1;
    }
  });
}

// ---- spawn nodes ----

void object_squad_spawn_node::release() { g_nodes.release(this); }
object_squad_spawn_node* squad_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_nodes, SQUAD_SPAWN_NODE_TYPE);
}

bool object_squad_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return level_object_write_string(block, pk_squad_def, definition ? definition->name : "");
  char name[64] = "";
  level_object_read_string(block, pk_squad_def, name, sizeof name);
  definition = squad_definition_find(name);
  if (!definition) {
    msg_set("squad spawn node 0x%08x: no squad definition \"%s\"", handle, name);
    return false;
  }
  bool with_vehicle = false;
  level_object_read_bool(block, pk_squad_vehicle, &with_vehicle);
  char type[64] = "";
  vehicle_group = with_vehicle && level_object_read_string(block, pk_vehicle_type, type, sizeof type)
                      ? spawn_vehicle_group_find(type)
                      : nullptr;
  // MINIMAL: the spawn kinds are the squad spawn nodes' own; here a node's kind is its squad's team.
  spawn_kind = definition->team < 0 ? 0 : definition->team;
  last_squad = OBJECT_HANDLE_NONE;
  default_orders_id = -1;
  level_object_read_i32(block, pk_default_orders_id, &default_orders_id);
  return true;
}

object_squad* squad_spawn_node_spawn(object_squad_spawn_node* node) {
  if (!node || node->disabled) return nullptr;
  object_squad* s =
      squad_get_or_spawn(node->definition, node->vehicle_group, 0, node->position, node->orientation, node->handle);
  if (!s) return nullptr;
  node->last_squad = s->handle;
  // MINIMAL: the node's default orders (kind 0 at the node) stand in for the orders it derives.
  s->orders = orders_alloc();
  orders_info info;
  info.kind = 0;
  info.target = node->handle;
  info.target_position = node->position;
  info.team = squad_team(s);
  if (!orders_set_from_info(s->orders, info)) {
    orders_free(s->orders);
    s->orders = -1;
  }
  return s;
}

// ---- reservations and the alert level ----

bool spawn_reservation_available(int, int) { return true; }
bool spawn_reservation_make(int, int) { return true; }
void spawn_reservations_clear_user(int) {}
int alert_level() { return 0; }

bool squad_classes_install() {
  return level_object_class_register(SQUAD_INFO, squad_alloc, squads_used,
                                     level_object_pool<object_squad, SQUAD_CAPACITY>::BYTES) &&
         level_object_class_register(NODE_INFO, node_alloc, nodes_used,
                                     level_object_pool<object_squad_spawn_node, SQUAD_SPAWN_NODE_CAPACITY>::BYTES);
}
