// Convoys: the table's member rules and clamps, the route along the roads, the squads placed 20 m
// apart from the head backwards, the pass's lead and follow orders, arrival, and the end point's
// district.
#include <string>

#include "base/xml.h"
#include "base/xtbl.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/districts.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/convoy_end_point.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/squad.h"

namespace {

// One text feeds both the squad loader and the vehicle group loader. Its names, sq and cars, are
// the ones member() uses by default, so a test that wants a failed lookup passes another name.
const char SQUADS[] =
    "<root><Table>"
    "<Squads><Name>sq</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
    "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
    "</Table></root>";

// A squad that spawned once and is virtual again: its members despawned.
void mark_despawned(object_squad* s) { s->squad_flags = (s->squad_flags | SQUAD_VIRTUAL) & ~SQUAD_NOT_PLACED; }

// A null group leaves the VehicleGroup element out altogether, which makes a member on foot.
std::string member(const char* role, const char* group = "cars", const char* squad = "sq") {
  std::string m = std::string("<Member><Squad>") + squad + "</Squad><Role>" + role + "</Role>";
  if (group) m += std::string("<VehicleGroup>") + group + "</VehicleGroup>";
  return m + "</Member>";
}

// speeds is spliced in between the opening NormalSpeed tag and the closing EvadeSpeed tag, so it
// must carry the two tags in the middle itself, as the default does for 8 and 14.
std::string convoy_xml(const char* name, const std::string& members,
                       const char* speeds = "8</NormalSpeed><EvadeSpeed>14") {
  return std::string("<Convoy><Name>") + name + "</Name><MemberSquads>" + members +
         "</MemberSquads><difficulty>3</difficulty><Type>Capture</Type><NormalSpeed>" + speeds +
         "</EvadeSpeed></Convoy>";
}

// Returns the number of convoys kept, or -1 if a text does not parse. Both tables are cleared
// first, so a second call in the same test replaces the definitions and does not add to them.
int load_tables(const std::string& convoys) {
  squad_tables_clear();
  convoy_table_clear();
  xml_node* squads = xtbl_open_text(SQUADS);
  EXPECT_NE(squads, nullptr) << thread_scratch_text();
  if (!squads) return -1;
  // Squads go in before convoys, because the convoy loader looks up each member's squad by name
  // and drops a member whose squad it can't find.
  squad_definitions_load_from(squads);
  spawn_vehicle_groups_load_from(squads);
  xtbl_close(squads);
  const std::string text = "<root><Table>" + convoys + "</Table></root>";
  xml_node* table = xtbl_open_text(text.c_str());
  EXPECT_NE(table, nullptr) << thread_scratch_text();
  if (!table) return -1;
  const int n = convoy_table_load_from(table);
  // The tests read the definitions after the document is closed, so a definition must not point
  // into the XML.
  xtbl_close(table);
  return n;
}

// These tests need the tables and no world. The tables outlive a test, so they are emptied after
// each one.
class convoy_table_test : public ::testing::Test {
 protected:
  void TearDown() override {
    convoy_table_clear();
    squad_tables_clear();
  }
};

// A bad member costs the convoy that member alone, as with the escort that has a vehicle. A convoy
// left without a target or without squads is dropped whole, and kept is then 0.
TEST_F(convoy_table_test, speeds_clamp_and_bad_members_or_convoys_are_reported_and_dropped) {
  const struct {
    std::string convoys;
    int kept;
    const char* message;
  } cases[] = {
      {convoy_xml("slow", member("Target"), "0.5</NormalSpeed><EvadeSpeed>45"), 1, nullptr},
      {convoy_xml("escort", member("Target") + member("On-Foot Escort") + member("Defender")), 1,
       "Invalid role On-Foot Escort for squad sq with vehicle in convoy escort."},
      {convoy_xml("untargeted", member("Defender")), 0, "No target vehicles defined for convoy untargeted!"},
      {convoy_xml("stranger", member("Target") + member("Target", "cars", "nobody")), 1,
       "Unable to find squad definition for squad \"nobody\" in convoy stranger."},
      {convoy_xml("empty", ""), 0, "No squads defined for convoy empty!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.convoys);
    // The scratch text is searched for the message, so text left by the previous case has to go
    // first.
    msg_clear();
    EXPECT_EQ(load_tables(c.convoys), c.kept);
    // A null message means that just the number of convoys kept is checked.
    if (c.message) {
      EXPECT_NE(std::string(thread_scratch_text()).find(c.message), std::string::npos) << thread_scratch_text();
    }
  }
  // The loop leaves the last case's tables behind, so the convoy to be looked at is loaded again.
  // Its speeds lie outside the range on both sides: 0.5 is raised to 1 and 45 is lowered to 30.
  load_tables(convoy_xml("slow", member("Target"), "0.5</NormalSpeed><EvadeSpeed>45"));
  // The name is asked for in capitals on purpose: the lookup ignores case.
  const convoy_definition* slow = convoy_definition_find("SLOW");
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(slow->normal_speed, 1.0f);
  EXPECT_EQ(slow->evade_speed, 30.0f);
  EXPECT_EQ(convoy_definition_index("slow"), 0);
  load_tables(convoy_xml("escort", member("Target") + member("On-Foot Escort") + member("Defender")));
  // Three members were listed, and the escort with a vehicle was dropped, which leaves the target
  // and the defender.
  EXPECT_EQ(convoy_definition_find("escort")->member_count, 2);
}

TEST_F(convoy_table_test, a_thirteenth_member_stops_the_list) {
  std::string members;
  // The target comes first, so it is among the twelve that are kept and the convoy does not fail
  // for want of one. The member over the limit is a defender.
  for (int i = 0; i < 13; ++i) members += member(i == 0 ? "Target" : "Defender");
  msg_clear();
  // Too many members is not a reason to drop the convoy: it is kept with its first twelve.
  ASSERT_EQ(load_tables(convoy_xml("long", members)), 1);
  EXPECT_NE(std::string(thread_scratch_text()).find("Too many squads in convoy long - limit is 12."), std::string::npos)
      << thread_scratch_text();
  EXPECT_EQ(convoy_definition_find("long")->member_count, 12);
}

// Each test starts with a patrol lying over a straight road and the definition "three", a target
// and two defenders. spawn() turns the two into a convoy, whose squads and route the tests then
// steer by hand between update passes.
class convoy_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    std::string members = member("Target") + member("Defender") + member("Defender");
    ASSERT_EQ(load_tables(convoy_xml("three", members)), 1) << thread_scratch_text();
    // A straight road along x from 0 to 200 at z 0, a patrol from x 0 to x 200 over it.
    ASSERT_NE(straight(0, 200, 0, 11), nullptr) << thread_scratch_text();
    // The first point is made before the second, which takes its handle as a link; the patrol
    // starts from the first.
    navpoint* a = point({0, 0, 5}, NAVPOINT_PATROL);
    navpoint* b = point({200, 0, 5}, NAVPOINT_PATROL, {a->handle});
    ASSERT_TRUE(a && b);
    prop_block block;
    place(&block, {0, 0, 8});
    // The property is copied from an address, so the handle needs a variable of its own; 4 is its
    // size in bytes.
    const object_handle start = a->handle;
    prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
    patrol_ = make("object_patrol", &block);
    ASSERT_NE(patrol_, nullptr) << thread_scratch_text();
  }
  void TearDown() override {
    level_area_hooks_reset();
    road_world::TearDown();
    // The tables go last, after the world with the convoys made from them has been torn down.
    convoy_table_clear();
    squad_tables_clear();
  }

