#pragma once
// Small scenes for the duty, squad and vehicle goals: characters with AI records in a world of one
// zone, squads with orders, bare vehicles (cars and flyers without model or physics) that the
// characters' vehicle services answer for as the game does, and stand-in building pieces and
// boxes; the goal table is built with its duty and vehicle goals installed.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ai/civilian/amb_viz_events.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/planner/goal_table.h"
#include "ai/vehicle_use_rules.h"
#include "base/xtbl.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/squad_scene.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_answers.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"

namespace goal_scene {

using damage_testing::advance_ms;
using goal_scenes::squad_scene_create;
using goal_scenes::squad_scene_definitions_load;
using goal_scenes::squad_scene_members_install;

constexpr int SCENE_PROPS = 8;

// A stand-in object of a fixed type and subtype that is no vehicle: as a building piece the goals
// read its mass.
class scene_prop : public object {
 public:
  const char* get_class_name() override { return "test_scene_prop"; }
  bool is_dead() override { return dead; }
  float get_mass() override { return mass; }
  float mass = 0.0f;
  bool dead = false;
};

template <uint8_t TYPE, uint8_t SUBTYPE>
class scene_object_of : public scene_prop {
 public:
  void release() override;
};

template <uint8_t TYPE, uint8_t SUBTYPE>
object_class_pool<scene_object_of<TYPE, SUBTYPE>, SCENE_PROPS>& scene_object_pool() {
  static object_class_pool<scene_object_of<TYPE, SUBTYPE>, SCENE_PROPS> pool("test scene objects");
  return pool;
}

template <uint8_t TYPE, uint8_t SUBTYPE>
void scene_object_of<TYPE, SUBTYPE>::release() {
  scene_object_pool<TYPE, SUBTYPE>().give_back(this);
}

template <uint8_t TYPE, uint8_t SUBTYPE>
uint32_t scene_object_class(const char* name) {
  static uint32_t id = 0;
  static const bool registered = [name] {
    return object_type_registry_register(
        &id, name, [] { return static_cast<object*>(scene_object_pool<TYPE, SUBTYPE>().take()); },
        [](uint8_t* type, uint8_t* subtype) {
          *type = TYPE;
          *subtype = SUBTYPE;
        },
        [] { return 0; }, [] { return "test_scene_prop"; }, 0, SCENE_PROPS);
  }();
  return registered ? id : 0;
}
constexpr uint8_t SCENE_TYPE_BUILDING = 2;
constexpr uint8_t SCENE_TYPE_BOUNDING_BOX = 44;
inline uint32_t scene_piece_class() { return scene_object_class<SCENE_TYPE_BUILDING, 1>("test_scene_piece"); }
inline uint32_t scene_box_class() { return scene_object_class<SCENE_TYPE_BOUNDING_BOX, 0>("test_scene_box"); }

inline scene_prop* as_scene(const object* o) { return dynamic_cast<scene_prop*>(const_cast<object*>(o)); }

// The seat kind of an occupancy slot as the vehicle records will give it: the driver at seat key 0,
// a gunner at a seat with a turret, a passenger elsewhere.
inline int scene_seat_kind(const object* o, int slot) {
  const vehicle* v = vehicle_from_object(const_cast<object*>(o));
  if (!v || slot < 0 || slot >= VEHICLE_OCCUPANTS_MAX) return 0;
  const vehicle_occupant& occupant = v->interaction.occupants[slot];
  if (occupant.human == OBJECT_HANDLE_NONE || occupant.seat < 0) return 0;
  if (occupant.seat == 0) return AI_SEAT_KIND_DRIVER;
  return vehicle_get_turret(v, occupant.seat) ? AI_SEAT_KIND_GUNNER : AI_SEAT_KIND_PASSENGER;
}

// The game's answers over the real vehicles, and the seat kinds above.
inline void scene_vehicle_services_install() {
  character_vehicle_services& vs = character_vehicle_services_get();
  vs.vehicle_seat_count = [](object* o) { return vehicle_get_seat_count(vehicle_from_object(o)); };
  vs.vehicle_get_occupant = vehicle_answer_occupant;
  vs.vehicle_get_driver = vehicle_answer_driver;
  vs.vehicle_get_seat_index = vehicle_answer_seat_index;
  vs.vehicle_seat_kind = scene_seat_kind;
  vs.vehicle_velocity = [](object* o) {
    const vehicle* v = vehicle_from_object(o);
    return v ? v->linear_velocity : vector3{};
  };
  vs.vehicle_object_team = vehicle_answer_object_team;
}

class goal_scene_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    // The classes are known before the world is made, so that its type and subtype lists take
    // their objects even in the first test of a run.
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    ASSERT_NE(bare_vehicle_testing::bare_flyer_class(), 0u) << thread_scratch_text();
    ASSERT_NE(scene_piece_class(), 0u) << thread_scratch_text();
    ASSERT_NE(scene_box_class(), 0u) << thread_scratch_text();
    awareness_test::SetUp();
    scene_vehicle_services_install();
    squad_scene_members_install();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(ai_duty_goals_install());
    ASSERT_TRUE(ai_vehicle_goals_install());
    ai_vehicle_status_clear();
    ai_convoy_status_clear();
    amb_viz_clear();
    squad_scene_definitions_load();
    seats_.seat_count = 4;
    for (vehicle_info* info : {&car_info_, &hostile_info_}) {
      info->vehicle_interaction = &seats_;
      info->max_hitpoints = 1000;
      info->abandon_hitpoints = -1;
    }
    car_info_.default_team = -1;
    hostile_info_.default_team = TEAM_KORID;
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    ai_goal_hooks_clear();
    ai_goal_table_release();
    ai_vehicle_status_clear();
    ai_convoy_status_clear();
    amb_viz_clear();
    squad_tables_clear();
    squad_object_hooks_reset();
    activity_services_reset();
    awareness_test::TearDown();
  }

  // A character of the team with its AI record, `offset` from the scene's origin, facing +z.
  npc* guy(vector3 offset = {}, int team = 1) {
    npc* n = thinker(offset);
    if (n) n->team = team;
    return n;
  }
  vector3 at(vector3 offset) const { return origin_ + offset; }

  // A squad of the two-member definition with orders of the kind, the target and the position
  // (offset from the origin); the members join in order (the first leads).
  object_squad* squad(int kind, std::initializer_list<npc*> members, object* target = nullptr, vector3 position = {}) {
    return squad_scene_create(w_, zone_, at(position), kind, members, target, &orders_);
  }

  scene_prop* scene_object(uint32_t class_id, vector3 offset) {
    prop_block block;
    const vector3 p = at(offset);
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* o = object_create(w_, class_id, &block, zone_, OBJECT_HANDLE_NONE);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return as_scene(o);
  }
  // A bare car (or flyer) of four seats and no team, facing +z.
  ::vehicle* vehicle(vector3 offset = {}, bool flyer = false) {
    return bare_vehicle_testing::bare_car_create(w_, zone_, at(offset), &car_info_, flyer);
  }
  // The vehicle's row becomes of team 0 (hostile to the scene's team 1).
  void make_hostile(::vehicle* v) { v->info = &hostile_info_; }
  // Puts the human into the seat key, riding (action state 9).
  static void seat(human* h, ::vehicle* v, int seat_key) {
    bare_vehicle_testing::bare_car_seat(v, h, seat_key);
    v->seat_occupants[seat_key] = h->handle;
    h->vehicle_seat_key = seat_key;
  }

  // The goal's rating through the goal table.
  static int rate(npc* n, const char* class_name, const ai_world_state& current = {}) {
    const int i = ai_goal_row_find(class_name);
    return i >= 0 && i < ai_goals().count ? ai_goals().goals[i]->evaluate(n, current) : -1000;
  }
  static bool before(npc* n, const char* class_name, ai_goal_context* out) {
    const int i = ai_goal_row_find(class_name);
    if (i < 0 || i >= ai_goals().count) return false;
    *out = ai_goal_context_init(ai_goals().goals[i]);
    return ai_goals().goals[i]->before_planning(*out, n);
  }

  std::vector<int32_t> orders_;
  vehicle_interaction_info seats_;
  vehicle_info car_info_;
  vehicle_info hostile_info_;
};

}  // namespace goal_scene
