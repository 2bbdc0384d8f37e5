// Civilians joining the player's fight: the limit by morale tenths, the assist in a fight (the
// nearest civilians, the singular and plural messages with a translation that holds other
// conversions), the letting go when the fight ends, a reaction's one chance against a forced
// conversion, the killing hook's chance with its bonus for a convert within 15 m, draft mode's
// reach, the candidates refused, the world-load reset and a multiplayer match.
#include "ai/campaign/civilians_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/morale_control.h"
#include "app/gameflow.h"
#include "base/random.h"
#include "characters/human_damage.h"
#include "characters/teams.h"
#include "game/civilians_join_wiring.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/squad_scene.h"
#include "world/districts.h"
#include "world/level_objects/orders.h"
#include "world/territories.h"
#include "world/world_state_events.h"

namespace civilians_join_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

constexpr uint32_t HARBOUR = 0x601;

// The plural text carries %s and %n beside the count's %d. Passing it to a printf-style formatter
// would consume arguments that do not exist, so the expected result keeps both as they are: "%s %n
// 12".
const char16_t* fixture_text(const char* name, const char16_t* fallback) {
  if (std::string(name) == "HM_KORRIDS_ASSIST") return u"%s %n %d";
  if (std::string(name) == "HM_KORRID_ASSIST") return u"A civilian joins you";
  return fallback;
}

bool g_mission = false;
bool mission_running() { return g_mission; }

class civilians_join_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    campaign_services_reset();
    activity_services_get().activity_type_running = activity_services_defaults().activity_type_running;
    campaign_notices_clear();
    morale_world_reset();
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(HARBOUR, "harbour", true));
    saved_ui_ = interface_services_get();
    interface_services_get().character_loc_text_by_name = fixture_text;
    saved_script_ = script_services_get();
    script_services_get().mission_running = mission_running;
    g_mission = false;
    korrid_assist_reset();
    // The killing hook converts nobody while this is set, so the cases that use the hook need it
    // off.
    korrid_assist_state_get().conversion_by_reaction = false;
    // The reset above starts the calm timer, and outside a fight nobody can join until it runs
    // out. This step must therefore follow the reset.
    advance_ms(KORRID_CALM_MS);
    player_ = local_player({0, 0, 0});
    ASSERT_NE(player_, nullptr);
    player_->team = TEAM_KORID;
    set_morale(1.0f);
  }
  void TearDown() override {
    interface_services_get() = saved_ui_;
    script_services_get() = saved_script_;
    game_mode_set_bits(0);
    district_stand_in_clear();
    campaign_services_reset();
    activity_services_get().activity_type_running = activity_services_defaults().activity_type_running;
    awareness_test::TearDown();
  }
  // The district stores morale on its own scale, so the fraction is multiplied by that district's
  // maximum.
  static void set_morale(float fraction) {
    district_info* d = district_record(HARBOUR);
    d->morale = fraction * d->morale_max;
  }
  // A VIZ soldier who holds the player as a threat.
  npc* attacker(vector3 at) {
    npc* s = thinker(at);
    if (!s) return nullptr;
    s->team = TEAM_VIZ;
    // This awareness entry is what makes the assist update see a fight; a VIZ soldier merely
    // standing near would not hold the player as a threat.
    ai_see_enemy(aw(s), player_, 1.0f, false);
    return s;
  }
  npc* civilian(vector3 at) {
    npc* c = thinker(at);
    if (c) c->team = TEAM_CIVILIAN;
    return c;
  }
  // A fighter who was let go carries the left mark, so the team alone does not tell a present
  // fighter from a former one.
  static bool joined(const npc* c) {
    return c->team == TEAM_KORID && (c->ai_marks.flags & HUMAN_AI_JOINED_PLAYER) &&
           !(c->ai_marks.flags & HUMAN_AI_LEFT_PLAYER);
  }

  player* player_ = nullptr;
  interface_services saved_ui_;
  script_services saved_script_;
};

