// The character table: each element's conversion and default over fixture rows, package entries,
// limits, look-ups, origin districts and personas.
#include "characters/character_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/anim_rig_registry.h"
#include "characters/character_containers.h"
#include "characters/character_services.h"
#include "characters/footsteps.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tools/asset_file_writer.h"

namespace {

using fields = std::map<std::string, std::string>;  // element -> inner XML; "" drops the element

// One "Character" with working defaults, changed by `changes`.
std::string character(const std::string& name, const fields& changes = {}) {
  // Defaults complete enough for the entry to be accepted, so a test names just the elements it is
  // about. Hurt_Threshold, Cash, Heads, Personas, origin_district and FootstepsControl are left
  // out on purpose: a test adds them through `changes`, and otherwise the reader's own defaults
  // show.
  fields f = {
      {"Model", "<Filename>guard.cmesh_pc</Filename>"},
      {"Rig", "<Filename>guard_rig</Filename>"},
      {"Anim_Set", "guard_set"},
      {"Height", "1.8"},
      {"Variation", "0.1"},
      {"Team", "VIZ"},
      {"max_hit_points", "100"},
      {"knock_down_hits", "2"},
      {"max_speed", "5"},
      {"AimErrorPct", "100"},
      {"Flags", ""},
      {"Sex", "Male"},
      {"Inventory", ""},
  };
  // Replaces a default or adds a new element. As a map holds one value per key, an element can't
  // be repeated here; repeated children such as several Head entries go inside one value.
  for (const auto& [key, value] : changes) f[key] = value;
  std::string out = "<Character><Name>" + name + "</Name>";
  // Elements come out in the map's key order, not in the order listed above, and the values go in
  // unescaped so that they can carry nested elements.
  for (const auto& [key, value] : f) {
    // The marker "-" leaves the element out, while an empty string still writes an empty element,
    // as Flags and Inventory do by default. The two differ for the reader: absent max_hit_points
    // drops the entry, "0" turns into a default.
    if (value == "-") continue;  // absent
    out += "<" + key + ">" + value + "</" + key + ">";
  }
  return out + "</Character>";
}

std::string table(const std::vector<std::string>& rows) {
  std::string out = "<root><Table>";
  for (const std::string& row : rows) out += row;
  return out + "</Table></root>";
}

// Stands in for a voice persona. The stubs in SetUp cast its address to voice_persona* and back,
// so such a pointer may be compared or handed to the stubs but never dereferenced as a real
// persona.
struct persona_stub {
  const char* name;
  uint32_t flags;
};
// The third entry carries both bits, 0x80 | 0x100 = 0x180, so a request for both has exactly one
// match.
persona_stub g_personas[] = {{"guard_a", 0x80}, {"guard_b", 0x100}, {"guard_c", 0x180}};

// Gives each test empty tables and stubbed audio services. The tables, rigs and services are
// global, so they are cleared on the way in as well as on the way out; the pool and rig images
// belong to the fixture and last for one test.
class character_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_multi_match = multi_match_state{};
    character_tables_clear();
    anim_rigs_clear();
    audio_services_get().voice_persona_find = [](const char* name) -> voice_persona* {
      for (persona_stub& p : g_personas)
        if (std::string(p.name) == name) return reinterpret_cast<voice_persona*>(&p);
      return nullptr;
    };
    // Undoes the cast made by the finder above, so it may be given only pointers that came from
    // g_personas.
    audio_services_get().voice_persona_flags = [](const voice_persona* p) {
      return reinterpret_cast<const persona_stub*>(p)->flags;
    };
    audio_services_get().voice_persona_data_ready = [](const voice_persona*) { return true; };
  }
  // Runs before the fixture's members are destroyed, so the global tables and rigs are emptied
  // while pool_ and images_ still exist. Any service a test replaces has to be reset here, or the
  // stub would carry over into the next test.
  void TearDown() override {
    character_tables_clear();
    anim_rigs_clear();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    g_multi_match = multi_match_state{};
  }

  // Reads the rows as a base table, or as a package on top of the loaded entries when `base` is
  // false. It doesn't clear first, so successive calls add up. A true result doesn't mean that
  // every row was taken: dropped rows are counted in `refused`.
  bool load(const std::vector<std::string>& rows, bool base = true, int* refused = nullptr) {
    const std::string text = table(rows);
    const xml_node* parsed = xtbl_open_text(text.c_str());
    EXPECT_NE(parsed, nullptr) << thread_scratch_text();
    // EXPECT_NE records the failure but carries on, and ASSERT can't be used in a function that
    // returns a value, hence the explicit exit.
    if (!parsed) return false;
    const bool ok = character_table_read(parsed, "test", &pool_, base, refused);
    xtbl_close(parsed);
    return ok;
  }
  // Loads a table with a single entry and returns its record, or null if the entry was dropped.
  // Each call empties the tables first, so finish with one returned pointer before calling again.
  const character_info* only(const fields& changes, const char* name = "guard") {
    character_tables_clear();
    EXPECT_TRUE(load({character(name, changes)})) << thread_scratch_text();
    return character_info_find(name);
  }
  void register_rig(const char* name, std::vector<std::string> bones) {
    rig_desc rig;
    rig.name = name;
    int parent = -1;
    // Links the bones in a chain: the first gets parent -1, the second 0, the third 1. A bone's
    // index is therefore its position in the list, which is what the bone tests compare with.
    for (const std::string& bone : bones) rig.bones.push_back({bone, parent++, {0, 1, 0}, {0, 1, 0}});
    // The image is kept in the fixture so that its bytes outlive this call. Adding further images
    // moves the inner vectors but not their heap data, so the address given to the registry stays
    // valid.
    std::vector<uint8_t>& image = images_.emplace_back();
    ASSERT_TRUE(rig_image_write(rig, &image)) << thread_scratch_text();
    ASSERT_NE(anim_rig_register(name, image.data(), static_cast<uint32_t>(image.size()), true), nullptr)
        << thread_scratch_text();
  }

  // Declared before pool_, which is initialised with its address.
  alignas(16) uint8_t buffer_[1 << 16];
  mempool pool_{buffer_, sizeof buffer_, "character test", 8};
  std::vector<std::vector<uint8_t>> images_;
};

