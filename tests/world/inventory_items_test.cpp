// The inventory item table, its package items, the entry pool and the inventory ring searches.
#include "world/inventory_items.h"

#include <memory>
#include <string>
#include <vector>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/xtbl.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "game/world_wiring.h"
#include "tests/app/table_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/human_actor.h"
#include "world/weapon_records.h"

namespace {

// The display name is always written, since a record without one counts as a problem; the prefix
// tells it apart from the name.
std::string item(const std::string& name, const std::string& fields = "") {
  return "<Inventory_Item><Name>" + name + "</Name><Display_Name>D_" + name + "</Display_Name>" + fields +
         "</Inventory_Item>";
}

// The table sits on the heap, so moving the result leaves pointers and references to its items
// valid. The first problem's text is copied into a string because the problem list is local to the
// function that reads.
struct read_result {
  std::unique_ptr<inventory_item_table> table = std::make_unique<inventory_item_table>();
  int problems = 0;
  std::string first;
};

// The reader is expected to return true even for malformed records: it notes the problems and goes
// on, and refusing the table is left to the table check. The tree is closed before the caller
// looks at the strings, so they must not point into it.
read_result read(const std::string& records) {
  read_result out;
  xml_node* parsed = xtbl_open_text(table_test::table_text(records).c_str());
  EXPECT_NE(parsed, nullptr);
  table_problems problems{"inventory item table", "test"};
  EXPECT_TRUE(inventory_items_read(*out.table, parsed, problems));
  out.problems = problems.count;
  out.first = problems.first;
  xtbl_close(parsed);
  return out;
}

TEST(inventory_items, fields_take_their_defaults_and_the_maximum_follows_the_default_count) {
  // Without any count "plain" gets 1 and a maximum of 1. "five" gives only a default count, so its
  // maximum becomes 5 as well, while "full" keeps its own 9 over a default of 2.
  read_result r = read(item("plain") + item("five", "<Default_Count>5</Default_Count>") +
                       item("full",
                            "<Cost>300</Cost><Default_Count>2</Default_Count><Max_Inventory>9</Max_Inventory>"
                            "<Description>Use INT_ACTION now</Description><Use_Script>none</Use_Script>"));
  ASSERT_EQ(r.table->count, 3);
  EXPECT_EQ(r.problems, 0) << r.first;
  const inventory_item_info& plain = r.table->items[0];
  EXPECT_EQ(plain.cost, -1);
  EXPECT_EQ(plain.default_count, 1);
  EXPECT_EQ(plain.max_inventory, 1);
  EXPECT_EQ(plain.description, nullptr);
  EXPECT_STREQ(plain.display_name, "D_plain");
  // The checksum ignores case: the record is named "plain".
  EXPECT_EQ(plain.name_checksum, checksum_stri("PLAIN").value);
  EXPECT_EQ(r.table->items[1].max_inventory, 5);
  const inventory_item_info& full = r.table->items[2];
  EXPECT_EQ(full.id, 2);
  EXPECT_EQ(full.cost, 300);
  EXPECT_EQ(full.max_inventory, 9);
  EXPECT_STREQ(full.description, "Use INT_ACTION now");
  // "none" is a valid script name that means no script, so it gives null and adds no problem; an
  // unknown name would add one.
  EXPECT_EQ(full.use_script, nullptr);
  EXPECT_EQ(inventory_item_table_find(*r.table, "FIVE"), &r.table->items[1]);
  EXPECT_EQ(inventory_item_table_find(*r.table, nullptr), nullptr);
}

TEST(inventory_items, malformed_tables_are_noted_and_the_check_refuses_them) {
  std::string many;
  // One record more than the 64 the message speaks of. The surplus is dropped and noted, and the
  // count stops at INVENTORY_ITEMS_MAX.
  for (int i = 0; i < 65; ++i) many += item("item_" + std::to_string(i));
  const struct {
    std::string records;
    const char* expect;
  } cases[] = {
      {"<Inventory_Item><Display_Name>x</Display_Name></Inventory_Item>", "Name"},
      {"<Inventory_Item><Name>x</Name></Inventory_Item>", "Display_Name"},
      {item("a", "<Cost>cheap</Cost>"), "cheap"},
      {item("a", "<Use_Script>launch</Use_Script>"), "launch"},
      {many, "64 inventory items"},
  };
  // The check is found by the table's file name. It returns false for the same records the reader
  // accepts with notes, and leaves the problem's text in the thread's scratch text.
  table_check_fn check = table_check_find("items_inventory.xtbl");
  ASSERT_NE(check, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    read_result r = read(c.records);
    EXPECT_GE(r.problems, 1);
    EXPECT_NE(r.first.find(c.expect), std::string::npos) << r.first;
    EXPECT_LE(r.table->count, INVENTORY_ITEMS_MAX);
    // The text is parsed a second time because the helper has already closed its own tree.
    xml_node* parsed = xtbl_open_text(table_test::table_text(c.records).c_str());
    EXPECT_FALSE(check(parsed, "test"));
    EXPECT_NE(std::string(thread_scratch_text()).find(c.expect), std::string::npos) << thread_scratch_text();
    xtbl_close(parsed);
  }
  EXPECT_EQ(read(many).table->count, INVENTORY_ITEMS_MAX);
}

TEST(inventory_items, package_items_follow_the_base_items_and_leave_with_the_package) {
  table_test::table_folder folder;
  folder.write("items_inventory.xtbl", table_test::table_text(item("kit") + item("flare")));
  folder.write("dlc03_items_inventory.xtbl", table_test::table_text(item("beacon")));
  ASSERT_TRUE(inventory_items_load(-1)) << thread_scratch_text();
  // A package without a table counts as loaded and leaves the two base items alone.
  ASSERT_TRUE(inventory_items_load(4));  // no table of its own
  EXPECT_EQ(inventory_items().count, 2);
  ASSERT_TRUE(inventory_items_load(3)) << thread_scratch_text();
  const inventory_item_info* beacon = inventory_item_info_from_name("BEACON");
  ASSERT_NE(beacon, nullptr);
  // Ids are positions in the table: the base items hold 0 and 1, so the first package item gets 2.
  EXPECT_EQ(beacon->id, 2);
  EXPECT_EQ(inventory_item_info_from_checksum(checksum_stri("beacon").value), beacon);
  inventory_items_drop_package();
  EXPECT_EQ(inventory_item_info_from_name("beacon"), nullptr);
  EXPECT_NE(inventory_item_info_from_name("flare"), nullptr);
  ASSERT_TRUE(inventory_items_load(3));  // loads again in the same place
  // Getting id 2 again shows that dropping the package gave its slot back.
  EXPECT_EQ(inventory_item_info_from_name("beacon")->id, 2);
  inventory_items_drop_package();
  // The table belongs to the whole program, so it is left empty for the tests that follow.
  inventory_items_clear();
}

TEST(inventory_items, the_entry_pool_hands_out_two_hundred_entries_and_the_players_own_and_takes_them_back) {
  inventory_entry_pool_init();
  inventory_entry* taken[INVENTORY_ENTRIES];
  for (auto& entry : taken) {
    entry = inventory_entry_alloc();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->next, nullptr);
    // A fresh entry's ring link points at itself, which is an empty ring; its next pointer is
    // null.
    EXPECT_EQ(entry->rings[1].next, &entry->rings[1]);
  }
  EXPECT_EQ(inventory_entry_alloc(), nullptr);
  EXPECT_EQ(inventory_entries_used(), INVENTORY_ENTRIES);
  // Any address that is not null would do: it is stored only to show that freeing resets it.
  taken[7]->info = &inventory_items().items[0];
  inventory_entry_free(taken[7]);
  EXPECT_EQ(taken[7]->info, nullptr);
  // The pool was full, so the entry just freed is the only one it can hand out.
  EXPECT_EQ(inventory_entry_alloc(), taken[7]);
  // With the shared pool full the local player still has its held-back entries; one it gives back
  // is held for it again, not handed to the next character.
  inventory_entry* held[INVENTORY_PLAYER_ENTRIES];
  for (auto& entry : held) ASSERT_NE(entry = inventory_entry_alloc_for_player(), nullptr);
  EXPECT_EQ(inventory_entry_alloc_for_player(), nullptr);
  inventory_entry_free(held[3]);
  EXPECT_EQ(inventory_entry_alloc(), nullptr);
  EXPECT_EQ(inventory_entry_alloc_for_player(), held[3]);
  EXPECT_EQ(inventory_entries_used(), INVENTORY_ENTRIES + INVENTORY_PLAYER_ENTRIES);
  // Starting the pool again takes back every entry at once, including those still held, so the
  // pointers in both arrays must not be used after this.
  inventory_entry_pool_init();
  EXPECT_EQ(inventory_entries_used(), 0);
}

