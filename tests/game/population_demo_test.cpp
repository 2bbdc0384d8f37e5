// The spawn type sets and groups in the headless demo: every character and vehicle type of the
// demo tables has its record after start-up, the types sharing the demo humanoid's container share
// one record and one reference, the teams' default groups are the tables', and leaving the world
// releases both sets with every container reference. The world's spawn nodes and squads find the
// population's human spawn groups: a group's first member, team and checksum, the hostage groups
// by name, and the first ready member of a named group.
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_types.h"
#include "characters/character_table.h"
#include "game/population_wiring.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "world/level_objects/population.h"

namespace {

constexpr int NOTE_HUMANS_WITHOUT_RECORD = 0, NOTE_VEHICLES_WITHOUT_RECORD = 1, NOTE_SHARED_RECORD = 2,
              NOTE_HUMAN_REFERENCES = 3, NOTE_CAR_REFERENCED = 4, NOTE_DEFAULT_VIZ = 5, NOTE_EXIT_SEEN = 6,
              NOTE_REFERENCES_LEFT = 7, NOTE_LOADED_AFTER = 8, NOTE_NODE_GROUP = 9, NOTE_HOSTAGES = 10,
              NOTE_GROUP_CHARACTER = 11, NOTE_NO_GROUP = 12;

// The groups as the spawn nodes and squads of the world see them.
void note_groups(const character_info* guard) {
  const spawn_group_human* guards = spawn_group_human_find("Demo Guards");
  character_spawn_group g;
  g_demo.notes[NOTE_NODE_GROUP] = guards && character_spawn_group_find("demo guards", &g) && g.character == guard &&
                                  g.checksum == guards->name_checksum && g.team == spawn_group_human_team(guards);
  g_demo.notes[NOTE_HOSTAGES] = character_spawn_group_find("Hostages_VIZ", &g) && g.hostage && !g.character;
  g_demo.notes[NOTE_GROUP_CHARACTER] = population_group_character("Demo Guards") == guard;
  g_demo.notes[NOTE_NO_GROUP] =
      population_group_character("Radio Operator") == nullptr && !character_spawn_group_find("", &g);
}

void note_types(float) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  int missing = 0;
  for (int i = 0; i < character_info_count(); ++i)
    missing += character_info_at(i)->container && !spawn_type_record_human(character_info_at(i));
  g_demo.notes[NOTE_HUMANS_WITHOUT_RECORD] = missing;
  missing = 0;
  for (int i = 0; const vehicle_info* v = vehicle_info_at(i); ++i)
    missing += v->stream_container && !spawn_type_record_vehicle(v);
  g_demo.notes[NOTE_VEHICLES_WITHOUT_RECORD] = missing;
  const character_info* pc = character_info_find("zvk_PC");
  const character_info* guard = character_info_find("zvk_demo_guard");
  const spawn_type_record* shared = spawn_type_record_human(pc);
  g_demo.notes[NOTE_SHARED_RECORD] = shared && shared == spawn_type_record_human(guard);
  int references = 0;
  const spawn_type_set* humans = spawn_type_set_human();
  for (int i = 0; i < humans->records.count; ++i)
    references += humans->records.items[i].container == pc->container &&
                  (humans->records.items[i].state & SPAWN_TYPE_HOLDS_REFERENCE);
  g_demo.notes[NOTE_HUMAN_REFERENCES] = references;
  const spawn_type_record* car = spawn_type_record_vehicle(vehicle_info_find("demo_car"));
  g_demo.notes[NOTE_CAR_REFERENCED] = car && (car->state & SPAWN_TYPE_HOLDS_REFERENCE) ? 1 : 0;
  const spawn_group_human* viz = spawn_group_human_default(1);
  g_demo.notes[NOTE_DEFAULT_VIZ] = viz && viz->members.count == 1 && viz->members.items[0] == guard;
  note_groups(guard);
}

void note_exit() {
  const spawn_types_exit_counts& exit = spawn_types_exit_get();
  g_demo.notes[NOTE_EXIT_SEEN] = exit.seen;
  g_demo.notes[NOTE_REFERENCES_LEFT] = exit.references_left;
  g_demo.notes[NOTE_LOADED_AFTER] =
      spawn_type_set_loaded_count(spawn_type_set_human()) + spawn_type_set_loaded_count(spawn_type_set_vehicle());
}

class population_demo : public demo_game {};

TEST_F(population_demo, every_type_has_a_record_and_the_world_left_releases_them) {
  after_run_ = note_exit;
  const demo_result r = run(nullptr, 20, note_types);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_HUMANS_WITHOUT_RECORD], 0);
  EXPECT_EQ(r.notes[NOTE_VEHICLES_WITHOUT_RECORD], 0);
  EXPECT_EQ(r.notes[NOTE_SHARED_RECORD], 1) << "the demo's characters share the humanoid's container";
  EXPECT_EQ(r.notes[NOTE_HUMAN_REFERENCES], 1);
  EXPECT_EQ(r.notes[NOTE_CAR_REFERENCED], 1);
  EXPECT_EQ(r.notes[NOTE_DEFAULT_VIZ], 1);
  EXPECT_EQ(r.notes[NOTE_EXIT_SEEN], 1);
  EXPECT_EQ(r.notes[NOTE_REFERENCES_LEFT], 0);
  EXPECT_EQ(r.notes[NOTE_LOADED_AFTER], 0);
  EXPECT_EQ(r.notes[NOTE_NODE_GROUP], 1) << "a spawn node's group is the population's";
  EXPECT_EQ(r.notes[NOTE_HOSTAGES], 1);
  EXPECT_EQ(r.notes[NOTE_GROUP_CHARACTER], 1) << "the first ready member of the group";
  EXPECT_EQ(r.notes[NOTE_NO_GROUP], 1) << "the demo has no radio operator group";
}

}  // namespace
