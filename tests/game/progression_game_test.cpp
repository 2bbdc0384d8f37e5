// The progression tables and the spawn type policies in the running game, at 30 frames a second:
// at level start the player's character type is held by user 3; the player goes to the demo's
// VIZ patrol node, whose squad takes its members from the "Primary VIZ" row types (held by group 5
// for the world state's owner 17) and gives each its row's loadout; then the demo mission starts
// through the console, locks the spawn type sets to its resource and the sets become ready once
// the containers are in; the mission keeps the allied fighters away and its end lets them and the
// VIZ reinforcements come again. Last, a VIZ squad's car comes from the squad progression's pick.
#include <cstring>

#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/loadouts.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/world_state_services.h"
#include "game/progression_wiring.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_tables.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object.h"

namespace {

constexpr uint32_t FRAMES = 300;
constexpr uint32_t NEAR_FRAME = 30;
constexpr object_handle NODE = 0x78000020;
constexpr char NEAR[] = "teleport_player -140 13 -75 270";

constexpr int NOTE_FRAME = 0, NOTE_PLAYER_TYPE_HELD = 1, NOTE_MEMBERS = 2, NOTE_MEMBERS_FROM_ROWS = 3,
              NOTE_LOADOUTS_GIVEN = 5, NOTE_GROUP_5_OWNER = 6, NOTE_GROUP_5_HOLDS = 7, NOTE_MISSION_FRAME = 8,
              NOTE_LOCKED = 9, NOTE_READY_FRAME = 10, NOTE_SPAWNED_FRAME = 11, NOTE_LOADOUTS = 12,
              NOTE_ALLIED_OFF_IN_MISSION = 13, NOTE_SWITCHES_ON_AFTER = 14, NOTE_MEMBERS_WITH_ROW_LOADOUT = 15,
              NOTE_OWN_GROUP_TYPE = 16, NOTE_GROUP_12_OWNER_BEFORE = 17, NOTE_PICKED_TYPE = 18,
              NOTE_GROUP_12_OWNER = 19, NOTE_GROUP_12_HOLDS = 20;

// The loadouts the game gave, by character: the installed equip step is wrapped to record them.
constexpr int EQUIPS_MAX = 32;
struct equip_record {
  object_handle who;
  int32_t loadout;
};
equip_record g_equips[EQUIPS_MAX];
int g_equip_count = 0;
void (*g_equip)(npc*, int32_t) = nullptr;
void recording_equip(npc* n, int32_t loadout) {
  if (n && g_equip_count < EQUIPS_MAX) g_equips[g_equip_count++] = {n->handle, loadout};
  g_equip(n, loadout);
}
int32_t loadout_given(object_handle who) {
  for (int i = 0; i < g_equip_count; ++i)
    if (g_equips[i].who == who) return g_equips[i].loadout;
  return -1;
}

bool held_by(const character_info* type, int user) {
  const spawn_type_record* r = spawn_type_record_human(type);
  return r && (r->users >> user & 1u);
}

void note_members(const object_squad* s, int32_t* n) {
  const character_info* guard = character_info_find("zvk_demo_guard");
  n[NOTE_MEMBERS] = s->member_count;
  n[NOTE_LOADOUTS_GIVEN] = progression_loadouts_given();
  for (int i = 0; i < s->member_count; ++i) {
    const human* h = human_from_handle(s->members[i]);
    if (!h) continue;
    n[NOTE_MEMBERS_FROM_ROWS] += h->info == guard;
    n[NOTE_MEMBERS_WITH_ROW_LOADOUT] += loadout_given(s->members[i]) == loadout_index("Demo Rifle");
  }
  const spawn_reservation_group* g = spawn_reservation_group_get(5);
  n[NOTE_GROUP_5_OWNER] = g->owner;
  n[NOTE_GROUP_5_HOLDS] = held_by(guard, 5);
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) {
    g_equip_count = 0;
    g_equip = character_world_state_services_get().loadout_equip;
    character_world_state_services_get().loadout_equip = recording_equip;
  }
  if (frame == 2) {
    const human* p = human_from_handle(local_player_handle());
    n[NOTE_PLAYER_TYPE_HELD] = p && held_by(p->info, 3);
    n[NOTE_LOADOUTS] = loadout_count();
  }
  if (frame == NEAR_FRAME) console_execute(NEAR);
  object_squad_spawn_node* node = squad_spawn_node_from_handle(NODE);
  object_squad* s = node ? squad_from_handle(node->squad) : nullptr;
  if (!n[NOTE_SPAWNED_FRAME] && s && !(s->squad_flags & SQUAD_VIRTUAL) && s->member_count > 0) {
    // The members take their loadouts as they stream in: a few frames on.
    n[NOTE_SPAWNED_FRAME] = static_cast<int32_t>(frame);
  }
  if (n[NOTE_SPAWNED_FRAME] && frame == static_cast<uint32_t>(n[NOTE_SPAWNED_FRAME]) + 10 && s) note_members(s, n);
  if (n[NOTE_SPAWNED_FRAME] && !n[NOTE_MISSION_FRAME] && frame >= static_cast<uint32_t>(n[NOTE_SPAWNED_FRAME]) + 12) {
    console_execute("mission_start demo_mission");
    n[NOTE_MISSION_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_LOCKED] = spawn_types_locked();
    n[NOTE_ALLIED_OFF_IN_MISSION] = korrid_reinforcements_disabled();
    console_execute("disable_reinforcements");
  }
  if (n[NOTE_MISSION_FRAME] && !n[NOTE_READY_FRAME]) {
    console_execute("spawn_types_ready");
    if (spawn_type_set_resident(spawn_type_set_human()) && spawn_type_set_resident(spawn_type_set_vehicle()))
      n[NOTE_READY_FRAME] = static_cast<int32_t>(frame);
  }
  // The mission's end lets both kinds of help come again.
  if (n[NOTE_READY_FRAME] && frame == static_cast<uint32_t>(n[NOTE_READY_FRAME]) + 2) {
    console_execute("mission_end failure");
    n[NOTE_SWITCHES_ON_AFTER] = !korrid_reinforcements_disabled() && !reinforcements_disabled();
  }
  // A squad's vehicle: a group the population does not know gives its own type and reserves
  // nothing; a VIZ squad's "Default VIZ" car comes from the squad progression's pick, which holds
  // the type for group 12.
  if (n[NOTE_READY_FRAME] && frame == static_cast<uint32_t>(n[NOTE_READY_FRAME]) + 3) {
    const char* own = squad_vehicle_type_for(1, spawn_vehicle_group_find("demo_convoy_cars"));
    n[NOTE_OWN_GROUP_TYPE] = own && strcmp(own, "demo_car") == 0;
    n[NOTE_GROUP_12_OWNER_BEFORE] = spawn_reservation_group_get(12)->owner;
    const char* picked = squad_vehicle_type_for(1, spawn_vehicle_group_find("Default VIZ"));
    n[NOTE_PICKED_TYPE] = picked && strcmp(picked, "demo_car") == 0;
    const spawn_reservation_group* g = spawn_reservation_group_get(12);
    n[NOTE_GROUP_12_OWNER] = g->owner;
    const spawn_type_record* r = spawn_type_record_vehicle(vehicle_info_find("demo_car"));
    n[NOTE_GROUP_12_HOLDS] = r && (r->users >> g->user & 1u);
    character_world_state_services_get().loadout_equip = g_equip;
  }
}

