#pragma once
// Flat terrain at a height over the test zone's cell (7, 7): x from -511 to 0, z from 0 to 511,
// so that `terrain_height_at` answers there. The body is the zone cell's terrain until it goes.

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/zone_physics.h"

struct flat_test_terrain {
  explicit flat_test_terrain(float height = 0.0f) {
    kit_height_field_info field;
    field.width = field.depth = 8;
    field.heights = heights;
    field.scale = {73.0f, 1.0f, 73.0f};
    kit_body_info info;
    info.shape = kit_shape_create_height_field(field);
    info.position = {-511.0f, height, 0.0f};
    info.motion_type = KIT_MOTION_FIXED;
    body = kit_body_create(info);
    kit_shape_remove_reference(info.shape);
    zone_terrain_body_set(7, 7, body);
  }
  ~flat_test_terrain() {
    zone_terrain_body_set(7, 7, BODY_NONE);
    kit_object_remove_reference(body);
  }
  flat_test_terrain(const flat_test_terrain&) = delete;
  flat_test_terrain& operator=(const flat_test_terrain&) = delete;

  float heights[64] = {};
  kit_object_id body = KIT_NO_OBJECT;
};
