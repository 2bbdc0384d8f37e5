// Part damage under a driven clock: breaking by hit kind and impulse, wheels and walkers that keep
// their parts, the deferred queue while the world steps, doors that swing free, glass children
// shattering, the debris pieces' shapes and lifetimes.

#include <gtest/gtest.h>

#include <string>

#include "render/scene/render_world.h"

#include "base/clock.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_shape.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_part_damage.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"

namespace {

// Starts every test with the clock and the break counts reset. Tests hit parts through hit_to_zero
// and then read the part's flags, its hit points and the debris piece it left; the ones about
// lifetimes move the clock by hand and run the debris pass themselves.
class vehicle_part_damage : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    vehicle_interaction_test::SetUp();
    game_clock_reset();
    vehicle_part_counts_clear();
    // A piece holds a reference on its shape, as the game's wiring makes it.
    saved_debris_hooks_ = debris_hooks_get();
    debris_hooks_get().shape_reference = [](kit_shape* shape, bool add) {
      if (add) {
        kit_shape_add_reference(shape);
      } else {
        kit_shape_remove_reference(shape);
      }
    };
  }
  void TearDown() override {
    // A test that stops at a failed assertion may leave this set, and hits would go on being
    // queued. It is cleared first so that the flush can work off what is waiting; the flush may
    // make new debris, so the pieces are destroyed after it and the pending deletions run last.
    physics_in_step = 0;
    vehicle_part_damage_flush(nullptr, nullptr);
    debris_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
    // Put back only once the pieces are gone, so that the references they took through the test's
    // hook are dropped through the same one.
    debris_hooks_get() = saved_debris_hooks_;
    vehicle_interaction_test::TearDown();
  }
  debris_hooks saved_debris_hooks_;
  // A hit of the kind that takes the part to 0 hit points, with an impulse of the length.
  static bool hit_to_zero(vehicle* v, vehicle_part* p, int kind, float impulse_length,
                          const weapon_info* weapon = nullptr) {
    // The impulse lies along one axis, so its length is simply the given number. The amount is the
    // part's current hit points, which brings it to exactly 0. A true result does not mean that
    // the part came off: wheels return true and stay on.
    const vector3 impulse{0.0f, 0.0f, impulse_length};
    return vehicle_part_apply_damage(p, &impulse, v, nullptr, p->hit_points, kind, &p->world_position, nullptr, weapon);
  }
  static object_debris* debris_of(const vehicle_part* p) { return debris_from_object(object_from_handle(p->debris)); }
  // The car's hood broken off by a bullet: its piece, or null.
  static object_debris* broken_hood(vehicle* v) {
    // A bullet needs no impulse to break a part, so 0 is enough here.
    vehicle_part* hood = part(v, "Hood");
    return hit_to_zero(v, hood, VEHICLE_DAMAGE_BULLET, 0.0f) ? debris_of(hood) : nullptr;
  }
};

TEST_F(vehicle_part_damage, kinds_one_four_and_six_need_an_impulse_of_length_ten) {
  // The limit includes 10 itself: 9.9 leaves the bumper on and 10.0 takes it off. A bullet does it
  // with no impulse at all, and an explosion does not do it even with 50.
  struct case_row {
    int kind;
    float impulse;
    bool leaves;
  } const cases[] = {{VEHICLE_DAMAGE_VEHICLE, 9.9f, false},  {VEHICLE_DAMAGE_VEHICLE, 10.0f, true},
                     {VEHICLE_DAMAGE_BUILDING, 9.9f, false}, {VEHICLE_DAMAGE_TERRAIN, 10.0f, true},
                     {VEHICLE_DAMAGE_BULLET, 0.0f, true},    {VEHICLE_DAMAGE_EXPLOSION, 50.0f, false}};
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " impulse " << c.impulse);
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    vehicle_part* bumper = part(v, "Rear_Bumper");
    hit_to_zero(v, bumper, c.kind, c.impulse);
    EXPECT_EQ((bumper->flags & VEHICLE_PART_DETACHED) != 0, c.leaves);
    if (!c.leaves) {
      // A part that withstands the hit is kept at 1 hit point instead of 0.
      EXPECT_EQ(bumper->hit_points, 1);
    } else {
      EXPECT_NE(debris_of(bumper), nullptr);
    }
    // The next row needs a new car with its bumper still on.
    object_destroy(v, w_, false);
  }
}

