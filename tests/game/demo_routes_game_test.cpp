// Walking routes over the demo territory's foot meshes in the headless game: one from the
// north-east to the south-west of the house goes round it and ends at its goal, and one across the
// inner boundary between two zones runs through the cells stitched there.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"

namespace demo_routes_game {
namespace {

constexpr uint32_t FRAMES = 12;
constexpr uint32_t ROUTE_FRAME = 8;
// The house's footprint (its placed box in demo_08_08.xml).
constexpr float HOUSE_MIN_X = 55.0f, HOUSE_MAX_X = 65.0f, HOUSE_MIN_Z = -54.0f, HOUSE_MAX_Z = -46.0f;
enum note : int {
  NOTE_HOUSE_FOUND,
  NOTE_HOUSE_WAYPOINTS,
  NOTE_HOUSE_SEGMENTS_INSIDE,
  NOTE_HOUSE_END_MM,
  NOTE_BORDER_FOUND,
  NOTE_BORDER_WEST_CELLS,
  NOTE_BORDER_EAST_CELLS,
  NOTE_BORDER_STITCHED_CROSSINGS,
};

uint32_t g_frame = 0;

vector3 on_ground(float x, float z) {
  float y = 10.0f;
  terrain_height_at(x, z, false, &y, nullptr);
  return {x, y, z};
}

// Whether the segment's horizontal part meets the footprint (slab test on x and z).
bool crosses_house(const vector3& a, const vector3& b) {
  float t0 = 0.0f, t1 = 1.0f;
  const float from[2] = {a.x, a.z}, delta[2] = {b.x - a.x, b.z - a.z};
  const float lo[2] = {HOUSE_MIN_X, HOUSE_MIN_Z}, hi[2] = {HOUSE_MAX_X, HOUSE_MAX_Z};
  for (int k = 0; k < 2; ++k) {
    if (std::fabs(delta[k]) < 1e-6f) {
      if (from[k] <= lo[k] || from[k] >= hi[k]) return false;
      continue;
    }
    float s0 = (lo[k] - from[k]) / delta[k], s1 = (hi[k] - from[k]) / delta[k];
    if (s0 > s1) std::swap(s0, s1);
    t0 = std::max(t0, s0);
    t1 = std::min(t1, s1);
    if (t0 >= t1) return false;
  }
  return true;
}

void route_round_the_house() {
  const vector3 start = on_ground(68.0f, -43.0f), goal = on_ground(52.0f, -57.0f);
  nav_cell_search_record r;
  nav_path_point* ring =
      nav_cell_path_find_record(&r, start, goal, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
  g_demo.notes[NOTE_HOUSE_FOUND] = ring ? r.status : -1;
  if (!ring) return;
  g_demo.notes[NOTE_HOUSE_WAYPOINTS] = nav_path_count(ring);
  for (const nav_path_point* w = ring; w->next != ring; w = w->next)
    g_demo.notes[NOTE_HOUSE_SEGMENTS_INSIDE] += crosses_house(w->position, w->next->position);
  g_demo.notes[NOTE_HOUSE_END_MM] =
      static_cast<int32_t>(std::lround(vector3_distance_xz(ring->previous->position, goal) * 1000.0f));
  nav_path_clear(&ring);
}

// A cell whose neighbour across an edge lies in another zone: the crossing was stitched.
bool stitched_crossing(const nav_cell* c) {
  for (const nav_cell* n : c->neighbours)
    if (n && n->zone_index != c->zone_index) return true;
  return false;
}

void route_across_the_border() {
  // The zones meet at x = 0; the route runs 8 m either side of it south of the house.
  const vector3 start = on_ground(-8.0f, -60.0f), goal = on_ground(8.0f, -60.0f);
  nav_cell_search_record r;
  nav_cell_search(&r, start, goal, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
  g_demo.notes[NOTE_BORDER_FOUND] = r.status;
  if (!r.ring) return;
  const uint8_t west = r.start_cell ? r.start_cell->zone_index : 0;
  const nav_path_point* w = r.ring;
  do {
    const nav_cell* c = nav_cell_from_handle(w->cell);
    if (c) {
      ++g_demo.notes[c->zone_index == west ? NOTE_BORDER_WEST_CELLS : NOTE_BORDER_EAST_CELLS];
      g_demo.notes[NOTE_BORDER_STITCHED_CROSSINGS] += stitched_crossing(c);
    }
    w = w->next;
  } while (w != r.ring);
  nav_path_clear(&r.ring);
}

void observe(float) {
  if (++g_frame != ROUTE_FRAME) return;
  route_round_the_house();
  route_across_the_border();
}

TEST_F(demo_game, walking_routes_go_round_the_house_and_across_a_zone_border) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  std::printf("house: status %d, %d waypoints, %d segments inside, %d mm from the goal\n", r.notes[NOTE_HOUSE_FOUND],
              r.notes[NOTE_HOUSE_WAYPOINTS], r.notes[NOTE_HOUSE_SEGMENTS_INSIDE], r.notes[NOTE_HOUSE_END_MM]);
  std::printf("border: status %d, %d west and %d east waypoints, %d on stitched cells\n", r.notes[NOTE_BORDER_FOUND],
              r.notes[NOTE_BORDER_WEST_CELLS], r.notes[NOTE_BORDER_EAST_CELLS],
              r.notes[NOTE_BORDER_STITCHED_CROSSINGS]);
  EXPECT_EQ(r.notes[NOTE_HOUSE_FOUND], NAV_SEARCH_FOUND);
  EXPECT_GE(r.notes[NOTE_HOUSE_WAYPOINTS], 3);  // it turns round a corner
  EXPECT_EQ(r.notes[NOTE_HOUSE_SEGMENTS_INSIDE], 0);
  EXPECT_LE(r.notes[NOTE_HOUSE_END_MM], 100);
  EXPECT_EQ(r.notes[NOTE_BORDER_FOUND], NAV_SEARCH_FOUND);
  EXPECT_GT(r.notes[NOTE_BORDER_WEST_CELLS], 0);
  EXPECT_GT(r.notes[NOTE_BORDER_EAST_CELLS], 0);
  EXPECT_GT(r.notes[NOTE_BORDER_STITCHED_CROSSINGS], 0);
}

}  // namespace
}  // namespace demo_routes_game
