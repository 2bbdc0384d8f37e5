// The explosion table: each field's reading and defaults, the flags, the lookups, content-package
// rows and the table's limits.
#include "effects/explosion_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "tests/build_paths.h"

namespace {

// Wraps the records in a table document, parses it and hands it to the reader under the name "test
// table", which messages then quote. False means either that the text did not parse or that the
// reader reported something; rows may have been stored all the same.
bool table_read(const std::string& records, bool (*reader)(const xml_node*, const char*)) {
  xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  if (!table) return false;
  const bool ok = reader(table, "test table");
  // The document is closed before a test looks at the rows, so nothing a test checks may still
  // depend on the parsed nodes.
  xtbl_close(table);
  return ok;
}

// A complete row with the given name and id; `extra` replaces or adds elements.
std::string row(const std::string& name, int id, const std::string& extra = "",
                const std::string& effects = "<Element>fx_0</Element>") {
  // The first of two same-named elements is the one read: `extra` comes first.
  return "<Explosion><Name>" + name + "</Name><Unique_ID>" + std::to_string(id) + "</Unique_ID>" + extra +
         "<Radius>4</Radius><CrumbleRadius>8</CrumbleRadius><KnockdownRadius>3</KnockdownRadius>"
         "<FlinchRadius>9</FlinchRadius><AI_Sound_Radius>30</AI_Sound_Radius><vehicle_damage_max>900</"
         "vehicle_damage_max><vehicle_damage_min>100</vehicle_damage_min><player_mult>1</player_mult>"
         "<player_veh_mult>1</player_veh_mult><player_vehicle_impulse_mult>0.5</player_vehicle_impulse_mult>"
         "<Effects>" +
         effects + "</Effects></Explosion>";
}

// Elements the row needs unless the case names its own.
std::string with_defaults(const std::string& extra) {
  // These four elements are missing from `row`, and each is added only if its opening tag is not
  // already in `extra`. With "<Impulse>10</Impulse>" the two human damages and the structural
  // damage are added and the impulse stays 10. Elements that `row` writes itself are overridden by
  // coming first instead.
  std::string out = extra;
  if (extra.find("<human_damage_max>") == std::string::npos) out += "<human_damage_max>800</human_damage_max>";
  if (extra.find("<human_damage_min>") == std::string::npos) out += "<human_damage_min>50</human_damage_min>";
  if (extra.find("<Impulse>") == std::string::npos) out += "<Impulse>2500</Impulse>";
  if (extra.find("<Structural_Damage>") == std::string::npos) out += "<Structural_Damage>77</Structural_Damage>";
  return out;
}

// Stands in for the sound lookup: a name that starts with "snd_" gives 1, and other names or null
// give -1. `rfind` with position 0 tests the prefix only.
int known_sound(const char* name) { return name && std::string(name).rfind("snd_", 0) == 0 ? 1 : -1; }

// Gives each test an empty explosion table and ten known effects, with the global sound hooks
// borrowed for the time of the test. Tests read rows through `table_read` or `read_one` and then
// inspect them through the lookups.
class explosion_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the hook is replaced, so that `TearDown` can put the former hooks back.
    kept_ = effect_sound_hooks_get();
    effect_tables_reset();
    explosion_table_reset();
    // Set before the effects are read, because each effect row names a sound.
    effect_sound_hooks_get().foley_id = known_sound;
    std::string effects;
    // The effects are read in order into an empty table, so fx_0 to fx_9 get the indices 0 to 9.
    // Tests rely on the number in the name being the index.
    for (int i = 0; i < 10; ++i)
      effects +=
          "<Effect><Name>fx_" + std::to_string(i) + "</Name><sound>snd_" + std::to_string(i) + "</sound></Effect>";
    ASSERT_TRUE(table_read(effects, effect_table_read));
  }
  void TearDown() override {
    explosion_table_reset();
    effect_tables_reset();
    // The hooks are global, so leaving `known_sound` in place would carry over into other tests.
    effect_sound_hooks_get() = kept_;
  }
  // Reads a single row into an emptied table and returns it, or null if it was not stored. The
  // reader's verdict is not passed on; a test that needs it calls `table_read` itself. Each call
  // resets the table, so a pointer from an earlier call must not be used afterwards.
  const explosion_info* read_one(const std::string& extra, const std::string& effects = "<Element>fx_0</Element>") {
    explosion_table_reset();
    table_read(row("blast", 7, with_defaults(extra), effects), explosion_table_read);
    return explosion_info_from_name("blast");
  }
  effect_sound_hooks kept_{};
};

