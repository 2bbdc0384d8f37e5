// The item table: row fields, flags, props, capacity, package rows, look-ups and the refusals.
#include "weapons/item_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/app/table_fixture.h"

namespace {

// Puts `fields` into the row as raw XML. The category is written every time because a row without
// one is refused, so the test for that refusal has to spell out its own record.
std::string item_row(const std::string& name, const std::string& fields = "",
                     const std::string& category = "environmental") {
  return "<Item><Name>" + name + "</Name><streaming_category>" + category + "</streaming_category>" + fields +
         "</Item>";
}

// An empty tag or type leaves the element out altogether, which lets a test tell a missing tag
// from one that is present.
std::string prop(const std::string& name, const std::string& tag = "", const std::string& type = "") {
  std::string out = "<Prop><Name>" + name + "</Name>";
  if (!tag.empty()) out += "<Attach_tag>" + tag + "</Attach_tag>";
  if (!type.empty()) out += "<Type>" + type + "</Type>";
  return out + "</Prop>";
}

// Holds the number of problems but the text of the first one alone, so the refusal tests arrange
// for the problem they look for to come first.
struct read_result {
  bool ok = false;
  int problems = 0;
  std::string first;
};

class item_table_read_test : public ::testing::Test {
 protected:
  void SetUp() override { item_table_clear(*table_); }

  // Adds to whatever the table already holds, so a test can follow a base load with a package
  // load. The XML tree is closed before returning, and the tests inspect the rows afterwards, so a
  // row's strings must not point into the tree.
  read_result read(const std::string& records, item_load_kind kind = ITEM_LOAD_BASE) {
    read_result out;
    xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
    EXPECT_NE(parsed, nullptr);
    if (!parsed) return out;
    table_problems problems{"item table", "test"};
    out.ok = item_table_read(*table_, parsed, kind, problems);
    out.problems = problems.count;
    out.first = problems.first;
    xtbl_close(parsed);
    return out;
  }

  const item_info* find(const char* name) { return item_table_find(*table_, name); }

