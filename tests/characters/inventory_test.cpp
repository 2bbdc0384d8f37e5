// The weapon inventory: adding by row and picking up, the player's slots, using up counts,
// removing entries, repairing the selection pointers and the multiplayer client's rules.
#include "characters/inventory.h"

#include <gtest/gtest.h>

#include "characters/player.h"
#include "tests/characters/equipment_fixture.h"

namespace {

using inventory = equipment_test;

TEST_F(inventory, adding_rows_follows_the_held_row_the_slots_and_the_ammunition_type) {
  struct add_case {
    const char* what;
    bool as_player;
    int held_rows;          // rows 0.. already held (rows 0-3 fill a player's slots)
    int row;                // the row added
    int32_t ammo;           // ammunition passed
    int32_t default_count;  // the row's Default_Count
    bool gives_entry;
    int32_t slot;     // the entry's slot
    int32_t reserve;  // the entry weapon's reserve after the add
  };
  // In the first case the held weapon has 10 loaded and 20 in reserve, so ammunition 0 with a
  // count of 2 adds 2 x 30 and the reserve becomes 80. In the second the 7 rounds given are added
  // once, without the count. In the last, 45 rounds fill a magazine of 30 and leave 15.
  const add_case cases[] = {
      {"a held row with ammo 0 gives count x (loaded + reserve)", false, 1, 0, 0, 2, true, 0, 20 + 2 * 30},
      {"a held row with ammo given takes that ammo", false, 1, 0, 7, 2, true, 0, 20 + 7},
      {"a fifth weapon of a player is refused", true, 4, 4, -1, 1, false, -1, 0},
      {"a non-inventory row of a full player is added without a slot", true, 4, 5, -1, 1, true, -1, 0},
      {"a non-player is not limited by slots", false, 4, 4, -1, 1, true, -1, 0},
      {"a new weapon fills the magazine and the rest goes to the reserve", false, 0, 0, 45, 1, true, 0, 15},
  };
  for (const add_case& c : cases) {
    SCOPED_TRACE(c.what);
    human* h = c.as_player ? static_cast<human*>(make_player()) : make_npc();
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < c.held_rows; ++i) ASSERT_NE(give(h, i, 30), nullptr) << i;
    // The ring's head is the row 0 weapon. Its rounds are overwritten so that the sums in the
    // table don't depend on how give split its 30.
    if (c.held_rows > 0) {
      weapon_of(h->inventory).loaded = 10;
      weapon_of(h->inventory).reserve = 20;
    }
    // The row is shared by all the cases, so its count is put back to 1 at the end of each pass.
    fakes_.items[c.row].default_count = c.default_count;
    const int before = inventory_count(h);
    inventory_entry* e = inventory_add_weapon(h, &fakes_.items[c.row], 0, c.ammo, -1, false, false, false);
    ASSERT_EQ(e != nullptr, c.gives_entry);
    if (e) {
      EXPECT_EQ(e->slot, c.slot);
      EXPECT_EQ(weapon_of(e).reserve, c.reserve);
    } else {
      EXPECT_EQ(inventory_count(h), before) << "the inventory stays as it was";
    }
    inventory_clear(h, false, false);
    fakes_.items[c.row].default_count = 1;
  }
}

TEST_F(inventory, a_melee_weapon_added_again_comes_back_unchanged) {
  human* h = make_npc();
  inventory_entry* hammer = give(h, 4, 0);
  ASSERT_NE(hammer, nullptr);
  // The same entry comes back and the 50 rounds offered are not stored, neither in the magazine
  // nor in the reserve.
  EXPECT_EQ(inventory_add_weapon(h, &fakes_.items[4], 3, 50, -1, false, false, false), hammer);
  EXPECT_EQ(weapon_of(hammer).reserve, 0);
  EXPECT_EQ(weapon_of(hammer).loaded, 0);
  EXPECT_EQ(inventory_count(h), 1);
}

