#pragma once
// The grenade scene: the player stands in the open west of the demo house, tough enough to outlast
// the rifle, a VIZ soldier (its row carries grenades) is placed 10 m behind him, and he runs north away from it
// from frame RUN_FROM; the observer notes the soldier's plan, the throw, the release and where the
// grenade goes off. The headless scene and the picture run share it.
#include <cmath>
#include <cstring>
#include <string>

#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "app/input_script.h"
#include "base/console.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/projectile.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "world/object.h"

namespace grenade_scene {

// The player stands in the open south-west of the demo house facing north; the soldier is placed
// 10 m south of him.
constexpr char STAND[] = "teleport_player 45 11 -80 90";
constexpr char TOUGH[] = "cheat MENU_SUPER_TOUGHNESS 1";
constexpr uint32_t STAND_AT = 5;
constexpr uint32_t PLACE_AT = 30;
constexpr uint32_t RUN_FROM = 40;
constexpr uint32_t RUN_UNTIL = 300;
constexpr uint32_t FRAMES = 420;
inline const vector3 SOLDIER_PLACE{45.0f, 10.0f, -90.0f};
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
  NOTE_GRENADES_GIVEN,  // the soldier's row gives it grenades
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
  NOTE_COUNT_CREATED,    // the weapons' counts at the end of the run
  NOTE_COUNT_DETONATED,
  NOTE_PLAYER_SPEED_MM,  // the player's speed when the throw started, mm/s
  NOTE_DETONATION_FRAME,
};

inline uint32_t g_frame = 0;
inline object_handle g_soldier = OBJECT_HANDLE_NONE;
inline object_handle g_grenade = OBJECT_HANDLE_NONE;
inline vector3 g_grenade_last;
inline vector3 g_player_last;

inline int32_t mm(float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); }

inline void place(player* p) {
  g_soldier = demo_npc_place("zvk_demo_soldier", SOLDIER_PLACE);
  npc* n = npc_from_handle(g_soldier);
  if (!n || !n->ai_info) return;
  g_demo.notes[NOTE_PLACED] = 1;
  g_demo.notes[NOTE_GRENADES_GIVEN] = inventory_find_by_name("grenade", n) != nullptr;
  n->status.target = p->handle;
}

inline projectile* live_grenade() {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* q = live[i];
    if (q && q->winfo && q->winfo->name && std::strcmp(q->winfo->name, "grenade") == 0) return q;
  }
  return nullptr;
}

inline void note_plan(npc* n) {
  if (g_demo.notes[NOTE_PLAN_FRAME] || g_frame < RUN_FROM) return;
  const ai_action* first = ai_plan_action_at(&n->ai_info->planner, 0);
  if (!first || !first->display_name || std::strcmp(first->display_name, "attack grenade direct") != 0) return;
  g_demo.notes[NOTE_PLAN_FRAME] = static_cast<int32_t>(g_frame - RUN_FROM);
  g_demo.notes[NOTE_PLAN_LENGTH] = ai_plan_length(&n->ai_info->planner);
}

inline void note_grenade(npc* n, player* p) {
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
      g_demo.notes[NOTE_DETONATION_FRAME] = static_cast<int32_t>(g_frame);
      g_demo.notes[NOTE_DETONATION_X_MM] = mm(g_grenade_last.x);
      g_demo.notes[NOTE_DETONATION_Y_MM] = mm(g_grenade_last.y);
      g_demo.notes[NOTE_DETONATION_Z_MM] = mm(g_grenade_last.z);
    }
  }
}

inline void observe(float) {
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

// The run's input: the forward key held from RUN_FROM to RUN_UNTIL; false when it does not parse.
inline bool arm_running(input_script* script) {
  const std::string text = std::to_string(RUN_FROM) + " key W down\n" + std::to_string(RUN_UNTIL) + " key W up\n";
  return input_script_parse(text.data(), text.size(), script);
}

}  // namespace grenade_scene
