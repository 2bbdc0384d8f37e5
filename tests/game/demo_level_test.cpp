// The demo level run in this process on a driven clock: the scripted charge on the tower gives the
// same breakage, counts and mover positions on every run, every piece of the tower is accounted
// for, and the broken tower streams out and back in with its breakage.
#include <cstring>

#include "destruction/destroyable_shape.h"
#include "destruction/general_mover.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_counts.h"
#include "effects/explosions.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "render/scene/render_world.h"
#include "tests/game/demo_game.h"
#include "world/camera_position.h"
#include "world/player_services.h"
#include "world/world.h"
#include "world/world_update.h"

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
    // A placed prop (the house's sign) carries no piece of a building.
    if (!g->is_debris()) continue;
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

class demo_level : public demo_game {
 protected:
  demo_level() { demo_camera_ = true; }
};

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

// ---- what falls lands on the terrain ----

constexpr int NOTE_LAND_MOVERS = 15, NOTE_LAND_LOWEST_CM = 16, NOTE_LAND_NO_GROUND = 17;
constexpr uint32_t LAND_FRAME = 590;

// Near the last frame: how many movers have a body, and the lowest bottom of their bodies' boxes
// against the terrain under their centres (in cm; negative is below the ground).
void measure_landing(float) {
  static uint32_t frame = 0;
  if (++frame != LAND_FRAME) return;
  g_demo.notes[NOTE_LAND_LOWEST_CM] = 1000000;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || o->body == BODY_NONE) continue;
    vector3 position, low, high;
    matrix33 orientation;
    if (!physkit_body_get_transform(o->body, &position, &orientation) ||
        !physkit_body_shape_bbox_at(o->body, position, orientation, &low, &high))
      continue;
    float ground = 0.0f;
    if (!terrain_height_at(0.5f * (low.x + high.x), 0.5f * (low.z + high.z), true, &ground, nullptr)) {
      ++g_demo.notes[NOTE_LAND_NO_GROUND];
      continue;
    }
    ++g_demo.notes[NOTE_LAND_MOVERS];
    const int32_t above = static_cast<int32_t>((low.y - ground) * 100.0f);
    if (above < g_demo.notes[NOTE_LAND_LOWEST_CM]) g_demo.notes[NOTE_LAND_LOWEST_CM] = above;
  }
}

// The upper levels and the loose pieces come to rest on the terrain, not under it.
TEST_F(demo_level, what_breaks_off_the_tower_comes_to_rest_on_the_terrain) {
  const demo_result r = run("demo_explosion.txt", FRAMES, measure_landing);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GT(r.counts.parts_created + r.counts.piece_movers, 0u);
  EXPECT_EQ(r.notes[NOTE_LAND_NO_GROUND], 0);
  EXPECT_GT(r.notes[NOTE_LAND_MOVERS], 3);  // the tower, its new part and the piece movers still there
  EXPECT_GT(r.notes[NOTE_LAND_LOWEST_CM], -30) << "a mover's bottom lies that many cm under the terrain";
}

// ---- the tower stands on its anchors ----

constexpr int NOTE_TOWER_START_MM = 18, NOTE_TOWER_END_MM = 19, NOTE_TOWER_MOTION = 20, NOTE_TOWER_ANCHORED = 21;

zvk_mover* placed_tower();

// The tower's height at the start and near the end, its motion and how many of its pieces are
// anchored to the world.
void watch_tower(float) {
  static uint32_t frame = 0;
  ++frame;
  const zvk_mover* tower = placed_tower();
  if (!tower) return;
  if (frame == 1) g_demo.notes[NOTE_TOWER_START_MM] = static_cast<int32_t>(tower->position.y * 1000.0f);
  if (frame != LAND_FRAME) return;
  g_demo.notes[NOTE_TOWER_END_MM] = static_cast<int32_t>(tower->position.y * 1000.0f);
  g_demo.notes[NOTE_TOWER_MOTION] = tower->mtype;
  if (!tower->shape) return;
  for (uint32_t piece = 0; piece < tower->shape->base->piece_count; ++piece)
    if (destroyable_shape_owns(tower->shape, piece) && (tower->shape->state->pieces[piece].flags & PIECE_ANCHORED))
      ++g_demo.notes[NOTE_TOWER_ANCHORED];
}

