// Melee: "melee.xtbl" and its package variant (animation set names, the five-set table, damage
// defaults, attack points), the damage decay over a strike's hits, strikes against humans and the
// chosen attack that strikes with a firearm.
#include "characters/melee.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/human_anim.h"
#include "tests/characters/equipment_fixture.h"
#include "weapons/weapon_table.h"

namespace {

// Builds small melee tables as XML text, reads them and checks the lookups, then lands strikes on
// live characters and objects. anim_set() makes one set record with a default damage of 40 and
// puts extra inside its Damage element; move() wraps such records into a named move. The table
// tests read that text into the fixture's own table_, or write it to files for melee_table_load(),
// which fills the shared table behind the melee_move functions. The strike tests run on the
// equipment fixture and supply strike data or a service hook by hand.
std::string anim_set(const char* name, const char* extra = "") {
  return std::string("<AnimSet><AnimSetName>") + name +
         "</AnimSetName><AttackAnim>melee</AttackAnim><AttackPoint>Right hand</AttackPoint><CameraShake>s"
         "</CameraShake><HitRadius>0.3</HitRadius><ImpactForce>1</ImpactForce><RagdollImpulse>2</RagdollImpulse>"
         "<AwayImpulseScale>0.5</AwayImpulseScale><Damage><DefaultDamage>40</DefaultDamage>" +
         extra + "</Damage><Flags></Flags></AnimSet>";
}

// An empty sets string gives a move without animation sets, which is enough where a test counts
// moves.
std::string move(const char* name, const std::string& sets) {
  return std::string("<MeleeMove><Name>") + name + "</Name><MoveDataList>" + sets + "</MoveDataList></MeleeMove>";
}

// table_ starts fresh with each test, but melee_table_load() fills shared tables, so TearDown
// clears those before the base fixture's own teardown.
class melee_table_test : public anim_tables_test {
 protected:
  void TearDown() override {
    melee_tables_clear();
    anim_tables_test::TearDown();
  }
  // Reads the records as the table check does; the problems noted.
  int read(const std::string& records) {
    const xml_node* parsed = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    EXPECT_NE(parsed, nullptr);
    table_problems problems;
    EXPECT_TRUE(melee_table_read(table_, parsed, problems));
    // The tests look at table_ after this close, so whatever the table keeps has to outlive the
    // parsed tree.
    xtbl_close(parsed);
    return problems.count;
  }
  // Moves are indexed in the order of their records. The result is null when the move has no set
  // of that name.
  const human_melee_combat_move_data* data(int m, const char* set) { return melee_move_data(&table_.moves[m], set); }

  melee_table table_;
};

TEST_F(melee_table_test, set_names_with_and_without_extension_are_one_entry_and_the_first_wins) {
  // The second record has no NPCDamage, so the 7 found below can come only from the first.
  EXPECT_EQ(read(move("jab", anim_set("brute.xtbl", "<NPCDamage>7</NPCDamage>") + anim_set("brute"))), 0);
  ASSERT_EQ(table_.move_count, 1);
  EXPECT_EQ(table_.moves[0].set_count, 1);
  ASSERT_NE(data(0, "brute"), nullptr);
  // Comparing the pointers shows that both spellings reach one entry, not two entries with equal
  // values.
  EXPECT_EQ(data(0, "brute.xtbl"), data(0, "brute"));
  EXPECT_FLOAT_EQ(data(0, "brute")->npc_damage, 7.0f);
}

TEST_F(melee_table_test, a_sixth_animation_set_is_dropped_from_the_lookup) {
  std::string sets;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) sets += anim_set(name);
  // The sixth set counts as one problem but does not refuse the table: read() still expects
  // success, and "e", the fifth, stays reachable.
  EXPECT_EQ(read(move("jab", sets)), 1);
  EXPECT_EQ(table_.moves[0].set_count, MELEE_ANIM_SETS_PER_MOVE);
  EXPECT_NE(data(0, "e"), nullptr);
  EXPECT_EQ(data(0, "f"), nullptr);
}

