// The game's character controllers (state update with its probes, the cast jobs, the collectors
// and listeners, the soft-contact pushes) against the kit's proxies driven directly with the same
// wish velocities and gravity (the anchor: what the game layer adds is the ratio). 100 walkers
// cross a ground of crates and ramps for 600 frames of 1/30 s, turning a quarter every 4 s, in the
// program's physics world; neither side steps the world (nothing in it moves on its own).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "characters/human.h"
#include "characters/npc.h"
#include "game/physics_wiring.h"
#include "physics/character_proxy.h"
#include "physics/character_update.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

namespace {

// Gives ten rows of ten start points in start_of, and sizes the controller, proxy and phantom
// lists on both sides.
constexpr int WALKERS = 100;
// 600 frames of 1/30 s make 20 s of walking, which wish_of cuts into five legs of 120 frames.
constexpr int FRAMES = 600;
constexpr float STEP = 1.0f / 30.0f;
constexpr float SPEED = 3.0f;
// Read by the anchor alone, whose loop adds gravity to the velocity by hand; the game side is
// handed only a wish and a time step.
constexpr float GRAVITY = 9.8f;

// A non-player character in play (entered when made, taken out when gone).
class bench_human : public npc {
 public:
  bench_human() { human_register(this); }
  ~bench_human() override { human_unregister(this); }
};

// A 10 x 10 grid with 6 m between walkers, from -25.3 to 28.7 on both axes, so all start on the
// ground, which ends at 32. Walker 23 starts at x = 3 * 6 - 25.3 = -7.3 and z = 2 * 6 - 25.3 =
// -13.3, 5 cm above the ground's top.
vector3 start_of(int i) { return {float(i % 10) * 6.0f - 27.0f + 1.7f, 0.05f, float(i / 10) * 6.0f - 27.0f + 1.7f}; }

// Depends on nothing but the walker and the frame, so both sides get identical wishes. The integer
// division holds a heading for 120 frames: frames 0 to 119 add nothing, frame 120 adds a quarter
// turn. The first term spreads the walkers' headings round the circle.
vector3 wish_of(int i, int frame) {
  float angle = float(i) * 2.399963f + float(frame / 120) * 1.5707964f;
  return {std::cos(angle) * SPEED, 0.0f, std::sin(angle) * SPEED};
}

// 64 m of ground, 49 crates and 16 ramps of world geometry (layer 0).
std::vector<body_handle> build_scene() {
  std::vector<body_handle> out;
  auto add = [&](vector3 at, vector3 size, float tilt) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = size;
    info.position = at;
    matrix33_rotation_z(info.orientation, tilt);
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    out.push_back(physkit_rigid_body_create(info));
  };
  // The centre is half the height below zero, which puts the walking surface at y = 0.
  add({0.0f, -0.5f, 0.0f}, {64.0f, 1.0f, 64.0f}, 0.0f);
  for (int i = 0; i < 49; ++i) add({float(i % 7) * 8.0f - 24.0f, 0.5f, float(i / 7) * 8.0f - 24.0f}, {1, 1, 1}, 0.0f);
  // With four ramps to a row, i's parity follows the column: columns 0 and 2 tilt by -0.35 rad, 1
  // and 3 by 0.35. Centred at y = 0, the ramps are half sunk, so walkers meet a slope rising out
  // of the ground.
  for (int i = 0; i < 16; ++i)
    add({float(i % 4) * 14.0f - 21.0f + 4.0f, 0.0f, float(i / 4) * 14.0f - 21.0f + 4.0f}, {6.0f, 0.6f, 3.0f},
        i % 2 ? 0.35f : -0.35f);
  physics_entity_add_flush();
  return out;
}

void release_scene(const std::vector<body_handle>& bodies) {
  for (body_handle b : bodies) physkit_rigid_body_release(b);
  physics_entity_remove_flush();
}

