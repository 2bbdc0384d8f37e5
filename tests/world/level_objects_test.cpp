/*
 * Builds small XML tables from strings, reads them into level object records and checks the
 * values, flags and noted problems. Records name effects, explosions, materials and impact groups,
 * so the fixture loads those first and the reader turns the names into indices or pointers. Most
 * cases read into the fixture's own table and pool; the last one loads table files through the
 * program-wide functions instead. Hooks and material tables are shared by the whole binary, so
 * each case puts them back or resets them when it ends.
 */
#include "world/level_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "app/table_check.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "render/scene/effect_hooks.h"
#include "tests/app/table_fixture.h"
#include "tests/effects/effect_rows.h"
#include "world/effect_hooks.h"
#include "world/materials.h"

namespace {

// A name's place here is the index a record must hold: "fx2" is expected as 2.
const char* const EFFECTS[] = {"fx0", "fx1", "fx2", "fx3"};
// Tests compare a record's explosion with the address of this entry, so the look-up must answer
// this array's element and not a copy.
const explosion_info EXPLOSIONS[] = {{"blast"}};

// Wraps the fields in one record. With no fields given, the record has only its name and
// everything else must come from defaults.
std::string level_object(const std::string& name, const std::string& fields = "") {
  return "<Level_Object><Name>" + name + "</Name>" + fields + "</Level_Object>";
}

// Gives values that differ from the defaults, so a field that was skipped shows up: hitpoints 0x20
// (32) against 50, weight 70 against 1000. `extra` goes inside the same element after the common
// fields, and `bullets` changes only the Damaged_by_bullets value.
std::string non_destroyable(const std::string& extra, bool bullets = true) {
  return "<Non_Destroyable_Attributes><Hitpoints>0x20</Hitpoints><Dislodge_Hitpoints>-3</Dislodge_Hitpoints>"
         "<Affected_by_objects>false</Affected_by_objects><Damaged_by_bullets>" +
         std::string(bullets ? "true" : "false") +
         "</Damaged_by_bullets><Dislodged_by_bullets>true</Dislodged_by_bullets><Dislodge_on_death>true"
         "</Dislodge_on_death><Weight>70</Weight><Physical_Material>wood</Physical_Material>"
         "<Allow_Dynamic_Link>true</Allow_Dynamic_Link><Dynamic_link_affects_effects>false"
         "</Dynamic_link_affects_effects>" +
         extra + "</Non_Destroyable_Attributes>";
}

// The group's element name is a parameter because melee and bullet definitions use different ones,
// "Melee_group" and "Bullet_group".
std::string definition(const char* group_field, const std::string& group, const std::string& effect) {
  return "<definition><Effect>" + effect + "</Effect><" + group_field + ">" + group + "</" + group_field +
         "></definition>";
}

// The program's materials: "default" and "wood", melee groups "fists" and "hammer", bullet group
// "rifle"; effect rows fx0..fx3 and the explosion "blast".
class level_objects_test : public ::testing::Test {
 protected:
  // Copies the hooks before anything is installed, so that TearDown can put back what was there.
  // The name sources come next and the material tables last, since later tables refer to names in
  // earlier ones.
  void SetUp() override {
    sounds_ = effect_sound_hooks_get();
    render_hooks_ = render_effect_hooks_get();
    world_hooks_ = world_effect_hooks_get();
    ASSERT_TRUE(effect_rows_load(EFFECTS, 4)) << thread_scratch_text();
    explosion_table_stand_in(EXPLOSIONS, 1);
    render_effect_hooks_get().effect_find_index = effect_find_index;
    world_effect_hooks_get().explosion_from_name = explosion_info_from_name;
    materials_tables_reset();
    materials_tables& t = materials_main();
    // Effect materials are read before the destruction materials that name them. "fx_wood" and
    // "wood" both come second in their tables, so a record made of wood must hold index 1 for
    // each.
    read_materials(effect_materials_read,
                   "<Material><Name>fx_default</Name><TrailEffects/></Material><Material>"
                   "<Name>fx_wood</Name><TrailEffects/>"
                   "</Material>");
    read_materials(destruction_materials_read, material("default", "fx_default") + material("wood", "fx_wood"));
    materials_defaults_settle(t);
    // The order fixes the group numbers the override test uses: "fists" is 0 and "hammer" is 1.
    read_materials(melee_groups_read, group("Melee_Group", "fists") + group("Melee_Group", "hammer"));
    read_materials(bullet_groups_read, group("Bullet_Group", "rifle"));
    pool_.reset();
  }
  // Undoes SetUp: the tables are emptied first, then the copied hooks go back, so that other tests
  // in the binary do not look names up in these rows.
  void TearDown() override {
    materials_tables_reset();
    effect_rows_clear(sounds_);
    explosion_table_stand_in(nullptr, 0);
    render_effect_hooks_get() = render_hooks_;
    world_effect_hooks_get() = world_hooks_;
  }

