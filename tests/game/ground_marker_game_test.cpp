// Ground markers in the running demo game: a marker is an effect of the row "gp_marker_target_a"
// parented to its host, made 0.02 above the ground point (the offset turned by the host's
// orientation from the host's place, from its action node when asked, on the terrain for a
// vehicle); each frame it takes the marker's yellow, and it stops when its host's markers are
// taken away or its host is destroyed.
#include <cmath>

#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/vfx/effect_instance.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "ui/target_markers.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 30;
constexpr uint32_t ADD_FRAME = 20;

// The house's south search point, the demo car and the action node on the house's west wall.
constexpr object_handle NAVPOINT = 0x88000130;
constexpr object_handle ACTION_NODE = 0x88000060;

constexpr int NOTE_FRAME = 0, NOTE_HOSTS = 1, NOTE_MADE = 2, NOTE_ERROR_MM = 3, NOTE_ROW = 5, NOTE_PARENTED = 6,
              NOTE_COUNTED = 7, NOTE_REMOVED_STOPS = 8, NOTE_OTHERS_RUN = 9, NOTE_YELLOW = 10,
              NOTE_DESTROYED_STOPS = 11, NOTE_UNKNOWN_HOST = 12;
// Per case: its error (millimetres) from the expected point.
constexpr int CASES = 3;

struct marker_case {
  object_handle host;
  vector3 offset;
  bool use_action_node;
};

object_handle g_made[CASES];
object_handle g_car = OBJECT_HANDLE_NONE;

object_handle first_vehicle() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  return list.count > 0 ? w.objects[list.items[0]]->handle : OBJECT_HANDLE_NONE;
}

// Where the marker should stand.
vector3 expected_point(const marker_case& c) {
  const object* host = object_from_handle(c.host);
  vector3 at = vector3_to_world(c.offset, host->position, host->orientation);
  if (host->type == OBJECT_TYPE_VEHICLE) terrain_height_at(at.x, at.z, true, &at.y, nullptr);
  return at + vector3{0.0f, TARGET_MARKER_RAISE, 0.0f};
}

int error_mm(const vector3& a, const vector3& b) {
  const vector3 d = a - b;
  return static_cast<int>(std::lround(1000.0f * std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)})));
}

void add_markers() {
  g_car = first_vehicle();
  const marker_case cases[CASES] = {
      {NAVPOINT, {1.0f, 0.0f, 2.0f}, false}, {g_car, {2.0f, 0.0f, 0.5f}, false}, {ACTION_NODE, {}, true}};
  const effect_info* row = effect_info_from_index(effect_find_index(TARGET_MARKER_EFFECT_ROW));
  for (int i = 0; i < CASES; ++i) {
    const object* host = object_from_handle(cases[i].host);
    g_demo.notes[NOTE_HOSTS] += host != nullptr;
    if (!host) continue;
    g_made[i] = target_marker_add(cases[i].host, cases[i].offset, cases[i].use_action_node, 4.0f);
    const object_effect* e = object_effect_from_handle(g_made[i]);
    if (!e) continue;
    ++g_demo.notes[NOTE_MADE];
    g_demo.notes[NOTE_ERROR_MM + (i == 0 ? 0 : 1)] =
        std::max(g_demo.notes[NOTE_ERROR_MM + (i == 0 ? 0 : 1)], error_mm(e->position, expected_point(cases[i])));
    g_demo.notes[NOTE_ROW] += row && e->row == row;
    g_demo.notes[NOTE_PARENTED] += e->parent_handle == cases[i].host;
    g_demo.notes[NOTE_COUNTED] += target_marker_count(cases[i].host);
  }
  g_demo.notes[NOTE_UNKNOWN_HOST] = target_marker_add(0x88ffff00, {}, false, 4.0f) == OBJECT_HANDLE_NONE;
}

// A frame later: every marker took the yellow; then the car's markers are taken away and the
// navpoint is destroyed.
void take_away() {
  int yellow = 0;
  for (const object_handle h : g_made) {
    const object_effect* e = object_effect_from_handle(h);
    yellow += e && e->instance && e->instance->tint[0] == TARGET_MARKER_COLOUR[0] &&
              e->instance->tint[1] == TARGET_MARKER_COLOUR[1] && e->instance->tint[2] == TARGET_MARKER_COLOUR[2];
  }
  g_demo.notes[NOTE_YELLOW] = yellow;
  target_marker_remove(g_car);
  const object_effect* car_marker = object_effect_from_handle(g_made[1]);
  g_demo.notes[NOTE_REMOVED_STOPS] = car_marker && car_marker->stop_level >= 1 && target_marker_count(g_car) == 0;
  g_demo.notes[NOTE_OTHERS_RUN] = target_marker_count(NAVPOINT) + target_marker_count(ACTION_NODE);
  object_destroy_by_handle(NAVPOINT, &world_main(), false);
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == ADD_FRAME) add_markers();
  if (frame == ADD_FRAME + 1) take_away();
  if (frame == ADD_FRAME + 3) {
    const object_effect* e = object_effect_from_handle(g_made[0]);
    g_demo.notes[NOTE_DESTROYED_STOPS] = !e || e->stop_level >= 1;
  }
}

class ground_marker_game : public demo_game {};

TEST_F(ground_marker_game, a_marker_is_an_effect_on_its_host_above_the_ground_until_taken_away_or_its_host_goes) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_HOSTS], CASES) << "the navpoint, the car and the action node";
  ASSERT_EQ(r.notes[NOTE_MADE], CASES) << "each got a marker";
  EXPECT_LE(r.notes[NOTE_ERROR_MM], 1) << "at the offset from the navpoint, 0.02 up";
  EXPECT_LE(r.notes[NOTE_ERROR_MM + 1], 1) << "on the terrain by the car, at the action node, 0.02 up";
  EXPECT_EQ(r.notes[NOTE_ROW], CASES) << "made from the ground-marker row";
  EXPECT_EQ(r.notes[NOTE_PARENTED], CASES) << "with the host as its parent";
  EXPECT_EQ(r.notes[NOTE_COUNTED], CASES) << "one running marker on each host";
  EXPECT_EQ(r.notes[NOTE_UNKNOWN_HOST], 1) << "an unknown host gets none";
  EXPECT_EQ(r.notes[NOTE_YELLOW], CASES) << "each frame a marker takes the marker's yellow";
  EXPECT_EQ(r.notes[NOTE_REMOVED_STOPS], 1) << "taking the car's markers away stops its marker";
  EXPECT_EQ(r.notes[NOTE_OTHERS_RUN], 2) << "and leaves the others running";
  EXPECT_EQ(r.notes[NOTE_DESTROYED_STOPS], 1) << "a destroyed host's marker stops";
}

}  // namespace