TEST_F(civilians_join_test, the_limit_follows_the_morale_by_tenths) {
  // The cases fit a fraction rounded to whole percent and then cut to full tenths. 0.19 is 19 %,
  // one tenth, and allows nobody; 0.196 rounds to 20 % and allows one. 0.99 is nine tenths and
  // allows 6, while 0.995 rounds to 100 % and allows 12.
  const std::pair<float, int> cases[] = {{0.0f, 0},  {0.19f, 0}, {0.196f, 1}, {0.2f, 1},    {0.4f, 2},
                                         {0.45f, 2}, {0.6f, 3},  {0.99f, 6},  {0.995f, 12}, {1.0f, 12}};
  for (const auto& [fraction, limit] : cases) EXPECT_EQ(korrid_join_limit(fraction), limit) << fraction;
  set_morale(0.45f);
  EXPECT_EQ(korrid_join_limit_now(), 2);
}

TEST_F(civilians_join_test, in_a_fight_the_nearest_civilians_join_up_to_the_morale_limit) {
  struct morale_case {
    float morale;
    int joined;
    const char* message;  // the message shown, null for none
  };
  // The morale values pick the limits 12, 2, 1 and 0, which cover the plural text, the singular
  // text and no message at all.
  const morale_case cases[] = {
      {1.0f, 12, "%s %n 12"}, {0.45f, 2, "%s %n 2"}, {0.2f, 1, "A civilian joins you"}, {0.15f, 0, nullptr}};
  npc* soldier = attacker({0, 0, 40});
  ASSERT_NE(soldier, nullptr);
  for (const morale_case& c : cases) {
    SCOPED_TRACE(c.morale);
    // This restarts the calm timer, yet the clock is not advanced: the update finds a fight,
    // unsets the timer and converts in the same call.
    korrid_assist_reset();
    campaign_notices_clear();
    set_morale(c.morale);
    npc* near[14] = {};
    float x = 1.0f;
    // They stand at x = 1, 3, up to 27. Fourteen is more than the highest limit of 12, so it is
    // the limit and not a lack of civilians that stops the joining.
    for (npc*& n : near) {
      n = civilian({x, 0, 0});
      x += 2.0f;
      ASSERT_NE(n, nullptr);
    }
    npc* beyond = civilian({0, 0, -61});
    korrid_assist_update();
    EXPECT_TRUE(korrid_assist_state_get().in_fight) << "a VIZ soldier holds the player as a threat";
    int count = 0;
    for (int i = 0; i < 14; ++i) {
      count += joined(near[i]);
      // Creation order is also distance order, so the converts must be exactly the first ones in
      // the array.
      EXPECT_EQ(joined(near[i]), i < c.joined) << "the nearest first, civilian " << i;
    }
    EXPECT_EQ(count, c.joined);
    EXPECT_FALSE(joined(beyond)) << "beyond the conversion distance";
    EXPECT_EQ(korrid_assist_state_get().joined_count, c.joined);
    const campaign_notices& n = campaign_notices_get();
    EXPECT_EQ(n.map_icons, c.joined);
    EXPECT_EQ(n.text_messages, c.message ? 1 : 0);
    if (c.message) {
      EXPECT_STREQ(n.last_text, c.message) << "only the count marker is replaced";
      EXPECT_STREQ(n.last_tool_tip, "Korrid_Joined");
      EXPECT_EQ(n.last_tool_tip_delay, KORRID_JOINED_TIP_DELAY_MS);
    }
    if (c.joined > 0) {
      EXPECT_TRUE(ai_awareness_find_object(aw(near[0]), soldier, AI_AW_ENEMY_EXISTS)) << "the attacker is its threat";
    }
    // A second pass adds nobody: the limit is reached.
    korrid_assist_update();
    EXPECT_EQ(korrid_assist_state_get().joined_count, c.joined);
    // The case's civilians leave the scene.
    for (npc* n : near) n->hit_points = 0.0f;
    // A candidate without hit points is refused, so this keeps the old civilians out of the next
    // case without destroying them.
    beyond->hit_points = 0.0f;
  }
}

