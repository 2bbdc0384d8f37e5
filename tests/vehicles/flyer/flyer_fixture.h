#pragma once
// The demo flyer's row (content/vehicles.xtbl) and mesh (content/vehicles/demo_flyer.txt) as
// "test_flyer" on "testflyer", over a wide fixed ground whose top is at y = 0, with the demo tweak
// table's flyer values, and frames that step the vehicles, the physics world and the game clock as
// the game does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/flyer/flight_model.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "world/world_zone.h"

constexpr float FLYER_TEST_FRAME = 1.0f / 30.0f;

// The demo flyer's row renamed, on the mesh "testflyer".
inline std::string flyer_fixture_row(const std::string& name) {
  const std::string text = vehicle_content_text("vehicles.xtbl");
  const size_t named = text.find("<Name>demo_flyer</Name>");
  const size_t start = text.rfind("<Vehicle>", named) + 9;
  std::string body = text.substr(start, text.find("</Vehicle>", named) - start);
  body = vehicle_text_replace(body, "Name", "<Name>" + name + "</Name>");
  body = vehicle_text_replace(body, "Mesh_Name", "<Mesh_Name><Filename>testflyer.cmesh</Filename></Mesh_Name>");
  return "<Vehicle>" + body + "</Vehicle>";
}

class flyer_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    vehicle_world_test::SetUp();
    load_tables(vehicle_fixture_row("test_car") + flyer_fixture_row("test_flyer"));
    vehicle_table_records()[vehicle_info_index_by_name("test_flyer")].stream_container = container();
    ASSERT_TRUE(load_mesh("testflyer", vehicle_content_text("vehicles/demo_flyer.txt")));
    ground_ = add_ground(600.0f);
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    for (world_zone*& cell : w_->zone_table)
      if (!cell) {
        cell = zone_;
        filled_cells_.push_back(&cell);
      }
    saved_tweaks_ = g_vehicle_tweaks;
    // The demo tweak table's values, but no idle drift or gusts unless a case asks for them.
    g_vehicle_tweaks.flyer_default_max_vel_mag = 30.0f;
    g_vehicle_tweaks.flyer_default_urgency = 1.0f;
    g_vehicle_tweaks.flyer_min_lookat_vel_sq = 1.0f;
    g_vehicle_tweaks.flyer_damage_force_scalar = 1.0f;
    g_vehicle_tweaks.flyer_damage_force_speed_scalar = 0.5f;
    g_vehicle_tweaks.flyer_damage_force_speed_mark = 20.0f;
    g_vehicle_tweaks.flyer_wind_force_scalar = 0.0f;
    g_vehicle_tweaks.flyer_hover_noise_length = 0.0f;
    game_clock_advance(33333, 33333);
  }
  void TearDown() override {
    g_vehicle_tweaks = saved_tweaks_;
    for (world_zone** cell : filled_cells_) *cell = nullptr;
    filled_cells_.clear();
    vehicle_world_test::TearDown();
    physkit_rigid_body_release(ground_);
    physics_entity_remove_flush();
    physics_phantom_remove_flush();
  }

  // The test flyer streamed in at the place (its ground is at y = 0); null with a failure when it
  // did not build.
  flyer* make_flyer(const vector3& at) {
    flyer* f = flyer_from_object(make("flyer", "test_flyer", at));
    EXPECT_NE(f, nullptr) << message();
    if (!f) return nullptr;
    stream_in(f);
    EXPECT_TRUE(f->model_present) << message();
    EXPECT_NE(f->control_action, nullptr) << message();
    return f->model_present && f->control_action ? f : nullptr;
  }

  // One frame: the vehicles before the physics step, the step, the vehicles after it, the clock.
  static void frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      vehicles_pre_physics_pass(FLYER_TEST_FRAME);
      physics_world_step();
      vehicles_post_physics_pass(FLYER_TEST_FRAME);
      game_clock_advance(33333, 33333);
    }
  }
  static int frames_of(float seconds) { return static_cast<int>(seconds / FLYER_TEST_FRAME + 0.5f); }

  static vector3 velocity(const flyer* f) { return physkit_body_get_linear_velocity(f->body); }

  body_handle ground_ = BODY_NONE;
  std::vector<world_zone**> filled_cells_;
  vehicle_tweak_values saved_tweaks_;
};
