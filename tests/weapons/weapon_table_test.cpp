// The weapon table: the stored forms of the fields, the sort and the look-ups, the multiplayer
// overrides and their undoing, the room for content packages, inventory links and the records the
// reader refuses.
#include "weapons/weapon_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "tests/app/table_fixture.h"
#include "tests/weapons/item_rows.h"
#include "weapons/item_table.h"
#include "world/explosion_info.h"
#include "world/inventory_items.h"

namespace {

// `fields`, then the required elements with plain values (a child is found first in file order, so
// `fields` may replace them).
std::string weapon(const std::string& name, int id, const std::string& fields = "") {
  // The name comes before `fields`, so `fields` can replace any element after it but not the name.
  // Ammo_Type and Item_3d are left out, unlike in weapon_record of weapon_rows.h: the tests below
  // depend on an absent Ammo_Type reading as bullet, and a row without an item needs no item
  // table.
  return "<Weapon><Name>" + name + "</Name>" + fields + "<Unique_ID>" + std::to_string(id) +
         "</Unique_ID><Weapon_Class>bullet</Weapon_Class><Animation_Group>Rifle</Animation_Group>"
         "<Magazine_Size>30</Magazine_Size><Num_Magazines>4</Num_Magazines><Max_Rounds>240</Max_Rounds>"
         "<Ammo_Box_Restock>60</Ammo_Box_Restock><Default_Refire_Delay>250</Default_Refire_Delay>"
         "<Range_Max>80</Range_Max><Range_Red>60</Range_Red><Min_Engagement_Distance>2</Min_Engagement_Distance>"
         "<Max_Engagement_Distance>50</Max_Engagement_Distance><aim_assist>0.5</aim_assist></Weapon>";
}

// An ordinary weapon record marked by its editor category as a multiplayer override. The plain
// values of weapon() come along too, so an override read also writes elements such as
// Magazine_Size 30 unless `fields` gives another value.
std::string mp_override(const std::string& name, int id, const std::string& fields) {
  std::string record = weapon(name, id, fields);
  // 8 is the length of "<Weapon>", so the editor element lands as the first child, ahead of the
  // name. A change to the opening tag in weapon() must change this offset too.
  return record.insert(8, "<_Editor><Category>Entries:MP Overrides</Category></_Editor>");
}

// Builds one damage group; `group` serves as the element name, so the same helper makes the far
// group (Damage_Scaling_Max) and the near one (Damage_Scaling_Min). A null `threshold` leaves the
// element out instead of writing a 0, which lets the cases below reach the reader's own default.
std::string damage_group(const char* group, const char* npc, const char* player, const char* vehicle,
                         const char* player_vehicle, const char* threshold = nullptr) {
  std::string out = std::string("<") + group + ">";
  if (threshold) out += std::string("<Threshold>") + threshold + "</Threshold>";
  return out + "<NPC_Damage>" + npc + "</NPC_Damage><Player_Damage>" + player + "</Player_Damage><Vehicle_Damage>" +
         vehicle + "</Vehicle_Damage><Player_Vehicle_Damage>" + player_vehicle + "</Player_Vehicle_Damage></" + group +
         ">";
}

// Foley ids: "sound_N" is N, anything else has none.
int test_foley(const char* name) { return strncmp(name, "sound_", 6) == 0 ? atoi(name + 6) : -1; }

// Each test reads into its own table, but the item table, the hooks and the audio services are
// shared by the whole program, so SetUp has to put them into a known state before the first read.
class weapon_table_test : public ::testing::Test {
 protected:
  // The order matters only in relation to read(): sound names are turned into ids and projectile
  // models into item rows while a record is read, so both the foley look-up and the rows "rocket"
  // and "grenade" must be there first.
  void SetUp() override {
    weapon_table_clear(*table_);
    weapon_table_hooks_reset();
    audio_services_get().foley_find = test_foley;
    ASSERT_TRUE(item_rows_load({"rocket", "grenade"}));
  }
  // The item rows go away here while the weapon table may still point at them; the table itself is
  // destroyed with the fixture just afterwards, so nothing may follow those pointers in between.
  void TearDown() override {
    weapon_table_hooks_reset();
    item_table_main_clear();
  }

  // Returns the number of problems the read counted, or -1 when the text does not parse. A refused
  // record is a counted problem, not a failed read: weapon_table_read is expected to return true
  // even in the tests of bad records. The default pass is the base load; the tests give the other
  // passes explicitly.
  int read(const std::string& records, weapon_load_pass pass = {}, const char* label = "weapons.xtbl") {
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    EXPECT_NE(parsed, nullptr);
    if (!parsed) return -1;
    // The label ends up in the messages, which is how the package test can look for
    // "dlc02_weapons.xtbl" in the refusal.
    table_problems problems{"weapon table", label};
    EXPECT_TRUE(weapon_table_read(*table_, parsed, pass, problems));
    xtbl_close(parsed);
    last_problem_ = problems.first;
    return problems.count;
  }
  // Searches the fixture's table; weapon_info_find and its relatives take no table and look in the
  // program's one.
  const weapon_info* find(const char* name) { return weapon_table_find(*table_, name); }