  // A failure is reported here, but a helper that returns a value can't use ASSERT, so callers
  // check for null themselves.
  object_convoy* spawn() {
    object_convoy* c = convoy_create_at(patrol_, convoy_definition_find("three"));
    EXPECT_NE(c, nullptr) << thread_scratch_text();
    return c;
  }

  object* patrol_ = nullptr;
};

TEST_F(convoy_test, three_vehicle_members_spawn_at_the_head_and_20_and_40_m_behind_it) {
  object_convoy* c = spawn();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->route_first.x, 0.0f);
  EXPECT_EQ(c->route_last.x, 200.0f);
  EXPECT_EQ(c->convoy_flags & CONVOY_SPAWNED, CONVOY_SPAWNED);
  // The head is far enough along the route for the whole column to fit behind it: three members 20
  // m apart need 2 x 20 = 40 m, which puts the last one at the route's start.
  const float expected_x[] = {40.0f, 20.0f, 0.0f};  // slot 0 leads, at the head
  for (int i = 0; i < 3; ++i) {
    const object_squad* s = squad_from_handle(convoy_member_squad(c, i));
    ASSERT_NE(s, nullptr) << i;
    EXPECT_NEAR(s->position.x, expected_x[i], 1e-3f) << i;
    EXPECT_NEAR(s->orientation.forward.x, 1.0f, 1e-5f);
    EXPECT_TRUE(s->retained);
    EXPECT_EQ(s->convoy_flags & (SQUAD_CONVOY_MEMBER | SQUAD_CONVOY), SQUAD_CONVOY_MEMBER | SQUAD_CONVOY);
    // The lookups from a squad back to its slot and its convoy must agree with the slot the squad
    // was read from.
    EXPECT_EQ(convoy_member_slot(s->handle), i);
    EXPECT_EQ(convoy_find_by_squad(s->handle), c);
  }
  EXPECT_EQ(convoy_member_role(convoy_member_squad(c, 0)), CONVOY_ROLE_TARGET);
  EXPECT_EQ(convoy_target_squad(c), convoy_member_squad(c, 0));
  EXPECT_EQ(convoy_lead_squad(c), convoy_member_squad(c, 0));
  // Measuring the spots passed the route's points at 0 and 20 m: the index is at the head's point.
  EXPECT_EQ(c->route_index, 2);
  // A squad 18 m past it has reached it: the next point is the one after.
  vector3 next;
  ASSERT_TRUE(convoy_next_point(c, {58, 0, 0}, &next));
  EXPECT_EQ(next.x, 60.0f);
  // The convoy drives at its normal speed, 8 in convoy_xml, and not at the evade speed of 14.
  EXPECT_EQ(convoy_speed(c), 8.0f);
}

