// The base animation state of humans: the choice by action state, posture and move kind, its
// blends, the strafing bands, the armed decision table and its application to the controller.
#include "characters/human_base_state.h"
#include "characters/human_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/human_impacts.h"
#include "characters/human_locomotion.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/world_state_services.h"
#include "tests/characters/human_movement_fixture.h"

namespace {

// Sets a human's posture, sub-state, movement state, move kind and flags, then checks which base
// animation state follows from them. The earlier tests call the choice directly through choose()
// and compare ids looked up by name, or plain numbers for cover. The later ones call
// human_update_base_state(), which applies the choice to the controller c_, so they first load the
// movement set and attach a controller with animated(). Hooks replace the weapon, aim and world
// queries, and they read static variables that a test changes between calls.
class base_states : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    // The statics outlive a single test, so they go back to full control and bare hands here;
    // otherwise a value set by one test would reach the next.
    g_control = 1.0f;
    g_weapon_set = -1;
  }
  // Static so that the captureless lambdas installed as hooks can read them.
  static inline float g_control = 1.0f;
  static inline int g_weapon_set = -1;
  // Installs the weapon and district hooks and selects weapon set 0, where -1 means bare hands. It
  // overwrites g_weapon_set, so a test that wants another set has to assign it after this call.
  static void armed() {
    human_base_state_hooks& hooks = human_base_state_hooks_get();
    hooks.weapon_set = [](const human*) { return g_weapon_set; };
    character_world_state_services_get().district_control_ratio = [](const human*) { return g_control; };
    g_weapon_set = 0;
  }
  // Both outputs are optional for the caller. The locals start at 0, so a group of -1 seen by a
  // test was written by the choice and is not a leftover.
  static int choose(human* h, int* group = nullptr, float* blend = nullptr) {
    int g = 0;
    float b = 0.0f;
    int state = human_choose_base_state(h, &g, &b);
    if (group) *group = g;
    if (blend) *blend = b;
    return state;
  }
  static int state_id(const char* name) { return anim_state_from_name(name); }
};

// ---- the unarmed choice ----

TEST_F(base_states, on_foot_the_sub_state_and_posture_choose_the_state) {
  human* n = make_npc();
  struct row {
    int posture, sub_state;
    const char* state;
  } rows[] = {{0, 0, "stand"},       {0, 1, "walk"},       {0, 2, "run"},   {0, 3, "sprint"}, {1, 0, "crouch"},
              {1, 1, "crouch walk"}, {1, 3, "crouch run"}, {2, 0, "prone"}, {2, 2, "crawl"}};
  for (const row& r : rows) {
    // Both postures are set together so that no row counts as a change of posture.
    n->posture = n->previous_posture = r.posture;
    n->action_sub_state = r.sub_state;
    int group = 0;
    EXPECT_EQ(choose(n, &group), state_id(r.state)) << r.state;
    EXPECT_EQ(group, -1);
  }
  // The alert-pose timer readies standing and walking.
  timestamp_set(n->status.timers[HUMAN_STATUS_ALERT_TIMER], 1000);
  n->posture = n->previous_posture = 0;
  n->action_sub_state = 0;
  EXPECT_EQ(choose(n), state_id("stand ready"));
  n->action_sub_state = 1;
  EXPECT_EQ(choose(n), state_id("walk ready"));
  // Choosing also stores the computed flags on the human, so a call to choose() is not free of
  // side effects.
  EXPECT_TRUE(n->locomotion_flags & LOCO_READY);
  // Word-2 bit 0x8 chooses nothing.
  n->human_flags[2] |= HUMAN_F2_NO_BASE_STATE;
  EXPECT_EQ(choose(n), -1);
}

TEST_F(base_states, a_crouched_human_that_stands_up_blends_in_0_2_s_instead_of_0_4) {
  human* n = make_npc();
  float blend = 0.0f;
  choose(n, nullptr, &blend);
  EXPECT_FLOAT_EQ(blend, 0.4f);
  // The current posture stays standing and only the remembered one is crouched, which the choice
  // takes as having just stood up.
  n->previous_posture = 1;
  choose(n, nullptr, &blend);
  EXPECT_FLOAT_EQ(blend, 0.2f);
}

TEST_F(base_states, jumps_and_falls_are_in_group_1025) {
  human* n = make_npc();
  n->movement_state = HUMAN_ACTION_JUMP_START;
  int group = 0;
  float blend = 0.0f;
  EXPECT_EQ(choose(n, &group, &blend), state_id("stand jump start"));
  EXPECT_EQ(group, BASE_GROUP_FALL_JUMP);
  EXPECT_FLOAT_EQ(blend, 0.035f);
  n->action_sub_state = HUMAN_SUB_RUN;
  EXPECT_EQ(choose(n), state_id("run jump start"));
  // The sub-state is still running here, so the take-off bit wins over the run jump.
  n->human_flags[1] |= HUMAN_F1_JUMP_BY_TAKE_OFF;
  EXPECT_EQ(choose(n), state_id("jump from building in air"));
  // The take-off bit is dropped before the airborne rows, so that they depend on move kind and
  // sub-state alone.
  n->human_flags[1] = 0;
  n->movement_state = HUMAN_ACTION_AIRBORNE;
  struct row {
    int kind, sub_state;
    const char* state;
  } rows[] = {{0, 0, "calm fall state"},   {5, 0, "calm fall state"},  {5, 2, "calm fall run state"},
              {6, 0, "worried fall"},      {6, 3, "worried fall run"}, {7, 0, "panic fall"},
              {8, 0, "vehicle dive exit"}, {10, 0, "calm fall state"}};
  // Running picks a variant of the same fall: kind 5 gives the calm fall with sub-state 0 and the
  // calm fall run with 2. Kinds 0 and 10 get the calm fall as well.
  for (const row& r : rows) {
    n->move_kind = r.kind;
    n->action_sub_state = r.sub_state;
    EXPECT_EQ(choose(n, &group), state_id(r.state)) << r.kind;
    EXPECT_EQ(group, BASE_GROUP_FALL_JUMP);
  }
  // Landing (kind 9) is on foot again.
  n->move_kind = HUMAN_KIND_LANDING;
  n->action_sub_state = 0;
  EXPECT_EQ(choose(n, &group), state_id("stand"));
  // The movement state is still airborne, so the landing kind alone brings back the standing state
  // and takes the fall group away.
  EXPECT_EQ(group, -1);
}

