// Dodging and advancing in the running demo at 30 frames a second: the player stands in the open
// south-west of the demo house with a rifle, tough enough to outlast the soldiers' fire; a VIZ
// soldier is placed 10 m south of him and a second one farther than its rifle's longest range. The
// player fires a few rounds that pass beside the near soldier: it dodges out of the line of fire (one
// of the four dodges that move it), and the move plays in the dodge slot or walks a path to a point
// that passed the step check, ending within 0.5 m of it. The far soldier plans an advance and walks
// until its rifle's range band 2 or nearer (it is told where the player stands, out of its sight).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/combat/combat_probes.h"
#include "ai/combat/dodge_actions.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace dodge_soldier_game {
namespace {

constexpr uint32_t FRAMES = 600;
constexpr uint32_t STAND_AT = 5;
constexpr uint32_t PLACE_AT = 30;
// The player fires one round every 40 frames from here: the near soldier has known him for a while.
constexpr uint32_t FIRE_FROM = 120;
constexpr uint32_t FIRE_EVERY = 40;
constexpr int SHOTS = 4;
// The dodge starts within this many frames of the first round.
constexpr uint32_t DODGE_WITHIN = 4 * FIRE_EVERY;
// The dodge ends this close to its checked point.
constexpr float LANDED = 0.5f;
inline const vector3 PLAYER_AT{45.0f, 11.0f, -80.0f};
inline const vector3 NEAR_AT{45.0f, 10.0f, -90.0f};
inline const vector3 FAR_AT{45.0f, 10.0f, -175.0f};
// The rounds pass this far beside the near soldier's chest.
constexpr float MISS_BY = 1.5f;

const char* const DODGES[] = {"dodge sideways anim", "dodge run anim", "dodge sideways noanim", "dodge run noanim"};

enum note : int {
  NOTE_PLACED,
  NOTE_FRAME,
  NOTE_DODGE_FRAME,  // the frame the near soldier's current step became a dodge
  NOTE_DODGE_ROW,    // which of DODGES (1 up)
  NOTE_SLOT_PLAYED,  // the dodge slot played while the dodge ran
  NOTE_PATH_TO_POINT,
  NOTE_POINT_CHECKED,      // the point passed the step check when the dodge began
  NOTE_DODGE_ENDED,        // the frame the dodge step ended
  NOTE_END_OFF_MM,         // from the point when it ended
  NOTE_MOVED_MM,           // from where the dodge began
  NOTE_FAR_START_MM,       // the far soldier's distance to the player once placed
  NOTE_FAR_BAND_START,     // its range band then, 1 up
  NOTE_FAR_ADVANCE_FRAME,  // the frame its current step became "advance"
  NOTE_FAR_WALKED,         // it followed a path while advancing
  NOTE_FAR_BAND_FRAME,     // the frame its band first came to 2 or less
  NOTE_FAR_END_MM,
  NOTE_SHOTS,
  NOTE_POINT_AWAY_MM,  // the point from where the dodge began
};

object_handle g_near = OBJECT_HANDLE_NONE;
object_handle g_far = OBJECT_HANDLE_NONE;
vector3 g_point;
vector3 g_began;
bool g_dodging = false;

int32_t mm(float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); }

const char* step_name(const npc* n) {
  const ai_action* a = n && n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  return a && a->display_name ? a->display_name : "";
}

int dodge_row(const npc* n) {
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(step_name(n), DODGES[i]) == 0) return i + 1;
  return 0;
}

// Where the dodge goes: the checked landing of an animated dodge or the side step's point, or the
// running step's.
vector3 dodge_point(const npc* n, int row) {
  const ai_combat_state& c = n->ai_info->combat;
  return row == 4 ? c.action_position : c.dodge_point;
}

int band_to(const npc* n, const player* p) {
  const weapon* w = weapon_from_object(human_get_weapon(n));
  return w ? weapon_range_band(w, vector3_distance(n->position, p->position)) : -1;
}

