// The characters' controller pass (gather, the cheap move of far characters, the proxies stepped
// together in rounds, the read-back with its landing, edge, slide and fall rules) against the same
// humans moved one by one through character_proxy_integrate without the batched rounds (the
// anchor, as physics_character_controller_bench.cpp measures the physics layer's controllers).
// 256 humans, half of them near the camera with kit proxies (the proxy pool holds 128) and half
// far away, cross a flat floor with crates for 600 frames of 1/30 s; the pass reports the share of
// humans that took the cheap move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/frame_timer.h"
#include "characters/human.h"
#include "characters/human_controller_pass.h"
#include "characters/npc.h"
#include "game/physics_wiring.h"
#include "physics/character_proxy.h"
#include "physics/character_update.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"

namespace {

// The index alone splits the crowd: humans below NEAR get a proxy in crowd::make, the others get a
// controller without one.
constexpr int HUMANS = HUMAN_CONTROLLERS_MAX;
constexpr int NEAR = CHARACTER_PROXY_CAPACITY;
constexpr int FRAMES = 600;
constexpr float STEP = 1.0f / 30.0f;
constexpr float SPEED = 2.5f;

class bench_human : public npc {
 public:
  bench_human() { human_register(this); }
  ~bench_human() override { human_unregister(this); }
};

// Both halves use the same grid, twelve to a row and 5 m apart, the far half shifted 200 m along
// z. With NEAR at 128, human 130 has k = 2 and starts at x = 2 * 5 - 28 = -18, z = -28 + 200 =
// 172.
vector3 start_of(int i) {
  const int k = i % NEAR;
  return {float(k % 12) * 5.0f - 28.0f, 0.05f, float(k / 12) * 5.0f - 28.0f + (i >= NEAR ? 200.0f : 0.0f)};
}

// Depends on nothing but the index and the frame, so both benchmarks ask for identical motion. The
// integer division holds a heading for 120 frames (4 s, 10 m at SPEED), then turns it a quarter
// circle; over 600 frames the fifth heading repeats the first, so an unhindered human walks a 10 m
// square and one side more.
vector3 wish_of(int i, int frame) {
  const float angle = float(i) * 2.399963f + float(frame / 120) * 1.5707964f;
  return {std::cos(angle) * SPEED, 0.0f, std::sin(angle) * SPEED};
}

// The caller owns the returned handles and gives them back through release_scene.
std::vector<body_handle> build_scene() {
  std::vector<body_handle> out;
  auto add = [&](vector3 at, vector3 size) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = size;
    info.position = at;
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    out.push_back(physkit_rigid_body_create(info));
  };
  add({0.0f, -0.5f, 100.0f}, {80.0f, 1.0f, 300.0f});
  // Seven crates to a row, 8 m apart, among the near grid only: crate 10 stands at x = 3 * 8 - 24
  // = 0, z = 1 * 8 - 24 = -16.
  for (int i = 0; i < 49; ++i) add({float(i % 7) * 8.0f - 24.0f, 0.5f, float(i / 7) * 8.0f - 24.0f}, {1, 1, 1});
  physics_entity_add_flush();
  return out;
}

void release_scene(const std::vector<body_handle>& bodies) {
  for (body_handle b : bodies) physkit_rigid_body_release(b);
  physics_entity_remove_flush();
}

// The three vectors share one index. Humans and controllers are held by pointer because their raw
// addresses are kept in list and in each human's controller, and must survive the vectors growing.
// Call make once on an empty crowd, and release before it goes out of scope.
struct crowd {
  std::vector<std::unique_ptr<bench_human>> humans;
  std::vector<std::unique_ptr<character_controller>> bodies;
  std::vector<human*> list;