  static std::string material(const std::string& name, const std::string& effect) {
    return "<Material><Name>" + name +
           "</Name><Suffix>xx</Suffix><Density>1</Density><LinkStrength>1</LinkStrength>"
           "<EffectMaterial>" +
           effect + "</EffectMaterial></Material>";
  }
  static std::string group(const char* kind, const std::string& name) {
    return std::string("<") + kind + "><Name>" + name + "</Name><Default>false</Default><Effects/></" + kind + ">";
  }
  // Runs one of the material readers on the program's own tables. It returns void because
  // ASSERT_NE needs that, and the assertion ends only this helper. A reader that fails shows its
  // reason from the scratch text.
  void read_materials(bool (*reader)(materials_tables&, const xml_node*, table_problems&), const std::string& records) {
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    ASSERT_NE(parsed, nullptr);
    table_problems noted{"materials", "test"};
    EXPECT_TRUE(reader(materials_main(), parsed, noted)) << thread_scratch_text();
    xtbl_close(parsed);
  }

  // Reads the records into `table`; the problems stay in `problems`.
  bool read(const std::string& records) {
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    EXPECT_NE(parsed, nullptr) << thread_scratch_text();
    // Starts a new problem list, so after several reads in one test the count covers only the
    // latest.
    problems_ = table_problems{"level object table", "test.xtbl"};
    // The pool is not reset between reads; a test with several reads keeps drawing on the same 256
    // KiB until the next SetUp. A failed parse skips the reader and gives false.
    bool ok = parsed && level_objects_read(table_, parsed, &pool_, problems_);
    xtbl_close(parsed);
    return ok;
  }
  // Reads a table holding the single record "thing" and looks it up again by name. Each call
  // refills table_, so finish checking one result before asking for the next, as the callers do.
  const level_object_info* only(const std::string& fields) {
    EXPECT_TRUE(read(level_object("thing", fields)));
    return level_object_table_find(table_, "thing");
  }

  // One static block of 1 << 18 = 262144 bytes serves every case, which is why SetUp resets the
  // pool that hands it out.
  alignas(16) static inline uint8_t buffer[1 << 18];
  mempool pool_{buffer, sizeof buffer, "test level objects", 8};
  effect_sound_hooks sounds_{};  // the binary's installed hooks, put back after each case
  render_effect_hooks render_hooks_{};
  world_effect_hooks world_hooks_{};
  level_object_table table_;
  table_problems problems_;
};

TEST_F(level_objects_test, lookups_ignore_case_and_file_order) {
  ASSERT_TRUE(read(level_object("crate") + level_object("Barrel") + level_object("default") + level_object("Anvil")));
  ASSERT_EQ(table_.count, 4);
  // Records do not stay in text order: "Anvil" was written last and comes first, "default" was
  // third and comes last. Code must find a record by name and not by its place in the file.
  EXPECT_STREQ(table_.records[0].name, "Anvil");
  EXPECT_STREQ(table_.records[3].name, "default");
  for (const char* name : {"anvil", "BARREL", "Crate", "DEFAULT"})
    EXPECT_NE(level_object_table_find(table_, name), nullptr) << name;
  EXPECT_EQ(level_object_table_find(table_, "lamp"), nullptr);
  EXPECT_EQ(level_object_table_find(table_, nullptr), nullptr);
}

TEST_F(level_objects_test, a_record_without_destroyable_attributes_keeps_the_defaults) {
  const level_object_info* info = only("");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hitpoints, 50);
  EXPECT_EQ(info->dislodge_hitpoints, 1);
  EXPECT_EQ(info->weight, 1000.0f);
  EXPECT_EQ(info->corpse_mass, 1000.0f);
  EXPECT_EQ(info->physical_material, 0);  // "DEFAULT" by checksum
  EXPECT_EQ(info->effect_material, 0);
  EXPECT_EQ(info->damage_mask, 0xff);
  EXPECT_EQ(info->flags, 0x43);
  EXPECT_EQ(info->collision_impact_effect, -1);
  EXPECT_EQ(info->death_explosion[0].info, nullptr);
  EXPECT_EQ(problems_.count, 0);
  // A value that does not read keeps the default.
  info = only("<Non_Inherited_Attributes><Movable_By_Humans>maybe</Movable_By_Humans></Non_Inherited_Attributes>");
  EXPECT_EQ(info->flags, 0x43);
  // Searches for the message instead of comparing the whole text, which may also say where the
  // value stood.
  EXPECT_NE(std::string(problems_.first).find("\"maybe\" is not a Boolean value."), std::string::npos)
      << problems_.first;
}

