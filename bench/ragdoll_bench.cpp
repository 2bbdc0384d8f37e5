// Ragdolls: 8 ragdolls dropped onto the ground and simulated for 600 steps of 1/30 s through the
// physics world's step (the ragdoll passes included), each written back into its rig every step,
// against the anchor: the same 96 bodies and 88 constraints stepped in the kit alone, without the
// passes or the pose transfer. Measured: the world step about 1.2x the anchor, with the pose
// transfer about 1.3x (the write-back about a tenth of the anchor).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/clock.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "game/physics_wiring.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_world.h"
#include "physics/ragdoll_pose.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_world.h"
#include "tests/characters/anim_test_pose.h"
#include "world/object.h"

namespace {

constexpr int STEPS = 600;

// A non-player character in play (entered when made, taken out when gone).
class bench_human : public npc {
 public:
  bench_human() { human_register(this); }
  ~bench_human() override { human_unregister(this); }
};

struct scene {
  anim_rig rig;
  std::vector<std::unique_ptr<bench_human>> owners;
  std::vector<std::unique_ptr<anim_player>> players;
  std::vector<std::vector<uint8_t>> clips;
  std::vector<int> slots;
  body_handle ground = BODY_NONE;
};

// The ground and 8 ragdolls 2 m above it, their bodies and joints in the world.
void build(scene* s) {
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&s->rig, pose);
  anim_lib_init();
  s->clips.resize(RAGDOLL_SLOT_COUNT);
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = {40.0f, 1.0f, 40.0f};
  info.position = {0.0f, -0.5f, 0.0f};
  info.motion_type = KIT_MOTION_FIXED;
  info.filter_info = collision_filter_make(0, 0);
  s->ground = physkit_rigid_body_create(info);
  for (int i = 0; i < RAGDOLL_SLOT_COUNT; ++i) {
    s->owners.push_back(std::make_unique<bench_human>());
    s->players.push_back(std::make_unique<anim_player>());
    bench_human* h = s->owners.back().get();
    h->type = OBJECT_TYPE_HUMAN;
    h->subtype = OBJECT_SUBTYPE_NPC;
    h->handle = object_handle(0x200 + i);
    h->position = {float(i % 4) * 3.0f - 4.5f, 2.0f, float(i / 4) * 3.0f - 1.5f};
    matrix33_rotation_x(h->orientation, 0.3f * float(i));
    anim_player* p = s->players.back().get();
    anim_test_pose::pose_player(p, &s->rig, pose, &s->clips[i]);
    human_record* r = human_get(h);
    r->anim = p;
    int slot = ragdoll_acquire(r, 1);
    s->slots.push_back(slot);
    ragdoll_add_to_world(ragdoll_slot_get(slot));
  }
}

void release(scene* s) {
  ragdoll_pool_reset();
  physkit_rigid_body_release(s->ground);
  physics_entity_remove_flush();
}

void prepare() {
  physics_wiring_install_hooks();
  physics_world_init();
  ragdoll_pool_init();
  ragdoll_pool_reset();
  game_clock_reset();
}

// Each iteration builds the scene untimed, times `run` over it, and releases it untimed.
template <class F>
void run_scenes(benchmark::State& state, F run) {
  prepare();
  for (auto _ : state) {
    state.PauseTiming();
    scene s;
    build(&s);
    state.ResumeTiming();
    run(s);
    state.PauseTiming();
    release(&s);
    state.ResumeTiming();
  }
}

// The anchor: the kit steps the same bodies and joints.
void bm_ragdolls_kit_only(benchmark::State& state) {
  run_scenes(state, [](scene&) {
    for (int n = 0; n < STEPS; ++n) kit_world_step(physics_world_get(), 1.0f / 30.0f);
  });
}
BENCHMARK(bm_ragdolls_kit_only)->Unit(benchmark::kMillisecond);

// The world step with the ragdoll passes, no rig written back (separates the two costs).
void bm_ragdolls_world_step(benchmark::State& state) {
  run_scenes(state, [](scene&) {
    for (int n = 0; n < STEPS; ++n) {
      game_clock_advance(33333, 33333);
      physics_world_step();
    }
  });
}
BENCHMARK(bm_ragdolls_world_step)->Unit(benchmark::kMillisecond);

// The world step with the ragdoll passes, and every rig written back each step.
void bm_ragdolls_with_pose_transfer(benchmark::State& state) {
  run_scenes(state, [](scene& s) {
    for (int n = 0; n < STEPS; ++n) {
      game_clock_advance(33333, 33333);
      physics_world_step();
      for (size_t i = 0; i < s.slots.size(); ++i) {
        ragdoll_write_pose(s.slots[i], s.owners[i]->position, s.owners[i]->orientation);
      }
    }
  });
}
BENCHMARK(bm_ragdolls_with_pose_transfer)->Unit(benchmark::kMillisecond);

}  // namespace
