// A stationary machine gun in the running demo: placed in front of the settled player, it is
// offered by the player's interaction search and mounted with the context key; the camera enters
// the turret mode, posted mouse movement turns the gun on its motorised rig within its limits, the
// fire button fires its weapon along the gun, and the context key again leaves it: the camera
// returns to the on-foot mode and the gun starts back to rest.
#include <cmath>

#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/world.h"

namespace {

constexpr int KEY_E = 0x12;
constexpr int SETTLE_FRAMES = 30;
constexpr int OFFER_AT = 10;   // frames after the placement
constexpr int MOUNT_AT = 12;
constexpr int TURN_AT = 60;
constexpr int TURN_FRAMES = 15;
constexpr int FIRE_AT = 100;
constexpr int LEAVE_AT = 130;
constexpr int END_AT = 170;

enum note : int {
  NOTE_PLACED,
  NOTE_RIG,
  NOTE_OFFERED,
  NOTE_MOUNTED,
  NOTE_OPERATING_STATE,
  NOTE_CAMERA_TURRET,
  NOTE_YAW_BEFORE_MRAD,
  NOTE_YAW_AFTER_MRAD,
  NOTE_YAW_LIMIT_MRAD,
  NOTE_ROUNDS_BEFORE,
  NOTE_ROUNDS_AFTER,
  NOTE_HITS,
  NOTE_ALONG_GUN,  // the last round's direction against the gun's forward, times 1000
  NOTE_LEFT,
  NOTE_CAMERA_ON_FOOT,
  NOTE_RETURNING,
  NOTE_OPERATOR_MM,  // the operator's distance from its turret while mounted
  NOTE_DONE,
  NOTE_FRAMES,
};

int g_frame = 0, g_start = -1, g_hits_before = 0;
object_handle g_turret = OBJECT_HANDLE_NONE;

int32_t mrad(float radians) { return static_cast<int32_t>(std::lround(radians * 1000.0f)); }

int32_t rounds(const turret* t) {
  const weapon* w = weapon_from_handle(t->primary_weapon);
  return w ? w->magazine_rounds + w->reserve_rounds : -1;
}

// The gun 2 m ahead of the player, facing the player's way; the player stands on its mounting point.
turret* place_turret(player* p) {
  const turret_info* row = turret_info_find("turret_mg_stationary");
  matrix33 facing;
  matrix33_from_forward(facing, vector3_normalized_xz_safe(p->orientation.forward));
  const vector3 at = p->position + facing.forward * 2.0f;
  prop_block block;
  if (!row || !turret_create_props_init(&block, row, at, facing, -1)) return nullptr;
  world& w = world_main();
  turret* t = turret_from_object(object_create(&w, object_type_id("turret"), &block, zone_from_position(&w, at),
                                               OBJECT_HANDLE_NONE));
  if (!t) return nullptr;
  if (!t->is_streamed_in()) object_stream_in(t, &w);
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (object* gun = h == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h))
      if (!gun->is_streamed_in()) object_stream_in(gun, &w);
  vector3 spot;
  turret_get_operator_position(t, &spot);
  spot.y = p->position.y;
  human_place(p, spot, facing);
  return t;
}