// Fitness is judged in the update pass, so each change to a squad's flags is followed by a pass
// before its effect is checked.
TEST_F(convoy_test, when_the_lead_dies_the_next_fit_member_leads_and_the_others_follow_it) {
  object_convoy* c = spawn();
  ASSERT_NE(c, nullptr);
  object_squad* squads[3];
  for (int i = 0; i < 3; ++i) {
    squads[i] = squad_from_handle(convoy_member_squad(c, i));
    mark_despawned(squads[i]);  // fit without a vehicle
  }
  convoys_update_pass();
  // r refers to the live record, so the later checks see what the second pass added. The first
  // pass orders squads 1 and 2 to follow squad 0, which makes two orders.
  const level_area_record& r = level_area_record_get();
  EXPECT_EQ(r.follow_orders, 2);
  EXPECT_EQ(r.last_follow_lead, squads[0]->handle);
  squads[0]->squad_flags &= ~SQUAD_VIRTUAL;  // spawned, and no member lives: dead
  convoys_update_pass();
  // The dead lead's slot is emptied, and squad 1 takes over the lead.
  EXPECT_EQ(convoy_member_squad(c, 0), OBJECT_HANDLE_NONE);
  EXPECT_EQ(convoy_lead_squad(c), squads[1]->handle);
  // One order is added to the two from before: squad 2 is now told to follow squad 1, and the new
  // lead follows nobody.
  EXPECT_EQ(r.follow_orders, 3);
  EXPECT_EQ(r.last_follow_squad, squads[2]->handle);
  EXPECT_EQ(r.last_follow_lead, squads[1]->handle);
  EXPECT_EQ(convoy_follow_orders_for(c, squads[2]->handle), c->order_group);
  // The convoy stands where its lead is.
  EXPECT_NEAR(c->position.x, squads[1]->position.x, 1e-4f);
}

// Arrival depends on route_index alone here: the squads are not moved, and the test reports each
// point as reached in their place.
TEST_F(convoy_test, a_convoy_reaching_the_end_of_its_route_arrives_and_goes) {
  object_convoy* c = spawn();
  ASSERT_NE(c, nullptr);
  // The squads must count as fit, or the pass would give the convoy up for having no fit member
  // and arrival would not be tested.
  for (int i = 0; i < 3; ++i) mark_despawned(squad_from_handle(convoy_member_squad(c, i)));
  // c is gone once the pending deletes have run, so the convoy is asked for by its handle
  // afterwards.
  const object_handle handle = c->handle;
  vector3 next;
  // The squads drive the route: each point reached moves the index on.
  for (int i = 0; i < c->route_count; ++i)
    convoy_next_point_close(c, c->route[c->route_index < c->route_count ? c->route_index : 0], &next);
  // The loop has more turns than there are points left, because the index already starts at 2.
  // Once the index equals route_count, the remaining turns pass in point 0, which keeps the
  // subscript in range and leaves the index where it is.
  EXPECT_EQ(c->route_index, c->route_count);
  convoys_update_pass();
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(convoy_from_handle(handle), nullptr);
  // The count tells an arrival apart from a convoy that was merely removed.
  EXPECT_EQ(level_area_record_get().convoys_arrived, 1);
}

