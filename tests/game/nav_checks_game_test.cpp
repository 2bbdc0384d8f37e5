// Where a character stands for path finding and the navpoint graph's reach, on the demo territory's
// own meshes and patrol navpoints: the guard on open ground stands in its mesh cell; moved into the
// demo house (cut out of the mesh), with two navpoints of the test's inside, it stands at the nearer
// navpoint. The patrol diamond round the house is reachable ahead along its links and not when
// every link leads away from the target.
#include <cstring>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace nav_checks_game {
namespace {

constexpr uint32_t FRAMES = 20;
constexpr uint32_t CHECK_FRAME = 10;
constexpr object_handle HOUSE = 0x88000010;
// The patrol diamond round the house: west, north, east, south, and a spur east of the east one.
constexpr object_handle WEST = 0x88000050, EAST = 0x88000052, SPUR = 0x88000054;
constexpr object_handle OTHER_PATROL = 0x88000071;
constexpr vector3 HOUSE_INSIDE{60.0f, 0.0f, -50.0f};
enum note : int {
  NOTE_CHECKED,
  NOTE_OPEN_CELL,       // the guard's answer on open ground is a cell...
  NOTE_OPEN_CONTAINS,   // ...that holds its point
  NOTE_OPEN_NAVPOINT,   // ...and no navpoint
  NOTE_HOUSE_ANSWERED,  // inside the house: an answer
  NOTE_HOUSE_NAVPOINT,  // ...the nearer navpoint of the two inside
  NOTE_HOUSE_CELL,      // ...with no cell
  NOTE_AHEAD,
  NOTE_BEHIND,
  NOTE_SAME,
  NOTE_OTHER_GRAPH,
  NOTE_SPUR_AHEAD,
};

uint32_t g_frame = 0;

float ground_at(float x, float z, float otherwise) {
  float y = 0.0f;
  return terrain_height_at(x, z, false, &y, nullptr) ? y : otherwise;
}

// A path navpoint (the kind a character stands at) of radius 0.5 m.
navpoint* make_navpoint(const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  struct {
    int32_t version = 3, type = NAVPOINT_PATH, dont_follow_road = 0;
    float radius = 0.5f, speed = 2.0f;
    int32_t ignore_lanes = 0, branch_type = 0;
  } data;
  static_assert(sizeof data == NAVPOINT_DATA_BYTES);
  if (prop_record* r = prop_block_add(&block, pk_navpoint_data, sizeof data, PROP_TYPE_BUFFER))
    std::memcpy(prop_record_value(r), &data, sizeof data);
  object* made = object_create(&world_main(), object_type_id("navpoint"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return navpoint_from_object(made);
}

void check_open_ground(npc* n) {
  ai_nav_position at;
  ai_find_nav_position(n, &at);
  g_demo.notes[NOTE_OPEN_CELL] = at.cell != nullptr;
  g_demo.notes[NOTE_OPEN_CONTAINS] = at.cell && nav_cell_contains_point_xz(at.cell, n->position.x, n->position.z);
  g_demo.notes[NOTE_OPEN_NAVPOINT] = at.navpoint != OBJECT_HANDLE_NONE;
}

// The test's two navpoints inside the house, made a frame before the check: the spatial index takes
// a new object in at its next update, and the navpoint queries go through it once the territory
// holds more navpoints than a list walk serves.
object_handle g_nearer = OBJECT_HANDLE_NONE, g_farther = OBJECT_HANDLE_NONE;

void make_house_navpoints() {
  object* house = object_from_handle(HOUSE);
  if (!house) return;
  const float y = ground_at(HOUSE_INSIDE.x, HOUSE_INSIDE.z, house->position.y);
  navpoint* nearer = make_navpoint({HOUSE_INSIDE.x - 1.0f, y, HOUSE_INSIDE.z});
  navpoint* farther = make_navpoint({HOUSE_INSIDE.x + 2.5f, y, HOUSE_INSIDE.z});
  if (!nearer || !farther) return;
  navpoint_link(nearer, farther, false);
  g_nearer = nearer->handle;
  g_farther = farther->handle;
}

// The guard moved for the one query into the house, knowing it as its building, then put back.
void check_in_house(npc* n) {
  object* house = object_from_handle(HOUSE);
  navpoint* nearer = navpoint_from_handle(g_nearer);
  if (!house || !n->ai_info || !nearer || !navpoint_from_handle(g_farther)) return;
  const float y = ground_at(HOUSE_INSIDE.x, HOUSE_INSIDE.z, house->position.y);
  ai_awareness* a = &n->ai_info->awareness;
  const vector3 stood = n->position;
  n->position = {HOUSE_INSIDE.x, y, HOUSE_INSIDE.z};
  ai_awareness_clear_kind(a, AI_AW_BUILDING);
  ai_awareness_new_entry(a, house->handle, AI_AW_BUILDING, OBJECT_TYPE_MOVER, house->position, 20.0f, 0);
  ai_nav_position at;
  g_demo.notes[NOTE_HOUSE_ANSWERED] = ai_find_nav_position(n, &at);
  g_demo.notes[NOTE_HOUSE_NAVPOINT] = at.navpoint == nearer->handle;
  g_demo.notes[NOTE_HOUSE_CELL] = at.cell != nullptr;
  ai_awareness_remove_handle(a, AI_AW_BUILDING, house->handle);
  n->position = stood;
}

bool reachable(object_handle from, object_handle to, const vector3& target) {
  object* start = object_from_handle(from);
  return start && navpoint_graph_reachable(from, to, start, target);
}

void check_graph() {
  object* east = object_from_handle(EAST);
  object* spur = object_from_handle(SPUR);
  if (!east || !spur) return;
  // Each target stands a metre past its navpoint, away from the start.
  g_demo.notes[NOTE_AHEAD] = reachable(WEST, EAST, east->position + vector3{1.0f, 0.0f, 0.0f});
  // The target stands ahead to the east while its navpoint lies behind to the west: every link
  // leads more than 75 degrees off the way to it.
  g_demo.notes[NOTE_BEHIND] = reachable(EAST, WEST, east->position + vector3{12.0f, 0.0f, 0.0f});
  g_demo.notes[NOTE_SAME] = reachable(EAST, EAST, east->position);
  g_demo.notes[NOTE_OTHER_GRAPH] = reachable(WEST, OTHER_PATROL, east->position);
  g_demo.notes[NOTE_SPUR_AHEAD] = reachable(WEST, SPUR, spur->position + vector3{1.0f, 0.0f, 0.0f});
}

void observe(float) {
  if (++g_frame == CHECK_FRAME - 1) make_house_navpoints();
  if (g_frame != CHECK_FRAME) return;
  npc* n = demo_guard();
  if (!n) return;
  g_demo.notes[NOTE_CHECKED] = 1;
  check_open_ground(n);
  check_graph();
  check_in_house(n);
}

TEST_F(demo_game, the_nav_position_and_the_navpoint_graph_on_the_demo_meshes) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_CHECKED], 1) << "the demo guard was not found";
  EXPECT_EQ(r.notes[NOTE_OPEN_CELL], 1);
  EXPECT_EQ(r.notes[NOTE_OPEN_CONTAINS], 1);
  EXPECT_EQ(r.notes[NOTE_OPEN_NAVPOINT], 0);
  EXPECT_EQ(r.notes[NOTE_HOUSE_ANSWERED], 1);
  EXPECT_EQ(r.notes[NOTE_HOUSE_NAVPOINT], 1);
  EXPECT_EQ(r.notes[NOTE_HOUSE_CELL], 0);
  EXPECT_EQ(r.notes[NOTE_AHEAD], 1) << "west to east round the diamond";
  EXPECT_EQ(r.notes[NOTE_BEHIND], 0) << "every link more than 75 degrees off";
  EXPECT_EQ(r.notes[NOTE_SAME], 1);
  EXPECT_EQ(r.notes[NOTE_OTHER_GRAPH], 0) << "another patrol's graph";
  EXPECT_EQ(r.notes[NOTE_SPUR_AHEAD], 1) << "on along the spur";
}

}  // namespace
}  // namespace nav_checks_game
