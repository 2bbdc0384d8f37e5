/*
 * Small builders assemble a territory table as XML text, the project's reader turns it into
 * records, and the tests compare those records with what the text said. The fixture's read() owns
 * its table, record pool and string pools, so those tests touch no program-wide table. The last
 * test instead drives the program's own tables through load, lookup, unload and reset, and so has
 * to create the named pools first and leave the tables empty behind it. Bad input is mostly judged
 * by the count of noted problems, since a read can succeed and still have left something out.
 */
#include "world/territories.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"

namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The flags element is written just when flags are given, so an item without flags tests the path
// where the element is absent.
std::string grid_item(const std::string& zone, const std::string& flags = "") {
  return "<Grid_item><index>" + zone + "</index>" + (flags.empty() ? "" : "<Grid_flags>" + flags + "</Grid_flags>") +
         "</Grid_item>";
}

std::string district(const std::string& name, const std::string& fields) {
  return "<District><Name>" + name + "</Name>" + fields + "</District>";
}

// The Districts element is written even when it is empty. The reader skips a territory that lacks
// the element but keeps one whose list is empty, so a test of the skipped case has to write its
// own XML.
std::string territory(const std::string& name, const std::string& fields, const std::string& districts) {
  return "<Territory><Name>" + name + "</Name>" + fields + "<Districts>" + districts + "</Districts></Territory>";
}

std::string table_of(const std::string& territories) { return "<root><Table>" + territories + "</Table></root>"; }

// Reads into a table and pools that belong to the test. The record pool lies over one static
// buffer shared by the tests, so it has to be reset before each of them.
class territories_test : public ::testing::Test {
 protected:
  void SetUp() override {
    records_.reset();
    names_.attach(texts_[0], sizeof texts_[0], "names");
    thumbnails_.attach(texts_[1], sizeof texts_[1], "thumbnails");
    radio_.attach(texts_[2], sizeof texts_[2], "radio");
    table_.clear();
  }

  // Wraps the territories in a table, reads them and returns the reader's verdict. The problems
  // start afresh on each call, while the table and the pools keep what earlier calls put there.
  // The parsed document is closed before the results are looked at, so the records must not point
  // into it.
  bool read(const std::string& territories) {
    xml_node* parsed = xtbl_open_text(table_of(territories).c_str());
    EXPECT_NE(parsed, nullptr) << thread_scratch_text();
    problems_ = table_problems{"territory table", "test.xtbl"};
    bool ok = parsed && territories_read(table_, parsed, {&records_, &names_, &thumbnails_, &radio_}, problems_);
    xtbl_close(parsed);
    return ok;
  }
  // Turns the table's NONE slot into a null pointer; the tests check that before they follow the
  // result.
  const territory_info* find(const char* name) {
    uint32_t slot = table_.find_slot(name);
    return slot == table_.NONE ? nullptr : &table_.value(slot);
  }

  alignas(16) static inline uint8_t buffer[1 << 18];
  mempool records_{buffer, sizeof buffer, "test territories", 8};
  char texts_[3][1024];
  string_pool names_, thumbnails_, radio_;
  territory_name_table<TERRITORY_SLOTS> table_;
  table_problems problems_;
};

// The column goes into the top four bits and the row into the next four: "0708" is column 7, row
// 8, byte 0x78, word 0x7800. "1512" gives 0xF and 0xC, so 0xFC00. Text outside the grid still
// yields a word, with one problem noted, so a caller can't tell from the word alone that the text
// was bad.
TEST_F(territories_test, zone_texts_give_the_cell_byte_of_the_zone_word) {
  struct {
    const char* text;
    uint16_t word;
    int problems;
  } cases[] = {
      {"0708", 0x7800, 0}, {"1512", 0xFC00, 0}, {"0000", 0x0000, 0},
      {"1612", 0x0C00, 1},  // column 16 falls out of the byte
      {"0716", 0x7000, 1}, {"-101", 0xFF00, 1}, {"zone", 0x0000, 1},
  };
  for (const auto& c : cases) {
    // A new problem list for each case keeps the expected count independent of the cases before
    // it.
    table_problems noted{"territory table", "test.xtbl"};
    EXPECT_EQ(territory_zone_word(c.text, nullptr, noted), c.word) << c.text;
    EXPECT_EQ(noted.count, c.problems) << c.text;
  }
}

