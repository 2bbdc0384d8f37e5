/*
 * Reads the defaults record of the vehicle tables, from the demo content or from altered text, and
 * checks units, absent elements, overlong lists and values out of range. A damaged value is
 * counted in problems and replaced by a defined one while the read succeeds; a list longer than
 * its field refuses the whole record, with the reason in the thread's scratch text. Some cases
 * then add a group, which takes what it does not state from the defaults, so the defaults must be
 * read first.
 */
#include <cstring>
#include <string>

#include "tests/audio/named_sounds.h"
#include "tests/vehicles/vehicle_table_fixture.h"
#include "vehicles/tables/vehicle_info_fields.h"

namespace {

TEST(vehicle_defaults_test, angles_convert_at_read_and_the_steering_limits_stay_as_written) {
  named_sounds names;  // the horn's name resolves
  auto t = vehicle_tables_make();
  ASSERT_TRUE(t->read_demo_defaults()) << thread_scratch_text();
  EXPECT_EQ(t->problems.count, 0) << t->problems.first;
  const vehicle_info& d = t->defaults.values;
  EXPECT_NEAR(d.steering_wheel_max_speed, 3.1415f, 1e-3f);  // 180
  // The steering limits keep the numbers of the table, 35 degrees and speeds of 60 and 50, unlike
  // the wheel speed and the spin threshold, which are already in radians here.
  EXPECT_EQ(d.max_steering_angle, 35.0f);
  EXPECT_EQ(d.max_speed_steering, 60.0f);
  EXPECT_EQ(d.countersteermaxspeed, 50.0f);
  EXPECT_NEAR(d.collision_spin_threshold, 30 * VEHICLE_DEGREES_TO_RADIANS, 1e-6f);
  EXPECT_EQ(d.ai_static_load_friction, d.static_load_friction);
  EXPECT_EQ(d.max_hitpoints, 1000u);
  EXPECT_EQ(d.lod_count, 3u);
  EXPECT_EQ(t->defaults.downshift_count, 3u);
  EXPECT_EQ(d.forward_to_reverse_delay, 500u);
  EXPECT_EQ(t->defaults.camera.y_axis_rotation, 1.0f);
  EXPECT_EQ(t->defaults.camera.follow_distance, 6.0f);
  EXPECT_EQ(t->defaults.axle.wheel_spring_strength, 40.0f);
  EXPECT_EQ(d.gear_shift, -1);  // optional and absent
  // An absent sound is -1, because 0 can be a real index, as the wavebank below shows.
  EXPECT_EQ(d.componentdetach, -1);
  EXPECT_NE(d.horn, -1);
  EXPECT_EQ(d.wavebank, 0);
}

TEST(vehicle_defaults_test, a_missing_element_stores_its_default_not_the_text_read_before) {
  auto t = vehicle_tables_make();
  std::string text = vehicle_content_text("vehicle_defaults.xtbl");
  text = vehicle_text_replace(text, "Pitch_Torque_Factor", "");  // follows Roll_Torque_Factor 0.3
  text = vehicle_text_replace(text, "Horn", "");
  // Three distances of which the middle one is empty: it leaves no gap, so the count is 2 and 70
  // moves up to index 1.
  text = vehicle_text_replace(text, "LODs",
                              "<LODs><LOD_Distance>40</LOD_Distance><LOD_Distance/>"
                              "<LOD_Distance>70</LOD_Distance></LODs>");
  ASSERT_TRUE(t->read_defaults(text)) << thread_scratch_text();
  EXPECT_EQ(t->defaults.values.pitch_torque_factor, 0.0f);
  EXPECT_EQ(t->defaults.values.horn, -1);
  ASSERT_EQ(t->defaults.values.lod_count, 2u);  // the element without text is skipped
  EXPECT_EQ(t->defaults.values.lod_distance[1], 70.0f);
  EXPECT_EQ(t->problems.count, 3);
  EXPECT_NE(strstr(t->problems.first, "Pitch_Torque_Factor"), nullptr) << t->problems.first;

  // A group that states no gear-shift sound takes the defaults' none.
  ASSERT_TRUE(
      t->add_group("<Name>Cars</Name><Mass>1</Mass><Engine><Torque>1</Torque></Engine><Axles/>"
                   "<Transmission><Gear_Ratios><Element>1</Element><Element>2</Element></Gear_Ratios>"
                   "</Transmission>"));
  // This group writes neither a Foley section nor shift points, so both are taken from the
  // defaults, including the value for no sound.
  EXPECT_EQ(t->groups[0].gear_shift, -1);
  EXPECT_EQ(t->groups[0].downshift_rpms[0], t->defaults.values.downshift_rpms[0]);
}

TEST(vehicle_defaults_test, lists_longer_than_their_fields_refuse_the_defaults) {
  auto t = vehicle_tables_make();
  // Five distances for a field of four: the record is refused as a whole rather than cut to the
  // first four.
  std::string text = vehicle_table(
      "<Defaults><LODs><LOD_Distance>1</LOD_Distance><LOD_Distance>2</LOD_Distance>"
      "<LOD_Distance>3</LOD_Distance><LOD_Distance>4</LOD_Distance>"
      "<LOD_Distance>5</LOD_Distance></LODs></Defaults>");
  EXPECT_FALSE(t->read_defaults(text));
  EXPECT_NE(strstr(thread_scratch_text(), "Defaults"), nullptr) << thread_scratch_text();
  // A table without a Defaults record is a failure too, not a set of zeros.
  EXPECT_FALSE(t->read_defaults(vehicle_table("<Nothing/>")));
}

}  // namespace

