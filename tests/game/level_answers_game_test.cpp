// What the game answers the world's level objects in the running demo: the player's district, once
// liberated, is liberated for the spawn nodes and freed for the activity nodes, the campaign completes once
// every mission with a start node is done, a node's turret is known as one (and the roadblocks'
// clean-up removes it), a building reports its damaged fraction, the player's vehicle is its
// mission vehicle, a mission runs while the mission flow names one, and a civilian may not walk into
// the tower's restricted area from outside it while a soldier may.
#include <cmath>

#include "ai/planner/movement_requests.h"
#include "app/mission_flow.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "services/script_services.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/districts.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/roadblock.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr uint32_t ASK_FRAME = 30, FRAMES = 40;
const vector3 IN_TOWER_AREA{95.0f, 11.0f, -100.0f};

enum note : int {
  NOTE_PLAYER,
  NOTE_LIBERATED,         // 1: neither hook before the flag, both after
  NOTE_CAMPAIGN,          // 1: not complete until every mission with a start node is done
  NOTE_NODE_TURRET,       // 1: the node's turret carries the mark, the player does not
  NOTE_TURRET_REMOVED,    // the roadblocks' clean-up removed the node's turret
  NOTE_BUILDING,          // a building stands in the demo
  NOTE_DAMAGED_X1000,     // its fraction after a quarter of it was lost
  NOTE_CLAMPED_X1000,     // ... and after more than all of it
  NOTE_NOT_A_MOVER,       // what the player reads as
  NOTE_VEHICLE,           // a vehicle stands in the demo
  NOTE_MISSION_VEHICLE,   // 1: the vehicle is the mission vehicle once it is the player's last one
  NOTE_MISSION_RUNNING,   // 1: no mission runs, then one does while the flow names one
  NOTE_GUARD,             // the demo guard stands outside the tower's restricted area
  NOTE_AREA_POINT,        // 1: the tower's area holds its point, the guard's place is in none
  NOTE_CIVILIAN_REFUSED,  // the guard, made a civilian, is refused the point inside
  NOTE_SOLDIER_REFUSED,   // ... and as a VIZ soldier is not
};

void note_liberated(const player* p) {
  const uint32_t district = district_handle_at(p->position);
  const bool spawn_before = spawn_node_hooks_get().district_liberated_at(p->position);
  const bool freed_before = activity_hooks_get().district_freed(p->position);
  district_stand_in_set_liberated(district, true);
  const bool spawn_after = spawn_node_hooks_get().district_liberated_at(p->position);
  const bool freed_after = activity_hooks_get().district_freed(p->position);
  district_stand_in_set_liberated(district, false);
  g_demo.notes[NOTE_LIBERATED] = !spawn_before && !freed_before && spawn_after && freed_after;
}

void note_campaign(const player* p) {
  const int index = mission_add("level_answers_mission", 0);
  mission_record* m = mission_at(index);
  if (!m) return;
  m->start_node = p->handle;
  const bool open = spawn_node_hooks_get().campaign_completed();
  for (int i = 0; i < mission_count(); ++i) mission_at(i)->flags |= MISSION_FLAG_DONE;
  g_demo.notes[NOTE_CAMPAIGN] = !open && spawn_node_hooks_get().campaign_completed();
}

void note_turret(player* p) {
  const vector3 at = p->position + vector3{0.0f, 0.0f, 6.0f};
  const object_handle made =
      spawn_node_hooks_get().turret_create("turret_mg_stationary", at, p->orientation, 0.0f, OBJECT_HANDLE_NONE);
  object* turret = object_from_handle(made);
  const level_placed_hooks& placed = level_placed_hooks_get();
  g_demo.notes[NOTE_NODE_TURRET] = turret && placed.turret_spawned_by_node(turret) && !placed.turret_spawned_by_node(p);
  roadblock_cleanup_flagged();
  const object* left = object_from_handle(made);
  g_demo.notes[NOTE_TURRET_REMOVED] = turret && (!left || left->is_being_destroyed());
}

object* first_of(uint8_t type, const char* class_name) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (o && !o->is_being_destroyed() && (!class_name || std::strcmp(o->get_class_name(), class_name) == 0)) return o;
  }
  return nullptr;
}

void note_building(player* p) {
  auto* building = static_cast<zvk_mover*>(first_of(OBJECT_TYPE_MOVER, "zvk_mover"));
  g_demo.notes[NOTE_BUILDING] = building != nullptr;
  const level_object_hooks& hooks = level_object_hooks_get();
  g_demo.notes[NOTE_NOT_A_MOVER] = static_cast<int32_t>(std::lround(hooks.mover_damaged_fraction(p) * 1000.0f));
  if (!building) return;
  const float kept = building->damage_percent;
  building->damage_percent = 0.25f;
  g_demo.notes[NOTE_DAMAGED_X1000] =
      static_cast<int32_t>(std::lround(hooks.mover_damaged_fraction(building) * 1000.0f));
  building->damage_percent = 1.5f;
  g_demo.notes[NOTE_CLAMPED_X1000] =
      static_cast<int32_t>(std::lround(hooks.mover_damaged_fraction(building) * 1000.0f));
  building->damage_percent = kept;
}

