#pragma once
// The "obj_light" level object (type 7): an omni or spot light placed in a zone, switched on by
// day, at night or both, with an optional clip box. It owns one renderer light for its whole life
// and shows or hides it from its per-frame update.

#include <cstdint>

#include "base/vector.h"
#include "world/object.h"

class rl_light;

constexpr uint8_t PLACED_LIGHT_TYPE = 7;
constexpr uint16_t PLACED_LIGHT_CAPACITY = 32;
constexpr float PLACED_LIGHT_ATTEN_END_MAX = 100.0f;

constexpr int32_t PLACED_LIGHT_OMNI = 0;
constexpr int32_t PLACED_LIGHT_SPOT = 2;  // 1 counts as a spot too

// light_flags.
constexpr uint32_t PLACED_LIGHT_DAYTIME = 0x1;
constexpr uint32_t PLACED_LIGHT_NIGHTTIME = 0x2;
constexpr uint32_t PLACED_LIGHT_USE_CLIPPING = 0x4;

class obj_light : public object {
 public:
  const char* get_class_name() override { return "obj_light"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void on_destroy() override;
  void release() override;

  int32_t light_type = PLACED_LIGHT_OMNI;
  uint32_t light_flags = PLACED_LIGHT_DAYTIME | PLACED_LIGHT_NIGHTTIME;
  vector3 fvec;  // the light's direction: the negated up row
  vector3 color;
  float hotspot = 0.0f;  // radians
  float falloff = 0.0f;  // radians: the hotspot plus the falloff size
  float atten_start = 0.0f;
  float atten_end = 0.0f;
  vector3 saved_color;
  rl_light* light = nullptr;
  bool hidden = false;  // the light's hidden bit as the scene was last told
  void* clip_mesh_instance = nullptr;
  uint32_t clip_mesh_hash = 0;           // name_crc of "clip_mesh", 0 none
  vector3 light_box_min, light_box_max;  // the light's box relative to its position
};

obj_light* placed_light_from_object(object* o);
obj_light* placed_light_from_handle(object_handle handle);

// Whether the rule shows the light at an hour: 06:00 to 17:59 with "daytime", else at night with
// "nighttime".
bool placed_light_should_show(uint32_t flags, int hour, bool night);
// Shows or hides the renderer light by the rule at the game clock; the scene is told only when the
// state changes.
void placed_light_update(obj_light* light);
// Every placed light's update (the world's object update).
void placed_lights_update_all();
// How many times the scene was told to show or hide a placed light (tests).
int placed_light_scene_changes();

// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t placed_light_block_check(const prop_block* block);

bool placed_light_class_install();
