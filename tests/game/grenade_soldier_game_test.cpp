// A VIZ soldier with grenades stands in the open behind the player, who runs away from it within the
// grenade's fuse range: the soldier plans a direct grenade throw (the grenade, as the rule says,
// counting as no enemy left), the grenade leaves its hand at the throw clip's release marker, flies
// toward where the player is heading and goes off there; the combat counts hold the throw and the
// detonation, and a second run puts the detonation at the same point.
#include <cmath>
#include <cstring>

#include "ai/npc_ai_info.h"
#include "ai/planner.h"
#include "ai/planner_types.h"
#include "app/input_script.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/projectile.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "world/object.h"

namespace grenade_soldier_game {
namespace {

// The player stands in the open west of the demo house facing east, tough enough to outlast the
// soldier's rifle; the soldier is placed 10 m behind him and he runs east from frame RUN_FROM.
constexpr char STAND[] = "teleport_player 45 11 -80 90";
constexpr char TOUGH[] = "cheat MENU_SUPER_TOUGHNESS 1";
constexpr uint32_t STAND_AT = 5;
constexpr uint32_t PLACE_AT = 30;
constexpr uint32_t RUN_FROM = 40;
constexpr uint32_t RUN_UNTIL = 300;
constexpr uint32_t FRAMES = 420;
const vector3 SOLDIER_PLACE{45.0f, 10.0f, -90.0f};
constexpr int GRENADES = 3;
// The plan comes within this many frames of the run's start: the soldier's sight and its tracked
// speed of the player (the rule wants him running away for a while) first.
constexpr uint32_t PLAN_WITHIN = 150;
// The detonation lies near the point the throw aimed at, the player's place when the throw started
// (the led aim of the first try finds no clear arc here, and the retry aims at the player himself):
// a bounce comes down at half to three quarters of the way and rolls on, so the point may lie up to
// half the throw's length short of the aim, and the cone and jitter add this much.
constexpr float AIM_SPREAD = 2.0f;

enum note : int {
  NOTE_PLACED,
  NOTE_GRENADES_GIVEN,
  NOTE_PLAN_FRAME,      // frames after the run's start when the plan was [attack grenade direct]
  NOTE_PLAN_LENGTH,     // of that plan
  NOTE_THROW_FRAME,     // the frame the projectile appeared
  NOTE_RELEASED_FRAME,  // the frame the thrower's release mark was set
  NOTE_PROJECTILES,     // grenade projectiles seen
  NOTE_DETONATED,       // the grenade projectile went away
  NOTE_DETONATION_X_MM,
  NOTE_DETONATION_Y_MM,
  NOTE_DETONATION_Z_MM,
  NOTE_AIM_X_MM,  // the player's place on the frame the throw started
  NOTE_AIM_Z_MM,
  NOTE_THROW_LENGTH_MM,  // from the soldier to that place, horizontally
  NOTE_COUNT_CREATED,  // the weapons' counts at the end of the run
  NOTE_COUNT_DETONATED,
  NOTE_PLAYER_SPEED_MM,  // the player's speed when the throw started, mm/s
};

uint32_t g_frame = 0;
object_handle g_soldier = OBJECT_HANDLE_NONE;
object_handle g_grenade = OBJECT_HANDLE_NONE;
vector3 g_grenade_last;
vector3 g_player_last;

int32_t mm(float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); }

void place(player* p) {
  g_soldier = demo_npc_place("zvk_demo_soldier", SOLDIER_PLACE);
  npc* n = npc_from_handle(g_soldier);
  if (!n || !n->ai_info) return;
  g_demo.notes[NOTE_PLACED] = 1;
  g_demo.notes[NOTE_GRENADES_GIVEN] =
      inventory_add_weapon_by_name("grenade", n, GRENADES, GRENADES, -1, false, false) != nullptr;
  n->status.target = p->handle;
}

projectile* live_grenade() {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* q = live[i];
    if (q && q->winfo && q->winfo->name && std::strcmp(q->winfo->name, "grenade") == 0) return q;
  }
  return nullptr;
}

void note_plan(npc* n) {
  if (g_demo.notes[NOTE_PLAN_FRAME] || g_frame < RUN_FROM) return;
  const ai_action* first = ai_plan_action_at(&n->ai_info->planner, 0);
  if (!first || !first->display_name || std::strcmp(first->display_name, "attack grenade direct") != 0) return;
  g_demo.notes[NOTE_PLAN_FRAME] = static_cast<int32_t>(g_frame - RUN_FROM);
  g_demo.notes[NOTE_PLAN_LENGTH] = ai_plan_length(&n->ai_info->planner);
}

