// A soldier of the army manning a turret and a civilian in front of it: within 3 m of the gun the
// soldier turns hostile at once, between 3 and 7 m it only shouts the threat, and it does not shout
// again while the civilian's threaten timer runs; farther out it keeps aiming and says nothing.
#include <gtest/gtest.h>

#include "ai/civilian/threaten_actions.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/squad_scene.h"

namespace turret_threat_cases {
namespace {

using behaviour_bed::turret_bed;

class turret_threat_test : public turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    gun_ = gun({0.0f, 0.0f, 1.0f});
    ASSERT_NE(gun_, nullptr);
    stand_at(gun_);
    empty_hands(soldier_);
    soldier_->team = TEAM_VIZ;
    soldier_->status.turret = gun_->handle;
    ASSERT_TRUE(human_mount_turret(soldier_, gun_, false, false));
    goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_DEFAULT, {soldier_}, nullptr, &orders_);
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_tables_clear();
    squad_object_hooks_reset();
    npc_sound_info_queue_clear();
    turret_bed::TearDown();
  }
  // A civilian `ahead` metres in front of the gun, held by the soldier as unfriendly and targeted.
  npc* civilian(float ahead) {
    npc* c = make_npc(gun_->position - origin_ + vector3{0.0f, 0.0f, ahead}, "civilian");
    if (!c) return nullptr;
    c->team = TEAM_CIVILIAN;
    know(soldier_, c, AI_AW_UNFRIENDLY);
    ai_awareness_set_target(aw(soldier_), c->handle, AI_AW_UNFRIENDLY, AI_LOOK_OBJECT, -1, -1);
    return c;
  }

  turret* gun_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(turret_threat_test, hostile_within_3_m_a_shout_to_7_m_and_none_while_the_threaten_timer_runs) {
  ai_action* threat = row("threaten_civilian_from_turret_action");
  ASSERT_NE(threat, nullptr);
  EXPECT_EQ(threat->base_cost(soldier_, ai_goal_context{}), 1000) << "on the turret";
  struct cases {
    const char* name;
    float ahead;
    int32_t timer_left_ms;  // the civilian's threaten timer before the step (0: never set)
    int status;
    bool hostile;
    bool shouts;
  };
  const cases rows[] = {
      {"2 m from the gun", 2.0f, 0, AI_STATUS_DONE, true, false},
      {"5 m, not threatened lately", 5.0f, 0, AI_STATUS_RUNNING, false, true},
      {"5 m, threatened 5 s ago", 5.0f, 5000, AI_STATUS_RUNNING, false, false},
      {"8 m from the gun", 8.0f, 0, AI_STATUS_RUNNING, false, false},
  };
  for (const cases& r : rows) {
    npc* c = civilian(r.ahead);
    ASSERT_NE(c, nullptr) << r.name;
    if (r.timer_left_ms > 0) timestamp_set(c->ai_marks.threat_timer, r.timer_left_ms);
    const size_t queued = npc_sound_info_pool_used();
    EXPECT_EQ(threat->update(soldier_), r.status) << r.name;
    const bool hostile = ai_awareness_find_entry(aw(soldier_), c->handle, AI_AW_ENEMY_EXISTS) != nullptr;
    EXPECT_EQ(hostile, r.hostile) << r.name;
    const bool shouted = !hostile && npc_sound_info_pool_used() > queued;
    EXPECT_EQ(shouted, r.shouts) << r.name;
    if (r.shouts) {
      EXPECT_GT(timestamp_time_left(c->ai_marks.threat_timer), 9000) << r.name << ": the shout starts the timer";
      const size_t after_shout = npc_sound_info_pool_used();
      EXPECT_EQ(threat->update(soldier_), AI_STATUS_RUNNING);
      EXPECT_EQ(npc_sound_info_pool_used(), after_shout) << r.name << ": not again while the timer runs";
    } else if (r.timer_left_ms > 0) {
      EXPECT_LE(timestamp_time_left(c->ai_marks.threat_timer), r.timer_left_ms) << r.name;
    }
    npc_sound_info_queue_clear();
    ai_awareness_release(aw(soldier_));
    object_remove(c);
  }
}

}  // namespace
}  // namespace turret_threat_cases