TEST_F(inventory, a_failed_add_leaves_the_inventory_and_the_pool_as_they_were) {
  human* h = make_npc();
  // One successful add comes first, so the checks below compare against an inventory that isn't
  // empty.
  ASSERT_NE(give(h, 0, 10), nullptr);
  const int used = inventory_entries_used();
  EXPECT_EQ(give(h, 7), nullptr) << "an item row that names no weapon";
  fakes_.fail_weapons = true;
  EXPECT_EQ(give(h, 1), nullptr) << "the weapon cannot be made";
  // The switch goes back before the pool is exhausted, so that the last refusal comes from the
  // pool and not from the weapon.
  fakes_.fail_weapons = false;
  EXPECT_EQ(inventory_entries_used(), used);
  EXPECT_EQ(inventory_count(h), 1);
  // An exhausted pool.
  inventory_entry* taken[INVENTORY_ENTRIES];
  // Allocation returns null once the pool is empty, which ends the loop. The array has room for
  // the whole pool, and n counts only the records taken here.
  int n = 0;
  while (inventory_entry* e = inventory_entry_alloc()) taken[n++] = e;
  EXPECT_EQ(give(h, 1), nullptr);
  EXPECT_EQ(inventory_count(h), 1);
  // Only the records taken by the loop are returned. The human's own entry still belongs to its
  // inventory.
  for (int i = 0; i < n; ++i) inventory_entry_free(taken[i]);
}

TEST_F(inventory, using_up_the_equipped_pending_entry_equips_the_previous_and_shifts_the_history) {
  player* p = make_player();
  inventory_entry* a = give(p, 0, 10);
  inventory_entry* b = give(p, 1, 10);
  inventory_entry* c = give(p, 2, 10);
  inventory_entry* d = give(p, 3, 10);
  human_set_equipped_entry(p, a);
  p->next_inventory_entry = a;
  p->previous_inventory_entry = b;
  p->previous_inventory_entry_2 = c;
  // The first use takes the count from 2 to 1 and returns false. The second uses the entry up,
  // removes it and returns true.
  a->count = 2;
  EXPECT_FALSE(inventory_use_ammo(p, a, 1)) << "a count of 1 stays";
  EXPECT_TRUE(inventory_use_ammo(p, a, 1));
  // The first previous entry, b, becomes both equipped and pending. It leaves the history, so c
  // moves up and the second place is empty.
  EXPECT_EQ(p->equipped_entry, b);
  EXPECT_EQ(p->next_inventory_entry, b);
  EXPECT_EQ(p->previous_inventory_entry, c);
  EXPECT_EQ(p->previous_inventory_entry_2, nullptr);
  EXPECT_EQ(inventory_count(p), 3);
  EXPECT_EQ(p->inventory, b) << "the head moved on";
  EXPECT_EQ(inventory_find_by_info(p, &fakes_.items[3]), d);
}

TEST_F(inventory, a_used_up_carried_object_is_let_go_and_fades_but_stays_in_the_world) {
  human* h = make_npc();
  inventory_entry* crate = give(h, 5);
  ASSERT_NE(crate, nullptr);
  // The handle is copied now because the entry is gone from the inventory after the call, while
  // the object has to be looked up again.
  const object_handle object = crate->held;
  EXPECT_TRUE(inventory_use_ammo(h, crate, 1));
  EXPECT_EQ(h->inventory, nullptr);
  ASSERT_NE(object_from_handle(object), nullptr);
  EXPECT_FALSE(object_from_handle(object)->is_being_destroyed()) << "the object is not destroyed";
  EXPECT_FLOAT_EQ(fakes_.weapons[object].fade, 1.0f);
}