// Weapon infos bound to handles, as the weapons answer them for their objects.
struct bound_info {
  uint32_t handle;
  // Not owned: the record is a local of the test and must live as long as the binding.
  const weapon_info_record* info;
};
// Global because the lookup is a plain function without a context argument. It is cleared before
// and after each test so that no handle keeps a record from an earlier one.
std::vector<bound_info> g_bound;
// Null means that the object has no weapon info, as for the plain item.
const weapon_info_record* bound_lookup(uint32_t handle) {
  for (const bound_info& b : g_bound)
    if (b.handle == handle) return b.info;
  return nullptr;
}

// A human carrying objects of class "weapon" (type 1, subtype 7) with bound infos_.
class inventory_ring : public world_test {
 protected:
  // The lookup is installed for each test, since one of them takes it away.
  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(world_wiring_install_hooks());
    weapon_info_lookup_install(bound_lookup);
    inventory_entry_pool_init();
    g_bound.clear();
    z_ = zone("terr_07_07");
  }
  void TearDown() override {
    g_bound.clear();
    world_test::TearDown();
  }
  // With an info this creates a weapon and binds its handle; with null it creates a plain item
  // that no lookup answers for. Entries join at the end of the ring, so the order of calls is the
  // ring's order. The entry keeps the object's handle, not a pointer.
  inventory_entry* carry(const weapon_info_record* info, uint32_t key = 0) {
    inventory_entry* entry = inventory_entry_alloc();
    object* weapon = info ? create("weapon", {}, z_) : create("item", {}, z_);
    EXPECT_NE(weapon, nullptr);
    entry->held = weapon->handle;
    entry->key = key;
    if (info) g_bound.push_back({weapon->handle, info});
    inventory_ring_append(&h_.inventory, entry);
    return entry;
  }
  world_zone* z_ = nullptr;
  npc h_;
};

