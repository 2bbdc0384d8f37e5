// The physics world's step (pending flushes, load monitor, island maintenance, transform sync and
// memory check included) against the kit's step alone on the same scene (the anchor): 2,000
// active balls, each owned by a world object, falling apart from each other, one step of 1/30 s
// per iteration, and one body entering or leaving the world before each step (through the pending
// lists, or straight through the kit for the anchor: a membership change costs the kit far more
// than the lists do). The layer's overhead is the ratio of the two.
#include <benchmark/benchmark.h>

#include <vector>

#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"

namespace {

constexpr int BALLS = 2000;
constexpr int STEPS = 300;

class bench_owner : public object {
 public:
  const char* get_class_name() override { return "bench"; }
  void release() override {}
  void set_transform(const vector3& p, const matrix33& m, bool) override {
    position = p;
    orientation = m;
  }
};

struct scene {
  std::vector<bench_owner> owners{size_t(BALLS)};
  std::vector<kit_object_id> balls;
  kit_shape* sphere = nullptr;
  kit_object_id spare = KIT_NO_OBJECT;

  scene() {
    physics_world_init();
    sphere = kit_shape_create_sphere(0.5f);
    for (int i = 0; i < BALLS; ++i) {
      kit_body_info info;
      info.shape = sphere;
      info.filter_info = COLLISION_INFO_ITEM;
      info.position = {float(i % 50) * 3.0f - 75.0f, 500.0f, float(i / 50) * 3.0f - 60.0f};
      info.solver_deactivation = KIT_DEACTIVATION_OFF;
      kit_object_id id = kit_body_create(info);
      owners[size_t(i)].type = 1;
      kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&owners[size_t(i)])));
      physics_entity_add(id, true, true);
      balls.push_back(id);
    }
    kit_body_info info;
    info.shape = sphere;
    info.position = {500.0f, 500.0f, 500.0f};
    spare = kit_body_create(info);
    physics_entity_add_flush();
  }

  ~scene() {
    for (kit_object_id id : balls) {
      physics_entity_remove(id, true);
      kit_object_remove_reference(id);
    }
    physics_entity_remove(spare, false);
    kit_object_remove_reference(spare);
    physics_entity_remove_flush();
    kit_shape_remove_reference(sphere);
  }
};

// The same membership change straight through the kit, then its step.
void bm_kit_step(benchmark::State& state) {
  scene s;
  kit_world* w = physics_world_get();
  int i = 0;
  for (auto _ : state) {
    if (++i & 1) {
      kit_world_add_body(w, s.spare, true);
    } else {
      kit_world_remove_body(w, s.spare);
    }
    kit_world_step(w, 1.0f / 30.0f);
  }
  if (i & 1) kit_world_remove_body(w, s.spare);
  state.counters["bodies"] = kit_world_body_count(w);
}

void bm_physics_world_step(benchmark::State& state) {
  scene s;
  int i = 0;
  for (auto _ : state) {
    // One body in and out through the pending lists every other step.
    if (++i & 1) {
      physics_entity_add(s.spare, true, true);
    } else {
      physics_entity_remove(s.spare, true);
      physics_entity_remove_flush();
    }
    physics_world_step();
  }
  state.counters["bodies"] = kit_world_body_count(physics_world_get());
}

}  // namespace

BENCHMARK(bm_kit_step)->Unit(benchmark::kMillisecond)->Iterations(STEPS);
BENCHMARK(bm_physics_world_step)->Unit(benchmark::kMillisecond)->Iterations(STEPS);
