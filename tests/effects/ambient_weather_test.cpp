// The ambient weather: shelter behind a building, the flat-ground test of the ambient spawns, the dust
// settings and the camera dust.
#include "effects/ambient_weather.h"

#include <gtest/gtest.h>

#include <string>

#include "base/hash.h"
#include "base/xtbl.h"
#include "destruction/zvk_mover.h"
#include "effects/vfx/expressions.h"
#include "effects/weather.h"
#include "tests/effects/effect_fixture.h"

namespace {

// The found-objects hook reads the first g_found_count entries, so the count must not exceed the
// four slots.
object* g_found[4] = {};
int g_found_count = 0;

// Ignores the point and the radius, so a case decides by itself what is near. The result is cut to
// the caller's capacity so that the output array is not overrun.
int found_objects(const vector3&, float, object** out, int capacity) {
  const int n = g_found_count < capacity ? g_found_count : capacity;
  for (int i = 0; i < n; ++i) out[i] = g_found[i];
  return n;
}

// A ground whose height at (x, z) the case gives.
float (*g_ground)(float x, float z) = nullptr;
// g_ground must be set before this hook is called, since there is no check for null.
bool ground_height(float x, float z, float* h) {
  *h = g_ground(x, z);
  return true;
}
bool ground_material(const vector3&, uint8_t* material) {
  *material = 3;
  return true;
}

void camera_at_origin(vector3* position, matrix33* orientation) {
  *position = {};
  *orientation = matrix33{};
}

class ambient_weather_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ambient_weather_hooks_reset();
    ambient_weather_init();
    wind_reset();
    g_found_count = 0;
  }
  // Hooks, dust settings and wind are global and would otherwise reach the next case.
  void TearDown() override {
    ambient_weather_hooks_reset();
    dust_settings_reset();
    wind_reset();
  }
};

// The expected 0.04 equals (1/5) squared for a building 1 m away, and the factor is fully open at
// 5 m.
TEST_F(ambient_weather_test, a_building_mover_one_metre_away_gives_shelter_four_hundredths) {
  zvk_mover building;
  building.type = OBJECT_TYPE_MOVER;
  building.position = {1.0f, 0.0f, 0.0f};
  g_found[0] = &building;
  g_found_count = 1;
  ambient_weather_hooks& h = ambient_weather_hooks_get();
  h.collect_objects = found_objects;
  h.camera_transform = camera_at_origin;
  // Spawning is switched off, so the update has no need of the ground hooks, which this case
  // leaves unset.
  ambient_weather_record().spawns_enabled = 0;
  wind_record().wind_speed = 50.0f;
  ambient_weather_update();
  EXPECT_NEAR(ambient_weather_record().shelter, 0.04f, 1e-5f);
  // "wind_los": the wind in metres per second, sheltered.
  EXPECT_NEAR(ambient_weather_record().wind_los, 50.0f * MPH_TO_METRES_PER_SECOND * 0.04f, 1e-4f);
  // The value is also looked up by the hash of its name, the way effect expressions find it, to
  // show that the update published it.
  EXPECT_NEAR(vfx_variable_value(vfx_variable_index(name_crc("wind_los"))), ambient_weather_record().wind_los, 1e-6f);
  // Out of reach, or no building at all: open.
  EXPECT_FLOAT_EQ(ambient_shelter_factor(5.0f), 1.0f);
  // Shelter is worked out anew by each update: with no building found it returns to 1 and does not
  // keep the old value.
  g_found_count = 0;
  ambient_weather_update();
  EXPECT_FLOAT_EQ(ambient_weather_record().shelter, 1.0f);
}

// The ground is lowered only where both x and z exceed 12, so around the point at (10, 10) a
// single corner can be low.
TEST_F(ambient_weather_test, ground_with_a_drop_over_half_a_metre_at_one_corner_refuses_a_spawn) {
  ambient_weather_hooks& h = ambient_weather_hooks_get();
  h.terrain_height = ground_height;
  h.ground_material = ground_material;
  struct ground_case {
    float (*ground)(float, float);
    bool flat;
    float y;
  };
  const ground_case cases[] = {
      {[](float, float) { return 2.0f; }, true, 2.0f},
      {[](float x, float z) { return x > 12.0f && z > 12.0f ? 1.4f : 2.0f; }, false, 0.0f},  // 0.6 m drop
      {[](float x, float z) { return x > 12.0f && z > 12.0f ? 1.6f : 2.0f; }, true, 1.6f},   // 0.4 m drop
  };
  for (const ground_case& c : cases) {
    g_ground = c.ground;
    vector3 point{10.0f, 0.0f, 10.0f};
    uint8_t material = 0;
    EXPECT_EQ(ambient_spawn_ground_test(&point, &material), c.flat);
    // A refused spot leaves nothing to check. An accepted one takes the lowest height found: with
    // one corner at 1.6 and the rest at 2.0, y becomes 1.6.
    if (!c.flat) continue;
    EXPECT_FLOAT_EQ(point.y, c.y);
    EXPECT_EQ(material, 3);
  }
}

class ambient_dust_test : public effect_world_test {};

TEST_F(ambient_dust_test, the_dust_row_follows_the_camera_and_without_one_no_dust_is_made) {
  ASSERT_TRUE(tables("", visual("dust_v"), effect_row("camera_dust", "<visual>dust_v</visual>")))
      << thread_scratch_text();
  ambient_weather_hooks_reset();
  ambient_weather_hooks_get().camera_transform = [](vector3* position, matrix33* orientation) {
    *position = ZONE_POINT;
    *orientation = matrix33{};
  };
  ambient_weather_init();
  ambient_weather_record().spawns_enabled = 0;
  // Without a dust row.
  dust_settings_reset();
  // Camera and effect row are in place, so the missing dust settings are the one reason why
  // nothing is made.
  ambient_weather_update();
  EXPECT_EQ(ambient_weather_record().dust_effect, OBJECT_HANDLE_NONE);
  EXPECT_EQ(effect_object_count(), 0);
  // With one: made once, then moved with the camera.
  xml_node* table = xtbl_open_text(
      "<root><Table><Weather><Dust><Dust_effects><Element>camera_dust</Element></Dust_effects>"
      "<Dust_max_offset>50</Dust_max_offset></Dust></Weather></Table></root>");
  ASSERT_NE(table, nullptr);
  weather_table_read(table, "dust test");
  xtbl_close(table);
  // The table gives no lean, yet the setting reads 0.5 after the load.
  EXPECT_FLOAT_EQ(dust_settings_get().dust_lean, 0.5f);
  ambient_weather_update();
  const object_handle dust = ambient_weather_record().dust_effect;
  ASSERT_NE(dust, OBJECT_HANDLE_NONE);
  ambient_weather_update();
  // The same handle and a count of one show that the second update reused the effect instead of
  // creating another.
  EXPECT_EQ(ambient_weather_record().dust_effect, dust);
  EXPECT_EQ(effect_object_count(), 1);
  EXPECT_TRUE(object_from_handle(dust)->has_flag_c(OBJECT_C_NEVER_COLLECTED));
  // Switched off: stopped and forgotten.
  ambient_weather_record().dust_enabled = 0;
  ambient_weather_update();
  EXPECT_EQ(ambient_weather_record().dust_effect, OBJECT_HANDLE_NONE);
  // This fixture does not share the teardown of the weather cases above, so the case resets the
  // settings and hooks itself.
  dust_settings_reset();
  ambient_weather_hooks_reset();
}

}  // namespace
