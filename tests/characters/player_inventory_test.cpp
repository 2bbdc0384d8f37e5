// The player's weapon rules over the equipment fixture's stand-in weapons: which record a pick-up
// replaces, selecting inside a vehicle, the switched-off automatic switch, and the saved inventory:
// its round trip, the default rounds, damaged bodies and the snapshot's limit.
#include "characters/player_inventory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/cfile.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "tests/characters/equipment_fixture.h"

namespace {

// These are row numbers in the fixture's weapon table, while the tests look the same weapons up by
// name (rifle, pistol, shotgun, rpg, sledgehammer). Both must keep agreeing.
constexpr int RIFLE = 0, PISTOL = 1, SHOTGUN = 2, RPG = 3, HAMMER = 4;

class player_inventory_test : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    player_inventory_hooks_reset();
    activity_services_reset();
    interface_services_reset();
    human_weapon_services_reset();
    // Every object may be picked up as far as this service is concerned, so a refusal in a test
    // comes from the inventory's own rules.
    human_weapon_services_get().pickup_allowed = [](object*) { return true; };
    // The result points into the fixture's own item table. A name without a match gives null,
    // which the unknown hammer and the unknown saved item rely on. Unnamed items are skipped
    // because strcmp may not be given a null.
    player_inventory_hooks_get().item_by_name = [](const char* name) -> const inventory_item_info* {
      for (const inventory_item_info& item : g_fakes->items)
        if (item.name && std::strcmp(item.name, name) == 0) return &item;
      return nullptr;
    };
    p_ = make_player();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use p_ without
    // checking it.
    ASSERT_NE(p_, nullptr);
    local_player_set_handle(p_->handle);
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    player_inventory_hooks_reset();
    activity_services_reset();
    interface_services_reset();
    human_weapon_services_reset();
    equipment_test::TearDown();
  }

  // Rifle, pistol, shotgun in slots 0..2 and the hammer in slot 3.
  void fill_four() {
    // A failed ASSERT in here returns from this helper only; the calling test carries on.
    ASSERT_NE(give(p_, RIFLE, 30, 0), nullptr);
    ASSERT_NE(give(p_, PISTOL, 12, 1), nullptr);
    ASSERT_NE(give(p_, SHOTGUN, 8, 2), nullptr);
    ASSERT_NE(give(p_, HAMMER, 0, 3), nullptr);
  }
  // The function returns a value, so it cannot use ASSERT, and it reports a failed creation with
  // EXPECT and an empty handle instead.
  object_handle lying_weapon(int row) {
    object* obj = make_object("weapon", fakes_.origin);
    EXPECT_NE(obj, nullptr);
    if (!obj) return OBJECT_HANDLE_NONE;
    fakes_.weapons[obj->handle].row = row;
    fakes_.weapons[obj->handle].loaded = 1;
    return obj->handle;
  }
  std::vector<uint8_t> saved() {
    // The buffer is larger than needed. The write position, read before the file is closed, gives
    // the real length, and trimming to it lets two saves be compared byte for byte.
    std::vector<uint8_t> bytes(1 << 14);
    cfile* f = cf_open_memory(bytes.data(), bytes.size(), "wb");
    EXPECT_TRUE(player_inventory_save(p_, f));
    bytes.resize(static_cast<size_t>(cf_tell(f)));
    cf_close(f);
    return bytes;
  }
  bool load(std::vector<uint8_t> bytes, bool keep) {
    cfile* f = cf_open_memory(bytes.data(), bytes.size(), "rb");
    const bool ok = player_inventory_load(p_, f, keep);
    cf_close(f);
    return ok;
  }

  player* p_ = nullptr;
};

TEST_F(player_inventory_test, a_pick_up_with_four_slots_used_replaces_the_equipped_or_else_the_previous_weapon) {
  fill_four();
  inventory_entry* rifle = inventory_find_by_name("rifle", p_);
  inventory_entry* hammer = inventory_find_by_name("sledgehammer", p_);
  // The replacement rule matters only when no slot is free, so this is checked before asking which
  // entry goes.
  ASSERT_FALSE(inventory_has_free_slot(p_));
  // The equipped rifle is swappable: it is what the pick-up replaces.
  human_set_equipped_entry(p_, rifle);
  EXPECT_EQ(inventory_find_replaced_entry(p_), rifle);
  ASSERT_TRUE(player_pick_up_weapon(p_, rifle->slot, lying_weapon(RPG)));
  EXPECT_EQ(inventory_find_by_name("rifle", p_), nullptr);
  ASSERT_NE(inventory_find_by_name("rpg", p_), nullptr);
  EXPECT_TRUE(timestamp_valid(p_->pick_up_timer));
  // With the hammer (slot 3) equipped, the previous weapon goes instead.
  inventory_entry* pistol = inventory_find_by_name("pistol", p_);
  human_set_equipped_entry(p_, hammer);
  // The hammer in hand may not be swapped out, so the choice falls back to this field.
  p_->previous_inventory_entry = pistol;
  EXPECT_FALSE(inventory_entry_is_swappable(hammer));
  EXPECT_EQ(inventory_find_replaced_entry(p_), pistol);
  // The rifle was replaced by the rpg above, so it is no longer carried and may be taken again;
  // the pistol is still in its slot.
  EXPECT_TRUE(player_can_pick_up(p_, object_from_handle(lying_weapon(RIFLE))));
  EXPECT_FALSE(player_can_pick_up(p_, object_from_handle(lying_weapon(PISTOL)))) << "a weapon already carried";
  ASSERT_TRUE(player_pick_up_weapon(p_, pistol->slot, lying_weapon(RIFLE)));
  EXPECT_EQ(inventory_find_by_name("pistol", p_), nullptr);
  EXPECT_NE(inventory_find_by_name("sledgehammer", p_), nullptr) << "the melee slot stays";
  // Each pick-up took one weapon out and put one in, leaving rpg, rifle, shotgun and hammer.
  EXPECT_EQ(inventory_count(p_), 4);
}