TEST_F(convoy_test, a_convoy_without_a_fit_member_or_a_route_is_not_kept) {
  object_convoy* c = spawn();
  ASSERT_NE(c, nullptr);
  const object_handle handle = c->handle;
  // No vehicle answers and no squad is despawned: nobody is fit.
  convoys_update_pass();
  // The update pass marks the convoy, and running the pending deletes is what makes its handle
  // stop resolving.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(convoy_from_handle(handle), nullptr);
  // A patrol far from every road gives no convoy.
  navpoint* far = point({0, 0, 500}, NAVPOINT_PATROL);
  prop_block block;
  place(&block, {0, 0, 500});
  const object_handle start = far->handle;
  prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
  object* lost = make("object_patrol", &block);
  ASSERT_NE(lost, nullptr);
  msg_clear();
  EXPECT_EQ(convoy_create_at(lost, convoy_definition_find("three")), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("no road"), std::string::npos) << thread_scratch_text();
}

TEST_F(convoy_test, an_end_point_without_a_home_district_takes_the_district_at_its_position) {
  district_stand_in_clear();
  // The last argument decides which district the lookup by position finds: north answers for the
  // end point's place and south does not.
  ASSERT_TRUE(district_stand_in_add(0x501, "north", true));
  ASSERT_TRUE(district_stand_in_add(0x502, "south", false));
  prop_block block;
  place(&block, {10, 0, 10});
  prop_block_add_string("three", &block, pk_convoy_type);
  object_convoy_end_point* e = convoy_end_point_from_object(make("object_convoy_end_point", &block));
  ASSERT_NE(e, nullptr) << thread_scratch_text();
  EXPECT_EQ(e->home_district, 0x501u);
  prop_block named;
  place(&named, {10, 0, 10});
  prop_block_add_string("three", &named, pk_convoy_type);
  // A named district wins over the one at the position, although north would still answer there.
  // The capitals show that the name is matched without regard to case.
  prop_block_add_string("SOUTH", &named, pk_home_district);
  const bool completed = true;
  prop_block_set_value(&named, pk_activity_completed.hash, &completed, 1);
  e = convoy_end_point_from_object(make("object_convoy_end_point", &named));
  ASSERT_NE(e, nullptr) << thread_scratch_text();
  EXPECT_EQ(e->home_district, 0x502u);
  EXPECT_EQ(e->end_flags, CONVOY_END_ACTIVITY_COMPLETED);
  district_stand_in_clear();
}

}  // namespace

namespace {

// A member on foot takes no spot of its own in the column, gets no follow order and travels with
// another member's squad.
TEST_F(convoy_test, an_escort_rides_with_the_member_at_its_spot_and_a_member_that_left_no_longer_leads) {
  // This load replaces the table from SetUp, so "three" can no longer be found and the convoy is
  // created from "escorted".
  ASSERT_EQ(
      load_tables(convoy_xml("escorted", member("Target") + member("Defender") + member("On-Foot Escort", nullptr))), 1)
      << thread_scratch_text();
  object_convoy* c = convoy_create_at(patrol_, convoy_definition_find("escorted"));
  ASSERT_NE(c, nullptr) << thread_scratch_text();
  // Slots follow the order in the table: 0 is the target, 1 the defender and 2 the escort.
  const object_handle target = convoy_member_squad(c, 0), escort = convoy_member_squad(c, 2);
  EXPECT_EQ(convoy_member_ride_squad(escort), target);
  EXPECT_EQ(convoy_member_ride_squad(target), OBJECT_HANDLE_NONE);
  // The escort shares the target's position exactly, with no 20 m gap between them.
  EXPECT_NEAR(squad_from_handle(escort)->position.x, squad_from_handle(target)->position.x, 1e-4f);
  // -1 means that there is no order group for this squad to follow in.
  EXPECT_EQ(convoy_follow_orders_for(c, escort), -1);
  // The lead passes to the defender at once, without an update pass. The escort stays in the
  // convoy although the squad it rode with has left.
  convoy_member_left(target, c);
  EXPECT_FALSE(convoy_member_in_convoy(target));
  EXPECT_TRUE(convoy_member_in_convoy(escort));
  EXPECT_EQ(convoy_lead_squad(c), convoy_member_squad(c, 1));
}

}  // namespace