TEST_F(character_table_test, numbers_are_limited_and_defaulted_as_the_table_says) {
  struct row {
    const char* element;
    const char* text;  // "-": absent
    float aim;
    int hurt;
    int hit_points;
  };
  // The error percentage is divided by 100 and held within 0.5 to 1.5: 20 gives 0.2, raised to
  // 0.5, and 200 gives 2.0, lowered to 1.5. The hurt threshold is held within 1 to 100 and is 80
  // when absent. Hit points of zero or unreadable text become 300.
  const row rows[] = {
      {"AimErrorPct", "20", 0.5f, 80, 100},      {"AimErrorPct", "200", 1.5f, 80, 100},
      {"AimErrorPct", "90", 0.9f, 80, 100},      {"Hurt_Threshold", "0", 1.0f, 1, 100},
      {"Hurt_Threshold", "250", 1.0f, 100, 100}, {"Hurt_Threshold", "-", 1.0f, 80, 100},
      {"max_hit_points", "0", 1.0f, 80, 300},    {"max_hit_points", "many", 1.0f, 80, 300},
  };
  for (const row& r : rows) {
    const character_info* info = only({{r.element, r.text}});
    ASSERT_NE(info, nullptr) << r.element << " " << r.text;
    EXPECT_FLOAT_EQ(info->aim_error_scale, r.aim) << r.element << " " << r.text;
    EXPECT_EQ(info->hurt_threshold, r.hurt) << r.element << " " << r.text;
    EXPECT_EQ(info->max_hit_points, r.hit_points) << r.element << " " << r.text;
  }
}

// At namespace scope so that the sink, a lambda without captures, can write to it.
std::string g_debug_lines;

// A damaged number keeps the entry and the field's default, and is noted with its file, line and
// field (the table check refuses the table for it).
TEST_F(character_table_test, a_damaged_number_keeps_the_default_and_is_noted_with_its_field) {
  // Not a number, beyond the float range, one above the largest unsigned 32-bit value, and one
  // below the smallest signed 32-bit value.
  for (const char* text : {"nan", "1e39", "4294967296", "-2147483649"}) {
    say_once_reset();
    g_debug_lines.clear();
    debug_set_sink([](const char* line) { g_debug_lines += line; });
    int refused = 0;
    character_tables_clear();
    ASSERT_TRUE(load({character("guard", {{"max_hit_points", text}})}, true, &refused)) << text;
    debug_set_sink(nullptr);
    // A damaged number is not a refusal: the count covers dropped entries, and this one stays with
    // 300 hit points.
    EXPECT_EQ(refused, 0) << text;
    ASSERT_NE(character_info_find("guard"), nullptr) << text;
    EXPECT_EQ(character_info_find("guard")->max_hit_points, 300) << text;
    EXPECT_NE(g_debug_lines.find("The character table \"test\" (line 1): Field \"Character/max_hit_points\": Could "
                                 "not parse \"" +
                                 std::string(text) + "\""),
              std::string::npos)
        << g_debug_lines;
  }
}

