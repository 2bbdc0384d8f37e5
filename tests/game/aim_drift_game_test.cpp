// The demo guard fights the player with its rifle: the aim drift reads the rifle's profile from the
// aim drift table and swings the guard's aim off the player by a few degrees; while the rifle
// reloads the drift only restarts its acquire period.
#include <algorithm>
#include <cmath>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/aim_drift.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"

namespace aim_drift_game {
namespace {

constexpr uint32_t FRAMES = 240, TARGET_FRAME = 30, RELOAD_FRAME = 200;
constexpr int32_t RELOAD_MS = 2000;

enum note : int {
  NOTE_GUARD,
  NOTE_PROFILE_FRAMES,         // frames whose weapon answer carried the rifle's profile
  NOTE_ACQUIRE_MS,             // the acquire time of that profile
  NOTE_TABLE_ACQUIRE_MS,       // the table's "Default" acquire time
  NOTE_TABLE_ERROR_MAX_MDEG,   // and its largest error, in thousandths of a degree
  NOTE_ERROR_MDEG,             // the largest aim error yaw, in thousandths of a degree
  NOTE_RELOADING,              // the weapon answer said so during the reload
  NOTE_ACQUIRE_LEFT_PERMILLE,  // the acquire timer's share left a frame into the reload
};

object_handle g_guard = OBJECT_HANDLE_NONE;
uint32_t g_frame = 0;

void fight(npc* n, player* p) {
  ai_awareness_new_entry(ai_npc_awareness(n), p->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  demo_npc_targets_player(n, p);
  n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
}

void observe(float) {
  ++g_frame;
  if (g_guard == OBJECT_HANDLE_NONE)
    if (npc* found = demo_guard()) g_guard = found->handle;
  npc* guard = npc_from_handle(g_guard);
  player* p = local_player_get();
  if (!guard || !guard->ai_info || !p) return;
  int32_t* n = g_demo.notes;
  n[NOTE_GUARD] = 1;
  if (const aim_drift_profile* row = aim_drift_find("Default")) {
    n[NOTE_TABLE_ACQUIRE_MS] = row->acquire_time;
    n[NOTE_TABLE_ERROR_MAX_MDEG] = static_cast<int32_t>(row->error_max_degrees * 1000.0f);
  }
  if (g_frame == TARGET_FRAME) fight(guard, p);
  if (g_frame < TARGET_FRAME) return;
  const npc_weapon_aim aim = npc_services_get().weapon_aim(guard);
  if (aim.profile) {
    ++n[NOTE_PROFILE_FRAMES];
    n[NOTE_ACQUIRE_MS] = static_cast<int32_t>(aim.profile->acquire_time_ms);
  }
  n[NOTE_ERROR_MDEG] = std::max(n[NOTE_ERROR_MDEG], static_cast<int32_t>(std::fabs(guard->aim_error_yaw) * 57295.78f));
  weapon* rifle = weapon_from_object(human_get_weapon(guard));
  if (g_frame == RELOAD_FRAME && rifle) weapon_begin_reload(rifle, RELOAD_MS);
  if (g_frame == RELOAD_FRAME + 2) {
    n[NOTE_RELOADING] = aim.reloading;
    n[NOTE_ACQUIRE_LEFT_PERMILLE] = static_cast<int32_t>(timestamp_percent_left(guard->aim_drift.acquire_timer) * 1000);
  }
}

TEST_F(demo_game, the_guards_aim_drifts_by_its_rifles_profile_and_restarts_acquiring_while_it_reloads) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_GUARD], 1);
  ASSERT_GT(n[NOTE_TABLE_ACQUIRE_MS], 0) << "the table's default profile";
  EXPECT_GT(n[NOTE_PROFILE_FRAMES], 150) << "the rifle in his hands answers with its profile";
  EXPECT_EQ(n[NOTE_ACQUIRE_MS], n[NOTE_TABLE_ACQUIRE_MS]) << "the rifle's row names the default profile";
  EXPECT_GT(n[NOTE_ERROR_MDEG], 100) << "his aim swings off the player";
  // At most the profile's largest error, times the character's accuracy factor (at most 2).
  EXPECT_LE(n[NOTE_ERROR_MDEG], 2 * n[NOTE_TABLE_ERROR_MAX_MDEG]);
  EXPECT_EQ(n[NOTE_RELOADING], 1);
  EXPECT_GE(n[NOTE_ACQUIRE_LEFT_PERMILLE], 900) << "the reload restarts the acquire period";
}

}  // namespace
}  // namespace aim_drift_game
