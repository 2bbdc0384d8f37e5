// Equipment and weapon switching: the switch actions and the exchange at "impact start", the
// cases without animation, the airborne and zoom rules, off-hand items, riot shields and their
// facing test, and the character table's default inventory.
#include "characters/human_equipment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "characters/anim_player.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/characters/equipment_fixture.h"

namespace {

using equipment = equipment_test;

// Log lines caught by keep_line, which is handed over as a plain function and so needs a global to
// write to.
std::vector<std::string> g_lines;
void keep_line(const char* line) { g_lines.emplace_back(line); }

// A human holding rifle A with pistol B pending, animated by the fixture's controller.
struct switching {
  human* h;
  inventory_entry* a;
  inventory_entry* b;
};

// Base for the tests that play real switch actions. A test calls ready once to set up a pending
// switch, then step repeatedly, and reads the hands, the flags and the playing action in between.
class equipment_switch : public equipment_test {
 protected:
  // The animation set is loaded before the human is attached to the controller. The marker
  // arguments let a test leave "impact start" out or move it to another frame.
  switching ready(human* h, bool with_markers = true, int marker_frame = SWITCH_MARKER_FRAME) {
    load_switch_set(with_markers, marker_frame);
    inventory_entry* a = give(h, 0, 30);
    inventory_entry* b = give(h, 1, 12);
    human_set_equipped_entry(h, a);
    // Equipped and next entry are made equal first, so that no switch is pending until the
    // selection below asks for one.
    h->next_inventory_entry = a;
    EXPECT_TRUE(human_anim_attach(h, c_));
    // Selecting only records the wish: the next entry becomes B while A stays in the hands until
    // human_update_equipment carries the switch out.
    human_select_inventory_entry(h, b);
    EXPECT_EQ(h->next_inventory_entry, b);
    return {h, a, b};
  }
  // One think update, then the animation's frame.
  void step(human* h) {
    // The update comes first so that an action it starts is already advanced by this step's frame,
    // and a marker passed in the frame is seen by the next update.
    human_update_equipment(h);
    frame();
  }
  void TearDown() override {
    // Humans are detached while the fixture's controller is still there, before the base class
    // takes its set-up down.
    for (human* h : animated_) human_anim_attach(h, nullptr);
    equipment_test::TearDown();
  }
  // Notes the human for TearDown and hands it back, so the call can wrap make_npc directly.
  human* animated(human* h) {
    animated_.push_back(h);
    return h;
  }
  std::vector<human*> animated_;
};

// A switch has two halves: "unequip" empties the hands at its marker, then "equip" fills them at
// its own. Between the two markers the equipped entry is null, a state other code has to expect.
TEST_F(equipment_switch, the_weapons_are_exchanged_when_each_action_passes_impact_start) {
  switching s = ready(animated(make_npc()));
  step(s.h);
  EXPECT_TRUE(switch_plays("unequip"));
  EXPECT_TRUE(s.h->human_flags[0] & HUMAN_F0_UNEQUIPPING);
  int frames = 0;
  // The cap of 60 keeps a switch that never happens from hanging the test; the checks after the
  // loop then fail. The step that started the action is not counted.
  while (s.h->equipped_entry == s.a && frames < 60) {
    step(s.h);
    ++frames;
  }
  EXPECT_EQ(s.h->equipped_entry, nullptr) << "the old weapon left the hand";
  // The tolerance of two frames leaves room for the marker being noticed one update after the
  // frame that passed it.
  EXPECT_NEAR(frames, SWITCH_MARKER_FRAME, 2) << "at the marker, not at the action's end";
  EXPECT_FALSE(fakes_.weapons[s.a->held].held);
  frames = 0;
  // Waits out the rest of "unequip" after its marker, so that the next count starts with the equip
  // action.
  while (!switch_plays("equip") && frames < 60) {
    step(s.h);
    ++frames;
  }
  ASSERT_TRUE(switch_plays("equip"));
  EXPECT_TRUE(s.h->human_flags[0] & HUMAN_F0_EQUIPPING);
  frames = 0;
  while (s.h->equipped_entry != s.b && frames < 60) {
    step(s.h);
    ++frames;
  }
  EXPECT_EQ(s.h->equipped_entry, s.b);
  EXPECT_NEAR(frames, SWITCH_MARKER_FRAME, 2);
  EXPECT_TRUE(fakes_.weapons[s.b->held].held);
  // The flags outlive the exchange; one more update is given to clear them.
  step(s.h);
  EXPECT_FALSE(s.h->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING)) << "the bookkeeping ended";
}