TEST_F(character_table_test, in_a_match_the_engineer_class_decides_the_hit_point_default) {
  g_multi_match.network_mode = 1;
  // Reports 150 hit points for Engineer and 0 for any other class, so the result below depends on
  // which class the reader asks about. Outside a match the same "0" would become 300.
  multiplayer_services_get().multi_class_values = [](const char* name, int32_t* hit_points, int32_t* knock_down) {
    *hit_points = std::string(name) == "Engineer" ? 150 : 0;
    *knock_down = 1;
    return true;
  };
  EXPECT_EQ(only({{"max_hit_points", "0"}})->max_hit_points, 0) << "the Engineer has hit points: kept";
}

TEST_F(character_table_test, an_entry_without_hit_points_or_knock_down_hits_is_dropped_and_gives_its_record_back) {
  int refused = 0;
  // The load succeeds although two of three rows are dropped; the count of 1 below shows that
  // their records were not kept.
  ASSERT_TRUE(
      load({character("a", {{"max_hit_points", "-"}}), character("b", {{"knock_down_hits", "-"}}), character("c")},
           true, &refused));
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(character_info_count(), 1);
  EXPECT_EQ(character_info_find("a"), nullptr);
  EXPECT_NE(character_info_find("C"), nullptr);
}

TEST_F(character_table_test, texts_are_stored_as_the_table_says) {
  // A model name without an extension is stored as empty, and a trailing ".xtbl" is cut from the
  // animation set. The checksum is taken over the shortened name, so both spellings give the same
  // one.
  const character_info* walker = only({{"Model", "<Filename>walker</Filename>"}, {"Anim_Set", "guard_set.xtbl"}});
  ASSERT_NE(walker, nullptr);
  EXPECT_STREQ(walker->model, "");
  EXPECT_STREQ(walker->anim_set, "guard_set");
  EXPECT_EQ(walker->anim_set_checksum, name_crc("guard_set", 0));
  EXPECT_EQ(walker->team, 1);
  const character_info* plain = only({{"Anim_Set", "guard_set"}, {"Sex", "Female"}});
  EXPECT_STREQ(plain->anim_set, "guard_set");
  EXPECT_STREQ(plain->model, "guard.cmesh_pc");
  EXPECT_STREQ(plain->rig, "guard_rig");
  EXPECT_EQ(plain->flags & CHARACTER_FEMALE, CHARACTER_FEMALE);
  // A Coin amount sets the coin flag and the minimum; a Dollar amount gives its range through Min
  // and Max.
  const character_info* coins = only({{"Cash", "<Coin>7</Coin>"}});
  EXPECT_EQ(coins->flags & CHARACTER_CASH_IS_COIN, CHARACTER_CASH_IS_COIN);
  EXPECT_EQ(coins->cash_min, 7);
  const character_info* dollars = only({{"Cash", "<Dollar><Min>3</Min><Max>9</Max></Dollar>"}});
  EXPECT_EQ(dollars->cash_min, 3);
  EXPECT_EQ(dollars->cash_max, 9);
}

