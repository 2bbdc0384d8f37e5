// The demo walker in the demo territory, headless: it streams in beside the site, rests crouched,
// keeps every part body on its bone and stands with both feet on the ground; driven by
// "demo_walker.txt" it walks, strafes, stands and strikes.
#include "characters/anim/anim_controller.h"
#include "characters/player.h"
#include "characters/player_interaction.h"
#include "destruction/explosion_requests.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"

namespace {

constexpr uint32_t FRAMES = 90;
constexpr object_handle DEMO_WALKER = 0x880000e8;
constexpr float MILLI = 1000.0f;

enum note { NOTE_SEEN, NOTE_CROUCHED, NOTE_X_MM, NOTE_Z_MM, NOTE_PART_OFF_MM, NOTE_DROP_MM, NOTE_FEET_WEIGHTED };

// Every frame once the walker is in: how far its parts are from their bones, its feet's drops.
void observe(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  n[NOTE_SEEN] = 1;
  n[NOTE_CROUCHED] = walker_base_state(w) == WALKER_ANIM_CROUCH ? 1 : 0;
  n[NOTE_X_MM] = static_cast<int32_t>(w->position.x * MILLI);
  n[NOTE_Z_MM] = static_cast<int32_t>(w->position.z * MILLI);
  float off = 0.0f;
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    vector3 bone, body;
    matrix33 o;
    if (w->model.parts[i].body == BODY_NONE || !walker_bone_world(w, w->model.part_bones[i], &bone, &o) ||
        !physkit_body_get_transform(w->model.parts[i].body, &body, &o))
      continue;
    off = std::max(off, vector3_distance(bone, body));
  }
  n[NOTE_PART_OFF_MM] = static_cast<int32_t>(off * MILLI);
  n[NOTE_DROP_MM] = static_cast<int32_t>(std::max(std::fabs(w->legs[0].drop), std::fabs(w->legs[1].drop)) * MILLI);
  n[NOTE_FEET_WEIGHTED] = (w->legs[0].ik_weight > 0.0f ? 1 : 0) + (w->legs[1].ik_weight > 0.0f ? 1 : 0);
}

class walker_game : public demo_game {};

TEST_F(walker_game, the_demo_walker_rests_crouched_beside_the_site_on_its_bones_and_feet) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SEEN], 1) << "the walker streamed in";
  EXPECT_EQ(n[NOTE_CROUCHED], 1) << "it rests crouched";
  EXPECT_NEAR(n[NOTE_X_MM], 76000, 1000) << "where it was placed";
  EXPECT_NEAR(n[NOTE_Z_MM], -112000, 1000);
  EXPECT_LT(n[NOTE_PART_OFF_MM], 200) << "every part body on its bone";
  EXPECT_LT(n[NOTE_DROP_MM], 150) << "the ground under both feet is where the walker stands";
  EXPECT_EQ(n[NOTE_FEET_WEIGHTED], 2) << "both feet planted";
}

// ---- the driven walker ----

enum drive_note {
  DRIVE_SEEN = 0,
  DRIVE_START_X_MM,
  DRIVE_START_Z_MM,
  DRIVE_FARTHEST_MM,
  DRIVE_STATES,  // the base states in the order first seen: 1 walk, 2 strafe right, 3 stand
  DRIVE_STATE_COUNT,
  DRIVE_SMASHES,       // the most smash requests of the walker waiting at once
  DRIVE_SMASH_FRAMES,  // frames in which one waited
  DRIVE_SMASH_OFF_MM,
  DRIVE_FOOTPRINTS,
  DRIVE_DRIVER,
};

int32_t state_code(int state) {
  return state == WALKER_ANIM_WALK ? 1 : state == WALKER_ANIM_WALK_RIGHT ? 2 : state == WALKER_ANIM_STAND ? 3 : 0;
}