// Each list is filled one past its limit, with a text at the end that occurs nowhere else, so the
// test can tell which entry was dropped.
TEST_F(territories_test, districts_keep_file_order_defaults_and_bounded_lists) {
  // Four equal images, then "fifth" and "sixth": the fifth takes the last place and the sixth is
  // refused.
  const std::string images = "<load_images>" + repeat("<load_image>img</load_image>", 4) +
                             "<load_image>fifth</load_image><load_image>sixth</load_image></load_images>";
  // 1 + 20 + 1 makes 22 grid items. Cell 0909 appears just as the last one, so a lookup there
  // shows whether the item over the limit was stored.
  const std::string grid = "<grid_index>" + grid_item("0708", "<Flag>vururedo_zone</Flag>") +
                           repeat(grid_item("0101"), 20) + grid_item("0909") + "</grid_index>";
  ASSERT_TRUE(read(
      territory("demo",
                "<territory_index>3</territory_index><StreamingParams><VerticalMask><Zone>0708</Zone><Zone>1512</Zone>"
                "</VerticalMask></StreamingParams>",
                district("first", grid + images + "<DiscLayer>LAYER 1</DiscLayer><district_index>4</district_index>") +
                    district("second",
                             "<Display_name>TERR_HILLS</Display_name><DiscLayer>Layer 2</DiscLayer>"
                             "<thumbnail><Filename>maps\\thumb.hills.tga</Filename></thumbnail>"
                             "<grid_color><R>300</R><G>1</G></grid_color>" +
                                 std::string("<grid_index>") + grid_item("1010") + "</grid_index>") +
                    "<District><Display_name>nameless</Display_name></District>")));
  // The lookup ignores case, while the record keeps the name as the file spells it.
  const territory_info* demo = find("DEMO");
  ASSERT_NE(demo, nullptr);
  EXPECT_STREQ(demo->name, "demo");
  EXPECT_EQ(demo->tech_level, 0.0f);
  EXPECT_EQ(demo->tech_level_max, 5.0f);
  EXPECT_EQ(demo->territory_index, 3);
  ASSERT_EQ(demo->vertical_mask_count, 2);
  EXPECT_EQ(demo->vertical_mask[1], 0xFC00);
  EXPECT_EQ(demo->horizontal_mask_count, 0);

  const district_info* first = demo->districts;
  ASSERT_NE(first, nullptr);
  // The districts form a ring linked both ways: the last one's next is the first again. A walk has
  // to stop on coming back to the head, as it never meets a null.
  const district_info* second = first->next;
  EXPECT_STREQ(first->name, "first");
  EXPECT_STREQ(second->name, "second");
  EXPECT_EQ(second->next, first);  // the nameless district is left out
  EXPECT_EQ(first->previous, second);

  EXPECT_EQ(first->grid_item_count, DISTRICT_GRID_ITEMS_MAX);
  // Cell and flags share one word: the cell is in the high byte and the flag is added by OR below
  // it.
  EXPECT_EQ(first->grid_items[0], 0x7800u | GRID_ITEM_VURUREDO_ZONE);
  EXPECT_EQ(first->load_image_count, DISTRICT_LOAD_IMAGES_MAX);
  EXPECT_STREQ(first->load_images[4], "fifth");
  // This district gives no display name, so both ids come from the default text. The one without
  // an article is the checksum of the name with "_NO_AR" appended, as the second district shows
  // with TERR_HILLS.
  EXPECT_EQ(first->display_name_id, name_crc("TERR_VUVAVI"));
  EXPECT_EQ(first->display_name_id_no_article, name_crc("TERR_VUVAVI_NO_AR"));
  EXPECT_STREQ(first->thumbnail, "ui_thumb_vuvavi");
  EXPECT_EQ(first->morale_max, 1000.0f);
  // "LAYER 1" gives 1 here, and "Layer 2" below gives 0 without adding a problem.
  EXPECT_EQ(first->disc_layer, 1);
  EXPECT_EQ(first->district_index, 4);
  EXPECT_EQ(first->liberated_radio, nullptr);
  EXPECT_EQ(second->disc_layer, 0);
  EXPECT_EQ(second->display_name_id_no_article, name_crc("TERR_HILLS_NO_AR"));
  // Just the last extension goes: the folder and the earlier dot in "thumb.hills" stay.
  EXPECT_STREQ(second->thumbnail, "maps\\thumb.hills");
  // Green comes from the file. Red is refused and blue is absent, so both hold the default 0x77,
  // and the last byte holds its default too.
  const uint8_t grid_color[4] = {0x77, 1, 0x77, 0x3f};  // 300 is out of range and noted
  EXPECT_EQ(memcmp(second->grid_color, grid_color, 4), 0);
  EXPECT_EQ(problems_.count, 3) << problems_.first;  // 22nd grid item, 6th image, red 300

  // The stored item also carries a flag, yet the bare zone word finds it, so the lookup compares
  // the cell without the flags.
  EXPECT_EQ(territory_district_at_zone(demo, 0x7800), first);
  EXPECT_EQ(territory_district_at_zone(demo, 0xAA00), second);
  EXPECT_EQ(territory_district_at_zone(demo, 0x9900), nullptr);  // the ignored 22nd item
  EXPECT_EQ(territory_district_at_zone(nullptr, 0x7800), nullptr);
}