TEST_F(civilians_join_test, when_the_fight_ends_the_fighters_are_let_go) {
  npc* soldier = attacker({0, 0, 40});
  npc* a = civilian({3, 0, 0});
  npc* b = civilian({5, 0, 0});
  ASSERT_TRUE(soldier && a && b);
  korrid_assist_update();
  ASSERT_TRUE(joined(a) && joined(b));
  EXPECT_FALSE(timestamp_valid(korrid_assist_state_get().calm_timer)) << "unset during a fight";
  // The soldier and the two fighters forget the fight: it is over.
  for (npc* n : {soldier, a, b}) ai_awareness_clear_kind(aw(n), AI_AW_ENEMY_EXISTS);
  // With nobody holding a threat any more, one pass ends the fight, marks both fighters as left,
  // empties the count and starts the calm timer.
  korrid_assist_update();
  const korrid_assist_state& s = korrid_assist_state_get();
  EXPECT_FALSE(s.in_fight);
  EXPECT_EQ(s.joined_count, 0);
  for (npc* n : {a, b}) {
    EXPECT_FALSE(n->ai_marks.flags & HUMAN_AI_JOINED_PLAYER);
    EXPECT_TRUE(n->ai_marks.flags & HUMAN_AI_LEFT_PLAYER);
  }
  EXPECT_TRUE(timestamp_valid(s.calm_timer));
  // Even a forced try, with -1 as its chance, is refused while the calm timer runs.
  EXPECT_FALSE(korrid_join_try(civilian({7, 0, 0}), soldier, -1.0f)) << "within the calm time";
  EXPECT_EQ(korrid_assist_counts_get().let_go, 2);
}

TEST_F(civilians_join_test, a_reaction_asks_once_but_a_forced_conversion_still_takes_the_civilian) {
  npc* soldier = thinker({0, 0, 20});
  npc* c = civilian({2, 0, 0});
  ASSERT_TRUE(soldier && c);
  soldier->team = TEAM_VIZ;
  set_morale(0.4f);
  EXPECT_FALSE(korrid_join_try(c, soldier, 0.5f)) << "below half the morale";
  // The mark is set although the try failed. It blocks the next reaction even at full morale, but
  // not the forced conversion further down.
  EXPECT_TRUE(c->ai_marks.flags & HUMAN_AI_ASKED_TO_JOIN);
  set_morale(1.0f);
  EXPECT_FALSE(korrid_join_try(c, soldier, 1.0f)) << "asked once";
  EXPECT_FALSE(korrid_join_try(c, civilian({4, 0, 0}), -1.0f)) << "only against someone the VIZ count allied";
  EXPECT_TRUE(korrid_join_try(c, soldier, -1.0f));
  EXPECT_TRUE(joined(c));
  EXPECT_TRUE(ai_awareness_find_object(aw(c), soldier, AI_AW_ENEMY_EXISTS)) << "the soldier is its threat";
  // Not while a mission runs or above green.
  npc* d = civilian({6, 0, 0});
  g_mission = true;
  // A running mission stops a forced try too. The same civilian joins as soon as the mission is
  // over, so nothing else held it back.
  EXPECT_FALSE(korrid_join_try(d, soldier, -1.0f));
  g_mission = false;
  EXPECT_TRUE(korrid_join_try(d, soldier, -1.0f));
}

