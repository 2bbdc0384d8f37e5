#pragma once
// Squads: `object_squad` (type 11, a pool of 100), a group of up to ten non-player characters that
// share a team, one set of orders, an optional vehicle and a map icon. A virtual squad (bit 0) has
// no members and travels alone; a spawned one holds its members (squad_life.h moves between the
// two). Definitions are the rows of "squads.xtbl" (squad_definitions.h); orders, vehicle groups
// and the squad spawn node are the population's (population.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/object.h"

constexpr uint8_t SQUAD_TYPE = 11;
constexpr uint16_t SQUAD_CAPACITY = 100;
constexpr int SQUAD_MEMBERS_MAX = SQUAD_DEFINITION_MEMBERS_MAX;
constexpr int SQUAD_ROAD_PATH_MAX = 32;

// squad_flags.
constexpr uint32_t SQUAD_VIRTUAL = 1u << 0;           // no members spawned
constexpr uint32_t SQUAD_IN_RANGE = 1u << 1;          // within the player's population range
constexpr uint32_t SQUAD_OUT_OF_RANGE = 1u << 2;      // outside it
constexpr uint32_t SQUAD_SPAWN_DEMANDED = 1u << 3;    // a forced spawn
constexpr uint32_t SQUAD_ALLY_LEADER_LOST = 1u << 4;  // the leader was lost
constexpr uint32_t SQUAD_VEHICLE_FLAG0 = 1u << 5;     // copied into the vehicle's flag bit 0
constexpr uint32_t SQUAD_VEHICLE_REQUEST_KEEP = 1u << 7;
constexpr uint32_t SQUAD_NO_REASSIGNMENT = 1u << 8;
constexpr uint32_t SQUAD_PLAYER_ALLY = 1u << 9;
constexpr uint32_t SQUAD_ALWAYS_BOARD = 1u << 10;
constexpr uint32_t SQUAD_PRIORITY_TARGET = 1u << 11;
constexpr uint32_t SQUAD_SAVED_DAMAGE = 1u << 12;
constexpr uint32_t SQUAD_RELEASED = 1u << 13;
constexpr uint32_t SQUAD_ICON_MODE_1 = 1u << 14;
constexpr uint32_t SQUAD_ICON_MODE_2 = 1u << 15;
constexpr uint32_t SQUAD_NOT_PLACED = 1u << 16;  // not yet spawned: does not travel
constexpr uint32_t SQUAD_AIR = 1u << 17;
constexpr uint32_t SQUAD_CHARACTER_CHOICE = 1u << 18;
constexpr uint32_t SQUAD_VEHICLE_REQUEST_11 = 1u << 19;
constexpr uint32_t SQUAD_NODE_HIGH_TAG = 1u << 20;
constexpr uint32_t SQUAD_NO_NODE = 1u << 21;
constexpr uint32_t SQUAD_MISSION = 1u << 22;
constexpr uint32_t SQUAD_HANDS_OFF_RAID = 1u << 23;
constexpr uint32_t SQUAD_STAY_NEAR_PLAYER = 1u << 24;  // stays spawned while a member is within 60 m

// The convoys' own bookkeeping of the squads they hold (convoy_flags, not squad_flags).
constexpr uint32_t SQUAD_CONVOY = 0x1;
constexpr uint32_t SQUAD_DESTROY_CONVOY = 0x2;
constexpr uint32_t SQUAD_CONVOY_MEMBER = 0x4;

// Squad kinds of squad_get_or_spawn.
constexpr int SQUAD_KIND_CONVOY = 5;

class object_squad : public object {
 public:
  const char* get_class_name() override { return "object_squad"; }
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  bool is_dead() override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_NONE; }
  void detach_all() override;
  void on_destroy() override;
  void release() override;

  int32_t spawn_status = 0;  // 0..6 spawns and despawns; 7 failed, 8 a member missing
  object_handle members[SQUAD_MEMBERS_MAX] = {};
  int32_t member_count = 0;
  uint32_t npc_flags[3] = {};
  uint32_t human_flags[4] = {};
  uint32_t vehicle_flags[2] = {};
  uint32_t rejoin[2] = {};
  const spawn_vehicle_group* vehicle_group = nullptr;
  object_handle vehicle = OBJECT_HANDLE_NONE;
  timestamp retry_time;
  object_handle patrol_route = OBJECT_HANDLE_NONE;  // the patrol the link belongs to
  object_handle patrol_point = OBJECT_HANDLE_NONE;  // the navpoint last used
  uint8_t patrol_link_flags = 0;                    // the way along the patrol
  int32_t objective_row = -1;
  int32_t map_icon_type = -1;
  object_handle node_handle = OBJECT_HANDLE_NONE;
  const squad_definition* definition = nullptr;
  int32_t orders = -1;           // default orders id
  int32_t override_orders = -1;  // orders that replace the default ones for a while
  uint32_t squad_flags = 0;
  vector3 velocity;
  int32_t saved_damage[5] = {};  // the vehicle's hit-point record while it is despawned
  vector3 road_path[SQUAD_ROAD_PATH_MAX];
  int32_t road_path_count = 0;  // 0: no road path
  int32_t team_override = -1;
  float vehicle_hp_mult = 1.0f;
  object_handle leader = OBJECT_HANDLE_NONE;

  // The convoy or spawn node that made it (F-20's convoys read it) and the convoys' bookkeeping.
  object_handle owner = OBJECT_HANDLE_NONE;
  uint32_t convoy_flags = 0;
  bool retained = false;
  int32_t members_released = 0;     // squad_release_members calls that released
  bool relocation_pending = false;  // given a new place its members have not been moved to yet
  int32_t member_order_resets = 0;
};