struct field_case {
  const char* what;
  const char* extra;
  // A pointer to member lets one loop check a different float field in each case.
  float explosion_info::*field;
  float expected;
};

TEST_F(explosion_table_test, float_fields_take_their_rules_and_defaults) {
  // The base row has radius 4 and crumble radius 8, so the default decal radius is (4 + 8) / 2 =
  // 6, and a crumble radius of 2 is raised to 4. Cone angles are held to 0 to 180 degrees and
  // stored as the cosine of the whole angle: 200 becomes 180, which gives -1. Without a cone the
  // field is 0, the same as for 90 degrees, so the flag has to tell the two apart.
  const field_case cases[] = {
      {"crumble below radius becomes the radius", "<CrumbleRadius>2</CrumbleRadius>", &explosion_info::crumble_radius,
       4.0f},
      {"no decal radius: half of radius plus crumble", "", &explosion_info::blast_decal_radius, 6.0f},
      {"a decal radius of its own", "<Blast_decal_radius>2.5</Blast_decal_radius>", &explosion_info::blast_decal_radius,
       2.5f},
      {"cone of 200 degrees is 180", "<ConeAngle>200</ConeAngle>", &explosion_info::cone_cos, -1.0f},
      {"cone of -5 degrees is 0", "<ConeAngle>-5</ConeAngle>", &explosion_info::cone_cos, 1.0f},
      {"no cone", "", &explosion_info::cone_cos, 0.0f},
      {"negative player multiplier is 0", "<player_mult>-2</player_mult>", &explosion_info::player_mult, 0.0f},
      {"shake multiplier default", "", &explosion_info::camera_shake_multiplier, 1.0f},
      {"shake falloff default", "", &explosion_info::camera_shake_falloff, 40.0f},
      {"impulse", "", &explosion_info::impulse, 2500.0f},
  };
  for (const field_case& c : cases) {
    const explosion_info* info = read_one(c.extra);
    ASSERT_NE(info, nullptr) << c.what;
    EXPECT_NEAR(info->*c.field, c.expected, 1e-4f) << c.what;
  }
}

TEST_F(explosion_table_test, minus_one_damages_take_the_vehicle_values_and_the_impulse) {
  // -1 asks for a value from another field. The human damages take the vehicle's 900 and 100, and
  // the structural damage takes the impulse, which is 2500 from `with_defaults`.
  const explosion_info* info = read_one(
      "<human_damage_max>-1</human_damage_max><human_damage_min>-1</human_damage_min>"
      "<Structural_Damage>-1</Structural_Damage><MaxSalvagePieces>-3</MaxSalvagePieces>");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->human_damage_max, 900);
  EXPECT_EQ(info->human_damage_min, 100);
  EXPECT_EQ(info->structural_damage, 2500);
  // Here a negative number is kept as written and is not replaced from another field.
  EXPECT_EQ(info->max_salvage_pieces, -3) << "no salvage rolls";
  EXPECT_EQ(info->salvage_material, -1);
  EXPECT_STREQ(info->camera_shake_type, "explosion_small");
  EXPECT_EQ(info->flags & (EXPLOSION_FLAG_HAS_CONE | EXPLOSION_FLAG_HAS_DURATION), 0u);
}

TEST_F(explosion_table_test, flags_duration_cone_and_salvage_material) {
  const explosion_info* info = read_one(
      "<Flags><Flag>Incendiary</Flag><Flag>destroy if not streamed</Flag></Flags><Duration>1500</Duration>"
      "<Delay>200</Delay><ConeAngle>60</ConeAngle><SalvageMaterial>ore</SalvageMaterial>"
      "<Break_off_pieces><Time_between_breaks>250</Time_between_breaks></Break_off_pieces>");
  ASSERT_NE(info, nullptr);
  // Only two of these bits are named under Flags; the other two come from the Duration and
  // ConeAngle elements being there. Comparing for equality also shows that no further bit is set.
  EXPECT_EQ(info->flags, EXPLOSION_FLAG_INCENDIARY | EXPLOSION_FLAG_DESTROY_IF_NOT_STREAMED |
                             EXPLOSION_FLAG_HAS_DURATION | EXPLOSION_FLAG_HAS_CONE);
  // The cosine of 60 degrees is 0.5, so the angle is not halved first.
  EXPECT_NEAR(info->cone_cos, 0.5f, 1e-3f);
  EXPECT_EQ(info->salvage_material, 1);
  EXPECT_EQ(info->duration_ms, 1500) << "what the shape cutter reads";
  EXPECT_EQ(info->start_delay_ms, 200);
  EXPECT_EQ(info->pulse_interval_ms, 250);
}