void observe_drive(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  if (!n[DRIVE_SEEN]) {
    n[DRIVE_SEEN] = 1;
    n[DRIVE_START_X_MM] = static_cast<int32_t>(w->position.x * MILLI);
    n[DRIVE_START_Z_MM] = static_cast<int32_t>(w->position.z * MILLI);
  }
  if (w->driver_handle != OBJECT_HANDLE_NONE) n[DRIVE_DRIVER] = 1;
  const float dx = w->position.x - n[DRIVE_START_X_MM] / MILLI, dz = w->position.z - n[DRIVE_START_Z_MM] / MILLI;
  n[DRIVE_FARTHEST_MM] = std::max(n[DRIVE_FARTHEST_MM], static_cast<int32_t>(std::sqrt(dx * dx + dz * dz) * MILLI));
  // The states in turn: a new code joins the list when it differs from the last one listed.
  const int32_t code = state_code(walker_base_state(w));
  if (code && n[DRIVE_STATE_COUNT] < 6 && (n[DRIVE_STATES] % 10) != code) {
    n[DRIVE_STATES] = n[DRIVE_STATES] * 10 + code;
    ++n[DRIVE_STATE_COUNT];
  }
  // A smash: queued by the walker's pre-physics step, waiting until the explosions' pass runs it.
  int32_t waiting = 0;
  for (int k = 0; k < explosion_requests_waiting(); ++k) {
    const explosion_request* r = explosion_request_at(k);
    if (!r || r->info != walker_effects_get().large_smash || r->owner != w->handle) continue;
    if (++waiting > 1 || n[DRIVE_SMASH_FRAMES] > 0) continue;
    const vector3 ahead = w->position + w->orientation.forward * 4.85f;
    n[DRIVE_SMASH_OFF_MM] = static_cast<int32_t>(vector3_distance(ahead, r->position) * MILLI);
  }
  n[DRIVE_SMASHES] = std::max(n[DRIVE_SMASHES], waiting);
  if (waiting) ++n[DRIVE_SMASH_FRAMES];
  n[DRIVE_FOOTPRINTS] = std::max(n[DRIVE_FOOTPRINTS], tire_track_ring_live());
}

TEST_F(walker_game, the_demo_script_walks_strafes_stands_and_strikes_once_leaving_footprints) {
  frame_time_us_ = 33333;  // the script's seconds at 30 frames a second
  const demo_result r = run("demo_walker.txt", 420, observe_drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[DRIVE_SEEN], 1);
  EXPECT_EQ(n[DRIVE_DRIVER], 1) << "the player drives it";
  EXPECT_GT(n[DRIVE_FARTHEST_MM], 10000) << "it walks more than 10 m";
  EXPECT_EQ(n[DRIVE_STATES] % 1000, 123) << "walk, strafe right and stand in turn (" << n[DRIVE_STATES] << ")";
  EXPECT_GT(n[DRIVE_SMASH_FRAMES], 0) << "a smash";
  EXPECT_EQ(n[DRIVE_SMASHES], 1) << "one smash";
  EXPECT_LT(n[DRIVE_SMASH_OFF_MM], 100) << "4.85 m ahead of it";
  EXPECT_GT(n[DRIVE_FOOTPRINTS], 0) << "footprints in the fade ring";
}

// ---- letting go of the stick ----

// The demo script walks it ahead at full stick from 0.5 s; at 4 s the stick is let go at once.
constexpr uint32_t LET_GO_FRAME = 120, LET_GO_FRAMES = 60;

enum let_go_note {
  LET_GO_COUNT = 0,
  LET_GO_VALUE_CS,     // the walk's animation value as the stick was let go
  LET_GO_KEPT,         // it kept walking at once
  LET_GO_LAST_CS,      // the walk's value in the last frame it walked
  LET_GO_STOOD_AFTER,  // frames from letting go until it stood (0: never)
};

void observe_let_go(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[LET_GO_COUNT]);
  if (frame == LET_GO_FRAME) {
    // The script's stick goes, and the shaped inputs drop to nothing at once (as over a long frame).
    walker_console_reset();
    n[LET_GO_VALUE_CS] = static_cast<int32_t>(w->base_value * 100.0f);
    w->input_forward = w->input_side = 0.0f;
    walker_set_move_input(w, 0.0f, 0.0f);
    n[LET_GO_KEPT] = walker_base_state(w) == WALKER_ANIM_WALK;
  }
  if (frame <= LET_GO_FRAME || n[LET_GO_STOOD_AFTER]) return;
  if (walker_base_state(w) == WALKER_ANIM_WALK)
    n[LET_GO_LAST_CS] = static_cast<int32_t>(w->base_value * 100.0f);
  else
    n[LET_GO_STOOD_AFTER] = static_cast<int32_t>(frame - LET_GO_FRAME);
}

TEST_F(walker_game, let_go_it_walks_on_while_the_walk_is_worth_a_tenth_then_stands) {
  frame_time_us_ = 33333;
  const demo_result r = run("demo_walker.txt", LET_GO_FRAME + LET_GO_FRAMES, observe_let_go);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GE(n[LET_GO_VALUE_CS], 10) << "walking at full stick";
  EXPECT_EQ(n[LET_GO_KEPT], 1) << "the walk goes on with the stick let go";
  EXPECT_GT(n[LET_GO_STOOD_AFTER], 1) << "it winds down, then stands";
  EXPECT_LT(n[LET_GO_LAST_CS], 10) << "not before the walk's value fell below 0.1";
}

