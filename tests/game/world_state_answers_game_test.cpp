// The answers the world state, the population and the AI give the lower folders in the running
// game: ore raises the allied tech level up to its maximum, a character's district control is its
// district's, a character added to a soldier's known targets is known, a single character is made at
// its place, a hostile npc does not hold a guard node against a soldier, the player inside the tower's restricted area
// holds the alert, a soldier who saw the player turn hostile becomes the alert's witness, and the marked ambient
// pedestrians are listed.
#include <cmath>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/civilian/vehicle_use.h"
#include "characters/human_services.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/world_state_services.h"
#include "world/alert_notes.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/squad_hooks.h"

namespace {

constexpr uint32_t ASK_FRAME = 30, AREA_FRAME = 36, FRAMES = 40;
const vector3 IN_TOWER_AREA{95.0f, 11.0f, -100.0f};

enum note : int {
  NOTE_GUARD,
  NOTE_TECH_RAISED,     // below the maximum the ore raises the level
  NOTE_TECH_AT_MAX,     // the level reached its maximum
  NOTE_TECH_REFUSED,    // at the maximum it refuses
  NOTE_CONTROL_X1000,   // the guard's district control ratio, with its district at 30 of 100
  NOTE_KNOWN_BEFORE,    // the guard knows the player as a target
  NOTE_KNOWN_AFTER,     // ... once the ambush's call added him
  NOTE_SPAWNED_CM,      // how far from the asked place the single character stands, in cm
  NOTE_IN_AREA_BEFORE,  // the player in a restricted area, at the start
  NOTE_IN_AREA_AFTER,   // ... after he was taken into the tower's
  NOTE_WITNESSES,       // the alert's witnesses after a hostile sighting at green
  NOTE_AMBIENT_LISTED,  // the guard listed as an ambient pedestrian once marked as one
  NOTE_NEAR_FRIEND,     // a guard node beside a friendly npc counts as taken for the guard
  NOTE_NEAR_HOSTILE,    // ... beside a hostile one it does not
};

bool lists(const level_area_human* list, int count, object_handle h) {
  for (int i = 0; i < count; ++i)
    if (list[i].handle == h) return true;
  return false;
}

void ask(npc* guard) {
  int32_t* n = g_demo.notes;
  weapons_world_state_services& weapons = weapons_world_state_services_get();
  const float max = saved_world().progression_max;
  world_set_progression_level(max - 0.5f);
  n[NOTE_TECH_RAISED] = weapons.raise_tech_level(1.0f);
  n[NOTE_TECH_AT_MAX] = saved_world().progression == max;
  n[NOTE_TECH_REFUSED] = !weapons.raise_tech_level(1.0f);

  const uint32_t district = district_handle_at(guard->position);
  district_set_viz_control(district, 0.3f * district_control_max(district));
  n[NOTE_CONTROL_X1000] =
      static_cast<int32_t>(std::lround(character_world_state_services_get().district_control_ratio(guard) * 1000.0f));

  const vector3 at = guard->position + vector3{3.0f, 0.0f, 0.0f};
  const object* made = object_from_handle(squad_object_hooks_get().spawn_character("zvk_demo_guard", at, matrix33{}));
  n[NOTE_SPAWNED_CM] = made ? static_cast<int32_t>(std::lround(vector3_distance_xz(made->position, at) * 100.0f)) : -1;

  // The new character is nobody the guard knows until an ambush names it.
  level_area_hooks& areas = level_area_hooks_get();
  const object_handle target = made ? made->handle : OBJECT_HANDLE_NONE;
  n[NOTE_KNOWN_BEFORE] = areas.ai_knows_enemy(guard->handle, target);
  areas.ai_add_known_target(guard->handle, target);
  n[NOTE_KNOWN_AFTER] = areas.ai_knows_enemy(guard->handle, target);
  const object_handle player = local_player_handle();

  // The single character stands by as a friend of the guard, then as an enemy.
  human* other = human_from_handle(target);
  level_node_hooks& nodes = level_node_hooks_get();
  if (other) {
    n[NOTE_NEAR_FRIEND] = nodes.npc_other_near(guard->handle, other->position, 1.0f);
    const int team = other->team;
    for (int t = 0; t < TEAM_COUNT; ++t)
      if (team_get_attitude(guard->team, t) == ATTITUDE_HOSTILE) other->team = t;
    n[NOTE_NEAR_HOSTILE] = other->team != team && nodes.npc_other_near(guard->handle, other->position, 1.0f);
    other->team = team;
  }

  alert_report_hostile_witness(guard->handle);
  n[NOTE_WITNESSES] = alert_state_get().witness_count;

  guard->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
  level_area_human listed[16];
  n[NOTE_AMBIENT_LISTED] = lists(listed, areas.ambient_humans(listed, 16), guard->handle);
  guard->npc_flags[0] &= ~NPC_F0_AMBIENT_PEDESTRIAN;

  n[NOTE_IN_AREA_BEFORE] = campaign_services_get().player_in_restricted_area();
  human* p = human_from_handle(player);
  if (p) human_teleport(p, IN_TOWER_AREA, p->orientation, 5.0f, true);
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == ASK_FRAME) {
    npc* guard = demo_guard();
    g_demo.notes[NOTE_GUARD] = guard != nullptr;
    if (guard) ask(guard);
  }
  if (frame == AREA_FRAME) g_demo.notes[NOTE_IN_AREA_AFTER] = campaign_services_get().player_in_restricted_area();
}

TEST_F(demo_game, the_world_state_the_population_and_the_ai_answer_the_lower_folders) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_GUARD], 1) << "the demo guard stands beside the start";
  EXPECT_EQ(n[NOTE_TECH_RAISED], 1);
  EXPECT_EQ(n[NOTE_TECH_AT_MAX], 1) << "the raise stops at the maximum";
  EXPECT_EQ(n[NOTE_TECH_REFUSED], 1);
  EXPECT_EQ(n[NOTE_CONTROL_X1000], 300) << "the control of the guard's own district";
  EXPECT_EQ(n[NOTE_KNOWN_BEFORE], 0);
  EXPECT_EQ(n[NOTE_KNOWN_AFTER], 1);
  EXPECT_GE(n[NOTE_SPAWNED_CM], 0) << "the single character was made";
  EXPECT_LE(n[NOTE_SPAWNED_CM], 10) << "at the asked place";
  EXPECT_EQ(n[NOTE_NEAR_FRIEND], 1);
  EXPECT_EQ(n[NOTE_NEAR_HOSTILE], 0) << "a hostile npc does not hold a guard node against the guard";
  EXPECT_EQ(n[NOTE_WITNESSES], 1);
  EXPECT_EQ(n[NOTE_AMBIENT_LISTED], 1);
  EXPECT_EQ(n[NOTE_IN_AREA_BEFORE], 0);
  EXPECT_EQ(n[NOTE_IN_AREA_AFTER], 1) << "inside the tower's restricted area the alert does not fall";
}

}  // namespace
