#pragma once
// The "object_spawn_region" level object (type 23, a pool of 32): a box placed in a zone file
// that tells the population and the activities what they may spawn inside it (characters,
// vehicles or both) and of which team. The region spawns nothing itself; spawners ask
// spawn_region_accepts. Regions exist only as high-tag objects.

#include <cstdint>

#include "base/geometry.h"
#include "world/object.h"

class prop_block;

constexpr uint8_t SPAWN_REGION_TYPE = 23;
constexpr uint16_t SPAWN_REGION_CAPACITY = 32;

// region_flags.
constexpr uint8_t SPAWN_REGION_DISABLED = 0x1;
constexpr uint8_t SPAWN_REGION_NPC_ONLY = 0x2;
constexpr uint8_t SPAWN_REGION_VEHICLE_ONLY = 0x4;

class object_spawn_region : public object {
 public:
  const char* get_class_name() override { return "object_spawn_region"; }
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  void on_parent_event(int event) override;
  void release() override;

  bbox local_box{};
  bbox region_box{};  // the local box turned and moved into the world
  int32_t team = -1;  // -1: any team
  uint8_t region_flags = 0;
};

object_spawn_region* spawn_region_from_object(object* o);
object_spawn_region* spawn_region_from_handle(object_handle handle);

// Whether the spawner may put a character (vehicle false) or a vehicle of the team in the region.
bool spawn_region_accepts(const object_spawn_region* region, int32_t team, bool vehicle);
// The region's team for object_get_team (-1 any).
int32_t spawn_region_team(const object* o);

// Reads a block's box, flags and team without a world (the zone-stream harness): the flags byte,
// -1 when a value is refused.
int spawn_region_block_check(const prop_block* block);

bool spawn_region_class_install();