// The tower's base sits on the terrain: its anchors hold it fixed while its upper levels fall.
TEST_F(demo_level, the_charged_tower_keeps_standing_on_its_world_anchors) {
  const demo_result r = run("demo_explosion.txt", FRAMES, watch_tower);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GT(r.counts.parts_created, 0u);
  EXPECT_EQ(r.notes[NOTE_TOWER_MOTION], 0);
  EXPECT_GT(r.notes[NOTE_TOWER_ANCHORED], 0);
  EXPECT_EQ(r.notes[NOTE_TOWER_END_MM], r.notes[NOTE_TOWER_START_MM]);
}

// ---- the scripted explosion goes through the explosion queue ----

constexpr int NOTE_APPLIED = 22, NOTE_DECALS = 23, NOTE_EFFECTS = 24;

// What the explosions did: applied, decals placed, effects asked for.
void count_explosions(float) {
  g_demo.notes[NOTE_APPLIED] = explosion_applied_count();
  g_demo.notes[NOTE_DECALS] = effect_counts_get().decals_placed;
  g_demo.notes[NOTE_EFFECTS] = explosion_effect_requests();
}

// The charge of the script is one "demo_charge" explosion: it lays a blast decal and asks for each
// of the row's effects (they show once their templates are loaded), and the tower's census adds up.
TEST_F(demo_level, the_scripted_charge_is_applied_once_with_its_decal_and_effects) {
  const demo_result r = run("demo_explosion.txt", FRAMES, count_explosions);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_APPLIED], 1);
  EXPECT_GT(r.notes[NOTE_DECALS], 0) << "the charge's blast scorched the tower";
  EXPECT_EQ(r.notes[NOTE_EFFECTS], 3) << "rocket_explosion, dust and debris_puff";
  const building_census* tower = demo_census(r, "tower");
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->unaccounted, 0u);
  EXPECT_GT(r.counts.parts_created + r.counts.piece_movers, 0u) << "the tower broke";
}

// ---- the debris cleanup ----

// A clock driven at 30 frames a second: 300 frames are ten seconds, time enough for what fell to
// come to rest and for several runs of the cleanup.
void thirty_frames_a_second(float) { shell_test::g_now_us += 33333; }

// The same clock with a view in which nothing lies (the cleanup leaves large parts in view and
// lets piece movers in view fade out first).
void thirty_frames_a_second_looking_away(float dt) {
  thirty_frames_a_second(dt);
  view_frustum nothing;
  nothing.plane_count = 1;
  nothing.planes[0].normal = {0.0f, 1.0f, 0.0f};
  nothing.planes[0].d = 100000.0f;  // every point lies outside
  nothing.planes[0].farthest_corner = 7;
  camera_view_set(nothing);
}

// What comes to rest away from the camera (it stays at the level start's place, some 230 m off,
// and here looks away) is taken out of the world by the debris cleanup; the census still accounts
// for every piece, the taken ones as removed, and the counts say what the cleanup took.
TEST_F(demo_level, the_debris_cleanup_takes_what_came_to_rest_away_from_the_camera) {
  const demo_result r = run("demo_explosion.txt", 300, thirty_frames_a_second_looking_away);
  ASSERT_EQ(r.exit_code, 0);
  const destruction_counts& c = r.counts;
  ASSERT_GT(c.parts_created + c.piece_movers, 0u);
  EXPECT_GE(c.debris_cleanups, 2u);
  EXPECT_EQ(c.debris_movers_removed, c.piece_movers) << "every piece mover came to rest and went";
  EXPECT_EQ(c.debris_parts_removed, c.parts_created) << "every part came to rest and went";
  const building_census* tower = demo_census(r, "tower");
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->unaccounted, 0u);
  EXPECT_EQ(tower->parts + tower->in_parts + tower->on_movers, 0u);
  EXPECT_GT(tower->intact, 0u) << "the anchored foot stays";
  EXPECT_EQ(tower->intact + tower->removed, tower->pieces);
  EXPECT_EQ(c.pieces_removed, tower->removed) << "the removed count takes in what the cleanup took";
  EXPECT_GT(c.debris_pieces_removed, 0u);
}