// The squad's properties as a zone file or a spawner gives them (absent keys keep the defaults).
struct squad_block {
  uint32_t squad_flags = 0;
  uint32_t node_handle = OBJECT_HANDLE_NONE;
  int32_t orders = -1;
  uint32_t npc_flags[3] = {};
  uint32_t human_flags[4] = {};
  uint32_t vehicle_flags[2] = {};
  float vehicle_hp_mult = 1.0f;
  int32_t spawn_status = 0;
  int32_t definition_index = -1;
  bool has_squad_vehicle = false;  // "squad_vehicle" is present
  bool squad_vehicle = false;
  int32_t vehicle_ref = -1;  // a vehicle group's index
  char vehicle_type[64] = "";
  int32_t map_icon_type = -1;
};
squad_block squad_block_read(const prop_block* block);
// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t squad_block_check(const prop_block* block);

object_squad* squad_from_object(object* o);
object_squad* squad_from_handle(object_handle handle);
// Whether the squad spawned before and is virtual again (it lives on as a record).
bool squad_members_despawned(const object_squad* s);
// is_dead: never while virtual; else when no enrolled member lives (or none is enrolled).
bool squad_is_dead(const object_squad* s);

// ---- queries ----
const orders* squad_get_orders(const object_squad* s);
const orders* squad_orders_record(const object_squad* s);
int32_t squad_get_orders_id(const object_squad* s);
int32_t squad_orders_kind(const object_squad* s);  // -1 without orders
int32_t squad_get_team(const object_squad* s);
object* squad_get_vehicle(const object_squad* s);
object_handle squad_get_leader(object_squad* s);
object_handle squad_elect_leader(object_squad* s);
bool squad_has_member(const object_squad* s, object_handle character);
object_handle squad_get_owning_player(const object_squad* s);
object* squad_get_patrol(const object_squad* s);
object* squad_get_convoy(const object_squad* s);
bool squad_accepts_orders(object_squad* s);
bool squad_orders_finished(const object_squad* s);
// The first squad of the world's squad list whose assigned vehicle is that one; null for none.
object_squad* squad_find_by_vehicle(object_handle vehicle);
// The npc's squad (its AI record's squad handle) is an ally squad of the local player.
bool npc_in_player_ally_squad(object_handle character);
// The old names of the convoys and ambushes.
inline int32_t squad_team(const object_squad* s) { return squad_get_team(s); }
inline int32_t squad_orders_id(const object_squad* s) { return squad_get_orders_id(s); }

// ---- changes ----
bool squad_add_member(object_squad* s, object_handle character);
void squad_remove_member(object_squad* s, object_handle character);
void squad_member_lost(object_squad* s, object_handle character);
// Tells the scripts the squad reached a patrol node: the squad, the node, and the node's object as
// the record's pointer.
void squad_raise_patrol_node_reached(const object_squad* s, object_handle node);
void squad_set_default_orders(object_squad* s, int32_t id);
bool squad_set_override_orders(object_squad* s, int32_t* old_id, int32_t id, bool replace);
bool squad_clear_override_orders(object_squad* s, int32_t* old_id);
void squad_drop_orders(object_squad* s, int32_t id);
void squad_validate_orders(object_squad* s);
void squad_reset_member_orders(object_squad* s);
bool squad_release_members(object_squad* s, int kind = 0, object_handle object = OBJECT_HANDLE_NONE, bool drop = false);
void squad_request_member_replan(object_squad* s);
void squad_set_team(object_squad* s, int32_t team);
void squad_set_priority_target(object_squad* s, bool on);
void squad_assign_vehicle(object_squad* s, object_handle vehicle);
void squad_clear_vehicle(object_squad* s, bool drop_group);
// Map-icon mode 1, the sticky icon (the first mode bit, which objective icons carry too); mode 0 is
// the plain icon and 2 adds the second mode bit.
constexpr int SQUAD_MAP_ICON_STICKY = 1;
void squad_set_map_icon(object_squad* s, int32_t kind, int mode);
void squad_set_objective_icon(object_squad* s, int32_t row, int32_t kind);
void squad_remove_member_icons(object_squad* s);
void squad_remove_objective_icons(object_squad* s);
// Shows the squad's icon (map or objective) on one object.
void squad_show_icon(const object_squad* s, object_handle on);
void squad_destroy_with_vehicle(object_squad* s);
// Destroys the squad's vehicle when nobody needs it any more (the squad's destruction).
void squad_abandon_vehicle(object_squad* s);
// Destroys the squad object.
void squad_destroy(object_squad* s);

// Each squad in the world, in list order; `f` may destroy the squad it is given.
template <typename F>
void squads_each(F&& f);
int squads_collect(object_handle* out, int capacity);

bool squad_classes_install();

template <typename F>
void squads_each(F&& f) {
  object_handle list[SQUAD_CAPACITY];
  const int n = squads_collect(list, SQUAD_CAPACITY);
  for (int i = 0; i < n; ++i)
    if (object_squad* s = squad_from_handle(list[i])) f(s);
}