TEST_F(explosion_table_test, an_unknown_flag_sets_nothing_and_is_reported) {
  explosion_table_reset();
  // False here means that something was reported, not that the row was lost, which is why the
  // lookup that follows must succeed.
  EXPECT_FALSE(table_read(row("blast", 7, with_defaults("<Flags><Flag>sparkly</Flag></Flags>")), explosion_table_read));
  ASSERT_NE(explosion_info_from_name("blast"), nullptr) << "the row is kept";
  EXPECT_EQ(explosion_info_from_name("blast")->flags, 0u);
}

// The game's reader keeps the row and the field's default, and notes the field: never silently.
TEST_F(explosion_table_test, a_damaged_optional_number_keeps_its_default_and_is_noted_with_its_field) {
  // Each text fails in its own way: not a number, above the largest float (about 3.4e38), one
  // below the smallest 32-bit integer, and infinite.
  const struct {
    const char* element;
    const char* field;
  } cases[] = {
      {"<camera_shake_multiplier>nan</camera_shake_multiplier>", "camera_shake_multiplier"},
      {"<SalvageProbability>1e39</SalvageProbability>", "SalvageProbability"},
      {"<MaxSalvagePieces>-2147483649</MaxSalvagePieces>", "MaxSalvagePieces"},
      {"<ConeAngle>-inf</ConeAngle>", "ConeAngle"},
  };
  for (const auto& c : cases) {
    explosion_table_reset();
    EXPECT_FALSE(table_read(row("blast", 7, with_defaults(c.element)), explosion_table_read)) << c.field;
    const std::string message = thread_scratch_text();
    // The message must name the table, the line and the path of the field. The line is 1 because
    // the test text is built without line breaks.
    EXPECT_NE(message.find("\"test table\" (line 1): Field \"Explosion/" + std::string(c.field) + "\": Could not"),
              std::string::npos)
        << message;
    ASSERT_NE(explosion_info_from_name("blast"), nullptr) << c.field << ": the row is kept";
    EXPECT_EQ(explosion_info_from_name("blast")->camera_shake_multiplier, explosion_info{}.camera_shake_multiplier);
  }
}

TEST_F(explosion_table_test, effects_past_four_and_material_entries_past_eight_are_dropped_and_reported) {
  // Seven names are offered. The unknown one comes first and takes no slot, so fx_0 to fx_3 fill
  // the four places and fx_4 and fx_5 are dropped.
  std::string effects = "<Element>fx_missing</Element>";
  for (int i = 0; i < 6; ++i) effects += "<Element>fx_" + std::to_string(i) + "</Element>";
  std::string entries;
  for (int i = 0; i < 10; ++i) entries += "<Entry><Material>default</Material><Effect>fx_9</Effect></Entry>";
  explosion_table_reset();
  msg_clear();
  EXPECT_FALSE(
      table_read(row("blast", 7, with_defaults("<Material_Effects>" + entries + "</Material_Effects>"), effects),
                 explosion_table_read));
  const explosion_info* info = explosion_info_from_name("blast");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->effect_count, 4u) << "an unknown name is skipped, the fifth found one dropped";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(info->effects[i], i);
  // The single `effect` field holds the same index as the first entry of the list.
  EXPECT_EQ(info->effect, 0);
  EXPECT_EQ(info->material_effect_count, 8u);
  // Ten entries are offered and eight kept, so index 7 is the last filled place; it holds 9, the
  // index of fx_9.
  EXPECT_EQ(info->material_effects[7], 9);
}