void drive(float) {
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  n[NOTE_FRAMES] = ++g_frame;
  if (g_start < 0) {
    if (g_frame < SETTLE_FRAMES || !human_on_ground(p)) return;
    g_start = g_frame;
    turret* t = place_turret(p);
    g_turret = t ? t->handle : OBJECT_HANDLE_NONE;
    n[NOTE_PLACED] = t != nullptr;
    n[NOTE_RIG] = t && t->rig;
    return;
  }
  turret* t = turret_from_handle(g_turret);
  if (!t || !t->rig) return;
  const int at = g_frame - g_start;
  if (at == OFFER_AT) {
    n[NOTE_OFFERED] = p->interaction.target == g_turret;
    keyboard_post(KEY_E, true, 0);
  }
  if (at == MOUNT_AT) keyboard_post(KEY_E, false, 0);
  if (at == TURN_AT) {
    n[NOTE_MOUNTED] = human_get_operated_turret(p) == t;
    n[NOTE_OPERATING_STATE] = p->movement_state;
    n[NOTE_CAMERA_TURRET] = camera_record().mode == CAMERA_MODE_TURRET;
    n[NOTE_YAW_BEFORE_MRAD] = mrad(t->rig->yaw);
    n[NOTE_YAW_LIMIT_MRAD] = mrad(t->yaw_max);
    vector3 off = p->position - t->position;
    off.y = 0.0f;
    n[NOTE_OPERATOR_MM] = static_cast<int32_t>(std::lround(vector3_length(off) * 1000.0f));
  }
  if (at > TURN_AT && at <= TURN_AT + TURN_FRAMES) mouse_post_move(0, 0, 40, 0);
  if (at == FIRE_AT) {
    n[NOTE_YAW_AFTER_MRAD] = mrad(t->rig->yaw);
    n[NOTE_ROUNDS_BEFORE] = rounds(t);
    g_hits_before = weapon_hits_processed();
    mouse_post_button(0, true);
  }
  if (at == FIRE_AT + 1) mouse_post_button(0, false);
  if (at == FIRE_AT + 20) {
    n[NOTE_ROUNDS_AFTER] = rounds(t);
    n[NOTE_HITS] = weapon_hits_processed() - g_hits_before;
    const object* gun = object_from_handle(t->primary_weapon);
    if (const shot_record* shot = weapon_hit_processed(weapon_hits_processed() - 1); shot && gun)
      n[NOTE_ALONG_GUN] = static_cast<int32_t>(
          std::lround(vector3_dot(vector3_normalized(shot->end - shot->start), gun->orientation.forward) * 1000.0f));
  }
  if (at == LEAVE_AT) keyboard_post(KEY_E, true, 0);
  if (at == LEAVE_AT + 2) keyboard_post(KEY_E, false, 0);
  if (at == END_AT) {
    n[NOTE_LEFT] = p->status.turret == OBJECT_HANDLE_NONE && t->operator_handle == OBJECT_HANDLE_NONE;
    n[NOTE_CAMERA_ON_FOOT] = camera_record().mode != CAMERA_MODE_TURRET;
    n[NOTE_RETURNING] = timestamp_valid(t->return_timer);
    n[NOTE_DONE] = 1;
  }
}

class turret_game : public demo_game {};

TEST_F(turret_game, the_player_mounts_turns_fires_and_leaves_the_demo_machine_gun) {
  g_frame = 0;
  g_start = -1;
  g_turret = OBJECT_HANDLE_NONE;
  const demo_result r = run(nullptr, 300, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLACED], 1);
  ASSERT_EQ(n[NOTE_RIG], 1) << "the gun stands on its rig";
  ASSERT_EQ(n[NOTE_DONE], 1) << n[NOTE_FRAMES] << " frames";
  EXPECT_EQ(n[NOTE_OFFERED], 1) << "the interaction offers the gun";
  EXPECT_EQ(n[NOTE_MOUNTED], 1);
  EXPECT_EQ(n[NOTE_OPERATING_STATE], HUMAN_ACTION_TURRET);
  EXPECT_EQ(n[NOTE_CAMERA_TURRET], 1);
  EXPECT_LE(n[NOTE_OPERATOR_MM], 1000) << "the operator stands at the gun";
  EXPECT_GT(std::abs(n[NOTE_YAW_AFTER_MRAD] - n[NOTE_YAW_BEFORE_MRAD]), 100) << "the mouse turns the gun";
  EXPECT_LE(std::abs(n[NOTE_YAW_AFTER_MRAD]), n[NOTE_YAW_LIMIT_MRAD]) << "within its limits";
  EXPECT_EQ(n[NOTE_ROUNDS_BEFORE] - n[NOTE_ROUNDS_AFTER], 1) << n[NOTE_ROUNDS_BEFORE] << " rounds before";
  EXPECT_GE(n[NOTE_HITS], 1) << "the round is traced";
  EXPECT_GT(n[NOTE_ALONG_GUN], 950) << "along the gun";
  EXPECT_EQ(n[NOTE_LEFT], 1);
  EXPECT_EQ(n[NOTE_CAMERA_ON_FOOT], 1);
  EXPECT_EQ(n[NOTE_RETURNING], 1) << "the gun returns to rest";
}

}  // namespace
