/*
 * Provides the fixture that ambient vehicle tests build their scenes on. Its minimal vehicle class
 * comes from a fixed pool, gets a type id on first use and sends its virtual calls to the base
 * object, so cars go through the ordinary object_create path without any vehicle set-up. The cars
 * made by car() share one info record and one interaction record held by the fixture, so changing
 * either affects every such car in the test. SetUp registers the class and empties the status
 * records and navpoint regions before a test places anything; occupants are then linked by hand
 * with seat().
 */
#pragma once
// A bed for the scenes of car life: ambient pedestrians with AI records, the local player, and
// automobiles that are plain vehicle objects (type 3, the automobile subtype, no model or physics)
// whose seats, rows and driving records the tests set. The director and its timers start clean.

#include <gtest/gtest.h>

#include <vector>

#include "ai/civilian/ambient_vehicle_director.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/population/navpoint_regions.h"
#include "ai/vehicle_use_rules.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/population/pedestrian_navpoint.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "world/ambient_population.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"

namespace ambient_vehicle_testing {

using awareness_testing::advance_ms;

// The overrides name object:: explicitly, which bypasses whatever vehicle does in them. The
// vehicle fields are therefore not filled at creation, and car() has to set the info record, hit
// points and interaction owner afterwards.
class bare_automobile : public vehicle {
 public:
  const char* get_class_name() override { return "test_bare_automobile"; }
  void release() override;
  bool serialize_prop_block(prop_block* block, bool read) override { return object::serialize_prop_block(block, read); }
  bool stream_in_out(bool in) override { return object::stream_in_out(in); }
  void detach_all() override { object::detach_all(); }
  void on_destroy() override { object::on_destroy(); }
  void set_transform(const vector3& p, const matrix33& o, bool move_body) override {
    object::set_transform(p, o, move_body);
  }
  void get_world_bbox(vector3* min, vector3* max) override { object::get_world_bbox(min, max); }
  void get_local_bbox(vector3* min, vector3* max) override { object::get_local_bbox(min, max); }
};

// The pool is built on the first call, and because the function is inline, the test files that
// include this header share one instance. The 32 is repeated as the last argument of the
// registration below, so change both together.
inline object_class_pool<bare_automobile, 32>& bare_automobile_pool() {
  static object_class_pool<bare_automobile, 32> pool("test bare automobiles");
  return pool;
}
inline void bare_automobile::release() { bare_automobile_pool().give_back(this); }

// The static initialiser runs once, so a second call returns the same id without registering
// again. A refused registration yields 0, which SetUp turns into a failed test.
inline uint32_t bare_automobile_class() {
  static uint32_t id = 0;
  static const bool registered = object_type_registry_register(
      &id, "test_bare_automobile", [] { return static_cast<object*>(bare_automobile_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_TYPE_VEHICLE;
        *subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
      },
      [] { return 0; }, [] { return "test_bare_automobile"; }, 0, 32);
  return registered ? id : 0;
}

class ambient_vehicle_bed : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    // A failed ASSERT leaves SetUp at once and the test body does not run, so later code may rely
    // on a valid class id.
    ASSERT_NE(bare_automobile_class(), 0u) << thread_scratch_text();
    ai_vehicle_status_clear();
    navpoint_regions_clear();
    // Seat keys 0 to 7 are usable: key 0 is the driver, which leaves 7 places for others.
    seats_.seat_count = 8;
    // The record points at another member of the fixture, and the cars point at the record. Both
    // live until the fixture is destroyed, which is after TearDown.
    info_.vehicle_interaction = &seats_;
    info_.default_team = 2;
    info_.max_hitpoints = 1000;
    info_.name = "test_sedan";
    road_network_wiring_install_hooks();
    path_roads_world_load();
    ambient_vehicle_director_reset();
  }
  void TearDown() override {
    ai_vehicle_status_clear();
    navpoint_regions_clear();
    awareness_test::TearDown();
  }
  // An ambient pedestrian facing +z.
  npc* pedestrian(vector3 offset) {
    npc* n = thinker(offset, "guard");
    if (n) n->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
    return n;
  }
  // The position travels in the property block because creation reads it from there. With traffic
  // set, the car also gets a status record marked as ambient traffic.
  vehicle* car(vector3 offset, bool traffic = false) {
    prop_block block;
    const vector3 p = origin_ + offset;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(object_create(w_, bare_automobile_class(), &block, zone_, OBJECT_HANDLE_NONE));
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and null is returned on the next line.
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    v->info = &info_;
    v->hit_points = 1000;
    v->interaction.owner = v;
    if (traffic) ai_vehicle_status_take(v->handle)->ambient_traffic = true;
    return v;
  }
  // Seats the human: the seat key's occupant, the occupancy slot, the driver for seat 0.
  static void seat(vehicle* v, human* h, int key) {
    v->seat_occupants[key] = h->handle;
    // The first slot without a human is taken, and the break keeps one call from filling several.
    // The count goes up only when a slot was found, so seat each human once and no more humans
    // than there are slots.
    for (vehicle_occupant& o : v->interaction.occupants) {
      if (o.human != OBJECT_HANDLE_NONE) continue;
      o.human = h->handle;
      o.role = OCCUPANT_SEATED;
      o.seat = key;
      ++v->interaction.occupant_count;
      break;
    }
    h->vehicle_handle = v->handle;
    h->movement_state = HUMAN_ACTION_STATE_DRIVING;
    if (key == 0) v->driver_handle = h->handle;
  }
  // An unparented pedestrian navpoint (the population's network).
  object_handle pedestrian_navpoint(vector3 offset) {
    object* o = pedestrian_network_make(w_, zone_, origin_ + offset, origin_);
    return o ? o->handle : OBJECT_HANDLE_NONE;
  }
  // The task is read without a null check, so the pedestrian must be one that has a task.
  static int32_t role(npc* n) { return ambient_vehicle_task_of(n)->role; }
  // A road along x at the bed's height through the given x offsets.
  object_path_road* road_along_x(const std::vector<float>& xs, float z = 0.0f) {
    prop_block block;
    const vector3 first = origin_ + vector3{xs.empty() ? 0.0f : xs[0], 0.0f, z};
    const float xyz[3] = {first.x, first.y, first.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    std::vector<road_node_spec> nodes;
    // With x offsets {0, 10} the nodes lie at the bed's origin and 10 m along +x, in the order
    // given. An empty list leaves the object at offset 0 without nodes.
    for (float x : xs) nodes.push_back({origin_ + vector3{x, 0.0f, z}, {3.0f, 0.0f, 0.0f}, 4.0f});
    std::vector<uint8_t> layout, data;
    road_buffers(nodes, {}, &layout, &data);
    add_buffer(&block, pk_path_road_struct, layout);
    add_buffer(&block, pk_path_road_data, data);
    object* o = object_create(w_, object_type_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return path_road_from_object(o);
  }
  navpoint* navpoint_of_kind(vector3 offset, int kind) {
    prop_block block;
    const vector3 p = origin_ + offset;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, kind));
    return navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
  }

  vehicle_info info_;
  vehicle_interaction_info seats_{};
};

}  // namespace ambient_vehicle_testing