void bm_game_character_controllers(benchmark::State& state) {
  physics_wiring_install_hooks();
  if (!physics_world_init()) {
    // SkipWithError only marks the run as failed; the return is what keeps the code below from
    // running without a world.
    state.SkipWithError("no physics world");
    return;
  }
  std::vector<body_handle> scene = build_scene();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<bench_human>> humans;
    // Sized once and not resized afterwards, because list keeps pointers to its elements for the
    // batch call.
    std::vector<character_controller> controllers(WALKERS);
    std::vector<character_controller*> list;
    for (int i = 0; i < WALKERS; ++i) {
      humans.push_back(std::make_unique<bench_human>());
      bench_human* h = humans.back().get();
      h->type = OBJECT_TYPE_HUMAN;
      h->subtype = 2;
      h->handle = uint32_t(1000 + i);
      h->position = start_of(i);
      // The call is given no position, so the object's fields, start point included, are filled in
      // before it.
      character_proxy_create(&controllers[size_t(i)], h, collision_filter_make(7, 0));
      human_get(h)->player_like = true;
      list.push_back(&controllers[size_t(i)]);
    }
    physics_phantom_add_flush();
    state.ResumeTiming();
    // Three passes a frame: every walker's state is updated, one call moves them all, then the
    // results are read back.
    for (int f = 0; f < FRAMES; ++f) {
      for (int i = 0; i < WALKERS; ++i) {
        vector3 d = wish_of(i, f);
        character_update_input in;
        in.time_step = STEP;
        in.force_support = true;
        character_update_state(list[size_t(i)], humans[size_t(i)].get(), &d, in);
      }
      character_proxies_integrate(list.data(), WALKERS, STEP);
      for (int i = 0; i < WALKERS; ++i) {
        // The object takes the proxy's new position before character_end_frame sees it; the other
        // way round, that call would work with the previous frame's position.
        humans[size_t(i)]->position = character_proxy_get_position(list[size_t(i)]);
        character_end_frame(humans[size_t(i)].get(), list[size_t(i)]);
      }
    }
    state.PauseTiming();
    // Net distance from start to end, not path length. A leg is 3 m/s * 4 s = 12 m and four legs
    // close a square, so an unhindered walker ends its fifth leg 12 m from its start. Comparing
    // this counter on both sides shows whether they walk alike.
    float travelled = 0.0f;
    for (int i = 0; i < WALKERS; ++i) {
      travelled += vector3_distance_xz(start_of(i), character_proxy_get_position(list[size_t(i)]));
      character_proxy_destroy(list[size_t(i)]);
    }
    physics_phantom_remove_flush();
    state.counters["metres"] = travelled / float(WALKERS);
    state.ResumeTiming();
  }
  release_scene(scene);
}

void bm_kit_character_proxies_anchor(benchmark::State& state) {
  if (!physics_world_init()) {
    state.SkipWithError("no physics world");
    return;
  }
  kit_world* world = physics_world_get();
  std::vector<body_handle> scene = build_scene();
  // With the radius added, the capsule reaches from 0.01 to 1.80 m above the proxy's origin. One
  // shape serves all phantoms of all iterations, so this reference is dropped only after the loop.
  kit_shape* capsule = kit_shape_create_capsule({0, 0.46f, 0}, {0, 1.35f, 0}, 0.45f);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<kit_character_proxy*> proxies;
    std::vector<kit_object_id> phantoms;
    for (int i = 0; i < WALKERS; ++i) {
      vector3 p = start_of(i);
      kit_transform t;
      t.translation = {p.x, p.y, p.z};
      kit_object_id phantom =
          kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, capsule, t, collision_filter_make(7, 0));
      kit_world_add_phantom(world, phantom);
      kit_character_info ci;
      ci.position = t.translation;
      ci.shape_phantom = phantom;
      proxies.push_back(kit_character_proxy_create(ci));
      phantoms.push_back(phantom);
    }
    state.ResumeTiming();
    for (int f = 0; f < FRAMES; ++f) {
      for (int i = 0; i < WALKERS; ++i) {
        // Only the vertical part is carried over from the last integrate, so falling speed can
        // build up by 9.8 / 30 = 0.33 m/s a frame; the wish replaces the horizontal part outright.
        kit_vec3 v = kit_character_proxy_velocity(proxies[size_t(i)]);
        vector3 wish = wish_of(i, f);
        kit_character_proxy_set_velocity(proxies[size_t(i)], {wish.x, v.y - GRAVITY * STEP, wish.z});
        kit_character_proxy_integrate(proxies[size_t(i)], STEP);
      }
    }
    state.PauseTiming();
    float travelled = 0.0f;
    for (int i = 0; i < WALKERS; ++i) {
      kit_vec3 at = kit_character_proxy_position(proxies[size_t(i)]);
      travelled += vector3_distance_xz(start_of(i), vector3{at.x, at.y, at.z});
      // The proxy goes before the phantom it was built on; the phantom then leaves the world
      // before the creator's reference is given up.
      kit_character_proxy_destroy(proxies[size_t(i)]);
      kit_world_remove_phantom(world, phantoms[size_t(i)]);
      kit_object_remove_reference(phantoms[size_t(i)]);
    }
    state.counters["metres"] = travelled / float(WALKERS);
    state.ResumeTiming();
  }
  kit_shape_remove_reference(capsule);
  release_scene(scene);
}

}  // namespace

// Registered first, so in the default order the anchor has finished before the game benchmark
// installs its hooks.
BENCHMARK(bm_kit_character_proxies_anchor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_game_character_controllers)->Unit(benchmark::kMillisecond)->Iterations(3);
