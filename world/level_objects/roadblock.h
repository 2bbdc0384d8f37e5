#pragma once
// The "object_roadblock_node" level object (type 30): a place on a road where the occupying army
// puts up a roadblock on demand: barricades and turrets across the road, guard posts behind the
// barricades and squads, laid out in a frame that follows the road and faces the approach. While
// it stands the road link is closed for the road search; the squads are ordered after the player
// once the player is past it; it is taken down again by distance or by the activities.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object.h"

struct roadblock_data;

constexpr uint8_t ROADBLOCK_NODE_TYPE = 30;
constexpr uint16_t ROADBLOCK_NODE_CAPACITY = 64;
constexpr int ROADBLOCK_SPAWNED_SQUADS_MAX = 8;
constexpr int ROADBLOCK_DEFERRED_REMOVALS_MAX = 64;
constexpr float ROADBLOCK_ROAD_RADIUS = 60.0f;

// roadblock_flags.
constexpr uint32_t ROADBLOCK_SPAWNED = 0x01;
constexpr uint32_t ROADBLOCK_AGAINST_ROAD = 0x02;
constexpr uint32_t ROADBLOCK_SQUADS_ORDERED = 0x04;

// Default orders of the squad spawn nodes: on foot, or staying in their vehicle.
constexpr int32_t ROADBLOCK_ORDERS_ON_FOOT = 1;
constexpr int32_t ROADBLOCK_ORDERS_IN_VEHICLE = 12;

struct roadblock_spawned_squad {
  uint8_t flags = 0;  // the entry's flags
  object_handle spawn_node = OBJECT_HANDLE_NONE;
  object_handle squad = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;
};

class object_roadblock_node : public object {
 public:
  const char* get_class_name() override { return "object_roadblock_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void on_destroy() override;
  void release() override;

  const roadblock_data* roadblock_info = nullptr;
  bool use_object_orient = false;
  object_handle road_handle = OBJECT_HANDLE_NONE;
  vector3 road_point;
  float road_param = -1.0f;
  vector3 road_dir;
  vector3 road_side;
  float road_width = 0.0f;
  roadblock_spawned_squad spawned_squads[ROADBLOCK_SPAWNED_SQUADS_MAX];
  int spawned_squad_count = 0;
  uint32_t roadblock_flags = 0;
};

object_roadblock_node* roadblock_node_from_object(object* o);
object_roadblock_node* roadblock_node_from_handle(object_handle handle);
// The node of that name (any case), null when none.
object_roadblock_node* roadblock_node_named(const char* name);

// The road nearest the node within 60 m, its point, direction, side and width; false when there
// is none, or the road has no direction or a negative width there.
bool roadblock_node_find_road(object_roadblock_node* node);
// Lays the roadblock out facing the approach point; false (nothing made) when its bounding box
// cannot be created.
bool roadblock_spawn(const vector3& approach, object_roadblock_node* node);
// "spawn_roadblock": true and nothing new for a node already spawned; else spawned against the
// local player's position.
bool roadblock_spawn_by_handle(object_handle handle);
void roadblock_despawn(object_roadblock_node* node);
// Once a frame from the gameplay-table hub: every spawned node's update, then the deferred
// removals. Nothing in a multiplayer game.
void roadblocks_update_pass();
void roadblock_node_update(object_roadblock_node* node);
// Orders the squads after the player once the player is past the roadblock; true when they were.
bool roadblock_order_squads(object_roadblock_node* node, object* player);
// Destroys the object unless the player might see it go: false (kept) within 20 m, true beyond
// 100 m, in between true only when it is not in the world or outside the camera's view. Without a
// local player true and nothing is destroyed.
bool object_remove_when_unseen(object* o);
// Every barricade dummy below a spawned node builds its barricade.
void roadblock_build_barricade_pieces(object_roadblock_node* node);
// The vehicle rail's clean-up: every node's dependents go; turrets made by turret spawn nodes and
// dynamic building movers go.
void roadblocks_destroy_all_dependents();
void roadblock_cleanup_flagged();

// The building movers waiting to be removed once unseen (tests).
int roadblock_deferred_removals();
void roadblock_deferred_removals_clear();
// Puts a mover on the deferred-removal list: a full list first drops movers that are gone; false
// (the mover stays in the world, with a warning) when there is still no room.
bool roadblock_defer_removal(object_handle mover);

// The reader without a world object (the zone-stream harness): 1 when the type is known.
uint32_t roadblock_node_block_check(const prop_block* block);

bool roadblock_node_class_install();
bool roadblock_console_register();
