// Spot tests and flyer rings in the headless demo. A building floor 0.3 m above a spot on the ground
// lifts the spot onto it and a ledge 0.5 m above refuses it (the capsule test, the floor a fixed
// box owned by one of the demo's building pieces). A flyer whose every ring point is taken rises
// 10 m: the flyer pool holds 8, so the test reads the rings as the Part states them, each point
// taken while another flyer lies within the two flyers' reach, and gives the flyer type a reach of
// 40 m, with which one flyer 85 m out along each of the four directions covers all eight rings.
#include <cmath>

#include "ai/population/human_spawn.h"
#include "ai/population/vehicle_spawn.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/game/demo_game.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 14, ASK = 10;
constexpr int NOTE_FRAME = 0, NOTE_PIECE = 1, NOTE_BARE = 2, NOTE_BARE_Y = 3, NOTE_FLOOR = 4, NOTE_FLOOR_RISE = 5,
              NOTE_LEDGE = 6, NOTE_FLYERS = 7, NOTE_RING_FREE = 8, NOTE_ROSE = 9, NOTE_ROSE_ONLY = 10;
// Ground away from the demo's roads, buildings and characters.
const vector3 SPOT{30.0f, 10.0f, -60.0f};
const vector3 FLYERS_AT{70.0f, 0.0f, -40.0f};
constexpr float FLYER_REACH = 20.0f;  // each flyer's radius: two of them reach 40 m
constexpr float BLOCKER_OUT = 85.0f;

vector3 ground(vector3 at) {
  terrain_height_at(at.x, at.z, false, &at.y, nullptr);
  return at;
}

// A building piece of the demo with a body: it owns the test's floor, as a floor belongs to a piece.
object* building_piece() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; w.objects && i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (o && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER && o->body != 0) return o;
  }
  return nullptr;
}

// A fixed slab under the spot, its top `rise` above it, owned by the piece and filtered as it is.
kit_object_id floor_at(const vector3& spot, float rise, object* piece) {
  kit_body_info body;
  body.shape = kit_shape_create_box({2.0f, 1.0f, 2.0f}, 0.0f);
  body.position = {spot.x, spot.y + rise - 1.0f, spot.z};
  body.motion_type = KIT_MOTION_FIXED;
  body.filter_info = kit_object_filter_info(piece->body);
  const kit_object_id id = kit_body_create(body);
  kit_shape_remove_reference(body.shape);
  if (id == KIT_NO_OBJECT) return id;
  kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(piece));
  kit_world_add_body(physics_world_get(), id, false);
  return id;
}

void floor_gone(kit_object_id id) {
  kit_world_remove_body(physics_world_get(), id);
  kit_object_remove_reference(id);
}

void floors() {
  object* piece = building_piece();
  g_demo.notes[NOTE_PIECE] = piece != nullptr;
  if (!piece) return;
  const object_handle ignore = local_player_handle();
  const vector3 spot = ground(SPOT);
  vector3 bare = spot;
  g_demo.notes[NOTE_BARE] = human_spot_capsule_test(&bare, ignore);
  g_demo.notes[NOTE_BARE_Y] = std::fabs(bare.y - spot.y) < 0.001f;

  kit_object_id id = floor_at(spot, 0.3f, piece);
  vector3 on_floor = spot;
  g_demo.notes[NOTE_FLOOR] = human_spot_capsule_test(&on_floor, ignore);
  g_demo.notes[NOTE_FLOOR_RISE] = static_cast<int32_t>(std::lround((on_floor.y - spot.y) * 100.0f));
  floor_gone(id);

  id = floor_at(spot, 0.5f, piece);
  vector3 under_ledge = spot;
  g_demo.notes[NOTE_LEDGE] = human_spot_capsule_test(&under_ledge, ignore);
  floor_gone(id);
}

vehicle* flyer_at(const vector3& at) {
  vehicle_spawn_request r;
  vehicle_spawn_request_init(&r);
  r.vehicle_type = vehicle_info_find("demo_flyer");
  r.position = at;
  r.flags = VEHICLE_SPAWN_EXACT;
  if (vehicle_spawn_request_run(&r) != 0) return nullptr;
  ++g_demo.notes[NOTE_FLYERS];
  return vehicle_from_handle(r.vehicle);
}

void rings() {
  auto* type = const_cast<vehicle_info*>(vehicle_info_find("demo_flyer"));
  if (!type) return;
  const float radius = type->spawn_radius;
  type->spawn_radius = FLYER_REACH;
  const vector3 at = ground(FLYERS_AT) + vector3{0.0f, 40.0f, 0.0f};
  for (const vector3& d : {vector3{0, 0, 1}, vector3{1, 0, 0}, vector3{0, 0, -1}, vector3{-1, 0, 0}})
    flyer_at(at + d * BLOCKER_OUT);
  vehicle* flyer = flyer_at(at);
  if (flyer) {
    // Every ring point i x 10 + 2r (50 to 120 m) lies within 40 m of a blocker.
    int free_points = 0;
    for (int ring = 1; ring <= FLYER_RELOCATE_RINGS; ++ring)
      for (const vector3& d : {vector3{0, 0, 1}, vector3{1, 0, 0}, vector3{0, 0, -1}, vector3{-1, 0, 0}}) {
        const vector3 point = at + d * (static_cast<float>(ring) * 10.0f + 2.0f * FLYER_REACH);
        bool taken = false;
        world& w = world_main();
        const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
        for (int i = 0; i < list.count; ++i) {
          const object* o = w.objects[list.items[i]];
          taken = taken || (o && o != flyer && vector3_distance_squared(o->position, point) < 40.0f * 40.0f);
        }
        free_points += !taken;
      }
    g_demo.notes[NOTE_RING_FREE] = free_points;
    const vector3 before = flyer->position;
    flyer_relocate(flyer);
    const vector3 d = flyer->position - before;
    g_demo.notes[NOTE_ROSE] = std::fabs(d.y - 10.0f) < 0.01f;
    g_demo.notes[NOTE_ROSE_ONLY] = std::fabs(d.x) < 0.01f && std::fabs(d.z) < 0.01f;
  }
  type->spawn_radius = radius;
}

void observe(float) {
  if (static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]) != ASK) return;
  floors();
  rings();
}

class spawn_placement_demo : public demo_game {};

TEST_F(spawn_placement_demo, a_low_floor_lifts_the_spot_a_ledge_refuses_it_and_a_ringed_flyer_rises) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PIECE], 1) << "the demo has a building piece with a body";
  EXPECT_EQ(r.notes[NOTE_BARE], 1) << "the bare ground is free";
  EXPECT_EQ(r.notes[NOTE_BARE_Y], 1);
  EXPECT_EQ(r.notes[NOTE_FLOOR], 1) << "a floor 0.3 m up is stepped onto";
  EXPECT_EQ(r.notes[NOTE_FLOOR_RISE], 30) << "the spot stands on the floor (cm)";
  EXPECT_EQ(r.notes[NOTE_LEDGE], 0) << "a ledge 0.5 m up refuses the spot";
  EXPECT_EQ(r.notes[NOTE_FLYERS], 5);
  EXPECT_EQ(r.notes[NOTE_RING_FREE], 0) << "the four flyers take every ring point";
  EXPECT_EQ(r.notes[NOTE_ROSE], 1) << "after 8 rings the flyer rises 10 m";
  EXPECT_EQ(r.notes[NOTE_ROSE_ONLY], 1);
}

}  // namespace