TEST_F(base_states, other_action_states) {
  human* n = make_npc();
  n->movement_state = 4;
  EXPECT_EQ(choose(n), state_id("back liedown"));
  n->movement_state = HUMAN_ACTION_TURRET;
  EXPECT_EQ(choose(n), state_id("turret middle"));
  // Any non-zero handle will do for this case; the same turret state that chose a pose a moment
  // ago now yields -1, no state.
  n->vehicle_handle = 0x99;
  EXPECT_EQ(choose(n), -1) << "a turret on a vehicle";
  for (int state : {5, 8, 9, 10, 13, 14, 16}) {
    n->movement_state = state;
    EXPECT_EQ(choose(n), -1) << state;
  }
}

// Cover has two results: the returned base state and cover_shoot_state, which the choice writes on
// the human. Aiming can change the first and leave the second: kind 16 goes from 36 to 40 while
// the shoot state stays 443.
TEST_F(base_states, the_cover_table_sets_the_shoot_state_and_its_blends) {
  human* n = make_npc();
  human* p = make_player();
  struct row {
    int kind, posture, sub_state;
    uint32_t bits;
    int state, shoot;
  } rows[] = {
      {16, 0, 0, 0, 36, 443},
      {16, 0, 0, HUMAN_F2_COVER_AIMING, 40, 443},
      {18, 0, 0, HUMAN_F2_COVER_AIMING, 43, 437},
      {20, 0, 0, 0, 37, 440},
      {17, 1, 0, 0, 55, 452},
      {17, 1, 0, HUMAN_F2_COVER_AIMING, 56, 444},
      {27, 1, 0, 0, 68, 460},
      {16, 0, 1, HUMAN_F2_COVER_AIMING | HUMAN_F2_COVER_SIDE, 42, 443},
      {18, 0, 2, HUMAN_F2_COVER_AIMING, 44, 438},
      {18, 1, 1, 0, 49, 457},
  };
  for (const row& r : rows) {
    // Player and non-player share the states of each row and differ just in the blend.
    for (human* h : {n, p}) {
      h->movement_state = HUMAN_ACTION_COVER;
      h->move_kind = r.kind;
      h->posture = h->previous_posture = r.posture;
      h->action_sub_state = r.sub_state;
      h->human_flags[2] = r.bits;
      // Reset before each choice, so that a row cannot pass on the shoot state left by the one
      // before it.
      h->cover_shoot_state = -1;
      float blend = 0.0f;
      EXPECT_EQ(choose(h, nullptr, &blend), r.state) << r.kind;
      EXPECT_EQ(h->cover_shoot_state, r.shoot) << r.kind;
      // Kinds from 24 up blend in 0.2 s for both. Below that a non-player takes 0.3 s, and a
      // player 0.4 s except for kind 20: that row expects 0.3 for n and 0.15 for p.
      const float expected = r.kind >= 24 ? 0.2f : h == n ? 0.3f : r.kind == 20 ? 0.15f : 0.4f;
      EXPECT_FLOAT_EQ(blend, expected) << r.kind;
    }
  }
}

