// The built game on the demo territory, headless, the way scripts/run starts it: the level from
// the last-level file, and with the demo script a charge that brings down the tower's upper levels.
// The runs take a fixed frame time. On real frame times 600 frames last anywhere from 2 s of game
// time (the frame rate's cap) upward, and the level's objects at the end depend on it: the western
// patrol's members come a little after 2 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"

namespace {

struct level_line {
  int fields = 0;
  int objects = -1;
  unsigned handled = 0, broken = 0, parts = 0, movers = 0, removed = 0;
  // What the debris cleanup took: its runs, piece movers, building parts and their pieces.
  unsigned cleanups = 0, movers_taken = 0, parts_taken = 0, pieces_taken = 0;
};

// "zvk: territory NAME: N objects at its release; destruction: ...; debris cleanup: ..." from the
// exit lines.
level_line parse_level_line(const std::string& out) {
  level_line l;
  const size_t at = out.find("zvk: territory demo: ");
  if (at == std::string::npos) return l;
  l.fields = std::sscanf(out.c_str() + at,
                         "zvk: territory demo: %d objects at its release; destruction: %u requests handled, %u pieces "
                         "broken off, %u building parts, %u piece movers, %u pieces removed; debris cleanup: %u runs "
                         "took %u piece movers and %u building parts with %u pieces",
                         &l.objects, &l.handled, &l.broken, &l.parts, &l.movers, &l.removed, &l.cleanups,
                         &l.movers_taken, &l.parts_taken, &l.pieces_taken);
  return l;
}

// The effect objects still running at the release, the last field of the level line; -1 without it.
int parse_effects_line(const std::string& out) {
  const size_t at = out.find("zvk: territory demo: ");
  const size_t end = at == std::string::npos ? at : out.find('\n', at);
  const size_t field = end == std::string::npos ? end : out.rfind("; ", end);
  int effects = -1;
  if (field == std::string::npos || field < at ||
      std::sscanf(out.c_str() + field, "; %d effect objects", &effects) != 1)
    return -1;
  return effects;
}

struct census_line {
  int fields = 0;
  unsigned pieces = 0, intact = 0, in_parts = 0, parts = 0, on_movers = 0, removed = 0, unaccounted = 0;
};

// "zvk: building NAME: ..." of the exit lines: where each piece of the broken building went.
census_line parse_census_line(const std::string& out, const char* building) {
  census_line c;
  const std::string head = std::string("zvk: building ") + building + ": ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return c;
  c.fields = std::sscanf(out.c_str() + at + head.size(),
                         "%u pieces = %u intact + %u in %u parts + %u on piece movers + %u removed; %u unaccounted",
                         &c.pieces, &c.intact, &c.in_parts, &c.parts, &c.on_movers, &c.removed, &c.unaccounted);
  return c;
}

// 600 frames of 10 ms: 6 s of game time, the same in every run.
constexpr const char* RUN_LINE = "zvk: 600 frames run, mean frame time 10.000 ms";

program_result run_demo(const scratch_dir& home, bool with_script) {
  std::vector<std::string> args = {"timeout", "300", game_program()};
  if (with_script) args.insert(args.end(), {"-script", "demo_explosion.txt"});
  return run_program(args, {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=600",
                            "ZVK_FRAME_TIME=0.01",
                            // The level's own objects are counted: no ambient pedestrians or traffic.
                            "ZVK_AMBIENT=off", "ZVK_HOME=" + home.path});
}

// The zones' own objects (the guard and the items it carries among them, the machine gun and its
// gun, the demo car) and the local player with the two weapons it starts with; once the gun has
// found its ground, the link that ties it there; the two roads, the five patrol navpoints and the
// patrol; the house's sign and its hinge; the three action nodes beside the house, the three cover
// nodes along the wall and the two guard nodes on the tower; the tower's restricted area, the convoy
// route's two navpoints and its patrol, the ambush region and its two squad spawn nodes; the
// roadblock node, the gate's GPS target box and its dummy, the barricade dummy and the two lights;
// the three bomb tags and their bomb spot, the mission start node and its action node, the raid
// node pair and the activity spawn; the western patrol's four navpoints, its patrol and its squad
// spawn node; the demo walker and the demo flyer; the local player's two ally squads; the vehicle
// spawn node by the road; the safehouse with its box region and upgrade node, and the sphere region
// by the tower; the strollers' four pedestrian navpoints west of the house; the house's door
// navpoint, its three path navpoints and the one inside its door; the three cover nodes along the
// house's south side; the ambient behaviour region by the strollers' navpoints; the officer's squad
// node far in the north-west; the 70 walkway navpoints round the building site and the 64 round
// the place 400 m north; the house's three soldiers with the rifle and the grenades each carries.
constexpr int LEVEL_OBJECTS = 87 + 70 + 64 + 3 * 3;
constexpr int GROUND_LINKS = 1;
// The cover nodes beside the parked demo car, made one a frame once the game runs.
constexpr int CAR_COVER_NODES = 4;
// The western patrol's squad, which its spawn node makes a second after the level starts, and its
// four members with the two items each carries, which the squad upkeep spawns once its next
// regulation of the squads near the player (2 s after the first) counts the squad among them.
constexpr int LEVEL_SQUADS = 1 + 4 * 3;

TEST(demo_run, the_level_runs_600_frames_unchanged_without_the_script) {
  scratch_dir home;
  const program_result r = run_demo(home, false);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(RUN_LINE), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zvk: territory demo started in zone demo_08_08: 5 zones ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("), " + std::to_string(LEVEL_OBJECTS) + " objects\n"), std::string::npos) << r.out;
  const level_line l = parse_level_line(r.out);
  EXPECT_EQ(l.fields, 10) << r.out;
  // The level's objects and the effects still running at the release, nothing else.
  const int effects = parse_effects_line(r.out);
  ASSERT_GE(effects, 0) << r.out;
  EXPECT_EQ(l.objects - effects, LEVEL_OBJECTS + GROUND_LINKS + CAR_COVER_NODES + LEVEL_SQUADS) << r.out;
  EXPECT_EQ(l.handled + l.broken + l.parts + l.movers + l.removed, 0u) << r.out;
  EXPECT_EQ(l.movers_taken + l.parts_taken + l.pieces_taken, 0u) << "no debris to clean up: " << r.out;
  EXPECT_EQ(r.out.find("zvk: building "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("released: 0 zones, 0 objects, 0 zone files left"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("ERROR: LeakSanitizer"), std::string::npos) << r.err;
}

// The charge destroys the pieces next to it (they go as dust), shakes loose pieces that keep their
// hit points (they fall as general movers) and drops the levels above as one new part; every one
// of the tower's 42 pieces is still on it, on the part, on a piece mover or removed.
TEST(demo_run, the_script_breaks_the_tower_and_every_piece_is_accounted_for) {
  scratch_dir home;
  const program_result r = run_demo(home, true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(RUN_LINE), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Explosion queued at 95.00 12.00 -85.00 on \"demo_tower\""), std::string::npos) << r.out;
  const level_line l = parse_level_line(r.out);
  EXPECT_GE(l.handled, 1u) << r.out;  // the charge, then the collision damage of what fell
  EXPECT_GT(l.broken, 0u) << r.out;
  EXPECT_GT(l.parts, 0u) << r.out;
  EXPECT_GT(l.movers, 0u) << r.out;
  EXPECT_GT(l.removed, 0u) << r.out;
  // The debris cleanup ran (its first run comes with the first frame after the level start). What
  // it took depends on how long the run lasted: debris goes once it has rested a while.
  ASSERT_EQ(l.fields, 10) << r.out;
  EXPECT_GE(l.cleanups, 1u) << r.out;
  EXPECT_LE(l.movers_taken, l.movers) << r.out;
  EXPECT_LE(l.parts_taken, l.parts) << r.out;
  EXPECT_LE(l.pieces_taken, l.removed) << "the pieces it took count as removed: " << r.out;
  // Every new part and piece mover is one more live object at the end, unless the cleanup took it.
  // A piece mover it takes in view (the camera sees the tower) fades out first, for up to 2.25 s,
  // so one taken late may still be there, on its piece, at the end.
  // Effects still running at the end (trails on pieces, smoke still in the air) are live objects too.
  const int effects = parse_effects_line(r.out);
  ASSERT_GE(effects, 0) << r.out;
  const int kept = LEVEL_OBJECTS + GROUND_LINKS + CAR_COVER_NODES + LEVEL_SQUADS + effects +
                   static_cast<int>(l.parts + l.movers - l.parts_taken - l.movers_taken);
  EXPECT_GE(l.objects, kept) << r.out;
  EXPECT_LE(l.objects, kept + static_cast<int>(l.movers_taken)) << r.out;
  const census_line c = parse_census_line(r.out, "tower");
  ASSERT_EQ(c.fields, 7) << r.out;
  EXPECT_EQ(c.pieces, 42u);
  EXPECT_EQ(c.unaccounted, 0u) << r.out;
  EXPECT_EQ(c.intact + c.in_parts + c.on_movers + c.removed, c.pieces) << r.out;
  EXPECT_GT(c.intact, 0u) << r.out;
  // The census agrees with what the fracture passes and the cleanup reported: the pieces that left
  // the tower, and at least as many breaks (a fallen part that lands on the terrain breaks again).
  EXPECT_EQ(c.parts, l.parts - l.parts_taken) << r.out;
  EXPECT_GE(c.on_movers, l.movers - l.movers_taken) << r.out;
  EXPECT_LE(c.on_movers, l.movers) << r.out;
  EXPECT_EQ(c.on_movers - (l.movers - l.movers_taken), static_cast<unsigned>(l.objects - kept))
      << "the taken piece movers still fading: " << r.out;
  EXPECT_LE(c.in_parts + c.on_movers + c.removed, l.broken + l.removed) << r.out;
  // Nothing is left in the explosion queue once the level is gone.
  EXPECT_NE(r.out.find(" 0 waiting after the level's release"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("ERROR: LeakSanitizer"), std::string::npos) << r.err;
}

}  // namespace