TEST_F(level_objects_test, destroyable_attributes_set_masks_flags_and_materials) {
  const level_object_info* info = only(non_destroyable("<Death_Effect>fx2</Death_Effect>"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hitpoints, 32);
  EXPECT_EQ(info->dislodge_hitpoints, -3);
  EXPECT_EQ(info->damage_mask, 0x84);  // not affected by objects
  EXPECT_EQ(info->flags, 0x40 | LEVEL_OBJECT_DISLODGE_ON_DEATH | LEVEL_OBJECT_ALLOW_DYNAMIC_LINK);
  EXPECT_EQ(info->weight, 70.0f);
  // The corpse mass is not given, and follows the weight: 70 here, 1000 in the record that has
  // neither.
  EXPECT_EQ(info->corpse_mass, 70.0f);
  EXPECT_EQ(info->physical_material, 1);
  EXPECT_EQ(info->effect_material, 1);
  EXPECT_EQ(info->death_effect, 2);
  // Turning bullets off as well clears 0x04 from 0x84 and leaves 0x80. The pointer from the first
  // read is not used again after this call.
  EXPECT_EQ(only(non_destroyable("", false))->damage_mask, 0x80);
  EXPECT_EQ(problems_.count, 0) << problems_.first;
}

// Durations are written in seconds. A maximum below the minimum, or missing, is raised to it: 2
// and 1 give 2000 and 2000. Fractions of a millisecond are cut, so 4.0009 gives 4000 and not 4001.
TEST_F(level_objects_test, prefix_durations_are_milliseconds_with_the_maximum_at_least_the_minimum) {
  struct {
    const char* durations;
    int32_t min, max;
  } cases[] = {
      {"<Min_Duration>2</Min_Duration><Max_Duration>1</Max_Duration>", 2000, 2000},
      {"<Min_Duration>3</Min_Duration>", 3000, 3000},
      {"<Min_Duration>1.5</Min_Duration><Max_Duration>4.0009</Max_Duration>", 1500, 4000},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const level_object_info* info = only(non_destroyable(
        std::string("<Prefix_Effects><Effects><Effect><Effect_Name>fx1</Effect_Name><Looping>false</Looping>"
                    "</Effect></Effects>") +
        c.durations + "</Prefix_Effects>"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->prefix_min_duration_ms, c.min) << c.durations;
    EXPECT_EQ(info->prefix_max_duration_ms, c.max) << c.durations;
    // The table text gives no prefix hitpoints, and -1 stands for that.
    EXPECT_EQ(info->prefix_hitpoints, -1);
    EXPECT_EQ(info->prefix_effects[0].effect, 1);
    EXPECT_EQ(info->prefix_effects[0].looping, 0);
  }
}

TEST_F(level_objects_test, override_tables_keep_the_first_definition_and_ignore_unknown_groups) {
  // Of the four melee definitions only the first for "hammer" counts. The second is dropped and
  // noted; "boxing" is not a loaded group and the last has an empty group name, and both are
  // passed over without a note.
  const level_object_info* info = only(
      "<Inherited_Attributes><Effect_material_overrides><Collision_impact>fx3</Collision_impact>"
      "<Min_impact_energy>12</Min_impact_energy><Melee_impact>" +
      definition("Melee_group", "hammer", "fx1") + definition("Melee_group", "hammer", "fx2") +
      definition("Melee_group", "boxing", "fx0") + definition("Melee_group", "", "fx0") +
      "</Melee_impact><Bullet_impact>" + definition("Bullet_group", "rifle", "fx3") +
      "</Bullet_impact></Effect_material_overrides></Inherited_Attributes>");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->collision_impact_effect, 3);
  EXPECT_EQ(info->min_impact_energy, 12.0f);
  // The override table is indexed by group number and has a place for each of the two groups, not
  // for each definition. "fists" has no definition and holds -1.
  ASSERT_EQ(info->melee_override_count, 2);
  EXPECT_EQ(info->melee_overrides[0], -1);
  EXPECT_EQ(info->melee_overrides[1], 1);
  ASSERT_EQ(info->bullet_override_count, 1);
  EXPECT_EQ(info->bullet_overrides[0], 3);
  EXPECT_EQ(problems_.count, 1);
  EXPECT_NE(std::string(problems_.first)
                .find("Multiple melee impact override effects are defined for the same group (hammer) in thing"),
            std::string::npos)
      << problems_.first;
}

TEST_F(level_objects_test, script_points_custom_effects_and_the_death_explosion) {
  // The name is longer than a record can keep: the first 31 characters stay, so "_31" at the end
  // is lost. The flag names are written in different cases on purpose, and both must be
  // recognised.
  const std::string point =
      "<Point><Script_Point_Name>a_script_point_name_longer_than_31</Script_Point_Name><Custom_Effect>fx1"
      "</Custom_Effect><Prefix_Effect_Delay_Min>0.5</Prefix_Effect_Delay_Min><Death_Explosion>blast"
      "</Death_Explosion><Flags><Flag>kill on move</Flag><Flag>Night Only</Flag></Flags></Point>";
  const level_object_info* info =
      only("<Inherited_Attributes><Script_Point_Effects>" + point + point + point + point + point +
           "</Script_Point_Effects></Inherited_Attributes><Non_Inherited_Attributes><Movable_By_Humans>false"
           "</Movable_By_Humans><custom_effects><effect><effect_name>fx2</effect_name><attachment_point>top"
           "</attachment_point></effect></custom_effects></Non_Inherited_Attributes>" +
           non_destroyable("<DeathExplosionList><explosion><Death_Explosion>fizzle</Death_Explosion></explosion>"
                           "<explosion><Death_Explosion>BLAST</Death_Explosion><attachment_point>core"
                           "</attachment_point></explosion></DeathExplosionList>"));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->script_points[3], nullptr);
  const script_point_effect& p = *info->script_points[0];
  EXPECT_STREQ(p.name, "a_script_point_name_longer_than");
  EXPECT_EQ(p.custom_effect, 1);
  EXPECT_EQ(p.prefix_delay_min, 0.5f);
  EXPECT_EQ(p.death_explosion, &EXPLOSIONS[0]);
  EXPECT_EQ(p.flags, SCRIPT_POINT_KILL_ON_MOVE | SCRIPT_POINT_NIGHT_ONLY);
  EXPECT_EQ(info->flags & LEVEL_OBJECT_MOVABLE_BY_HUMANS, 0);
  EXPECT_EQ(info->custom_effects[0].effect, 2);
  EXPECT_STREQ(info->custom_effects[0].attachment_point, "top");
  // The entry after the last one used holds -1, which marks it as empty.
  EXPECT_EQ(info->custom_effects[1].effect, -1);
  // "fizzle" is not a known explosion and takes no place, so "BLAST" lands in entry 0, found
  // without regard to case, together with its own attachment point.
  EXPECT_EQ(info->death_explosion[0].info, &EXPLOSIONS[0]);
  EXPECT_STREQ(info->death_explosion[0].attachment_point, "core");
  EXPECT_NE(info->flags & LEVEL_OBJECT_HAS_DEATH_EXPLOSION, 0);
  EXPECT_EQ(problems_.count, 1);  // the fifth script point
}