TEST_F(base_states, low_cover_fire_timers_choose_the_burst_states) {
  // A player in low cover: the shot timer is the burst, the aim timer the second burst; after
  // both, the crouched table with the blind shoot states.
  player* p = static_cast<player*>(make_player());
  struct row {
    int kind, sub_state, weapon_set;
    bool burst, second;
    int state, shoot;
  } rows[] = {
      {16, 0, 0, true, false, 66, 459},  {17, 0, 3, true, false, 66, 454},  {18, 0, 0, true, false, 64, 457},
      {19, 0, 3, true, false, 64, 450},  {16, 0, 3, false, false, 55, 454}, {18, 0, 3, false, false, 46, 450},
      {22, 0, 0, false, false, 60, 455}, {23, 0, 0, true, false, 51, 451},  {16, 1, 0, true, false, 67, 458},
      {22, 2, 0, true, true, 60, 459},   {18, 1, 0, true, false, 65, 456},  {16, 1, 0, false, true, 71, 463},
      {26, 2, 0, false, true, 71, 463},  {18, 1, 0, false, true, 69, 462},  {16, 1, 0, false, false, 58, 459},
      {18, 2, 0, false, false, 49, 457},
  };
  // Called before the loop because it sets the weapon set to 0, which each row then replaces with
  // its own.
  armed();
  for (const row& r : rows) {
    g_weapon_set = r.weapon_set;
    p->movement_state = HUMAN_ACTION_COVER;
    p->move_kind = r.kind;
    p->posture = p->previous_posture = 1;
    p->action_sub_state = r.sub_state;
    p->human_flags[2] = HUMAN_F2_COVER_CROUCH;
    // A running timer gets 500 ms, and 0 leaves it already elapsed, so each row decides both
    // timers anew and inherits neither from the row before.
    timestamp_set(p->cover.shot_timer, r.burst ? 500 : 0);
    timestamp_set(p->cover.aim_timer, r.second ? 500 : 0);
    // The two timers map to separate bits and can run together. Kind 22 with sub-state 2 has both
    // set and chooses state 60 with shoot state 459.
    EXPECT_EQ(human_cover_fire_timers(p), (r.burst ? COVER_FIRE_BURST : 0) | (r.second ? COVER_FIRE_SECOND_BURST : 0));
    p->cover_shoot_state = -1;
    EXPECT_EQ(choose(p), r.state) << r.kind << " sub " << r.sub_state;
    EXPECT_EQ(p->cover_shoot_state, r.shoot) << r.kind << " sub " << r.sub_state;
  }
  // Without the low-cover bit the timers change nothing.
  p->human_flags[2] = 0;
  p->move_kind = 16;
  p->action_sub_state = 1;
  timestamp_set(p->cover.shot_timer, 500);
  // The shot timer is running, yet the result is 58, the same as the row for kind 16 and sub-state
  // 1 with both timers elapsed.
  EXPECT_EQ(choose(p), 58);
  // Non-player characters run no cover fire timers.
  EXPECT_EQ(human_cover_fire_timers(make_npc()), 0);
}

// Lowered needs a weapon in hand, an alert, no aiming and a group that is not melee; changing one
// of these in the rows clears it. Aiming comes from the keep-alive timer together with the
// controller's group: groups 1 and 25 give it, group 5 does not.
TEST_F(base_states, the_lowered_and_aiming_layer_flags) {
  npc* n = static_cast<npc*>(make_npc());
  // Just an address that is not null. The hooks below ignore their argument, and nothing may read
  // the record through this pointer, as it is a single byte.
  static char ai_record;
  n->ai_info = reinterpret_cast<npc_ai_info*>(&ai_record);
  character_ai_services_get().ai_combat_alert = [](const npc_ai_info*) { return 1; };
  armed();
  static int s_group = 1;
  static bool s_aims = false;
  human_base_state_hooks_get().weapon_anim_group = [](const human*) { return s_group; };
  character_ai_services_get().npc_aims = [](const human*) { return s_aims; };
  load_movement_set();
  // A controller has to be attached before the loop, because the aiming flag depends on the group
  // set in c_ for each row.
  animated(n);
  struct row {
    int weapon_set, group;
    bool alert, aims, busy;
    uint32_t lowered, aiming;
  } rows[] = {
      {0, 1, true, false, false, LOCO_LOWERED, 0},  // alert with a rifle, not aiming
      {0, 1, true, true, false, 0, 0},              // aiming
      {0, 1, false, false, false, 0, 0},            // calm
      {-1, 0, true, false, false, 0, 0},            // bare hands
      {0, 9, true, false, false, 0, 0},             // a melee weapon
      {0, 1, true, true, true, 0, LOCO_AIMING},     // the keep-alive timer on an aiming layer
      {0, 5, true, true, true, 0, 0},               // not on one of the aiming layers
      {0, 25, true, true, true, 0, LOCO_AIMING},
  };
  for (const row& r : rows) {
    g_weapon_set = r.weapon_set;
    s_group = r.group;
    c_->anim_group = r.group;
    s_aims = r.aims;
    // The keep-alive timer is the alert timer that running actions re-arm.
    human_refresh_alert_timer(n, 0, r.busy);
    // Both captureless lambdas convert to the same function pointer type, which lets the
    // conditional choose between them.
    character_ai_services_get().ai_combat_alert =
        r.alert ? [](const npc_ai_info*) { return 1; } : [](const npc_ai_info*) { return 0; };
    const uint32_t flags = human_compute_locomotion_flags(n, 0, 0);
    EXPECT_EQ(flags & LOCO_LOWERED, r.lowered) << r.group;
    EXPECT_EQ(flags & LOCO_AIMING, r.aiming) << r.group;
  }
  // Detached so that nothing can follow the pointer into the one-byte record after the checks. The
  // services are reset because their lambdas read statics that belong to this test.
  n->ai_info = nullptr;
  character_ai_services_reset();
  human_locomotion_services_reset();
}