TEST_F(vehicle_part_damage, wheels_and_every_part_of_a_walker_stay_on) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* wheel = part(v, "Wheel_FL");
  EXPECT_TRUE(hit_to_zero(v, wheel, VEHICLE_DAMAGE_BULLET, 0.0f));
  EXPECT_EQ(wheel->flags & VEHICLE_PART_DETACHED, 0u);
  // Only the field is changed; the object stays the automobile it was created as, so the field is
  // set back before the car is destroyed.
  v->subtype = VEHICLE_SUBTYPE_WALKER;  // the rule looks at the class only
  vehicle_part* bumper = part(v, "Rear_Bumper");
  EXPECT_TRUE(hit_to_zero(v, bumper, VEHICLE_DAMAGE_BULLET, 0.0f));
  EXPECT_EQ(bumper->flags & VEHICLE_PART_DETACHED, 0u);
  v->subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
}

TEST_F(vehicle_part_damage, hits_while_the_world_steps_wait_and_the_129th_keeps_its_part_at_one) {
  std::vector<vehicle*> cars;
  std::vector<vehicle_part*> parts;
  // One car does not have enough breakable parts, so cars are added, 6 apart, until there is one
  // part more than the queue holds. The last car may bring more than are needed; the loops below
  // stop at the 129th.
  for (int i = 0; parts.size() < VEHICLE_PART_QUEUE_SIZE + 1; ++i) {
    vehicle* v = make("automobile", "test_car", {static_cast<float>(i) * 6.0f, 0.6f, 10.0f});
    ASSERT_NE(v, nullptr);
    stream_in(v);
    cars.push_back(v);
    for (uint32_t p = 0; p < v->model.part_count; ++p)
      if (v->model.parts[p].def->damage_class < 5) parts.push_back(&v->model.parts[p]);
  }
  physics_in_step = 1;
  for (size_t i = 0; i < VEHICLE_PART_QUEUE_SIZE + 1; ++i) {
    vehicle* v = cars[0];
    // The list holds bare part pointers, so the owner is found by checking whose part array the
    // address falls into.
    for (vehicle* c : cars)
      if (parts[i] >= c->model.parts && parts[i] < c->model.parts + c->model.part_count) v = c;
    // False here means that the hit was not carried out now. The first 128 are queued, and the
    // last one finds the queue full.
    EXPECT_FALSE(hit_to_zero(v, parts[i], VEHICLE_DAMAGE_BULLET, 0.0f));
  }
  // The same part is queued once.
  EXPECT_FALSE(hit_to_zero(cars[0], parts[0], VEHICLE_DAMAGE_BULLET, 0.0f));
  physics_in_step = 0;
  EXPECT_EQ(vehicle_part_queue_count(), VEHICLE_PART_QUEUE_SIZE);
  // The part that found no place is held at 1 hit point, so it is not left on the car with 0. The
  // flush does not come back to it, as the last check shows.
  EXPECT_EQ(parts[VEHICLE_PART_QUEUE_SIZE]->hit_points, 1);
  EXPECT_EQ(parts[0]->flags & VEHICLE_PART_DETACHED, 0u);
  vehicle_part_damage_flush(nullptr, nullptr);
  EXPECT_EQ(vehicle_part_queue_count(), 0);
  // A queued part may come off whole or shatter, depending on what it is, so the two counts are
  // added.
  EXPECT_GT(vehicle_part_counts_get().detached + vehicle_part_counts_get().shattered, 0);
  EXPECT_EQ(parts[VEHICLE_PART_QUEUE_SIZE]->flags & VEHICLE_PART_DETACHED, 0u);
}

