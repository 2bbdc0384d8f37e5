/*
 * Checks the vehicle tweak table, the headlight hours and the values that registration computes.
 * The table tests read the records from vehicle_tweak_registrations, each with a name, a type and
 * a pointer to its live value. The headlight test works through the shared g_vehicle_tweaks, and
 * the last test needs vehicles_register to succeed before it reads the cover cosine and the part
 * hashes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/hash.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicles_registry.h"

TEST(vehicle_tweaks_test, fifty_variables_in_order_from_the_automobile_tweaks_to_the_ragdoll_bonus) {
  std::span<const tweak_variable> records = vehicle_tweak_registrations();
  ASSERT_EQ(records.size(), 50u);
  EXPECT_STREQ(records.front().name, "Automobile_motion_effect_min_wheel_velocity");
  EXPECT_STREQ(records[24].name, "Damage_multiplier_npc_vehicle");
  EXPECT_FLOAT_EQ(*static_cast<const float*>(records[24].value), 0.1f);
  EXPECT_STREQ(records[32].name, "Vehicle_headlights_time_on");
  EXPECT_EQ(records[32].type, TWEAK_INT);
  // The ragdoll bonus comes right after the four limits it multiplies.
  EXPECT_STREQ(records[45].name, "Vi_impulse_ragdoll");
  EXPECT_STREQ(records.back().name, "Vi_impulse_ragdoll_korid_bonus");
  // Names are compared without regard to case, so two entries that differ only in capitals count
  // as duplicates.
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t j = i + 1; j < records.size(); ++j) EXPECT_STRCASENE(records[i].name, records[j].name);
}

TEST(vehicle_tweaks_test, headlights_burn_from_hour_18_through_hour_6_by_default) {
  vehicle_tweak_values defaults;
  // EXPECT_EQ does not leave the test on a mismatch, so the restore below is reached even when an
  // hour fails.
  vehicle_tweak_values saved = g_vehicle_tweaks;
  g_vehicle_tweaks = defaults;
  // The lit range wraps round midnight, hence the "or": 18 to 23 and 0 to 6 are lit, 7 to 17 dark.
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(vehicle_headlights_on(hour), hour >= 18 || hour <= 6) << hour;
  g_vehicle_tweaks = saved;
}

TEST(vehicle_tweaks_test, statics_are_computed_at_registration) {
  ASSERT_TRUE(vehicles_register());
  EXPECT_NEAR(vehicle_cover_cos_20(), std::cos(20.0 * M_PI / 180.0), 1e-5);
  EXPECT_EQ(vehicle_part_kind_hash(VEHICLE_PART_FRONT_WHEEL), stri_hash("front wheel"));
  EXPECT_EQ(vehicle_part_kind_of(stri_hash("TREAD SEGMENT")), VEHICLE_PART_TREAD_SEGMENT);
  EXPECT_EQ(vehicle_part_kind_of(stri_hash("Bonnet")), -1);
  // vehicle_part_kind_of goes from a hash back to one kind, so two kinds sharing a hash could not
  // be told apart.
  for (int i = 0; i < VEHICLE_PART_KIND_COUNT; ++i)
    for (int j = i + 1; j < VEHICLE_PART_KIND_COUNT; ++j)
      EXPECT_NE(vehicle_part_kind_hash(i), vehicle_part_kind_hash(j)) << VEHICLE_PART_KIND_NAMES[i];
}
