#pragma once
// The homing target of the projectile benchmarks: one world object of the vehicle type, of a class
// of its own registered once a process.

#include <cstdio>

#include "base/message.h"
#include "world/object.h"
#include "world/object_type_registry.h"

class bench_target : public object {
 public:
  const char* get_class_name() override { return "bench_projectile_target"; }
  void release() override {}
};

inline uint32_t bench_target_class() {
  static bench_target target;
  static const uint32_t id = [] {
    uint32_t out = 0;
    if (!object_type_registry_register(
            &out, "bench_projectile_target", [] { return static_cast<object*>(&target); },
            [](uint8_t* type, uint8_t* subtype) {
              *type = 3;  // vehicle
              *subtype = OBJECT_SUBTYPE_NONE;
            },
            [] { return 0; }, [] { return "bench_projectile_target"; }, 0, 1))
      std::fprintf(stderr, "bench class: %s\n", thread_scratch_text());
    return out;
  }();
  return id;
}