// Jumps split at about 45 and 135 degrees: 44 is still forward, 46 is right, 134 is right and 136
// is back. These limits differ from the 47 and 137 of the strafing bands, so the two functions are
// not interchangeable.
TEST_F(base_states, jumps_hand_on_the_aims_strafing_direction) {
  human* p = make_player();
  static vector3 s_aim;
  human_base_state_hooks_get().facing_direction = [](const human*) { return s_aim; };
  struct row {
    float degrees;
    int direction;
  } rows[] = {{0.0f, JUMP_STRAFE_FORWARD}, {44.0f, JUMP_STRAFE_FORWARD}, {46.0f, JUMP_STRAFE_RIGHT},
              {-46.0f, JUMP_STRAFE_LEFT},  {134.0f, JUMP_STRAFE_RIGHT},  {136.0f, JUMP_STRAFE_BACK},
              {-136.0f, JUMP_STRAFE_BACK}};
  for (const row& r : rows) {
    // The body faces +z; positive angles turn to its right (+x).
    const float a = r.degrees / 57.29578f;
    s_aim = vector3{std::sin(a), 0.0f, std::cos(a)};
    EXPECT_EQ(human_jump_strafe_direction(p), r.direction) << r.degrees;
  }
  EXPECT_EQ(human_jump_strafe_direction(make_npc()), JUMP_STRAFE_FORWARD) << "only players strafe their jumps";
  // The jump state records it.
  load_movement_set();
  animated(p);
  // Straight behind a body that faces +z, so the recorded direction has to be back.
  s_aim = vector3{0.0f, 0.0f, -1.0f};
  p->movement_state = HUMAN_ACTION_JUMP_START;
  human_update_base_state(p);
  EXPECT_EQ(p->jump_strafe_direction, JUMP_STRAFE_BACK);
}

TEST_F(base_states, a_melee_fall_and_the_jump_flag_clears_near_the_jumps_end) {
  load_movement_set();
  human* n = animated(make_npc());
  n->movement_state = HUMAN_ACTION_AIRBORNE;
  n->move_kind = HUMAN_KIND_RISING;
  // The fall becomes a melee fall just while this bit and group 15 come together; with group 0 the
  // bit is still set and the calm fall returns.
  n->human_flags[2] = HUMAN_F2_WAIT_FOR_GROUND;
  c_->anim_group = 15;
  EXPECT_EQ(choose(n), state_id("melee fall"));
  c_->anim_group = 0;
  EXPECT_EQ(choose(n), state_id("calm fall state"));
  // In the air the plain-jump bit holds until the jump animation is within 0.6 s of its end.
  n->on_ground = false;
  n->movement_state = HUMAN_ACTION_JUMP_START;
  n->human_flags[2] = HUMAN_F2_PLAIN_JUMP;
  // Applied and not merely chosen, because the check on the remaining time needs the jump to be
  // playing in the controller's base slot.
  human_update_base_state(n);
  ASSERT_EQ(base_state(), state_id("stand jump start"));
  EXPECT_TRUE(n->human_flags[2] & HUMAN_F2_PLAIN_JUMP);
  const float length = anim_get_length(ANIM_ID_BASE_SLOT, c_);
  // A shorter animation would be inside the last 0.6 s from its start, and the bit would have had
  // no reason to hold above.
  ASSERT_GT(length, 0.6f);
  // Moves the jump to 0.5 s before its end, inside the 0.6 s window, so the next choice drops the
  // bit.
  anim_player_set_time(c_->player, c_->base_slot->play, length - 0.5f);
  choose(n);
  EXPECT_FALSE(n->human_flags[2] & HUMAN_F2_PLAIN_JUMP);
}

// ---- armed ----

TEST_F(base_states, a_team_1_npc_stands_low_in_a_district_of_little_control) {
  human* n = make_npc();
  n->team = 1;
  // Brings in the district hook too, so from here on g_control decides what the rows see.
  armed();
  struct row {
    float control;
    const char* state;
  } rows[] = {{0.19f, "low control stand"}, {0.3f, "low control stand 2"}, {0.4f, "stand"}};
  for (const row& r : rows) {
    g_control = r.control;
    EXPECT_EQ(choose(n), state_id(r.state)) << r.control;
  }
  // Lower than any row above, so a normal stand can now come only from the other team or from
  // being a player.
  g_control = 0.1f;
  n->team = 2;
  EXPECT_EQ(choose(n), state_id("stand")) << "other teams";
  human* p = make_player();
  p->team = 1;
  EXPECT_EQ(choose(p), state_id("stand")) << "players";
}

TEST_F(base_states, an_armed_sprint_runs_and_a_walk_takes_the_weapon_state) {
  human* n = make_npc();
  armed();
  n->action_sub_state = HUMAN_SUB_SPRINT;
  EXPECT_EQ(choose(n), state_id("run"));
  // From here on the no-ammo pose replaces both the running and the walking state.
  human_base_state_hooks_get().no_ammo_pose = [](const human*) { return true; };
  EXPECT_EQ(choose(n), state_id("run no ammo"));
  n->action_sub_state = HUMAN_SUB_WALK;
  int group = 0;
  float blend = 0.0f;
  EXPECT_EQ(choose(n, &group, &blend), state_id("run no ammo"));
  // Walking and running share the name "run no ammo", so the group is what tells the two apart.
  EXPECT_EQ(group, BASE_GROUP_WALK);
  EXPECT_FLOAT_EQ(blend, 0.25f);
}

