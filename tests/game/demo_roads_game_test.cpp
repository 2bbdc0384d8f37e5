// The demo territory's roads, patrol navpoints and patrol load with it: the road under a point on
// the eastern road is that road, the two roads join at their junction, and the patrol walks its
// ring round the house.
#include <set>

#include "tests/game/demo_game.h"
#include "world/level/saved_world.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/nav_hooks.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 20;
constexpr object_handle EAST_ROAD = 0x88000040, WEST_ROAD = 0x88000041, PATROL = 0x88000058;
constexpr object_handle HOUSE_DOOR = 0x88000130, INSIDE_DOOR = 0x88000137;

enum note {
  NOTE_ROADS,
  NOTE_NAVPOINTS,
  NOTE_UNDER_EAST,
  NOTE_UNDER_WEST,
  NOTE_OFF_ROAD,
  NOTE_PATH_STEPS,
  NOTE_ROUTE,
  NOTE_NETWORKS,
  NOTE_INSIDE_WITH_DOOR,
  NOTE_PATROL_TARGET,
  NOTE_BROKEN,
  NOTE_MARK,
  NOTE_FRAMES,
};

constexpr uint32_t BREAK_FRAME = 5;
constexpr uint32_t MARK = 0x5eed;
const vector3 ON_EAST_ROAD{126, 10, -75};

// At one frame the east road is broken where a trigger would stand and a checkpoint reloads the
// level from its save; the road read again (its marker gone) must carry the break.
void break_and_reload(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAMES]);
  object_path_road* east = path_road_from_handle(EAST_ROAD);
  if (!east) return;
  if (frame == BREAK_FRAME) {
    path_road_break_near(ON_EAST_ROAD);
    east->reserved = MARK;
    world_checkpoint_request();
  }
  g_demo.notes[NOTE_BROKEN] = path_road_get_link_kind(east, 1);
  g_demo.notes[NOTE_MARK] = static_cast<int32_t>(east->reserved);
}

object_handle handle_of(const object* o) { return o ? o->handle : OBJECT_HANDLE_NONE; }

void look_at_roads(float) {
  const world& w = world_main();
  g_demo.notes[NOTE_ROADS] = w.type_lists[PATH_ROAD_TYPE].count;
  g_demo.notes[NOTE_NAVPOINTS] = w.type_lists[NAVPOINT_TYPE].count;
  g_demo.notes[NOTE_UNDER_EAST] = static_cast<int32_t>(handle_of(path_road_find_under(ON_EAST_ROAD)));
  g_demo.notes[NOTE_UNDER_WEST] = static_cast<int32_t>(handle_of(path_road_find_under({50, 10, -108})));
  g_demo.notes[NOTE_OFF_ROAD] = static_cast<int32_t>(handle_of(path_road_find_under({100, 10, -75})));
  road_path_step steps[16];
  g_demo.notes[NOTE_PATH_STEPS] = nav_hooks_get().road_path_find(path_road_from_handle(WEST_ROAD), 2,
                                                                 path_road_from_handle(EAST_ROAD), 2, 0, steps, 16);
  const object_patrol* p = patrol_from_handle(PATROL);
  patrol_route route;
  if (p) patrol_build_route_from_start(p, &route);
  g_demo.notes[NOTE_ROUTE] = p ? route.count : -1;
  // The distinct network ids: a network's navpoints need not stand together in the list.
  std::set<uint16_t> networks;
  const world_object_list& points = w.type_lists[NAVPOINT_TYPE];
  for (int i = 0; i < points.count; ++i)
    if (const navpoint* n = navpoint_from_object(w.objects[points.items[i]])) networks.insert(n->network_id);
  g_demo.notes[NOTE_NETWORKS] = static_cast<int32_t>(networks.size());
  const navpoint* door = navpoint_from_handle(HOUSE_DOOR);
  const navpoint* inside = navpoint_from_handle(INSIDE_DOOR);
  g_demo.notes[NOTE_INSIDE_WITH_DOOR] = door && inside && door->network_id == inside->network_id;
  patrol_target home;
  if (p) patrol_join_target(p, &home, p->position);
  g_demo.notes[NOTE_PATROL_TARGET] = p ? static_cast<int32_t>(home.to) : -1;
}

class demo_roads : public demo_game {};

TEST_F(demo_roads, the_roads_and_the_patrol_load_with_the_territory) {
  const demo_result r = run(nullptr, FRAMES, look_at_roads);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_ROADS], 2);
  // The five patrol points round the house, the convoy route's two on the demo road, the four of
  // the patrol west of the site, the strollers' four west of the house, and the house's search
  // navpoints: its door, the door's partner placed on the mesh, three path points round it and one
  // inside the door; then the pedestrian walkways, 70 round the building site and 64 round the place
  // 400 m north.
  EXPECT_EQ(r.notes[NOTE_NAVPOINTS], 21 + 70 + 64);
  EXPECT_EQ(static_cast<object_handle>(r.notes[NOTE_UNDER_EAST]), EAST_ROAD);
  EXPECT_EQ(static_cast<object_handle>(r.notes[NOTE_UNDER_WEST]), WEST_ROAD);
  EXPECT_EQ(static_cast<object_handle>(r.notes[NOTE_OFF_ROAD]), OBJECT_HANDLE_NONE);
  // West road node 2, 1, 0, through the junction to the east road's node 1, then node 2.
  EXPECT_EQ(r.notes[NOTE_PATH_STEPS], 5);
  EXPECT_GE(r.notes[NOTE_ROUTE], 4);
  // The ring round the house, the convoy route, the western patrol and the strollers' ring are four
  // networks (the site's walkways join the strollers' ring), the walkways 400 m north a fifth; the house's door, its
  // partner and the navpoint inside the door a sixth, and each of the three path points round the house stands alone.
  EXPECT_EQ(r.notes[NOTE_NETWORKS], 9);
  EXPECT_EQ(r.notes[NOTE_INSIDE_WITH_DOOR], 1) << "the navpoint inside the door shares the door's network";
  EXPECT_EQ(static_cast<object_handle>(r.notes[NOTE_PATROL_TARGET]), 0x88000050u);
}

TEST_F(demo_roads, a_road_break_comes_back_with_the_checkpoint) {
  const demo_result r = run(nullptr, 60, break_and_reload);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MARK], 0);  // read again from the zone
  EXPECT_EQ(r.notes[NOTE_BROKEN], ROAD_BREAK_BOTH);
}

}  // namespace
