#pragma once
// The "trigger_region" level object (type 20, a pool of 106): a box or a sphere placed in a zone
// file (or made by a script). Once a frame after the physics step the pass tests every human
// against every enabled region and raises script event 20 when one enters and 21 when one leaves,
// judging "before" by the human's previous position against the region's previous position. A
// "kill human" region kills whoever enters (a cliff), or blows them up (a minefield). Safehouses
// use their trigger regions as their area.

#include <cstdint>

#include "base/geometry.h"
#include "world/object.h"

class prop_block;

constexpr uint8_t TRIGGER_REGION_TYPE = 20;
constexpr uint16_t TRIGGER_REGION_CAPACITY = 106;

constexpr int32_t TRIGGER_SHAPE_BOX = 0;
constexpr int32_t TRIGGER_SHAPE_SPHERE = 1;
constexpr int32_t TRIGGER_REGION_DEFAULT = 0;
constexpr int32_t TRIGGER_REGION_KILL_HUMAN = 1;
constexpr int32_t TRIGGER_KILL_CLIFF = 0;
constexpr int32_t TRIGGER_KILL_MINE = 1;

// trigger_flags.
constexpr uint32_t TRIGGER_NOT_IN_MISSION = 0x1;
constexpr uint32_t TRIGGER_NOT_IN_ACTIVITY = 0x2;

class trigger_region : public object {
 public:
  const char* get_class_name() override { return "trigger_region"; }
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_PROPERTIES; }
  void on_destroy() override {}
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  void release() override;

  int32_t shape = TRIGGER_SHAPE_BOX;
  bbox local_box{};
  float radius = 0.0f;
  bbox region_box{};  // the local box turned and moved into the world
  bool enabled = true;
  int32_t region_type = TRIGGER_REGION_DEFAULT;
  int32_t kill_type = TRIGGER_KILL_CLIFF;
  uint32_t trigger_flags = 0;
  vector3 previous_position;  // the position at the end of the previous pass
};

trigger_region* trigger_region_from_object(object* o);
trigger_region* trigger_region_from_handle(object_handle handle);

// Whether the region takes part: it is enabled, and not switched off by its flags (off during
// missions while a mission runs, off during activities while a modal activity is active).
bool trigger_region_is_on(const trigger_region* region);
// Whether the point lies in the region at its position: within the radius of a sphere, in the box
// placed by the position and orientation; false for any other shape.
bool trigger_region_contains_point(const trigger_region* region, const vector3& point);

// The per-frame pass after the physics step.
void trigger_regions_update_pass();
// Start-up: the explosion row "mine_killzone" of the mine regions.
void trigger_regions_startup();

// Reads a block's values without a world (the zone-stream harness): the shape, -1 when refused.
int trigger_region_block_check(const prop_block* block);

bool trigger_region_class_install();