  // googletest builds a new fixture object per test, so rows never carry over from one test to the
  // next.
  std::unique_ptr<weapon_table> table_ = std::make_unique<weapon_table>();
  // The first problem of the latest read, not the last one; the next read overwrites it.
  std::string last_problem_;
};

// One record per case, each with one field of interest, read back through a small accessor. The
// same loop thus covers unit conversions, defaults and values that fall back on other fields.
TEST_F(weapon_table_test, fields_take_their_stored_forms_and_defaults) {
  // The accessors capture nothing, so they convert to plain function pointers. Integers, enums and
  // flags are cast to float to share the one `expected` column; they are small enough to be exact.
  struct field_case {
    const char* what;
    std::string fields;
    float (*value)(const weapon_info&);
    float expected;
  };
  // Worked values: zoom 2 is stored as 1/2 = 0.5; a fire cone of 90 degrees as the cosine of half
  // the angle, cos 45 = 0.70711. Delays go from milliseconds to seconds, so 250 gives 0.25, and an
  // NPC delay of 0 becomes 0.001. A vehicle damage of -1 takes the NPC damage (20), a player
  // vehicle damage of -1 the player damage (10). "near copies far" sums threshold 60 and damage
  // 20; "near threshold 0" sums 0 and 40. A spread of 10 degrees is 0.17453 radians, and an
  // impulse of 0.5 is scaled by 1000.
  const field_case cases[] = {
      {"zoom 2", "<Zoom_Magnification>2</Zoom_Magnification>", [](const weapon_info& w) { return w.zoom; }, 0.5f},
      {"zoom absent", "", [](const weapon_info& w) { return w.zoom; }, 0.625f},
      {"fire cone 90", "<Fire_Cone_Angle>90</Fire_Cone_Angle>", [](const weapon_info& w) { return w.fire_cone; },
       0.70711f},
      {"fire cone absent", "", [](const weapon_info& w) { return w.fire_cone; }, 1.0f},
      {"NPC refire 0", "<NPC_Refire_Delay>0</NPC_Refire_Delay>",
       [](const weapon_info& w) { return w.npc_refire_delay; }, 0.001f},
      {"NPC refire absent", "", [](const weapon_info& w) { return w.npc_refire_delay; }, 0.25f},
      {"refire", "", [](const weapon_info& w) { return w.refire_delay; }, 0.25f},
      {"prefire", "<Prefire_Delay>40</Prefire_Delay>", [](const weapon_info& w) { return w.prefire_delay; }, 0.04f},
      {"vehicle -1", damage_group("Damage_Scaling_Max", "20", "10", "-1", "-1"),
       [](const weapon_info& w) { return w.far_damage.vehicle; }, 20.0f},
      {"player vehicle -1", damage_group("Damage_Scaling_Max", "20", "10", "-1", "-1"),
       [](const weapon_info& w) { return w.far_damage.player_vehicle; }, 10.0f},
      {"far threshold is the range", damage_group("Damage_Scaling_Max", "20", "10", "5", "5"),
       [](const weapon_info& w) { return w.far_damage.threshold; }, 80.0f},
      {"near copies far", damage_group("Damage_Scaling_Max", "20", "10", "5", "5", "60"),
       [](const weapon_info& w) { return w.near_damage.threshold + w.near_damage.npc; }, 80.0f},
      {"near threshold 0", damage_group("Damage_Scaling_Min", "40", "20", "-1", "7"),
       [](const weapon_info& w) { return w.near_damage.threshold + w.near_damage.vehicle; }, 40.0f},
      {"spread in radians", "<Spread_Max>10</Spread_Max>", [](const weapon_info& w) { return w.spread_max; }, 0.17453f},
      {"fine aim spread copies", "<Spread_Max>10</Spread_Max>",
       [](const weapon_info& w) { return w.spread_fine_aim_max; }, 0.17453f},
      {"recoil impulse", "<RecoilImpulse>0.5</RecoilImpulse>", [](const weapon_info& w) { return w.recoil_impulse; },
       500.0f},
      {"shots per round", "", [](const weapon_info& w) { return float(w.shots_per_round); }, 1.0f},
      {"headshot", "", [](const weapon_info& w) { return w.headshot_multiplier; }, 4.0f},
      {"penetration without the flag", "<Max_AI_Penetrating_Distance>9</Max_AI_Penetrating_Distance>",
       [](const weapon_info& w) { return w.ai_penetrating_distance; }, 0.0f},
      {"penetration with the flag",
       "<Flags><Flag>PENETRATING bullets</Flag></Flags><Max_AI_Penetrating_Distance>9</Max_AI_Penetrating_Distance>",
       [](const weapon_info& w) { return w.ai_penetrating_distance; }, 9.0f},
      {"trigger", "<Trigger_Type>charge</Trigger_Type>", [](const weapon_info& w) { return float(w.trigger_type); },
       2.0f},
      {"ammo absent is bullet", "", [](const weapon_info& w) { return float(w.ammo_type); }, float(AMMO_BULLET)},
      {"ammo", "<Ammo_Type>flame</Ammo_Type>", [](const weapon_info& w) { return float(w.ammo_type); },
       float(AMMO_FLAME)},
      {"unknown flags ignored", "<Flags><Flag>wobbly</Flag><Flag>shatter</Flag></Flags>",
       [](const weapon_info& w) { return float(w.flags); }, float(WEAPON_SHATTER)},
  };
  for (const field_case& c : cases) {
    // Starts from an empty table so that rows[0] is this case's record and nothing from the
    // previous case can satisfy the check.
    weapon_table_clear(*table_);
    ASSERT_EQ(read(weapon("w", 1, c.fields)), 0) << c.what << ": " << last_problem_;
    ASSERT_EQ(table_->count, 1) << c.what;
    // The expected values are rounded to about five digits, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(c.value(table_->rows[0]), c.expected, 1e-4f) << c.what;
  }
}

TEST_F(weapon_table_test, npc_fire_sounds_keep_sixteen_valid_ids) {
  // "none" does not start with "sound_", so test_foley gives -1 for the flyby sound, and -1 is
  // what the row is expected to hold.
  std::string sounds = "<Sounds><Fire_Sound>sound_3</Fire_Sound><Flyby_Sound>none</Flyby_Sound><NPC_Fire_Sounds>";
  // Eighteen entries: sound_1, sound_2, "nothing", then sound_3 to sound_17. The unknown one must
  // be skipped without leaving a gap, so slot 2 holds id 3, and the seventeenth valid id no longer
  // fits. Neither counts as a problem.
  for (int i = 1; i <= 17; ++i) sounds += "<S>sound_" + std::to_string(i) + "</S>" + (i == 2 ? "<S>nothing</S>" : "");
  ASSERT_EQ(read(weapon("loud", 1, sounds + "</NPC_Fire_Sounds></Sounds>")), 0);
  const weapon_info* w = find("loud");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->fire_sound, 3);
  EXPECT_EQ(w->flyby_sound, -1);
  ASSERT_EQ(w->npc_fire_sound_count, WEAPON_NPC_FIRE_SOUNDS_MAX);
  for (int i = 0; i < WEAPON_NPC_FIRE_SOUNDS_MAX; ++i) EXPECT_EQ(w->npc_fire_sounds[i], i + 1);
}

