// The turret table: defaults and limits in radians, the derived limit bits and the ring of pitch
// pairs, ramp times stored as rates, hexadecimal hit points, flags in any case, the first row of a
// shared name and the content-package rule.
#include "weapons/turret_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/xtbl.h"
#include "tests/weapons/weapon_rows.h"

namespace {

// Factor from degrees to radians, rounded: 180 * RAD is 3.14154, not pi. EXPECT_FLOAT_EQ forgives
// only a few units in the last place, so the expectations hold only while the table converts with
// the same rounded factor.
constexpr float RAD = 0.017453f;

// The extra fields go between the weapon and the base, so a case spells out just what differs from
// a plain row.
std::string turret(const std::string& name, const std::string& fields = "") {
  return "<Turret><Name>" + name + "</Name><Weapon>gun</Weapon>" + fields +
         "<TurretBase><Mass>4</Mass></TurretBase><TurretMiddle><Mass>2</Mass></TurretMiddle></Turret>";
}

// False means either that the text did not parse or that the reader refused it. Rows are added to
// those already in the table, which the package test relies on, so a case that needs an empty
// table resets it first.
bool load(const std::string& rows, int package = -1) {
  xml_node* parsed = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
  if (!parsed) return false;
  const bool ok = turret_table_read(parsed, "test", package);
  xtbl_close(parsed);
  return ok;
}

class turret_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Turret rows name their weapons, so "gun" and "cannon" must be loaded before a turret row is
    // read.
    ASSERT_TRUE(weapon_rows_load(weapon_record("gun", 2) + weapon_record("cannon", 3)));
    turret_table_reset();
  }
  void TearDown() override {
    // Turret rows point at weapon rows, so they go first.
    turret_table_reset();
    weapon_table_main_clear();
  }
};

