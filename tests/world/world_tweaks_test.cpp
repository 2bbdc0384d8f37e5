/*
 * Checks the tweak variables that the physics, destruction, weapon, character and vehicle modules
 * register, and the console command for the destroyable peak. EXPECTED is the reference list of
 * name, type, default and owning module, compared with both the modules' own records and the
 * common registry. Further tests try a duplicate name and apply tables to the live values. Because
 * those values are globals shared by the whole program, the module_tweaks fixture saves them
 * before each of its tests and restores them afterwards. The console test is outside the fixture
 * and puts its own value back.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <span>
#include <string>

#include "app/tweak.h"
#include "base/console.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/character_tweaks.h"
#include "destruction/destruction_tweaks.h"
#include "physics/physics_tweaks.h"
#include "tests/build_paths.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/weapon_tweaks.h"

namespace {

// The values are used as indexes from 0 up, and MODULE_COUNT, here 5, bounds the loop that adds up
// the registrations. A new module goes before MODULE_COUNT.
enum tweak_module { PHYSICS, DESTRUCTION, WEAPONS, CHARACTERS, VEHICLES, MODULE_COUNT };

// VEHICLES has no case of its own and falls to the default. A module added to the enum without a
// case here would also get the vehicle records, and the total in the first test would count them
// twice.
std::span<const tweak_variable> module_registrations(int module) {
  switch (module) {
    case PHYSICS: return physics_tweak_registrations();
    case DESTRUCTION: return destruction_tweak_registrations();
    case WEAPONS: return weapon_tweak_registrations();
    case CHARACTERS: return character_tweak_registrations();
    default: return vehicle_tweak_registrations();
  }
}

// Brings the three kinds of variable to one type so that a single column in EXPECTED can describe
// them all. The type field decides how the untyped value pointer is read, so it has to match the
// variable behind it.
double value_of(const tweak_variable& variable) {
  switch (variable.type) {
    // A bool becomes 1 or 0, which is how EXPECTED writes Aim_assist_slow.
    case TWEAK_BOOL: return *static_cast<const bool*>(variable.value) ? 1 : 0;
    // A double holds each 32-bit integer exactly, so nothing is lost.
    case TWEAK_INT: return *static_cast<const int32_t*>(variable.value);
    // Widening keeps the float's rounding: a variable set to 0.1f comes out as about 0.1000000015,
    // not as the double 0.1. The comparison with the list is therefore made in float precision.
    default: return *static_cast<const float*>(variable.value);
  }
}

// One row of the reference list. A change to a variable's default, type or owner has to be made
// here as well, and a new variable needs its own row and a higher total in the first test.
struct expected_tweak {
  const char* name;
  uint32_t type;
  // The default before a table is applied, in the form value_of returns: 1 or 0 for a bool, the
  // plain number for an int or float.
  double value;
  // One of the tweak_module values; it picks the list in which the registered record must be
  // found.
  int module;
};

// Every variable of the world's neighbour modules, by the module whose code reads it.
const expected_tweak EXPECTED[] = {
    {"Excavator_stop_blade_force", TWEAK_FLOAT, 10000, PHYSICS},
    {"Vehicle_min_ramming_damage_factor", TWEAK_FLOAT, 0, PHYSICS},
    {"Vehicle_max_ramming_damage_factor", TWEAK_FLOAT, 0, PHYSICS},
    {"Collision_damage_multiplier", TWEAK_FLOAT, 0, PHYSICS},
    {"Vehicle_collision_damage_threshold", TWEAK_FLOAT, 0, PHYSICS},
    {"Vehicle_walker_collision_damage_threshold", TWEAK_FLOAT, 0, PHYSICS},
    {"General_mover_collision_damage_multiplier", TWEAK_FLOAT, 0, PHYSICS},
    {"General_mover_collision_damage_cutoff", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_stumble_min", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_ragdoll_min", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_push_away_mass", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_push_away_dim", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_push_away_impulse_factor", TWEAK_FLOAT, 0, PHYSICS},
    {"Character_collision_push_away_rvec_factor", TWEAK_FLOAT, 0, PHYSICS},
    {"Salvage_spawn_dead_prob", TWEAK_FLOAT, 0.25, DESTRUCTION},
    {"Excavator_player_damage", TWEAK_FLOAT, 250, DESTRUCTION},
    {"Excavator_radial_damage_vel_scalar", TWEAK_FLOAT, 2, DESTRUCTION},
    {"Excavator_tangent_damage_vel_scalar", TWEAK_FLOAT, 6, DESTRUCTION},
    {"Repair_range", TWEAK_FLOAT, 3, WEAPONS},
    {"Repair_radius", TWEAK_FLOAT, 1, WEAPONS},
    {"Sequential_damage_time", TWEAK_INT, 2000, WEAPONS},
    {"Sequential_damage_factor", TWEAK_FLOAT, 0.4, WEAPONS},
    {"Player_bullet_flight_sound_radius", TWEAK_FLOAT, 4, WEAPONS},
    {"Npc_bullet_flight_sound_radius", TWEAK_FLOAT, 4, WEAPONS},
    {"Salvage_touch_delay_ms", TWEAK_INT, 1000, WEAPONS},
    {"Ai_reuse_turret_after_nearby_explosive", TWEAK_INT, 10, WEAPONS},
    {"Bullet_flyby_sound_dist", TWEAK_FLOAT, 0, WEAPONS},
    {"Autoaim_radius", TWEAK_FLOAT, 0, WEAPONS},
    {"Thermo_mid_air_detonation_delay_ms", TWEAK_INT, 0, WEAPONS},
    {"Proxy_mine_activation_delay_ms", TWEAK_INT, 0, WEAPONS},
    {"Proxy_mine_detonation_delay_ms", TWEAK_INT, 0, WEAPONS},
    {"Proxy_mine_vehicle_detonation_delay_ms", TWEAK_INT, 0, WEAPONS},
    {"Proxy_mine_vehicle_detonation_vel", TWEAK_FLOAT, 0, WEAPONS},
    {"Proxy_mine_vehicle_radius", TWEAK_FLOAT, 0, WEAPONS},
    {"SB_initial_falloff", TWEAK_FLOAT, 0, WEAPONS},
    {"SB_initial_falloff_wc", TWEAK_FLOAT, 0, WEAPONS},
    {"SB_full_falloff", TWEAK_FLOAT, 0, WEAPONS},
    {"SB_full_falloff_wc", TWEAK_FLOAT, 0, WEAPONS},
    {"Max_simultaneous_proxies", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_max_distance", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_close_distance", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_extra_dp", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_min_dp", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_close_dp", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_autoaim_angle_bias", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_vehicle_turning_sound_min_delta", TWEAK_FLOAT, 0, WEAPONS},
    {"Turret_turning_sound_min_delta", TWEAK_FLOAT, 0, WEAPONS},
    {"Mp_head_damage_multiplier", TWEAK_FLOAT, 0, WEAPONS},
    {"Proxy_mine_radius", TWEAK_FLOAT, 0, WEAPONS},
    {"Damage_multiplier_friendly_fire", TWEAK_FLOAT, 0.5, CHARACTERS},
    {"Damage_multiplier_player_damage_friendly", TWEAK_FLOAT, 0.3, CHARACTERS},
    {"Damage_multiplier_npc_offscreen", TWEAK_FLOAT, 0.1, CHARACTERS},
    {"Damage_multiplier_npc_onscreen", TWEAK_FLOAT, 0.75, CHARACTERS},
    {"Damage_multiplier_npc_reduced", TWEAK_FLOAT, 0.1, CHARACTERS},
    {"Mp_melee_structure_multiplier", TWEAK_FLOAT, 1, CHARACTERS},
    {"Damage_multiplier_melee_heavy_armor", TWEAK_FLOAT, 0.4, CHARACTERS},
    {"Vehicle_armored_passenger_explosion_damage_multiplier", TWEAK_FLOAT, 0.2, CHARACTERS},
    {"Vehicle_passenger_explosion_damage_multiplier", TWEAK_FLOAT, 0.6, CHARACTERS},
    {"Aim_assist_slow", TWEAK_BOOL, 1, CHARACTERS},
    {"Aim_assist_steer", TWEAK_BOOL, 1, CHARACTERS},
    {"Aim_assist_slow_amount", TWEAK_FLOAT, 0.5, CHARACTERS},
    {"Aim_assist_steer_amount_x", TWEAK_FLOAT, 1.5, CHARACTERS},
    {"Aim_assist_steer_amount_y", TWEAK_FLOAT, 1.5, CHARACTERS},
    {"Aim_assist_dist", TWEAK_FLOAT, 45, CHARACTERS},
    {"Aim_assist_offset_min", TWEAK_FLOAT, 0.3, CHARACTERS},
    {"Aim_assist_offset_max", TWEAK_FLOAT, 1, CHARACTERS},
    {"Npc_use_incline_blend_tree_dist", TWEAK_FLOAT, 0, CHARACTERS},
    {"Ai_reuse_turret_after_death_time", TWEAK_INT, 0, CHARACTERS},
    {"Human_ragdoll_on_wheels_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Human_ragdoll_on_vehicle_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Human_ragdoll_on_vehicle_rotation", TWEAK_FLOAT, 0, CHARACTERS},
    {"Min_ambient_walk_speed_pct", TWEAK_FLOAT, 0, CHARACTERS},
    {"Max_ambient_walk_speed_pct", TWEAK_FLOAT, 0, CHARACTERS},
    {"Character_collision_player_push_human_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Human_vehicle_collision_flinch_vehicle_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Human_vehicle_collision_speed_low", TWEAK_FLOAT, 0, CHARACTERS},
    {"Human_vehicle_collision_speed_high", TWEAK_FLOAT, 0, CHARACTERS},
    {"Player_vehicle_collision_damage_max", TWEAK_FLOAT, 0, CHARACTERS},
    {"Character_collision_damage_speed_max", TWEAK_FLOAT, 0, CHARACTERS},
    {"Player_collision_damage_multiplier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Character_collision_head_multiplier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Character_collision_falling_multiplier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Character_collision_damage_min", TWEAK_FLOAT, 0, CHARACTERS},
    {"Shielded_explosion_radius_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Shielded_explosion_damage_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Shielded_explosion_crouching_radius_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Shielded_explosion_crouching_damage_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Armored_explosion_damage_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Turret_gunner_explosion_damage_modifier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Camera_melee_turn_angle", TWEAK_FLOAT, 0, CHARACTERS},
    {"Camera_melee_turn_time", TWEAK_FLOAT, 0, CHARACTERS},
    {"Camera_melee_turn_distance", TWEAK_FLOAT, 0, CHARACTERS},
    {"Melee_running_distance", TWEAK_FLOAT, 0, CHARACTERS},
    {"Min_large_flinch_damage", TWEAK_FLOAT, 0, CHARACTERS},
    {"Max_large_flinch_damage", TWEAK_FLOAT, 0, CHARACTERS},
    {"Player_safe_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Player_fatal_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Npc_safe_jumping_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Npc_fatal_jumping_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Npc_safe_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Npc_fatal_fall_speed", TWEAK_FLOAT, 0, CHARACTERS},
    {"Running_player_footstep_sound_dist", TWEAK_FLOAT, 0, CHARACTERS},
    {"Mp_player_move_multiplier_side", TWEAK_FLOAT, 0, CHARACTERS},
    {"Usable_object_facing_dot_prod_min", TWEAK_FLOAT, 0, CHARACTERS},
    {"RPG_locking_target_min_dot_prod", TWEAK_FLOAT, 0, CHARACTERS},
    {"RPG_locked_target_min_dot_prod", TWEAK_FLOAT, 0, CHARACTERS},
    {"Mp_player_cover_use_button", TWEAK_BOOL, 0, CHARACTERS},
    {"Mp_leg_damage_multiplier", TWEAK_FLOAT, 0, CHARACTERS},
    {"Automobile_motion_effect_min_wheel_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_motion_effect_min_vehicle_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_motion_foley_full_volume_wheel_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_light_brake_max_slip_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_brake_max_volume_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_min_side_slip_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_min_forward_slip_velocity", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_tire_track_min_direction_dot_prod", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_tire_track_reuse_track_dist_factor", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_wheel_projectile_detach_speed", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_landing_friction_full_damp_ratio", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_landing_friction_min_airborne_time", TWEAK_INT, 0, VEHICLES},
    {"Automobile_landing_friction_full_damp_time", TWEAK_INT, 0, VEHICLES},
    {"Automobile_landing_friction_ramp_damp_time", TWEAK_INT, 0, VEHICLES},
    {"Vehicle_chassis_minimum_impact_low", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_chassis_minimum_impact_high", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_chassis_maximum_impact_high", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_chassis_linear_stress_scale", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_chassis_angular_stress_scale", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_engine_peel_min_accelerator", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_engine_peel_accelerator_cutoff", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_engine_peel_rpm_buffer", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_engine_peel_max_speed_sq", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_player_damage_factor", TWEAK_FLOAT, 0, VEHICLES},
    {"Damage_multiplier_npc_vehicle", TWEAK_FLOAT, 0.1, VEHICLES},
    {"flyer_explosion_linear_impulse_scalar", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_explosion_angular_impulse_scalar", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_camera_shake_mass_large", TWEAK_FLOAT, 0, VEHICLES},
    {"Vehicle_camera_shake_mass_small", TWEAK_FLOAT, 0, VEHICLES},
    {"Tire_tracks_fade_rate", TWEAK_FLOAT, 0.0005, VEHICLES},
    {"Tire_track_decal_fade_multiplier", TWEAK_FLOAT, 0.5, VEHICLES},
    {"Automobile_tire_track_max_dist_from_track", TWEAK_FLOAT, 0.05, VEHICLES},
    {"Vehicle_headlights_time_on", TWEAK_INT, 18, VEHICLES},
    {"Vehicle_headlights_time_off", TWEAK_INT, 6, VEHICLES},
    {"Vehicle_headlights_max_delay", TWEAK_FLOAT, 1.0, VEHICLES},
    {"Vehicle_emergency_lights_blink_time", TWEAK_FLOAT, 0.5, VEHICLES},
    {"flyer_default_max_vel_mag", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_default_urgency", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_min_lookat_vel_sq", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_damage_force_scalar", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_damage_force_speed_scalar", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_damage_force_speed_mark", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_wind_force_scalar", TWEAK_FLOAT, 0, VEHICLES},
    {"flyer_hover_noise_length", TWEAK_FLOAT, 0, VEHICLES},
    {"Automobile_max_forward_slip_no_shift", TWEAK_FLOAT, 0, VEHICLES},
    {"Vi_impulse_ragdoll", TWEAK_FLOAT, 200.0, VEHICLES},
    {"Vi_impulse_ragdoll_vert_damp", TWEAK_FLOAT, 0.7, VEHICLES},
    {"Vi_impulse_ragdoll_turret", TWEAK_FLOAT, 300.0, VEHICLES},
    {"Vi_impulse_ragdoll_vert_damp_turret", TWEAK_FLOAT, 0.4, VEHICLES},
    {"Vi_impulse_ragdoll_korid_bonus", TWEAK_FLOAT, 1.1, VEHICLES},
};

// Runs with the values the program started with and puts them back afterwards.
class module_tweaks : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. Saving here, rather than once for all, means a test does
  // not depend on what an earlier one did.
  void SetUp() override { tweak_values_save(tweak_registry(), &saved_); }
  // GoogleTest calls this even when an ASSERT has ended the test early, so values changed by a
  // table do not leak into later tests, such as the check of the defaults.
  void TearDown() override { tweak_values_restore(tweak_registry(), saved_); }

 private:
  tweak_values saved_;
};

TEST_F(module_tweaks, each_of_the_158_is_registered_once_by_its_own_module_with_its_default) {
  // Guards the list itself: a row lost from or added to EXPECTED is noticed here, before the
  // registrations are compared with it.
  ASSERT_EQ(std::size(EXPECTED), 158u);
  size_t registered = 0;
  // Adds up the five modules' lists. With the totals equal and each listed name found in its own
  // module, an extra variable that is absent from EXPECTED cannot go unnoticed, provided the names
  // in the list differ.
  for (int module = 0; module < MODULE_COUNT; ++module) registered += module_registrations(module).size();
  EXPECT_EQ(registered, std::size(EXPECTED));
  const tweak_table& table = tweak_registry();
  // Looks at the registry as start-up left it, before any test adds to it: no registration may
  // have been refused.
  EXPECT_EQ(table.refusal_count, 0);
  for (const expected_tweak& e : EXPECTED) {
    int index = tweak_find(e.name);
    // Ends the test on a missing name, because a negative index must not be used on the entries
    // below.
    ASSERT_GE(index, 0) << e.name;
    const tweak_variable* held = table.entries[index];
    bool own = false;
    // Compares addresses, not names. The registry keeps pointers to the modules' records, so a
    // record of the same name and value from another module would still fail here.
    for (const tweak_variable& r : module_registrations(e.module)) own = own || &r == held;
    EXPECT_TRUE(own) << e.name << " is not the record of its module";
    EXPECT_STREQ(held->name, e.name);
    EXPECT_EQ(held->type, e.type) << e.name;
    // Both sides are converted to float and may differ by a few units in the last place, so 0.1 in
    // the list matches a variable holding 0.1f.
    EXPECT_FLOAT_EQ(value_of(*held), e.value) << e.name;
    int entries = 0;
    // strcasecmp gives 0 for equal names, so each match adds 1. Case is ignored, so two entries
    // that differ only in capitals count as a duplicate.
    for (int i = 0; i < table.count; ++i) entries += strcasecmp(table.entries[i]->name, e.name) == 0;
    EXPECT_EQ(entries, 1) << e.name;
  }
  // Reads two values through the weapon module's struct instead of the registry, which ties the
  // registered defaults to the fields that other code uses.
  EXPECT_EQ(g_weapon_tweaks.sequential_damage_time, 2000);
  EXPECT_EQ(g_weapon_tweaks.proxy_mine_radius, 0.0f);
}

TEST_F(module_tweaks, a_second_registration_of_a_name_changes_nothing) {
  // Remembers the record that holds the name now, so the test can later tell that the same one is
  // still in place.
  const tweak_variable* held = tweak_registry().entries[tweak_find("Sequential_damage_time")];
  int count = tweak_registry().count;
  int32_t other = 7;
  // The name differs from the registered one only in its capitals, so the refusal also shows that
  // names are matched without regard to case.
  tweak_variable again{"sequential_damage_TIME", &other, TWEAK_INT};
  // The attempt is made on a copy, because again and other are locals and their addresses must not
  // stay in the program's registry after the test ends.
  tweak_table copy = tweak_registry();
  // A refusal is reported by the return value; the two checks after it show that the table neither
  // grew nor swapped its record for the new one.
  EXPECT_FALSE(tweak_table_register(copy, &again));
  EXPECT_EQ(copy.count, count);
  // The index is looked up afresh in the copy, and the pointer found there must be the original
  // record, not the address of again.
  EXPECT_EQ(copy.entries[tweak_table_find(copy, "Sequential_damage_time")], held);
}

TEST_F(module_tweaks, the_demo_table_reaches_every_module_and_truncates_ints) {
  // Taken from the source tree, so the test covers the table file as it is kept there.
  xml_node* parsed = xtbl_open((build_paths::source_dir() + "/content/tweak_table.xtbl").c_str());
  ASSERT_NE(parsed, nullptr) << thread_scratch_text();
  // Starts at a value that cannot be a count, so the 0 expected below proves that the apply call
  // wrote to it.
  int skipped = -1;
  // The return value is the number of entries applied, as the second table below shows with
  // exactly 2. Here the test asks only for more than none, so the demo table may grow or shrink.
  EXPECT_GT(tweak_table_apply(tweak_registry(), parsed, "tweak_table.xtbl", &skipped), 0);
  xtbl_close(parsed);
  // An entry that was skipped would make this more than zero, so each entry in the demo table has
  // to be accepted.
  EXPECT_EQ(skipped, 0);
  // One variable from each module is compared with its default from EXPECTED. Only a difference is
  // required, so the demo values can be tuned freely, but these five must stay in the table and
  // must not be set to their defaults.
  EXPECT_NE(g_physics_tweaks.excavator_stop_blade_force, 10000.0f);
  EXPECT_NE(g_destruction_tweaks.salvage_spawn_dead_prob, 0.25f);
  EXPECT_NE(g_weapon_tweaks.repair_range, 3.0f);
  EXPECT_NE(g_character_tweaks.aim_assist_dist, 45.0f);
  EXPECT_NE(g_vehicle_tweaks.vi_impulse_ragdoll_korid_bonus, 1.1f);

  // A small table with two entries, a fraction for an int variable and a 0 for a bool. It is
  // applied on top of the demo values, and the same pointer is reused because the first tree is
  // already closed.
  parsed = xtbl_open_text(
      "<root><Table><Tweak_Table_Entry><Name>Salvage_touch_delay_ms</Name><Value>2.9</Value>"
      "</Tweak_Table_Entry><Tweak_Table_Entry><Name>Aim_assist_slow</Name><Value>0</Value>"
      "</Tweak_Table_Entry></Table></root>");
  ASSERT_NE(parsed, nullptr);
  // Called without a table name or a skip counter, which the function lets callers leave out. Both
  // entries must take effect.
  EXPECT_EQ(tweak_table_apply(tweak_registry(), parsed), 2);
  xtbl_close(parsed);
  // 2.9 becomes 2, so the fraction is cut off; rounding would give 3. The default of 1000 is far
  // from both, so an entry that was ignored would fail too.
  EXPECT_EQ(g_weapon_tweaks.salvage_touch_delay_ms, 2);
  // EXPECTED gives this variable a default of 1, so a false here is a real change made by the "0"
  // in the text.
  EXPECT_FALSE(g_character_tweaks.aim_assist_slow);
}

TEST(destroyable_peak, the_console_command_shows_sets_and_refuses_a_negative_peak) {
  // The command is found under its lower-case name, while its help and its messages write the
  // variable with a capital D.
  const console_command* command = console_find("desired_destroyable_peak");
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->help, "Sets Desired_destroyable_peak");
  // The rows depend on their order, as each line starts from the peak the previous one left. The
  // value -5 is refused and leaves the 1200 set before it, 0 is accepted as the lowest peak, and
  // the word "many" leaves that 0 alone. The first row names both the default constant and its
  // printed value 1600, so changing the constant means changing the text as well.
  struct {
    const char* line;
    // The peak after the line has run, whether or not the line changed it.
    int peak;
    const char* message;
  } cases[] = {
      {"desired_destroyable_peak", DESIRED_DESTROYABLE_PEAK_DEFAULT, "Desired_destroyable_peak is 1600"},
      {"desired_destroyable_peak 1200", 1200, "Desired_destroyable_peak is 1200"},
      {"desired_destroyable_peak -5", 1200, "cannot be negative (-5); it stays 1200"},
      {"desired_destroyable_peak 0", 0, "Desired_destroyable_peak is 0"},
      {"desired_destroyable_peak many", 0, "Usage: desired_destroyable_peak [int]"},
  };
  for (const auto& c : cases) {
    // True means that the command was found and run, not that its argument was accepted: the
    // refused -5 and the unreadable "many" return true as well. Only the peak and the message tell
    // these cases apart.
    EXPECT_TRUE(console_execute(c.line)) << c.line;
    EXPECT_EQ(desired_destroyable_peak(), c.peak) << c.line;
    // The buffer is not cleared between rows, but neighbouring rows expect different texts, so a
    // message left by the row before cannot pass for the new one.
    EXPECT_NE(std::string(thread_scratch_text()).find(c.message), std::string::npos)
        << c.line << ": " << thread_scratch_text();
  }
  // The rows end with a peak of 0, and this test has no fixture to restore it, so the default is
  // set by hand for the tests that follow.
  desired_destroyable_peak_set(DESIRED_DESTROYABLE_PEAK_DEFAULT);
}

}  // namespace