TEST_F(character_table_test, name_flags_follow_the_vip_flag_where_the_table_says) {
  struct row {
    const char* name;
    bool vip;
    uint8_t flags2;
    uint8_t flags3;
  };
  // Varuzad gets its bit only together with the VIP flag, while RizOzad gets it with or without.
  const row rows[] = {
      {"Varuzad", true, CHARACTER2_VARUZAD, 0},
      {"varuzad", false, 0, 0},
      {"ZVCommander", true, CHARACTER2_ZV_COMMANDER, 0},
      {"RizOzad", false, CHARACTER2_RIZOZAD, 0},
      {"RizOzad", true, CHARACTER2_RIZOZAD, 0},
      {"Zor", false, 0, CHARACTER3_ZOR},
      {"Zodad", false, 0, CHARACTER3_ZODAD},
  };
  for (const row& r : rows) {
    const character_info* info = only({{"Flags", r.vip ? "<Flag>VIP</Flag><Flag>riot shield</Flag>" : ""}}, r.name);
    ASSERT_NE(info, nullptr) << r.name;
    // The VIP rows also carry "riot shield", which sets a bit in this same field, so it is masked
    // out before comparing.
    EXPECT_EQ(info->flags2 & ~CHARACTER2_RIOT_SHIELD, r.flags2) << r.name << " vip " << r.vip;
    EXPECT_EQ(info->flags3, r.flags3) << r.name;
    EXPECT_EQ((info->flags & CHARACTER_VIP) != 0, r.vip) << r.name;
  }
}

TEST_F(character_table_test, personas_are_listed_once_and_picked_by_their_flags) {
  // Six elements leave three personas: the unknown name, the second guard_a and the empty element
  // are passed over.
  const character_info* info = only({{"Personas",
                                      "<Persona>guard_a</Persona><Persona>nobody</Persona><Persona>guard_a</Persona>"
                                      "<Persona></Persona><Persona>guard_b</Persona><Persona>guard_c</Persona>"}});
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->persona_count, 3);
  EXPECT_EQ(info->personas[0], reinterpret_cast<voice_persona*>(&g_personas[0]));
  // Repeated so that a pick that varied from call to call would show.
  for (int i = 0; i < 8; ++i) {
    voice_persona* both = character_pick_persona(info, true, true, false, false);
    EXPECT_EQ(both, reinterpret_cast<voice_persona*>(&g_personas[2])) << "only guard_c has 0x80 and 0x100";
  }
  EXPECT_NE(character_pick_persona(info, false, false, true, false), nullptr) << "none has 0x200: any";
  EXPECT_EQ(character_pick_persona(only({}), false, false, false, false), nullptr);
}

TEST_F(character_table_test, a_package_entry_changes_hit_points_and_flags_but_keeps_model_set_and_rig) {
  register_rig("guard_rig", {"root", "pelvis", "spine", "spine1", "neck", "head"});
  ASSERT_TRUE(load({character("guard"), character("other")}));
  const character_info* info = character_info_find("guard");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bones[CHARACTER_BONE_PELVIS], 1);
  // A copy, not a pointer, so the later comparison is with the values from before the package
  // loads.
  const character_info before_other = *character_info_find("other");
  // The rig changes its bones before the package loads: the entry takes the new indices.
  anim_rigs_clear();
  // Pelvis moves from index 1 to 2, head becomes 3, and neck is gone, which must read as -1
  // instead of keeping its old index.
  register_rig("guard_rig", {"root", "spine", "pelvis", "head"});
  ASSERT_TRUE(load({character("GUARD", {{"max_hit_points", "250"},
                                        {"Flags", "<Flag>officer</Flag>"},
                                        {"Model", "<Filename>other.cmesh_pc</Filename>"},
                                        {"Rig", "<Filename>other_rig</Filename>"},
                                        {"Anim_Set", "other_set"}}),
                    character("newcomer")},
                   false));
  EXPECT_EQ(character_info_count(), 3);
  // Code that holds a pointer to the entry can go on using it after a package load, because the
  // record is updated in place.
  EXPECT_EQ(character_info_find("guard"), info) << "the same record";
  EXPECT_EQ(info->max_hit_points, 250);
  // Equality, not a bit test: the package's flags replace the earlier ones.
  EXPECT_EQ(info->flags, CHARACTER_OFFICER);
  EXPECT_STREQ(info->model, "guard.cmesh_pc");
  EXPECT_STREQ(info->rig, "guard_rig");
  EXPECT_STREQ(info->anim_set, "guard_set");
  EXPECT_EQ(info->bones[CHARACTER_BONE_PELVIS], 2);
  EXPECT_EQ(info->bones[CHARACTER_BONE_HEAD], 3);
  EXPECT_EQ(info->bones[CHARACTER_BONE_NECK], -1);
  // A failed re-read leaves the entry and the others as they were.
  ASSERT_TRUE(load({character("guard", {{"max_hit_points", "-"}, {"Flags", "<Flag>VIP</Flag>"}})}, false));
  EXPECT_EQ(info->max_hit_points, 250);
  EXPECT_EQ(info->flags, CHARACTER_OFFICER);
  EXPECT_EQ(character_info_find("other")->max_hit_points, before_other.max_hit_points);
}