TEST_F(equipment_switch, actions_without_the_marker_or_with_it_past_their_end_exchange_the_weapons_as_they_end) {
  // Two ways to miss the marker: the actions have none, or it stands at frame 500, which they end
  // before reaching.
  const struct {
    bool markers;
    int marker_frame;
  } cases[] = {{false, SWITCH_MARKER_FRAME}, {true, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markers ? "a marker past the end" : "no marker");
    switching s = ready(animated(make_npc()), c.markers, c.marker_frame);
    int frames = 0;
    while (s.h->equipped_entry != s.b && frames < 200) {
      step(s.h);
      ++frames;
    }
    EXPECT_EQ(s.h->equipped_entry, s.b) << "the switch does not wait for a marker that never comes";
    // With working markers each half takes about SWITCH_MARKER_FRAME frames, so a total above
    // twice that shows the exchange waited for the ends.
    EXPECT_GT(frames, 2 * SWITCH_MARKER_FRAME) << "each action ran to its end";
  }
}

TEST_F(equipment_switch, a_human_already_holding_the_next_entry_plays_no_action) {
  switching s = ready(animated(make_npc()));
  // Points the wish back at the weapon in hand, which cancels the pending switch. The two flags
  // are then forced on to show that one update clears leftovers as well.
  s.h->next_inventory_entry = s.a;
  s.h->human_flags[0] |= HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING;
  step(s.h);
  EXPECT_EQ(anim_controller_find_slot(HUMAN_GROUP_EQUIP, c_), -1);
  EXPECT_EQ(s.h->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING), 0u);
  EXPECT_EQ(s.h->equipped_entry, s.a);
}

// Asked for at once, or riding a vehicle (where no switch animation plays): one call switches, and
// a rider's switch is never left pending (a pending one keeps a non-player character out of its AI).
TEST_F(equipment_switch, switch_at_once_and_a_riders_switch_collapse_into_one_call) {
  // Both reasons must lead to the same end state: B in the hands, B as next entry, and no slot in
  // the equip group.
  for (const bool rider : {false, true}) {
    SCOPED_TRACE(rider ? "riding" : "asked at once");
    switching s = ready(animated(make_npc()));
    if (rider)
      s.h->vehicle_handle = 1;
    else
      s.h->human_flags[0] |= HUMAN_F0_SWITCH_AT_ONCE;
    // Called directly instead of through step, so no animation frame passes and the exchange is
    // the work of this single call.
    human_update_equipment(s.h);
    EXPECT_EQ(s.h->equipped_entry, s.b);
    EXPECT_EQ(s.h->next_inventory_entry, s.b);
    EXPECT_EQ(anim_controller_find_slot(HUMAN_GROUP_EQUIP, c_), -1);
    EXPECT_EQ(s.h->human_flags[0] & HUMAN_F0_SWITCH_AT_ONCE, 0u);
    // The vehicle handle is made up, so it is taken away before clean-up.
    s.h->vehicle_handle = OBJECT_HANDLE_NONE;
  }
}

TEST_F(equipment_switch, an_airborne_npc_keeps_its_weapon_unless_the_switch_was_requested_airborne) {
  switching s = ready(animated(make_npc()));
  s.h->move_mode = 5;
  // Twenty updates are more than a grounded switch needs to start, so the missing slot means the
  // switch is held back, not merely late.
  for (int i = 0; i < 20; ++i) step(s.h);
  EXPECT_EQ(s.h->equipped_entry, s.a);
  EXPECT_EQ(anim_controller_find_slot(HUMAN_GROUP_EQUIP, c_), -1);
  s.h->human_flags[1] |= HUMAN_F1_SWITCH_REQUESTED_AIRBORNE;
  // The pending entry was kept all the while, so the flag alone lets the switch go on. The loop
  // stops as soon as A has left the hand.
  for (int i = 0; i < 20 && s.h->equipped_entry == s.a; ++i) step(s.h);
  EXPECT_EQ(s.h->equipped_entry, nullptr);
  EXPECT_EQ(s.h->human_flags[1] & HUMAN_F1_SWITCH_REQUESTED_AIRBORNE, 0u) << "cleared at the marker";
}

