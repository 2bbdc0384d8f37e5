#pragma once
// The "object_bounding_box" level object (type 44): an oriented box placed in a zone. Boxes of the
// kind "GPS Target" mark destinations for the vehicle AI and the route finder; a dummy inside
// gives the exact point.

#include <cstdint>

#include "base/geometry.h"
#include "world/object.h"

constexpr uint8_t BOUNDING_BOX_TYPE = 44;
constexpr uint16_t BOUNDING_BOX_CAPACITY = 64;
constexpr int32_t BOUNDING_BOX_KIND_NONE = 0;
constexpr int32_t BOUNDING_BOX_KIND_GPS_TARGET = 1;

class object_bounding_box : public object {
 public:
  const char* get_class_name() override { return "object_bounding_box"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  bool is_dead() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  void release() override;

  bbox world_bounds;  // the local box turned by the orientation and moved to the position
  bbox local_bounds;  // "bb"
  int32_t kind = BOUNDING_BOX_KIND_NONE;
};

object_bounding_box* bounding_box_from_object(object* o);
object_bounding_box* bounding_box_from_handle(object_handle handle);

// For a "GPS Target" box, the position of its first child that is a dummy; false otherwise.
bool bounding_box_gps_point(object_bounding_box* box, vector3* out);
// The first "GPS Target" box (in the class list order) whose turned box holds the point; null
// when none does.
object_bounding_box* bounding_box_find_gps_target(const vector3& point);

// Level objects read from a zone (their handle's second-highest byte is 0xff) get the object
// flag 0x20.
void level_object_mark_zone_read(object* o);

// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t bounding_box_block_check(const prop_block* block);

bool bounding_box_class_install();