TEST_F(character_table_test, the_table_holds_165_and_a_record_four_heads) {
  std::vector<std::string> rows;
  // Makes c0 to c165, one more than fits; the load still succeeds.
  for (int i = 0; i < CHARACTER_INFO_MAX + 1; ++i) rows.push_back(character("c" + std::to_string(i)));
  ASSERT_TRUE(load(rows));
  EXPECT_EQ(character_info_count(), CHARACTER_INFO_MAX);
  EXPECT_EQ(character_info_find("c165"), nullptr) << "the 166th new name is skipped";
  EXPECT_NE(character_info_find("c164"), nullptr);
  character_tables_clear();
  const character_info* info =
      only({{"Heads",
             "<Head><Name>h1</Name></Head><Head><Name>h2</Name></Head><Head><Name>h3</Name></Head>"
             "<Head><Name>h4</Name></Head><Head><Name>h5</Name></Head>"}});
  ASSERT_NE(info, nullptr);
  // The fifth head is left out and counted, and the entry itself is kept.
  EXPECT_EQ(info->head_count, 4);
  EXPECT_STREQ(info->heads[3]->name, "h4");
  EXPECT_EQ(character_heads_skipped(), 1);
}

TEST_F(character_table_test, look_ups_by_name_and_checksum_and_the_origin_districts) {
  EXPECT_EQ(character_info_find("guard"), nullptr) << "before any load";
  EXPECT_EQ(character_info_index("guard"), -1);
  ASSERT_TRUE(load(
      {character("guard", {{"origin_district", "Harbour"}}), character("other", {{"origin_district", "Special"}})}));
  const character_info* guard = character_info_find("GUARD");
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(character_info_index("other"), 1);
  EXPECT_EQ(character_info_find_by_crc(name_crc("guard", 0)), guard);
  EXPECT_EQ(character_info_find_by_crc(12345u), nullptr);
  EXPECT_STREQ(origin_district_name(0), "Common");
  // Index 0 is taken by "Common", so the first district from a table gets 1. "Special" gets -1 and
  // takes no slot, which is why the count ends at 2.
  EXPECT_EQ(guard->origin_district, 1);
  EXPECT_EQ(character_info_find("other")->origin_district, -1);
  EXPECT_EQ(origin_district_register("Special"), -1);
  // Names match without regard to case, so this returns the existing index and adds nothing.
  EXPECT_EQ(origin_district_register("harbour"), 1);
  EXPECT_EQ(origin_district_find("COMMON"), 0);
  EXPECT_EQ(origin_district_find(nullptr), -1);
  EXPECT_EQ(origin_district_count(), 2);
}

TEST_F(character_table_test, footsteps_control_names_a_footstep_set) {
  const std::string steps =
      "<root><Table><Footsteps><Name>boots</Name><FootstepsControl/></Footsteps>"
      "<Footsteps><Name>sandals</Name><FootstepsControl/></Footsteps></Table></root>";
  xml_node* parsed = xtbl_open_text(steps.c_str());
  ASSERT_NE(parsed, nullptr);
  ASSERT_TRUE(footsteps_read(parsed, "test footsteps", &pool_));
  xtbl_close(parsed);
  struct footsteps_case {
    const char* text;
    const footstep_set* set;
  };
  // The sets must be read before the characters, since the name is looked up while an entry loads.
  // An unknown name and an absent element both give null.
  const footsteps_case cases[] = {{"SANDALS", footstep_set_find("sandals")}, {"clogs", nullptr}, {"-", nullptr}};
  for (const footsteps_case& c : cases) {
    const character_info* info = only({{"FootstepsControl", c.text}});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->footsteps, c.set) << c.text;
  }
  // Without this, a failed look-up of "sandals" would compare null with null and the first case
  // would pass for nothing.
  EXPECT_NE(cases[0].set, nullptr);
  // TearDown doesn't clear the footstep sets, and they were read with this fixture's pool, which
  // goes away with it.
  footsteps_clear();
}

}  // namespace