// ---- the driven walker's blows ----

// The demo script seats the player at once, walks from 0.5 s (frame 15) for six seconds, strafes
// and from 9.5 s (frame 285) holds the stick still. The blows are struck from this pass.
constexpr uint32_t SEATED_FRAME = 10, REFUSALS_FRAME = 110, WALKING_BLOW_FRAME = 120, STANDING_BLOW_FRAME = 310,
                   FROZEN_CHECK_FRAME = 320;
constexpr float HELD_STICK = 0.7f;

enum blow_note {
  BLOW_FRAME = 0,
  BLOW_STOOD_UP,  // seated, it rose from its crouch before the stick moved
  BLOW_REFUSED,   // a bit a refusal row that answered false and changed nothing
  BLOW_WALK_SPEED_CS,
  BLOW_WALKING,       // melee3 walking: 537 with the stick free
  BLOW_BUSY_REFUSED,  // a blow while that attack plays
  BLOW_STAND_SPEED_CS,
  BLOW_STANDING,      // melee3 standing: 670 holding the stick
  BLOW_STICK_FROZEN,  // the stick held while slot 988 plays
};

// Tries melee1 with the walker put into a state that refuses it; true when it answered false and
// left the attack slot and the blocking animation as they were.
bool refused_in(walker* w, int base_state, bool charging) {
  anim_controller* c = walker_controller(w);
  const int before = walker_base_state(w), blocking = w->blocking_animation;
  if (base_state >= 0) anim_controller_set_base_state(c, 0.3f, base_state, -1, -1, -1);
  if (charging) w->walker_flags |= WALKER_CHARGING;
  const bool answered = walker_command(w, 0);
  const bool unchanged = w->blocking_animation == blocking && walker_current_attack(w) == 0;
  if (charging) w->walker_flags &= ~WALKER_CHARGING;
  if (base_state >= 0) anim_controller_set_base_state(c, 0.3f, before, -1, -1, -1);
  return !answered && unchanged;
}

void observe_blows(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[BLOW_FRAME]);
  if (frame == SEATED_FRAME)
    n[BLOW_STOOD_UP] = walker_base_state(w) == WALKER_ANIM_STAND && walker_action_plays(w, WALKER_ANIM_CROUCH_TO_STAND);
  if (frame == REFUSALS_FRAME) {
    struct row {
      int base_state;
      bool charging;
    };
    const row rows[] = {{WALKER_ANIM_CROUCH, false}, {WALKER_ANIM_FALL, false}, {-1, true}};
    for (int i = 0; i < 3; ++i)
      if (refused_in(w, rows[i].base_state, rows[i].charging)) n[BLOW_REFUSED] |= 1 << i;
  }
  if (frame == WALKING_BLOW_FRAME) {
    n[BLOW_WALK_SPEED_CS] = static_cast<int32_t>(w->walk_speed * 100.0f);
    n[BLOW_WALKING] = walker_melee3(w) && walker_action_plays(w, WALKER_ANIM_MELEE4) && w->blocking_animation == -1;
    n[BLOW_BUSY_REFUSED] =
        !walker_melee1(w) && walker_action_plays(w, WALKER_ANIM_MELEE4) && w->blocking_animation == -1;
  }
  if (frame == STANDING_BLOW_FRAME) {
    n[BLOW_STAND_SPEED_CS] = static_cast<int32_t>(w->walk_speed * 100.0f);
    n[BLOW_STANDING] = walker_melee3(w) && walker_action_plays(w, WALKER_ANIM_STAND_TURN_RIGHT) &&
                       w->blocking_animation == WALKER_SLOT_ATTACK;
    w->input_forward = HELD_STICK;  // the script's stick is still; the blow must keep this
  }
  if (frame == FROZEN_CHECK_FRAME)
    n[BLOW_STICK_FROZEN] = walker_action_plays(w, WALKER_ANIM_STAND_TURN_RIGHT) && w->input_forward == HELD_STICK;
}