TEST_F(weapon_table_test, an_empty_table_has_sixteen_spare_records) {
  ASSERT_EQ(read(""), 0);
  EXPECT_EQ(table_->count, 0);
  EXPECT_EQ(table_->capacity, WEAPON_INFO_SPARE);
  // Three records, of which one is an override: two rows plus the spare ones. The second read into
  // the same table also shows that the room is worked out afresh for each base load.
  ASSERT_EQ(read(mp_override("a", 1, "") + weapon("b", 2) + weapon("c", 3)), 0);
  EXPECT_EQ(table_->capacity, 2 + WEAPON_INFO_SPARE) << "override records take no room";
}

TEST_F(weapon_table_test, the_base_table_is_sorted_by_unique_id_and_the_first_of_a_name_is_found) {
  // The file order of the ids is 9, 2, 4, 0, and both the lowest and the highest are out of place,
  // so an unsorted table cannot pass. The upgrade values 1 and 2 tell the two twins apart.
  ASSERT_EQ(read(weapon("twin", 9, "<Max_Rounds_Upgrade>1</Max_Rounds_Upgrade>") + weapon("solo", 2) +
                 weapon("TWIN", 4, "<Max_Rounds_Upgrade>2</Max_Rounds_Upgrade>") + weapon("last", 0)),
            0);
  ASSERT_EQ(table_->count, 4);
  const int ids[] = {0, 2, 4, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table_->rows[i].unique_id, ids[i]);
    // The stored index must be the position after the sort, not the position in the file.
    EXPECT_EQ(table_->rows[i].index, i);
  }
  // The look-up ignores case and takes the first match in sorted order: "TWIN" with id 4 stands
  // before "twin" with id 9, although the latter comes first in the file.
  EXPECT_EQ(find("twin")->max_rounds_upgrade, 2);
  // The row found is spelled "TWIN", yet its checksum equals that of "twin", as the checksum
  // ignores case.
  EXPECT_EQ(find("Twin")->name_checksum, checksum_stri("twin").value);
  // The override pass matches names exactly: "twin" is the row of id 9.
  ASSERT_EQ(read(mp_override("twin", 9, "<Max_Rounds_Upgrade>7</Max_Rounds_Upgrade>"), {-1, true, true}), 0);
  // Row 3 is id 9 and row 2 is id 4. A match that ignored case would have stopped at row 2 and
  // changed the wrong weapon.
  EXPECT_EQ(table_->rows[3].max_rounds_upgrade, 7);
  EXPECT_EQ(table_->rows[2].max_rounds_upgrade, 2);
}