TEST_F(explosion_table_test, lookups_by_name_id_index_and_address) {
  // The ids 3 and 9 differ from the row positions 0 and 1, so a lookup that mixed up id and index
  // would be noticed.
  ASSERT_TRUE(
      table_read(row("first", 3, with_defaults("")) + row("second", 9, with_defaults("")), explosion_table_read));
  // The row was written as "second": the lookup by name ignores case.
  const explosion_info* second = explosion_info_from_name("SECOND");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(explosion_info_index("second"), 1);
  EXPECT_EQ(explosion_info_from_id(9), second);
  EXPECT_EQ(explosion_info_index_of(second), 1);
  EXPECT_EQ(explosion_info_at(1), second);
  EXPECT_EQ(second->index_byte, 1);
  EXPECT_EQ(explosion_info_from_name(nullptr), nullptr);
  EXPECT_EQ(explosion_info_from_id(4), nullptr);
  // A valid object that is not in the table must give -1, just as null does.
  const explosion_info outside{};
  EXPECT_EQ(explosion_info_index_of(&outside), -1);
  EXPECT_EQ(explosion_info_index_of(nullptr), -1);
}

TEST_F(explosion_table_test, id_255_finds_nothing_even_when_a_row_carries_it) {
  // The row is reported but still stored and can be found by name; the lookup by id refuses 255
  // whether or not a row carries it.
  EXPECT_FALSE(table_read(row("none", 255, with_defaults("")), explosion_table_read)) << "255 is no id for a row";
  ASSERT_NE(explosion_info_from_name("none"), nullptr);
  EXPECT_EQ(explosion_info_from_id(255), nullptr);
}

TEST_F(explosion_table_test, a_package_row_repeating_a_base_name_is_found_in_the_base_row_first) {
  ASSERT_TRUE(table_read(row("shared", 1, with_defaults("<Impulse>10</Impulse>")), explosion_table_read));
  // There is no reset between the two reads, so the second adds to the first. The repeated name
  // still takes a place of its own: the rows are shared, shared, new, which makes the count 3 and
  // puts "new" at index 2. A lookup by name returns the first match.
  ASSERT_TRUE(table_read(row("shared", 2, with_defaults("<Impulse>20</Impulse>")) + row("new", 3, with_defaults("")),
                         explosion_table_read));
  EXPECT_EQ(explosion_info_count(), 3);
  EXPECT_EQ(explosion_info_from_name("shared")->unique_id, 1);
  EXPECT_EQ(explosion_info_index("new"), 2);
}

TEST_F(explosion_table_test, an_eightieth_row_is_refused_with_a_message) {
  std::string rows;
  // One row more than the table holds. Names count from 0, so the eightieth row is "row79", the
  // one that must be missing, while the rows before it stay.
  for (int i = 0; i < EXPLOSION_INFO_MAX + 1; ++i) rows += row("row" + std::to_string(i), i, with_defaults(""));
  msg_clear();
  EXPECT_FALSE(table_read(rows, explosion_table_read));
  EXPECT_EQ(explosion_info_count(), EXPLOSION_INFO_MAX);
  EXPECT_EQ(explosion_info_from_name("row79"), nullptr);
  // The message for a full table must carry the name given to the reader, so that the table at
  // fault can be found.
  EXPECT_NE(std::string(thread_scratch_text()).find("test table"), std::string::npos) << thread_scratch_text();
}

TEST_F(explosion_table_test, the_games_table_holds_the_demo_rows) {
  std::ifstream file(build_paths::source_dir() + "/content/explosions.xtbl");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file is already a whole document, so it is opened directly instead of through
  // `table_read`, which would wrap it a second time.
  xml_node* table = xtbl_open_text(text.c_str());
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(explosion_table_read(table, "explosions.xtbl")) << thread_scratch_text();
  xtbl_close(table);
  for (const char* name : {"demo_charge", "grenade", "satchel", "rocket", "barrel", "shaped_charge"})
    EXPECT_NE(explosion_info_from_name(name), nullptr) << name;
  const explosion_info* charge = explosion_info_from_name("demo_charge");
  ASSERT_NE(charge, nullptr);
  // These numbers are pinned to the content file, so a change to the demo_charge row there has to
  // be made here too.
  EXPECT_EQ(charge->radius, 6.0f);
  EXPECT_EQ(charge->damage, 2500.0f);
  EXPECT_EQ(charge->impulse, 3000.0f);
  EXPECT_EQ(charge->id, 0);
  EXPECT_TRUE(explosion_info_from_name("barrel")->flags & EXPLOSION_FLAG_DESTROY_IF_NOT_STREAMED);
  EXPECT_TRUE(explosion_info_from_name("shaped_charge")->flags & EXPLOSION_FLAG_HAS_CONE);
}

}  // namespace
