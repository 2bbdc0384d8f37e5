/*
 * Runs the wheel surface effect reader on small in-memory tables and checks which fields a read
 * changes. One struct is read three times in a row, so each read starts from what the one before
 * left: effect indices are set anew, while sounds whose element is absent keep their ids. The
 * effect table is filled first, because the surface records refer to effects by name.
 */
#include <string>

#include "effects/effect_tables.h"
#include "services/audio_services.h"
#include "tests/vehicles/vehicle_table_fixture.h"
#include "vehicles/tables/wheel_surface_effects.h"
#include "vehicles/vehicle_audio_hooks.h"

namespace {

// The id starts at -1, so a name for which the service writes nothing yields -1.
int foley(const char* name) {
  int id = -1;
  audio_services_get().vehicle_foley_get_id(name, &id);
  return id;
}

// The table is closed on success and on failure, before any result is checked.
bool read(vehicle_wheel_surface_effects* effects, const std::string& records) {
  xml_node* table = xtbl_open_text(vehicle_table(records).c_str());
  if (!table) return false;
  bool ok = vehicle_surface_effects_read(effects, table);
  xtbl_close(table);
  return ok;
}

TEST(wheel_surface_effects_test, a_missing_record_clears_the_effects_and_keeps_the_sounds) {
  xml_node* effects = xtbl_open_text(vehicle_table("<Effect><Name>dust</Name><visual>dust</visual></Effect>").c_str());
  ASSERT_TRUE(effect_table_read(effects, "effects.xtbl"));
  xtbl_close(effects);
  vehicle_wheel_surface_effects surface;
  ASSERT_TRUE(read(&surface,
                   "<Vehicle_wheel_surface_effect><Skid_effect>dust</Skid_effect><Skid_foley>VEH_SKID"
                   "</Skid_foley><Brake_foley>VEH_BRAKE</Brake_foley><Peel_effect>none</Peel_effect>"
                   "</Vehicle_wheel_surface_effect>"));
  EXPECT_EQ(surface.skid_effect, effect_find_index("dust"));
  EXPECT_EQ(surface.peel_effect, -1);
  EXPECT_EQ(surface.skid_foley, foley("VEH_SKID"));
  EXPECT_EQ(surface.treads_foley, foley(VEHICLE_TREADS_FOLEY));

  // A reload without "Skid_foley" keeps the skid sound.
  ASSERT_TRUE(read(&surface,
                   "<Vehicle_wheel_surface_effect><Brake_foley>VEH_BRAKE_2</Brake_foley>"
                   "</Vehicle_wheel_surface_effect>"));
  EXPECT_EQ(surface.skid_foley, foley("VEH_SKID"));
  EXPECT_EQ(surface.brake_foley, foley("VEH_BRAKE_2"));
  EXPECT_EQ(surface.skid_effect, -1);

  // Without the record every effect is -1 and every sound keeps its value; the treads still resolve.
  surface.treads_foley = -1;
  // The treads id was set to -1 just before, so a correct id afterwards proves that this read
  // resolved it and did not merely keep it.
  ASSERT_TRUE(read(&surface, "<Other/>"));
  EXPECT_EQ(surface.tire_motion_effect_front, -1);
  EXPECT_EQ(surface.brake_effect, -1);
  EXPECT_EQ(surface.skid_foley, foley("VEH_SKID"));
  EXPECT_EQ(surface.brake_foley, foley("VEH_BRAKE_2"));
  EXPECT_EQ(surface.tire_motion_foley, -1);
  EXPECT_EQ(surface.treads_foley, foley(VEHICLE_TREADS_FOLEY));
  effect_tables_reset();
}

}  // namespace