TEST_F(base_states, the_armed_table_names_states_that_exist) {
  // Every posture and motion with every mix of the stance bits and every side chooses a state of
  // the animation state table.
  const uint32_t motions[] = {0,
                              LOCO_PRONE,
                              LOCO_PRONE | LOCO_WALKING,
                              LOCO_CROUCHED,
                              LOCO_CROUCHED | LOCO_WALKING,
                              LOCO_CROUCHED | LOCO_RUNNING,
                              LOCO_WALKING,
                              LOCO_RUNNING,
                              LOCO_DRIVING,
                              LOCO_RIDING,
                              LOCO_RIDING_LEFT,
                              LOCO_STANDING_READY};
  const uint32_t stance_bits[] = {LOCO_FINE_AIMING, LOCO_AIMING, LOCO_LOWERED, LOCO_READY, LOCO_NO_AMMO};
  const uint32_t sides[] = {0, LOCO_LEFT, LOCO_RIGHT, LOCO_BACK, LOCO_BACKPEDAL};
  for (uint32_t motion : motions) {
    // Each mix is a five-bit mask over stance_bits, with 32 values covering all combinations. Mix
    // 5, binary 101, sets fine aiming and lowered. With 12 motions and 5 sides this makes 1920
    // calls.
    for (uint32_t mix = 0; mix < 32; ++mix) {
      uint32_t stance = 0;
      for (int bit = 0; bit < 5; ++bit)
        if (mix & (1u << bit)) stance |= stance_bits[bit];
      for (uint32_t side : sides) {
        int state = -2;
        // Seat mode 2 lets the driving flag choose a driving state; with mode 0 it falls back to
        // standing. The blend and group outputs may be null.
        human_armed_base_state(2, motion | stance | side, &state, nullptr, nullptr);
        // Starting from -2, a call that writes nothing fails here, and so does a result of -1 or
        // 0. The message gives the failing flags in hexadecimal.
        ASSERT_GE(state, 1) << std::hex << (motion | stance | side);
      }
    }
  }
}

// Several flags may be set at once, and the rows fix which one wins. Prone beats crouched and both
// kinds of aiming, fine aiming beats aiming, and walking backward beats the no-ammo walk. Without
// ammunition a crouched run turns into a crouched walk, in its state and in its group.
TEST_F(base_states, armed_decisions) {
  struct row {
    int seat_mode;
    uint32_t flags;
    const char* state;
    float blend;  // -1: not written
    int group;    // -1: not written
  } rows[] = {
      {0, 0, "stand", -1.0f, -1},
      {0, LOCO_PRONE | LOCO_CROUCHED | LOCO_AIMING | LOCO_FINE_AIMING, "prone", -1.0f, -1},
      {0, LOCO_PRONE | LOCO_RUNNING, "crawl", -1.0f, BASE_GROUP_WALK},
      {0, LOCO_CROUCHED | LOCO_WALKING | LOCO_RUNNING | LOCO_AIMING, "crouch wlk aim fwd", 0.3f, BASE_GROUP_WALK},
      {0, LOCO_CROUCHED | LOCO_FINE_AIMING | LOCO_AIMING, "fine aim crouch", 0.3f, -1},
      {0, LOCO_CROUCHED | LOCO_RUNNING, "crouch run", 0.3f, BASE_GROUP_RUN},
      {0, LOCO_CROUCHED | LOCO_RUNNING | LOCO_NO_AMMO, "crouch walk no ammo", 0.3f, BASE_GROUP_WALK},
      {0, LOCO_CROUCHED | LOCO_RUNNING | LOCO_LOWERED, "down ready crouch run", 0.3f, BASE_GROUP_RUN},
      {0, LOCO_CROUCHED | LOCO_WALKING | LOCO_LEFT, "crouch walk left", 0.3f, BASE_GROUP_WALK},
      {0, LOCO_WALKING | LOCO_NO_AMMO, "run no ammo", 0.25f, BASE_GROUP_WALK},
      {0, LOCO_WALKING | LOCO_NO_AMMO | LOCO_BACK, "walk back", 0.25f, BASE_GROUP_WALK},
      {0, LOCO_WALKING | LOCO_READY | LOCO_BACKPEDAL, "walk ready backpedal", 0.25f, BASE_GROUP_WALK},
      {0, LOCO_WALKING | LOCO_AIMING | LOCO_RIGHT, "run aim right", 0.25f, BASE_GROUP_WALK},
      {0, LOCO_WALKING | LOCO_FINE_AIMING | LOCO_AIMING, "fine aim walk", 0.25f, BASE_GROUP_WALK},
      {0, LOCO_RUNNING | LOCO_READY | LOCO_BACKPEDAL | LOCO_BACK, "run ready backpedal", 0.25f, BASE_GROUP_RUN},
      {0, LOCO_RUNNING | LOCO_BACK | LOCO_BACKPEDAL, "run back", 0.25f, BASE_GROUP_RUN},
      {0, LOCO_RUNNING, "run", 0.25f, BASE_GROUP_RUN},
      {0, LOCO_DRIVING, "stand", -1.0f, -1},
      {2, LOCO_DRIVING, "driving forward", -1.0f, -1},
      {2, LOCO_DRIVING | LOCO_READY | LOCO_BACK, "drive ready l", -1.0f, -1},
      {0, LOCO_RIDING | LOCO_READY | LOCO_RIGHT, "ride ready right", -1.0f, -1},
      {1, LOCO_RIDING | LOCO_READY | LOCO_RIGHT, "stand ready right", -1.0f, -1},
      {0, LOCO_RIDING_LEFT, "riding l ready", -1.0f, -1},
      {0, LOCO_STANDING_READY | LOCO_AIMING, "stand ready", -1.0f, -1},
      {0, LOCO_NO_AMMO, "stand no ammo", -1.0f, -1},
      {0, LOCO_LOWERED | LOCO_READY, "down ready", -1.0f, -1},
  };
  for (const row& r : rows) {
    // The values -7 mark outputs the call did not touch. For the group -1 would not do, since it
    // is a real result meaning no group.
    int state = -2, group = -7;
    float blend = -7.0f;
    human_armed_base_state(r.seat_mode, r.flags, &state, &blend, &group);
    EXPECT_EQ(state, state_id(r.state)) << r.state << " " << std::hex << r.flags;
    // A negative blend in the row stands for "not written", so the marker must still be there;
    // prone, for instance, leaves the caller's blend as it was.
    EXPECT_FLOAT_EQ(blend, r.blend < 0.0f ? -7.0f : r.blend) << r.state;
    EXPECT_EQ(group, r.group < 0 ? -7 : r.group) << r.state;
  }
}