// Reads the same text three times: as the base load, as the override pass and as the normal pass
// that puts the base values back. Rows must keep their addresses throughout, because the test,
// like any holder of a weapon_info pointer, goes on using the first one.
TEST_F(weapon_table_test, the_normal_pass_undoes_the_multiplayer_overrides) {
  const std::string normal =
      weapon("launcher", 5,
             "<Ammo_Type>projectile</Ammo_Type><Flags><Flag>can scope</Flag></Flags><Zoom_Magnification>2"
             "</Zoom_Magnification><Fire_Cone_Angle>20</Fire_Cone_Angle><Sounds><NPC_Fire_Sounds><S>sound_4</S>"
             "</NPC_Fire_Sounds></Sounds><Visuals><Attachment_prop>scope_small</Attachment_prop></Visuals>" +
                 damage_group("Damage_Scaling_Max", "50", "30", "-1", "20") +
                 "<Projectile_Info><Model>rocket</Model><Max_Speed>40</Max_Speed><Start_Speed>10</Start_Speed>"
                 "<Fuse_Time>2000</Fuse_Time><Projectile_Flags><Flag>rocket flight</Flag></Projectile_Flags>"
                 "<Mass>3</Mass></Projectile_Info>") +
      weapon("pistol", 2);
  // This record mixes fields that the base record sets, fields it leaves out and fields missing
  // from the override, so that each kind of merge shows up below. "nobody" has no base row, and
  // the firing pattern "missing" is an unknown name; neither may count as a problem.
  const std::string overrides =
      mp_override("launcher", 5,
                  "<Ammo_Type>projectile</Ammo_Type><Flags><Flag>shatter</Flag></Flags><Magazine_Size>3"
                  "</Magazine_Size><Headshot_Multiplier>9</Headshot_Multiplier><Spread_Max>5</Spread_Max>"
                  "<Sounds><NPC_Fire_Sounds><S>sound_8</S><S>sound_9</S></NPC_Fire_Sounds></Sounds>" +
                      damage_group("Damage_Scaling_Min", "70", "60", "-1", "-1", "5") +
                      "<Projectile_Info><Max_Speed>90</Max_Speed><Gravity>-2</Gravity><Mass>6</Mass>"
                      "<Projectile_Flags><Flag>bounce on impact</Flag></Projectile_Flags>"
                      "</Projectile_Info><NPC_Firing_Pattern>missing</NPC_Firing_Pattern>") +
      mp_override("nobody", 7, "");
  // The base load steps over the override records even though they are in the text; otherwise
  // `before` would already hold overridden values.
  ASSERT_EQ(read(normal + overrides), 0) << last_problem_;
  const weapon_info* launcher = find("launcher");
  ASSERT_NE(launcher, nullptr);
  // A copy, since `launcher` points into the table and the next read rewrites that row in place.
  const weapon_info before = *launcher;
  // The mass of a projectile is kept in the item row of its model, outside the weapon row, so it
  // needs a copy of its own.
  const item_info rocket_before = *item_info_find("rocket");
  EXPECT_FLOAT_EQ(rocket_before.mass, 3.0f);

  ASSERT_EQ(read(normal + overrides, {-1, true, true}), 0) << last_problem_;
  EXPECT_EQ(find("launcher"), launcher) << "rows stay in place";
  EXPECT_EQ(launcher->flags, WEAPON_CAN_SCOPE | WEAPON_SHATTER) << "the overrides add flags";
  EXPECT_EQ(launcher->magazine_size, 3);
  EXPECT_FLOAT_EQ(launcher->headshot_multiplier, 9.0f);
  // An absent zoom is reset, while an absent fire cone on the next line keeps the base value:
  // fields differ in how the override pass treats a missing element, and a change to the reader
  // must preserve this field by field.
  EXPECT_FLOAT_EQ(launcher->zoom, 0.625f) << "absent: back to the default";
  EXPECT_FLOAT_EQ(launcher->fire_cone, before.fire_cone) << "absent: kept";
  // The override gives -1 for vehicles, which takes the NPC damage of the same group, 70, not the
  // far group's 50.
  EXPECT_FLOAT_EQ(launcher->near_damage.vehicle, 70.0f);
  EXPECT_FLOAT_EQ(launcher->max_speed, 90.0f);
  // Start_Speed is missing from the override's projectile group, so the base value stays.
  EXPECT_FLOAT_EQ(launcher->start_speed, 10.0f);
  // Projectile flags are replaced, "rocket flight" being gone, whereas the weapon flags above are
  // added to the existing ones.
  EXPECT_EQ(launcher->projectile_flags, WEAPON_PROJECTILE_BOUNCE_ON_IMPACT);
  EXPECT_EQ(launcher->npc_fire_sound_count, 2);
  // The override names no model; the new mass still reaches "rocket", the item the base record
  // linked to the weapon.
  EXPECT_FLOAT_EQ(item_info_find("rocket")->mass, 6.0f);
  EXPECT_EQ(find("nobody"), nullptr);

  // Still a multiplayer reload by its third value, but with the override step off: the normal
  // records are written over the existing rows, and flags added by the overrides must disappear as
  // well.
  ASSERT_EQ(read(normal + overrides, {-1, false, true}), 0) << last_problem_;
  EXPECT_EQ(find("launcher"), launcher);
  EXPECT_TRUE(*launcher == before) << "every field is back";
  // The comparison of the weapon rows cannot see this value, as the row merely points at the item.
  EXPECT_FLOAT_EQ(item_info_find("rocket")->mass, rocket_before.mass);
  // Reloading must update the two rows, not append them a second time.
  EXPECT_EQ(table_->count, 2);
}

