// The demo level's districts come from "territories.xtbl": the harbour covers the western cells and
// the hills the eastern ones, each with the table's morale and control, and the player's district
// is one of them; a morale change of the console lands in the player's district record.
#include <cstring>

#include "base/console.h"
#include "tests/game/demo_game.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/world.h"
#include "world/zone_grid.h"

namespace {

constexpr uint32_t FRAMES = 10, ASK = 6;
constexpr int NOTE_FRAME = 0, NOTE_COUNT = 1, NOTE_HARBOUR = 2, NOTE_HILLS = 3, NOTE_HARBOUR_VALUES = 4,
              NOTE_HILLS_VALUES = 5, NOTE_PLAYER_IN_TABLE = 6, NOTE_PLAYER_MORALE = 7, NOTE_CHANGED = 8;

uint32_t district_of_cell(int column, int row) {
  bbox box;
  zone_cell_box(column, row, &box);
  return district_handle_at((box.min + box.max) * 0.5f);
}

bool named(uint32_t district, const char* name) {
  const char* own = district_name(district);
  return own && std::strcmp(own, name) == 0;
}

void observe(float) {
  if (static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]) != ASK) return;
  g_demo.notes[NOTE_COUNT] = district_count();
  const uint32_t harbour = district_of_cell(7, 8), hills = district_of_cell(8, 8);
  g_demo.notes[NOTE_HARBOUR] = named(harbour, "demo_harbour") && district_of_cell(7, 7) == harbour;
  g_demo.notes[NOTE_HILLS] = named(hills, "demo_hills") && district_of_cell(8, 7) == hills;
  g_demo.notes[NOTE_HARBOUR_VALUES] = district_morale(harbour) == 400.0f && district_morale_max(harbour) == 800.0f &&
                                      district_control(harbour) == 20.0f && district_control_max(harbour) == 100.0f;
  g_demo.notes[NOTE_HILLS_VALUES] = district_morale(hills) == 500.0f && district_morale_max(hills) == 1000.0f &&
                                    district_control(hills) == 0.0f && district_control_max(hills) == 150.0f;
  const uint32_t here = player_district();
  g_demo.notes[NOTE_PLAYER_IN_TABLE] = here == harbour || here == hills;
  g_demo.notes[NOTE_PLAYER_MORALE] = static_cast<int32_t>(district_morale(here));
  // A rise through the console (scaled by the difficulty): the player's district record takes it.
  console_execute("morale_change 30");
  g_demo.notes[NOTE_CHANGED] = static_cast<int32_t>(district_morale(here));
}

class territory_districts_game : public demo_game {};

TEST_F(territory_districts_game, the_demo_districts_carry_the_territory_tables_values) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_COUNT], 3) << "the default district and the table's two";
  EXPECT_EQ(r.notes[NOTE_HARBOUR], 1);
  EXPECT_EQ(r.notes[NOTE_HILLS], 1);
  EXPECT_EQ(r.notes[NOTE_HARBOUR_VALUES], 1);
  EXPECT_EQ(r.notes[NOTE_HILLS_VALUES], 1);
  EXPECT_EQ(r.notes[NOTE_PLAYER_IN_TABLE], 1);
  EXPECT_TRUE(r.notes[NOTE_PLAYER_MORALE] == 400 || r.notes[NOTE_PLAYER_MORALE] == 500) << r.notes[NOTE_PLAYER_MORALE];
  EXPECT_GT(r.notes[NOTE_CHANGED], r.notes[NOTE_PLAYER_MORALE]) << "the change lands in the player's district";
}

}  // namespace