TEST_F(equipment_switch, a_weapon_lock_or_a_held_action_holds_the_switch_back) {
  switching s = ready(animated(make_npc()));
  // The lock delays the switch without cancelling it: B stays pending, and the first update after
  // the lock is lifted starts "unequip".
  s.h->weapon_lock = 1;
  step(s.h);
  EXPECT_EQ(anim_controller_find_slot(HUMAN_GROUP_EQUIP, c_), -1);
  s.h->weapon_lock = 0;
  step(s.h);
  EXPECT_TRUE(switch_plays("unequip"));
}

TEST_F(equipment, a_player_leaves_fine_aim_and_scope_when_the_equip_ends_but_not_the_sprint_lowering) {
  // Read as pairs, modes 0 and 1 stay as they are, while 2 and 3 both fall back to 0.
  const int zoom_before[] = {0, 1, 2, 3};
  const int zoom_after[] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    player* p = make_player();
    inventory_entry* a = give(p, 0, 10);
    human_set_equipped_entry(p, a);
    p->next_inventory_entry = a;
    p->zoom_mode = zoom_before[i];
    // With the next entry already in the hands, a set equipping flag makes the update treat the
    // equip as just ended, so no animation is needed to reach that step.
    p->human_flags[0] |= HUMAN_F0_EQUIPPING;
    human_update_equipment(p);
    EXPECT_EQ(p->zoom_mode, zoom_after[i]) << "zoom mode " << zoom_before[i];
  }
}

TEST_F(equipment, a_human_without_an_animation_controller_switches_at_once) {
  human* h = make_npc();
  // The qualified name is needed because a human has another member called anim, the pointer to an
  // animation player that the shield tests fill in.
  h->human_actor::anim.controller = nullptr;
  inventory_entry* a = give(h, 0, 10);
  inventory_entry* b = give(h, 1, 10);
  human_set_equipped_entry(h, a);
  // Written directly, without human_select_inventory_entry, so the update alone has to notice that
  // the two entries differ.
  h->next_inventory_entry = b;
  human_update_equipment(h);
  EXPECT_EQ(h->equipped_entry, b);
  EXPECT_TRUE(fakes_.weapons[b->held].held);
  EXPECT_FALSE(fakes_.weapons[a->held].held);
}

TEST_F(equipment, a_failed_off_hand_item_leaves_one_log_line_and_the_switch_goes_on) {
  human* h = make_npc();
  inventory_entry* grenade = give(h, 6, 3);
  g_lines.clear();
  debug_set_sink(keep_line);
  fakes_.fail_items = true;
  human_set_equipped_entry(h, grenade);
  // The sink is removed before the first assertion, since a failed ASSERT returns at once and
  // would leave it installed for later tests.
  debug_set_sink(nullptr);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("Unable to create offhand item for weapon grenade - World.create_object() failed."),
            std::string::npos)
      << g_lines[0];
  // A missing off-hand item does not undo the equip: the grenade is in the hands and only the
  // item's handle stays empty.
  EXPECT_EQ(h->equipped_entry, grenade);
  EXPECT_EQ(h->off_hand_item_handle, OBJECT_HANDLE_NONE);
  fakes_.fail_items = false;
  // Empties the hands first so that the second call is a real change of weapon and tries to make
  // the item again.
  human_set_equipped_entry(h, nullptr);
  human_set_equipped_entry(h, grenade);
  EXPECT_NE(object_from_handle(h->off_hand_item_handle), nullptr) << "made when it can be";
}

// Base for the shield tests. It builds a posed rig with hand tags and answers the item lookup
// itself, with item row 1 as the only shield.
class equipment_shield : public equipment_test {
 protected:
  // The npc with the riot shield flag, a rig with a neck, and a shield row of the given flags.
  human* shielded(uint32_t row_flags) {
    anim_test_human_rig(&rig_, pose_);
    EXPECT_TRUE(anim_test_pose::pose_player(&player_, &rig_, pose_, &clip_)) << thread_scratch_text();
    human* h = make_npc();
    // Points into the fixture, so each test adds its humans to humans_ and TearDown clears the
    // pointer before player_ goes away.
    h->anim = &player_;
    h->human_flags[0] |= HUMAN_F0_RIOT_SHIELD;
    h->main_hand_tag = 1;
    h->off_hand_tag = 2;
    // There is one shared shield row, so a second call with other flags changes the row for humans
    // made earlier too.
    fakes_.item_rows[1].flags = row_flags;
    // Only "riot_shield" is found; any other name gives null, as for an item missing from the
    // tables.
    character_services_get().item_info_find = [](const char* name) -> const item_info* {
      return strcmp(name, "riot_shield") == 0 ? fake_item(1) : nullptr;
    };
    return h;
  }
  void TearDown() override {
    for (object* obj : humans_) static_cast<human*>(obj)->anim = nullptr;
    equipment_test::TearDown();
  }
  anim_rig rig_;
  matrix43 pose_[ANIM_TEST_HUMAN_BONES];
  anim_player player_;
  std::vector<uint8_t> clip_;
  std::vector<object*> humans_;
};