TEST_F(weapon_table_test, an_overrides_pass_that_is_not_an_override_pass_reads_nothing) {
  ASSERT_EQ(read(weapon("a", 1)), 0);
  const weapon_info before = table_->rows[0];
  // The name and case match, so the record would apply if the pass were accepted; the second value
  // without the third makes the whole read do nothing, and it does so without a problem.
  ASSERT_EQ(read(mp_override("a", 1, "<Magazine_Size>2</Magazine_Size>"), {-1, true, false}), 0);
  EXPECT_TRUE(table_->rows[0] == before);
}

TEST_F(weapon_table_test, packages_add_at_most_sixteen_weapons) {
  ASSERT_EQ(read(weapon("base", 1, "<Magazine_Size>17</Magazine_Size>")), 0);
  const weapon_info* base = find("base");
  std::string first, second;
  // The ids fall from 40 to 31, so sorting would put id 31 in row 1. That makes the check for id
  // 40 below a real test of file order.
  for (int i = 0; i < 10; ++i) first += weapon("dlc_a" + std::to_string(i), 40 - i);
  // Ten and seven make seventeen, one more than the spare room, so the last record of the second
  // package is the one refused.
  for (int i = 0; i < 7; ++i) second += weapon("dlc_b" + std::to_string(i), 20 + i);
  ASSERT_EQ(read(first, {1, false, false}, "dlc01_weapons.xtbl"), 0);
  EXPECT_EQ(table_->rows[1].unique_id, 40) << "package rows stay in file order";
  // The refusal counts as one problem, and the six records before it stay loaded.
  EXPECT_EQ(read(second, {2, false, false}, "dlc02_weapons.xtbl"), 1);
  EXPECT_NE(last_problem_.find("weapon \"dlc_b6\" of \"dlc02_weapons.xtbl\" is refused"), std::string::npos)
      << last_problem_;
  EXPECT_EQ(table_->count, 1 + WEAPON_INFO_SPARE);
  // Package rows go into room set aside by the base load, so the rows do not move and pointers
  // taken earlier remain valid.
  EXPECT_EQ(find("base"), base);
  EXPECT_EQ(base->magazine_size, 17);
  EXPECT_STREQ(find("dlc_b5")->name, "dlc_b5");
  // One base row and ten rows of the first package come before it, and it is the sixth of its own:
  // 1 + 10 + 5 = 16, the last index of a table of 17.
  EXPECT_EQ(find("dlc_b5")->index, 16);
  EXPECT_EQ(find("dlc_b6"), nullptr);
}

TEST_F(weapon_table_test, bad_records_are_left_out_and_the_rest_loads) {
  struct bad_case {
    const char* what;
    std::string record;
    const char* message;
  };
  // Written by hand because weapon() supplies a Weapon_Class with every record.
  const std::string no_class = "<Weapon><Name>classless</Name><Unique_ID>3</Unique_ID></Weapon>";
  const bad_case cases[] = {
      {"missing required element", no_class, "Could not find required attribute Weapon:Weapon_Class"},
      {"unknown projectile model",
       weapon("lost", 3,
              "<Ammo_Type>thrown</Ammo_Type><Projectile_Info><Model>nowhere</Model><Max_Speed>5</Max_Speed>"
              "</Projectile_Info>"),
       "the projectile model \"nowhere\" is not an item"},
      {"missing projectile group", weapon("bare", 3, "<Ammo_Type>projectile</Ammo_Type>"),
       "Could not find required attribute Weapon:Projectile_Info"},
      {"incomplete melee moves",
       weapon("swing", 3, "<MeleeAttacks><StandingPrimary>a</StandingPrimary></MeleeAttacks>"), "StandingSecondary"},
  };
  for (const bad_case& c : cases) {
    weapon_table_clear(*table_);
    // A bad record between two good ones shows that the reader neither stops at it nor keeps a
    // half-filled row. One bad record may raise several problems, hence "greater than 0"; the
    // message checked is the first of them.
    EXPECT_GT(read(weapon("before", 1) + c.record + weapon("after", 2)), 0) << c.what;
    EXPECT_NE(last_problem_.find(c.message), std::string::npos) << c.what << ": " << last_problem_;
    ASSERT_EQ(table_->count, 2) << c.what;
    EXPECT_STREQ(table_->rows[0].name, "before") << c.what;
    EXPECT_STREQ(table_->rows[1].name, "after") << c.what;
  }
}

