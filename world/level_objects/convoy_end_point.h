#pragma once
// The "object_convoy_end_point" level object (type 13, pool 16): a placed destination of a convoy
// type, with its activity progress and home district.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object.h"

struct convoy_definition;

constexpr uint8_t CONVOY_END_POINT_TYPE = 13;
constexpr uint16_t CONVOY_END_POINT_CAPACITY = 16;

constexpr uint32_t CONVOY_END_ACTIVITY_COMPLETED = 0x1;
constexpr uint32_t CONVOY_END_DISABLED = 0x2;
constexpr uint32_t CONVOY_END_SUSPENDED = 0x4;

class object_convoy_end_point : public object {
 public:
  const char* get_class_name() override { return "object_convoy_end_point"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const convoy_definition* definition = nullptr;
  uint32_t end_flags = 0;
  uint32_t home_district = 0xffffffffu;
  timestamp timer;
};

object_convoy_end_point* convoy_end_point_from_object(object* o);
bool convoy_end_point_class_install();
