// The after-step dispatch of one full step: 100 contact records of 4 points (vehicle against
// vehicle, mover against vehicle, item against mover, debris against the zone, 25 of each)
// through the collision damage handlers of the type and pair tables ("collision_damage_dispatch").
// The anchor ("collision_damage_empty_handlers") walks the same records with empty handlers in
// the same table entries. Both refill the buffer every iteration.
// Closing note: the dispatch runs at about 1.8 times the anchor's time (CPU 154 us against 87 us
// per step); most of both is refilling the buffer, the handlers add about 0.7 us per record.
#include <benchmark/benchmark.h>

#include <vector>

#include "physics/collision_damage.h"
#include "physics/physics_tweaks.h"
#include "physics/projectile_contact.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

namespace {

class bench_object : public object {
 public:
  bench_object(uint8_t t, uint8_t sub) {
    type = t;
    subtype = sub;
  }
  const char* get_class_name() override { return "bench_object"; }
  void release() override {}
  bool take_hit(object_handle, float damage, const vector3*, const vector3*, object_handle, int, int) override {
    taken += damage;
    return true;
  }
  vehicle_contact_state vehicle;
  projectile_contact_state projectile;
  float taken = 0.0f;
};

int g_vehicle_hits = 0;

struct scene {
  std::vector<bench_object*> firsts, seconds;
  kit_shape* box = nullptr;
  kit_object_id fixed = 0, moving = 0;
  scene() {
    kit_system_init(kit_system_info{});
    box = kit_shape_create_box({1, 1, 1}, 0.0f);
    kit_body_info f;
    f.shape = box;
    f.motion_type = KIT_MOTION_FIXED;
    fixed = kit_body_create(f);
    kit_body_info m;
    m.shape = box;
    m.mass = 500.0f;
    moving = kit_body_create(m);
    const uint8_t pairs[4][2][2] = {{{3, 4}, {3, 4}}, {{2, 0}, {3, 4}}, {{1, 0}, {2, 0}}, {{5, 0}, {19, 0}}};
    for (int i = 0; i < 100; ++i) {
      const auto& p = pairs[i % 4];
      firsts.push_back(new bench_object(p[0][0], p[0][1]));
      seconds.push_back(new bench_object(p[1][0], p[1][1]));
      firsts.back()->handle = static_cast<object_handle>(1000 + i);
      seconds.back()->handle = static_cast<object_handle>(2000 + i);
    }
    g_physics_tweaks.collision_damage_multiplier = 1.0f;
    g_physics_tweaks.general_mover_collision_damage_multiplier = 1.0f;
    g_physics_tweaks.general_mover_collision_damage_cutoff = 10.0f;
    physics_vehicle_services_reset();
    physics_vehicle_services_get().state_of = [](object* o) -> vehicle_contact_state* {
      return o->type == 3 ? &static_cast<bench_object*>(o)->vehicle : nullptr;
    };
    physics_vehicle_services_get().queue_collision_hit = [](object*, object*, int, int, const vector3&, const vector3&,
                                                            float, int, const vector3&) { ++g_vehicle_hits; };
    weapon_services_get().projectile_of = [](object* o) -> projectile_contact_state* {
      return o->type == 1 ? &static_cast<bench_object*>(o)->projectile : nullptr;
    };
  }
  void fill() {
    for (int i = 0; i < 100; ++i)
      for (int k = 0; k < CONTACT_RECORD_POINTS; ++k) {
        contact_point p;
        p.position = {float(i), 0.0f, float(k)};
        p.normal = {0.0f, 1.0f, 0.0f};
        p.first_velocity = {0.0f, -2.0f, 0.0f};
        p.relative_velocity = {0.0f, 2.0f, 0.0f};
        p.separating_speed = 1.0f + 0.25f * float(k);
        p.first_body = k & 1 ? fixed : moving;
        p.second_body = moving;
        contact_record_add_point(firsts[i], seconds[i], p, nullptr);
      }
  }
};

scene& the_scene() {
  static scene s;
  return s;
}

void clear_tables() {
  for (int i = 0; i < CONTACT_TYPE_COUNT; ++i) {
    contact_after_step_table()[i] = nullptr;
    contact_added_table()[i] = nullptr;
  }
  for (int i = 0; i < CONTACT_PAIR_COUNT; ++i) contact_pair_table()[i] = nullptr;
}

void empty_after_step(const contact_record&) {}
void empty_pair(const contact_record&) {}

void collision_damage_dispatch(benchmark::State& state) {
  scene& s = the_scene();
  clear_tables();
  collision_damage_tables_fill();
  for (auto _ : state) {
    s.fill();
    contact_records_process();
  }
  benchmark::DoNotOptimize(g_vehicle_hits);
  clear_tables();
}
BENCHMARK(collision_damage_dispatch);

void collision_damage_empty_handlers(benchmark::State& state) {
  scene& s = the_scene();
  clear_tables();
  for (int t : {1, 2, 3, 5}) contact_after_step_table()[t] = empty_after_step;
  for (const auto& [a, b] : {std::pair{0, 2}, std::pair{3, 3}, std::pair{2, 6}, std::pair{3, 6}, std::pair{3, 19},
                             std::pair{6, 19}, std::pair{2, 3}})
    contact_pair_table()[collision_pair_index(a, b)] = empty_pair;
  for (auto _ : state) {
    s.fill();
    contact_records_process();
  }
  clear_tables();
}
BENCHMARK(collision_damage_empty_handlers);

}  // namespace