  std::unique_ptr<item_table> table_ = std::make_unique<item_table>();
};

TEST_F(item_table_read_test, a_row_takes_its_defaults_and_the_capacity_is_count_plus_27) {
  read_result r = read(item_row("plain") + item_row("second") + item_row("third"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.problems, 0) << r.first;
  EXPECT_EQ(table_->count, 3);
  // The 27 spare places are for rows that later package loads add; three rows give a capacity of
  // 30.
  EXPECT_EQ(table_->capacity, 3 + 27);
  const item_info* row = find("plain");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->mass, 1.0f);
  EXPECT_EQ(row->respawn_delay, -1);
  EXPECT_EQ(row->spin_time, 5000);
  EXPECT_EQ(row->material_effect, -1);
  EXPECT_EQ(row->touch_script, ITEM_TOUCH_NONE);
  EXPECT_EQ(row->touch_sound, -1);
  EXPECT_EQ(row->collision_sound, -1);
  EXPECT_EQ(row->linear_damping, 0.1f);
  EXPECT_EQ(row->angular_damping, 0.1f);
  EXPECT_EQ(row->restitution, 0.5f);
  EXPECT_EQ(row->friction, 1.0f);
  EXPECT_EQ(row->explosion, nullptr);
  EXPECT_EQ(row->index, 0);
  // The index is the row's position in load order, counted from 0.
  EXPECT_EQ(find("third")->index, 2);
}

TEST_F(item_table_read_test, fields_are_read_with_their_extensions) {
  read_result r = read(item_row("rifle",
                                "<Mesh><Filename>rifle.smeshx</Filename></Mesh>"
                                "<pickup_static_mesh><Filename>rifle_pickup.smeshx</Filename></pickup_static_mesh>"
                                "<Damage_Info><Hitpoints>-5</Hitpoints></Damage_Info>"
                                "<Mass>12.5</Mass><Respawn_Delay>3000</Respawn_Delay><Spin_Time>700</Spin_Time>"
                                "<Touch_Script>GIVE_ITEM</Touch_Script><Touch_Arg1>2</Touch_Arg1>",
                                "player weapon") +
                       item_row("doll",
                                "<character_mesh><Filename>doll.cmeshx</Filename><rig><Filename>doll.rigx</Filename>"
                                "</rig><Anim_set>doll_set</Anim_set></character_mesh>",
                                "Multiplayer"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.problems, 0) << r.first;
  // The row was written as "rifle", so this look-up also shows that case is ignored.
  const item_info* rifle = find("RIFLE");
  ASSERT_NE(rifle, nullptr);
  // Source extensions are replaced by those of the built files: .smeshx becomes .csmesh_pc,
  // .cmeshx becomes .ccmesh_pc and .rigx becomes .rig_pc.
  EXPECT_STREQ(rifle->static_mesh_name, "rifle.csmesh_pc");
  EXPECT_STREQ(rifle->pickup_mesh_name, "rifle_pickup.csmesh_pc");
  EXPECT_EQ(rifle->hitpoints, 0) << "negative hit points read as 0";
  EXPECT_EQ(rifle->mass, 12.5f);
  EXPECT_EQ(rifle->respawn_delay, 3000);
  EXPECT_EQ(rifle->spin_time, 700);
  EXPECT_EQ(rifle->touch_script, ITEM_TOUCH_GIVE_ITEM);
  EXPECT_EQ(rifle->touch_arg1, 2.0f);
  EXPECT_EQ(rifle->multiplayer, 0);
  const item_info* doll = find("doll");
  ASSERT_NE(doll, nullptr);
  EXPECT_STREQ(doll->character_mesh_name, "doll.ccmesh_pc");
  EXPECT_STREQ(doll->rig_name, "doll.rig_pc");
  EXPECT_STREQ(doll->anim_set, "doll_set");
  // The mark comes from the "Multiplayer" streaming category; the row has no field of its own for
  // it.
  EXPECT_EQ(doll->multiplayer, 1);
}

TEST_F(item_table_read_test, each_named_flag_lands_at_its_bit) {
  // The position in this list is the bit number, so the order matters: "collide_as_sphere" is at
  // index 3 and must give 8.
  const char* const names[] = {"spin",
                               "no_auto_delete",
                               "use_pickup",
                               "collide_as_sphere",
                               "collide_as_capsule",
                               "collide_as_cylinder",
                               "collide_as_box",
                               "collide_as_mover",
                               "inherit_bone_transforms",
                               "ignore_physics",
                               "no_pickup_delete",
                               "is_ammo_box",
                               "is_personal_shield",
                               "is_virtual_shield",
                               "high_res_map_large",
                               "high_res_map_small",
                               "special_bbox",
                               "fast_cleanup"};
  std::string records;
  // Gives each flag a row of its own. The later comparison is with the whole flag word, so a name
  // that set a second bit, or the wrong one, would fail.
  for (int bit = 0; bit < 18; ++bit)
    records +=
        item_row("flag" + std::to_string(bit), std::string("<Item_Flags><Flag>") + names[bit] + "</Flag></Item_Flags>");
  const char* const damage[] = {"can_explode",           "damaged_by_bullets", "damaged_by_collisions",
                                "damaged_by_explosions", "damaged_by_melee",   "damaged_by_vehicles"};
  // Damage flags live in a word of their own and count from bit 0 again, so "can_explode" gives 1
  // just as "spin" does in item_flags.
  for (int bit = 0; bit < 6; ++bit)
    records +=
        item_row("damage" + std::to_string(bit), std::string("<Damage_Info><Hitpoints>5</Hitpoints><Flags><Flag>") +
                                                     damage[bit] + "</Flag></Flags></Damage_Info>");
  read_result r = read(records);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.problems, 0) << r.first;
  for (int bit = 0; bit < 18; ++bit) {
    const item_info* row = find(("flag" + std::to_string(bit)).c_str());
    ASSERT_NE(row, nullptr) << bit;
    EXPECT_EQ(row->item_flags, 1u << bit) << names[bit];
  }
  for (int bit = 0; bit < 6; ++bit) {
    const item_info* row = find(("damage" + std::to_string(bit)).c_str());
    ASSERT_NE(row, nullptr) << bit;
    EXPECT_EQ(row->damage_flags, 1u << bit) << damage[bit];
    EXPECT_EQ(row->hitpoints, 5);
  }
}

TEST_F(item_table_read_test, props_keep_their_names_tags_and_the_off_hand_mark) {
  // A prop's .smeshx becomes .ccmesh_pc, not the .csmesh_pc of a row's own mesh. The extension
  // matches in either case while the rest of the name keeps its spelling; other names pass
  // unchanged. The tag "(off-hand)" is turned into a flag and leaves no tag behind.
  const struct {
    std::string prop;
    const char* file;
    const char* tag;
    uint32_t flags;
  } cases[] = {
      {prop("x.smeshx", "hand"), "x.ccmesh_pc", "hand", 0},
      {prop("X.SMESHX"), "X.ccmesh_pc", nullptr, 0},
      {prop("y.other", "hand"), "y.other", "hand", 0},
      {prop("lamp", "(off-hand)"), "lamp", nullptr, ITEM_PROP_OFF_HAND},
      {prop("lamp2", "(OFF-HAND)"), "lamp2", nullptr, ITEM_PROP_OFF_HAND},
  };
  std::string props;
  for (const auto& c : cases) props += c.prop;
  read_result r = read(item_row("holder", "<Props>" + props + "</Props>"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.problems, 0) << r.first;
  const item_info* row = find("holder");
  ASSERT_NE(row, nullptr);
  // Stops here on a wrong count, because the loop below indexes five props; five also stays under
  // the limit of six.
  ASSERT_EQ(row->prop_count, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_STREQ(row->props[i].file, cases[i].file);
    if (cases[i].tag)
      EXPECT_STREQ(row->props[i].tag, cases[i].tag);
    else
      EXPECT_EQ(row->props[i].tag, nullptr);
    EXPECT_EQ(row->props[i].flags, cases[i].flags);
  }
}

// Rows the game reads on from but the table check refuses, each with its reason.
TEST_F(item_table_read_test, bad_rows_are_noted_with_their_reason_and_the_rest_loads) {
  // A missing required element drops the row, while an unknown flag, an unknown touch script or a
  // surplus prop leaves it in the table. Either way one problem is noted and the load as a whole
  // succeeds.
  const struct {
    const char* what;
    std::string record;
    const char* reason;
    bool row_kept;
  } cases[] = {
      {"a seventh prop",
       item_row("seven", "<Props>" + prop("p1") + prop("p2") + prop("p3") + prop("p4") + prop("p5") + prop("p6") +
                             prop("p7") + "</Props>"),
       "Item \"seven\" has more than 6 props; \"p7\" is left out", true},
      {"no category", "<Item><Name>nocat</Name></Item>", "\"streaming_category\" is missing", false},
      {"a character mesh without its rig",
       item_row("norig", "<character_mesh><Filename>a.cmeshx</Filename><Anim_set>s</Anim_set></character_mesh>"),
       "\"rig\" is missing", false},
      {"an unknown touch script", item_row("touchy", "<Touch_Script>juggle</Touch_Script>"),
       "Item touch script \"juggle\" not found.", true},
      {"an unknown flag", item_row("flaggy", "<Item_Flags><Flag>wobble</Flag></Item_Flags>"),
       "\"wobble\" is not a valid flag name!", true},
      {"a prop without a name", item_row("nameless", "<Props><Prop><Attach_tag>t</Attach_tag></Prop></Props>"),
       "A \"Prop\" without \"Name\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    item_table_clear(*table_);
    // The good rows on both sides show that reading continues past the bad one. The table ends
    // with 3 rows if the bad one is kept and 2 if it is dropped.
    read_result r = read(item_row("before") + c.record + item_row("after"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.problems, 1);
    // Searches for the reason inside the message, so other text around it does not matter.
    EXPECT_NE(r.first.find(c.reason), std::string::npos) << r.first;
    EXPECT_NE(find("before"), nullptr);
    EXPECT_NE(find("after"), nullptr);
    EXPECT_EQ(table_->count, c.row_kept ? 3 : 2);
  }
  const item_info* seven = nullptr;
  // The loop leaves the table with its last case, so the first case is read again on its own to
  // look at the props that were kept.
  item_table_clear(*table_);
  read(cases[0].record);
  seven = find("seven");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->prop_count, 6);
  // The first six props survive in order and the seventh is the one left out.
  EXPECT_STREQ(seven->props[5].file, "p6");
}

TEST_F(item_table_read_test, a_package_row_repeating_a_base_name_keeps_the_base_row_and_asks_for_containers_again) {
  ASSERT_TRUE(read(item_row("crate", "<Mass>4</Mass>")).ok);
  const item_info* base = find("crate");
  ASSERT_NE(base, nullptr);
  // The first load counts as one request, the baseline for the repeat below.
  EXPECT_EQ(base->container_requests, 1);
  read_result r = read(item_row("CRATE", "<Mass>9</Mass>") + item_row("barrel"), ITEM_LOAD_PACKAGE);
  ASSERT_TRUE(r.ok);
  // The same pointer must come back: the repeated name matches despite its case, and the existing
  // row stays where it is. Its mass stays 4, not the 9 of the package row.
  EXPECT_EQ(find("crate"), base);
  EXPECT_EQ(base->mass, 4.0f);
  EXPECT_EQ(base->container_requests, 2);
  // `barrel` is the one new row, so the count is 2 while the capacity stays at 28 from the single
  // base row.
  EXPECT_EQ(table_->count, 2);
  EXPECT_EQ(table_->capacity, 1 + 27) << "the capacity is made by the first load only";
}

TEST_F(item_table_read_test, a_package_load_past_the_capacity_is_refused_and_writes_nothing_beyond_it) {
  ASSERT_TRUE(read(item_row("base")).ok);
  std::string records;
  // Sends more rows than can fit. One base row gives 28 places, so extra0 to extra26 fill the
  // remaining 27 and extra27 is the first to be refused.
  for (int i = 0; i < 40; ++i) records += item_row("extra" + std::to_string(i));
  read_result r = read(records, ITEM_LOAD_PACKAGE);
  // A full table makes the load itself fail, unlike a bad row, which is noted while the load still
  // succeeds.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(table_->count, table_->capacity);
  EXPECT_EQ(table_->count, 28);
  EXPECT_NE(r.first.find("The item table is full (28 rows); \"extra27\" is not read"), std::string::npos) << r.first;
  EXPECT_NE(find("extra26"), nullptr);
  EXPECT_EQ(find("extra27"), nullptr);
}

TEST_F(item_table_read_test, the_multiplayer_pass_only_asks_for_the_containers_of_multiplayer_rows) {
  ASSERT_TRUE(read(item_row("sp") + item_row("mp", "", "Multiplayer")).ok);
  // Reads the same two records again. No row is added, and the request count rises for the
  // multiplayer row alone, from 1 to 2.
  ASSERT_TRUE(read(item_row("sp") + item_row("mp", "", "Multiplayer"), ITEM_LOAD_MULTIPLAYER).ok);
  EXPECT_EQ(find("sp")->container_requests, 1);
  EXPECT_EQ(find("mp")->container_requests, 2);
  EXPECT_EQ(table_->count, 2);
}

class item_table_main_test : public ::testing::Test {
 protected:
  // These tests fill the program-wide table, which would otherwise carry its rows into later
  // tests.
  void TearDown() override { item_table_main_clear(); }
};

TEST_F(item_table_main_test, look_ups_by_name_checksum_and_index_find_the_same_row) {
  item_table_main_clear();
  xml_node* parsed =
      xtbl_open_text(table_test::table_text(item_row("Alpha") + item_row("Beta") + item_row("Gamma")).c_str());
  ASSERT_NE(parsed, nullptr);
  table_problems problems{"item table", "test"};
  // item_table_main gives read-only access, so the cast is needed to fill the table that the
  // item_info look-ups search.
  ASSERT_TRUE(item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems));
  xtbl_close(parsed);
  const item_info* beta = item_info_find("bEtA");
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->name, "Beta");
  EXPECT_EQ(item_info_find_by_crc(checksum_stri("Beta").value), beta);
  // Both spellings give the same checksum, because the row is found from either one.
  EXPECT_EQ(item_info_find_by_crc(checksum_stri("BETA").value), beta);
  EXPECT_EQ(item_info_index("BETA"), 1);
  EXPECT_EQ(item_info_at(1), beta);
  EXPECT_EQ(item_info_find(nullptr), nullptr);
  EXPECT_EQ(item_info_find("delta"), nullptr);
  EXPECT_EQ(item_info_index("delta"), -1);
  EXPECT_EQ(item_info_find_by_crc(checksum_stri("delta").value), nullptr);
  // Index 3 is one past the last of the three rows, and -1 is what item_info_index returns for an
  // unknown name; both give null instead of reading outside the rows.
  EXPECT_EQ(item_info_at(3), nullptr);
  EXPECT_EQ(item_info_at(-1), nullptr);
}

TEST_F(item_table_main_test, at_most_four_rows_hold_high_resolution_textures_and_three_large_ones_loaded) {
  item_table_main_clear();
  std::string records;
  for (int i = 0; i < 6; ++i)
    records += item_row("held" + std::to_string(i), "<Item_Flags><Flag>high_res_map_large</Flag></Item_Flags>");
  xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
  ASSERT_NE(parsed, nullptr);
  table_problems problems{"item table", "test"};
  item_table& table = const_cast<item_table&>(item_table_main());
  ASSERT_TRUE(item_table_read(table, parsed, ITEM_LOAD_BASE, problems));
  xtbl_close(parsed);
  stream2_container* containers[6];
  for (int i = 0; i < 6; ++i) {
    // Uses each row's own address as its container pointer, which gives six distinct non-null
    // values without a stream system. They serve for matching a container to its row; code that
    // read through them would see row data.
    containers[i] = reinterpret_cast<stream2_container*>(&table.rows[i]);
    table.rows[i].high_res_container = containers[i];
  }
  EXPECT_FALSE(item_high_res_request(&table.rows[0], false)) << "without render instances";
  ASSERT_TRUE(item_high_res_request(&table.rows[0], true));
  EXPECT_FALSE(item_high_res_request(&table.rows[0], true)) << "already requested";
  // Marks rows 0 to 2 as loaded although row 0 alone was requested: the limit of three counts
  // large rows that are loaded, not those requested.
  for (int i = 0; i < 3; ++i) item_high_res_loaded(containers[i], &table, true);
  EXPECT_FALSE(item_high_res_request(&table.rows[3], true)) << "three large rows are loaded";
  // Reports row 2 as unloaded, which leaves two large rows loaded and lets requests through again.
  item_high_res_loaded(containers[2], nullptr, false);
  ASSERT_TRUE(item_high_res_request(&table.rows[1], true));
  ASSERT_TRUE(item_high_res_request(&table.rows[2], true));
  ASSERT_TRUE(item_high_res_request(&table.rows[3], true));
  // Rows 0 to 3 now hold the four places. The next refusal comes from this limit, since only two
  // large rows are loaded at that point.
  EXPECT_EQ(item_high_res_held_count(), 4);
  EXPECT_FALSE(item_high_res_request(&table.rows[4], true)) << "the list is full";
  // Releasing just marks the row, so its place stays taken until the flush removes it and clears
  // both the request and the release bit.
  item_high_res_release(&table.rows[1]);
  EXPECT_EQ(item_high_res_held_count(), 4) << "released at the flush";
  item_high_res_flush();
  EXPECT_EQ(item_high_res_held_count(), 3);
  EXPECT_EQ(table.rows[1].high_res_state & (ITEM_HIGH_RES_REQUESTED | ITEM_HIGH_RES_RELEASE), 0u);
}

TEST(item_table_check, the_reader_is_registered_and_refuses_a_seventh_prop) {
  table_check_fn check = table_check_find("items_3d.xtbl");
  ASSERT_NE(check, nullptr);
  // A package's table name with its prefix leads to the same check function as the base table.
  EXPECT_EQ(table_check_find("dlc03_items_3d.xtbl"), check);
  std::string props;
  // Names p0 to p6 make seven props, one more than a row can hold.
  for (int i = 0; i < 7; ++i) props += prop("p" + std::to_string(i));
  xml_node* parsed = xtbl_open_text(
      table_test::table_text(item_row("ok") + item_row("seven", "<Props>" + props + "</Props>")).c_str());
  ASSERT_NE(parsed, nullptr);
  // The check is stricter than the load: a surplus prop leaves the row usable in the game, but
  // here one noted problem is enough to refuse the table.
  EXPECT_FALSE(check(parsed, "items_3d.xtbl"));
  // The check returns just a bool, so the reason has to be read from the thread's scratch text.
  EXPECT_NE(std::string(thread_scratch_text()).find("\"seven\" has more than 6 props"), std::string::npos)
      << thread_scratch_text();
  xtbl_close(parsed);
}

}  // namespace