TEST_F(walker_game, seated_it_stands_up_and_its_blows_follow_its_pace_and_refuse_when_busy) {
  frame_time_us_ = 33333;
  const demo_result r = run("demo_walker.txt", FROZEN_CHECK_FRAME + 5, observe_blows);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[BLOW_STOOD_UP], 1) << "seating lifts it out of its crouch";
  EXPECT_EQ(n[BLOW_REFUSED], 7) << "crouched, falling and charging refuse a blow (bits " << n[BLOW_REFUSED] << ")";
  ASSERT_GE(n[BLOW_WALK_SPEED_CS], 200) << "walking at 2 or more";
  EXPECT_EQ(n[BLOW_WALKING], 1) << "melee3 walking plays 537 with the stick free";
  EXPECT_EQ(n[BLOW_BUSY_REFUSED], 1) << "no blow while another plays";
  ASSERT_LT(n[BLOW_STAND_SPEED_CS], 200) << "standing";
  EXPECT_EQ(n[BLOW_STANDING], 1) << "melee3 standing plays 670 and blocks on the attack slot";
  EXPECT_EQ(n[BLOW_STICK_FROZEN], 1) << "the stick stays frozen while it plays";
}

// ---- mounting a vehicle ----

constexpr object_handle DEMO_CAR = 0x88000034;
constexpr uint32_t AIM_FRAME = 90, SETTLE_FRAMES = 3;

enum mount_note {
  MOUNT_FRAME = 0,
  MOUNT_OFFERED,    // aiming at the car from the walker offers the mount
  MOUNT_STARTED,    // taken: the walker mounts, the car's child, invulnerable
  MOUNT_DRIVER_IN,  // its driver sits in the car afterwards
  MOUNT_IGNORED,    // the walker's bodies ignore that driver
  MOUNT_RIDES,      // the walker rides on the car as its child, its climb done
  MOUNT_REOFFERED,  // a mounting walker is offered nothing
};

bool ignores(body_handle body, object_handle who) {
  return body == BODY_NONE || (physkit_entity_has_property(body, PHYSICS_PROPERTY_IGNORE_OBJECT) &&
                               physkit_entity_get_property(body, PHYSICS_PROPERTY_IGNORE_OBJECT) == who);
}

void observe_mount(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  vehicle* car = vehicle_from_handle(DEMO_CAR);
  player* p = local_player_get();
  if (!w || !w->model_active || !car || !p) return;
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[MOUNT_FRAME]);
  if (frame == AIM_FRAME) {
    // The car brought beside the walker, and the player's aim on it as his interaction looks.
    car->set_transform(w->position + w->orientation.forward * 12.0f + vector3{0.0f, 1.0f, 0.0f}, w->orientation, true);
    p->aim_target = car->handle;
    player_update_interaction(p);
    n[MOUNT_OFFERED] = p->interaction.target == car->handle && p->interaction.action != nullptr;
    n[MOUNT_STARTED] = player_interaction_execute(p) == 1 && (w->walker_flags & WALKER_MOUNTING) &&
                       w->parent_handle == car->handle && (w->veh_flags & VEH_F_NO_DAMAGE);
    p->aim_target = car->handle;
    player_update_interaction(p);
    n[MOUNT_REOFFERED] = p->interaction.action != nullptr && p->interaction.target == car->handle;
  }
  if (frame == AIM_FRAME + SETTLE_FRAMES) {
    n[MOUNT_DRIVER_IN] = p->vehicle_handle == car->handle;
    n[MOUNT_IGNORED] = (ignores(w->body, p->handle) ? 1 : 0) | (ignores(w->foot_body, p->handle) ? 2 : 0);
    bool parts = true;
    for (uint32_t i = 0; i < w->model.part_count; ++i) parts = parts && ignores(w->model.parts[i].body, p->handle);
    if (parts) n[MOUNT_IGNORED] |= 4;
    n[MOUNT_RIDES] = w->parent_handle == car->handle && !(w->walker_flags & WALKER_MOUNTING);
  }
}

// The demo set has no climbing action (790), so the mount completes at the next step.
TEST_F(walker_game, the_player_mounts_his_walker_on_a_vehicle_and_ends_up_driving_it) {
  frame_time_us_ = 33333;
  const demo_result r = run("demo_walker.txt", AIM_FRAME + SETTLE_FRAMES + 20, observe_mount);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[MOUNT_OFFERED], 1) << "aiming at a vehicle from the walker offers the mount";
  EXPECT_EQ(n[MOUNT_STARTED], 1) << "taken, the walker mounts the car as its invulnerable child";
  EXPECT_EQ(n[MOUNT_REOFFERED], 0) << "nothing more is offered while it mounts";
  EXPECT_EQ(n[MOUNT_DRIVER_IN], 1) << "once the mount action ends its driver sits in the car";
  EXPECT_EQ(n[MOUNT_IGNORED], 7) << "the walker's chassis (1), foot (2) and part bodies (4) ignore him";
  EXPECT_EQ(n[MOUNT_RIDES], 1) << "the walker rides on the car";
}

}  // namespace