TEST_F(weapon_table_test, an_attachment_prop_of_32_characters_is_refused) {
  // 31 characters is the longest name that is accepted, 32 the shortest that is not.
  const std::string longest(31, 'p'), too_long(32, 'q');
  EXPECT_EQ(read(weapon("fits", 1, "<Visuals><Attachment_prop>" + longest + "</Attachment_prop></Visuals>") +
                 weapon("long", 2, "<Visuals><Attachment_prop>" + too_long + "</Attachment_prop></Visuals>")),
            1);
  EXPECT_NE(last_problem_.find("longer than 31 characters"), std::string::npos) << last_problem_;
  EXPECT_EQ(find("fits")->attachment_prop, longest);
  // The weapon itself survives with an empty prop; the name is not cut to fit, which could have
  // named a different prop.
  EXPECT_STREQ(find("long")->attachment_prop, "");
}

TEST_F(weapon_table_test, projectile_values_and_the_model_row) {
  // "toss" gives a restitution but no mass, damping or friction, so the checks on the item row
  // cover both values read and defaults. "fake" is thrown but has no projectile group, which a
  // weapon that is not a dummy could not leave out without a problem.
  ASSERT_EQ(read(weapon("toss", 1,
                        "<Ammo_Type>thrown</Ammo_Type><Projectile_Info><Model>grenade</Model><Max_Speed>30</Max_Speed>"
                        "<Start_Speed>15</Start_Speed><Fuse_Time>3000</Fuse_Time><Restitution>0.7</Restitution>"
                        "<Angular_Velocity><X>2</X><Z>1</Z></Angular_Velocity></Projectile_Info>") +
                 weapon("fake", 2, "<dummy>true</dummy><Ammo_Type>thrown</Ammo_Type><Item_3d>grenade</Item_3d>")),
            0)
      << last_problem_;
  const weapon_info* toss = find("toss");
  const item_info* grenade = item_info_find("grenade");
  EXPECT_EQ(toss->projectile_model, grenade);
  // The distance covered before the fuse ends: Start_Speed 15 times 3000 ms, or 3 seconds, is 45.
  // Using Max_Speed would give 90.
  EXPECT_FLOAT_EQ(toss->fuse_distance, 45.0f);
  EXPECT_FLOAT_EQ(toss->gravity, -9.8f);
  EXPECT_FLOAT_EQ(toss->time_until_prop_expire, 1500.0f);
  // These values are written into the shared item row rather than the weapon, so weapons with the
  // same model also share them.
  EXPECT_FLOAT_EQ(grenade->mass, 1.0f);
  EXPECT_FLOAT_EQ(grenade->linear_damping, 0.0f);
  EXPECT_FLOAT_EQ(grenade->restitution, 0.7f);
  EXPECT_FLOAT_EQ(grenade->friction, 0.4f);
  EXPECT_FLOAT_EQ(grenade->angular_velocity.x, 2.0f);
  EXPECT_FLOAT_EQ(grenade->angular_velocity.z, 1.0f);
  const weapon_info* fake = find("fake");
  EXPECT_TRUE(fake->dummy);
  EXPECT_EQ(fake->item, nullptr) << "a dummy has no item rows and no projectile group";
  EXPECT_EQ(fake->projectile_model, nullptr);
}

TEST_F(weapon_table_test, inventory_items_link_back_to_their_first_weapon) {
  // The inventory table belongs to the program and the fixture does not touch it, so this test
  // empties it both before filling it and at the end.
  inventory_items_clear();
  auto& items = const_cast<inventory_item_table&>(inventory_items());
  xml_node* parsed = xtbl_open_text(table_test::table_text("<Inventory_Item><Name>rifle_item</Name></Inventory_Item>"
                                                           "<Inventory_Item><Name>generic_inventory_item</Name>"
                                                           "</Inventory_Item>")
                                        .c_str());
  ASSERT_NE(parsed, nullptr);
  table_problems item_problems{"inventory item table", "test"};
  ASSERT_TRUE(inventory_items_read(items, parsed, item_problems));
  xtbl_close(parsed);
  const std::string rifle_item = "<Inventory_Item>rifle_item</Inventory_Item>";
  const std::string generic = "<Inventory_Item>generic_inventory_item</Inventory_Item>";
  // "first" and "second" share one item, which is the one problem expected. "g1" and "g2" share
  // the generic item, which is allowed to serve many weapons and is not reported.
  EXPECT_EQ(read(weapon("first", 1, rifle_item) + weapon("second", 2, rifle_item) + weapon("g1", 3, generic) +
                 weapon("g2", 4, generic)),
            1);
  EXPECT_NE(last_problem_.find("Weapon with name \"second\" is trying to use inventory item info \"rifle_item\", but "
                               "that is already being used by weapon \"first\"!"),
            std::string::npos)
      << last_problem_;
  const inventory_item_info* item = inventory_item_info_from_name("rifle_item");
  // Four weapons but two items, hence two links; a second weapon never adds a link or replaces the
  // existing one, for the generic item either.
  ASSERT_EQ(table_->link_count, 2);
  EXPECT_EQ(table_->links[0].item, item);
  EXPECT_EQ(table_->links[0].weapon, find("first"));
  EXPECT_EQ(table_->links[1].weapon, find("g1"));
  EXPECT_EQ(find("second")->inventory_item, item) << "the second weapon keeps its item; the link stays the first's";
  inventory_items_clear();
}

