// The demo level run in this process on a driven clock: the scripted charge on the tower gives the
// same breakage, counts and mover positions on every run, and every piece of the tower is
// accounted for.
#include <cstring>

#include "destruction/general_mover.h"
#include "tests/game/demo_game.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 600;

// Notes of the census check below.
constexpr int NOTE_CENSUS_PIECES = 0, NOTE_CENSUS_SUM = 1, NOTE_CENSUS_UNACCOUNTED = 2, NOTE_UNCONFIRMED = 3;
constexpr uint32_t CHECK_FRAME = 500;

// Once the tower has settled: its census adds up, and a piece mover that no longer names the
// piece it is said to carry is caught (the mover is put back at once).
void check_census() {
  world* w = &world_main();
  building_census c[CENSUS_CAPACITY];
  const int n = destruction_census_take(w, c, CENSUS_CAPACITY);
  if (n != 1) return;
  g_demo.notes[NOTE_CENSUS_PIECES] = static_cast<int32_t>(c[0].pieces);
  g_demo.notes[NOTE_CENSUS_SUM] = static_cast<int32_t>(c[0].intact + c[0].in_parts + c[0].on_movers + c[0].removed);
  g_demo.notes[NOTE_CENSUS_UNACCOUNTED] = static_cast<int32_t>(c[0].unaccounted);
  const world_object_list& list = w->type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w->objects[list.items[i]];
    if (!o || std::strcmp(o->get_class_name(), "general_mover") != 0) continue;
    auto* g = static_cast<general_mover*>(o);
    const int32_t piece = g->piece;
    g->piece = piece + 1;
    destruction_census_take(w, c, CENSUS_CAPACITY);
    g->piece = piece;
    g_demo.notes[NOTE_UNCONFIRMED] = static_cast<int32_t>(c[0].unaccounted);
    return;
  }
}

// Where every mover is at the end of the frame (the last frame's stay).
void record_movers(float) {
  static uint32_t frame = 0;
  if (++frame == CHECK_FRAME) check_census();
  g_demo.place_count = 0;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count && g_demo.place_count < DEMO_PLACES; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed()) continue;
    const char* name = o->get_class_name();
    const char kind = std::strcmp(name, "zvk_mover") == 0 ? 'b' : std::strcmp(name, "general_mover") == 0 ? 'g' : '?';
    g_demo.places[g_demo.place_count++] = {o->handle, kind, o->position.x, o->position.y, o->position.z};
  }
}

class demo_level : public demo_game {};

TEST_F(demo_level, two_runs_of_the_charge_break_the_tower_identically) {
  const demo_result first = run("demo_explosion.txt", FRAMES, record_movers);
  const demo_result second = run("demo_explosion.txt", FRAMES, record_movers);
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(first.frames, FRAMES);

  const destruction_counts& a = first.counts;
  const destruction_counts& b = second.counts;
  EXPECT_GE(a.requests_handled, 1u);  // the charge, then the collision damage of what fell
  EXPECT_GT(a.pieces_broken_off, 0u);
  EXPECT_GT(a.parts_created, 0u);
  EXPECT_GT(a.piece_movers, 0u);
  EXPECT_EQ(a.requests_handled, b.requests_handled);
  EXPECT_EQ(a.pieces_broken_off, b.pieces_broken_off);
  EXPECT_EQ(a.parts_created, b.parts_created);
  EXPECT_EQ(a.piece_movers, b.piece_movers);
  EXPECT_EQ(a.pieces_removed, b.pieces_removed);

  // The new part and the piece movers lie where they lay in the first run, to the bit.
  ASSERT_GT(first.place_count, 3);
  ASSERT_EQ(first.place_count, second.place_count);
  for (int i = 0; i < first.place_count; ++i) {
    const mover_place& p = first.places[i];
    const mover_place& q = second.places[i];
    EXPECT_TRUE(p == q) << "mover " << i << " (" << p.kind << "): " << p.x << " " << p.y << " " << p.z << " against "
                        << q.x << " " << q.y << " " << q.z;
  }

  EXPECT_EQ(first.notes[NOTE_CENSUS_PIECES], 42);
  EXPECT_EQ(first.notes[NOTE_CENSUS_SUM], 42);
  EXPECT_EQ(first.notes[NOTE_CENSUS_UNACCOUNTED], 0);
  EXPECT_EQ(first.notes[NOTE_UNCONFIRMED], 2);  // the piece's claim and the carrier count

  const building_census* tower = demo_census(first, "tower");
  const building_census* again = demo_census(second, "tower");
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(tower->intact, again->intact);
  EXPECT_EQ(tower->in_parts, again->in_parts);
  EXPECT_EQ(tower->on_movers, again->on_movers);
  EXPECT_EQ(tower->removed, again->removed);
  EXPECT_EQ(tower->unaccounted, 0u);
  EXPECT_EQ(tower->intact + tower->in_parts + tower->on_movers + tower->removed, tower->pieces);
}

}  // namespace
