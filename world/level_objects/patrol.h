#pragma once
// The "object_patrol" level object (type 14): a patrol route over "patrol" navpoints that starts at
// a given navpoint and may branch, loop or end. The route is never stored: it is walked from the
// start whenever it is needed; a follower carries its progress in a patrol_target and the branch
// navpoints remember the way they chose last.

#include <cstdint>

#include "world/object.h"

class navpoint;
class prop_block;

constexpr uint8_t PATROL_TYPE = 14;
constexpr uint16_t PATROL_CAPACITY = 72;
constexpr int PATROL_ROUTE_MAX = 512;
constexpr float PATROL_NEAR_SQUARED = 9.0f;  // 3 metres

// patrol_flags.
constexpr uint32_t PATROL_LOOPING = 0x01;
constexpr uint32_t PATROL_COURIER = 0x02;
constexpr uint32_t PATROL_OVERRIDE = 0x04;
constexpr uint32_t PATROL_PAUSED = 0x08;  // set by the scripts' pause, never stored
constexpr uint32_t PATROL_COMBAT_READY = 0x10;
constexpr uint32_t PATROL_NO_CHECK_IN = 0x20;
constexpr uint32_t PATROL_RAID = 0x40;
constexpr uint32_t PATROL_TRUCK = 0x80;

// patrol_target flags.
constexpr uint8_t PATROL_TARGET_BACKWARDS = 0x01;
constexpr uint8_t PATROL_TARGET_LAST = 0x02;

struct patrol_target {
  object_handle from = OBJECT_HANDLE_NONE;  // the patrol while the holder is on it
  object_handle to = OBJECT_HANDLE_NONE;    // the navpoint to go to
  uint8_t flags = 0;
};

struct patrol_route {
  navpoint* points[PATROL_ROUTE_MAX];
  int count = 0;
};

class object_patrol : public object {
 public:
  const char* get_class_name() override { return "object_patrol"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void detach_all() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void release() override;

  patrol_target home_target;
  uint32_t patrol_flags = PATROL_LOOPING;
};

object_patrol* patrol_from_object(object* o);
object_patrol* patrol_from_handle(object_handle handle);

// Walks the route from the start; true when it ended at a real end point.
bool patrol_build_route(navpoint* start, patrol_route* route);
bool patrol_build_route_from_start(const object_patrol* patrol, patrol_route* route);
navpoint* patrol_closest_route_point(const patrol_route* route, const vector3& point, bool with_closing_segment);
void patrol_join_target(const object_patrol* patrol, patrol_target* out, const vector3& point);
void patrol_advance(const object_patrol* patrol, patrol_target* out, const patrol_target& current,
                    const vector3& point);
bool patrol_final_target(const object_patrol* patrol, patrol_target* out);
bool patrol_last_point_position(const object_patrol* patrol, vector3* out);
bool patrol_target_position(const patrol_target& target, const object_patrol* patrol, vector3* out);
int patrol_target_stop_mode(const patrol_target& target, const object_patrol* patrol);
bool patrol_target_dont_follow_road(const patrol_target& target);
object* patrol_target_get_mover(const patrol_target& target);
void patrol_target_make(bool reversing, bool last, patrol_target* out, object_handle from, object_handle to);

// The start navpoint and the flags of a block; false without "patrol_start".
bool patrol_block_read(const prop_block* block, object_handle* start, uint32_t* flags);

bool patrol_class_install();
