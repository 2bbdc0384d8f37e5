#pragma once
// The "vururedo_ambush_region" level object (type 21, pool 25): an oriented box with squad spawn
// nodes hanging from it. When the local player walks in it raises script event 20 and may trigger
// an ambush (some of its squads spawned and ordered against the player, or against each other in
// a region of mixed kinds); walking out raises event 21; the ambush ends when its squads are gone
// or the player is 400 m away.

#include <cstdint>

#include "base/geometry.h"
#include "base/timestamp.h"
#include "world/object.h"

class prop_block;

class object_squad;
class object_squad_spawn_node;

constexpr uint8_t AMBUSH_REGION_TYPE = 21;
constexpr uint16_t AMBUSH_REGION_CAPACITY = 25;
constexpr int AMBUSH_NODES_MAX = 15;
constexpr float AMBUSH_END_DISTANCE_SQUARED = 160000.0f;  // 400 m
constexpr float AMBUSH_VOICE_DISTANCE = 75.0f;
constexpr int AMBUSH_VOICE_KIND = 128;
constexpr int AMBUSH_RESERVATION_GROUP = 16;

// ambush_flags.
constexpr uint32_t AMBUSH_ENABLED = 0x01;
constexpr uint32_t AMBUSH_RUNNING = 0x02;
constexpr uint32_t AMBUSH_HAS_KIND3 = 0x04;
constexpr uint32_t AMBUSH_HAS_KIND1 = 0x08;
constexpr uint32_t AMBUSH_HAS_KIND0 = 0x10;
constexpr uint32_t AMBUSH_SCANNED = 0x20;
constexpr uint32_t AMBUSH_MIXED = 0x40;
constexpr uint32_t AMBUSH_END_REQUESTED = 0x80;

class vururedo_ambush_region : public object {
 public:
  const char* get_class_name() override { return "vururedo_ambush_region"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  void release() override;

  bbox world_box;
  bbox local_box;
  float reserved = 0.0f;
  float night_trigger_prob = 0.0f;
  float day_trigger_prob = 0.0f;
  int32_t min_ambush_squads = 0;
  int32_t max_ambush_squads = 0;
  object_handle spawn_node_kind1 = OBJECT_HANDLE_NONE;
  object_handle spawn_node_kind3 = OBJECT_HANDLE_NONE;
  object_handle spawn_node_kind0 = OBJECT_HANDLE_NONE;
  object_handle squad_kind1 = OBJECT_HANDLE_NONE;
  object_handle squad_kind3 = OBJECT_HANDLE_NONE;
  object_handle squad_kind0 = OBJECT_HANDLE_NONE;
  bool day_at_load = true;
  vector3 last_position;
  // Where the local player stood at the previous pass (the box test's "before"); none at load.
  vector3 last_player_position;
  bool player_seen = false;
  timestamp update_timer;
  uint32_t ambush_flags = AMBUSH_ENABLED;
};

vururedo_ambush_region* ambush_region_from_object(object* o);

// Night for the ambush: ((hour - 6) mod 24) in 16..19 (hours 22 to 1).
bool ambush_is_night(int hour);
void ambush_regions_update_pass();
void ambush_region_trigger(vururedo_ambush_region* region);
void ambush_region_update_squads(vururedo_ambush_region* region);
bool ambush_region_order_squad(vururedo_ambush_region* region, object_squad* squad);
void ambush_region_play_voice(object_squad_spawn_node* node);

// The region's properties a block holds (their count), without a world.
int ambush_region_block_check(const prop_block* block);

bool ambush_region_class_install();
