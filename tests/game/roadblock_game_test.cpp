// The demo territory's placed lights and roadblock: the house's door light is lit at night and
// dark by day, the tower's light both, and "spawn_roadblock demo_roadblock" lays the demo
// roadblock across the north-south road, builds its barricades and closes the road there.
#include "app/calendar.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/placed_light.h"
#include "world/level_objects/roadblock.h"
#include "world/nav_hooks.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr object_handle EAST_ROAD = 0x88000040, ROADBLOCK = 0x880000a0;
constexpr object_handle DOOR_LIGHT = 0x880000a4, TOWER_LIGHT = 0x880000a5;
// The last reading is taken at frame 10, so a run must last at least that long for every note to
// be written.
constexpr uint32_t FRAMES = 16;

enum note {
  NOTE_FRAME,
  NOTE_DOOR_AT_NIGHT,  // 1 shown, 0 hidden, -1 no light
  NOTE_TOWER_AT_NIGHT,
  NOTE_DOOR_BY_DAY,
  NOTE_TOWER_BY_DAY,
  NOTE_SPAWNED,
  NOTE_DUMMIES,
  NOTE_BARRICADES,
  NOTE_SQUAD_NODES,
  NOTE_NORTHWARD,
  NOTE_SOUTHWARD,
  NOTE_AROUND_BEFORE,
};

// A handle that finds no placed light, or one whose light has not been made, gives -1, so a
// missing light cannot pass for a dark one in the daytime check.
int shown(object_handle handle) {
  const obj_light* l = placed_light_from_handle(handle);
  return l && l->light ? !l->hidden : -1;
}

// Walks the whole tree of attached children depth first, not counting o itself; a subtype of 0xff
// matches any subtype.
int count_below(object* o, uint8_t type, uint8_t subtype = 0xff) {
  int n = 0;
  for (object* c = o->first_child; c; c = object_next_child(o, c))
    n += (c->type == type && (subtype == 0xff || c->subtype == subtype)) + count_below(c, type, subtype);
  return n;
}

// Returns the path finder's own result, or -2 when the road itself is missing, which keeps that
// case apart from the -1 the test expects of a closed road.
int road_steps(int from, int to) {
  object_path_road* road = path_road_from_handle(EAST_ROAD);
  road_path_step steps[16];
  return road ? nav_hooks_get().road_path_find(road, from, road, to, 0, steps, 16) : -2;
}

// Each change is made at one frame and read at a later one, giving the game frames in between to
// act on it: night is set at frame 2 and read at 4, noon is set at 4 and read at 6.
void watch(float) {
  const int frame = ++g_demo.notes[NOTE_FRAME];
  if (frame == 2) clock_set_time(22, 0);
  if (frame == 4) {
    g_demo.notes[NOTE_DOOR_AT_NIGHT] = shown(DOOR_LIGHT);
    g_demo.notes[NOTE_TOWER_AT_NIGHT] = shown(TOWER_LIGHT);
    clock_set_time(12, 0);
  }
  if (frame == 6) {
    g_demo.notes[NOTE_DOOR_BY_DAY] = shown(DOOR_LIGHT);
    g_demo.notes[NOTE_TOWER_BY_DAY] = shown(TOWER_LIGHT);
    // Must be measured before the spawn command below, as the proof that the road was open until
    // then.
    g_demo.notes[NOTE_AROUND_BEFORE] = road_steps(0, 2);
    console_execute("spawn_roadblock demo_roadblock");
  }
  if (frame == 10) {
    object_roadblock_node* node = roadblock_node_from_handle(ROADBLOCK);
    // Without the node the notes below stay at zero, and the checks on the dummies, barricades and
    // routes then fail.
    if (!node) return;
    g_demo.notes[NOTE_SPAWNED] = static_cast<int32_t>(node->roadblock_flags & ROADBLOCK_SPAWNED);
    g_demo.notes[NOTE_DUMMIES] = count_below(node, DUMMY_TYPE);
    g_demo.notes[NOTE_BARRICADES] = count_below(node, OBJECT_TYPE_MOVER, 1);
    g_demo.notes[NOTE_SQUAD_NODES] = count_below(node, 29);
    g_demo.notes[NOTE_NORTHWARD] = road_steps(0, 2);
    g_demo.notes[NOTE_SOUTHWARD] = road_steps(2, 0);
  }
}

class demo_roadblock : public demo_game {};

TEST_F(demo_roadblock, the_door_light_follows_the_night_and_the_roadblock_closes_the_road) {
  const demo_result r = run(nullptr, FRAMES, watch);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_DOOR_AT_NIGHT], 1);
  EXPECT_EQ(r.notes[NOTE_TOWER_AT_NIGHT], 1);
  EXPECT_EQ(r.notes[NOTE_DOOR_BY_DAY], 0);
  EXPECT_EQ(r.notes[NOTE_TOWER_BY_DAY], 1);
  EXPECT_GT(r.notes[NOTE_AROUND_BEFORE], 0);
  EXPECT_EQ(r.notes[NOTE_SPAWNED], static_cast<int32_t>(ROADBLOCK_SPAWNED));
  EXPECT_EQ(r.notes[NOTE_DUMMIES], 2);
  EXPECT_EQ(r.notes[NOTE_BARRICADES], 2);
  EXPECT_EQ(r.notes[NOTE_SQUAD_NODES], 1);
  EXPECT_EQ(r.notes[NOTE_NORTHWARD], -1);
  EXPECT_EQ(r.notes[NOTE_SOUTHWARD], -1);
}

}  // namespace