// A bought hammer takes the melee slot: the old hammer leaves it, and the new one comes to hand
// when the old one was in hand; an unknown hammer leaves the inventory as it was.
TEST_F(player_inventory_test, a_bought_hammer_takes_the_melee_slot_and_the_hand_of_the_old_one) {
  // The shotgun's row is turned into a second hammer, so this test must not use SHOTGUN as a
  // shotgun.
  define_row(SHOTGUN, "golden_hammer", PLAYER_WEAPON_CLASS_MELEE_SLEDGEHAMMER, WEAPON_ROW_AMMO_MELEE, 0);
  inventory_entry* rifle = give(p_, RIFLE, 30, 0);
  inventory_entry* hammer = give(p_, HAMMER, 0, PLAYER_MELEE_SLOT);
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(hammer, nullptr);
  human_set_equipped_entry(p_, hammer);
  EXPECT_FALSE(player_replace_hammer(p_, "diamond_hammer"));
  // The same record is still there, so the new name is looked up before the old hammer is given
  // up.
  EXPECT_EQ(inventory_find_by_name("sledgehammer", p_), hammer) << "an unknown hammer keeps the old one";
  ASSERT_TRUE(player_replace_hammer(p_, "golden_hammer"));
  EXPECT_EQ(inventory_find_by_name("sledgehammer", p_), nullptr);
  inventory_entry* golden = inventory_find_by_name("golden_hammer", p_);
  ASSERT_NE(golden, nullptr);
  EXPECT_EQ(golden->slot, PLAYER_MELEE_SLOT);
  EXPECT_EQ(p_->next_inventory_entry, golden) << "the hammer in hand gives way to the new one";
  // With the rifle in hand the new hammer only takes the slot.
  human_set_equipped_entry(p_, rifle);
  // The first replacement left the golden hammer pending here. Clearing it makes the last check
  // depend on this replacement alone.
  p_->next_inventory_entry = nullptr;
  ASSERT_TRUE(player_replace_hammer(p_, "sledgehammer"));
  EXPECT_EQ(inventory_find_by_name("golden_hammer", p_), nullptr);
  EXPECT_NE(inventory_find_by_name("sledgehammer", p_), nullptr);
  EXPECT_NE(p_->next_inventory_entry, inventory_find_by_name("sledgehammer", p_));
  EXPECT_EQ(inventory_count(p_), 2);
}

TEST_F(player_inventory_test, selecting_in_a_vehicle_shifts_the_history_and_the_automatic_switch_never_switches) {
  fill_four();
  inventory_entry* rifle = inventory_find_by_name("rifle", p_);
  inventory_entry* pistol = inventory_find_by_name("pistol", p_);
  inventory_entry* shotgun = inventory_find_by_name("shotgun", p_);
  human_set_equipped_entry(p_, rifle);
  p_->next_inventory_entry = nullptr;
  p_->previous_inventory_entry = pistol;
  // A handle other than OBJECT_HANDLE_NONE is enough to count as being in a vehicle; no vehicle
  // object is created.
  p_->vehicle_handle = 0x4242;
  ASSERT_TRUE(player_select_weapon(p_, shotgun));
  EXPECT_EQ(p_->equipped_entry, rifle);
  EXPECT_EQ(p_->next_inventory_entry, nullptr) << "no switch starts in a vehicle";
  // The selection goes into the history instead of the hands: the pistol moves one place back and
  // the shotgun takes its place, while the rifle stays equipped.
  EXPECT_EQ(p_->previous_inventory_entry, shotgun);
  EXPECT_EQ(p_->previous_inventory_entry_2, pistol);
  p_->vehicle_handle = OBJECT_HANDLE_NONE;
  // An empty equipped weapon is the plainest reason to switch, and the vehicle was left first, so
  // neither explains the refusal.
  fakes_.weapons[rifle->held].loaded = fakes_.weapons[rifle->held].reserve = 0;
  EXPECT_FALSE(player_auto_switch_weapon(p_));
  EXPECT_EQ(p_->equipped_entry, rifle);
  p_->movement_state = PLAYER_ACTION_STATE_LOCKED;
  EXPECT_FALSE(player_select_weapon(p_, pistol));
}

