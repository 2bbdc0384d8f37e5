// Which of the demo car's lights shine: its head light group and its tail glares and group at night
// while the engine runs and they face the camera; with the engine off only the tail lights while
// its driver brakes; none out of view until it is back in view; a shot-out light stays dark.
#include <gtest/gtest.h>

#include <vector>

#include "render/resources/deformable_mesh_instance.h"
#include "render/scene/game_camera.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_light_switching.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "world/object_classes.h"

namespace {

struct lit_count {
  int head = 0, tail = 0;
};

class vehicle_light_switching : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    vehicle_interaction_test::SetUp();
    saved_camera_ = game_camera();
    saved_tweaks_ = g_vehicle_tweaks;
    // The clock's night rule never turns a case's night flag back.
    g_vehicle_tweaks.vehicle_headlights_max_delay = 1e9f;
  }
  void TearDown() override {
    game_camera() = saved_camera_;
    g_vehicle_tweaks = saved_tweaks_;
    vehicle_interaction_test::TearDown();
  }
  // The camera 10 m in front of the car looking back at it (facing), or behind it looking the
  // way it points (its lights face away).
  static void camera_sees(const vehicle* v, bool facing) {
    game_camera_record& c = game_camera();
    const vector3 forward = v->orientation.forward;
    c.position = v->position + forward * (facing ? 10.0f : -10.0f);
    c.orientation = v->orientation;
    if (facing) {
      c.orientation.forward = -forward;
      c.orientation.right = -v->orientation.right;
    }
  }
  static lit_count lit(const vehicle* v) {
    lit_count n;
    for (uint32_t i = 0; i < v->model.light_count; ++i) {
      const vehicle_light& l = v->model.lights[i];
      if (!(l.flags & VEHICLE_LIGHT_LIT)) continue;
      n.head += l.kind == VEHICLE_LIGHT_HEAD;
      n.tail += l.kind == VEHICLE_LIGHT_TAIL;
    }
    return n;
  }
  game_camera_record saved_camera_;
  vehicle_tweak_values saved_tweaks_;
};

TEST_F(vehicle_light_switching, night_lights_follow_the_engine_the_brakes_the_view_and_the_facing) {
  automobile* car = automobile_from_object(this->car());
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(car->model_present);
  // A driver in a parked car holds its brakes: only the braking case has one.
  object* driver = create("npc", {3.0f, 0.0f, 3.0f}, zone_);
  ASSERT_NE(driver, nullptr);
  struct light_case {
    const char* what;
    bool night, running, braking, in_view, facing;
    int head, tail;  // lit head lights; lit tail lights (the two glares and the group)
  } const cases[] = {
      {"night, running, facing the camera", true, true, false, true, true, 1, 3},
      {"day, running", false, true, false, true, true, 0, 0},
      {"night, engine off", true, false, false, true, true, 0, 0},
      {"night, engine off, braking: only the tail lights", true, false, true, true, true, 0, 3},
      {"night, running, facing away", true, true, false, true, false, 0, 0},
      {"night, running, out of view", true, true, false, false, true, 0, 0},
      {"night, running, back in view", true, true, false, true, true, 1, 3},
  };
  for (const light_case& c : cases) {
    car->veh_flags = c.night ? car->veh_flags | VEH_F_HEADLIGHTS_ON : car->veh_flags & ~VEH_F_HEADLIGHTS_ON;
    car->veh_flags = c.running ? car->veh_flags | VEH_F_ENGINE_RUNNING : car->veh_flags & ~VEH_F_ENGINE_RUNNING;
    car->driver_handle = c.braking ? driver->handle : OBJECT_HANDLE_NONE;
    car->brake_light_time = timestamp{};
    if (c.braking) timestamp_set(car->brake_light_time, 1000);
    car->visible = c.in_view;
    camera_sees(car, c.facing);
    vehicle_lights_update(car);
    const lit_count n = lit(car);
    EXPECT_EQ(n.head, c.head) << c.what;
    EXPECT_EQ(n.tail, c.tail) << c.what;
  }
}

TEST_F(vehicle_light_switching, a_shot_out_light_goes_dark_and_never_lights_again) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  v->visible = true;
  v->veh_flags |= VEH_F_HEADLIGHTS_ON | VEH_F_ENGINE_RUNNING;
  camera_sees(v, true);
  vehicle_lights_update(v);
  vehicle_light* head = nullptr;
  for (uint32_t i = 0; i < v->model.light_count; ++i)
    if (v->model.lights[i].kind == VEHICLE_LIGHT_HEAD) head = &v->model.lights[i];
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(head->flags & VEHICLE_LIGHT_LIT);
  head->flags |= VEHICLE_LIGHT_BROKEN;
  for (int frame = 0; frame < 3; ++frame) {
    vehicle_lights_update(v);
    EXPECT_FALSE(head->flags & VEHICLE_LIGHT_LIT) << frame;
    EXPECT_TRUE(head->flags & VEHICLE_LIGHT_DISABLED) << frame;
  }
  EXPECT_EQ(lit(v).tail, 3) << "the other lights stay lit";
}

// The render synchronisation draws each light mesh by its state: the on entry while lit, the off
// entry while dark, neither once shot out; the car's other entries keep their bits.
TEST_F(vehicle_light_switching, the_drawn_light_meshes_show_the_entry_of_their_state) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  rl_deformable_mesh_instance* instance = v->model.mesh_instance;
  ASSERT_NE(instance, nullptr);
  std::vector<vehicle_light*> meshes;
  for (uint32_t i = 0; i < v->model.light_count; ++i)
    if (v->model.lights[i].group) meshes.push_back(&v->model.lights[i]);
  ASSERT_GE(meshes.size(), 2u) << "the head and tail light groups";
  auto shown = [&](int32_t entry) { return (instance->parts[entry].flags & RL_PART_SHOWN) != 0; };
  const int32_t body_entry = v->model.parts[0].instance_entry;
  const bool body_shown = body_entry >= 0 && shown(body_entry);
  struct state_case {
    const char* what;
    uint8_t flags;
    bool on, off;
  } const cases[] = {
      {"dark", 0, false, true},
      {"lit", VEHICLE_LIGHT_LIT, true, false},
      {"lit, then shot out", VEHICLE_LIGHT_LIT | VEHICLE_LIGHT_BROKEN, false, false},
      {"dark again after a repair", 0, false, true},
  };
  for (const state_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (vehicle_light* l : meshes) l->flags = c.flags;
    vehicle_render_sync(v);
    for (const vehicle_light* l : meshes) {
      ASSERT_GE(l->on_entry, 0);
      ASSERT_GE(l->off_entry, 0);
      EXPECT_EQ(shown(l->on_entry), c.on) << l->kind;
      EXPECT_EQ(shown(l->off_entry), c.off) << l->kind;
    }
    if (body_entry >= 0) {
      EXPECT_EQ(shown(body_entry), body_shown);
    }
  }
}

}  // namespace
