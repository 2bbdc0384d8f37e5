#pragma once
// Characters with AI records beside bare vehicles (no model or physics) and the real knowledge
// base with the built rows, for the vehicle actions' tests: a car of four seats, characters seated
// in its occupancy slots by hand, and a flat navigation grid under the scene.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_use_rules.h"
#include "base/message.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "weapons/turret.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace vehicle_scene {

using awareness_testing::advance_ms;

// Puts the human into an occupancy slot of the vehicle: seated in the seat (or in another state
// aiming at it).
inline void seat_human(vehicle* v, human* h, int seat_key, int role = OCCUPANT_SEATED) {
  for (vehicle_occupant& o : v->interaction.occupants) {
    if (o.human != OBJECT_HANDLE_NONE) continue;
    o.human = h->handle;
    o.role = role;
    o.seat = role == OCCUPANT_SEATED ? seat_key : -1;
    o.claimed_seat = seat_key;
    ++v->interaction.occupant_count;
    break;
  }
  h->vehicle_handle = v->handle;
  h->vehicle_seat_key = seat_key;
  if (role == OCCUPANT_SEATED) {
    h->movement_state = HUMAN_ACTION_STATE_DRIVING;
    v->seat_occupants[seat_key] = h->handle;
    if (seat_key == 0) v->driver_handle = h->handle;
  }
}

// A bare car of four seats, 1000 hit points and no team whose turret hangs at one seat (the turret
// flagged as on the vehicle, the car its parent); `make` answers the car, null when it cannot be made.
struct turret_car {
  vehicle_info info;
  vehicle_interaction_info seats{};
  vehicle_mount_info mount;
  vehicle* v = nullptr;
  turret* gun = nullptr;
  vehicle* make(world* w, world_zone* zone, const vector3& at, turret* t, int seat) {
    seats.seat_count = 4;
    info.vehicle_interaction = &seats;
    info.default_team = -1;
    info.max_hitpoints = 1000;
    info.abandon_hitpoints = -1;
    v = t ? bare_vehicle_testing::bare_car_create(w, zone, at, &info) : nullptr;
    if (!v) return nullptr;
    gun = t;
    v->interaction.owner = v;
    mount.seat = seat;
    v->attachments[0].mount = &mount;
    v->attachments[0].turret = t->handle;
    v->attachment_count = 1;
    t->flags |= TURRET_F_ON_VEHICLE;
    t->parent_handle = v->handle;
    return v;
  }
  // The car goes; the turret stays, no longer its child.
  void destroy(world* w) {
    if (gun) gun->parent_handle = OBJECT_HANDLE_NONE;
    if (v) object_destroy(v, w, false);
    v = nullptr;
    gun = nullptr;
  }
};

class vehicle_scene_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    ai_vehicle_status_clear();
    seats_.seat_count = 4;
    info_.vehicle_interaction = &seats_;
    info_.default_team = -1;  // nobody's: no team is unfriendly to it
    info_.max_hitpoints = 1000;
    info_.abandon_hitpoints = -1;
    ASSERT_EQ(ai_actions().count, 0);
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    ai_plan_step_pool_init();
  }
  void TearDown() override {
    for (npc* n : planned_)
      if (n->ai_info) ai_plan_clear(&n->ai_info->planner);
    ai_goal_hooks_clear();
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    ai_goal_table_release();
    ai_plan_step_pool_init();
    ai_vehicle_status_clear();
    awareness_test::TearDown();
  }
  vehicle* car(vector3 offset = {3.0f, 0.0f, 0.0f}) {
    prop_block block;
    const vector3 p = origin_ + offset;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(
        object_create(w_, bare_vehicle_testing::bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    v->info = &info_;
    v->hit_points = 1000;
    v->interaction.owner = v;
    return v;
  }
  static void seat(vehicle* v, human* h, int seat_key, int role = OCCUPANT_SEATED) { seat_human(v, h, seat_key, role); }
  // A character whose plan the test builds (cleared at the end).
  npc* planner_owner(vector3 offset = {}) {
    npc* n = thinker(offset);
    if (n) planned_.push_back(n);
    return n;
  }
  // A road through the nodes in the scene's zone (the road searches must be installed).
  object_path_road* road(const std::vector<road_node_spec>& nodes,
                         const std::vector<road_junction_spec>& junctions = {}) {
    prop_block block;
    const float xyz[3] = {nodes[0].position.x, nodes[0].position.y, nodes[0].position.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    std::vector<uint8_t> layout, data;
    road_buffers(nodes, junctions, &layout, &data);
    add_buffer(&block, pk_path_road_struct, layout);
    add_buffer(&block, pk_path_road_data, data);
    object* o = object_create(w_, object_type_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return path_road_from_object(o);
  }
  vehicle_info info_;
  vehicle_interaction_info seats_{};
  std::vector<npc*> planned_;
};

// The same scene over a flat square of vehicle and foot cells 150 m each way about the origin.
class vehicle_mesh_scene : public vehicle_scene_test {
 protected:
  void SetUp() override {
    vehicle_scene_test::SetUp();
    mesh_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 150.0f, origin_.z - 150.0f, origin_.x + 150.0f, origin_.z + 150.0f, 10.0f, origin_.y});
  }
  void TearDown() override {
    mesh_.reset();
    vehicle_scene_test::TearDown();
  }
  std::unique_ptr<nav_test_zone> mesh_;
};

// Who sits where, from the cars' occupancy slots, as the game answers it (reset by
// character_vehicle_services_reset).
inline void seats_answered_by_the_game() {
  character_vehicle_services& seats = character_vehicle_services_get();
  seats.vehicle_get_seat_index = vehicle_answer_seat_index;
  seats.vehicle_get_occupant = vehicle_answer_occupant;
  seats.vehicle_get_driver = vehicle_answer_driver;
}

}  // namespace vehicle_scene