TEST_F(vehicle_part_damage, the_flush_reports_each_pair_of_vehicles_once) {
  vehicle* a = car();
  vehicle* b = make("automobile", "test_car", {8.0f, 0.6f, 0.0f});
  ASSERT_TRUE(a && b);
  stream_in(b);
  physics_in_step = 1;
  const vector3 impulse{0.0f, 0.0f, 20.0f};
  // Each car is once the victim and once the attacker. The flush treats both as the same pair and
  // reports it in the order of the first hit, so a is the vehicle and b the attacker.
  vehicle_part_apply_damage(part(a, "Hood"), &impulse, a, b, 10, VEHICLE_DAMAGE_VEHICLE, &a->position, nullptr,
                            nullptr);
  vehicle_part_apply_damage(part(b, "Hood"), &impulse, b, a, 10, VEHICLE_DAMAGE_VEHICLE, &b->position, nullptr,
                            nullptr);
  physics_in_step = 0;
  vehicle_part_break_pair pairs[VEHICLE_PART_BREAK_PAIRS];
  // Starts at a value the flush cannot mean, so a count that was not written would show.
  int count = -1;
  vehicle_part_damage_flush(pairs, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(pairs[0].v, a->handle);
  EXPECT_EQ(pairs[0].attacker, b->handle);
}

TEST_F(vehicle_part_damage, a_door_at_a_third_of_its_hit_points_swings_free_for_good) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* door = part(v, "Door_L");
  // Leaves 0.3 of the full hit points, rounded down, which is just under a third. With a maximum
  // of 100 the amount is 70 and 30 remain.
  const int32_t amount = door->max_hit_points - static_cast<int32_t>(door->max_hit_points * 0.3f);
  EXPECT_TRUE(vehicle_part_apply_damage(door, nullptr, v, nullptr, amount, VEHICLE_DAMAGE_BULLET, &door->world_position,
                                        nullptr, nullptr));
  EXPECT_NE(door->flags & VEHICLE_PART_SWINGING, 0u);
  EXPECT_NE(door->body, BODY_NONE);
  // For a swinging door this call must change nothing: losing the body would fix the door to the
  // car again.
  vehicle_part_make_static(v, door);
  EXPECT_NE(door->body, BODY_NONE) << "a swinging door never closes again";
}

TEST_F(vehicle_part_damage, breaking_a_door_shatters_its_glass_and_hides_it_in_the_vehicle) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* door = part(v, "Door_L");
  vehicle_part* glass = part(v, "Door_L_Glass");
  EXPECT_TRUE(hit_to_zero(v, door, VEHICLE_DAMAGE_BULLET, 0.0f));
  EXPECT_NE(door->flags & VEHICLE_PART_DETACHED, 0u);
  EXPECT_NE(glass->flags & VEHICLE_PART_SHATTERED, 0u);
  // The door's mark for being drawn with the vehicle is brought up to date here, so it is checked
  // after this call.
  v->update_render();
  EXPECT_EQ(door->flags & VEHICLE_PART_IN_VEHICLE_INSTANCE, 0u);
  const object_debris* piece = debris_of(door);
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(piece->info.render_instance, nullptr) << "the piece draws the door's instance";
}

TEST_F(vehicle_part_damage, debris_of_a_living_vehicle_waits_then_fades_and_a_nano_rifle_piece_lives_two_seconds) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  object_debris* piece = broken_hood(v);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->kept, 0) << "a part of a vehicle that is not destroyed is never kept";
  // The piece has two stages: lifetime first holds the random wait, and delayed_lifetime_ms keeps
  // the fade time that follows it.
  EXPECT_NE(piece->debris_flags & object_debris::DELAYED, 0);
  EXPECT_GE(timestamp_time_left(piece->lifetime), VEHICLE_DEBRIS_DELAY_MIN_MS);
  EXPECT_LE(timestamp_time_left(piece->lifetime), VEHICLE_DEBRIS_DELAY_MAX_MS);
  EXPECT_EQ(piece->delayed_lifetime_ms, VEHICLE_DEBRIS_FADE_MS);
  EXPECT_FALSE(piece->no_fade);

  weapon_info nano;
  nano.weapon_class = WEAPON_CLASS_NANO_RIFLE;
  vehicle_part* bumper = part(v, "Rear_Bumper");
  ASSERT_TRUE(hit_to_zero(v, bumper, VEHICLE_DAMAGE_BULLET, 0.0f, &nano));
  object_debris* shard = debris_of(bumper);
  ASSERT_NE(shard, nullptr);
  EXPECT_TRUE(shard->no_fade);
  // The clock has not moved since the hit, so the full time must be left, to the millisecond.
  EXPECT_EQ(timestamp_time_left(shard->lifetime), VEHICLE_DEBRIS_DISINTEGRATE_MS);
  // Under the driven clock, with both pieces in view, the nano piece goes after its 2000 ms; the
  // other stays.
  camera_view_clear();
  // The pieces may be destroyed during the loop, after which their pointers must not be used. The
  // handles can still be looked up and give null for an object that is gone.
  const object_handle shard_handle = shard->handle, piece_handle = piece->handle;
  // Runs 22 steps of 100 ms, 2200 ms in all: past the 2000 ms of the one piece and far short of
  // the other's wait.
  for (int t = 0; t <= 2100; t += 100) {
    game_clock_advance(100000, 100000);
    debris_update_pass();
  }
  const object* shard_left = object_from_handle(shard_handle);
  const object* piece_left = object_from_handle(piece_handle);
  // Destruction may only have been marked and not yet carried out, so both outcomes count as gone.
  EXPECT_TRUE(!shard_left || shard_left->is_being_destroyed());
  EXPECT_TRUE(piece_left && !piece_left->is_being_destroyed());
  camera_view_reset();
}