// Seen from the level start's place the broken tower is in view: the cleanup leaves the large
// part that came to rest there, and the piece movers it takes first fade out where they lie, so
// after ten seconds the part and those still fading remain; the census still adds up.
TEST_F(demo_level, the_debris_cleanup_leaves_a_large_part_in_view_and_fades_piece_movers_out) {
  const demo_result r = run("demo_explosion.txt", 300, thirty_frames_a_second);
  ASSERT_EQ(r.exit_code, 0);
  const destruction_counts& c = r.counts;
  ASSERT_GT(c.parts_created, 0u);
  ASSERT_GT(c.piece_movers, 0u);
  EXPECT_EQ(c.debris_parts_removed, 0u) << "the part in view stays";
  EXPECT_EQ(c.debris_movers_removed, c.piece_movers) << "every piece mover came to rest and was taken";
  const building_census* tower = demo_census(r, "tower");
  ASSERT_NE(tower, nullptr);
  EXPECT_EQ(tower->unaccounted, 0u);
  EXPECT_GT(tower->in_parts, 0u);
  EXPECT_EQ(tower->intact + tower->in_parts + tower->on_movers + tower->removed, tower->pieces);
  EXPECT_GE(c.pieces_removed, tower->removed) << "taken piece movers still fading carry their pieces";
}

// ---- streaming: the tower streams out and comes back broken ----

constexpr uint32_t AWAY_FRAME = 300, BACK_FRAME = 450, LOOK_FRAME = 590;
constexpr int NOTE_BEFORE_OWNED = 4, NOTE_BEFORE_LOW = 5, NOTE_BEFORE_HIGH = 6, NOTE_AFTER_OWNED = 7,
              NOTE_AFTER_LOW = 8, NOTE_AFTER_HIGH = 9, NOTE_AWAY_ZONES_LOADED = 10, NOTE_AWAY_SHAPE_FRAMES = 11,
              NOTE_AFTER_DAMAGED = 12, NOTE_AFTER_CENSUS_INTACT = 13, NOTE_AFTER_UNACCOUNTED = 14;
// 415 m north of the tower: beyond the objects' streaming radius (340 m) from the tower, inside the
// zones' radius (510 m) from the tower's zone, so the tower streams out while its zone stays.
constexpr float AWAY_X = 95.0f, AWAY_Z = 330.0f;

zvk_mover* placed_tower() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (std::strcmp(m->chunk_name, "demo_tower") == 0 && !(m->mover_flags & MOVER_DEBRIS)) return m;
  }
  return nullptr;
}

// The pieces the tower's shape holds: their count and a mask of their indices (42 pieces).
void note_owned(int count_note, int low_note, int high_note) {
  const zvk_mover* tower = placed_tower();
  if (!tower || !tower->shape) return;
  uint64_t mask = 0;
  for (uint32_t piece = 0; piece < tower->shape->base->piece_count && piece < 64; ++piece)
    if (destroyable_shape_owns(tower->shape, piece)) mask |= uint64_t{1} << piece;
  g_demo.notes[count_note] = static_cast<int32_t>(tower->shape->owned_count);
  g_demo.notes[low_note] = static_cast<int32_t>(mask & 0xffffffffu);
  g_demo.notes[high_note] = static_cast<int32_t>(mask >> 32);
}

int demo_zones_loaded() {
  const world& w = world_main();
  int loaded = 0;
  for (int i = 0; i < w.loaded_zone_count; ++i)
    if (std::strncmp(w.loaded_zones[i]->name, "demo_0", 6) == 0 &&
        w.loaded_zones[i]->state == ZONE_STATE_OBJECTS_CREATED)
      ++loaded;
  return loaded;
}