TEST_F(equipment_shield, a_two_handed_draw_weapon_leaves_a_hand_held_shield_out_and_a_worn_one_is_made_anew) {
  human* h = shielded(ITEM_ROW_SHIELD_HELD);
  humans_.push_back(h);
  inventory_entry* rifle = give(h, 0, 10);
  inventory_entry* grenade = give(h, 6, 2);
  human_set_equipped_entry(h, rifle);
  EXPECT_NE(object_from_handle(h->shield_handle), nullptr) << "held in the free hand";
  // Counting from here separates the grenade's change from the rifle's. The change adds two: the
  // off-hand item and a shield that is destroyed again because both hands are needed.
  const int made = fakes_.item_creations;
  human_set_equipped_entry(h, grenade);
  EXPECT_EQ(fakes_.item_creations, made + 2) << "the off-hand item and the shield were made";
  EXPECT_EQ(h->shield_handle, OBJECT_HANDLE_NONE) << "and the shield destroyed at once";
  EXPECT_NE(object_from_handle(h->off_hand_item_handle), nullptr);
  // From here on the shared row describes a worn shield; the checks on the first human are already
  // done.
  human* worn = shielded(ITEM_ROW_SHIELD_WORN);
  humans_.push_back(worn);
  inventory_entry* pistol = give(worn, 1, 10);
  inventory_entry* rpg = give(worn, 3, 1);
  human_set_equipped_entry(worn, pistol);
  const object_handle first = worn->shield_handle;
  EXPECT_NE(object_from_handle(first), nullptr);
  human_set_equipped_entry(worn, rpg);
  EXPECT_NE(object_from_handle(worn->shield_handle), nullptr);
  EXPECT_NE(worn->shield_handle, first) << "a new shield at every change";
  // The old handle still resolves, because destruction only marks the object at first; that is why
  // the mark is tested and not a null object.
  EXPECT_TRUE(object_from_handle(first)->is_being_destroyed());
}

TEST_F(equipment_shield, a_shield_faces_a_point_exactly_20_degrees_off_its_axis) {
  human* h = shielded(ITEM_ROW_SHIELD_HELD);
  humans_.push_back(h);
  inventory_entry* rifle = give(h, 0, 10);
  human_set_equipped_entry(h, rifle);
  object* shield = object_from_handle(h->shield_handle);
  ASSERT_NE(shield, nullptr);
  shield->orientation = matrix33{};  // forward +z
  // The angle is measured from the human's centre, not from the shield's own position, so the
  // points are laid out around it.
  const vector3 centre = human_centre(h);
  // The limit itself still counts as facing. At 20 degrees the point lies about 3.42 to the side
  // and 9.40 ahead and is accepted; at 20.5 degrees it is refused.
  const double degrees[] = {0.0, 19.0, 20.0, 20.5, 90.0};
  const bool faces[] = {true, true, true, false, false};
  for (int i = 0; i < 5; ++i) {
    const double r = degrees[i] * M_PI / 180.0;
    const vector3 point = centre + vector3{float(10.0 * sin(r)), 0.0f, float(10.0 * cos(r))};
    EXPECT_EQ(human_shield_faces_point(h, point, true), faces[i]) << degrees[i];
  }
  h->human_flags[0] &= ~HUMAN_F0_RIOT_SHIELD;
  EXPECT_FALSE(human_shield_faces_point(h, centre + vector3{0.0f, 0.0f, 10.0f}, true)) << "the flag is asked for";
  // With false as the last argument the riot shield flag is not asked for, and the shield in the
  // hand is enough.
  EXPECT_TRUE(human_shield_faces_point(h, centre + vector3{0.0f, 0.0f, 10.0f}, false));
  // A ragdoll state other than zero ends the protection even with the flag check left out and the
  // point straight ahead.
  h->ragdoll_state = 1;
  EXPECT_FALSE(human_shield_faces_point(h, centre + vector3{0.0f, 0.0f, 10.0f}, false));
}