TEST_F(melee_table_test, damage_defaults_chain_and_an_unknown_attack_point_leaves_0_with_its_message) {
  std::string sets = anim_set("plain") + anim_set("npc", "<PlayerDamageFromNPC>25</PlayerDamageFromNPC>");
  std::string odd = anim_set("odd");
  // "Right hand" is 10 characters long, so the replacement swaps exactly the element's text.
  odd.replace(odd.find("Right hand"), 10, "Elbow");
  EXPECT_EQ(read(move("jab", sets) + move("elbow", odd)), 1);
  const human_melee_combat_move_data* plain = data(0, "plain");
  const human_melee_combat_move_data* npc = data(0, "npc");
  EXPECT_FLOAT_EQ(plain->player_damage_from_player, 40.0f);
  EXPECT_FLOAT_EQ(npc->player_damage_from_npc, 25.0f);
  // A missing player value takes the other player value before the default: 25 here, not 40. The
  // vehicle's damage is outside that chain and stays at 40.
  EXPECT_FLOAT_EQ(npc->player_damage_from_player, 25.0f);
  EXPECT_FLOAT_EQ(npc->vehicle_damage, 40.0f);
  EXPECT_EQ(plain->attack_point, MELEE_POINT_RIGHT_HAND);
  EXPECT_EQ(data(1, "odd")->attack_point, 0);
  read(move("elbow", odd));
  EXPECT_NE(strstr(thread_scratch_text(), "Unknown AttackPoint in melee.tbl entry elbow"), nullptr);
}

TEST_F(melee_table_test, too_many_moves_refuse_the_table) {
  std::string records;
  // The loop runs up to and including the limit, so the table has one move too many. The names
  // differ, so none can count as a repeat.
  for (int i = 0; i <= MELEE_MOVES_MAX; ++i) records += move(("m" + std::to_string(i)).c_str(), "");
  const xml_node* parsed = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  table_problems problems;
  // This calls the reader directly because read() expects the table to be accepted.
  EXPECT_FALSE(melee_table_read(table_, parsed, problems));
  xtbl_close(parsed);
  EXPECT_NE(table_check_find(MELEE_TABLE_FILE), nullptr);
}

TEST_F(melee_table_test, a_package_replaces_its_moves_and_falls_back_to_the_base_for_the_rest) {
  write_test_file(MELEE_TABLE_FILE, "<root><Table>" + move("jab", anim_set("brute")) + move("kick", anim_set("brute")) +
                                        "</Table></root>");
  write_test_file("dlc01_melee.xtbl", "<root><Table>" + move("kick", anim_set("brute", "<NPCDamage>99</NPCDamage>")) +
                                          move("spin", anim_set("brute")) + "</Table></root>");
  ASSERT_TRUE(melee_table_load(-1)) << thread_scratch_text();
  EXPECT_EQ(melee_move_find("spin"), -1);
  ASSERT_TRUE(melee_table_load(1)) << thread_scratch_text();
  // Three moves, not four: jab and spin come from one file each, and the package's kick takes the
  // place of the base one.
  EXPECT_EQ(melee_move_count(), 3);
  // The lookup ignores case, and a base move that the package leaves alone keeps its index.
  EXPECT_EQ(melee_move_find("JAB"), 0);
  EXPECT_FLOAT_EQ(melee_move_data(melee_move_get(melee_move_find("kick")), "brute")->npc_damage, 99.0f);
  EXPECT_GE(melee_move_find("spin"), 0);
  // A package without its own file keeps the base table.
  ASSERT_TRUE(melee_table_load(2));
  // Back to jab and kick: a load starts again from the base table, so spin from package 1 is gone.
  EXPECT_EQ(melee_move_count(), 2);
  EXPECT_EQ(melee_move_find(nullptr), -1);
}

using melee_strike = equipment_test;