void note_mission_vehicle() {
  const object* car = first_of(OBJECT_TYPE_VEHICLE, nullptr);
  g_demo.notes[NOTE_VEHICLE] = car != nullptr;
  if (!car) return;
  spawn_node_hooks& hooks = spawn_node_hooks_get();
  const object_handle kept = hooks.player_last_vehicle();
  hooks.player_set_last_vehicle(OBJECT_HANDLE_NONE);
  const bool before = hooks.player_mission_vehicle(car->handle);
  hooks.player_set_last_vehicle(car->handle);
  const bool after = hooks.player_mission_vehicle(car->handle) && !hooks.player_mission_vehicle(OBJECT_HANDLE_NONE);
  hooks.player_set_last_vehicle(kept);
  g_demo.notes[NOTE_MISSION_VEHICLE] = !before && after;
}

void note_mission_running() {
  const bool before = script_services_get().mission_running();
  mission_flow.running_mission = 0;
  const bool during = script_services_get().mission_running();
  mission_flow.running_mission = -1;
  g_demo.notes[NOTE_MISSION_RUNNING] = !before && during && !script_services_get().mission_running();
}

void note_restricted_area() {
  npc* guard = demo_guard();
  const ai_move_hooks& moves = ai_move_hooks_get();
  g_demo.notes[NOTE_GUARD] = guard && guard->ai_info && !moves.in_restricted_area(guard->position);
  if (!g_demo.notes[NOTE_GUARD]) return;
  g_demo.notes[NOTE_AREA_POINT] = moves.in_restricted_area(IN_TOWER_AREA);
  const int32_t team = guard->team;
  guard->team = TEAM_CIVILIAN;
  g_demo.notes[NOTE_CIVILIAN_REFUSED] = ai_destination_refused(guard->ai_info, IN_TOWER_AREA);
  guard->team = TEAM_VIZ;
  g_demo.notes[NOTE_SOLDIER_REFUSED] = ai_destination_refused(guard->ai_info, IN_TOWER_AREA);
  guard->team = team;
}

void observe(float) {
  static uint32_t frame = 0;
  if (++frame != ASK_FRAME) return;
  player* p = local_player_get();
  g_demo.notes[NOTE_PLAYER] = p != nullptr;
  if (!p) return;
  note_liberated(p);
  note_campaign(p);
  note_building(p);
  note_mission_vehicle();
  note_mission_running();
  note_restricted_area();
  note_turret(p);
}

TEST_F(demo_game, the_game_answers_the_level_objects_from_the_districts_missions_turrets_and_buildings) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLAYER], 1);
  EXPECT_EQ(n[NOTE_LIBERATED], 1) << "the spawn nodes and the activity nodes read the district's liberated flag";
  EXPECT_EQ(n[NOTE_CAMPAIGN], 1) << "the campaign completes with the last mission that has a start node";
  EXPECT_EQ(n[NOTE_NODE_TURRET], 1) << "a node's turret carries the spawned-by-node mark";
  EXPECT_EQ(n[NOTE_TURRET_REMOVED], 1) << "the roadblocks' clean-up removes the node's turret";
  ASSERT_EQ(n[NOTE_BUILDING], 1) << "the demo has a building";
  EXPECT_EQ(n[NOTE_DAMAGED_X1000], 250);
  EXPECT_EQ(n[NOTE_CLAMPED_X1000], 1000) << "the fraction is clamped to 1";
  EXPECT_EQ(n[NOTE_NOT_A_MOVER], 0) << "anything but a building reads as intact";
  ASSERT_EQ(n[NOTE_VEHICLE], 1) << "the demo has a vehicle";
  EXPECT_EQ(n[NOTE_MISSION_VEHICLE], 1) << "the player's last vehicle is its mission vehicle";
  EXPECT_EQ(n[NOTE_MISSION_RUNNING], 1) << "a mission runs while the mission flow names one";
  ASSERT_EQ(n[NOTE_GUARD], 1) << "the demo guard stands beside the start, outside every restricted area";
  EXPECT_EQ(n[NOTE_AREA_POINT], 1);
  EXPECT_EQ(n[NOTE_CIVILIAN_REFUSED], 1) << "a civilian is kept out of the restricted area";
  EXPECT_EQ(n[NOTE_SOLDIER_REFUSED], 0) << "a VIZ soldier walks in";
}

}  // namespace
