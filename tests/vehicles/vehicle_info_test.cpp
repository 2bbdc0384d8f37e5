/*
 * Parses vehicle records from XML text and checks how each value is found: stated by the vehicle,
 * inherited from its group, or taken from the defaults. The fixture reads the effects, then the
 * demo defaults, then the group Cars, because each step can name things of the one before;
 * parse_vehicle then fills a vehicle_info from the short record of minimal plus the sections of
 * the case. Faults in a single value are counted in problems and the parse succeeds, while damage
 * to the record makes it return false with the reason in the thread's scratch text and the record
 * cleared.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "effects/effect_tables.h"
#include "services/audio_services.h"
#include "tests/vehicles/vehicle_table_fixture.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "world/team.h"

namespace {

// Two axles (front steering, rear driven), four gears, a steering angle in degrees, sounds, an
// effect and two normal cameras.
const char* const CARS = R"(<Name>Cars</Name><Mass>1400</Mass><Max_Hitpoints>1200</Max_Hitpoints>
  <Engine><Torque>450</Torque><Max_RPM>6000</Max_RPM></Engine>
  <Axles>
    <Axle><Wheel_Does_Steer>true</Wheel_Does_Steer><Wheel_Does_Handbrake>false</Wheel_Does_Handbrake>
      <Wheel_Engine_Torque>0.2</Wheel_Engine_Torque></Axle>
    <Axle><Wheel_Does_Steer>false</Wheel_Does_Steer><Wheel_Does_Handbrake>true</Wheel_Does_Handbrake>
      <Wheel_Engine_Torque>0.6</Wheel_Engine_Torque><Wheel_Mass>30</Wheel_Mass></Axle>
  </Axles>
  <Transmission><Gear_Ratios><Element>3</Element><Element>2</Element><Element>1.4</Element><Element>1</Element>
    </Gear_Ratios></Transmission>
  <Steering><Max_Steering_Angle>30</Max_Steering_Angle><Max_Speed_Steering>50</Max_Speed_Steering></Steering>
  <Foley><Engine>VEH_ENGINE_CAR</Engine><Engine_Off>VEH_OFF_CARS</Engine_Off><Horn>VEH_HORN_CARS</Horn></Foley>
  <Effects><Exhaust>smoke</Exhaust></Effects>
  <Cameras><Camera><Follow_Distance>5</Follow_Distance></Camera><Camera><Follow_Distance>9</Follow_Distance></Camera>
  </Cameras>)";

// The seven elements a vehicle must state.
std::string minimal(const char* name = "jeep", const std::string& more = "") {
  // The extra sections are appended behind the seven elements, so they can add but not alter. A
  // case that needs one of the seven changed or removed passes the result through
  // vehicle_text_replace. The mesh stays jeep.cmesh whatever name is given.
  return std::string("<Name>") + name + "</Name><Mesh_Name><Filename>jeep.cmesh</Filename></Mesh_Name>" +
         "<Display_Name>Jeep</Display_Name><Group>Cars</Group><Default_Team>Neutral</Default_Team>" +
         "<Value>900</Value><Props>3</Props>" + more;
}

// Asks the audio service for the id, so that cases compare with what the name resolves to and not
// with a fixed number. The -1 is what remains if the service writes nothing.
int foley(const char* name) {
  int id = -1;
  audio_services_get().vehicle_foley_get_id(name, &id);
  return id;
}

class vehicle_info_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The effects come first because the group states its exhaust by the name smoke, which has to
    // be found when the group is read.
    xml_node* effects = xtbl_open_text(vehicle_table("<Effect><Name>fire</Name><visual>base_fire</visual></Effect>"
                                                     "<Effect><Name>smoke</Name><visual>base_smoke</visual></Effect>")
                                           .c_str());
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(effect_table_read(effects, "effects.xtbl")) << thread_scratch_text();
    xtbl_close(effects);
    ASSERT_TRUE(t_->read_demo_defaults()) << thread_scratch_text();
    ASSERT_TRUE(t_->add_group(CARS)) << thread_scratch_text();
    // Cases count problems from zero, so the shared setup must not have left one behind.
    ASSERT_EQ(t_->problems.count, 0) << t_->problems.first;
  }
  // The effect tables are global and would reach the next case; the vehicle tables are a member
  // made anew for each case and need no reset.
  void TearDown() override { effect_tables_reset(); }

  std::unique_ptr<vehicle_tables> t_ = vehicle_tables_make();
  vehicle_info v_;
};

TEST_F(vehicle_info_test, a_minimal_vehicle_inherits_its_group_and_the_speed_effects_of_the_defaults) {
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal())) << thread_scratch_text();
  const vehicle_info& group = t_->groups[0];
  const vehicle_info& defaults = t_->defaults.values;
  EXPECT_STREQ(v_.mesh_name, "jeep.ccar_pc");
  EXPECT_EQ(v_.value, 900.0f);
  EXPECT_EQ(v_.props, 3u);
  EXPECT_EQ(v_.max_hitpoints, 1200u);
  // 90 per cent of the 1200 hit points inherited from the group is 1080, so the threshold is
  // worked out after inheriting.
  EXPECT_EQ(v_.abandon_hitpoints, 1080);  // 90 per cent unless stated
  EXPECT_EQ(v_.mass, 1400.0f);
  EXPECT_EQ(v_.torque, 450.0f);
  // The group states Torque alone, and the AI's torque comes out as the same 450.
  EXPECT_EQ(v_.aitorque, 450.0f);
  EXPECT_EQ(v_.max_rpm, 6000.0f);
  EXPECT_EQ(v_.min_rpm, defaults.min_rpm);
  ASSERT_EQ(v_.axle_count, 2u);
  EXPECT_TRUE(v_.axles[0].wheel_does_steer);
  EXPECT_EQ(v_.axles[1].wheel_mass, 30.0f);
  // The group's 0.2 and 0.6 sum to 0.8, so the shares become 0.2 / 0.8 = 0.25 and 0.6 / 0.8 =
  // 0.75. The scaling is done on the vehicle's copy of the axles; done on the group's, it would
  // change what later vehicles inherit.
  EXPECT_FLOAT_EQ(v_.axles[0].wheel_engine_torque, 0.25f);  // shares over the vehicle's axles
  EXPECT_FLOAT_EQ(v_.axles[1].wheel_engine_torque, 0.75f);
  EXPECT_EQ(group.axles[0].wheel_engine_torque, 0.2f);  // the group keeps its own
  EXPECT_EQ(v_.gear_count, 4u);
  // Four gears have three changes between them, so index 2 is the last one in use. The group lists
  // no shift points and the defaults' are taken.
  EXPECT_EQ(v_.downshift_rpms[2], defaults.downshift_rpms[2]);
  EXPECT_EQ(v_.horn, foley("VEH_HORN_CARS"));
  EXPECT_EQ(v_.engine_off, group.engine_off);
  EXPECT_EQ(v_.gear_grind, defaults.gear_grind);
  // The engine is the exception among the sounds: the group names VEH_ENGINE_CAR, yet it is passed
  // over here, while the horn and the engine-off sound do come from the group.
  EXPECT_EQ(v_.foley_engine, defaults.foley_engine);  // without "Foley" the engine is the defaults'
  EXPECT_EQ(v_.exhaust, effect_find_index("smoke"));
  EXPECT_EQ(v_.engine_fire, effect_find_index("fire"));
  EXPECT_EQ(v_.explosion, defaults.explosion);
  ASSERT_EQ(v_.camera_count, 2);
  EXPECT_EQ(v_.cameras[1].follow_distance, 9.0f);
  EXPECT_EQ(v_.camera_fov_multiplier, defaults.camera_fov_multiplier);
  EXPECT_EQ(v_.radial_blur_min_speed, defaults.radial_blur_min_speed);
  // A freshly parsed vehicle is not tied to a spawn resource, a stream container or an
  // interaction.
  EXPECT_EQ(v_.spawn_resource_index, -1);
  EXPECT_EQ(v_.stream_container, nullptr);
  EXPECT_EQ(v_.vehicle_interaction, nullptr);
  EXPECT_EQ(v_.default_team, team_from_name("Neutral"));
  EXPECT_EQ(t_->problems.count, 0) << t_->problems.first;
}

TEST_F(vehicle_info_test, a_foley_section_clears_the_engine_sounds_it_does_not_state_and_inherits_the_rest) {
  // The mere presence of a Foley section changes the rule for the engine's sounds: start and off
  // are cleared if it does not state them, while the horn, equally unstated, is still inherited.
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep",
                                             "<Foley><Engine>VEH_ENGINE_WALKER</Engine>"
                                             "<Gear_Grind>VEH_GRIND_JEEP</Gear_Grind></Foley>")));
  EXPECT_EQ(v_.engine_off, -1);  // the group has one
  EXPECT_EQ(v_.engine_start, -1);
  EXPECT_EQ(v_.horn, foley("VEH_HORN_CARS"));
  EXPECT_EQ(v_.gear_grind, foley("VEH_GRIND_JEEP"));
  // "Wavebank" is read before "Engine": the bank is that of the group's engine sound.
  EXPECT_EQ(v_.foley_engine, audio_services_get().engine_sound_find("VEH_ENGINE_WALKER"));
  EXPECT_EQ(v_.wavebank, audio_services_get().engine_sound_wavebank(t_->groups[0].foley_engine));
  // The two banks have to differ, otherwise the check before it would pass whichever engine sound
  // the bank was taken from.
  EXPECT_NE(v_.wavebank, audio_services_get().engine_sound_wavebank(v_.foley_engine));
}

TEST_F(vehicle_info_test, units_convert_in_vehicles_after_inheriting_and_stay_in_groups) {
  // The group's numbers must stay in degrees and mph until a vehicle has inherited them. Converted
  // in the group as well, 30 degrees would become 0.5236 and then, converted again in the vehicle,
  // about 0.0091.
  constexpr float RADIANS_30 = 30 * VEHICLE_DEGREES_TO_RADIANS;
  vehicle_info stated;
  ASSERT_TRUE(t_->parse_vehicle(&stated, minimal("jeep",
                                                 "<Steering><Max_Steering_Angle>30</Max_Steering_Angle>"
                                                 "<CounterSteerMaxSpeed>10</CounterSteerMaxSpeed></Steering>")));
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal()));
  struct unit_case {
    const char* what;
    float value;
    float expected;
  } cases[] = {
      {"stated by a vehicle", stated.max_steering_angle, RADIANS_30},
      {"stated by a group", t_->groups[0].max_steering_angle, 30.0f},
      {"inherited from the group", v_.max_steering_angle, RADIANS_30},
      {"speed inherited in mph", v_.max_speed_steering, 50 * VEHICLE_MPH_TO_MPS},
      {"counter-steer stated in mph", stated.countersteermaxspeed, 10 * VEHICLE_MPH_TO_MPS},
      {"defaults' wheel speed of 180", t_->defaults.values.steering_wheel_max_speed, 3.14154f},
      {"defaults' steering angle of 35", t_->defaults.values.max_steering_angle, 35.0f},
      {"wheel speed inherited in radians", v_.steering_wheel_max_speed, 3.14154f},
      {"spin threshold of 30", v_.collision_spin_threshold, RADIANS_30},
  };
  // The steering wheel's speed goes the other way: it is turned into radians when the defaults are
  // read, so a vehicle inherits 3.14154 and must not convert it again.
  for (const unit_case& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-4f) << c.what;
  // Checked against a plain number too, because the expected value above uses the same conversion
  // constant as the tables.
  EXPECT_NEAR(stated.max_steering_angle, 0.5236f, 1e-4f);
}

TEST_F(vehicle_info_test, the_abandon_threshold_is_a_fraction_of_the_hit_points_and_never_above_them) {
  // With 1000 hit points 50 per cent gives 500. 150 per cent would give 1500 and is held at 1000,
  // and -20 per cent would give -200 and is held at 0.
  struct abandon_case {
    const char* percent;
    int32_t expected;
  } cases[] = {{"50", 500}, {"100", 1000}, {"150", 1000}, {"-20", 0}, {"0", 0}};
  for (const abandon_case& c : cases) {
    ASSERT_TRUE(t_->parse_vehicle(
        &v_, minimal("jeep", std::string("<Max_Hitpoints>1000</Max_Hitpoints>") + "<Abandon_Health_Percent>" +
                                 c.percent + "</Abandon_Health_Percent>")));
    EXPECT_EQ(v_.abandon_hitpoints, c.expected) << c.percent;
  }
  // In the group the threshold stays unset at -1; it is worked out for a vehicle, whose hit points
  // may differ from the group's.
  EXPECT_EQ(t_->groups[0].abandon_hitpoints, -1);
}

TEST_F(vehicle_info_test, axles_beyond_the_group_start_from_the_defaults_and_all_shares_sum_to_one) {
  // Three axles over a group of two: the first changes its friction alone, the second is empty and
  // keeps the group's values, the third has no axle in the group to start from.
  ASSERT_TRUE(t_->parse_vehicle(
      &v_, minimal("jeep",
                   "<Axles><Axle><Wheel_Friction>2</Wheel_Friction></Axle><Axle/>"
                   "<Axle><Wheel_Engine_Torque>0.2</Wheel_Engine_Torque><Wheel_Mass>33</Wheel_Mass></Axle>"
                   "</Axles>")))
      << thread_scratch_text();
  ASSERT_EQ(v_.axle_count, 3u);
  const vehicle_axle_info& added = v_.axles[2];
  // The group's last axle has the handbrake, so false here shows that the added axle was not
  // copied from it.
  EXPECT_FALSE(added.wheel_does_steer);
  EXPECT_FALSE(added.wheel_does_handbrake);
  EXPECT_EQ(added.wheel_mass, 33.0f);
  EXPECT_EQ(added.wheel_friction, t_->defaults.axle.wheel_friction);
  EXPECT_EQ(added.wheel_braking_torque, t_->defaults.axle.wheel_braking_torque);
  EXPECT_EQ(added.wheel_spring_power, 1.0f);
  EXPECT_EQ(v_.axles[0].wheel_friction, 2.0f);
  EXPECT_EQ(v_.axles[0].ai_wheel_friction, 2.0f);  // follows its axle's friction
  EXPECT_TRUE(v_.axles[0].wheel_does_steer);       // an element overrides only what it states
  float sum = 0;
  for (uint32_t i = 0; i < v_.axle_count; ++i) sum += v_.axles[i].wheel_engine_torque;
  EXPECT_FLOAT_EQ(sum, 1.0f);
  // The shares are 0.2 and 0.6 from the group and 0.2 from the added axle. They already sum to 1,
  // so dividing by the sum leaves them as they are.
  EXPECT_FLOAT_EQ(added.wheel_engine_torque, 0.2f);
}

TEST_F(vehicle_info_test, shares_that_are_all_zero_stay_zero_and_are_reported) {
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep",
                                             "<Axles><Axle><Wheel_Engine_Torque>0</Wheel_Engine_Torque></Axle>"
                                             "<Axle><Wheel_Engine_Torque>0</Wheel_Engine_Torque></Axle></Axles>")));
  // The sum of the shares is 0 here, and dividing by it would give 0 / 0, which is not a number
  // and would spread through whatever is computed from it. The shares are left at zero and the
  // vehicle is still accepted, with one problem.
  EXPECT_EQ(v_.axles[0].wheel_engine_torque, 0.0f);
  EXPECT_EQ(v_.axles[1].wheel_engine_torque, 0.0f);
  EXPECT_FALSE(std::isnan(v_.axles[1].wheel_engine_torque));
  EXPECT_EQ(t_->problems.count, 1);
  EXPECT_NE(strstr(t_->problems.first, "Vehicle \"jeep\""), nullptr) << t_->problems.first;
}

TEST_F(vehicle_info_test, a_spring_strength_of_zero_or_less_is_raised_and_reported) {
  ASSERT_TRUE(
      t_->parse_vehicle(&v_, minimal("jeep",
                                     "<Axles><Axle><Wheel_Spring_Strength>0</Wheel_Spring_Strength></Axle>"
                                     "<Axle><Wheel_Spring_Strength>-3</Wheel_Spring_Strength></Axle></Axles>")));
  // Zero counts as too low just like -3, and each axle reports its own problem, hence two.
  EXPECT_EQ(v_.axles[0].wheel_spring_strength, VEHICLE_SPRING_STRENGTH_MIN);
  EXPECT_EQ(v_.axles[1].wheel_spring_strength, VEHICLE_SPRING_STRENGTH_MIN);
  EXPECT_EQ(t_->problems.count, 2);
}

TEST_F(vehicle_info_test, turret_cameras_in_place_of_normal_ones_keep_a_normal_camera_of_the_group) {
  const char* turret = "<Camera><Turret_Camera>true</Turret_Camera><Follow_Distance>2</Follow_Distance></Camera>";
  // Both places of the group's normal cameras are taken by turret cameras. As a vehicle needs a
  // normal one, the group's first is added as a third, known by its follow distance of 5.
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep", std::string("<Cameras>") + turret + turret + "</Cameras>")));
  ASSERT_EQ(v_.camera_count, 3);
  EXPECT_TRUE(v_.cameras[0].turret_camera);
  EXPECT_TRUE(v_.cameras[1].turret_camera);
  EXPECT_FALSE(v_.cameras[2].turret_camera);
  EXPECT_EQ(v_.cameras[2].follow_distance, 5.0f);  // the group's first
  // A camera's unstated values come from the group's camera of its place.
  EXPECT_EQ(v_.cameras[0].follow_height, t_->groups[0].cameras[0].follow_height);
  EXPECT_EQ(v_.cameras[0].lookfrom_height, 1.5f);
  EXPECT_EQ(v_.cameras[0].y_axis_rotation, 1.0f);

  // One turret camera over a group without cameras gets the defaults' camera beside it.
  ASSERT_TRUE(
      t_->add_group("<Name>Guns</Name><Mass>1</Mass><Engine><Torque>1</Torque></Engine><Axles/>"
                    "<Transmission><Gear_Ratios><Element>1</Element></Gear_Ratios></Transmission>"));
  ASSERT_TRUE(t_->parse_vehicle(&v_,
                                "<Name>gun</Name><Mesh_Name><Filename>gun</Filename></Mesh_Name>"
                                "<Display_Name>Gun</Display_Name><Group>Guns</Group><Default_Team>Neutral"
                                "</Default_Team><Value>1</Value><Props>0</Props><Cameras>" +
                                    std::string(turret) + "</Cameras>"));
  // The group Guns lists no camera that could be added, so the normal one beside the turret camera
  // comes from the defaults.
  ASSERT_EQ(v_.camera_count, 2);
  EXPECT_EQ(v_.cameras[1].follow_distance, t_->defaults.camera.follow_distance);
}

TEST_F(vehicle_info_test, damaged_records_are_refused_naming_the_record_and_leave_a_clean_record) {
  // These six elements serve two rows. As gear ratios they just fit and a seventh is needed to
  // fail, but as shift points they are already one too many, since six gears have five changes.
  const std::string six_gears =
      "<Element>6</Element><Element>5</Element><Element>4</Element><Element>3</Element>"
      "<Element>2</Element><Element>1</Element>";
  const std::string camera = "<Camera/>";
  const std::string mount =
      "<Mount><Name>gun</Name><PropPoint>p</PropPoint><Seat>driver</Seat>"
      "<AttachedTurret>none</AttachedTurret></Mount>";
  // Each row damages one thing in a record that is otherwise good, and gives a piece of the
  // message expected, so that a refusal for another reason does not pass.
  struct refusal {
    const char* what;
    std::string body;
    const char* message;
  } cases[] = {
      {"display name of 32",
       vehicle_text_replace(minimal(), "Display_Name", "<Display_Name>" + std::string(32, 'd') + "</Display_Name>"),
       "\"Display_Name\" has 32 characters"},
      {"mesh name of 32",
       vehicle_text_replace(minimal(), "Mesh_Name",
                            "<Mesh_Name><Filename>" + std::string(32, 'm') + "</Filename></Mesh_Name>"),
       "\"Mesh_Name\" has 32 characters"},
      {"unknown group", vehicle_text_replace(minimal(), "Group", "<Group>Trucks</Group>"), "no vehicle group"},
      {"no group", vehicle_text_replace(minimal(), "Group", ""), "\"Group\" is missing"},
      {"empty gear ratios", minimal("jeep", "<Transmission><Gear_Ratios/></Transmission>"), "lists no gear"},
      {"seventh gear ratio",
       minimal("jeep", "<Transmission><Gear_Ratios>" + six_gears +
                           "<Element>0.5</Element></Gear_Ratios>"
                           "</Transmission>"),
       "\"Gear_Ratios\" lists 7 entries"},
      {"sixth shift point",
       minimal("jeep", "<Transmission><Upshift_RPMs>" + six_gears + "</Upshift_RPMs></Transmission>"),
       "\"Upshift_RPMs\" lists 6 entries"},
      {"fifth LOD",
       minimal("jeep",
               "<LODs><LOD_Distance>1</LOD_Distance><LOD_Distance>2</LOD_Distance><LOD_Distance>3"
               "</LOD_Distance><LOD_Distance>4</LOD_Distance><LOD_Distance>5</LOD_Distance></LODs>"),
       "5 \"LOD_Distance\""},
      {"fifth axle", minimal("jeep", "<Axles><Axle/><Axle/><Axle/><Axle/><Axle/></Axles>"), "5 \"Axle\""},
      {"fourth camera", minimal("jeep", "<Cameras>" + camera + camera + camera + camera + "</Cameras>"),
       "4 \"Camera\""},
      {"third mount", minimal("jeep", "<Turrets>" + mount + mount + mount + "</Turrets>"), "3 \"Mount\""},
  };
  for (const refusal& c : cases) {
    // A mark left in the record on purpose: finding 0 afterwards shows that a refused parse clears
    // the record and does not just leave it untouched.
    v_.value = 12345.0f;
    EXPECT_FALSE(t_->parse_vehicle(&v_, c.body)) << c.what;
    EXPECT_NE(strstr(thread_scratch_text(), "Vehicle \"jeep\""), nullptr) << c.what << ": " << thread_scratch_text();
    EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
    // Name, value and gear count stand for the rest: no half-read vehicle may remain, even if the
    // damage came late in the text.
    EXPECT_EQ(v_.name, nullptr) << c.what;
    EXPECT_EQ(v_.value, 0.0f) << c.what;
    EXPECT_EQ(v_.gear_count, 0u) << c.what;
  }
  // This group has neither Axles nor Transmission. An empty Axles element is accepted in other
  // cases, so leaving the section out is not the same as listing no axle.
  EXPECT_FALSE(t_->add_group("<Name>Boats</Name><Mass>1</Mass><Engine><Torque>1</Torque></Engine>"));
  EXPECT_NE(strstr(thread_scratch_text(), "Vehicle_Group \"Boats\""), nullptr) << thread_scratch_text();
}

TEST_F(vehicle_info_test, a_missing_required_value_is_reported_and_stores_a_defined_value) {
  ASSERT_TRUE(t_->parse_vehicle(&v_, vehicle_text_replace(minimal(), "Value", "")));
  EXPECT_EQ(v_.value, 0.0f);
  EXPECT_EQ(v_.props, 3u);  // not the text of the element read before
  EXPECT_EQ(t_->problems.count, 1);
  EXPECT_NE(strstr(t_->problems.first, "Vehicle \"jeep\""), nullptr) << t_->problems.first;
  EXPECT_NE(strstr(t_->problems.first, "Value"), nullptr) << t_->problems.first;
  // Unset class, flyer values and the AI's driving kind are 0.
  EXPECT_EQ(v_.vehicleclass, VEHICLE_CLASS_AUTOMOBILE);
  EXPECT_EQ(v_.flyermaxupthrust, 0.0f);
  EXPECT_EQ(v_.flyerwingtipeffect, -1);
  EXPECT_EQ(v_.ai_drive_kind, 0);
}

TEST_F(vehicle_info_test, a_gear_ratio_that_does_not_parse_is_reported) {
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep",
                                             "<Transmission><Gear_Ratios><Element>3</Element><Element>x"
                                             "</Element></Gear_Ratios></Transmission>")));
  // The unreadable ratio keeps its place in the list, so the gears after it would not move down by
  // one.
  EXPECT_EQ(v_.gear_count, 2u);
  EXPECT_EQ(t_->problems.count, 1);
  EXPECT_NE(strstr(t_->problems.first, "\"x\""), nullptr) << t_->problems.first;
}

TEST_F(vehicle_info_test, mounts_copy_their_strings_into_the_table_memory_and_refuse_when_it_is_full) {
  const std::string turrets =
      "<Turrets><Mount><Name>hood_gun</Name><PropPoint>gun_hood</PropPoint>"
      "<Seat>passenger_2</Seat><AttachedTurret>none</AttachedTurret></Mount>"
      "<Mount><Name>rear</Name><PropPoint>gun_rear</PropPoint><Seat>PASSENGER_11</Seat>"
      "<AttachedTurret>none</AttachedTurret><Flags><Flag>Driver Turret</Flag></Flags>"
      "</Mount></Turrets>";
  // Two mounts are the most a vehicle takes. The seat becomes a number, passenger_2 giving 2, and
  // a turret of "none" becomes a null pointer.
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep", turrets))) << thread_scratch_text();
  ASSERT_EQ(v_.mount_count, 2);
  EXPECT_STREQ(v_.mounts[0].proppoint, "gun_hood");
  // The mount points into the tables' string memory and owns no text itself, so a vehicle_info
  // must not be used after its tables are gone.
  EXPECT_GE(v_.mounts[0].name, t_->string_memory);
  EXPECT_LT(v_.mounts[0].name, t_->string_memory + sizeof t_->string_memory);
  EXPECT_EQ(v_.mounts[0].seat, 2);
  EXPECT_EQ(v_.mounts[0].flags, 0u);
  // PASSENGER_11 gives no seat and -1 is stored, but the mount itself is kept.
  EXPECT_EQ(v_.mounts[1].seat, -1);
  EXPECT_EQ(v_.mounts[1].flags, VEHICLE_MOUNT_DRIVER_TURRET);
  EXPECT_EQ(v_.mounts[0].attachedturret, nullptr);

  char tiny[8];
  // From here on new strings go into eight bytes. The name hood_gun alone needs nine with its
  // terminator, so the parse must fail instead of storing a cut name.
  t_->strings.attach(tiny, sizeof tiny, "tiny");
  EXPECT_FALSE(t_->parse_vehicle(&v_, minimal("jeep", turrets)));
  EXPECT_NE(strstr(thread_scratch_text(), "string memory"), nullptr) << thread_scratch_text();
}

TEST_F(vehicle_info_test, a_rig_takes_the_next_player_number_and_the_shared_bone_map) {
  const std::string rig = "<Rig><Filename>walker.rig</Filename><Anim_set>walker_set</Anim_set></Rig>";
  vehicle_info second;
  // The player numbers are given out in the order of parsing, so the order of these two calls
  // decides which vehicle gets the higher one.
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("walker_flamer", rig)));
  ASSERT_TRUE(t_->parse_vehicle(&second, minimal("walker", rig)));
  EXPECT_STREQ(v_.rig_filename, "walker.rig_pc");
  EXPECT_STREQ(v_.anim_set, "walker_set");
  EXPECT_GE(v_.rig_player, VEHICLE_RIG_PLAYER_FIRST);
  EXPECT_EQ(second.rig_player, v_.rig_player + 1);
  // Compared as pointers: both vehicles use one map, in which each bone stands for itself, so
  // writing through one of them would change the other.
  ASSERT_EQ(v_.rig_bone_map, second.rig_bone_map);
  for (int i = 0; i < VEHICLE_RIG_BONE_MAP_SIZE; ++i) EXPECT_EQ(v_.rig_bone_map[i], i);
  EXPECT_EQ(v_.footsteps, nullptr);
  // The two records differ in nothing but their names, so the flag follows from the name
  // walker_flamer and not from the rig.
  EXPECT_TRUE(v_.flags & VEHICLE_INFO_WALKER_FLAMER);
  EXPECT_FALSE(second.flags & VEHICLE_INFO_WALKER_FLAMER);

  vehicle_info plain;
  ASSERT_TRUE(t_->parse_vehicle(&plain, minimal()));
  // A vehicle without a Rig section has null pointers here, which code using the rig has to
  // expect.
  EXPECT_EQ(plain.rig_filename, nullptr);
  EXPECT_EQ(plain.rig_bone_map, nullptr);
}

TEST_F(vehicle_info_test, names_spawn_box_class_and_lookups) {
  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep",
                                             "<VehicleClass>flyer</VehicleClass>"
                                             "<Special_Vehicle_Type>artillery tank</Special_Vehicle_Type>"
                                             "<vehicle_family>Jeeps</vehicle_family>"
                                             "<spawn_offset_info><spawn_height>3</spawn_height>"
                                             "<spawn_box_max><X>1</X><Y>1</Y><Z>2</Z></spawn_box_max>"
                                             "</spawn_offset_info><CanBlockRoads>true</CanBlockRoads>")));
  EXPECT_EQ(v_.vehicleclass, VEHICLE_CLASS_FLYER);
  EXPECT_EQ(v_.special_vehicle_type, SPECIAL_VEHICLE_ARTILLERY_TANK);
  EXPECT_STREQ(v_.vehicle_family, "Jeeps");
  // The height of 3 sets the lower side of the box to -3, while the lower x mirrors the upper one.
  EXPECT_EQ(v_.spawn_box_min.y, -3.0f);
  EXPECT_EQ(v_.spawn_box_min.x, -1.0f);
  // The radius reaches the farthest corner, 1 aside, 3 down and 2 along, which is the root of 14
  // or about 3.74. The upper y of 1 is nearer and does not count.
  EXPECT_NEAR(v_.spawn_radius, std::sqrt(1.0f + 9.0f + 4.0f), 1e-5f);
  EXPECT_TRUE(v_.flags & VEHICLE_INFO_CAN_BLOCK_ROADS);
  vehicle_info again;
  ASSERT_TRUE(t_->parse_vehicle(&again, minimal("JEEP")));
  // The pointers are compared, not the texts: JEEP gives the very string stored for jeep.
  EXPECT_EQ(again.name, v_.name);  // interned without case

  EXPECT_EQ(vehicle_group_index_by_name(t_->groups, t_->group_count, "cars"), 0);
  EXPECT_EQ(vehicle_group_index_by_name(t_->groups, t_->group_count, "Trucks"), -1);
  EXPECT_EQ(special_vehicle_type_from_name("Bomber"), SPECIAL_VEHICLE_BOMBER);
  // An unknown type gives the value for none, so a caller cannot tell a misspelt name from an
  // ordinary vehicle by the result.
  EXPECT_EQ(special_vehicle_type_from_name("Submarine"), SPECIAL_VEHICLE_NONE);

  ASSERT_TRUE(t_->parse_vehicle(&v_, minimal("jeep", "<VehicleClass>Boat</VehicleClass>")));
  // An unknown class is stored as -1 and reported, whereas a class left out becomes the automobile
  // without a problem. Code that indexes by class has to allow for -1.
  EXPECT_EQ(v_.vehicleclass, -1);
  EXPECT_EQ(t_->problems.count, 1);
}

}  // namespace