TEST_F(inventory_ring, searches_find_weapons_by_class_info_and_ammo_type) {
  // The searches below tell the fields apart: the first number is matched by the info search (5
  // finds the machete), the second by the class search (9 finds the grenade), and the third is the
  // ammo type.
  const weapon_info_record grenade{4, 9, AMMO_THROWN}, machete{5, 2, AMMO_MELEE}, rifle{6, 1, AMMO_BULLET};
  inventory_entry* grenade_entry = carry(&grenade, 11);
  // A thrown weapon counts as best only when the flag allows it, so with false a lone grenade
  // gives nothing.
  EXPECT_EQ(human_inventory_find_best_weapon(&h_, false), nullptr);
  EXPECT_EQ(human_inventory_find_best_weapon(&h_, true), grenade_entry);
  inventory_entry* plain = carry(nullptr, 12);
  inventory_entry* machete_entry = carry(&machete);
  EXPECT_EQ(human_inventory_find_best_weapon(&h_, false), machete_entry);
  inventory_entry* rifle_entry = carry(&rifle);
  // The rifle wins although the machete comes earlier in the ring: the kind of weapon decides
  // before the order does.
  EXPECT_EQ(human_inventory_find_best_weapon(&h_, false), rifle_entry);
  EXPECT_EQ(human_inventory_find_firearm(&h_), rifle_entry);
  EXPECT_EQ(human_inventory_find_melee(&h_), machete_entry);
  EXPECT_EQ(human_inventory_find_weapon_class(&h_, 9), grenade_entry);
  EXPECT_EQ(human_inventory_find_weapon_class(&h_, 3), nullptr);
  EXPECT_EQ(human_inventory_find_weapon_info(&h_, 5), machete_entry);
  // No info matches -1, not even for the plain item, which has no info at all.
  EXPECT_EQ(human_inventory_find_weapon_info(&h_, -1), nullptr);
  EXPECT_EQ(human_inventory_find_item(&h_, 12), plain);
  EXPECT_EQ(human_inventory_find_object(&h_, rifle_entry->held), rifle_entry);
  EXPECT_EQ(human_inventory_find_object(nullptr, rifle_entry->held), nullptr);
  // A weapon that is not valid yet does not count.
  object_from_handle(rifle_entry->held)->flags_b |= OBJECT_B_NOT_VALID;
  EXPECT_EQ(human_inventory_find_firearm(&h_), nullptr);
  // The complement is computed as an int, so it is cast back to the flag byte; the other bits stay
  // as they are.
  object_from_handle(rifle_entry->held)->flags_b &= static_cast<uint8_t>(~OBJECT_B_NOT_VALID);
}

TEST_F(inventory_ring, without_the_weapons_look_up_no_entry_holds_a_weapon) {
  const weapon_info_record rifle{6, 1, AMMO_BULLET};
  inventory_entry* rifle_entry = carry(&rifle, 12);
  // Without a lookup the rifle's info cannot be learned, so every search by weapon fails, while
  // the key is stored in the entry itself.
  weapon_info_lookup_install(nullptr);
  EXPECT_EQ(human_inventory_find_firearm(&h_), nullptr);
  EXPECT_EQ(human_inventory_find_weapon_info(&h_, 6), nullptr);
  EXPECT_EQ(human_inventory_find_item(&h_, 12), rifle_entry) << "an item is found by its key all the same";
  ASSERT_TRUE(world_wiring_install_hooks());
  // Installing the hooks again is enough for the rifle to be found; the test does not install a
  // lookup of its own here.
  EXPECT_EQ(human_inventory_find_firearm(&h_), rifle_entry);
}

}  // namespace
