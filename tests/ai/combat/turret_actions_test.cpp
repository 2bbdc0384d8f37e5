// Turret use in a fight: which turret an NPC takes and when it may, its claim, the reuse time after
// a gunner's death or a nearby explosion, mounting, firing (and spraying after a hit), holding the
// gun on a lost target, and the cover-shot classification of a traced line.
#include <gtest/gtest.h>

#include <string>

#include "ai/combat/turret_actions.h"

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/aim_checks.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "characters/character_tweaks.h"
#include "characters/human_damage.h"
#include "tests/ai/combat/turret_fixture.h"
#include "weapons/weapon.h"
#include "weapons/weapon_tweaks.h"

namespace turret_actions_cases {
namespace {

using behaviour_bed::turret_bed;

// Checks the turret rules by calling the registry's action rows directly (plan_cost,
// on_plan_adopted, enter, update) and reading what they leave in the soldier, the turret and the
// planner; the last test runs a whole plan search. Guns come from gun(), which also enters them as
// turret facts in the soldier's awareness, where the search looks for them. The claim in
// soldier_->status.turret links the steps: adoption sets it and mounting needs it. gunner_test
// starts after that, with the soldier already on the gun. This aim point, like the others here, is
// an offset from origin_, 60 m ahead.
const vector3 AHEAD_AIM{0.0f, 1.6f, 60.0f};

TEST_F(turret_bed, finding_a_turret_as_a_table) {
  // Stands by for the whole table; the row with a foreign operator needs a live human whose handle
  // it can put on the gun.
  npc* other = make_npc({-3.0f, 0.0f, -3.0f}, "ally");
  using edit = void (*)(turret * t, npc * self, npc * other);
  // For rows whose position and aim alone decide. The edits are plain function pointers, so their
  // lambdas can't capture; that is why the soldier and the other human are passed in.
  const edit none = [](turret*, npc*, npc*) {};
  struct row {
    const char* name;
    vector3 at;
    vector3 aim;
    edit set;
    bool found;
  };
  // The first two rows put the range limit at 20 m, inclusive. In the third the straight way from
  // the soldier to (0, 0, 16) runs 6 m beside the aim point, and the gun is refused; the fourth
  // keeps that aim point but leads off to the other side, and the gun is found. The other rows
  // stand 5 m away, so their edit alone decides.
  const row rows[] = {
      {"20 m away", {20.0f, 0.0f, 0.0f}, AHEAD_AIM, none, true},
      {"20.1 m away", {20.1f, 0.0f, 0.0f}, AHEAD_AIM, none, false},
      {"its approach passes 6.1 m from the aim point", {0.0f, 0.0f, 16.0f}, {6.0f, 1.6f, 8.0f}, none, false},
      {"an approach away from the same aim point", {-10.0f, 0.0f, 10.0f}, {6.0f, 1.6f, 8.0f}, none, true},
      {"mounted on a vehicle",
       {5.0f, 0.0f, 0.0f},
       AHEAD_AIM,
       [](turret* t, npc*, npc*) { t->flags |= TURRET_F_ON_VEHICLE; },
       false},
      {"its reuse time runs",
       {5.0f, 0.0f, 0.0f},
       AHEAD_AIM,
       [](turret* t, npc*, npc*) { turret_rearm_reuse_timer(t, 10000); },
       false},
      {"its reuse time runs and the soldier operates it",
       {5.0f, 0.0f, 0.0f},
       AHEAD_AIM,
       [](turret* t, npc* self, npc*) {
         // The same running timer as in the row before. Only the operator differs, so the pair
         // shows that the reuse time does not shut out the NPC who already has the gun.
         turret_rearm_reuse_timer(t, 10000);
         t->operator_handle = self->handle;
       },
       true},
      {"another human operates it",
       {5.0f, 0.0f, 0.0f},
       AHEAD_AIM,
       [](turret* t, npc*, npc* o) { t->operator_handle = o->handle; },
       false},
      {"its gun is empty",
       {5.0f, 0.0f, 0.0f},
       AHEAD_AIM,
       [](turret* t, npc*, npc*) {
         // Magazine and reserve both go to zero, so no reload could bring the gun back.
         weapon* w = weapon_from_handle(t->primary_weapon);
         w->magazine_rounds = w->reserve_rounds = 0;
       },
       false},
  };
  for (const row& r : rows) {
    turret* t = gun(r.at);
    ASSERT_NE(t, nullptr) << r.name;
    r.set(t, soldier_, other);
    EXPECT_EQ(ai_find_usable_turret(soldier_, origin_ + r.aim), r.found ? t : nullptr) << r.name;
    t->operator_handle = OBJECT_HANDLE_NONE;
    // The guns of earlier rows stay in the world until TearDown, so their facts must go. With the
    // fact of the 20 m gun left in place, the 20.1 m row would find that gun instead of nothing.
    ai_awareness_clear_kind(aw(soldier_), AI_AW_TURRET);
  }
}

TEST_F(turret_bed, a_turret_not_in_the_turret_facts_is_never_found) {
  // The false skips the awareness entry. Position and aim would pass, so the missing fact alone
  // hides the gun.
  gun({5.0f, 0.0f, 0.0f}, false);
  EXPECT_EQ(ai_find_usable_turret(soldier_, origin_ + AHEAD_AIM), nullptr);
}

// The claim at plan adoption: a free turret becomes the soldier's turret to use; one that another
// human operates is left alone.
TEST_F(turret_bed, a_free_turret_is_claimed_and_one_used_by_another_human_is_not) {
  turret* free_gun = gun({5.0f, 0.0f, 0.0f});
  turret* used_gun = gun({-5.0f, 0.0f, 0.0f});
  npc* other = make_npc({-6.0f, 0.0f, 0.0f}, "ally");
  // The link is set from both ends, gun to human and human to gun, since this ally never goes
  // through mounting.
  used_gun->operator_handle = other->handle;
  other->status.turret = used_gun->handle;
  ai_action* attack = row("attack_from_turret_action");
  ai_step_context step;
  step.objects[0] = used_gun->handle;
  // The used gun is tried first, while the soldier has no claim yet; after a successful claim, a
  // handle of NONE could no longer show the refusal.
  attack->on_plan_adopted(soldier_, step);
  EXPECT_EQ(soldier_->status.turret, OBJECT_HANDLE_NONE);
  step.objects[0] = free_gun->handle;
  attack->on_plan_adopted(soldier_, step);
  EXPECT_EQ(soldier_->status.turret, free_gun->handle);
  EXPECT_EQ(human_get_turret_to_use(soldier_), free_gun);
}

// The attack costs 50 with the turret found for the target's eye, and none without a target.
TEST_F(turret_bed, the_attack_is_planned_with_a_turret_found_near_the_soldier) {
  // Behind the soldier while the target is ahead, so the way to the gun does not lead past the
  // point aimed at.
  turret* t = gun({3.0f, 0.0f, -3.0f});
  ai_action* attack = row("attack_from_turret_action");
  ai_step_context step;
  ai_world_state needed;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  // plan_cost does more than price the step: it writes the turret it found into objects[0], the
  // slot on_plan_adopted later claims from.
  EXPECT_EQ(attack->plan_cost(step, needed, soldier_, goal, nullptr), TURRET_COMBAT_COST);
  EXPECT_EQ(step.objects[0], t->handle);
  soldier_->status.target = OBJECT_HANDLE_NONE;
  // -1 means the step can't be planned. The gun is still there and known, so the lost target alone
  // causes it.
  EXPECT_EQ(attack->plan_cost(step, needed, soldier_, goal, nullptr), -1);
}

TEST_F(turret_bed, a_gunner_killed_on_the_turret_arms_its_reuse_time) {
  for (int32_t seconds : {0, 7}) {
    turret* t = gun({0.0f, 0.0f, 3.0f});
    npc* gunner = make_npc({0.0f, 0.0f, 2.0f}, "ally");
    t->operator_handle = gunner->handle;
    gunner->status.turret = t->handle;
    // Starts from an unset timer, so that a valid one afterwards can only come from the death.
    t->npc_avoid_timer = timestamp{};
    g_character_tweaks.ai_reuse_turret_after_death_time = seconds;
    gunner->hit_points = 0.0f;
    human_on_killed(gunner, nullptr, 0, nullptr, nullptr);
    // Holds for 0 s too: the timer is then set but already run out, which is not the same as never
    // set. With 7 s the time left is 7 * 1000 = 7000 ms.
    EXPECT_TRUE(timestamp_valid(t->npc_avoid_timer)) << seconds << " s";
    EXPECT_EQ(timestamp_time_left(t->npc_avoid_timer), seconds * 1000) << seconds << " s";
    // 0 s: free at once, another NPC may pick it.
    EXPECT_EQ(ai_find_usable_turret(soldier_, origin_ + AHEAD_AIM) == t, seconds == 0) << seconds << " s";
    // Drops this round's gun from the facts, so the next search meets only its own gun.
    ai_awareness_clear_kind(aw(soldier_), AI_AW_TURRET);
  }
  // The tweaks are global and outlive the test; the 7 of the last round must not reach later ones.
  g_character_tweaks.ai_reuse_turret_after_death_time = 0;
}

TEST_F(turret_bed, an_explosion_within_three_metres_keeps_npcs_off_the_turret) {
  g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive = 10;
  // One distance on each side of the 3 m limit. Each round gets a new gun with an unset timer, so
  // the armed timer of the first can't carry over.
  for (float distance : {2.9f, 3.1f}) {
    turret* t = gun({4.0f, 0.0f, 0.0f});
    t->npc_avoid_timer = timestamp{};
    // Measured from the turret's own position, not from the offset handed to gun(), so the
    // distance is exact wherever the turret was placed.
    turrets_note_explosion(t->position + vector3{distance, 0.0f, 0.0f});
    const bool armed = distance < 3.0f;
    EXPECT_EQ(timestamp_valid(t->npc_avoid_timer), armed) << distance;
    if (armed) {
      EXPECT_EQ(timestamp_time_left(t->npc_avoid_timer), 10000) << distance;
    }
    // The gun is only 4 m from the soldier and loaded, so the timer alone decides whether the
    // search returns it.
    EXPECT_EQ(ai_find_usable_turret(soldier_, origin_ + AHEAD_AIM) == t, !armed) << distance;
    ai_awareness_clear_kind(aw(soldier_), AI_AW_TURRET);
  }
}

// Mounting needs empty hands (or the gun's own weapon) and a facing within 15 degrees; a mounted
// gunner's plan is locked for 500 ms.
TEST_F(turret_bed, getting_on_fails_with_a_rifle_in_hand_or_facing_away_and_locks_the_plan_once_on) {
  turret* t = gun({0.0f, 0.0f, 3.0f});
  soldier_->status.turret = t->handle;
  ai_action* mount = row("get_on_turret_action");
  // The lock checked below belongs to a plan, so the soldier has to have adopted one before he
  // mounts.
  ASSERT_TRUE(adopt(soldier_, {mount}));
  // Puts him on the operator spot with the right facing, which leaves the rifle as the one reason
  // for the first failure.
  stand_at(t);
  EXPECT_EQ(mount->enter(soldier_, nullptr), AI_STATUS_FAILED) << "a rifle in hand";
  // From here the hands are empty, so the next failure can only come from the facing.
  empty_hands(soldier_);
  matrix33 away;
  // 0.3 rad is 17.2 degrees, measured from +z, the way the gun faces: just over the 15 degrees
  // allowed.
  matrix33_from_direction(away, vector3{std::sin(0.3f), 0.0f, std::cos(0.3f)});  // 17 degrees
  const matrix33 facing = soldier_->orientation;
  soldier_->orientation = away;
  EXPECT_EQ(mount->enter(soldier_, nullptr), AI_STATUS_FAILED) << "facing 17 degrees away";
  soldier_->orientation = facing;
  // enter() itself puts him on the gun, locks the plan and starts the settle time; update() then
  // only waits for that time to pass.
  ASSERT_EQ(mount->enter(soldier_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(human_get_operated_turret(soldier_), t);
  EXPECT_TRUE(soldier_->ai_info->planner.flags & AI_PLANNER_LOCKED);
  EXPECT_EQ(timestamp_time_left(soldier_->ai_info->combat.action_time), TURRET_MOUNT_SETTLE_MS);
  EXPECT_EQ(mount->update(soldier_), AI_STATUS_RUNNING);
  // Exactly the settle time is enough: the step is done once nothing is left on the timer.
  awareness_testing::advance_ms(TURRET_MOUNT_SETTLE_MS);
  EXPECT_EQ(mount->update(soldier_), AI_STATUS_DONE);
}

// A turret whose gun vanished after the search: the mount fails, nothing is read from it.
TEST_F(turret_bed, a_turret_whose_gun_vanished_is_not_mounted) {
  turret* t = gun({0.0f, 0.0f, 3.0f});
  soldier_->status.turret = t->handle;
  stand_at(t);
  empty_hands(soldier_);
  // The weapon is looked up through the handle, so it must be destroyed before the handle is
  // cleared. Spot, facing and hands are all right, which leaves the missing gun as the cause of
  // the failure.
  object_destroy(object_from_handle(t->primary_weapon), w_, false);
  t->primary_weapon = OBJECT_HANDLE_NONE;
  EXPECT_EQ(row("get_on_turret_action")->enter(soldier_, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(human_get_operated_turret(soldier_), nullptr);
}

// Starts with the soldier mounted and the target known by location but not perceived. Tests that
// want the gun to fire add AI_AW_FIRST_CONTACT themselves and call settle_aim first.
class gunner_test : public turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    t_ = gun({0.0f, 0.0f, 1.0f});
    ASSERT_NE(t_, nullptr);
    stand_at(t_);
    empty_hands(soldier_);
    soldier_->status.turret = t_->handle;
    // Mounts directly instead of through get_on_turret_action, so that action's settle time and
    // plan lock play no part here.
    ASSERT_TRUE(human_mount_turret(soldier_, t_, false, false));
    know(soldier_, target_, AI_AW_ENEMY_LOCATION);
    ai_awareness_set_target(aw(soldier_), target_->handle, AI_AW_ENEMY_LOCATION, -1, -1, -1);
  }
  bool fire_requested() const { return soldier_->ai_info->combat.fire_request != 0; }
  // Aims until the gun is on the target (the rig turns over the frames).
  void settle_aim() {
    vector3 aim;
    ASSERT_TRUE(ai_aim_point(aw(soldier_), &aim, target_, nullptr, nullptr, true));
    // The condition sets the aim and reports whether the gun is on it; the body turns the rig by
    // one frame. At most 60 frames of 1/30 s, or 2 s, so a gun that can't reach the aim does not
    // hang the test.
    for (int i = 0; i < 60 && !turret_set_aim_target(t_, aim); ++i) turret_update_aim_over(t_, 1.0f / 30.0f);
  }
  turret* t_ = nullptr;
};

TEST_F(gunner_test, within_two_seconds_of_a_hit_the_gunner_sprays_and_never_fires) {
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  settle_aim();
  // Contact and aim are already good enough to fire, so the running hit timer is what holds the
  // shots back.
  timestamp_set(soldier_->ai_info->combat.recently_hit, AI_RECENTLY_HIT_MS);
  vector3 aim;
  ASSERT_TRUE(ai_aim_point(aw(soldier_), &aim, target_, nullptr, nullptr, true));
  // Repeated because one call shows just one spray point. The fixture seeds the random numbers.
  for (int i = 0; i < 20; ++i) {
    // True does not mean a shot: the call returns it while spraying as well as when firing, so the
    // request is checked separately.
    ASSERT_TRUE(ai_turret_aim_and_fire(t_, soldier_, target_));
    const float off = vector3_distance(t_->aim_point, aim);
    // The aim point must lie off the target by at least the minimum and less than the maximum;
    // 1e-4 allows for float rounding.
    EXPECT_GE(off, TURRET_SPRAY_MIN - 1e-4f);
    EXPECT_LT(off, TURRET_SPRAY_MAX + 1e-4f);
    EXPECT_FALSE(fire_requested());
  }
  awareness_testing::advance_ms(AI_RECENTLY_HIT_MS);
  // The spray moved the aim off the target, so the gun has to be brought back before it may fire.
  settle_aim();
  EXPECT_TRUE(ai_turret_aim_and_fire(t_, soldier_, target_));
  EXPECT_TRUE(fire_requested()) << "the hit is 2000 ms old";
}

TEST_F(gunner_test, under_defensive_combat_a_target_only_known_is_aimed_at_but_not_fired_at) {
  // The table must be built before ai_goal_of_class can find the goal. The goal is then set by
  // hand, without planning.
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  soldier_->ai_info->planner.current_goal = ai_goal_of_class("defensive_combat_goal");
  ASSERT_NE(soldier_->ai_info->planner.current_goal, nullptr);
  settle_aim();
  EXPECT_TRUE(ai_turret_aim_and_fire_if_perceived(soldier_, t_, target_));
  EXPECT_FALSE(fire_requested());
  // The attack step keeps to the same rule: it goes on running and aims, but asks for no shot
  // until the target is perceived.
  EXPECT_EQ(row("attack_from_turret_action")->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_FALSE(fire_requested());
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  EXPECT_EQ(row("attack_from_turret_action")->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_TRUE(fire_requested()) << "perceived again";
  // The pointer leads into the goal table, so it is cleared before the table is released.
  soldier_->ai_info->planner.current_goal = nullptr;
  ai_goal_table_release();
}

TEST_F(gunner_test, a_gunner_told_to_hold_fire_only_aims) {
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  settle_aim();
  // Contact and aim are the same as where the gunner does fire after a spray; this flag is the
  // only thing in the way.
  soldier_->ai_marks.flags |= HUMAN_AI_RESTRAINED;
  EXPECT_TRUE(ai_turret_aim_and_fire(t_, soldier_, target_));
  EXPECT_FALSE(fire_requested());
}

TEST_F(gunner_test, holding_the_turret_ends_when_the_target_is_perceived_again) {
  ai_action* hold = row("hold_position_at_turret_action");
  ai_step_context step;
  ai_world_state needed;
  EXPECT_EQ(hold->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr), TURRET_COMBAT_COST);
  // Here the step gets the gun he is already on.
  EXPECT_EQ(step.objects[0], t_->handle);
  ASSERT_EQ(hold->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(hold->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_FALSE(fire_requested());
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  // Contact ends the wait with DONE, not FAILED: holding has served its purpose.
  EXPECT_EQ(hold->update(soldier_), AI_STATUS_DONE);
}

// What the traced line meets, for a point 20 m from the soldier and a blast of 2 m (no shot at an
// obstacle within 3.25 m of the soldier).
TEST(turret_cover_shot, classes_of_traced_lines_as_a_table) {
  struct row {
    const char* name;
    int struck;
    float at;  // metres from the soldier
    int expected;
  };
  // The point is at 20 m and the blast 2 m, so the near limit is 2 + 1.25 = 3.25 m, inclusive. At
  // 3.3 m the obstacle is 16.7 m short of the point, too far to count as his cover, so the shot is
  // held. At 12.1 m it is 7.9 m short and counts; at 12.0 m it is exactly 8 m short and does not.
  // Terrain leaves the line clear even 5 m short of the point.
  const row rows[] = {
      {"nothing", TURRET_STRUCK_NOTHING, 20.0f, TURRET_SHOT_CLEAR},
      {"the terrain", TURRET_STRUCK_TERRAIN, 15.0f, TURRET_SHOT_CLEAR},
      {"a friendly structure or human", TURRET_STRUCK_FRIENDLY, 15.0f, TURRET_SHOT_HOLD},
      {"an obstacle within the blast plus 1.25 m", TURRET_STRUCK_OTHER, 3.25f, TURRET_SHOT_TOO_CLOSE},
      {"an obstacle just past it", TURRET_STRUCK_OTHER, 3.3f, TURRET_SHOT_HOLD},
      {"an obstacle 7.9 m before the point", TURRET_STRUCK_OTHER, 12.1f, TURRET_SHOT_COVER},
      {"an obstacle 8 m before the point", TURRET_STRUCK_OTHER, 12.0f, TURRET_SHOT_HOLD},
      {"an obstacle 1 m beyond the point", TURRET_STRUCK_OTHER, 21.0f, TURRET_SHOT_COVER},
  };
  for (const row& r : rows) EXPECT_EQ(ai_turret_cover_shot_classify(r.struck, r.at, 20.0f, 2.0f), r.expected) << r.name;
}

TEST_F(turret_bed, a_friendly_human_struck_holds_the_shot_and_an_enemy_does_not) {
  npc* friend_human = make_npc({0.0f, 0.0f, 15.0f}, "ally");
  EXPECT_EQ(ai_turret_shot_struck(soldier_, friend_human), TURRET_STRUCK_FRIENDLY);
  EXPECT_EQ(ai_turret_shot_struck(soldier_, target_), TURRET_STRUCK_OTHER);
  // No object struck is a valid input and gives the same class as a free line.
  EXPECT_EQ(ai_turret_shot_struck(soldier_, nullptr), TURRET_STRUCK_NOTHING);
}

}  // namespace
}  // namespace turret_actions_cases

namespace turret_plan_cases {
namespace {

using behaviour_bed::turret_bed;

std::string plan_text(const npc* n) {
  std::string out;
  const ai_planner_state& p = n->ai_info->planner;
  for (int i = 0; i < ai_plan_length(&p); ++i) {
    // A step without an action or a name becomes "?", so a broken plan shows up in the comparison
    // instead of crashing it.
    const ai_action* a = ai_plan_action_at(&p, i);
    out += std::string(i ? ", " : "") + (a && a->display_name ? a->display_name : "?");
  }
  return out;
}

// A rifleman 5 m from a free gun, his target 20 m ahead: the plan to kill it walks to the gun,
// puts the rifle away, mounts and attacks from the gun.
TEST_F(turret_bed, a_rifleman_near_a_gun_plans_to_walk_to_it_holster_mount_and_attack_from_it) {
  walkable();
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  // Behind the soldier, so walking there takes him away from the target and the search accepts the
  // gun.
  gun({0.0f, 0.0f, -5.0f});
  know(soldier_, target_, AI_AW_ENEMY_EXISTS);
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  // The result is kept and checked with EXPECT, so that the plan and the goal table are still
  // cleaned up when planning fails.
  const bool planned = plan(soldier_, ai_goal_of_class("kill_enemy_goal"));
  EXPECT_TRUE(planned) << thread_scratch_text();
  EXPECT_EQ(plan_text(soldier_), "go to turret, holster weapon, get on turret, attack turret");
  // The plan goes before the goal table it was made with.
  ai_plan_clear(&soldier_->ai_info->planner);
  ai_goal_table_release();
}

}  // namespace
}  // namespace turret_plan_cases