TEST_F(civilians_join_test, the_killing_hook_converts_by_morale_and_a_quarter_for_a_convert_within_15_m) {
  set_morale(0.4f);  // r = 0.4: a chance of 0.2 for the first, 0.45 for one within 15 m of it
  // A seed whose first draw converts (at most 0.2) and whose second converts only with the bonus.
  uint32_t seed = 1;
  // The first draw must fall in 0..0.2 and the second in 0.2..0.45, which about one seed in twenty
  // satisfies. The search relies on the hook drawing once for each candidate, in the order first,
  // then second; a change to its draws breaks the case.
  for (;; ++seed) {
    random_seed(seed);
    const float first = random_unit_float(), second = random_unit_float();
    if (first <= 0.2f && second > 0.2f && second <= 0.45f) break;
  }
  struct kill_case {
    float second_x;
    int converted;
  };
  // The second draw succeeds only with the bonus, so the distance decides: 15.0 m still counts as
  // within reach, and 15.5 m does not.
  const kill_case cases[] = {{15.0f, 2}, {15.5f, 1}};
  float z = 0.0f;
  for (const kill_case& k : cases) {
    SCOPED_TRACE(k.second_x);
    npc* killer = thinker({0, 0, z});
    npc* first = civilian({0, 0, z + 1.0f});
    npc* second = civilian({k.second_x, 0, z + 1.0f});
    ASSERT_TRUE(killer && first && second);
    killer->team = TEAM_VIZ;
    // At 40 % the limit is 2. The converts of the previous scene would otherwise fill it and leave
    // no room here.
    korrid_assist_state_get().joined_count = 0;
    // Replays the two draws found above, so this has to be the last thing before the hook runs.
    random_seed(seed);
    EXPECT_EQ(korrid_conversion_on_killing(killer, killer->position, KORRID_KILL_CONVERSION_RADIUS,
                                           KORRID_KILL_CONVERSION_CHANCE),
              k.converted);
    EXPECT_TRUE(joined(first));
    EXPECT_EQ(joined(second), k.converted == 2);
    EXPECT_FALSE(korrid_join_try(civilian({0, 0, z + 2.0f}), killer, 0.5f)) << "reactions convert nobody at 40 %";
    // Moves the next scene 100 m on, out of reach of the people left in this one.
    z += 100.0f;
  }
  // While the reactions convert, the killing hook does not.
  korrid_assist_state_get().conversion_by_reaction = true;
  npc* killer = thinker({0, 0, z});
  npc* c = civilian({0, 0, z + 1.0f});
  ASSERT_TRUE(killer && c);
  killer->team = TEAM_VIZ;
  // A chance of 100 would convert anyone, and the last scene left one convert under a limit of
  // two, so the flag alone explains the 0.
  EXPECT_EQ(korrid_conversion_on_killing(killer, killer->position, 30.0f, 100.0f), 0);
  EXPECT_FALSE(joined(c));
}

TEST_F(civilians_join_test, a_civilians_death_at_a_viz_soldiers_hands_converts_the_bystanders) {
  ASSERT_TRUE(civilians_join_wiring_install());  // the death handling's hook, as the game installs it
  npc* killer = thinker({0, 0, 0});
  npc* victim = civilian({1, 0, 0});
  ASSERT_TRUE(killer && victim);
  killer->team = TEAM_VIZ;
  npc* bystanders[6] = {};
  // They stand at x = 0 to 10, close enough for each convert to raise the chance of the others,
  // and full morale has room for all six.
  for (int i = 0; i < 6; ++i) {
    bystanders[i] = civilian({2.0f * static_cast<float>(i), 0, 5});
    ASSERT_NE(bystanders[i], nullptr);
  }
  world_state_kills_clear();
  random_seed(1);
  // The victim is dead before the handler runs, so it cannot count among the candidates itself.
  victim->hit_points = 0.0f;
  human_on_killed(victim, killer, 0, nullptr, nullptr);
  int converted = 0;
  for (npc* b : bystanders) {
    if (!joined(b)) continue;
    ++converted;
    EXPECT_TRUE(ai_awareness_find_object(aw(b), killer, AI_AW_ENEMY_EXISTS)) << "the killer is its threat";
  }
  // Without the bonus, six draws at 0.5 would all fail once in 64 times. The fixed seed makes the
  // outcome the same on each run.
  EXPECT_GT(converted, 0) << "a chance of 0.5 each, raised by a quarter for every convert within 15 m";
  EXPECT_EQ(world_state_kills_seen().reinforcements, 1) << "the kill still counted for the reinforcements";
  world_state_event_hooks_reset();
}