// The program's tables: the base table before the package's, then "Default".
TEST_F(level_objects_test, the_base_table_answers_before_the_package_and_default_after_both) {
  // The load calls take no pool, unlike the fixture's read(), so the named pools are created
  // before them.
  ASSERT_TRUE(named_pools_create());
  table_test::table_folder folder;
  // The crate has 32 hitpoints here and the default 50 in the package's table, so the hitpoints
  // tell which of the two answered.
  folder.write("level_objects.xtbl",
               table_test::table_text(level_object("crate", non_destroyable("")) + level_object("Default")));
  folder.write("dlc07_level_objects.xtbl",
               table_test::table_text(level_object("CRATE") + level_object("lamp", non_destroyable(""))));
  level_objects_clear_default();
  ASSERT_TRUE(level_objects_load(-1)) << thread_scratch_text();
  // Loading a package that has no table file counts as success and must not disturb the base
  // table.
  ASSERT_TRUE(level_objects_load(8));  // no table of its own
  ASSERT_TRUE(level_objects_load(7)) << thread_scratch_text();
  const level_object_info* fallback = level_object_info_default();
  ASSERT_NE(fallback, nullptr);
  EXPECT_STREQ(fallback->name, "Default");
  EXPECT_EQ(level_object_info_from_name("Crate")->hitpoints, 32);  // the base record
  EXPECT_EQ(level_object_info_from_name("LAMP")->hitpoints, 32);
  // An unknown or null name gets the default record, so callers receive a record as long as a
  // default is loaded.
  EXPECT_EQ(level_object_info_from_name("tree"), fallback);
  EXPECT_EQ(level_object_info_from_name(nullptr), fallback);
  level_objects_drop_package();
  // With the package gone its record is no longer found, and the look-up falls through to the
  // default instead of answering null.
  EXPECT_EQ(level_object_info_from_name("lamp"), fallback);
  // Later tests' movers must not find these records.
  level_objects_forget();
  // Once everything is forgotten there is no default to fall back on, so here the look-up does
  // answer null.
  EXPECT_EQ(level_object_info_from_name("Default"), nullptr);
}

}  // namespace