// A spring distance beyond the wheels' reach (a wheel cast of 4e9 m walked the terrain for ever)
// is refused with its field, in the defaults and in a group, and the value before it is kept.
TEST(vehicle_defaults_test, spring_distances_outside_their_range_are_refused_by_field) {
  // The first value is two to the power of 32 and the negative ones lie one below the smallest
  // signed 32-bit integer, so sign and size are both tried; 11 is just a little too far and abc is
  // no number.
  struct bad_case {
    const char* field;
    const char* value;
  } cases[] = {{"Spring_Compression_Distance", "4294967296"},
               {"Spring_Compression_Distance", "-2147483649"},
               {"Spring_Extension_Distance", "-2147483649"},
               {"Spring_Extension_Distance", "11"},
               {"Spring_Extension_Distance", "abc"}};
  for (const bad_case& c : cases) {
    // New tables for each row, so that a problem count of 1 belongs to that row's value alone.
    auto t = vehicle_tables_make();
    std::string text = vehicle_content_text("vehicle_defaults.xtbl");
    text = vehicle_text_replace(text, c.field, std::string("<") + c.field + ">" + c.value + "</" + c.field + ">");
    ASSERT_TRUE(t->read_defaults(text)) << thread_scratch_text();
    EXPECT_EQ(t->problems.count, 1) << c.field << " " << c.value;
    EXPECT_NE(strstr(t->problems.first, (std::string("Field \"") + c.field + "\"").c_str()), nullptr)
        << t->problems.first;
    // Both distances are checked whichever was altered, so a refused value may not end up in the
    // neighbouring field either.
    EXPECT_LE(t->defaults.axle.spring_compression_distance, VEHICLE_SPRING_DISTANCE_MAX);
    EXPECT_GE(t->defaults.axle.spring_compression_distance, 0.0f);
    EXPECT_LE(t->defaults.axle.spring_extension_distance, VEHICLE_SPRING_DISTANCE_MAX);
    EXPECT_GE(t->defaults.axle.spring_extension_distance, 0.0f);
  }
  auto t = vehicle_tables_make();
  ASSERT_TRUE(t->read_demo_defaults()) << thread_scratch_text();
  // Taken before the group is added: the group's axle starts from the defaults' axle, and the
  // refused 1e30 must leave this value in place.
  const float kept = t->defaults.axle.spring_compression_distance;
  ASSERT_TRUE(t->add_group(
      "<Name>Cars</Name><Mass>1</Mass><Engine><Torque>1</Torque></Engine>"
      "<Axles><Axle><Wheel_Does_Steer>true</Wheel_Does_Steer><Wheel_Does_Handbrake>false</Wheel_Does_Handbrake>"
      "<Wheel_Engine_Torque>1</Wheel_Engine_Torque>"
      "<Spring_Compression_Distance>1e30</Spring_Compression_Distance></Axle></Axles>"
      "<Transmission><Gear_Ratios><Element>1</Element><Element>2</Element></Gear_Ratios>"
      "</Transmission>"));
  EXPECT_EQ(t->problems.count, 1);
  EXPECT_NE(strstr(t->problems.first, "Spring_Compression_Distance"), nullptr) << t->problems.first;
  // Guards the index below, since without an axle there would be nothing to compare.
  ASSERT_GE(t->groups[0].axle_count, 1u);
  EXPECT_EQ(t->groups[0].axles[0].spring_compression_distance, kept);
}