TEST_F(civilians_join_test, a_converts_squad_of_three_follows_it_and_one_of_two_does_not) {
  goal_scenes::squad_scene_members_install();
  goal_scenes::squad_scene_definitions_load();
  std::vector<int32_t> orders;
  struct squad_case {
    int members;
    bool followed;
  };
  const squad_case cases[] = {{3, true}, {2, false}};
  float z = 0.0f;
  for (const squad_case& k : cases) {
    SCOPED_TRACE(k.members);
    korrid_assist_reset();
    // No fight is going on here to unset the calm timer that the reset started, so its time has to
    // pass before the killing can convert anyone.
    advance_ms(KORRID_CALM_MS);
    npc* killer = thinker({0, 0, z});
    ASSERT_NE(killer, nullptr);
    killer->team = TEAM_VIZ;
    npc* first = civilian({1, 0, z});
    npc* far_a = civilian({45, 0, z});  // beyond the 30 m of the killing
    npc* far_b = civilian({47, 0, z});
    ASSERT_TRUE(first && far_a && far_b);
    // The far members stand outside the radius, so they can turn only by following the first. In
    // the squad of two, far_b belongs to no squad and must stay a civilian.
    if (k.members == 3) {
      ASSERT_NE(goal_scenes::squad_scene_create(w_, zone_, first->position, 0, {first, far_a, far_b}, nullptr, &orders),
                nullptr);
    } else {
      ASSERT_NE(goal_scenes::squad_scene_create(w_, zone_, first->position, 0, {first, far_a}, nullptr, &orders),
                nullptr);
    }
    // p = 1 at full morale: the one within the radius surely turns.
    const int32_t turned = korrid_conversion_on_killing(killer, killer->position, 30.0f, 1.0f);
    EXPECT_TRUE(joined(first));
    EXPECT_EQ(joined(far_a), k.followed);
    // The returned count includes the members who followed, not just the one the killing reached.
    EXPECT_EQ(turned, k.followed ? 3 : 1);
    EXPECT_EQ(joined(far_b), k.members == 3);
    z += 100.0f;
  }
  // The orders of both scenes were gathered in one list and are freed after the loop, before the
  // squad tables and hooks are put back.
  for (int32_t id : orders) orders_free_by_id(id);
  squad_tables_clear();
  squad_object_hooks_reset();
}

TEST_F(civilians_join_test, draft_mode_lets_go_of_a_fighter_beyond_twice_the_conversion_distance) {
  EXPECT_FALSE(korrid_draft_mode_start()) << "only while a mission runs";
  g_mission = true;
  // A running mission normally keeps civilians from joining; draft mode is what lets the update
  // below convert them.
  ASSERT_TRUE(korrid_draft_mode_start());
  ASSERT_NE(attacker({0, 0, 40}), nullptr);
  npc* a = civilian({3, 0, 0});
  npc* b = civilian({5, 0, 0});
  npc* c = civilian({7, 0, 0});
  ASSERT_TRUE(a && b && c);
  // The limit is now 2, so the third civilian, at 7 m, is left waiting for a place.
  set_morale(0.45f);
  korrid_assist_update();
  ASSERT_TRUE(joined(a) && joined(b));
  EXPECT_EQ(campaign_notices_get().text_messages, 0) << "draft mode converts silently";
  a->position = player_->position + vector3{119.0f, 0.0f, 0.0f};
  // The conversion distance is 60 m, so a fighter is kept up to 120 m: 119 stays and 121 goes.
  b->position = player_->position + vector3{0.0f, 0.0f, -121.0f};
  korrid_assist_update();
  EXPECT_TRUE(joined(a));
  EXPECT_FALSE(b->ai_marks.flags & HUMAN_AI_JOINED_PLAYER);
  EXPECT_TRUE(b->ai_marks.flags & HUMAN_AI_LEFT_PLAYER);
  // Releasing b frees one of the two places, and the same pass gives it to c, the nearest civilian
  // still waiting.
  EXPECT_TRUE(joined(c)) << "the room was filled again at once";
  EXPECT_EQ(korrid_assist_state_get().joined_count, 2);
  korrid_mission_end();
  EXPECT_FALSE(korrid_assist_state_get().draft_mode);
}