void note_grenade(npc* n, player* p) {
  if (n->throw_item != OBJECT_HANDLE_NONE && !g_demo.notes[NOTE_AIM_X_MM]) {
    g_demo.notes[NOTE_AIM_X_MM] = mm(p->position.x);
    g_demo.notes[NOTE_AIM_Z_MM] = mm(p->position.z);
    const vector3 flat{p->position.x - n->position.x, 0.0f, p->position.z - n->position.z};
    g_demo.notes[NOTE_THROW_LENGTH_MM] = mm(vector3_length(flat));
    const vector3 moved = (p->position - g_player_last) * 30.0f;
    g_demo.notes[NOTE_PLAYER_SPEED_MM] = mm(vector3_length(vector3{moved.x, 0.0f, moved.z}));
  }
  if (n->throw_released && !g_demo.notes[NOTE_RELEASED_FRAME])
    g_demo.notes[NOTE_RELEASED_FRAME] = static_cast<int32_t>(g_frame);
  projectile* q = live_grenade();
  if (q && g_grenade == OBJECT_HANDLE_NONE) {
    g_grenade = q->handle;
    ++g_demo.notes[NOTE_PROJECTILES];
    g_demo.notes[NOTE_THROW_FRAME] = static_cast<int32_t>(g_frame);
  }
  if (g_grenade != OBJECT_HANDLE_NONE && !g_demo.notes[NOTE_DETONATED]) {
    if (projectile* live = projectile_from_handle(g_grenade)) {
      g_grenade_last = live->position;
    } else {
      g_demo.notes[NOTE_DETONATED] = 1;
      g_demo.notes[NOTE_DETONATION_X_MM] = mm(g_grenade_last.x);
      g_demo.notes[NOTE_DETONATION_Y_MM] = mm(g_grenade_last.y);
      g_demo.notes[NOTE_DETONATION_Z_MM] = mm(g_grenade_last.z);
    }
  }
}

void observe(float) {
  ++g_frame;
  player* p = local_player_get();
  if (!p) return;
  if (g_frame == STAND_AT) {
    console_execute(TOUGH);
    console_execute(STAND);
  }
  if (g_frame == PLACE_AT) place(p);
  npc* n = npc_from_handle(g_soldier);
  if (n && n->ai_info) {
    note_plan(n);
    note_grenade(n, p);
  }
  g_player_last = p->position;
  const weapon_counts& counts = weapon_counts_get();
  g_demo.notes[NOTE_COUNT_CREATED] = counts.projectiles_created;
  g_demo.notes[NOTE_COUNT_DETONATED] = counts.projectiles_detonated;
}

class grenade_soldier : public demo_game {
 protected:
  demo_result run_scene() {
    frame_time_us_ = 33333;
    static input_script script;
    const std::string text = std::to_string(RUN_FROM) + " key W down\n" + std::to_string(RUN_UNTIL) + " key W up\n";
    if (!input_script_parse(text.data(), text.size(), &script)) return {};
    armed_input_ = &script;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(grenade_soldier, throws_a_grenade_after_the_running_player_and_it_goes_off_where_he_was_heading_twice_alike) {
  const demo_result first = run_scene();
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(first.notes[NOTE_PLACED], 1);
  ASSERT_EQ(first.notes[NOTE_GRENADES_GIVEN], 1) << "the grenade row makes a weapon";
  ASSERT_GT(first.notes[NOTE_PLAN_FRAME], 0) << "the soldier plans a direct grenade throw";
  EXPECT_LE(first.notes[NOTE_PLAN_FRAME], static_cast<int32_t>(PLAN_WITHIN));
  EXPECT_EQ(first.notes[NOTE_PLAN_LENGTH], 1) << "the throw alone reaches the goal through the rule";
  ASSERT_EQ(first.notes[NOTE_PROJECTILES], 1) << "one grenade leaves the soldier's hand";
  EXPECT_EQ(first.notes[NOTE_THROW_FRAME], first.notes[NOTE_RELEASED_FRAME])
      << "the projectile appears on the frame of the clip's release";
  EXPECT_GT(first.notes[NOTE_THROW_FRAME], first.notes[NOTE_PLAN_FRAME] + static_cast<int32_t>(RUN_FROM))
      << "the release comes some frames into the throw clip";
  EXPECT_GT(first.notes[NOTE_PLAYER_SPEED_MM], 3000) << "the player runs away";
  ASSERT_EQ(first.notes[NOTE_DETONATED], 1) << "the grenade goes off within the run";
  const float dx = (first.notes[NOTE_DETONATION_X_MM] - first.notes[NOTE_AIM_X_MM]) / 1000.0f;
  const float dz = (first.notes[NOTE_DETONATION_Z_MM] - first.notes[NOTE_AIM_Z_MM]) / 1000.0f;
  EXPECT_LE(std::sqrt(dx * dx + dz * dz), first.notes[NOTE_THROW_LENGTH_MM] / 2000.0f + AIM_SPREAD)
      << "detonation at " << first.notes[NOTE_DETONATION_X_MM] << " " << first.notes[NOTE_DETONATION_Z_MM]
      << " mm, aim " << first.notes[NOTE_AIM_X_MM] << " " << first.notes[NOTE_AIM_Z_MM];
  EXPECT_GE(first.notes[NOTE_COUNT_CREATED], 1);
  EXPECT_GE(first.notes[NOTE_COUNT_DETONATED], 1) << "the combat counts hold the detonation";

  const demo_result second = run_scene();
  ASSERT_EQ(second.exit_code, 0);
  for (int note : {NOTE_PLAN_FRAME, NOTE_THROW_FRAME, NOTE_DETONATION_X_MM, NOTE_DETONATION_Y_MM,
                   NOTE_DETONATION_Z_MM})
    EXPECT_EQ(second.notes[note], first.notes[note]) << "note " << note;
}

}  // namespace
}  // namespace grenade_soldier_game