void place(player* p) {
  g_near = demo_npc_place("zvk_demo_soldier", NEAR_AT);
  g_far = demo_npc_place("zvk_demo_soldier", FAR_AT);
  npc* near_soldier = npc_from_handle(g_near);
  npc* far_soldier = npc_from_handle(g_far);
  if (!near_soldier || !far_soldier || !near_soldier->ai_info || !far_soldier->ai_info) return;
  g_demo.notes[NOTE_PLACED] = 1;
  near_soldier->status.target = p->handle;
  far_soldier->status.target = p->handle;
  // The far one is out of sight of the player: it is told where he stands, as a squadmate's call
  // would tell it.
  ai_engage_enemy(&far_soldier->ai_info->awareness, p);
}

void fire(const npc* n, uint32_t frame) {
  if (frame < FIRE_FROM || g_demo.notes[NOTE_SHOTS] >= SHOTS) return;
  const uint32_t k = (frame - FIRE_FROM) % FIRE_EVERY;
  if (k == 0) {
    // The view turned to a point beside the soldier's chest, so the round passes it.
    char command[96];
    std::snprintf(command, sizeof command, "camera_look_at %.2f %.2f %.2f", n->position.x + MISS_BY,
                  n->position.y + 1.2f, n->position.z);
    console_execute(command);
  } else if (k == 2) {
    player_fire_input(true, false);
  } else if (k == 3) {
    player_fire_input(false, false);
    ++g_demo.notes[NOTE_SHOTS];
  }
}

void watch_dodge(npc* n, uint32_t frame) {
  const int row = dodge_row(n);
  int32_t* notes = g_demo.notes;
  if (row && !g_dodging && !notes[NOTE_DODGE_FRAME]) {
    g_dodging = true;
    notes[NOTE_DODGE_FRAME] = static_cast<int32_t>(frame);
    notes[NOTE_DODGE_ROW] = row;
    g_point = dodge_point(n, row);
    g_began = n->position;
    notes[NOTE_POINT_CHECKED] = ai_check_step_destination(n, g_point, nullptr);
    notes[NOTE_POINT_AWAY_MM] = mm(vector3_distance_xz(g_point, g_began));
  }
  if (!g_dodging) return;
  if (row) {
    if (human_action_group_playing(n, DODGE_ANIM_GROUP)) notes[NOTE_SLOT_PLAYED] = 1;
    if (n->move_mode == HUMAN_MODE_PATH && human_has_path(n) &&
        vector3_distance_squared_xz(n->move_target, g_point) <= LANDED * LANDED)
      notes[NOTE_PATH_TO_POINT] = 1;
    return;
  }
  g_dodging = false;
  notes[NOTE_DODGE_ENDED] = static_cast<int32_t>(frame);
  notes[NOTE_END_OFF_MM] = mm(vector3_distance_xz(n->position, g_point));
  notes[NOTE_MOVED_MM] = mm(vector3_distance_xz(n->position, g_began));
}