class progression_game : public demo_game {};

TEST_F(progression_game, squads_take_their_members_from_the_tables_and_the_mission_locks_the_types) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_PLAYER_TYPE_HELD], 1) << "the player's type is held by user 3 at level start";
  EXPECT_EQ(n[NOTE_LOADOUTS], 2);
  ASSERT_GT(n[NOTE_SPAWNED_FRAME], static_cast<int32_t>(NEAR_FRAME)) << "the patrol's members spawned";
  EXPECT_EQ(n[NOTE_MEMBERS], 4);
  EXPECT_EQ(n[NOTE_MEMBERS_FROM_ROWS], 4) << "every member is of the \"Primary VIZ\" row's type";
  EXPECT_GE(n[NOTE_LOADOUTS_GIVEN], 4) << "every member was given its row's loadout";
  EXPECT_EQ(n[NOTE_MEMBERS_WITH_ROW_LOADOUT], 4) << "each member got the \"Demo Rifle\" loadout of its row";
  EXPECT_EQ(n[NOTE_GROUP_5_OWNER], SPAWN_RESERVATION_OWNER_POPULATION);
  EXPECT_EQ(n[NOTE_GROUP_5_HOLDS], 1) << "group 5 holds the row's type";
  ASSERT_GT(n[NOTE_MISSION_FRAME], 0);
  EXPECT_EQ(n[NOTE_LOCKED], 1) << "the mission locked the spawn type sets";
  EXPECT_GT(n[NOTE_READY_FRAME], 0) << "the sets became ready";
  EXPECT_EQ(n[NOTE_ALLIED_OFF_IN_MISSION], 1) << "the allied fighters stay away in a mission";
  EXPECT_EQ(n[NOTE_SWITCHES_ON_AFTER], 1) << "the mission's end clears both reinforcement switches";
  EXPECT_EQ(n[NOTE_OWN_GROUP_TYPE], 1) << "a group the population does not know gives its own type";
  EXPECT_EQ(n[NOTE_GROUP_12_OWNER_BEFORE], 0);
  EXPECT_EQ(n[NOTE_PICKED_TYPE], 1) << "the squad progression picks the ready car";
  EXPECT_EQ(n[NOTE_GROUP_12_OWNER], SPAWN_RESERVATION_OWNER_POPULATION);
  EXPECT_EQ(n[NOTE_GROUP_12_HOLDS], 1) << "group 12 holds the VIZ squads' car";
}

}  // namespace
