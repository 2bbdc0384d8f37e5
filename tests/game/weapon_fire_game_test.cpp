// Weapons in the running demo game: the passes and the firing services are installed, and a round
// fired with the "fire_at" console command at the demo tower is traced through the world to the
// tower and handed to the hit processing.
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "destruction/zvk_mover.h"
#include "effects/tracers.h"
#include "tests/game/demo_game.h"
#include "weapons/hit_processing.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 30, FIRE_FRAME = 20;
constexpr int NOTE_TAKEN = 0, NOTE_HITS = 1, NOTE_TOWER_HIT = 2, NOTE_WEAPONS_LEFT = 3, NOTE_PASSES = 4,
              NOTE_SERVICES = 5, NOTE_TOWER_FOUND = 6;

int g_weapons_before = 0;

const zvk_mover* tower() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (std::strcmp(m->chunk_name, "demo_tower") == 0 && !(m->mover_flags & MOVER_DEBRIS)) return m;
  }
  return nullptr;
}

// Fires one round at the middle of the tower from 10 m away: the rifle's fire cone (5 degrees each
// side) keeps the round within 0.9 m of the aim there, inside the tower's 1.5 m half width, whatever
// the shared random numbers drawn before.
void fire_at_tower(float) {
  static uint32_t frame = 0;
  if (++frame != FIRE_FRAME) return;
  g_demo.notes[NOTE_PASSES] = world_pass_slot_of("weapon refire timers") == WORLD_PASS_WEAPONS &&
                              world_pass_slot_of("weapon upkeep") == WORLD_PASS_PLAYER_WEAPONS;
  g_demo.notes[NOTE_SERVICES] = weapon_fire_services_get().tracer_start == tracer_start;
  const zvk_mover* t = tower();
  g_demo.notes[NOTE_TOWER_FOUND] = t != nullptr;
  if (!t) return;
  vector3 lo, hi;
  const_cast<zvk_mover*>(t)->get_world_bbox(&lo, &hi);
  const vector3 centre = (lo + hi) * 0.5f;
  char command[160];
  std::snprintf(command, sizeof command, "fire_at %.2f %.2f %.2f %.2f %.2f %.2f rifle", centre.x, centre.y,
                hi.z + 10.0f, centre.x, centre.y, centre.z);
  weapon_hits_clear();
  g_weapons_before = weapons_used();  // the demo guard's own weapons
  g_demo.notes[NOTE_TAKEN] = console_execute(command);
  g_demo.notes[NOTE_HITS] = weapon_hits_processed();
  g_demo.notes[NOTE_TOWER_HIT] = weapon_hits_processed() > 0 && weapon_hit_processed(0)->hit_object == t->handle;
  g_demo.notes[NOTE_WEAPONS_LEFT] = -1;
}

// The weapon the command made is gone a frame later.
void fire_and_look(float frame_time) {
  static uint32_t frame = 0;
  fire_at_tower(frame_time);
  if (++frame == FIRE_FRAME + 2) g_demo.notes[NOTE_WEAPONS_LEFT] = weapons_used() - g_weapons_before;
}

class weapon_fire_game : public demo_game {};

TEST_F(weapon_fire_game, a_round_fired_at_the_tower_is_traced_to_it_and_its_hit_processed) {
  const demo_result r = run(nullptr, FRAMES, fire_and_look);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_PASSES], 1);
  EXPECT_EQ(n[NOTE_SERVICES], 1);
  ASSERT_EQ(n[NOTE_TOWER_FOUND], 1);
  EXPECT_EQ(n[NOTE_TAKEN], 1);
  EXPECT_EQ(n[NOTE_HITS], 1);
  EXPECT_EQ(n[NOTE_TOWER_HIT], 1);
  EXPECT_EQ(n[NOTE_WEAPONS_LEFT], 0);
}

}  // namespace