// ---- strafing ----

TEST_F(base_states, strafing_bands_split_at_47_and_137_degrees) {
  const vector3 facing{0.0f, 0.0f, 1.0f};
  // Builds a unit direction in the ground plane. 0 degrees is the facing itself and 90 gives +x,
  // the right side.
  auto at = [](float degrees) {
    float a = degrees / 57.29578f;
    return vector3{std::sin(a), 0.0f, std::cos(a)};
  };
  struct row {
    float degrees;
    // Crouched moves the left limit in: -111 degrees is already back, while +111 is still right.
    // Holding keeps the previous band a little past its limit: coming from right, 44 degrees stays
    // right although forward reaches to 47, and 42 gives way to forward. This stops a direction
    // near a limit from flickering between two bands.
    bool crouched, holds;
    int previous, band;
  } rows[] = {
      {46.0f, false, false, STRAFE_FORWARD, STRAFE_FORWARD}, {48.0f, false, false, STRAFE_FORWARD, STRAFE_RIGHT},
      {-48.0f, false, false, STRAFE_FORWARD, STRAFE_LEFT},   {136.0f, false, false, STRAFE_FORWARD, STRAFE_RIGHT},
      {138.0f, false, false, STRAFE_FORWARD, STRAFE_BACK},   {-138.0f, false, false, STRAFE_FORWARD, STRAFE_BACK},
      {-111.0f, true, false, STRAFE_FORWARD, STRAFE_BACK},   {111.0f, true, false, STRAFE_FORWARD, STRAFE_RIGHT},
      {44.0f, false, true, STRAFE_RIGHT, STRAFE_RIGHT},      {44.0f, false, false, STRAFE_RIGHT, STRAFE_FORWARD},
      {42.0f, false, true, STRAFE_RIGHT, STRAFE_FORWARD},    {-44.0f, false, true, STRAFE_LEFT, STRAFE_LEFT},
      {134.0f, false, true, STRAFE_BACK, STRAFE_BACK},       {-134.0f, false, true, STRAFE_BACK, STRAFE_BACK},
  };
  for (const row& r : rows)
    EXPECT_EQ(human_strafe_band(facing, at(r.degrees), r.crouched, r.holds, r.previous), r.band) << r.degrees;
}

TEST_F(base_states, the_flags_carry_the_posture_speed_and_strafing_band) {
  human* n = make_npc();
  n->action_sub_state = HUMAN_SUB_WALK;
  // The body faces +z, so -x is its left.
  n->move_direction = vector3{-1.0f, 0.0f, 0.0f};
  uint32_t flags = human_compute_locomotion_flags(n, 0, n->action_sub_state);
  EXPECT_EQ(flags, LOCO_WALKING | LOCO_LEFT);
  n->posture = 1;
  n->action_sub_state = 0;
  // The sub-state is 0, so the running flag can come only from the movement itself, here the
  // desired speed of 3.5.
  n->desired_speed = 3.5f;
  n->move_direction = vector3{0.0f, 0.0f, -1.0f};
  flags = human_compute_locomotion_flags(n, 0, 0);
  EXPECT_EQ(flags, LOCO_CROUCHED | LOCO_RUNNING | LOCO_BACK);
  human* p = make_player();
  p->move_direction = vector3{0.0f, 0.0f, -1.0f};
  // Moving backward gives a player the backpedal flag where the non-player above got the back
  // flag. Equality also shows that no walking or running flag comes with it.
  EXPECT_EQ(human_compute_locomotion_flags(p, 0, 0), LOCO_BACKPEDAL);
  human_movement_hooks_get().player_zoom_mode = [](const human*) { return 2; };
  EXPECT_TRUE(human_compute_locomotion_flags(p, 0, 0) & LOCO_FINE_AIMING);
  p->move_direction = vector3{};
  // With no move direction the facing is used, so the backpedal flag is gone. Fine aiming stays
  // because the zoom hook is still installed. The second argument adds the seat: 9 for driving, 8
  // for riding.
  EXPECT_EQ(human_compute_locomotion_flags(p, 9, 0), LOCO_FINE_AIMING | LOCO_DRIVING) << "no move: the facing";
  EXPECT_TRUE(human_compute_locomotion_flags(p, 8, 0) & LOCO_RIDING);
}

TEST_F(base_states, the_strafe_yaw_turns_a_backward_npc_half_round) {
  human* n = make_npc();
  n->move_direction = vector3{0.0f, 0.0f, -1.0f};
  // The returned flags are dropped; the call is made for what it leaves on the human, so it has to
  // come before the yaw update.
  human_compute_locomotion_flags(n, 0, 1);
  human_update_strafe_yaw(n);
  EXPECT_FLOAT_EQ(n->strafe_yaw, 3.1415927f);
  n->move_direction = vector3{0.0f, 0.0f, 1.0f};
  human_compute_locomotion_flags(n, 0, 1);
  human_update_strafe_yaw(n);
  EXPECT_FLOAT_EQ(n->strafe_yaw, 0.0f);
  // A yaw left over from before is set to zero on a ladder and not carried along.
  n->strafe_yaw = 2.0f;
  n->movement_state = HUMAN_ACTION_LADDER;
  human_update_strafe_yaw(n);
  EXPECT_FLOAT_EQ(n->strafe_yaw, 0.0f);
}