TEST_F(player_inventory_test, after_a_landing_empty_hands_take_up_the_previous_weapon_and_held_ones_keep_theirs) {
  fill_four();
  inventory_entry* rifle = inventory_find_by_name("rifle", p_);
  inventory_entry* pistol = inventory_find_by_name("pistol", p_);
  // Only hands that are empty and not holstered bring the previous weapon back; either of the
  // other two states leaves nothing pending.
  const struct {
    const char* name;
    bool holding, holstered;
    inventory_entry* pending;  // after the re-selection
  } cases[] = {{"empty hands", false, false, pistol},
               {"a weapon in the hands", true, false, nullptr},
               {"holstered weapons", false, true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    human_set_equipped_entry(p_, c.holding ? rifle : nullptr);
    p_->next_inventory_entry = nullptr;
    p_->previous_inventory_entry = pistol;
    p_->player_flags = c.holstered ? PLAYER_F_WEAPONS_HOLSTERED : 0u;
    player_select_pending_weapon(p_);
    EXPECT_EQ(p_->next_inventory_entry, c.pending);
  }
  p_->player_flags = 0;
}

TEST_F(player_inventory_test, the_saved_inventory_round_trips_and_a_load_raises_rounds_unless_kept) {
  fill_four();
  player_inventory_hooks_get().default_rounds = [](const weapon_info*) { return 40; };
  // The rifle holds 30 loaded and 50 in reserve, above the default of 40, while the pistol's 12
  // are below it. So one load shows both sides of the rule.
  fakes_.weapons[inventory_find_by_name("rifle", p_)->held].reserve = 50;  // 80 rounds in all
  const std::vector<uint8_t> first = saved();
  // count, then per record slot, name (u16 length), ammunition, rounds.
  ASSERT_GE(first.size(), 4u + 14u);
  int32_t count = 0;
  std::memcpy(&count, first.data(), 4);
  EXPECT_EQ(count, 4);
  ASSERT_TRUE(load(first, true));
  EXPECT_EQ(saved(), first) << "saved again byte for byte";
  ASSERT_TRUE(load(first, false));
  const fake_weapon& pistol = fakes_.weapons[inventory_find_by_name("pistol", p_)->held];
  EXPECT_EQ(pistol.loaded + pistol.reserve, 40) << "12 rounds raised to the default";
  const fake_weapon& rifle = fakes_.weapons[inventory_find_by_name("rifle", p_)->held];
  EXPECT_EQ(rifle.loaded + rifle.reserve, 80) << "more than the default stays";
}

TEST_F(player_inventory_test, a_damaged_body_is_refused_with_a_message_and_leaves_the_inventory_empty) {
  fill_four();
  const std::vector<uint8_t> good = saved();
  // The lambda overwrites bytes in a copy of the good body and keeps its length. The count is at
  // offset 0, the first record's slot at 4, its name length at 8 and its name at 10, lowest byte
  // first, so {200, 0} is a length of 200.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
    return out;
  };
  std::vector<uint8_t> cut = good;
  // Only the last record loses its end. The ones before it are whole, yet the inventory must still
  // come out empty, so a partly read body leaves nothing behind.
  cut.resize(good.size() - 3);
  const struct {
    const char* what;
    std::vector<uint8_t> body;
    const char* message;
  } cases[] = {
      {"a count beyond the bytes", with(0, {200, 0, 0, 0}), "records"},
      {"a negative count", with(0, {0xff, 0xff, 0xff, 0xff}), "records"},
      {"a name too long", with(8, {200, 0}), "item name"},
      {"an unknown name", with(10, {'x'}), "unknown item"},
      {"a slot out of range", with(4, {9, 0, 0, 0}), "slot"},
      {"a record cut short", cut, "short"},
  };
  for (const auto& c : cases) {
    // A refused load empties the inventory, so it is filled again for each row; otherwise the
    // final count of 0 would prove nothing.
    fill_four();
    // The old text is cleared so that the match can come only from this row's message.
    msg_clear();
    EXPECT_FALSE(load(c.body, false)) << c.what;
    EXPECT_NE(std::strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
    EXPECT_EQ(inventory_count(p_), 0) << c.what;
  }
}

TEST_F(player_inventory_test, the_snapshot_is_copied_while_the_inventory_is_aside_and_refuses_a_damaged_one) {
  fill_four();
  ASSERT_TRUE(player_inventory_take_snapshot(p_));
  const std::vector<uint8_t> before = saved();
  // With the live inventory emptied, the bytes saved next can come only from the snapshot.
  inventory_clear(p_, false, false);
  activity_services_get().inventory_aside = [] { return true; };
  EXPECT_EQ(saved(), before) << "the snapshot is written in place of the empty inventory";
  // A damaged snapshot is refused, not written.
  p_->inventory_snapshot[0] = 0x7f;
  std::vector<uint8_t> bytes(64);
  cfile* f = cf_open_memory(bytes.data(), bytes.size(), "wb");
  EXPECT_FALSE(player_inventory_save(p_, f));
  // The position is still 0, so the snapshot is checked before a single byte is written.
  EXPECT_EQ(cf_tell(f), 0);
  cf_close(f);
}

}  // namespace
