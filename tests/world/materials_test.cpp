/*
 * Feeds small XML tables to the readers for effect materials, destruction materials, melee groups
 * and bullet groups, and checks the records and look-ups that result. Destruction materials and
 * impact groups refer to effect materials by name, so effect materials are read first, and the
 * defaults are settled before groups that may need a fallback. The first fixture reads into tables
 * of its own; the derived one works on the program's tables, which the look-up functions use, and
 * resets them around each case. Effect, decal and explosion names resolve through rows and hooks
 * that SetUp installs and TearDown removes.
 */
#include "world/materials.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "render/assets/decal_library.h"
#include "render/scene/effect_hooks.h"
#include "tests/effects/effect_rows.h"
#include "world/effect_hooks.h"
#include "world/object.h"

namespace {

// Effect rows are their index here ("fx3" is row 3); "boom" is explosion 0, "hole_a" decal 0.
const char* const EFFECTS[] = {"fx0", "fx1", "fx2", "fx3", "fx4", "fx5", "fx6", "fx7"};
// Two names, so that "hole_b" resolves to 1 and can be told from a first or zeroed entry.
const char* const DECALS[] = {"hole_a", "hole_b"};
// "boom" has unique id 0, which the material keeps.
explosion_info boom_row() {
  explosion_info row{"boom"};
  row.id = 0;
  return row;
}
const explosion_info EXPLOSIONS[] = {boom_row()};

using reader_fn = bool (*)(materials_tables&, const xml_node*, table_problems&);

std::string record(const char* element, const std::string& fields) {
  return std::string("<") + element + ">" + fields + "</" + element + ">";
}

// The required fields of a material but "LinkStrength", with effect material `effect`.
std::string material_record(const std::string& name, const std::string& effect, const std::string& extra) {
  // "LinkStrength" is left to `extra` so that a test can omit it or give a bad value. The suffix
  // is the first two characters of the name.
  return record("Material", "<Name>" + name + "</Name><Suffix>" + name.substr(0, 2) +
                                "</Suffix><Density>1</Density><EffectMaterial>" + effect + "</EffectMaterial>" + extra);
}

std::string effect_record(const std::string& name, const std::string& extra) {
  return record("Material", "<Name>" + name + "</Name><TrailEffects/>" + extra);
}

std::string group(const char* kind, const std::string& name, bool is_default, const std::string& entries) {
  return record(kind, "<Name>" + name + "</Name><Default>" + (is_default ? "true" : "false") + "</Default><Effects>" +
                          entries + "</Effects>");
}

// An empty `effect` leaves the Effect element out altogether, which lets a bullet entry carry just
// a decal, or nothing.
std::string entry(const std::string& material_name, const std::string& type, const std::string& effect,
                  const std::string& extra = "") {
  return "<Group><Material>" + material_name + "</Material><Type>" + type + "</Type>" +
         (effect.empty() ? "" : "<Effect>" + effect + "</Effect>") + extra + "</Group>";
}

// A "decal_info.xtbl" row with every required field.
std::string decal_row(const std::string& name) {
  // Each numeric field is set to 1, because these tests use only the decal's name and its place in
  // the library.
  std::string row = "<Decal_Info><Name>" + name + "</Name><Material><Filename>" + name +
                    ".tga</Filename></Material><Preload>false</Preload><Double_sided>false</Double_sided>";
  for (const char* field : {"Life_Time", "Fade_Time", "Width", "Length", "Depth", "Depth_Fade_Start", "Depth_Fade_End",
                            "Slope_Fade_Start", "Slope_Fade_End"})
    row += std::string("<") + field + ">1</" + field + ">";
  return row + "</Decal_Info>";
}

// Gives each case its own material tables on a static buffer, with known effect, decal and
// explosion names. Tests can read several tables in turn into the same tables_, as the game's load
// order does for groups after materials.
class materials_test : public ::testing::Test {
 protected:
  void SetUp() override {
    sounds_ = effect_sound_hooks_get();
    render_hooks_ = render_effect_hooks_get();
    world_hooks_ = world_effect_hooks_get();
    // Effect rows, decals and the explosion are in place before a case reads a table, since the
    // readers look names up while they run.
    ASSERT_TRUE(effect_rows_load(EFFECTS, static_cast<int>(std::size(EFFECTS)))) << thread_scratch_text();
    render_effect_hooks_get().effect_find_index = effect_find_index;
    decal_library_clear();
    std::string rows;
    for (const char* name : DECALS) rows += decal_row(name);
    ASSERT_TRUE(decal_info_read_text(("<root><Table>" + rows + "</Table></root>").c_str(), false));
    explosion_table_stand_in(EXPLOSIONS, 1);
    world_effect_hooks_get().explosion_from_name = explosion_info_from_name;
    pool_.reset();
    // Starts from empty tables and then sets the pool, because assigning fresh tables also
    // replaces the pool pointer.
    tables_ = materials_tables();
    tables_.pool = &pool_;
  }
  void TearDown() override {
    effect_rows_clear(sounds_);
    decal_library_clear();
    explosion_table_stand_in(nullptr, 0);
    render_effect_hooks_get() = render_hooks_;
    world_effect_hooks_get() = world_hooks_;
  }