// Pitch pairs by index: 0 left, 1 front, 2 right, 3 rear, then 4 to 6 repeat 0 to 2.
TEST_F(turret_table_test, limits_default_to_the_front_pair_and_mark_only_the_limits_present) {
  ASSERT_TRUE(load(turret("plain") + turret("narrow", "<HFovPos>90</HFovPos>") +
                   turret("rear", "<VFovPosRear>20</VFovPosRear>") + turret("side", "<VFovNegLeft>-5</VFovNegLeft>")))
      << thread_scratch_text();
  const turret_info* plain = turret_info_find("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->yaw_max, 180 * RAD);
  EXPECT_FLOAT_EQ(plain->yaw_min, -180 * RAD);
  EXPECT_FLOAT_EQ(plain->pitch[1].max, 45 * RAD);
  EXPECT_FLOAT_EQ(plain->pitch[1].min, -45 * RAD);
  EXPECT_EQ(plain->flags & (TURRET_HAS_SIDE_LIMITS | TURRET_HAS_DIRECTION_LIMITS), 0u);
  EXPECT_EQ(plain->hit_points, 500);
  EXPECT_EQ(plain->primary_weapon, weapon_info_find("gun"));

  const turret_info* narrow = turret_info_find("narrow");
  // One positive yaw limit sets both ends: 90 gives -90 to 90.
  EXPECT_FLOAT_EQ(narrow->yaw_max, 90 * RAD);
  EXPECT_FLOAT_EQ(narrow->yaw_min, -90 * RAD);

  const turret_info* rear = turret_info_find("rear");
  // A rear limit sets the direction bit alone, while a left one sets the side bit too.
  EXPECT_TRUE(rear->flags & TURRET_HAS_DIRECTION_LIMITS);
  EXPECT_FALSE(rear->flags & TURRET_HAS_SIDE_LIMITS);
  EXPECT_FLOAT_EQ(rear->pitch[3].max, 20 * RAD);
  for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_FLOAT_EQ(rear->pitch[i].max, 45 * RAD) << i;

  const turret_info* side = turret_info_find("side");
  EXPECT_TRUE(side->flags & TURRET_HAS_SIDE_LIMITS);
  EXPECT_TRUE(side->flags & TURRET_HAS_DIRECTION_LIMITS);
  // The ring repeats left, front and right after the rear pair.
  EXPECT_FLOAT_EQ(side->pitch[0].min, -5 * RAD);
  // The left limit has to reach its copy at index 4 as well, while the right pair keeps -45.
  EXPECT_FLOAT_EQ(side->pitch[4].min, -5 * RAD);
  EXPECT_FLOAT_EQ(side->pitch[2].min, -45 * RAD);
}

TEST_F(turret_table_test, speeds_ramps_hit_points_and_flags_read_as_the_turret_uses_them) {
  ASSERT_TRUE(load(turret("a",
                          "<HRotMaxRampTime>0.5</HRotMaxRampTime><VRotMaxRampTime>0</VRotMaxRampTime>"
                          "<HRotSpeed>90</HRotSpeed><Hit_Points>0x10</Hit_Points><SecondaryWeapon>cannon"
                          "</SecondaryWeapon><Flags><Flag>automated</Flag><Flag>Invulnerable</Flag></Flags>") +
                   turret("b", "<Flags><Flag>Automated</Flag><Flag>Gun of Zaduzuv</Flag></Flags>")))
      << thread_scratch_text();
  // The row is named "a": the lookup ignores case.
  const turret_info* a = turret_info_find("A");
  ASSERT_NE(a, nullptr);
  // The stored rate is one over the ramp time: 1 / 0.5 s = 2.
  EXPECT_FLOAT_EQ(a->yaw_ramp_rate, 2.0f);
  // A ramp time of 0 would divide by zero: the default time is kept.
  EXPECT_FLOAT_EQ(a->pitch_ramp_rate, 4.0f);
  EXPECT_FLOAT_EQ(a->yaw_speed, 90 * RAD);
  // The row gives no vertical speed, so this is the default.
  EXPECT_FLOAT_EQ(a->pitch_speed, 30 * RAD);
  EXPECT_EQ(a->hit_points, 16);
  EXPECT_EQ(a->secondary_weapon, weapon_info_find("cannon"));
  // The limit bits are derived and not read from the flag list, so they are masked out here.
  EXPECT_EQ(a->flags & ~(TURRET_HAS_SIDE_LIMITS | TURRET_HAS_DIRECTION_LIMITS), TURRET_AUTOMATED | TURRET_INVULNERABLE);
  EXPECT_EQ(turret_info_find("b")->flags, TURRET_AUTOMATED | TURRET_GUN_OF_ZADUZUV);
}

TEST_F(turret_table_test, faults_are_reported_and_the_row_keeps_its_defaults) {
  const struct {
    const char* label;
    std::string row;
  } cases[] = {
      {"unknown flag", turret("u", "<Flags><Flag>Hovering</Flag><Flag>Automated</Flag></Flags>")},
      {"no base", "<Turret><Name>nb</Name><Weapon>gun</Weapon><TurretMiddle/></Turret>"},
      {"unknown weapon", "<Turret><Name>uw</Name><Weapon>ray</Weapon><TurretBase/><TurretMiddle/></Turret>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // From an empty table, a count of 1 shows that the faulty row itself was kept.
    turret_table_reset();
    load(c.row);
    EXPECT_EQ(turret_info_count(), 1);
  }
  turret_table_reset();
  load(cases[0].row);
  // The unknown flag comes first in the list, so this also shows that reading goes on past it.
  EXPECT_EQ(turret_info_at(0)->flags, TURRET_AUTOMATED);
  turret_table_reset();
  // A missing base fails the load, although the loop above found the row counted.
  EXPECT_FALSE(load(cases[1].row));
  turret_table_reset();
  load(cases[2].row);
  EXPECT_EQ(turret_info_at(0)->primary_weapon, nullptr);
}

TEST_F(turret_table_test, a_shared_name_finds_the_first_row_and_a_package_adds_at_most_eight) {
  ASSERT_TRUE(load(turret("twin", "<Hit_Points>1</Hit_Points>") + turret("twin", "<Hit_Points>2</Hit_Points>")));
  EXPECT_EQ(turret_info_find("TWIN")->hit_points, 1);
  EXPECT_EQ(turret_info_find(nullptr), nullptr);
  EXPECT_EQ(turret_info_find("none"), nullptr);

  std::string nine, eight;
  for (int i = 0; i < 9; ++i) nine += turret("p" + std::to_string(i));
  for (int i = 0; i < 8; ++i) eight += turret("q" + std::to_string(i));
  // Nine rows are refused as a whole and not cut to eight: the count stays at the 2 twins.
  EXPECT_FALSE(load(nine, 1));
  EXPECT_EQ(turret_info_count(), 2);
  EXPECT_NE(std::string(thread_scratch_text()).find("ignored"), std::string::npos);
  ASSERT_TRUE(load(eight, 1));
  EXPECT_EQ(turret_info_count(), 10);
  EXPECT_NE(turret_info_find("q7"), nullptr);
  // Unloading the package restores the count saved before it.
  turret_table_set_count(2);
  // Lookups search the counted rows alone, so lowering the count to 2 hides q0 at index 2.
  EXPECT_EQ(turret_info_find("q0"), nullptr);
}

}  // namespace
