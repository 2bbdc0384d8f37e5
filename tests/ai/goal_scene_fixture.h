#pragma once
// Small scenes for the duty, squad and vehicle goals: characters with AI records in a world of one
// zone, squads with orders, and stand-in vehicles (an automobile and a flyer class) whose seats,
// class, velocity and team the characters' vehicle services read; the goal table is built with its
// duty and vehicle goals installed.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ai/ai_activity_services.h"
#include "ai/civilian/amb_viz_events.h"
#include "ai/duty_goals.h"
#include "ai/duty_services.h"
#include "ai/goal_table.h"
#include "ai/vehicle_goals.h"
#include "ai/vehicle_use_rules.h"
#include "base/xtbl.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/squad_scene.h"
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

constexpr int SCENE_SEATS = 8;
constexpr int SCENE_VEHICLES = 8;

// A stand-in object of a fixed type and subtype; as a vehicle the goals read its seats (occupant
// handles and kinds), class, velocity and team; as a building piece its mass.
class scene_vehicle : public object {
 public:
  const char* get_class_name() override { return "test_scene_vehicle"; }
  bool is_dead() override { return dead; }
  float get_mass() override { return mass; }
  float mass = 0.0f;
  object_handle seats[SCENE_SEATS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                      OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int kinds[SCENE_SEATS] = {AI_SEAT_KIND_DRIVER, AI_SEAT_KIND_PASSENGER, AI_SEAT_KIND_PASSENGER, AI_SEAT_KIND_GUNNER};
  int seat_count = 4;
  int vehicle_class = 0;
  vector3 velocity;
  int team = -1;
  bool dead = false;
};

template <uint8_t TYPE, uint8_t SUBTYPE>
class scene_object_of : public scene_vehicle {
 public:
  void release() override;
};

template <uint8_t TYPE, uint8_t SUBTYPE>
object_class_pool<scene_object_of<TYPE, SUBTYPE>, SCENE_VEHICLES>& scene_object_pool() {
  static object_class_pool<scene_object_of<TYPE, SUBTYPE>, SCENE_VEHICLES> pool("test scene objects");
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
        [] { return 0; }, [] { return "test_scene_vehicle"; }, 0, SCENE_VEHICLES);
  }();
  return registered ? id : 0;
}
constexpr uint8_t SCENE_TYPE_BUILDING = 2;
constexpr uint8_t SCENE_TYPE_BOUNDING_BOX = 44;
inline uint32_t scene_car_class() {
  return scene_object_class<OBJECT_TYPE_VEHICLE, VEHICLE_SUBTYPE_AUTOMOBILE>("test_scene_car");
}
inline uint32_t scene_flyer_class() {
  return scene_object_class<OBJECT_TYPE_VEHICLE, VEHICLE_SUBTYPE_FLYER>("test_scene_flyer");
}
inline uint32_t scene_piece_class() { return scene_object_class<SCENE_TYPE_BUILDING, 1>("test_scene_piece"); }
inline uint32_t scene_box_class() { return scene_object_class<SCENE_TYPE_BOUNDING_BOX, 0>("test_scene_box"); }

inline scene_vehicle* as_scene(const object* o) { return dynamic_cast<scene_vehicle*>(const_cast<object*>(o)); }

inline void scene_vehicle_services_install() {
  character_vehicle_services& vs = character_vehicle_services_get();
  vs.vehicle_seat_count = [](object* v) { return as_scene(v) ? as_scene(v)->seat_count : 0; };
  vs.vehicle_get_occupant = [](const object* v, int seat) -> human* {
    const scene_vehicle* s = as_scene(v);
    return s && seat >= 0 && seat < SCENE_SEATS ? human_from_handle(s->seats[seat]) : nullptr;
  };
  vs.vehicle_get_driver = [](const object* v) -> human* {
    return as_scene(v) ? human_from_handle(as_scene(v)->seats[0]) : nullptr;
  };
  vs.vehicle_get_seat_index = [](const object* v, const human* h) {
    const scene_vehicle* s = as_scene(v);
    for (int i = 0; s && h && i < SCENE_SEATS; ++i)
      if (s->seats[i] == h->handle) return i;
    return -1;
  };
  vs.vehicle_seat_kind = [](const object* v, int seat) {
    return as_scene(v) && seat >= 0 && seat < SCENE_SEATS ? as_scene(v)->kinds[seat] : 0;
  };
  vs.vehicle_class = [](object* v) { return as_scene(v) ? as_scene(v)->vehicle_class : 0; };
  vs.vehicle_velocity = [](object* v) { return as_scene(v) ? as_scene(v)->velocity : vector3{}; };
  vs.vehicle_object_team = [](const object* v) { return as_scene(v) ? as_scene(v)->team : -1; };
}

class goal_scene_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    // The classes are known before the world is made, so that its type and subtype lists take
    // their objects even in the first test of a run.
    ASSERT_NE(scene_car_class(), 0u) << thread_scratch_text();
    ASSERT_NE(scene_flyer_class(), 0u) << thread_scratch_text();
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
    ai_activity_services_reset();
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

  scene_vehicle* scene_object(uint32_t class_id, vector3 offset) {
    prop_block block;
    const vector3 p = at(offset);
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* o = object_create(w_, class_id, &block, zone_, OBJECT_HANDLE_NONE);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return as_scene(o);
  }
  scene_vehicle* vehicle(vector3 offset = {}, bool flyer = false) {
    return scene_object(flyer ? scene_flyer_class() : scene_car_class(), offset);
  }
  // Puts the human into the seat, riding (action state 9).
  static void seat(human* h, scene_vehicle* v, int index) {
    v->seats[index] = h->handle;
    h->vehicle_handle = v->handle;
    h->movement_state = HUMAN_ACTION_STATE_DRIVING;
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
};

}  // namespace goal_scene
