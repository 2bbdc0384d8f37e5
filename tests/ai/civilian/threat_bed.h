#pragma once
// The bed of the threat, oppression and threatened-civilian tests: the behaviour bed with squads
// of the two-member definition, a soldier of the army and a civilian it holds as unfriendly (not
// noticed), and the shared percentages reset.

#include "ai/civilian/oppress_actions.h"
#include "ai/civilian/threat_state.h"
#include "ai/civilian/threatened_civilians.h"
#include "ai/civilian_selection.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "characters/teams.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/squad_scene.h"

namespace threat_bed {

class threat_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_threat_states_clear();
    ai_taunt_timers_reset();
    civilian_refusal_chances_reset();
    id_unclean_chance_reset();
    start_planner();
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    ai_goal_table_release();
    squad_tables_clear();
    squad_object_hooks_reset();
    ai_threat_states_clear();
    armed_test::TearDown();
  }

  object_squad* squad(int kind, std::initializer_list<npc*> members, object* target = nullptr) {
    return goal_scenes::squad_scene_create(w_, zone_, origin_, kind, members, target, &orders_);
  }
  // An armed soldier of the army at `at` (facing +z) in a squad defending the character at the
  // origin (a 7 m keep-out area), holding the civilian as unfriendly and as its target.
  npc* soldier(vector3 at, human* civilian) {
    npc* n = thinker(at);
    if (!n) return nullptr;
    n->team = TEAM_VIZ;
    arm(n, "rifle");
    if (!guarded_) guarded_ = thinker({0.0f, 0.0f, -1.0f});
    squad(ORDERS_KIND_DEFEND, {n}, guarded_);
    if (civilian) aim_at(n, civilian);
    return n;
  }
  void aim_at(npc* n, human* civilian) {
    know(n, civilian, AI_AW_UNFRIENDLY);
    ai_awareness_set_target(aw(n), civilian->handle, AI_AW_UNFRIENDLY, AI_LOOK_OBJECT, -1, -1);
  }
  npc* civilian(vector3 at) {
    npc* c = thinker(at, "civilian");
    if (c) c->team = TEAM_CIVILIAN;
    return c;
  }
  // The status of the last enter or update the step ran (-1 none).
  int last_status(const npc* n, const char* display) const {
    int status = -1;
    for (const phase_record& r : phases_of(n, display))
      if (r.phase != AI_PHASE_EXIT) status = r.status;
    return status;
  }

  std::vector<int32_t> orders_;
  npc* guarded_ = nullptr;
};

}  // namespace threat_bed
