// Damage and death of humans: the rules of human_apply_damage as a table, the single-player death
// buffer, the hit reactions of human_take_hit and the kill statistics.
#include "characters/human_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "characters/ai_services.h"
#include "characters/human_impacts.h"
#include "characters/human_pending_steps.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/damage_fixture.h"

namespace {

using damage_testing::damage_world_test;

class human_damage : public damage_world_test {};

// One row of the rule table. The setup runs on freshly reset state and may be null for a plain
// hit; the victim's hit points are written after it. The expected value is what human_apply_damage
// returns, which for a negative amount is all the hit points the victim had: -5 against 37 deals
// 37.
struct damage_case {
  const char* name;
  std::function<void(npc* guard, player* p)> setup;
  bool at_player;  // the victim is the local player, else the guard
  float hit_points;
  float amount;
  int kind;
  float dealt;
};

// Rows that share a setup differ in one input, which isolates the rule. With enemy scaling at 2,
// an amount of 15 against 40 hit points deals 30, but 40 against 40 deals 40 and not 80, because
// an amount equal to the hit points skips the scaling. The same pairing shows what kind 7 skips
// and which kinds trigger the dies-at-once bit.
TEST_F(human_damage, the_rules_of_an_applied_hit) {
  const damage_case cases[] = {
      {"a negative amount kills outright", nullptr, false, 37.0f, -5.0f, HUMAN_HIT_GENERIC, 37.0f},
      {"an enemy's amount is scaled by difficulty",
       [](npc*, player*) { difficulty_set_custom_value(DIFFICULTY_ENEMY_DAMAGE_TAKEN, 2.0f); }, false, 40.0f, 15.0f,
       HUMAN_HIT_BULLET, 30.0f},
      {"an amount equal to the hit points is not scaled",
       [](npc*, player*) { difficulty_set_custom_value(DIFFICULTY_ENEMY_DAMAGE_TAKEN, 2.0f); }, false, 40.0f, 40.0f,
       HUMAN_HIT_BULLET, 40.0f},
      {"the player's damage is scaled",
       [](npc*, player*) { difficulty_set_custom_value(DIFFICULTY_PLAYER_DAMAGE_TAKEN, 2.0f); }, true, 100.0f, 10.0f,
       HUMAN_HIT_BULLET, 20.0f},
      {"kind 7 skips difficulty scaling",
       [](npc*, player*) { difficulty_set_custom_value(DIFFICULTY_PLAYER_DAMAGE_TAKEN, 2.0f); }, true, 100.0f, 10.0f,
       HUMAN_HIT_PERIODIC, 10.0f},
      {"action state 13 keeps the player from a bullet",
       [](npc*, player* p) { p->movement_state = HUMAN_ACTION_STATE_INACTIVE; }, true, 100.0f, 10.0f, HUMAN_HIT_BULLET,
       0.0f},
      {"kind 7 skips the action-state immunity",
       [](npc*, player* p) { p->movement_state = HUMAN_ACTION_STATE_INACTIVE; }, true, 100.0f, 10.0f,
       HUMAN_HIT_PERIODIC, 10.0f},
      {"a protected human takes nothing", [](npc* g, player*) { g->human_flags[0] |= HUMAN_F0_PROTECTED; }, false,
       50.0f, 10.0f, HUMAN_HIT_BULLET, 0.0f},
      {"a protected human is still killed outright", [](npc* g, player*) { g->human_flags[0] |= HUMAN_F0_PROTECTED; },
       false, 50.0f, -1.0f, HUMAN_HIT_GENERIC, 50.0f},
      {"an npc that dies at once dies from a bullet", [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE; },
       false, 80.0f, 1.0f, HUMAN_HIT_BULLET, 80.0f},
      {"an npc that dies at once dies from a vehicle", [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE; },
       false, 80.0f, 1.0f, HUMAN_HIT_VEHICLE, 80.0f},
      {"an npc that dies at once dies from melee", [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE; },
       false, 80.0f, 1.0f, HUMAN_HIT_MELEE, 80.0f},
      {"an npc that dies at once dies from an explosion",
       [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE; }, false, 80.0f, 1.0f, HUMAN_HIT_EXPLOSION, 80.0f},
      {"but not from debris", [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE; }, false, 80.0f, 1.0f,
       HUMAN_HIT_DEBRIS, 1.0f},
      {"nor with the bit that keeps it alive",
       [](npc* g, player*) { g->npc_flags[1] |= NPC_F1_DIES_AT_ONCE | NPC_F1_DIES_NORMALLY; }, false, 80.0f, 1.0f,
       HUMAN_HIT_BULLET, 1.0f},
      {"a dead human takes nothing", nullptr, false, 0.0f, 10.0f, HUMAN_HIT_BULLET, 0.0f},
      {"nothing while the mission forbids damage",
       [](npc*, player*) { script_services_get().current_mission_flags = [] { return int32_t{8}; }; }, false, 50.0f,
       10.0f, HUMAN_HIT_BULLET, 0.0f},
  };
  // One guard and one player serve all rows, so whatever a row changes on them must be undone at
  // the top of the loop.
  npc* guard = make_npc({3.0f, 0.0f, 0.0f});
  player* p = make_player();
  ASSERT_TRUE(guard && p);
  // Remembers the ordinary movement state, since two rows overwrite it with the inactive one.
  const int standing = p->movement_state;
  for (const damage_case& c : cases) {
    difficulty_reset();
    // The rows write custom difficulty values, so the custom level is chosen again after each
    // reset, before the setup runs.
    ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
    human_damage_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    // Setups may replace service hooks as well as fields: the mission row installs a lambda that
    // forbids damage, and it would go on doing so for later hits if it stayed.
    script_services_reset();
    character_vehicle_services_reset();
    // Clears the whole flag words, so a protected or dies-at-once bit from one row does not decide
    // the next.
    guard->human_flags[0] = 0;
    guard->npc_flags[1] = 0;
    p->movement_state = standing;
    if (c.setup) c.setup(guard, p);
    human* victim = c.at_player ? static_cast<human*>(p) : guard;
    // This also revives a victim that an earlier row killed. It comes after the setup, so a setup
    // cannot choose the hit points; the row does.
    victim->hit_points = c.hit_points;
    // There is no attacker, weapon or hit information in this table, so the results rest on the
    // victim's state, the amount and the kind.
    const float dealt = human_apply_damage(victim, nullptr, c.amount, c.kind, nullptr, nullptr, false, false);
    EXPECT_FLOAT_EQ(dealt, c.dealt) << c.name;
    // Hit points stop at zero. For the scaled enemy row 40 - 30 leaves 10; for an outright kill 37
    // - 37 leaves 0.
    EXPECT_FLOAT_EQ(victim->hit_points, std::max(0.0f, c.hit_points - c.dealt)) << c.name;
  }
}

// The buffer catches a lethal hit that takes the player no lower than -600, for some damage kinds,
// in single player and once until its flag is cleared. The first part spends it, the table then
// walks its edges with the flag cleared for each row, and the last part repeats a bufferable hit
// in multiplayer.
TEST_F(human_damage, a_plain_single_player_player_survives_one_overkill_within_the_buffer) {
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  // 100 - 250 = -150: survives with 1 to 20, no ragdoll.
  human_apply_damage(p, nullptr, 250.0f, HUMAN_HIT_BULLET, nullptr, nullptr, false, false);
  EXPECT_GE(p->hit_points, 1.0f);
  EXPECT_LE(p->hit_points, 20.0f);
  // A result of exactly -150 is the last one without a ragdoll; the table's first row goes one
  // point further and gets one.
  EXPECT_EQ(p->ragdoll_entries, 0);
  EXPECT_TRUE(p->human_flags[3] & HUMAN_F3_DEATH_BUFFER_USED);
  // Once only.
  human_apply_damage(p, nullptr, 100.0f, HUMAN_HIT_BULLET, nullptr, nullptr, false, false);
  // At most 20 hit points minus 100 is well inside the buffer's depth, so it is the used flag that
  // lets this hit kill.
  EXPECT_TRUE(p->is_dead());

  struct buffer_case {
    float amount;
    int kind;
    bool survives;
    int ragdolls;
  };
  // Each row starts at 100 hit points, so the amounts reach -151, -600, -601 and twice -50. The
  // last two would be shallow enough, and die only because of their kind.
  const buffer_case cases[] = {
      {251.0f, HUMAN_HIT_EXPLOSION, true, 1},  // below -150: also ragdolls
      {700.0f, HUMAN_HIT_MELEE, true, 1},      // exactly the buffer (-600)
      {701.0f, HUMAN_HIT_VEHICLE, false, 0},   // below the buffer
      {150.0f, HUMAN_HIT_GENERIC, false, 0},   // kind 0 has no buffer
      {150.0f, HUMAN_HIT_PERIODIC, false, 0},  // nor kind 7
  };
  for (const buffer_case& c : cases) {
    p->hit_points = 100.0f;
    // Makes the buffer available again. The ragdoll count and state are cleared with it, because
    // surviving rows enter the ragdoll and the count is compared per row.
    p->human_flags[3] = 0;
    p->ragdoll_entries = 0;
    p->ragdoll_state = 0;
    human_apply_damage(p, nullptr, c.amount, c.kind, nullptr, nullptr, false, false);
    EXPECT_EQ(!p->is_dead(), c.survives) << c.amount;
    EXPECT_EQ(p->ragdoll_entries, c.ragdolls) << c.amount;
  }
  // Not in a match.
  game_mode_set_bits(GAME_MODE_MP_HOST);
  p->hit_points = 100.0f;
  // Without this the spent buffer could explain the death below. With it cleared, a bullet taking
  // 100 to -50 kills only because of the game mode.
  p->human_flags[3] = 0;
  human_apply_damage(p, nullptr, 150.0f, HUMAN_HIT_BULLET, nullptr, nullptr, false, false);
  EXPECT_TRUE(p->is_dead());
}

TEST_F(human_damage, the_local_player_shows_no_hit_reaction) {
  player* p = make_player();
  npc* guard = make_npc({2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && guard);
  // The counter is a running total, so the test compares against its value at the start and not
  // against zero.
  const int before = human_hit_reactions_played();
  // The return value tells that damage was dealt, not that a reaction played: it is true here
  // while the counter stands still.
  EXPECT_TRUE(human_take_hit(p, guard, nullptr, 10.0f, nullptr, HUMAN_HIT_BULLET, false));
  EXPECT_EQ(human_hit_reactions_played(), before) << "the local player";
  EXPECT_LT(p->hit_points, 100.0f);
  EXPECT_TRUE(human_take_hit(guard, p, nullptr, 10.0f, nullptr, HUMAN_HIT_BULLET, false));
  EXPECT_EQ(human_hit_reactions_played(), before + 1) << "an npc reacts";
  EXPECT_FALSE(human_take_hit(guard, p, nullptr, 0.0f, nullptr, HUMAN_HIT_BULLET, false)) << "nothing dealt";
}

// Two hits separate what any damage records from what only a death records. The first leaves the
// guard alive and fills in the last attacker, the kind and the flags on both sides; the second
// adds the killer on the guard and the victim entries on the player.
TEST_F(human_damage, a_kill_records_the_death_the_kill_and_the_last_hit) {
  player* p = make_player();
  npc* guard = make_npc({2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && guard);
  human_apply_damage(guard, p, 30.0f, HUMAN_HIT_BULLET, nullptr, nullptr, false, false);
  EXPECT_EQ(guard->damage_records.last_attacker, p->handle);
  EXPECT_EQ(guard->damage_records.last_kind, HUMAN_HIT_BULLET);
  EXPECT_TRUE(guard->human_flags[0] & HUMAN_F0_HURT_BY_PLAYER);
  EXPECT_TRUE(p->player_damage.flags[0] & PLAYER_F0_HIT_GIVEN_LOCAL);
  // Checked between the hits, since the negative amount below kills and sets this field.
  EXPECT_EQ(guard->damage_records.killer, OBJECT_HANDLE_NONE);
  human_apply_damage(guard, p, -1.0f, HUMAN_HIT_BULLET, nullptr, nullptr, false, false);
  EXPECT_EQ(guard->damage_records.killer, p->handle);
  EXPECT_EQ(p->damage_records.last_victim, guard->handle);
  EXPECT_EQ(p->damage_records.last_other_victim, guard->handle);
}

// The first two strings are what the weapon hooks will answer, the third is the statistic's name
// as the table of statistics spells it.
struct kill_case {
  const char* weapon_class;
  const char* weapon_name;
  const char* statistic;
};

// Replaces the two hooks that name a weapon with lambdas that ignore their argument and return the
// strings below. A test thus picks a weapon by setting two strings, without any weapon table
// loaded.
class kill_statistics : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    human_damage_hooks& d = human_damage_hooks_get();
    d.weapon_class_name = [](const weapon_info*) { return g_class; };
    d.weapon_name = [](const weapon_info*) { return g_name; };
  }
  // Static, because the lambdas capture nothing and could not reach members of the fixture object.
  // The values outlast a test, so each test sets both before a hit whose weapon matters.
  static inline const char* g_class = nullptr;
  static inline const char* g_name = nullptr;
  // A weapon row only by its address: the hooks above name it.
  const weapon_info* weapon() const { return reinterpret_cast<const weapon_info*>(&marker_); }
  // Only lends its address, which makes the weapon pointer non-null. It is a plain int, so nothing
  // may read weapon fields through that pointer.
  int marker_ = 0;
};

// Some classes need the right name as well: two bullet weapons count in different rows. Others go
// by class alone, as the thrown charge named "anything" shows.
TEST_F(kill_statistics, each_weapon_of_the_table_counts_its_kills) {
  const kill_case cases[] = {
      {"bullet", "viz_pistol", "kills with weapon pistol"},
      {"bullet", "shotgun", "kills with weapon shotgun"},
      {"launcher", "rpg_launcher", "kills with weapon rocket launcher"},
      {"thrown_charge", "anything", "kills with weapon remote charges"},
      {"melee_gutter", "gutter", "kills with weapon gutter"},
      {"harpoon", "spiker", "kills with weapon spiker"},
      {"singularity_bomb", "bomb", "kills with weapon singularity bomb"},
  };
  // Pins the row numbers themselves, so statistics inserted or reordered in the table show up here
  // and not only as wrong counts.
  EXPECT_EQ(stat_row_by_name("kills with weapon pistol"), 106);
  EXPECT_EQ(stat_row_by_name("kills with weapon spiker"), 636);
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  for (const kill_case& c : cases) {
    const int row = stat_row_by_name(c.statistic);
    // Stops before an unknown name's negative row is used as an index below.
    ASSERT_GE(row, 0) << c.statistic;
    const int32_t before = stat_get_value(row);
    g_class = c.weapon_class;
    g_name = c.weapon_name;
    // Each row needs a new victim: the previous guard is dead, and a dead human takes no damage
    // and so counts no kill.
    npc* guard = make_npc({2.0f, 0.0f, 0.0f});
    ASSERT_NE(guard, nullptr);
    human_apply_damage(guard, p, -1.0f, HUMAN_HIT_BULLET, weapon(), nullptr, false, false);
    EXPECT_EQ(stat_get_value(row), before + 1) << c.statistic;
  }
}

// The first half calls the lookup directly: a known class with an unknown name gives -1, and the
// second-statistic pointer may be null. The second half makes real kills with a pistol that does
// count in single player, under modes where it must not.
TEST_F(kill_statistics, other_weapons_and_other_games_count_nothing) {
  EXPECT_EQ(human_kill_statistic("bullet", "water_pistol", false, nullptr), -1);
  EXPECT_EQ(human_kill_statistic("harpoon", "not_a_spiker", false, nullptr), -1);
  int second = 0;
  EXPECT_EQ(human_kill_statistic("melee_sledgehammer", "any", true, &second), 99);
  EXPECT_EQ(second, 61) << "a team-1 victim of the sledge";
  // The same variable still holds 61 from the call above, so the -1 shows that the lookup writes
  // its second result even when there is none.
  human_kill_statistic("melee_sledgehammer", "any", false, &second);
  EXPECT_EQ(second, -1);

  const int row = stat_row_by_name("kills with weapon pistol");
  g_class = "bullet";
  g_name = "viz_pistol";
  const uint32_t modes[] = {GAME_MODE_MP_HOST, GAME_MODE_PARTY};
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  for (uint32_t mode : modes) {
    game_mode_set_bits(mode);
    npc* guard = make_npc({2.0f, 0.0f, 0.0f});
    ASSERT_NE(guard, nullptr);
    const int32_t before = stat_get_value(row);
    human_apply_damage(guard, p, -1.0f, HUMAN_HIT_BULLET, weapon(), nullptr, false, false);
    // Proves that the kill took place, so the unchanged statistic is due to the mode and not to a
    // hit that did nothing.
    EXPECT_TRUE(guard->is_dead());
    EXPECT_EQ(stat_get_value(row), before) << mode;
  }
}

}  // namespace