void watch_advance(npc* n, const player* p, uint32_t frame) {
  int32_t* notes = g_demo.notes;
  const int band = band_to(n, p);
  if (band >= 0 && !notes[NOTE_FAR_BAND_START]) {  // once its rifle is in hand
    notes[NOTE_FAR_START_MM] = mm(vector3_distance(n->position, p->position));
    notes[NOTE_FAR_BAND_START] = band + 1;
  }
  const bool advancing = std::strcmp(step_name(n), "advance") == 0;
  if (advancing && !notes[NOTE_FAR_ADVANCE_FRAME]) notes[NOTE_FAR_ADVANCE_FRAME] = static_cast<int32_t>(frame);
  if (advancing && n->move_mode == HUMAN_MODE_PATH && human_has_path(n)) notes[NOTE_FAR_WALKED] = 1;
  if (band >= 0 && band <= 2 && !notes[NOTE_FAR_BAND_FRAME]) {
    notes[NOTE_FAR_BAND_FRAME] = static_cast<int32_t>(frame);
    notes[NOTE_FAR_END_MM] = mm(vector3_distance(n->position, p->position));
  }
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  player* p = local_player_get();
  if (!p) return;
  if (frame == STAND_AT) {
    console_execute("cheat MENU_SUPER_TOUGHNESS 1");
    char command[96];
    std::snprintf(command, sizeof command, "teleport_player %.1f %.1f %.1f 90", PLAYER_AT.x, PLAYER_AT.y, PLAYER_AT.z);
    console_execute(command);
    console_execute("give_weapon rifle 60");
  }
  if (frame == PLACE_AT) place(p);
  if (npc* n = npc_from_handle(g_near); n && n->ai_info) {
    fire(n, frame);
    watch_dodge(n, frame);
  }
  if (npc* n = npc_from_handle(g_far); n && n->ai_info) watch_advance(n, p, frame);
}

class dodge_soldier_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }
};

TEST_F(dodge_soldier_game, a_soldier_shot_at_dodges_to_its_checked_point_and_one_out_of_range_advances) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLACED], 1);
  EXPECT_EQ(n[NOTE_SHOTS], SHOTS);
  ASSERT_GT(n[NOTE_DODGE_FRAME], static_cast<int32_t>(FIRE_FROM)) << "the near soldier dodges after a round";
  EXPECT_LE(n[NOTE_DODGE_FRAME], static_cast<int32_t>(FIRE_FROM + DODGE_WITHIN));
  EXPECT_GE(n[NOTE_DODGE_ROW], 1);
  EXPECT_EQ(n[NOTE_POINT_CHECKED], 1) << "its point passes the step check";
  // An animated dodge lands where its clip's root ends: 1.5 m aside for the stand dodge, 3 m for the
  // roll, 2.5 m aside and 2 m on for the running dodge; the side step goes 3 m.
  const int32_t away = n[NOTE_POINT_AWAY_MM];
  const bool from_clip = n[NOTE_DODGE_ROW] == 1   ? std::abs(away - 1500) <= 50 || std::abs(away - 3000) <= 50
                         : n[NOTE_DODGE_ROW] == 2 ? std::abs(away - 3202) <= 50
                                                  : away > 0;
  EXPECT_TRUE(from_clip) << "row " << n[NOTE_DODGE_ROW] << ": the point lies " << away << " mm away";
  EXPECT_TRUE(n[NOTE_SLOT_PLAYED] == 1 || n[NOTE_PATH_TO_POINT] == 1)
      << "the dodge plays in the dodge slot or walks a path to its point (row " << n[NOTE_DODGE_ROW] << ")";
  ASSERT_GT(n[NOTE_DODGE_ENDED], n[NOTE_DODGE_FRAME]) << "the dodge ends within the run";
  EXPECT_LE(n[NOTE_END_OFF_MM], mm(LANDED)) << "it ends at its point";
  EXPECT_GT(n[NOTE_MOVED_MM], 1000) << "out of the line of fire";

  EXPECT_GT(n[NOTE_FAR_START_MM], 80000) << "placed beyond the rifle's longest range";
  EXPECT_EQ(n[NOTE_FAR_BAND_START], 3 + 1) << "band 3, beyond the range";
  ASSERT_GT(n[NOTE_FAR_ADVANCE_FRAME], 0) << "the far soldier plans an advance";
  EXPECT_EQ(n[NOTE_FAR_WALKED], 1) << "and walks";
  ASSERT_GT(n[NOTE_FAR_BAND_FRAME], n[NOTE_FAR_ADVANCE_FRAME]) << "until band 2 or nearer";
  EXPECT_LE(n[NOTE_FAR_END_MM], 80000);
}

}  // namespace
}  // namespace dodge_soldier_game