// ---- the application ----

TEST_F(base_states, the_think_tail_sets_the_controllers_base_with_the_chosen_blend_and_group) {
  load_movement_set();
  human* n = animated(make_npc());
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("stand"));
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.4f);
  n->action_sub_state = HUMAN_SUB_RUN;
  n->posture = 0;
  // With the current posture at 0 this again counts as just having stood up, now through the
  // applying function.
  n->previous_posture = 1;
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("run"));
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.2f) << "just stood up";
  EXPECT_EQ(n->previous_posture, 0) << "the posture is copied with the change";
  // A jump start with its group; in move mode 5 the blend is at most 0.15.
  n->movement_state = HUMAN_ACTION_JUMP_START;
  n->action_sub_state = 0;
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("stand jump start"));
  EXPECT_EQ(c_->base_slot->action_group, BASE_GROUP_FALL_JUMP);
  // Below the cap of 0.15 s, so the short jump blend passes unchanged.
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.035f);
  n->movement_state = HUMAN_ACTION_AIRBORNE;
  // The mode brings in the cap. The fall's own blend is longer, and it comes out as exactly 0.15.
  n->move_mode = HUMAN_MODE_AIRBORNE;
  n->move_kind = HUMAN_KIND_RISING;
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("calm fall state"));
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.15f);
  // An unchanged choice leaves the controller's blend alone.
  c_->base_blend_time = 0.9f;
  human_update_base_state(n);
  // 0.9 is a blend that no choice here produces, so finding it again proves that the second call
  // did not set the base anew.
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.9f);
}

TEST_F(base_states, players_stand_in_the_run_state_and_calm_teams_jog) {
  load_movement_set();
  human* p = animated(make_player());
  human_update_base_state(p);
  // The player has no moving sub-state, yet the controller ends up in run, with a blend of 0.1 s.
  EXPECT_EQ(base_state(), state_id("run"));
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.1f);
  // Both humans use the same c_, so the player lets go of it before the non-player is attached.
  human_anim_attach(p, nullptr);
  human* n = animated(make_npc());
  n->team = 0;
  n->action_sub_state = HUMAN_SUB_RUN;
  n->desired_speed = 7.0f;
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("jog"));
  // Taking the jog also changes the movement: the desired speed is brought down from 7 to 5.75, so
  // the update writes more than the animation.
  EXPECT_FLOAT_EQ(n->desired_speed, 5.75f);
}

TEST_F(base_states, a_players_blend_waits_for_the_dash_and_a_rifle_override_gives_way) {
  load_movement_set();
  player* p = static_cast<player*>(animated(make_player()));
  p->action_sub_state = HUMAN_SUB_WALK;
  // The timer counts milliseconds and the blend seconds: 700 left on the dash asks for a blend of
  // about 0.7 s. The tolerance allows for time passing between the two calls.
  timestamp_set(p->dash_timer, 700);
  human_update_base_state(p);
  EXPECT_EQ(base_state(), state_id("walk"));
  EXPECT_NEAR(c_->base_blend_time, 0.7f, 0.02f) << "at least what is left of the dash";
  // A sprint is not held back by the dash.
  p->action_sub_state = HUMAN_SUB_SPRINT;
  human_update_base_state(p);
  EXPECT_EQ(base_state(), state_id("sprint"));
  EXPECT_FLOAT_EQ(c_->base_blend_time, 0.4f);
  // A change of state hands a rifle-group override back to the weapon's group (none: default).
  static int s_group = -1;
  human_base_state_hooks_get().weapon_anim_group = [](const human*) { return s_group; };
  c_->anim_group = ACTION_LAYER_RIFLE;
  // The sub-state changes before each of these updates, because the override is handed back only
  // when the base state changes.
  p->action_sub_state = HUMAN_SUB_RUN;
  human_update_base_state(p);
  EXPECT_EQ(c_->anim_group, 0);
  s_group = 16;
  c_->anim_group = ACTION_LAYER_RIFLE;
  p->action_sub_state = HUMAN_SUB_WALK;
  human_update_base_state(p);
  EXPECT_EQ(c_->anim_group, 16);
  // The speed parameters: desired speed and move speed over 5 m/s.
  p->desired_speed = 2.5f;
  p->move_velocity = vector3{0.0f, 0.0f, 4.0f};
  // The sub-state is still walking, so the parameters are refreshed even when the base state stays
  // the same: 2.5 / 5 gives 0.5 and 4 / 5 gives 0.8.
  human_update_base_state(p);
  EXPECT_FLOAT_EQ(p->anim_speed_params[0], 0.5f);
  EXPECT_FLOAT_EQ(p->anim_speed_params[1], 0.8f);
}