TEST_F(vehicle_part_damage, a_part_without_a_body_leaves_with_the_shapes_of_its_children_in_place) {
  // The demo car with a left door pane that collides.
  std::string text = vehicle_content_text("vehicles/demo_car.txt");
  const size_t pane_at = text.find("part Door_L_Glass");
  ASSERT_NE(pane_at, std::string::npos);
  // Removes the 15 characters of that line, its line break included. The search starts at the
  // pane's own entry, so an earlier part with the same setting is not changed.
  text.erase(text.find("collision none\n", pane_at), 15);
  ASSERT_TRUE(load_mesh("panecar", text));
  std::string row = vehicle_fixture_row("pane_car");
  row.replace(row.find("testcar.cmesh"), 13, "panecar.cmesh");
  load_tables(vehicle_fixture_row("test_car") + row);
  vehicle_table_records()[vehicle_info_index_by_name("pane_car")].stream_container = container();
  vehicle* v = make("automobile", "pane_car");
  ASSERT_NE(v, nullptr) << message();
  stream_in(v);
  vehicle_part* door = part(v, "Door_L");
  const vehicle_part* glass = part(v, "Door_L_Glass");
  ASSERT_GT(glass->def->shape_key_count, 0u);
  ASSERT_EQ(door->body, BODY_NONE) << "a closed door has no body of its own";
  // Calls the detachment directly, so neither hit points nor impulse play a part and only the
  // making of the piece is tested.
  vehicle_part_detach(v, door, false, 0, VEHICLE_DAMAGE_BULLET, false, false);
  const object_debris* piece = debris_of(door);
  ASSERT_NE(piece, nullptr);
  const kit_shape* shape = piece->info.shape;  // what its body is made of
  ASSERT_NE(shape, nullptr);
  // The door's own shapes come first in the list and those of the pane follow, so this count is
  // also the index of the pane's first shape.
  const int door_keys = static_cast<int>(door->def->shape_key_count);
  ASSERT_EQ(kit_shape_child_count(shape), door_keys + static_cast<int>(glass->def->shape_key_count));
  // The pane sits where it sat in the door, and both collide.
  const vector3 expected = vector3_unrotated(glass->rest_position - door->rest_position, door->rest_orientation);
  // With no offset between the two, a pane wrongly placed at the door's origin would pass the
  // comparison below.
  EXPECT_GT(vector3_length(expected), 0.01f) << "the pane is off the door's origin";
  const kit_vec3 at = kit_shape_wrapper_transform(kit_shape_list_child(shape, door_keys)).translation;
  EXPECT_LT(vector3_distance(vector3{at.x, at.y, at.z}, expected), 1e-4f);
  for (int i = 0; i < kit_shape_child_count(shape); ++i) EXPECT_TRUE(kit_shape_list_child_enabled(shape, i)) << i;
}

TEST_F(vehicle_part_damage, a_vehicle_being_removed_takes_its_waiting_debris_with_it) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  object_debris* piece = broken_hood(v);
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(piece->debris_flags & object_debris::DELAYED, 0) << "it waits 30 s at least";
  vehicle_begin_removal(v, 1000, true);
  // With the wait cancelled, the piece's lifetime becomes the 1000 ms given to the removal, so
  // both end together.
  EXPECT_EQ(piece->debris_flags & object_debris::DELAYED, 0);
  EXPECT_EQ(timestamp_time_left(piece->lifetime), 1000);
  camera_view_clear();
  const object_handle handle = piece->handle;
  // Twelve steps of 100 ms make 1200 ms, just past the 1000 ms of the removal.
  for (int t = 0; t < 12; ++t) {
    game_clock_advance(100000, 100000);
    debris_update_pass();
  }
  const object* left = object_from_handle(handle);
  EXPECT_TRUE(!left || left->is_being_destroyed()) << "gone with the vehicle's fade";
  camera_view_reset();
}

}  // namespace