  // Runs the reader over a table of `records` into `into`; problems are kept in `problems`.
  bool read(reader_fn reader, const std::string& records, materials_tables& into) {
    xml_node* parsed = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    EXPECT_NE(parsed, nullptr) << thread_scratch_text();
    // Replaced at each read, so a test that reads several tables sees only the last one's
    // problems.
    problems_ = table_problems{"test table", "test.xtbl"};
    bool ok = parsed && reader(into, parsed, problems_);
    xtbl_close(parsed);
    return ok;
  }
  // Reads into the case's own tables; the longer form is for the program's tables.
  bool read(reader_fn reader, const std::string& records) { return read(reader, records, tables_); }

  // Tells three outcomes apart: -2 when the material has no candidate for the event, -1 when there
  // is one but it has no value for this request, and otherwise the index stored there. The last
  // three arguments choose a material row, melee group or bullet group, and MATERIAL_NONE means
  // none.
  static int32_t value(const effect_material& m, int event, int type, int size, uint8_t row = MATERIAL_NONE,
                       uint8_t melee = MATERIAL_NONE, uint8_t bullet = MATERIAL_NONE) {
    return m.events[event] ? m.events[event]->get(type, size, row, melee, bullet) : -2;
  }

  // Shared by all cases, so its contents are stale once pool_ is reset; loops that read again
  // reset the pool first.
  alignas(16) static inline uint8_t buffer[MATERIALS_POOL_SIZE];
  mempool pool_{buffer, sizeof buffer, "test materials", 4};
  effect_sound_hooks sounds_{};  // the binary's installed hooks, put back after each case
  render_effect_hooks render_hooks_{};
  world_effect_hooks world_hooks_{};
  materials_tables tables_;
  table_problems problems_;
};

TEST_F(materials_test, material_fields_take_their_defaults_and_scale) {
  // Each row gives the fields to add, which member to look at, its value and the number of
  // problems. Members of different types go through double. Brittleness is stored as its
  // reciprocal (4 gives 0.25) and link strength is multiplied by 1000 (7 gives 7000). A
  // brittleness of 0 has no reciprocal and keeps 1, and the long friction figure is too large for
  // a float.
  struct {
    const char* extra;
    std::function<double(const destruction_material&)> field;
    double expected;
    int problems;
  } cases[] = {
      {"<LinkStrength>7</LinkStrength><Brittleness>4</Brittleness>", [](auto& m) { return m.brittleness; }, 0.25, 0},
      {"<LinkStrength>7</LinkStrength>", [](auto& m) { return m.brittleness; }, 1.0, 0},
      {"<LinkStrength>7</LinkStrength>", [](auto& m) { return m.link_strength; }, 7000, 0},
      {"<LinkStrength>7</LinkStrength>", [](auto& m) { return m.restitution; }, 0.05f, 0},
      {"<LinkStrength>7</LinkStrength>", [](auto& m) { return m.friction; }, 1.0, 0},
      {"<LinkStrength>7</LinkStrength><Flags><Flag>shatter</Flag><Flag>Transparent</Flag></Flags>",
       [](auto& m) { return m.flags; }, MATERIAL_SHATTER | MATERIAL_TRANSPARENT, 0},
      // Out of range and missing values keep the default and are noted.
      {"", [](auto& m) { return m.link_strength; }, 0, 1},
      {"<LinkStrength>5000000</LinkStrength>", [](auto& m) { return m.link_strength; }, 0, 1},
      {"<LinkStrength>-3</LinkStrength>", [](auto& m) { return m.link_strength; }, 0, 1},
      {"<LinkStrength>7</LinkStrength><Brittleness>0</Brittleness>", [](auto& m) { return m.brittleness; }, 1.0, 1},
      {"<LinkStrength>7</LinkStrength><Friction>1000000000000000000000000000000000000000000000</Friction>",
       [](auto& m) { return m.friction; }, 1.0, 1},
      {"<LinkStrength>7</LinkStrength><Flags><Flag>bouncy</Flag></Flags>", [](auto& m) { return m.flags; }, 0, 1},
  };
  for (const auto& c : cases) {
    pool_.reset();
    ASSERT_TRUE(read(destruction_materials_read, material_record("stone", "stone", c.extra))) << c.extra;
    // Still one material after several rounds: a read replaces the earlier records instead of
    // adding to them.
    ASSERT_EQ(tables_.material_count, 1);
    EXPECT_FLOAT_EQ(c.field(tables_.materials[0]), c.expected) << c.extra;
    EXPECT_EQ(problems_.count, c.problems) << c.extra << ": " << problems_.first;
  }
  EXPECT_STREQ(tables_.materials[0].level_object_properties, "Default");
  // No effect materials were read in this test, so the name "stone" finds nothing. That leaves the
  // pointer null without adding to the problem count.
  EXPECT_EQ(tables_.materials[0].effect, nullptr);  // no effect material of that name
}

TEST_F(materials_test, gust_chances_clamp_and_scale_to_one_and_an_eleventh_is_ignored) {
  auto gusts = [](std::initializer_list<const char*> chances) {
    std::string list;
    for (const char* chance : chances)
      list += "<Effect_Element><Effect>fx1</Effect><Percent_Chance>" + std::string(chance) +
              "</Percent_Chance><Near_Far>Near</Near_Far></Effect_Element>";
    return "<Gust_Effects><Effect_List>" + list + "</Effect_List></Gust_Effects>";
  };
  // Chances are divided by their sum: 1, 1 and 2 become 0.25, 0.25 and 0.5. A negative chance
  // counts as 0, so "-20" beside "50" leaves 0 and 1. When the sum is 0 the chance stays 0 and
  // nothing is divided. Of eleven tens, ten are kept and give 10 / 100 = 0.1; with the eleventh in
  // the sum they would be about 0.091.
  struct {
    std::initializer_list<const char*> chances;
    std::vector<float> expected;
  } cases[] = {
      {{"150"}, {1.0f}},
      {{"-20", "50"}, {0.0f, 1.0f}},
      {{"1", "1", "2"}, {0.25f, 0.25f, 0.5f}},
      {{"-20"}, {0.0f}},
      {{"10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "10"}, std::vector<float>(10, 0.1f)},
  };
  for (const auto& c : cases) {
    pool_.reset();
    ASSERT_TRUE(read(effect_materials_read, effect_record("stone", gusts(c.chances))));
    const effect_material& m = tables_.effect_materials[0];
    ASSERT_EQ(m.gust_count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < m.gust_count; ++i) EXPECT_FLOAT_EQ(m.gusts[i].chance, c.expected[i]) << i;
    EXPECT_EQ(m.gusts[0].effect, 1);
    EXPECT_EQ(m.gusts[0].near, 1);
    // Only the list of eleven adds a problem; clamped values are accepted without a note.
    EXPECT_EQ(problems_.count, c.chances.size() > 10 ? 1 : 0);
  }
}

TEST_F(materials_test, event_effects_fill_from_the_default_block_and_the_best_type) {
  // The default rows sit inside collapse_container with the collapse event, while detach, impact
  // and explode stand outside it. Detach therefore gets nothing from them: its Solid is 4, from
  // its own Fence row, and not 0.
  const std::string events =
      "<event_effects><collapse_container>"
      "<event_size><Small>1</Small><Medium>5</Medium><Large>50</Large></event_size>"
      "<default><Row><Type>Solid</Type><Small>fx0</Small></Row>"
      "<Row><Type>Sheet</Type><Small>fx1</Small><Large>fx2</Large></Row></default>"
      "<collapse><Row><Type>Pole</Type><Medium>fx3</Medium></Row></collapse></collapse_container>"
      "<detach><Row><Type>Fence</Type><Small>fx4</Small></Row></detach>"
      "<impact><Row><Type>Solid</Type><Material>other</Material><Small>fx5</Small></Row>"
      "<Row><Type>Solid</Type><Material>nope</Material><Small>fx6</Small></Row></impact>"
      "<explode><Row><Type>Solid</Type><Small>boom</Small></Row></explode>"
      "</event_effects>";
  // "stone" refers to "other", which comes after it in the table, so material names must resolve
  // whatever the order of the records.
  ASSERT_TRUE(read(effect_materials_read,
                   effect_record("stone", "<DefaultType>Sheet</DefaultType>" + events) + effect_record("other", "")));
  const effect_material& m = tables_.effect_materials[0];
  EXPECT_EQ(m.default_type, IMPACT_SHEET);
  EXPECT_FLOAT_EQ(m.events[EFFECT_EVENT_COLLAPSE]->thresholds[IMPACT_LARGE], 50.0f);
  // For Sheet, with Small fx1 and Large fx2 named, the missing Medium takes fx2, the last one
  // named, and not the smaller neighbour. The Pole row names just Medium, and its Small becomes
  // fx3 too. A type equal to IMPACT_TYPE_COUNT is out of range and gives -1.
  struct {
    int event, type, size;
    uint8_t row;
    int32_t expected;
  } cases[] = {
      {EFFECT_EVENT_COLLAPSE, IMPACT_SOLID, IMPACT_MEDIUM, MATERIAL_NONE, 0},  // sizes not named take the last
      {EFFECT_EVENT_COLLAPSE, IMPACT_SHEET, IMPACT_MEDIUM, MATERIAL_NONE, 2},
      {EFFECT_EVENT_COLLAPSE, IMPACT_FENCE, IMPACT_LARGE, MATERIAL_NONE, 2},  // from the default type, Sheet
      {EFFECT_EVENT_COLLAPSE, IMPACT_POLE, IMPACT_SMALL, MATERIAL_NONE, 3},   // the event's own row
      {EFFECT_EVENT_DETACH, IMPACT_SOLID, IMPACT_LARGE, MATERIAL_NONE, 4},    // gaps from the best type, Fence
      {EFFECT_EVENT_IMPACT, IMPACT_CATWALK, IMPACT_SMALL, 1, 5},              // the other material's row
      {EFFECT_EVENT_IMPACT, IMPACT_SOLID, IMPACT_SMALL, MATERIAL_NONE, -1},   // no base values
      {EFFECT_EVENT_EXPLODE, IMPACT_POLE, IMPACT_SMALL, MATERIAL_NONE, 0},    // explosion "boom"
      {EFFECT_EVENT_SHATTER, IMPACT_SOLID, IMPACT_SMALL, MATERIAL_NONE, -2},  // no candidate
      {EFFECT_EVENT_COLLAPSE, IMPACT_TYPE_COUNT, IMPACT_SMALL, MATERIAL_NONE, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(value(m, c.event, c.type, c.size, c.row), c.expected) << c.event << " " << c.type << " " << c.size;
  // The impact row for the unknown material "nope" is the one problem; the row for "other" beside
  // it is still used.
  EXPECT_EQ(problems_.count, 1);
  EXPECT_NE(std::string(problems_.first).find("Invalid effect material event: stone - nope"), std::string::npos)
      << problems_.first;
}

TEST_F(materials_test, explode_rows_name_effects_when_a_default_block_gives_a_type) {
  // Here the default block stands directly under event_effects and so also serves the explode
  // event. Its Solid row supplies a base value, which makes names in the explode rows effects and
  // not explosions.
  ASSERT_TRUE(read(effect_materials_read,
                   effect_record("stone",
                                 "<event_effects><default><Row><Type>Solid</Type><Small>fx1</Small></Row>"
                                 "</default><explode><Row><Type>Pole</Type><Small>fx2</Small></Row>"
                                 "<Row><Type>Sheet</Type><Small>boom</Small></Row></explode>"
                                 "</event_effects>")));
  const effect_material& m = tables_.effect_materials[0];
  // "fx2" is found as an effect, so the value is its row number.
  EXPECT_EQ(value(m, EFFECT_EVENT_EXPLODE, IMPACT_POLE, IMPACT_SMALL), 2);
  // "boom" is no effect: the row stays without a value and takes the default's (as an explosion
  // it would be 0).
  EXPECT_EQ(value(m, EFFECT_EVENT_EXPLODE, IMPACT_SHEET, IMPACT_SMALL), 1);
  // Fence has no row in either block and takes the default block's fx1 in each size.
  EXPECT_EQ(value(m, EFFECT_EVENT_EXPLODE, IMPACT_FENCE, IMPACT_LARGE), 1);
}

TEST_F(materials_test, a_groups_first_entry_fills_all_types_and_later_ones_only_their_own) {
  ASSERT_TRUE(read(effect_materials_read, effect_record("stone", "") + effect_record("glass", "")));
  // Settled before the groups are read, because an entry with an unknown material falls back to
  // the default effect material.
  materials_defaults_settle(tables_);
  // In "fists" the first entry puts fx1 on all types, then the second changes Sheet alone to fx2.
  // "hammer" names neither a known material nor a known type, so its fx3 goes to "stone" on all
  // types. It is flagged as default and is second, hence default group 1.
  ASSERT_TRUE(read(melee_groups_read, group("Melee_Group", "fists", false,
                                            entry("stone", "Pole", "fx1") + entry("stone", "Sheet", "fx2")) +
                                          group("Melee_Group", "hammer", true, entry("unknown", "Bogus", "fx3"))));
  EXPECT_EQ(tables_.default_melee_group, 1);
  const effect_material& stone = tables_.effect_materials[0];
  struct {
    int type;
    uint8_t group;
    int32_t expected;
  } cases[] = {
      {IMPACT_SOLID, 0, 1},
      {IMPACT_POLE, 0, 1},
      {IMPACT_CATWALK, 0, 1},
      {IMPACT_SHEET, 0, 2},
      // An unknown material takes the default effect material (the first), an unknown type all five.
      {IMPACT_FENCE, 1, 3},
      {IMPACT_SOLID, 2, -1},
      {IMPACT_SOLID, MATERIAL_NONE, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(value(stone, EFFECT_EVENT_MELEE, c.type, IMPACT_SMALL, MATERIAL_NONE, c.group), c.expected)
        << c.type << " group " << int{c.group};

  // The first entry has a decal but no effect, so filling all types is left to the first entry
  // that has an effect: fx4, named for Solid, also answers for Fence. The last entry has neither
  // and changes nothing.
  ASSERT_TRUE(read(bullet_groups_read, group("Bullet_Group", "rifle", true,
                                             entry("glass", "Sheet", "", "<Bullet_Hole>hole_b</Bullet_Hole>") +
                                                 entry("glass", "Solid", "fx4", "<Bullet_Hole>hole_a</Bullet_Hole>") +
                                                 entry("glass", "Pole", ""))));
  // The bullet slot holds the derived candidate type, the one that has decals, so the cast is
  // valid for this event's slot and not for others.
  auto* bullet = static_cast<const bullet_event_candidate*>(tables_.effect_materials[1].events[EFFECT_EVENT_BULLET]);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->decal(0), 1);  // the first decal stays
  EXPECT_EQ(value(tables_.effect_materials[1], EFFECT_EVENT_BULLET, IMPACT_FENCE, 0, MATERIAL_NONE, MATERIAL_NONE, 0),
            4);
  EXPECT_EQ(problems_.count, 0) << problems_.first;
}

TEST(impact_types, extents_give_pole_sheet_or_solid) {
  // The longest side against the others decides: 10 by 1 by 1 is a pole along either axis tried, 5
  // by 1 by 1 is still solid, and 10 by 10 by 0.5 is a sheet. A box with no size counts as solid.
  struct {
    vector3 extents;
    int expected;
  } cases[] = {
      {{10, 1, 1}, IMPACT_POLE}, {{1, 10, 1}, IMPACT_POLE}, {{10, 10, 0.5f}, IMPACT_SHEET},
      {{2, 2, 1}, IMPACT_SOLID}, {{5, 1, 1}, IMPACT_SOLID}, {{0, 0, 0}, IMPACT_SOLID},
  };
  for (const auto& c : cases) {
    // The box starts away from the origin, so the result must come from the difference of the
    // corners and not from the maximum alone.
    vector3 min{-1, -2, -3};
    vector3 max{min.x + c.extents.x, min.y + c.extents.y, min.z + c.extents.z};
    // The maximum corner is the first argument and the minimum the second.
    EXPECT_EQ(impact_type_from_extents(max, min), c.expected) << c.extents.x << " " << c.extents.y;
  }
  EXPECT_EQ(impact_type_index("catwalk"), IMPACT_CATWALK);
  EXPECT_EQ(impact_type_index("Wall"), -1);
  EXPECT_EQ(impact_type_index(nullptr), -1);
  // One entry per event and a last 0 for EFFECT_EVENT_COUNT itself, which the loop includes to
  // check the value just past the end. Adding an event means adding an entry here.
  int priorities[] = {3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  for (int event = 0; event <= EFFECT_EVENT_COUNT; ++event) EXPECT_EQ(effect_event_priority(event), priorities[event]);
  EXPECT_EQ(effect_event_priority(-1), 0);
}

// The program's tables: every look-up answers a record, also without a material named "default".
class program_materials : public materials_test {
 protected:
  void SetUp() override {
    materials_test::SetUp();
    // Clears what earlier tests may have left in the program's tables, once the base fixture has
    // its names and hooks in place.
    materials_tables_reset();
  }
  void TearDown() override {
    // Runs before the base TearDown, so the tables are emptied while the effect rows and decals
    // they refer to still exist.
    materials_tables_reset();
    materials_test::TearDown();
  }
};

TEST_F(program_materials, lookups_fall_back_to_the_default_and_never_answer_null) {
  EXPECT_STREQ(material_from_id(3)->name, "default");  // nothing loaded: the built-in record
  EXPECT_NE(effect_material_from_index(0), nullptr);
  // With nothing loaded the event look-up answers -1 for no effect, while the record look-ups
  // above still give a record.
  EXPECT_EQ(material_event_effect(0, EFFECT_EVENT_COLLAPSE, 0, 0, MATERIAL_NONE, MATERIAL_NONE), -1);

  materials_tables& t = materials_main();
  ASSERT_TRUE(read(effect_materials_read, effect_record("fx_stone", "") + effect_record("fx_steel", ""), t));
  ASSERT_TRUE(read(destruction_materials_read,
                   material_record("stone", "fx_stone", "<LinkStrength>1</LinkStrength>") +
                       material_record("steel", "fx_steel", "<LinkStrength>2</LinkStrength>"),
                   t));
  materials_defaults_settle(t);
  EXPECT_EQ(t.default_material_id, 0);  // no "default": the first material stands in
  ASSERT_TRUE(read(melee_groups_read, group("Melee_Group", "fists", true, ""), t));
  struct {
    const char* name;
    uint8_t id;
  } names[] = {{"steel", 1}, {"STEEL", 1}, {"stone", 0}, {"wood", 0}, {nullptr, 0}};
  // Case is ignored, and both an unknown name and null give id 0, the default. The message
  // replaces a null name with text because a null string must not be streamed.
  for (const auto& n : names) EXPECT_EQ(material_id_from_name(n.name), n.id) << (n.name ? n.name : "null");
  EXPECT_STREQ(material_from_id(MATERIAL_NONE)->name, "stone");
  // An id past the two loaded materials is treated like MATERIAL_NONE and gives the default
  // record.
  EXPECT_STREQ(material_from_id(7)->name, "stone");
  // The key matches although the case differs, so name_crc gives "Steel" and "steel" the same
  // value.
  EXPECT_STREQ(material_from_key(name_crc("Steel"))->name, "steel");
  EXPECT_EQ(material_effect_index(1), 1);
  EXPECT_EQ(effect_material_index("fx_steel"), 1);
  EXPECT_EQ(effect_material_index("FX_STEEL"), 0);  // exact compare: the default
  EXPECT_STREQ(effect_material_from_index(200)->name, "fx_stone");
  // Unlike effect_material_index, the name check ignores case.
  EXPECT_TRUE(effect_material_name_is(1, "FX_Steel"));
  // False although "fx_stone" is the default: the name check does not replace a missing index with
  // the default, as the record look-ups do.
  EXPECT_FALSE(effect_material_name_is(MATERIAL_NONE, "fx_stone"));
  EXPECT_EQ(impact_group_index("fists"), 0);
  // "kick" is unknown and gives the default group, 0, the same number as "fists". melee_group_find
  // gives -1 instead, so use that one to learn whether a group exists.
  EXPECT_EQ(impact_group_index("kick"), 0);
  EXPECT_EQ(melee_group_find("kick"), -1);
  EXPECT_EQ(bullet_group_index("rifle"), MATERIAL_NONE);  // no bullet groups
}

// A bullet's impact effect on a material: its effect material's bullet entry for the bullet group
// at the effect material's default type; -1 (but an answer) when the effect material has no
// default type; an unknown material takes the default material.
TEST_F(program_materials, a_bullet_impact_takes_the_groups_effect_at_the_materials_default_type) {
  materials_tables& t = materials_main();
  ASSERT_TRUE(read(effect_materials_read,
                   effect_record("fx_stone", "") + effect_record("fx_glass", "<DefaultType>Sheet</DefaultType>"), t));
  ASSERT_TRUE(read(destruction_materials_read,
                   material_record("stone", "fx_stone", "<LinkStrength>1</LinkStrength>") +
                       material_record("glass", "fx_glass", "<LinkStrength>2</LinkStrength>"),
                   t));
  materials_defaults_settle(t);
  // Each group's numbers differ by type, so the result shows which type was used: glass has Sheet
  // as default type and gives fx4, where Solid would give fx3. Stone does have an entry, fx5, but
  // without a default type it is not reached.
  ASSERT_TRUE(read(
      bullet_groups_read,
      group("Bullet_Group", "rifle", true,
            entry("fx_glass", "Sheet", "fx4") + entry("fx_glass", "Solid", "fx3") + entry("fx_stone", "Solid", "fx5")) +
          group("Bullet_Group", "pistol", false, entry("fx_glass", "Sheet", "fx6")),
      t));
  const uint8_t glass = material_id_from_name("glass");
  const uint8_t stone = material_id_from_name("stone");
  // Material 7 is past the two loaded, so it is taken as stone and gives stone's -1. Each case
  // must still return true; -1 is an answer and not a failure.
  const struct {
    const char* name;
    uint8_t material, group;
    int32_t effect;
  } cases[] = {
      {"glass, rifle", glass, 0, 4},
      {"glass, pistol", glass, 1, 6},
      {"stone: no default type", stone, 0, -1},
      {"an unknown material: the default, stone", 7, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that no case expects, so a call that returns true without writing the
    // effect is noticed.
    int32_t effect = -2;
    EXPECT_TRUE(material_bullet_impact_effect(c.material, c.group, &effect));
    EXPECT_EQ(effect, c.effect);
  }
}

TEST_F(program_materials, a_piece_of_an_object_takes_the_type_of_its_local_box) {
  // The smallest object the function can ask: its local box measures 10 by 1 by 1, which the
  // extents rule calls a pole.
  struct box_object : object {
    const char* get_class_name() override { return "box"; }
    void release() override {}
    void get_local_bbox(vector3* min, vector3* max) override {
      *min = {0, 0, 0};
      *max = {10, 1, 1};
    }
  } pole;
  EXPECT_EQ(mover_piece_impact_type(&pole, -1), IMPACT_POLE);
  // For an object that is not a mover the piece number makes no difference, and the whole box is
  // used.
  EXPECT_EQ(mover_piece_impact_type(&pole, 3), IMPACT_POLE);
  pole.type = OBJECT_TYPE_MOVER;
  pole.subtype = 1;
  EXPECT_EQ(mover_piece_impact_type(&pole, 3), -1);  // a building mover without its shape
  // Piece -1 means the whole object, so the box answers even for the mover that has no shape to
  // look piece 3 up in.
  EXPECT_EQ(mover_piece_impact_type(&pole, -1), IMPACT_POLE);
  // A null object gives -1, the same answer as a piece whose shape cannot be found.
  EXPECT_EQ(mover_piece_impact_type(nullptr, -1), -1);
}

}  // namespace
