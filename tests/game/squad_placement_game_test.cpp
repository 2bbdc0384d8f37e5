// Squads asked for next to the player in the demo territory are placed in the ring around him on
// its roads, spawn nodes and walkable ground: on foot 80..160 m away (with vehicles 150..250 m
// when the territory offers a place there), and a second squad of the team asked for a little
// later, the player standing still, comes to the same place.
#include "ai/campaign/squad_placement.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 40;
constexpr uint32_t ASK_FRAME = 20;
constexpr int32_t VIZ = 1;

enum note {
  NOTE_FRAME,
  NOTE_FOOT_FOUND,
  NOTE_FOOT_DECIMETRES,  // distance from the player
  NOTE_FOOT_KIND,        // 1 spawn node, 2 road, 3 free cell
  NOTE_FOOT_AGAIN_SAME,
  NOTE_VEHICLE_FOUND,
  NOTE_VEHICLE_DECIMETRES,
  NOTE_VEHICLE_KIND,
  NOTE_SEARCHES,
};

vector3 g_first_foot;  // the first placement on foot (the observer runs in the forked game)

int kind_of(const squad_placement& p) { return p.node ? 1 : p.road ? 2 : 3; }

void ask_for_squads(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  const player* pl = local_player_get();
  if (!pl || (frame != ASK_FRAME && frame != ASK_FRAME + 10)) return;
  const vector3 next_to = pl->position + vector3{5.0f, 0.0f, 0.0f};
  squad_placement foot;
  const bool found = squad_placement_near_player(VIZ, next_to, false, &foot, matrix33{});
  if (frame == ASK_FRAME) {
    g_demo.notes[NOTE_FOOT_FOUND] = found;
    g_demo.notes[NOTE_FOOT_DECIMETRES] = static_cast<int32_t>(vector3_distance(foot.position, pl->position) * 10.0f);
    g_demo.notes[NOTE_FOOT_KIND] = kind_of(foot);
    g_first_foot = foot.position;
    squad_placement car;
    g_demo.notes[NOTE_VEHICLE_FOUND] = squad_placement_near_player(VIZ, next_to, true, &car, matrix33{});
    g_demo.notes[NOTE_VEHICLE_DECIMETRES] = static_cast<int32_t>(vector3_distance(car.position, pl->position) * 10.0f);
    g_demo.notes[NOTE_VEHICLE_KIND] = kind_of(car);
    return;
  }
  g_demo.notes[NOTE_FOOT_AGAIN_SAME] = found && vector3_distance(foot.position, g_first_foot) < 1e-3f;
  g_demo.notes[NOTE_SEARCHES] = squad_placement_searches();
}

class squad_placement_game : public demo_game {};

TEST_F(squad_placement_game, squads_asked_for_next_to_the_player_come_to_the_ring_around_him) {
  const demo_result r = run(nullptr, FRAMES, ask_for_squads);
  ASSERT_EQ(r.exit_code, 0);
  std::printf("placement in the demo: on foot kind %d at %.1f m, with vehicles kind %d at %.1f m\n",
              r.notes[NOTE_FOOT_KIND], r.notes[NOTE_FOOT_DECIMETRES] / 10.0f, r.notes[NOTE_VEHICLE_KIND],
              r.notes[NOTE_VEHICLE_DECIMETRES] / 10.0f);
  ASSERT_EQ(r.notes[NOTE_FOOT_FOUND], 1);
  EXPECT_GT(r.notes[NOTE_FOOT_DECIMETRES], 800);
  EXPECT_LE(r.notes[NOTE_FOOT_DECIMETRES], 1600);
  // The demo's roads end short of 150 m, no spawn node holds a car and the walk over its fine
  // ground mesh spends its 2048 cells within about 110 m: a squad with vehicles finds no place
  // yet. Whenever one is found it lies in the ring.
  if (r.notes[NOTE_VEHICLE_FOUND]) {
    EXPECT_GE(r.notes[NOTE_VEHICLE_DECIMETRES], 1500);
    EXPECT_LE(r.notes[NOTE_VEHICLE_DECIMETRES], 2500);
  }
  EXPECT_EQ(r.notes[NOTE_FOOT_AGAIN_SAME], 1) << "the player stood still: the same place";
  EXPECT_EQ(r.notes[NOTE_SEARCHES], 2) << "one search a travel mode (a failed one is not kept)";
}

}  // namespace
