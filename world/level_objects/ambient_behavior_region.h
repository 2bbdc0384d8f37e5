#pragma once
// The "object_ambient_behavior_region" level object (type 24, pool 20): a sphere of `outer_radius`
// around its position inside which ambient pedestrians take the behaviour list it names. The list
// named by text is resolved to an index through the regions' hooks (-1 when none is named or
// known).

#include <cstdint>

#include "world/object.h"

class prop_block;

constexpr uint8_t AMBIENT_BEHAVIOR_REGION_TYPE = 24;
constexpr uint16_t AMBIENT_BEHAVIOR_REGION_CAPACITY = 20;

class object_ambient_behavior_region : public object {
 public:
  const char* get_class_name() override { return "object_ambient_behavior_region"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_NONE; }
  void release() override;

  float outer_radius = 0.0f;
  int32_t behavior = -1;
};

object_ambient_behavior_region* ambient_behavior_region_from_object(object* o);
// The behaviour list of the first region whose sphere holds the point, -1 when none does.
int ambient_behavior_region_at(const vector3& point);
// What a zone file's block holds before the world sees it (the keys and their sizes), as a sum.
uint32_t ambient_behavior_region_block_check(const prop_block* block);
bool ambient_behavior_region_class_install();