TEST_F(inventory, removing_the_weapons_keeps_a_players_slot_3_entry) {
  player* p = make_player();
  for (int i = 0; i < 4; ++i) ASSERT_NE(give(p, i, 5), nullptr);
  inventory_entry* kept = inventory_find_by_info(p, &fakes_.items[3]);
  ASSERT_EQ(kept->slot, 3);
  // Copied before the removal, since the head's entry doesn't survive it and the weapon is checked
  // afterwards.
  const object_handle other = p->inventory->held;
  inventory_remove_weapons(p);
  EXPECT_EQ(inventory_count(p), 1);
  EXPECT_EQ(p->inventory, kept);
  EXPECT_TRUE(object_from_handle(other)->is_being_destroyed()) << "a removed entry's weapon is destroyed";
  // The same four rows on a non-player show that the exception for slot 3 belongs to players only.
  human* n = make_npc();
  for (int i = 0; i < 4; ++i) ASSERT_NE(give(n, i, 5), nullptr);
  inventory_remove_weapons(n);
  EXPECT_EQ(inventory_count(n), 0) << "a non-player keeps nothing";
}

TEST_F(inventory, picking_up_the_weapon_already_held_changes_nothing) {
  human* h = make_npc();
  inventory_entry* e = give(h, 0, 40);
  ASSERT_NE(e, nullptr);
  // A copy by value, so the rounds can be compared after the call. Treating the weapon as another
  // copy of its row would add its own rounds to it.
  const fake_weapon before = weapon_of(e);
  EXPECT_EQ(inventory_pickup_item(object_from_handle(e->held), h), e);
  EXPECT_EQ(weapon_of(e).loaded, before.loaded);
  EXPECT_EQ(weapon_of(e).reserve, before.reserve);
  EXPECT_EQ(inventory_count(h), 1);
}

TEST_F(inventory, picking_up_another_copy_moves_its_rounds_and_a_new_row_takes_the_object) {
  human* h = make_npc();
  inventory_entry* e = give(h, 0, 40);
  human* other = make_npc();
  inventory_entry* dropped = give(other, 0, 25);
  inventory_entry* shotgun = give(other, 2, 5);
  object* copy = object_from_handle(dropped->held);
  EXPECT_EQ(inventory_pickup_item(copy, h), e);
  // The 40 rounds given became 30 loaded and 10 in reserve. The other copy's 25 all go to the
  // reserve, which makes 35, and the copy is left empty so no round exists twice.
  EXPECT_EQ(weapon_of(e).reserve, 10 + 25);
  EXPECT_EQ(fakes_.weapons[copy->handle].loaded + fakes_.weapons[copy->handle].reserve, 0);
  // The human has no shotgun yet, so the object itself changes hands: the new entry holds the same
  // handle and the owner becomes the new human.
  const object_handle taken = shotgun->held;
  inventory_entry* picked = inventory_pickup_item(object_from_handle(taken), h);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->held, taken);
  EXPECT_EQ(fakes_.weapons[taken].owner, h->handle);
  EXPECT_EQ(inventory_count(h), 2);
}

TEST_F(inventory, a_stale_equipped_pointer_is_repaired_by_equipping_the_rings_head) {
  player* p = make_player();
  inventory_entry* a = give(p, 0, 10);
  inventory_entry* b = give(p, 1, 10);
  human_set_equipped_entry(p, a);
  // The record went back to the pool behind the human's back.
  inventory_ring_remove(&p->inventory, a);
  inventory_entry_free(a);
  // A freed record has no info, and that is how a stale pointer can be told. Reading it through
  // equipped_entry works because the record lives on in the pool.
  ASSERT_EQ(p->equipped_entry->info, nullptr);
  human_select_inventory_entry(p, b);
  EXPECT_EQ(p->equipped_entry, b) << "the ring's head";
}