// The program's table, read from text.
class weapon_table_main_test : public ::testing::Test {
 protected:
  // Fills the table that the weapon_info_ functions search. Ids 3, 1 and 7 sort to cutter, rifle,
  // bomb, so "rifle" has index 1 although it is first in the text. The table outlives a test, so
  // it is emptied before the read.
  void SetUp() override {
    weapon_table_main_clear();
    xml_node* parsed = xtbl_open_text(
        table_test::table_text(weapon("rifle", 3) + weapon("cutter", 1, "<Weapon_Class>grinder</Weapon_Class>") +
                               weapon("bomb", 7, "<Explosion>boom</Explosion>"))
            .c_str());
    ASSERT_NE(parsed, nullptr);
    table_problems problems{"weapon table", "test"};
    // The accessor gives a const table; the cast lets the test fill the very object the look-ups
    // use instead of a copy.
    ASSERT_TRUE(weapon_table_read(const_cast<weapon_table&>(weapon_table_main()), parsed, {}, problems));
    xtbl_close(parsed);
  }
  // Leaves neither rows nor replaced hooks behind for tests that run later in the same process.
  void TearDown() override {
    weapon_table_main_clear();
    weapon_table_hooks_reset();
  }
};

TEST_F(weapon_table_main_test, lookups_by_name_checksum_id_index_and_pooled_name) {
  ASSERT_EQ(weapon_info_count(), 3);
  const weapon_info* rifle = weapon_info_find("RIFLE");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(weapon_info_index_by_name("rifle"), 1);
  EXPECT_EQ(weapon_info_index_by_name("gauss_rifle"), -1);
  EXPECT_EQ(weapon_info_index_by_checksum(checksum_stri("Rifle").value), 1);
  EXPECT_EQ(weapon_info_find_by_checksum(checksum_stri("rifle").value), rifle);
  EXPECT_EQ(weapon_info_index(rifle), 1);
  EXPECT_EQ(weapon_info_index(nullptr), -1);
  const weapon_info stray;
  // A row outside the table has no index even though it is a valid object.
  EXPECT_EQ(weapon_info_index(&stray), -1);
  EXPECT_EQ(weapon_info_get(1), rifle);
  EXPECT_EQ(weapon_info_get(-1), nullptr);
  // With three rows the valid indices are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(weapon_info_get(3), nullptr);
  EXPECT_EQ(weapon_info_find_by_id(7)->name, std::string("bomb"));
  EXPECT_EQ(weapon_info_find_by_id(WEAPON_ID_NONE), nullptr);
  EXPECT_EQ(weapon_info_find_by_id(4), nullptr);
  // This look-up compares the address of the name, not its text: the row's own pointer is found,
  // while the literal on the next line has the same letters at another address.
  EXPECT_EQ(weapon_info_index_by_pooled_name(rifle->name), 1);
  EXPECT_EQ(weapon_info_index_by_pooled_name("rifle"), -1) << "another copy of the text";
  EXPECT_EQ(weapon_class_from_name("Thrown_Mine"), WEAPON_CLASS_THROWN_MINE);
  EXPECT_EQ(weapon_class_from_name("laser"), -1);
}

TEST_F(weapon_table_main_test, structures_are_damaged_by_grinders_with_the_upgrade_and_by_vehicle_explosions) {
  EXPECT_FALSE(weapon_info_can_damage_structures(nullptr));
  EXPECT_FALSE(weapon_info_can_damage_structures(weapon_info_find("cutter"))) << "no upgrade owned";
  EXPECT_FALSE(weapon_info_can_damage_structures(weapon_info_find("rifle")));
  // The row names no explosion the table knows; with one, its vehicle damage decides.
  weapon_info bomb = *weapon_info_find("bomb");
  const explosion_info blast{"blast"};
  bomb.explosion = &blast;
  // Having an explosion is not enough: with the default hook its vehicle damage does not qualify.
  // The same weapon passes once the hook reports 300.
  EXPECT_FALSE(weapon_info_can_damage_structures(&bomb));
  weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info*) { return 300.0f; };
  EXPECT_TRUE(weapon_info_can_damage_structures(&bomb));
}

TEST(weapon_table_check, the_check_warns_about_overrides_that_match_only_without_case) {
  table_check_fn check = table_check_find("weapons.xtbl");
  ASSERT_NE(check, nullptr);
  // A package file name must lead to the same check as the base file.
  EXPECT_EQ(table_check_find("dlc04_weapons.xtbl"), check);
  // The sink's lambda captures nothing, so it can reach `lines` only if that is static; being
  // static, it must be cleared by hand.
  static std::string lines;
  lines.clear();
  debug_set_sink([](const char* line) { lines += line; });
  xml_node* parsed = xtbl_open_text(table_test::table_text(weapon("Rifle", 1) + mp_override("rifle", 1, "")).c_str());
  ASSERT_NE(parsed, nullptr);
  // An override that differs in case is a warning and leaves the result true. It matters because
  // the override pass matches names exactly and would pass over this record.
  EXPECT_TRUE(check(parsed, "weapons.xtbl"));
  // The sink is taken away before the expectations, so later output no longer ends up in `lines`.
  debug_set_sink(nullptr);
  xtbl_close(parsed);
  EXPECT_NE(lines.find("warning: the override \"rifle\" matches the weapon \"Rifle\" only when case is ignored"),
            std::string::npos)
      << lines;
}