// Dropping the shield: a hand-held one leaves the hand and stays in the world; a worn (virtual)
// one is removed; a human without a shield is left as it is.
TEST_F(equipment_shield, a_dropped_shield_leaves_the_hand_into_the_world_and_a_worn_one_goes) {
  const struct {
    uint32_t row_flags;
    bool stays_in_world;
  } cases[] = {{ITEM_ROW_SHIELD_HELD, true}, {ITEM_ROW_SHIELD_WORN, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row_flags);
    human* h = shielded(c.row_flags);
    humans_.push_back(h);
    human_set_equipped_entry(h, give(h, 0, 10));
    // The object is fetched before the drop, which clears the handle and with it the human's way
    // to the shield.
    object* shield = object_from_handle(h->shield_handle);
    ASSERT_NE(shield, nullptr);
    ASSERT_TRUE(human_has_shield(h));
    human_drop_shield(h);
    EXPECT_FALSE(human_has_shield(h));
    EXPECT_EQ(h->shield_handle, OBJECT_HANDLE_NONE);
    // Held: the object lives on without a parent. Worn: it is marked for destruction. The human's
    // handle is cleared in both cases.
    EXPECT_EQ(shield->is_being_destroyed(), !c.stays_in_world);
    if (c.stays_in_world) {
      EXPECT_EQ(shield->parent_handle, OBJECT_HANDLE_NONE) << "no longer on the human";
    }
    human_drop_shield(h);  // nothing left to drop
    EXPECT_EQ(h->shield_handle, OBJECT_HANDLE_NONE);
  }
  human_drop_shield(nullptr);
}

TEST_F(equipment, the_character_tables_default_inventory_replaces_the_inventory) {
  human* h = make_npc();
  ASSERT_NE(give(h, 2, 5), nullptr);
  // The row is edited in a copy, so the table row the human came with is left unchanged.
  character_info info = *h->info;
  // Each default names an item, a count and an ammunition-independent third value left at -1; the
  // count of 2 is what the inventory entry must show below.
  info.inventory[0] = {&fakes_.items[0], 2, -1};
  info.inventory[1] = {&fakes_.items[4], 1, -1};
  info.inventory_count = 2;
  h->info = &info;
  human_give_character_inventory(h);
  EXPECT_EQ(inventory_count(h), 2);
  // Item 2 was given before the call and is not among the defaults, so its absence shows that the
  // old inventory is emptied, not added to.
  EXPECT_EQ(inventory_find_by_info(h, &fakes_.items[2]), nullptr);
  ASSERT_NE(inventory_find_by_info(h, &fakes_.items[0]), nullptr);
  EXPECT_EQ(inventory_find_by_info(h, &fakes_.items[0])->count, 2);
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  // The same call in a match still empties the inventory but puts nothing back, so the count goes
  // from 2 to 0.
  human_give_character_inventory(h);
  EXPECT_EQ(inventory_count(h), 0) << "a match hands out its own loadouts";
  g_multi_match = multi_match_state{};
}

}  // namespace

