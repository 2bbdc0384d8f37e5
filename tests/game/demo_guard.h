#pragma once
// The demo guard of the demo zone file: a non-player character of the demo type posted at the site,
// 50 m north of the player start. The tests' game runs load him beside the start instead, ahead and
// to the right of the player as the follow camera sees it, where their scenes were staged
// ("-object_at" with DEMO_GUARD_BESIDE_START; demo_game's guard_beside_start_).
#include <cmath>
#include <cstring>

#include "ai/combat/combat_fire.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "characters/character_table.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/guard_beside_start.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

// The guard's post in the zone file, and the place beside the player start where the tests' runs
// load him (tests/game/guard_beside_start.h).
inline const vector3 DEMO_GUARD_POST{73.0f, 10.0f, -80.0f};
inline const vector3 DEMO_GUARD_PLACE{73.0f, 10.0f, -123.0f};
// The demo-type character nearest the place within a few metres, or null.
inline npc* demo_guard_near(const vector3& place) {
  struct search {
    vector3 place;
    npc* best = nullptr;
    float best_distance = 5.0f;
  } s{place};
  npcs_for_each(
      [](npc* n, void* user) {
        auto* out = static_cast<search*>(user);
        if (!n->info || std::strcmp(n->info->name, "zvk_demo_guard") != 0) return;
        const float dx = n->position.x - out->place.x, dz = n->position.z - out->place.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance < out->best_distance) {
          out->best = n;
          out->best_distance = distance;
        }
      },
      &s);
  return s.best;
}

// The zone's guard once the zone has streamed in, loaded beside the start, or null.
inline npc* demo_guard() { return demo_guard_near(DEMO_GUARD_PLACE); }

// A fresh character of a demo type ("zvk_demo_civilian", ...) placed at a point in the main world;
// its handle, or none.
inline object_handle demo_npc_place(const char* type, const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(type, &block, pk_npc_type);
  object* made = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

// A fresh character of the guard's type placed at a point in the main world; its handle, or none.
inline object_handle demo_guard_place(const vector3& at) { return demo_npc_place("zvk_demo_guard", at); }

// The character takes the player for its target: it has first contact and knows where he stands,
// its firearm in hand. Scenes that stage a fight start it so.
inline void demo_npc_targets_player(npc* n, player* p) {
  n->status.target = p->handle;
  ai_awareness* a = ai_npc_awareness(n);
  ai_awareness_new_entry(a, p->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  ai_awareness_new_entry(a, p->handle, AI_AW_ENEMY_LOCATION, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  if (!human_get_weapon(n)) human_set_equipped_entry(n, human_inventory_find_firearm(n));
}

// Keeps the guard from fighting the player (a Korid to its VIZ eyes) in scenes about something
// else: no target and no burst. Called each frame by such a scene's observer.
inline void demo_guard_hold_fire(npc* n) {
  if (!n) return;
  n->status.target = OBJECT_HANDLE_NONE;
  if (n->ai_info) combat_stop_fire(n->ai_info);
}

// The VIZ and the Korid at peace for the rest of the run (each game start restores the table's
// attitudes): no VIZ character takes the Korid player for an enemy.
inline void demo_guards_at_peace() {
  if (team_get_attitude(TEAM_VIZ, TEAM_KORID) != ATTITUDE_NONE) team_set_attitude(TEAM_VIZ, ATTITUDE_NONE, TEAM_KORID);
}