// The stream position leaves once the tower has settled and comes back to the start zone's centre.
void travel(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == AWAY_FRAME) {
    note_owned(NOTE_BEFORE_OWNED, NOTE_BEFORE_LOW, NOTE_BEFORE_HIGH);
    g_demo.notes[NOTE_AWAY_ZONES_LOADED] = 99;
    stream_follow_player() = false;
    camera_set_world_position(vector3{AWAY_X, 10.0f, AWAY_Z});
  } else if (frame > AWAY_FRAME + 30 && frame < BACK_FRAME) {
    if (demo_zones_loaded() < g_demo.notes[NOTE_AWAY_ZONES_LOADED])
      g_demo.notes[NOTE_AWAY_ZONES_LOADED] = demo_zones_loaded();
    if (const zvk_mover* tower = placed_tower(); tower && tower->shape) ++g_demo.notes[NOTE_AWAY_SHAPE_FRAMES];
  } else if (frame == BACK_FRAME) {
    camera_set_world_position(vector3{255.5f, 10.0f, -255.5f});
  } else if (frame == LOOK_FRAME) {
    note_owned(NOTE_AFTER_OWNED, NOTE_AFTER_LOW, NOTE_AFTER_HIGH);
    if (const zvk_mover* tower = placed_tower()) g_demo.notes[NOTE_AFTER_DAMAGED] = tower->damage_percent > 0.0f;
    building_census c[CENSUS_CAPACITY];
    const int n = destruction_census_take(&world_main(), c, CENSUS_CAPACITY);
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(c[i].name, "tower") != 0) continue;
      g_demo.notes[NOTE_AFTER_CENSUS_INTACT] = static_cast<int32_t>(c[i].intact);
      g_demo.notes[NOTE_AFTER_UNACCOUNTED] = static_cast<int32_t>(c[i].unaccounted);
    }
  }
}

TEST_F(demo_level, the_broken_tower_streams_out_and_back_in_with_its_breakage) {
  const demo_result r = run("demo_explosion.txt", FRAMES, travel);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  // Broken before it left: some of its 42 pieces are gone.
  EXPECT_GT(n[NOTE_BEFORE_OWNED], 0);
  EXPECT_LT(n[NOTE_BEFORE_OWNED], 42);
  // Away: the four demo zones stay, the tower has let its shape go.
  EXPECT_EQ(n[NOTE_AWAY_ZONES_LOADED], 4);
  EXPECT_EQ(n[NOTE_AWAY_SHAPE_FRAMES], 0);
  // Back: the tower holds exactly the pieces it held when it left.
  EXPECT_EQ(n[NOTE_AFTER_OWNED], n[NOTE_BEFORE_OWNED]);
  EXPECT_EQ(n[NOTE_AFTER_LOW], n[NOTE_BEFORE_LOW]);
  EXPECT_EQ(n[NOTE_AFTER_HIGH], n[NOTE_BEFORE_HIGH]);
  EXPECT_EQ(n[NOTE_AFTER_DAMAGED], 1);
  EXPECT_EQ(n[NOTE_AFTER_CENSUS_INTACT], n[NOTE_BEFORE_OWNED]);
  EXPECT_EQ(n[NOTE_AFTER_UNACCOUNTED], 0);
}

// ---- streaming: the tower's zone unloads and loads again ----

// 615 m north of the tower: its zone (x 0..511, z -511..0) and the zone west of it leave the
// zones' radius (510 m), the two northern demo zones stay.
constexpr float ZONE_AWAY_Z = 530.0f;
constexpr uint32_t ZONE_AWAY_FRAME = 300, ZONE_FAR_FRAME = 340, ZONE_BACK_FRAME = 400, ZONE_LOOK_FRAME = 590;
constexpr int NOTE_Z_BEFORE_OWNED = 0, NOTE_Z_BEFORE_LOW = 1, NOTE_Z_BEFORE_HIGH = 2, NOTE_Z_AFTER_OWNED = 3,
              NOTE_Z_AFTER_LOW = 4, NOTE_Z_AFTER_HIGH = 5, NOTE_Z_FEWEST_ZONES = 6, NOTE_Z_TOWER_ZONE_GONE = 7,
              NOTE_Z_TOWERS_AWAY = 8, NOTE_Z_BEFORE_PARTS = 9, NOTE_Z_BEFORE_IN_PARTS = 10, NOTE_Z_BACK_PARTS = 11,
              NOTE_Z_BACK_IN_PARTS = 12, NOTE_Z_AFTER_PIECES = 13, NOTE_Z_AFTER_SUM = 14, NOTE_Z_AFTER_UNACCOUNTED = 15,
              NOTE_Z_AFTER_INTACT = 16, NOTE_Z_AFTER_DAMAGED = 17, NOTE_Z_AFTER_PARTS = 18, NOTE_Z_TOWER_FRAMES = 19,
              NOTE_Z_WRITTEN_STREAMED_OUT = 20;