TEST_F(melee_strike, each_hit_of_a_strike_deals_less_down_to_a_fifth) {
  human* attacker = make_npc();
  human* victim = make_npc();
  human_melee_combat_move_data d;
  d.default_damage = 50.0f;
  d.npc_damage = 100.0f;
  // Without strike data the damage is a flat 10.
  EXPECT_FLOAT_EQ(melee_damage(victim, nullptr, attacker), 10.0f);
  const struct {
    int hits;
    float damage;
  } cases[] = {{0, 100.0f}, {1, 99.2f}, {50, 60.0f}, {99, 20.8f}, {100, 20.0f}, {250, 20.0f}};
  for (const auto& c : cases) {
    attacker->strike_hit_count = c.hits;
    EXPECT_NEAR(melee_damage(victim, &d, attacker), c.damage, 1e-3f) << c.hits;
  }
}

const weapon_info* g_striker_seen = nullptr;
int g_object_hits = 0;

// Stands in for the object's own hit handling and records just the call and the striker.
bool record_object_hit(object*, float, const vector3&, const vector3&, object_handle, const weapon_info* striker) {
  ++g_object_hits;
  g_striker_seen = striker;
  return true;
}

// The struck object learns which weapon struck it: the hit's kind (a sledgehammer sets explosives
// off) is that row's class.
TEST_F(melee_strike, a_strike_on_an_object_hands_it_the_attackers_weapon_row) {
  human* attacker = make_npc();
  object* crate = make_object("item", fakes_.origin + vector3{0.0f, 0.0f, 1.0f});
  ASSERT_NE(attacker, nullptr);
  ASSERT_NE(crate, nullptr) << thread_scratch_text();
  melee_services& services = melee_services_get();
  // The services are shared by reference, so a copy is kept and put back at the end. Only EXPECT
  // checks stand in between, because a failing ASSERT would return early and leave the hook
  // installed.
  const melee_services saved = services;
  services.object_take_melee_hit = record_object_hit;
  weapon_info sledge;
  sledge.weapon_class = WEAPON_CLASS_MELEE_SLEDGEHAMMER;
  for (const weapon_info* striker :
       {static_cast<const weapon_info*>(&sledge), static_cast<const weapon_info*>(nullptr)}) {
    g_object_hits = 0;
    // A marker address that is neither the sledgehammer nor null, so the null case passes only if
    // the hook really received null. It is compared and never dereferenced.
    g_striker_seen = reinterpret_cast<const weapon_info*>(&g_object_hits);
    melee_apply_hit(crate, crate->position, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, striker, attacker, nullptr, 0,
                    false);
    EXPECT_EQ(g_object_hits, 1);
    EXPECT_EQ(g_striker_seen, striker);
  }
  services = saved;
}

// A firearm strikes only with the attack an AI chose: the weapon's own index starts no strike, the
// strike data does, in group 990.
TEST_F(melee_strike, a_chosen_attack_strikes_with_a_firearm_where_its_index_starts_none) {
  // The "melee" action needs a clip in the loaded animation set, or the strike at the end would
  // have nothing to run.
  load({{"demo_stand.anim", 60}, {"m\\melee.anim", 60}}, default_group("", set_id("Action", "melee", "m\\melee.anim")),
       "", "", demo_anim_set_record());
  human* h = make_npc();
  ASSERT_NE(h, nullptr);
  human_set_equipped_entry(h, give(h, 0, 30));  // the rifle
  ASSERT_TRUE(human_anim_attach(h, c_));
  human_melee_combat_move_data butt;
  butt.attack_action = anim_action_from_name("melee");
  ASSERT_GE(butt.attack_action, 0);
  EXPECT_FALSE(human_start_melee_strike(h, nullptr, false, false));
  // The call reports success although no strike starts, so the return value alone does not tell a
  // caller that a strike is running.
  EXPECT_TRUE(human_start_melee_attack(h, 0, false, false));
  EXPECT_EQ(h->current_strike, nullptr) << "the rifle's index starts no strike";
  EXPECT_FALSE(human_anim_action_running(h, HUMAN_GROUP_STRIKE));
  EXPECT_TRUE(human_start_melee_strike(h, &butt, false, false));
  EXPECT_EQ(h->current_strike, &butt);
  EXPECT_TRUE(human_anim_action_running(h, HUMAN_GROUP_STRIKE));
  human_anim_attach(h, nullptr);
}

}  // namespace