TEST_F(civilians_join_test, candidates_that_may_not_join) {
  struct refusal {
    const char* why;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*make)(npc* c);
  };
  const refusal cases[] = {
      {"dead", [](npc* c) { c->hit_points = 0.0f; }},
      {"a soldier", [](npc* c) { c->team = TEAM_VIZ; }},
      {"scripted", [](npc* c) { c->ai_info->scripted_mode = 1; }},
      {"marked never to convert", [](npc* c) { c->ai_marks.flags |= HUMAN_AI_NO_CONVERSION; }},
      {"its thought switched off", [](npc* c) { c->npc_flags[0] |= NPC_F0_THOUGHT_DISABLED; }},
  };
  for (const refusal& r : cases) {
    npc* c = civilian({1, 0, 0});
    ASSERT_NE(c, nullptr);
    // Accepted before the change and refused after it, so the refusal comes from that one change.
    // A new civilian is made for each row because the changes stay on it.
    EXPECT_TRUE(korrid_can_join(c));
    r.make(c);
    EXPECT_FALSE(korrid_can_join(c)) << r.why;
  }
  EXPECT_FALSE(korrid_can_join(player_)) << "the player";
  set_morale(0.1f);
  EXPECT_FALSE(korrid_can_join(civilian({2, 0, 0}))) << "no room under the morale limit";
}

TEST_F(civilians_join_test, what_holds_the_assist_back) {
  ASSERT_NE(attacker({0, 0, 40}), nullptr);
  npc* c = civilian({3, 0, 0});
  ASSERT_NE(c, nullptr);
  // Any handle other than the empty one counts as driving; no vehicle has to exist behind it.
  player_->vehicle_handle = 0x1234;
  korrid_assist_update();
  EXPECT_FALSE(joined(c)) << "nobody joins while the player drives";
  player_->vehicle_handle = OBJECT_HANDLE_NONE;
  activity_services_get().activity_type_running = [](int type) { return type == 9; };
  korrid_assist_update();
  EXPECT_FALSE(joined(c)) << "nor during the offensive raid";
  campaign_services_reset();
  activity_services_get().activity_type_running = activity_services_defaults().activity_type_running;
  korrid_assist_suppress();
  korrid_assist_update();
  EXPECT_FALSE(joined(c)) << "nor while an activity holds the assist back";
  game_mode_set_bits(GAME_MODE_MP_HOST);
  // Cleared by hand so that the match mode is the only thing left holding the assist back.
  korrid_assist_state_get().assist_suppressed = false;
  korrid_assist_update();
  EXPECT_FALSE(joined(c)) << "nothing runs in a match";
  EXPECT_FALSE(korrid_join_try(c, npc_from_handle(OBJECT_HANDLE_NONE), -1.0f));
  game_mode_set_bits(0);
  korrid_assist_update();
  // The same civilian joins once the last obstacle is gone, which shows that it was a valid
  // candidate during the refusals above.
  EXPECT_TRUE(joined(c));
}

TEST_F(civilians_join_test, the_world_load_reset) {
  // A reference to the live state, so the checks after the reset read the new values through it.
  korrid_assist_state& s = korrid_assist_state_get();
  g_mission = true;
  ASSERT_TRUE(korrid_draft_mode_start());
  s.joined_count = 3;
  // Unset on purpose: the reset has to start the timer itself, not merely leave a running one
  // alone.
  s.calm_timer = timestamp{};
  korrid_assist_reset();
  EXPECT_EQ(s.joined_count, 0);
  EXPECT_FALSE(s.draft_mode);
  ASSERT_TRUE(timestamp_valid(s.calm_timer));
  // The clock does not move between the reset and this check, so the whole calm time must still be
  // left.
  EXPECT_EQ(timestamp_time_left(s.calm_timer), KORRID_CALM_MS);
}

}  // namespace
}  // namespace civilians_join_cases
