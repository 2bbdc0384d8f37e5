// The alert's contact gain over real characters: while green, each VIZ soldier engaging the player
// (a first-contact entry for him, the player his target) adds ContactGrowRate a second; one who only
// remembers him, as a searcher does once he has slipped out of sight, adds nothing, so a hiding
// player's alert stays down.
#include <gtest/gtest.h>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/perception/look_state.h"
#include "app/gameflow.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/teams.h"
#include "tests/ai/awareness_fixture.h"

namespace alert_contact_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Yellow from 100, a contact gain of 2 a second per soldier, and no decay for 20 s.
constexpr const char* TABLE =
    "<root><Table><GameStateData>"
    "<SolidYellowMin>100</SolidYellowMin><SolidYellowMax>200</SolidYellowMax>"
    "<SolidOrangeMin>300</SolidOrangeMin><SolidOrangeMax>400</SolidOrangeMax>"
    "<SolidRedMin>500</SolidRedMin><SolidRedMax>600</SolidRedMax>"
    "<DecayRateGreen>1</DecayRateGreen><DecayRateYellow>2</DecayRateYellow>"
    "<DecayRateOrange>3</DecayRateOrange><DecayRateRed>4</DecayRateRed>"
    "<ContactGrowRate>2</ContactGrowRate><structure_damage_threshold>0</structure_damage_threshold>"
    "<MaxDecayMultiplier>4</MaxDecayMultiplier><decay_ramp_period>20</decay_ramp_period>"
    "<decay_start_period>20</decay_start_period>"
    "</GameStateData></Table></root>";

class alert_contact_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    game_mode_set_bits(0);
    campaign_services_reset();
    alert_level_reset_tables();
    xml_node* t = xtbl_open_text(TABLE);
    ASSERT_NE(t, nullptr);
    const bool read = alert_level_table_read(t, "test");
    xtbl_close(t);
    ASSERT_TRUE(read) << thread_scratch_text();
  }
  void TearDown() override {
    alert_level_reset_tables();
    campaign_services_reset();
    awareness_test::TearDown();
  }
  // A VIZ soldier whose target is the player, who remembers him and, when `sees`, engages him.
  npc* soldier(const player* p, vector3 at, bool sees) {
    npc* n = thinker(at);
    if (!n) return nullptr;
    n->team = TEAM_VIZ;
    ai_awareness* a = aw(n);
    EXPECT_NE(ai_awareness_add_enemy_at(a, p->handle, p->position, 1.0f, 0), nullptr);
    if (sees) {
      EXPECT_NE(ai_awareness_new_entry(a, p->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0),
                nullptr);
    }
    ai_awareness_set_target(a, p->handle, AI_AW_ENEMY_EXISTS, -1, -1, -1);
    return n;
  }
};

TEST_F(alert_contact_test, only_soldiers_who_engage_the_player_raise_a_green_alert) {
  struct contact_case {
    const char* name;
    int seeing;
    int remembering;
    float gain;  // over one tick of 1 s
  };
  const contact_case cases[] = {
      {"one sees him", 1, 0, 2.0f},
      {"one only remembers him", 0, 1, 0.0f},
      {"two see him, one remembers", 2, 1, 4.0f},
  };
  for (const contact_case& c : cases) {
    SCOPED_TRACE(c.name);
    player* p = local_player({0, 0, 0});
    ASSERT_NE(p, nullptr);
    p->team = TEAM_KORID;
    npc* made[4] = {};
    int count = 0;
    for (int i = 0; i < c.seeing + c.remembering; ++i) {
      made[count] = soldier(p, {5.0f + 3.0f * static_cast<float>(i), 0, 0}, i < c.seeing);
      ASSERT_NE(made[count++], nullptr);
    }
    alert_world_reset();
    advance_ms(1000);
    alert_update();
    EXPECT_FLOAT_EQ(alert_value_get(), c.gain);
    EXPECT_EQ(alert_level_get(), 0);
    for (int i = 0; i < count; ++i) {
      ai_awareness_forget_handle(aw(made[i]), p->handle);
      made[i]->hit_points = 0.0f;
    }
  }
}

}  // namespace
}  // namespace alert_contact_cases
