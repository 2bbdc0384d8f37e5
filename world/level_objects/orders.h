#pragma once
// Squad orders: one pool of 128 records that squads, spawn nodes, roadblocks, convoys, ambushes
// and the AI refer to by a 32-bit orders id (the slot in the low 8 bits, a serial above; -1 none),
// looked up again at every use. A freed or reused record's old id stops resolving at once.
// Records nobody refers to are collected when the pool runs low. The per-frame maintenance and
// the target-building choice need higher folders and live in ai/campaign/orders_upkeep.h.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class object_squad;

constexpr int ORDERS_MAX = 128;
constexpr int SQUAD_ORDERS_MAX = ORDERS_MAX;
constexpr int ORDERS_TARGETS_MAX = 16;
constexpr int ORDERS_KIND_MAX = 18;
constexpr uint32_t ORDERS_SERIAL_END = 0xFFFFFF;  // serials run 1..0xFFFFFE

// Orders kinds.
constexpr int ORDERS_KIND_DEFAULT = 0;
constexpr int ORDERS_KIND_DEFEND = 1;
constexpr int ORDERS_KIND_ATTACK = 2;
constexpr int ORDERS_KIND_PATROL = 3;
constexpr int ORDERS_KIND_TANK = 4;
constexpr int ORDERS_KIND_CONVOY = 5;
constexpr int ORDERS_KIND_COURIER = 6;
constexpr int ORDERS_KIND_FOLLOW = 7;
constexpr int ORDERS_KIND_FODDER = 9;
constexpr int ORDERS_KIND_TERRORIZE = 10;
constexpr int ORDERS_KIND_WAIT = 11;
constexpr int ORDERS_KIND_ROADBLOCK = 12;
constexpr int ORDERS_KIND_TRAPPED = 13;
constexpr int ORDERS_KIND_TRAPPED_JAIL = 14;
constexpr int ORDERS_KIND_DRIVE_BY = 15;
constexpr int ORDERS_KIND_TIED_UP = 18;

// Flags byte. Bit 0: the squad object goes away with its orders when its last member leaves
// (clear: the squad stays and shows its icon).
constexpr uint8_t ORDERS_FLAG_NO_ICON = 0x1;
// The flags every new descriptor and squad spawn request copies: bit 0 on, bit 1 off.
extern uint8_t g_orders_default_flags;

// The descriptor orders are made from.
struct orders_info {
  int32_t kind = -1;
  int32_t team = -1;
  vector3 position;  // must not be the zero vector
  object_handle target = OBJECT_HANDLE_NONE;
  uint8_t flags = g_orders_default_flags;
};
void orders_info_init(orders_info* info);

// One pooled record. The target list is an inline array with a count, so a copied record never
// points into another.
struct orders {
  int32_t id = -1;
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t kind = -1;
  int32_t team = -1;
  uint8_t flags = 0;
  vector3 position;
  timestamp created;
  object_handle target_list[ORDERS_TARGETS_MAX] = {};
  int32_t target_count = 0;
};

// alloc + set_from_info; -1 when the pool is full after collecting or the descriptor is refused
// (no record left in use).
int32_t orders_create(const orders_info& info);
// A free record with a new id; collects unused records and tries once more when none is free.
orders* orders_alloc();
// False (record unchanged) for a kind outside 0..18, a zero position or a team outside 0..3.
bool orders_set_from_info(const orders_info& info, orders* o);
// The record of a current id; null for -1, a slot of 128 and above, or an id whose record was
// freed or reused.
orders* orders_from_id(int32_t id);
object* orders_get_target(const orders* o);
// Sets the position unless it is the zero vector.
void orders_set_position(orders* o, const vector3& position);
// Replaces the target list by the objects' handles, in order, keeping the first 16.
void orders_set_target_list(orders* o, object* const* objects, int count);
// The first squad whose first or second orders id is this record's.
object_squad* orders_squad(const orders* o);

// Frees the record (reset) and answers the next record of the in-use list, null at the end, so
// a walker may free as it goes.
orders* locked_pool_free_112(orders* o);
// Frees the record of a current id; nothing otherwise.
void orders_free_by_id(int32_t id);
// The in-use records in allocation order.
orders* orders_first();
orders* orders_next(orders* o);

void orders_drop_kind_5();
// Frees every record aimed at the object and lets the squads forget the ids.
void orders_drop_target(object_handle target);
// Frees team 1's attack and roadblock orders and lets every squad forget stale ids (the alert
// falling to green).
void orders_drop_alert_orders();
// Frees every record no squad refers to.
void orders_collect_unused();
// World load: serial back to 1, every record freed and reset.
void orders_world_reset();

int orders_used();
// The most records in use at once since start-up.
int orders_most_used();
// Test support: the serial the next id takes.
void orders_serial_force(uint32_t serial);