// How the stream position leaves: straight beyond the zone (the zone unloads with the tower still
// streamed in), or first only beyond the objects' radius (the tower streams out, then its zone
// unloads).
enum class route { straight, stepwise };
route g_route = route::straight;

const building_census* tower_census(building_census* c, int capacity) {
  const int n = destruction_census_take(&world_main(), c, capacity);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(c[i].name, "tower") == 0) return &c[i];
  return nullptr;
}

bool tower_zone_loaded() {
  const world& w = world_main();
  for (int i = 0; i < w.loaded_zone_count; ++i)
    if (std::strcmp(w.loaded_zones[i]->name, "demo_08_08") == 0 &&
        w.loaded_zones[i]->state == ZONE_STATE_OBJECTS_CREATED)
      return true;
  return false;
}

// The tower's building movers: all of them, or only its parts that hold their shape.
int tower_movers(bool streamed_parts_only) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  int count = 0;
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    const auto* m = static_cast<zvk_mover*>(o);
    if (std::strcmp(m->chunk_name, "demo_tower") != 0) continue;
    if (!streamed_parts_only || ((m->mover_flags & MOVER_DEBRIS) && m->shape)) ++count;
  }
  return count;
}

// Once the tower has settled the stream position leaves (by the route) far enough that the
// tower's zone unloads, and comes back to the start zone's centre.
void travel_beyond_the_zone(float) {
  static uint32_t frame = 0;
  ++frame;
  int32_t* notes = g_demo.notes;
  building_census c[CENSUS_CAPACITY];
  if (frame == ZONE_AWAY_FRAME) {
    notes[NOTE_Z_FEWEST_ZONES] = notes[NOTE_Z_TOWERS_AWAY] = 99;
    stream_follow_player() = false;
    camera_set_world_position(vector3{95.0f, 10.0f, g_route == route::straight ? ZONE_AWAY_Z : AWAY_Z});
  } else if (frame == ZONE_FAR_FRAME && g_route == route::stepwise) {
    notes[NOTE_Z_WRITTEN_STREAMED_OUT] = placed_tower() && !placed_tower()->shape;
    camera_set_world_position(vector3{95.0f, 10.0f, ZONE_AWAY_Z});
  } else if (frame == ZONE_BACK_FRAME) {
    camera_set_world_position(vector3{255.5f, 10.0f, -255.5f});
  }
  if (frame >= ZONE_AWAY_FRAME && frame < ZONE_BACK_FRAME) {
    // The last look at the tower before its zone's state is collected (the world update runs the
    // collect after this pass), then what is left once the zone is gone.
    if (tower_zone_loaded() && world_main().unload_state != WORLD_UNLOAD_COMPRESS && !notes[NOTE_Z_TOWER_ZONE_GONE]) {
      if (placed_tower() && placed_tower()->shape)
        note_owned(NOTE_Z_BEFORE_OWNED, NOTE_Z_BEFORE_LOW, NOTE_Z_BEFORE_HIGH);
      if (const building_census* t = tower_census(c, CENSUS_CAPACITY);
          t && static_cast<int>(t->parts) == tower_movers(true)) {
        notes[NOTE_Z_BEFORE_PARTS] = static_cast<int32_t>(t->parts);
        notes[NOTE_Z_BEFORE_IN_PARTS] = static_cast<int32_t>(t->in_parts);
      }
    } else if (!tower_zone_loaded()) {
      notes[NOTE_Z_TOWER_ZONE_GONE] = 1;
      if (tower_movers(false) < notes[NOTE_Z_TOWERS_AWAY]) notes[NOTE_Z_TOWERS_AWAY] = tower_movers(false);
    }
    if (demo_zones_loaded() < notes[NOTE_Z_FEWEST_ZONES]) notes[NOTE_Z_FEWEST_ZONES] = demo_zones_loaded();
  } else if (frame > ZONE_BACK_FRAME && frame < ZONE_LOOK_FRAME) {
    if (const zvk_mover* tower = placed_tower(); tower && tower->shape) ++notes[NOTE_Z_TOWER_FRAMES];
    // The parts as they come back, before the game moves on with them.
    if (notes[NOTE_Z_BACK_PARTS] == 0 && tower_movers(true) > 0)
      if (const building_census* t = tower_census(c, CENSUS_CAPACITY)) {
        notes[NOTE_Z_BACK_PARTS] = static_cast<int32_t>(t->parts);
        notes[NOTE_Z_BACK_IN_PARTS] = static_cast<int32_t>(t->in_parts);
      }
  } else if (frame == ZONE_LOOK_FRAME) {
    note_owned(NOTE_Z_AFTER_OWNED, NOTE_Z_AFTER_LOW, NOTE_Z_AFTER_HIGH);
    if (const zvk_mover* tower = placed_tower()) notes[NOTE_Z_AFTER_DAMAGED] = tower->damage_percent > 0.0f;
    if (const building_census* t = tower_census(c, CENSUS_CAPACITY)) {
      notes[NOTE_Z_AFTER_PARTS] = static_cast<int32_t>(t->parts);
      notes[NOTE_Z_AFTER_PIECES] = static_cast<int32_t>(t->pieces);
      notes[NOTE_Z_AFTER_SUM] = static_cast<int32_t>(t->intact + t->in_parts + t->on_movers + t->removed);
      notes[NOTE_Z_AFTER_UNACCOUNTED] = static_cast<int32_t>(t->unaccounted);
      notes[NOTE_Z_AFTER_INTACT] = static_cast<int32_t>(t->intact);
    }
  }
}