TEST_F(base_states, an_ambient_prop_walks_in_its_own_animation) {
  load_movement_set();
  human* n = animated(make_npc());
  static int s_stand = -1, s_walk = -1;
  // The crouching animations serve as the prop's own. The human stays upright, so finding them in
  // the base slot shows that the hook replaced the usual animation.
  s_stand = anim_controller_find_anim(c_, state_id("crouch"), c_->anim_group);
  s_walk = anim_controller_find_anim(c_, state_id("crouch walk"), c_->anim_group);
  // A failed search gives a negative index, and comparing the slot with that would say nothing
  // about the prop.
  ASSERT_GE(s_stand, 0);
  ASSERT_GE(s_walk, 0);
  character_world_state_services_get().ambient_prop_states = [](const human*, int* stand, int* walk) {
    *stand = s_stand;
    *walk = s_walk;
    return true;
  };
  human_update_base_state(n);
  EXPECT_EQ(c_->base_slot->anim, s_stand);
  n->action_sub_state = HUMAN_SUB_WALK;
  human_update_base_state(n);
  EXPECT_EQ(c_->base_slot->anim, s_walk);
  // States the prop has none for play as chosen.
  n->action_sub_state = HUMAN_SUB_SPRINT;
  human_update_base_state(n);
  EXPECT_EQ(base_state(), state_id("sprint"));
}

// Walk's left foot comes down a quarter into its cycle, run's three quarters in: the run that takes
// over from a walk is held half a cycle on from where the walk stood, and a transition action that
// holds the base fade pins it there.
TEST_F(base_states, a_new_locomotion_cycle_is_held_where_its_left_foot_matches_the_old_ones) {
  load_movement_set();
  const int marker = anim_marker_name_add("left-foot");
  // The duration is in seconds, so times 30 gives the cycle in frames, the unit in which the
  // markers are placed.
  const float cycle_frames = anim_get_duration(lib("m\\walk.anim")) * 30.0f;  // run's is the same
  ASSERT_GE(anim_marker_add(lib("m\\walk.anim"), marker, static_cast<int>(cycle_frames / 4)), 0);
  ASSERT_GE(anim_marker_add(lib("m\\run.anim"), marker, static_cast<int>(cycle_frames * 3 / 4)), 0);
  anim_marker_names_resolve();
  human* n = animated(make_npc());
  // The timer ticks first so that the step is current. The state is chosen before playback
  // advances, and finished animations are removed last.
  const auto think_frame = [&] {
    frame_timer_tick();
    human_update_base_state(n);
    anim_player_update(player_, frame_time_step());
    anim_controller_remove_finished(c_);
  };
  n->action_sub_state = HUMAN_SUB_WALK;
  // Twenty frames carry the walk some way into its cycle. At phase 0 the later comparison could
  // not tell a matched start from a plain one.
  for (int i = 0; i < 20; ++i) think_frame();
  ASSERT_EQ(base_state(), state_id("walk"));
  EXPECT_FALSE(human_hold_matching_base_phase(c_)) << "one cycle alone holds nothing";
  ASSERT_GE(anim_play_action(c_, id("land normal"), 991, ANIM_REQUEST_HOLDS_BASE_FADE, 1.0f, 1.0f), 0);
  // Current time in ticks over the cycle's length in ticks, which gives a fraction of the cycle.
  const float walk_phase = static_cast<float>(anim_player_get_current_time(player_, c_->base_slot->play)) /
                           (cycle_frames * ANIM_TICKS_PER_FRAME30);
  ASSERT_GT(walk_phase, 0.0f);
  n->action_sub_state = HUMAN_SUB_RUN;
  // Called directly and not through think_frame, so playback does not advance between measuring
  // the walk and starting the run.
  human_update_base_state(n);
  ASSERT_EQ(base_state(), state_id("run"));
  // From a quarter to three quarters is half a cycle, and fmod wraps the sum: a walk at 0.4 puts
  // the run at 0.9, and one at 0.7 puts it at 0.2.
  const float expected = std::fmod(walk_phase + 0.5f, 1.0f);
  EXPECT_NEAR(c_->held_base_phase, expected, 1e-4f);
  EXPECT_TRUE(c_->flags & ANIM_CTRL_HOLD_BASE_PHASE) << "the transition keeps the hold";
  const float run_phase = static_cast<float>(anim_player_get_current_time(player_, c_->base_slot->play)) /
                          (cycle_frames * ANIM_TICKS_PER_FRAME30);
  // One frame of tolerance, as a share of the cycle, because the start position need not hit the
  // phase exactly.
  EXPECT_NEAR(run_phase, expected, 1.0f / cycle_frames) << "the run starts at the matching point";
}

TEST_F(base_states, a_moving_humans_hit_reaction_fades_out) {
  load_movement_set();
  human* n = animated(make_npc());
  ASSERT_GE(anim_play_action(c_, anim_action_from_name("land light"), HUMAN_GROUP_HIT_REACTION, 0, 1.0f, 1.0f), 0);
  anim_controller_update(c_);
  const anim_slot* s = anim_controller_get_slot(HUMAN_GROUP_HIT_REACTION, c_);
  ASSERT_NE(s, nullptr);
  // The human has no move direction yet, so this call must leave the reaction playing.
  human_fade_hit_reaction(n);
  EXPECT_FALSE(anim_player_is_fading_out(c_->player, s->play)) << "standing still keeps it";
  n->move_direction = vector3{1.0f, 0.0f, 0.0f};
  // The fade is reached through the think tail this time, which shows that it runs as part of the
  // normal think.
  human_think_tail(n);
  // Looked up again because the slot may have been removed in the meantime and the old pointer may
  // no longer be valid. A missing slot counts as faded out.
  s = anim_controller_get_slot(HUMAN_GROUP_HIT_REACTION, c_);
  EXPECT_TRUE(!s || anim_player_is_fading_out(c_->player, s->play));
}

}  // namespace