  void make() {
    for (int i = 0; i < HUMANS; ++i) {
      humans.push_back(std::make_unique<bench_human>());
      bodies.push_back(std::make_unique<character_controller>());
      bench_human* h = humans.back().get();
      h->type = OBJECT_TYPE_HUMAN;
      h->subtype = OBJECT_SUBTYPE_NPC;
      h->handle = uint32_t(2000 + i);
      h->position = start_of(i);
      if (i < NEAR) character_proxy_create(bodies.back().get(), h, collision_filter_make(7, 0));
      h->controller = bodies.back().get();
      h->loco.lod_frame = frame_timer_get().frame_count;
      // Set by hand, as nothing here derives it from a camera.
      h->loco.lod_distance = i < NEAR ? 10.0f : 300.0f;
      list.push_back(h);
    }
    physics_phantom_add_flush();
  }
  // Returns the mean straight-line distance from start to end, not the length of the path: an
  // unhindered human walks 50 m but counts about 10, since four of its five legs close a square.
  // The near humans can take the whole proxy pool, so the proxies must go back before the next
  // iteration makes its crowd.
  float release() {
    float travelled = 0.0f;
    for (int i = 0; i < HUMANS; ++i) {
      travelled += vector3_distance_xz(start_of(i), list[size_t(i)]->position);
      character_proxy_destroy(bodies[size_t(i)].get());
    }
    physics_phantom_remove_flush();
    return travelled / float(HUMANS);
  }
};

void bm_characters_controller_pass(benchmark::State& state) {
  physics_wiring_install_hooks();
  if (!physics_world_init()) {
    state.SkipWithError("no physics world");
    return;
  }
  std::vector<body_handle> scene = build_scene();
  for (auto _ : state) {
    state.PauseTiming();
    crowd c;
    c.make();
    // Reset for each crowd, so the share below covers one iteration's 600 frames; the reported
    // value is the last iteration's.
    human_controller_counters_reset();
    state.ResumeTiming();
    for (int f = 0; f < FRAMES; ++f) {
      // Computed inside the timed part, as the anchor does with its own wishes.
      for (int i = 0; i < HUMANS; ++i) c.list[size_t(i)]->root_motion_velocity = wish_of(i, f);
      humans_controllers_update(c.list.data(), HUMANS, STEP);
    }
    state.PauseTiming();
    const human_controller_counters& counters = human_controller_counters_get();
    state.counters["cheap_share"] = counters.gathered ? double(counters.cheap_moves) / double(counters.gathered) : 0.0;
    state.counters["frames_over_capacity"] = counters.frames_over_capacity;
    state.counters["metres"] = c.release();
    state.ResumeTiming();
  }
  release_scene(scene);
}

void bm_characters_one_by_one_anchor(benchmark::State& state) {
  physics_wiring_install_hooks();
  if (!physics_world_init()) {
    state.SkipWithError("no physics world");
    return;
  }
  std::vector<body_handle> scene = build_scene();
  for (auto _ : state) {
    state.PauseTiming();
    crowd c;
    c.make();
    state.ResumeTiming();
    for (int f = 0; f < FRAMES; ++f) {
      for (int i = 0; i < HUMANS; ++i) {
        human* h = c.list[size_t(i)];
        vector3 wish = wish_of(i, f);
        // Without a proxy the wish is simply integrated, with no collision or ground check.
        if (!h->controller->proxy) {
          h->position += wish * STEP;
          continue;
        }
        character_update_input in;
        in.time_step = STEP;
        in.force_support = true;
        character_update_state(h->controller, h, &wish, in);
        character_proxy_integrate(h->controller, STEP);
        // Copied back each frame so that release can measure near and far humans from the same
        // field.
        h->position = character_proxy_get_position(h->controller);
        character_end_frame(h, h->controller);
      }
    }
    state.PauseTiming();
    state.counters["metres"] = c.release();
    state.ResumeTiming();
  }
  release_scene(scene);
}

}  // namespace

// A fixed count, because one iteration is already 600 frames of 256 humans, 153,600 moves. The
// anchor is registered first, so its time is printed above the pass's.
BENCHMARK(bm_characters_one_by_one_anchor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_characters_controller_pass)->Unit(benchmark::kMillisecond)->Iterations(3);