TEST_F(territories_test, territories_without_districts_are_skipped_and_a_full_table_refuses) {
  ASSERT_TRUE(read("<Territory><Name>bare</Name></Territory>" + territory("kept", "", "")));
  EXPECT_EQ(find("bare"), nullptr);
  ASSERT_NE(find("kept"), nullptr);
  // A territory that is kept may have no districts at all; its head is then null, and a walk round
  // the ring has to test for that first.
  EXPECT_EQ(find("kept")->districts, nullptr);

  // "kept" would otherwise still hold a slot, and two territories would be refused instead of one.
  table_.clear();
  std::string many;
  for (int i = 0; i < TERRITORY_SLOTS + 1; ++i) many += territory("t" + std::to_string(i), "", "");
  // A full table costs the surplus territory and one noted problem, but the read as a whole still
  // succeeds.
  EXPECT_TRUE(read(many));
  EXPECT_EQ(table_.count(), static_cast<uint32_t>(TERRITORY_SLOTS));
  EXPECT_EQ(problems_.count, 1);
  EXPECT_NE(std::string(problems_.first).find("table is full"), std::string::npos) << problems_.first;
}

// The program's tables: the main table loads once, a package's only after it.
TEST(territory_tables, main_table_once_then_package_and_the_lookups) {
  ASSERT_TRUE(named_pools_create());
  territories_reset();
  // Index 20 lies outside the main table's 0 to 11, so a hit on it can only come from the package.
  const std::string package = table_of(territory("dlc_land", "<territory_index>20</territory_index>",
                                                 district("dlc_district", "<district_index>2</district_index>")));
  EXPECT_FALSE(territories_load(2, package.c_str()));
  std::string main;
  // Each district has the same index 2, so finding "d5" depends on the territory index being
  // matched as well.
  for (int i = 0; i < 12; ++i)
    main += territory("land_" + std::to_string(i), "<territory_index>" + std::to_string(i) + "</territory_index>",
                      district("d" + std::to_string(i), "<district_index>2</district_index>"));
  ASSERT_TRUE(territories_load(-1, table_of(main).c_str())) << thread_scratch_text();
  // A second main load reports success without reading its text, which is why "other" isn't found
  // afterwards.
  EXPECT_TRUE(territories_load(-1, table_of(territory("other", "", "")).c_str()));
  EXPECT_EQ(territory_from_name("other"), nullptr);
  // Collecting names in a set checks that the walk reaches all twelve without fixing the order it
  // takes.
  std::set<std::string> seen;
  for (const territory_info* t = territory_first(); t; t = territory_next(t)) seen.insert(t->name);
  EXPECT_EQ(seen.size(), 12u);

  ASSERT_TRUE(territories_load(2, package.c_str()));
  ASSERT_NE(territory_from_name("DLC_LAND"), nullptr);
  EXPECT_EQ(territory_dlc_next(territory_dlc_first()), nullptr);
  EXPECT_STREQ(district_find(5, 2)->name, "d5");
  EXPECT_STREQ(district_find(20, 2)->name, "dlc_district");
  // land_0 has index 0 and a district with index 2, yet the lookup gives null: territory index 0
  // finds nothing.
  EXPECT_EQ(district_find(0, 2), nullptr);
  EXPECT_EQ(district_find(5, 3), nullptr);
  // Unloading drops the package's territories and leaves the main table usable.
  territories_unload_dlc();
  EXPECT_EQ(territory_from_name("dlc_land"), nullptr);
  EXPECT_STREQ(district_find(5, 2)->name, "d5");
  territories_reset();
}

}  // namespace
