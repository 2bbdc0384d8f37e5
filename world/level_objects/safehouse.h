#pragma once
// The "object_safehouse" level object (type 48, a pool of 64): a place of the player's side where
// the player hides, respawns and shops. Its area is the trigger regions hanging from it. While the
// player stands in one, hostile pursuers lose the player, the alert drops to the safehouse's
// floor, nearby hostile squads are released and a HUD message names the house. A safehouse may be
// disabled for several reasons at once; while it is, the spawn, action and upgrade nodes inside
// it are switched off and its map icon is hidden. Also here: the search for the player start that
// belongs to an object.

#include <cstdint>

#include "base/matrix.h"
#include "world/object.h"

class prop_block;

constexpr uint8_t SAFEHOUSE_TYPE = 48;
constexpr uint16_t SAFEHOUSE_CAPACITY = 64;
constexpr int SAFEHOUSE_VEHICLE_NODES = 4;
constexpr int SAFEHOUSE_MOVERS = 8;
constexpr int SAFEHOUSE_REGIONS = 8;
constexpr int32_t SAFEHOUSE_ICON_KIND = 38;
constexpr int SAFEHOUSE_METRICS_EVENT = 20;
constexpr float SAFEHOUSE_MESSAGE_SECONDS = 5.0f;
constexpr float SAFEHOUSE_MESSAGE_FADE = 0.1f;
constexpr int32_t SAFEHOUSE_RESPAWN_TIP_MS = 3000;
constexpr float SAFEHOUSE_RELEASE_RADIUS = 80.0f;
constexpr float PLAYER_START_SEARCH_RADIUS = 50.0f;

// Disable reasons (bit n for reason n).
constexpr int SAFEHOUSE_REASON_PROPERTY = 0;
constexpr int SAFEHOUSE_REASON_STREAMED = 2;  // cleared whenever the safehouse streams out

class object_safehouse : public object {
 public:
  const char* get_class_name() override { return "object_safehouse"; }
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_PROPERTIES; }
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void release() override;

  bool visible = false;
  uint32_t disable_reasons = 0;
  bool contents_pending = false;
  object_handle vehicle_nodes[SAFEHOUSE_VEHICLE_NODES] = {};
  int32_t vehicle_node_count = 0;
  object_handle movers[SAFEHOUSE_MOVERS] = {};
  int32_t mover_count = 0;
  object_handle regions[SAFEHOUSE_REGIONS] = {};
  int32_t region_count = 0;
  uint32_t name_id = 0;
  bool message_shown = false;
  int32_t message_id = -1;
  bool icon_shown = false;  // its map icon is on the map
};

object_safehouse* safehouse_from_object(object* o);
object_safehouse* safehouse_from_handle(object_handle handle);

// The handle of the safehouse the player is in (none when outside), and whether the player counts
// as hidden in one (the safehouse's alert floor is 0).
object_handle safehouse_current();
bool player_in_safehouse();
// Set by the respawn code when the player has just respawned at a safehouse; each pass clears it.
bool& safehouse_respawned();

// Once a frame after the physics step.
void safehouses_update_pass();
// The world-load reset of the globals.
void safehouses_world_load();

void safehouse_disable(object_safehouse* safehouse, int reason);
void safehouse_enable(int reason, object_safehouse* safehouse);
bool safehouse_is_usable(const object_safehouse* safehouse);
bool safehouse_contains_point(const vector3& point, const object_safehouse* safehouse);
// The nearest usable safehouse without disable reasons (horizontal distance), null when none.
object_safehouse* safehouse_nearest(const vector3& point);
// Among those, the nearest one in the point's district, else the nearest overall.
object_safehouse* safehouse_nearest_in_district(const vector3& point);
// The last safehouse whose position lies in zone grid cell 200 (column 12, row 8), or null.
object_safehouse* safehouse_in_cell_200();
// Re-creates the vehicles of its vehicle spawn nodes (after enabling and on entering).
void safehouse_respawn_vehicles(object_safehouse* safehouse);

// A "player_start" child of the object, else the first player start whose box meets the sphere
// of 50 m around the object: its transform, true. With none, the object's own transform, false.
bool player_start_find_near(const object* obj, vector3* position, matrix33* orientation);

// Reads a block's values without a world (the zone-stream harness): the disable reasons.
uint32_t safehouse_block_check(const prop_block* block);

bool safehouse_class_install();