TEST_F(inventory, validation_forgets_vanished_weapons_and_repairs_the_pointers) {
  player* p = make_player();
  inventory_entry* a = give(p, 0, 10);
  inventory_entry* b = give(p, 1, 10);
  inventory_entry* c = give(p, 2, 10);
  human_set_equipped_entry(p, a);
  p->next_inventory_entry = a;
  p->previous_inventory_entry = b;
  p->previous_inventory_entry_2 = c;
  // Only the weapon objects are destroyed. Their entries stay in the ring and still name them
  // until validation runs.
  object_destroy(object_from_handle(a->held), &world_main(), false);
  object_destroy(object_from_handle(c->held), &world_main(), false);
  inventory_validate_entries(p);
  // Of the four pointers, those to a and c have lost their weapons: the second previous and the
  // pending one become null, and the equipped one moves to b. The first previous entry was sound
  // and keeps its value, so b is now both equipped and previous.
  EXPECT_EQ(p->previous_inventory_entry_2, nullptr);
  EXPECT_EQ(p->previous_inventory_entry, b);
  EXPECT_EQ(p->next_inventory_entry, nullptr);
  EXPECT_EQ(p->equipped_entry, b) << "the previous entry is equipped in place of the vanished one";
  EXPECT_EQ(a->held, OBJECT_HANDLE_NONE);
  EXPECT_EQ(inventory_count(p), 3) << "the entries stay";
}

TEST_F(inventory, a_multiplayer_client_uses_up_nothing_and_removes_only_when_allowed) {
  human* h = make_npc();
  inventory_entry* e = give(h, 0, 10);
  // A network mode that is on together with host 0 makes this machine a client.
  g_multi_match.network_mode = 1;
  g_multi_match.host = 0;
  e->count = 1;
  EXPECT_FALSE(inventory_use_ammo(h, e, 5));
  EXPECT_EQ(e->count, 1);
  // The third argument decides for a client: with false the entry stays, with true the call below
  // removes it. inventory_clear with false is held back in the same way.
  inventory_remove_entry(h, e, false, false);
  EXPECT_EQ(inventory_count(h), 1);
  inventory_clear(h, false, false);
  EXPECT_EQ(inventory_count(h), 1);
  inventory_remove_entry(h, e, true, false);
  EXPECT_EQ(inventory_count(h), 0);
  // The match state is global, so it goes back to its defaults or the tests that follow would run
  // as a client.
  g_multi_match = multi_match_state{};
}

TEST_F(inventory, selecting_rotates_the_history_and_putting_away_clears_the_pending_entry) {
  player* p = make_player();
  inventory_entry* a = give(p, 0, 10);
  inventory_entry* b = give(p, 1, 10);
  inventory_entry* c = give(p, 2, 10);
  // Giving the entries has already filled a player's history, so it is emptied to start the
  // rotation from a known state.
  p->previous_inventory_entry = p->previous_inventory_entry_2 = nullptr;
  human_set_equipped_entry(p, a);
  p->next_inventory_entry = a;
  human_select_inventory_entry(p, b);
  EXPECT_EQ(p->next_inventory_entry, b);
  EXPECT_EQ(p->previous_inventory_entry, a);
  // Selecting changes only the pending entry and the history. The equipped entry has to be set by
  // hand before the next selection, or b wouldn't be the one that enters the history.
  human_set_equipped_entry(p, b);
  human_select_inventory_entry(p, c);
  EXPECT_EQ(p->previous_inventory_entry, b);
  EXPECT_EQ(p->previous_inventory_entry_2, a);
  human_select_inventory_entry(p, c);
  EXPECT_EQ(p->previous_inventory_entry, b) << "selecting the pending entry again changes nothing";
  // The equipped entry b enters the history, not the pending c, and the old previous entry moves
  // to second place. That was b too, so both places hold it and a drops out.
  human_put_away_weapon(p);
  EXPECT_EQ(p->next_inventory_entry, nullptr);
  EXPECT_EQ(p->previous_inventory_entry, b);
  EXPECT_EQ(p->previous_inventory_entry_2, b);
}

