// The player's car and the humans at its wheels: a ragdoll lying on top of a wheel is pushed aside
// and up, one under it is run over once (the car's hit reaches the human as a run-over), and a
// wheel with nobody near forgets its victim.
#include <memory>
#include <vector>

#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_slots.h"
#include "services/audio_services.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "vehicles/automobile/automobile_input.h"

namespace {

int g_run_overs = 0;

struct ragdolled {
  std::unique_ptr<npc> obj;
  anim_player player;
  std::vector<uint8_t> clip;
  int slot = -1;
};

class automobile_run_over_test : public automobile_test {
 protected:
  void SetUp() override {
    automobile_test::SetUp();
    a_ = car();
    ASSERT_NE(a_, nullptr);
    frame(30);
    anim_lib_init();
    ragdoll_pool_init();
    ragdoll_pool_reset();
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_test_human_rig(&rig_, pose);
    g_run_overs = 0;
    audio_services_get().vehicle_hit_sound = [](human*, const vector3&, float, bool run_over) {
      if (run_over) ++g_run_overs;
    };
  }
  void TearDown() override {
    ragdoll_pool_reset();
    physics_entity_remove_flush();
    for (auto& h : humans_) human_unregister(h->obj.get());
    humans_.clear();
    audio_services_reset();
    automobile_test::TearDown();
  }

  // An npc at `at` in the test rig's standing pose with its ragdoll built and in the world.
  ragdolled* human_at(const vector3& at) {
    humans_.push_back(std::make_unique<ragdolled>());
    ragdolled* h = humans_.back().get();
    h->obj = std::make_unique<npc>();
    EXPECT_TRUE(human_register(h->obj.get()));
    h->obj->type = OBJECT_TYPE_HUMAN;
    h->obj->subtype = OBJECT_SUBTYPE_NPC;
    h->obj->position = at;
    h->obj->handle = next_handle_++;
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_rig unused;
    anim_test_human_rig(&unused, pose);
    EXPECT_TRUE(anim_test_pose::pose_player(&h->player, &rig_, pose, &h->clip)) << thread_scratch_text();
    human_record* record = human_get(h->obj.get());
    record->anim = &h->player;
    h->slot = ragdoll_acquire(record, 0);
    EXPECT_GE(h->slot, 0) << thread_scratch_text();
    // Lying in its ragdoll already, as the humans the check finds are.
    h->obj->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
    ragdolls_pre_step();
    return h;
  }

  automobile* a_ = nullptr;
  anim_rig rig_;
  std::vector<std::unique_ptr<ragdolled>> humans_;
  object_handle next_handle_ = 0x7000;
};

// The front left wheel's part, and its wheel index in `index`.
const vehicle_part* front_left(const automobile* a, int* index = nullptr) {
  for (uint32_t w = 0; w < a->physics.wheel_count; ++w) {
    const vehicle_part* p = a->physics.wheel_parts[w];
    if (!p || p->world_position.x >= a->position.x || p->world_position.z <= a->position.z) continue;
    if (index) *index = static_cast<int>(w);
    return p;
  }
  return nullptr;
}

TEST_F(automobile_run_over_test, a_human_on_top_of_a_wheel_is_pushed_aside_and_up) {
  const vehicle_part* wheel = front_left(a_);
  ASSERT_NE(wheel, nullptr);
  // Standing on the wheel: the human's place lies above the wheel's centre.
  ragdolled* h = human_at(wheel->world_position + vector3{0.0f, 0.2f, 0.0f});
  ASSERT_GE(h->slot, 0);
  ragdoll_set_velocity(h->slot, vector3{});
  automobile_run_over_check(a_);
  const vector3 v = ragdoll_get_root_velocity(h->slot);
  // 0.05 x (2 x right toward the human's side (the left) + up).
  EXPECT_LT(v.x, -0.05f);
  EXPECT_GT(v.y, 0.02f);
  EXPECT_EQ(g_run_overs, 0);
}

TEST_F(automobile_run_over_test, a_human_under_a_wheel_is_run_over_once_and_forgotten_when_gone) {
  int index = -1;
  const vehicle_part* wheel = front_left(a_, &index);
  ASSERT_NE(wheel, nullptr);
  // Standing at the wheel on the ground: found by the sphere, below the centre, hit by the ray.
  ragdolled* h = human_at(vector3{wheel->world_position.x, 0.0f, wheel->world_position.z});
  ASSERT_GE(h->slot, 0);
  automobile_run_over_check(a_);
  EXPECT_EQ(g_run_overs, 1);
  EXPECT_EQ(a_->run_over_victims[index].human, h->obj->handle);
  automobile_run_over_check(a_);
  EXPECT_EQ(g_run_overs, 1) << "the same victim is run over once";
  // The ragdoll moves away: the wheel forgets its victim, and back under it counts again.
  const vector3 root = ragdoll_get_bone_position(h->slot, RAGDOLL_BODY_ROOT);
  ragdoll_move_to(h->slot, root + vector3{0.0f, 0.0f, 30.0f});
  automobile_run_over_check(a_);
  EXPECT_EQ(a_->run_over_victims[index].human, OBJECT_HANDLE_NONE);
  ragdoll_move_to(h->slot, root);
  automobile_run_over_check(a_);
  EXPECT_EQ(g_run_overs, 2);
}

}  // namespace
