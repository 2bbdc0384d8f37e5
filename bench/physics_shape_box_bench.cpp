// The box of a placed capsule, the character controllers' and the hit shapes' shape, which the
// broadphase asks for at every body update and the compound pairs for every child: the kit's
// capsule (a segment with the radius as its margin) against Bullet's own capsule (the anchor)
// over the same 10,000 turned and moved placements, and the kit's cylinder alongside. The
// counter "digest" sums the boxes' sides: Bullet's capsule box is the turned box round the capsule
// (43.5k), the kit's the capsule's own (35.2k), and a change that leaves the kit's boxes alone
// leaves its digest alone. Release build, one core, loaded machine: Bullet 55 us, the kit's
// capsule 433 us (most of it the kit's shape walk and conversions around the box), its cylinder
// 1,494 us.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <vector>

#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"

namespace {

constexpr int PLACEMENTS = 10000;
constexpr float HALF_LENGTH = 0.6f;
constexpr float RADIUS = 0.3f;

struct placement {
  kit_transform kit;
  btTransform bullet;
};

const std::vector<placement>& placements() {
  static const std::vector<placement> all = [] {
    std::vector<placement> out(PLACEMENTS);
    for (int i = 0; i < PLACEMENTS; ++i) {
      const float angle = float(i) * 0.37f;
      btQuaternion turn(btVector3(std::sin(angle), 1.0f, std::cos(angle * 0.7f)).normalized(), float(i) * 0.011f);
      const btVector3 at(float(i % 100) * 2.0f, float(i % 7), float(i / 100) * 2.0f);
      out[i].bullet = btTransform(turn, at);
      out[i].kit.rotation = kit_rotation_from_quat({turn.x(), turn.y(), turn.z(), turn.w()});
      out[i].kit.translation = {at.x(), at.y(), at.z()};
    }
    return out;
  }();
  return all;
}

void kit_boxes(benchmark::State& state, kit_shape* shape) {
  const std::vector<placement>& all = placements();
  double digest = 0.0;
  for (auto _ : state) {
    for (const placement& p : all) {
      kit_vec3 min, max;
      kit_shape_get_aabb(shape, p.kit, 0.0f, &min, &max);
      digest += double(max.x - min.x) + double(max.y - min.y) + double(max.z - min.z);
    }
  }
  state.counters["digest"] = digest / double(state.iterations());
  kit_shape_remove_reference(shape);
  kit_system_shutdown();
}

void bm_kit_capsule_boxes(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  kit_boxes(state, kit_shape_create_capsule({0, -HALF_LENGTH, 0}, {0, HALF_LENGTH, 0}, RADIUS));
}

void bm_kit_cylinder_boxes(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  kit_boxes(state, kit_shape_create_cylinder({0, -HALF_LENGTH, 0}, {0, HALF_LENGTH, 0}, RADIUS, 0.05f));
}

void bm_bullet_capsule_boxes(benchmark::State& state) {
  const std::vector<placement>& all = placements();
  btCapsuleShape capsule(RADIUS, 2.0f * HALF_LENGTH);
  double digest = 0.0;
  for (auto _ : state) {
    for (const placement& p : all) {
      btVector3 min, max;
      capsule.getAabb(p.bullet, min, max);
      digest += double(max.x() - min.x()) + double(max.y() - min.y()) + double(max.z() - min.z());
    }
  }
  state.counters["digest"] = digest / double(state.iterations());
}

}  // namespace

BENCHMARK(bm_bullet_capsule_boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_kit_capsule_boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_kit_cylinder_boxes)->Unit(benchmark::kMicrosecond);