TEST_F(demo_level, the_broken_tower_comes_back_with_its_breakage_when_its_zone_loads_again) {
  for (const route way : {route::straight, route::stepwise}) {
    SCOPED_TRACE(way == route::straight ? "straight beyond the zone" : "streamed out first");
    g_route = way;
    const demo_result r = run("demo_explosion.txt", FRAMES, travel_beyond_the_zone);
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    // Broken before it left, with a part that broke away.
    EXPECT_GT(n[NOTE_Z_BEFORE_OWNED], 0);
    EXPECT_LT(n[NOTE_Z_BEFORE_OWNED], 42);
    EXPECT_GT(n[NOTE_Z_BEFORE_PARTS], 0);
    EXPECT_EQ(n[NOTE_Z_WRITTEN_STREAMED_OUT], way == route::stepwise ? 1 : 0);
    // Away: the tower's zone unloaded (two demo zones stay) and took the tower and its parts along.
    EXPECT_EQ(n[NOTE_Z_TOWER_ZONE_GONE], 1);
    EXPECT_EQ(n[NOTE_Z_FEWEST_ZONES], 2);
    EXPECT_EQ(n[NOTE_Z_TOWERS_AWAY], 0);
    // Back: the tower holds exactly the pieces it held when it left, and counts as damaged.
    EXPECT_GT(n[NOTE_Z_TOWER_FRAMES], 0);
    EXPECT_EQ(n[NOTE_Z_AFTER_OWNED], n[NOTE_Z_BEFORE_OWNED]);
    EXPECT_EQ(n[NOTE_Z_AFTER_LOW], n[NOTE_Z_BEFORE_LOW]);
    EXPECT_EQ(n[NOTE_Z_AFTER_HIGH], n[NOTE_Z_BEFORE_HIGH]);
    EXPECT_EQ(n[NOTE_Z_AFTER_DAMAGED], 1);
    EXPECT_EQ(n[NOTE_Z_AFTER_INTACT], n[NOTE_Z_BEFORE_OWNED]);
    // Its parts came back with their pieces and stay; every piece is accounted for.
    EXPECT_EQ(n[NOTE_Z_BACK_PARTS], n[NOTE_Z_BEFORE_PARTS]);
    EXPECT_EQ(n[NOTE_Z_BACK_IN_PARTS], n[NOTE_Z_BEFORE_IN_PARTS]);
    EXPECT_EQ(n[NOTE_Z_AFTER_PARTS], n[NOTE_Z_BEFORE_PARTS]);
    EXPECT_EQ(n[NOTE_Z_AFTER_PIECES], 42);
    EXPECT_EQ(n[NOTE_Z_AFTER_SUM], 42);
    EXPECT_EQ(n[NOTE_Z_AFTER_UNACCOUNTED], 0);
  }
}

}  // namespace