TEST(weapon_table_check, the_check_warns_about_rows_whose_npc_fire_cannot_use_range_or_magazine) {
  table_check_fn check = table_check_find("weapons.xtbl");
  ASSERT_NE(check, nullptr);
  static std::string lines;
  lines.clear();
  debug_set_sink([](const char* line) { lines += line; });
  xml_node* parsed = xtbl_open_text(
      table_test::table_text(weapon("Rifle", 1) +
                             weapon("Plinker", 2, "<Range_Max>0</Range_Max><Magazine_Size>0</Magazine_Size>"))
          .c_str());
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(check(parsed, "weapons.xtbl"));
  debug_set_sink(nullptr);
  xtbl_close(parsed);
  EXPECT_NE(lines.find("the weapon \"Plinker\" has a Range_Max of 0"), std::string::npos) << lines;
  EXPECT_NE(lines.find("the weapon \"Plinker\" has a Magazine_Size of 0"), std::string::npos) << lines;
  // Guards against a check that warns about every row.
  EXPECT_EQ(lines.find("\"Rifle\" has"), std::string::npos) << lines;
}

TEST(weapon_table_check, the_check_warns_about_a_grenade_without_start_speed) {
  table_check_fn check = table_check_find("weapons.xtbl");
  ASSERT_NE(check, nullptr);
  static std::string lines;
  lines.clear();
  debug_set_sink([](const char* line) { lines += line; });
  // Comes ahead of the plain Weapon_Class of weapon(), so the records are of the grenade class
  // instead of bullet.
  const std::string thrown = "<Weapon_Class>thrown_grenade</Weapon_Class><Ammo_Type>thrown</Ammo_Type>";
  xml_node* parsed = xtbl_open_text(
      table_test::table_text(
          weapon("Dud", 1,
                 thrown + "<Projectile_Info><Model>shell</Model><Max_Speed>30</Max_Speed></Projectile_Info>") +
          weapon("Pineapple", 2,
                 thrown + "<Projectile_Info><Model>shell</Model>"
                          "<Max_Speed>30</Max_Speed><Start_Speed>15</Start_Speed></Projectile_Info>"))
          .c_str());
  ASSERT_NE(parsed, nullptr);
  // The result is not looked at; this test is about the printed lines alone.
  check(parsed, "weapons.xtbl");
  debug_set_sink(nullptr);
  xtbl_close(parsed);
  EXPECT_NE(lines.find("the thrown weapon \"Dud\" has no Start_Speed"), std::string::npos) << lines;
  // The two records differ in their name, id and Start_Speed, so the silence here ties the warning
  // to the missing speed.
  EXPECT_EQ(lines.find("\"Pineapple\" has no Start_Speed"), std::string::npos) << lines;
}

}  // namespace

namespace {

// The gauss rifle's bullets: the row named "gauss_rifle" (any case) of the bullet class, whose
// explosions play only their first effect while many explosions wait.
TEST_F(weapon_table_main_test, the_gauss_bullet_is_the_bullet_row_named_gauss_rifle_in_any_case) {
  // Drops the rows SetUp read, as this test needs a table of its own.
  weapon_table_main_clear();
  xml_node* parsed = xtbl_open_text(
      table_test::table_text(weapon("rifle", 3) + weapon("Gauss_Rifle", 4) + weapon("gauss_rifle_mk2", 5)).c_str());
  ASSERT_NE(parsed, nullptr);
  table_problems problems{"weapon table", "test"};
  ASSERT_TRUE(weapon_table_read(const_cast<weapon_table&>(weapon_table_main()), parsed, {}, problems));
  xtbl_close(parsed);
  const int gauss = weapon_info_index_by_name("gauss_rifle");
  ASSERT_GE(gauss, 0);
  EXPECT_TRUE(weapon_info_is_gauss_bullet(gauss));
  EXPECT_FALSE(weapon_info_is_gauss_bullet(weapon_info_index_by_name("rifle")));
  // The whole name has to match; sharing the beginning is not enough.
  EXPECT_FALSE(weapon_info_is_gauss_bullet(weapon_info_index_by_name("gauss_rifle_mk2")));
  EXPECT_FALSE(weapon_info_is_gauss_bullet(-1));
  // The count is one past the last index and must be turned down like -1, without a row being
  // read.
  EXPECT_FALSE(weapon_info_is_gauss_bullet(weapon_info_count()));
  // Changes the live row so that the name still matches and the class alone decides; TearDown
  // empties the table afterwards.
  const_cast<weapon_info*>(weapon_info_get(gauss))->weapon_class = WEAPON_CLASS_LAUNCHER;
  EXPECT_FALSE(weapon_info_is_gauss_bullet(gauss)) << "not of the bullet class";
}

}  // namespace