TEST_F(inventory, a_players_ring_fills_the_empty_history_as_it_grows) {
  player* p = make_player();
  inventory_entry* a = give(p, 0, 10);
  // The first entry leaves the history empty. The second fills the first place and the third the
  // second.
  EXPECT_EQ(p->previous_inventory_entry, nullptr);
  inventory_entry* b = give(p, 1, 10);
  EXPECT_EQ(p->previous_inventory_entry, b);
  inventory_entry* c = give(p, 2, 10);
  EXPECT_EQ(p->previous_inventory_entry_2, c);
  // Slots 0 to 2 are taken by the three weapons, so 3 is the lowest one free.
  EXPECT_EQ(inventory_first_free_slot(p), 3);
  EXPECT_EQ(inventory_find_by_name("PISTOL", p), b) << "names compare in any case";
  EXPECT_EQ(inventory_find_by_weapon_class(p, 0), a);
  EXPECT_EQ(inventory_find_by_weapon_class(nullptr, 0), nullptr);
  EXPECT_TRUE(human_has_usable_weapon(p));
}

}  // namespace

namespace {

// Names the one object that the hook in the test below reports as respawning. Until it is set, no
// pick-up counts as such.
object_handle g_respawning = OBJECT_HANDLE_NONE;

// A player's weapons travel with the player: those it is given or takes stay out of their zone's
// state, a non-player's do not. A respawning pick-up is not taken: it keeps its place, its rounds
// and its zone, and a fresh weapon of its row is added (or the held one gains the rounds).
TEST_F(inventory, a_players_weapons_stay_out_of_the_zone_state_and_a_respawning_pick_up_stays) {
  // Looks the object up by handle and reads its flag without a null check, so it must be given a
  // live object.
  const auto unsaved = [](object_handle handle) {
    return object_from_handle(handle)->has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE);
  };
  player* p = make_player();
  human* npc = make_npc();
  inventory_entry* mine = give(p, 0, 10);
  EXPECT_TRUE(unsaved(mine->held));
  // The same row given to a non-player is the counterpart: its weapon stays part of the zone's
  // state.
  EXPECT_FALSE(unsaved(give(npc, 0, 10)->held));

  human* ground = make_npc();  // holds the pick-ups lying about
  inventory_entry* taken = give(ground, 1, 12);
  // An ordinary pick-up. The entry keeps the same object, which gains the flag as it changes
  // hands.
  ASSERT_EQ(inventory_pickup_item(object_from_handle(taken->held), p)->held, taken->held);
  EXPECT_TRUE(unsaved(taken->held)) << "taken into the player's inventory";

  equipment_services_get().item_respawns = [](object* obj) { return obj && obj->handle == g_respawning; };
  inventory_entry* shotgun = give(ground, 2, 5);
  // Marks the shotgun before it is picked up. The player has no shotgun, so this covers the case
  // where a fresh weapon is added.
  g_respawning = shotgun->held;
  inventory_entry* fresh = inventory_pickup_item(object_from_handle(shotgun->held), p);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->held, shotgun->held) << "a fresh weapon of the row";
  EXPECT_TRUE(unsaved(fresh->held));
  EXPECT_FALSE(unsaved(shotgun->held)) << "the pick-up stays in its zone";
  EXPECT_EQ(fakes_.weapons[shotgun->held].owner, ground->handle);

  inventory_entry* rifle = give(ground, 0, 25);
  // The mark moves to the rifle. The player already holds that row, so this time no weapon is made
  // and the held rifle gains the rounds.
  g_respawning = rifle->held;
  const int32_t before = weapon_of(mine).reserve;
  EXPECT_EQ(inventory_pickup_item(object_from_handle(rifle->held), p), mine);
  EXPECT_EQ(weapon_of(mine).reserve, before + 25);
  // Unlike an ordinary copy, which is emptied, the pick-up still has its 25 rounds although the
  // player's reserve grew by the same 25.
  EXPECT_EQ(weapon_of(rifle).loaded + weapon_of(rifle).reserve, 25) << "a respawning pick-up keeps its rounds";
  EXPECT_FALSE(unsaved(rifle->held));
  // The handle is global and belongs to an object of this test, so it is cleared at the end.
  g_respawning = OBJECT_HANDLE_NONE;
}

}  // namespace