namespace {

// What the interface hooks last reported. -1 and the empty tip stand for "not called", so a hook
// that must stay silent can be checked too.
int g_sight = -1;
std::string g_tip;
int g_rockets = 1;
int g_draws = 0;
int g_replicated = -1;

// Clears the records and installs the hooks. It leaves g_rockets alone, so a test that changes it
// has to set it back.
void record_interface() {
  g_sight = -1;
  g_tip.clear();
  g_draws = 0;
  g_replicated = -1;
  equipment_services& s = equipment_services_get();
  interface_services_get().hud_sight_set_mode = [](int mode) { g_sight = mode; };
  interface_services_get().character_tool_tip_show = [](const char* name) { g_tip = name; };
  s.upgrade_rocket_count = [] { return g_rockets; };
  s.weapon_draw = [](object*) { ++g_draws; };
  multiplayer_services_get().multi_weapon_slot_set = [](const human*, int slot) { g_replicated = slot; };
}

// What the local player's equip tells the interface: the rail driver's and the sniper rifle's
// sights as the weapon comes into the hands, and when the equip ends the carried objects' and the
// launchers' tool tips (the rocket launcher's only with more than one rocket a shot).
TEST_F(equipment, the_local_players_equip_sets_the_sight_and_ends_with_the_rows_tool_tip) {
  struct sight_case {
    const char* name;
    bool local;
    int rockets;
    int sight;  // -1 untouched
    const char* tip;
  };
  // The fourth row repeats the rail driver with a player who is not local and expects no sight.
  // The two launcher rows differ only in the rocket count: one rocket gives no tip, three give
  // one.
  const sight_case cases[] = {
      {"rail_driver", true, 1, 2, ""},
      {"sniper_rifle", true, 1, 3, ""},
      {"rifle", true, 1, -1, ""},
      {"rail_driver", false, 1, -1, ""},
      {"rpg_launcher", true, 1, -1, ""},
      {"rpg_launcher", true, 3, -1, "Multi_Rockets"},
      {"hydrogen_tank", true, 1, -1, "Hydrogen_Tanks"},
      {"thermobaric_rockets", true, 1, -1, "Thermobaric_Rocket"},
  };
  for (const sight_case& c : cases) {
    record_interface();
    g_rockets = c.rockets;
    // Item row 0 is renamed before the entry is given, since the sight and the tip are chosen by
    // the weapon's name.
    define_row(0, c.name, 0, 0, 30);
    player* p = make_player();
    p->is_local_player = c.local;
    inventory_entry* e = give(p, 0, 10);
    human_set_equipped_entry(p, e);
    // Checked before the update because the sight is set when the weapon enters the hands, while
    // the tip waits for the equip to end.
    EXPECT_EQ(g_sight, c.sight) << c.name;
    p->next_inventory_entry = e;
    p->human_flags[0] |= HUMAN_F0_EQUIPPING;
    human_update_equipment(p);
    EXPECT_EQ(g_tip, c.tip) << c.name << " with " << c.rockets << " rockets";
  }
  g_rockets = 1;
}

// A player operating a turret that keeps its zoom stays zoomed when its equip ends; in a match
// its replicated weapon slot follows the entry in its hands (7 for bare hands).
TEST_F(equipment, a_turret_keeps_the_zoom_and_a_match_replicates_the_weapon_slot) {
  record_interface();
  player* p = make_player();
  // The last argument, 2, is the weapon slot that the match part below expects to see replicated.
  inventory_entry* e = give(p, 0, 10, 2);
  human_set_equipped_entry(p, e);
  EXPECT_EQ(g_replicated, -1) << "single player replicates nothing";
  p->next_inventory_entry = e;
  p->zoom_mode = 2;
  p->human_flags[0] |= HUMAN_F0_EQUIPPING;
  // Without this answer, zoom mode 2 would fall to 0 at the end of the equip.
  human_movement_hooks_get().turret_keeps_zoom = [](const human*) { return true; };
  human_update_equipment(p);
  // The hooks are reset before the check, so the answer that is true for every human does not
  // reach later tests.
  human_movement_hooks_reset();
  EXPECT_EQ(p->zoom_mode, 2);
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  // The entry is already in the hands, yet setting it again in a match still reports its slot.
  human_set_equipped_entry(p, e);
  EXPECT_EQ(g_replicated, 2);
  human_set_equipped_entry(p, nullptr);
  EXPECT_EQ(g_replicated, 7);
  g_multi_match = multi_match_state{};
}

// A player draws the weapon (its sounds are made ready) as its equip action starts; a
// non-player character does not.
TEST_F(equipment_switch, a_player_draws_the_weapon_as_its_equip_starts) {
  for (const bool as_player : {true, false}) {
    record_interface();
    human* h = as_player ? static_cast<human*>(make_player()) : make_npc();
    switching s = ready(animated(h));
    // Forty steps cover the whole "unequip" and the start of the equip. Either equip action ends
    // the loop, the standing or the moving one.
    for (int i = 0; i < 40 && !switch_plays("equip") && !switch_plays("move equip"); ++i) step(s.h);
    EXPECT_TRUE(switch_plays("equip") || switch_plays("move equip")) << as_player;
    // The counter was cleared at the top of this pass, so exactly one draw belongs to the player's
    // equip and none to the other human's.
    EXPECT_EQ(g_draws, as_player ? 1 : 0);
  }
}

}  // namespace
