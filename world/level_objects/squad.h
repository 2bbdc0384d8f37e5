#pragma once
// Squads as convoys and ambush regions use them: squad definitions, spawn vehicle groups, the
// squad object (type 11), the squad spawn node (type 29), squad orders, spawn reservations and the
// alert level.
//
// MINIMAL: the squads, spawn nodes, population and orders subsystems are not built. A squad is a
// record (definition, team, orders, vehicle, members, flags) that spawns its vehicle but no
// members; definitions and vehicle groups are small lists read from "squads.xtbl" and
// "spawn_vehicle_groups.xtbl"; orders are a small pool; reservations are always available and the
// alert level stays 0.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object.h"

struct xml_node;

constexpr uint8_t SQUAD_TYPE = 11;
constexpr uint16_t SQUAD_CAPACITY = 100;
constexpr uint8_t SQUAD_SPAWN_NODE_TYPE = 29;
constexpr uint16_t SQUAD_SPAWN_NODE_CAPACITY = 256;
constexpr int SQUAD_MEMBERS_MAX = 10;
constexpr int SQUAD_DEFINITIONS_MAX = 76;
constexpr int SPAWN_VEHICLE_GROUPS_MAX = 32;
constexpr int SQUAD_ORDERS_MAX = 128;

// squad_flags.
constexpr uint32_t SQUAD_VIRTUAL = 0x1;  // no members spawned
constexpr uint32_t SQUAD_CONVOY = 0x8;
constexpr uint32_t SQUAD_RELEASED = 0x2000;
constexpr uint32_t SQUAD_DESTROY_CONVOY = 0x40000;
constexpr uint32_t SQUAD_CONVOY_MEMBER = 0x200000;

// Squad kinds of squad_get_or_spawn.
constexpr int SQUAD_KIND_CONVOY = 5;

// Orders kinds.
constexpr int ORDERS_KIND_ATTACK = 2;
constexpr int ORDERS_KIND_FOLLOW = 7;

struct squad_definition {
  const char* name = nullptr;
  int32_t team = -1;
  int32_t member_count = 0;
};

struct spawn_vehicle_group {
  const char* name = nullptr;
  const char* vehicle_type = nullptr;  // the vehicles table's row the group spawns
};

// Loads the two stand-in tables from the data folder, or from `folder` (ending in '/') (a missing
// file loads none); false with a reason when one cannot be read. From an open table (tests and the fuzz harness): the
// records taken, -1 on a failure.
bool squad_tables_load(const char* folder = "");
int squad_definitions_load_from(const xml_node* table);
int spawn_vehicle_groups_load_from(const xml_node* table);
void squad_tables_clear();
const squad_definition* squad_definition_find(const char* name);
const spawn_vehicle_group* spawn_vehicle_group_find(const char* name);

// One orders record: kind, target (position and handle), team.
struct orders_info {
  int32_t kind = -1;
  vector3 target_position;
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t team = -1;
};
// A free orders record's id, -1 when the pool is full.
int32_t orders_alloc();
// Fills the record; false (the record untouched) for an id that names no live record or a kind
// outside 0..31.
bool orders_set_from_info(int32_t id, const orders_info& info);
void orders_free(int32_t id);
const orders_info* orders_get(int32_t id);

class object_squad : public object {
 public:
  const char* get_class_name() override { return "object_squad"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool is_dead() override { return dead; }
  void detach_all() override;
  void release() override;

  const squad_definition* definition = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;
  int32_t team_override = -1;
  int32_t orders = -1;           // default orders id
  int32_t override_orders = -1;  // current orders id
  object_handle vehicle = OBJECT_HANDLE_NONE;
  object_handle members[SQUAD_MEMBERS_MAX] = {};
  int32_t member_count = 0;
  object_handle leader = OBJECT_HANDLE_NONE;
  object_handle owner = OBJECT_HANDLE_NONE;  // the convoy or node that made it
  uint32_t squad_flags = SQUAD_VIRTUAL;
  bool members_despawned = false;  // lives on as a record without spawned members
  bool retained = false;
  bool dead = false;
  int32_t members_released = 0;  // squad_release_members calls (recorded)
  int32_t member_order_resets = 0;
};

object_squad* squad_from_object(object* o);
object_squad* squad_from_handle(object_handle handle);
// Whether the squad's members are despawned (it lives on as a record).
bool squad_members_despawned(const object_squad* s);
// The squad's team: its own, else its definition's.
int32_t squad_team(const object_squad* s);
// The live orders id of the squad (current, else default); -1 when none names a live record.
int32_t squad_orders_id(const object_squad* s);

// Spawns a squad of the definition with a vehicle of the group at the transform, owned by `owner`;
// null with a reason when it cannot.
object_squad* squad_get_or_spawn(const squad_definition* definition, const spawn_vehicle_group* group, int kind,
                                 const vector3& position, const matrix33& orientation, object_handle owner);
void squad_release_members(object_squad* s);
void squad_reset_member_orders(object_squad* s);
// Releases every squad order aimed at the object.
void squad_orders_release_for_object(object_handle referred);

class object_squad_spawn_node : public object {
 public:
  const char* get_class_name() override { return "object_squad_spawn_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void release() override;

  const squad_definition* definition = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;
  int32_t spawn_kind = 0;
  bool disabled = false;
  object_handle last_squad = OBJECT_HANDLE_NONE;
  int32_t default_orders_id = -1;  // "default_orders_id", -1 when absent
};

object_squad_spawn_node* squad_spawn_node_from_object(object* o);
// "Spawn now": a squad of the node's definition and group at the node; null with a reason.
object_squad* squad_spawn_node_spawn(object_squad_spawn_node* node);

// Spawn reservations of a group for a user (always available), and the alert level (0).
bool spawn_reservation_available(int group, int user);
bool spawn_reservation_make(int group, int user);
void spawn_reservations_clear_user(int user);
int alert_level();

bool squad_classes_install();
