#pragma once
// Convoys: "convoys.xtbl" (at most 20 definitions of up to 12 member squads with their roles,
// speeds and radio lines) and the "object_convoy" level object (type 12, pool 4), a column of
// squads driving a route built from a patrol and the road network. The per-frame pass keeps the
// column behind its lead squad, notices evading, and removes the convoy when it arrives or falls
// apart. The squads' AI asks the convoy for its next route point, its speed and whom to follow.

#include <cstdint>

#include "base/vector.h"
#include "world/object.h"

struct xml_node;
struct squad_definition;
struct spawn_vehicle_group;
class navpoint;

constexpr char CONVOY_TABLE_FILE[] = "convoys.xtbl";
constexpr uint8_t CONVOY_TYPE = 12;
constexpr uint16_t CONVOY_CAPACITY = 4;
constexpr int CONVOY_DEFINITIONS_MAX = 20;
constexpr int CONVOY_MEMBERS_MAX = 12;
constexpr int CONVOY_RADIO_LINES = 20;
constexpr int CONVOY_ROUTE_MAX = 512;
constexpr float CONVOY_ROAD_RADIUS = 60.0f;
constexpr float CONVOY_SPOT_SPACING = 20.0f;
constexpr float CONVOY_SPEED_MIN = 1.0f;
constexpr float CONVOY_SPEED_MAX = 30.0f;

// Member roles.
constexpr int CONVOY_ROLE_TARGET = 0;
constexpr int CONVOY_ROLE_DEFENDER = 1;
constexpr int CONVOY_ROLE_BREAK_AND_ATTACK = 2;
constexpr int CONVOY_ROLE_ON_FOOT_ESCORT = 3;

// Convoy types.
constexpr int CONVOY_CAPTURE = 0;
constexpr int CONVOY_DESTROY = 1;
constexpr int CONVOY_MISSION = 2;

// Convoy flags.
constexpr uint32_t CONVOY_SPAWNED = 0x1;
constexpr uint32_t CONVOY_EVADING = 0x2;

// Member flags.
constexpr uint8_t CONVOY_MEMBER_LEFT = 0x1;

struct convoy_member_definition {
  const squad_definition* squad = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;  // none for an on-foot escort
  int32_t role = CONVOY_ROLE_TARGET;
};

struct convoy_definition {
  const char* name = nullptr;
  convoy_member_definition members[CONVOY_MEMBERS_MAX];
  int32_t member_count = 0;
  int32_t difficulty = 0;
  int32_t tech_reward = 0;
  int32_t radio_lines[CONVOY_RADIO_LINES];
  int32_t type = -1;
  float normal_speed = CONVOY_SPEED_MIN;
  float evade_speed = CONVOY_SPEED_MIN;
  int32_t spawn_start_time = 0;
  int32_t spawn_end_time = 0;
};

// Loads "convoys.xtbl"; false with a reason when it cannot be read.
bool convoy_table_load();
// Reads the definitions of an open table (tests, the fuzz harness, the table check); the count kept.
int convoy_table_load_from(const xml_node* table);
void convoy_table_clear();
// Problems the last load reported (each a debug line; the last stays in the message buffer).
int convoy_table_problems();
// The data tool's check of "convoys.xtbl" (added once, from the world's registry).
bool convoy_table_check_register();
int convoy_definition_count();
// The definition at a table index; null outside the table.
const convoy_definition* convoy_definition_at(int index);
const convoy_definition* convoy_definition_find(const char* name);
int convoy_definition_index(const char* name);

struct convoy_member {
  const convoy_member_definition* definition = nullptr;
  object_handle squad = OBJECT_HANDLE_NONE;
  int32_t ride_with = -1;  // index of the member an on-foot escort rides with
  uint8_t flags = 0;
};

class object_convoy : public object {
 public:
  const char* get_class_name() override { return "object_convoy"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void detach_all() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void release() override;

  const convoy_definition* definition = nullptr;
  convoy_member members[CONVOY_MEMBERS_MAX];
  int32_t order_group = -1;
  uint32_t convoy_flags = 0;
  object_handle patrol = OBJECT_HANDLE_NONE;
  vector3 route[CONVOY_ROUTE_MAX];
  int32_t route_count = 0;
  vector3 route_first;
  vector3 route_last;
  int32_t route_index = 0;
};

object_convoy* convoy_from_object(object* o);
object_convoy* convoy_from_handle(object_handle handle);

// Builds the route from the patrol's navpoints over the road network; false when none results.
bool convoy_build_route(object_convoy* c);
// A convoy at the spawn object's navpoint with its orientation, its squads spawned; null (nothing
// left behind) when it cannot be made or spawned.
object_convoy* convoy_create_at(object* spawn, const convoy_definition* definition);
// Places the squads along the route; false when they cannot all be placed.
bool convoy_spawn_squads(object_convoy* c);
void convoys_update_pass();

object_convoy* convoy_find_by_squad(object_handle squad);
int convoy_member_role(object_handle squad);
bool convoy_member_in_convoy(object_handle squad);
object_handle convoy_member_ride_squad(object_handle squad);
int convoy_member_slot(object_handle squad);
object_handle convoy_lead_squad(const object_convoy* c);
object_handle convoy_target_squad(const object_convoy* c);
object_handle convoy_member_squad(const object_convoy* c, int index);
int32_t convoy_follow_orders_for(object_convoy* c, object_handle squad);
void convoy_member_left(object_handle squad, object_convoy* c);
bool convoy_next_point_close(object_convoy* c, const vector3& position, vector3* out);
bool convoy_next_point(object_convoy* c, const vector3& position, vector3* out);
float convoy_speed(const object_convoy* c);

// Console command "convoy_spawn NAME NAVPOINT" (added once).
bool convoy_console_register();

bool convoy_class_install();
