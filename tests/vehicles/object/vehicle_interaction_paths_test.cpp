// The ways in and out of a vehicle: step and end costs, the search with its 50 open entries, the
// plans of the way in and out, the outer-node probes and their refresh, and waypoint ownership.
// Small graphs are built in memory and handed to the test car's row in place of the demo record.

#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "characters/human.h"
#include "physics/rigid_body.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/occupant_dispatch.h"

namespace {

// A record built in memory: waypoints in the vehicle's space and transitions between them.
struct path_graph {
  // finish() hands out the raw data() pointer of this vector and of the one below, so every add
  // and link must come before it. A later push_back could reallocate and leave the record pointing
  // at freed memory.
  std::vector<vehicle_interaction_waypoint> waypoints;
  std::vector<vehicle_interaction_transition> transitions;
  // Each transition made by link() points at this one member, so the graph has to stay where it
  // is: a copy's transitions would still point into the original.
  transition_interaction step{0, -1, -1};
  vehicle_interaction_info info{};

  // Returns the new waypoint's index, the number that link() and the occupants' paths use. Those
  // places store it as int8_t, so a graph must stay within 127 for its highest index.
  int add(const char* name, vector3 at, int type, int flags = 0, int seat = -1) {
    // The node kind and its flag bits share one byte, so a flag is or-ed onto the kind and does
    // not replace it.
    waypoints.push_back({name, {at.x, at.y, at.z}, 0.0f, seat, nullptr, -1, static_cast<uint8_t>(type | flags)});
    return static_cast<int>(waypoints.size()) - 1;
  }
  // A link runs one way, from the first node to the second. A graph that needs both directions has
  // to add two.
  void link(int from, int to) {
    transitions.push_back({static_cast<int8_t>(from), static_cast<int8_t>(to), nullptr, -1, -1, -1, 1, &step});
  }
  // The returned pointer and the arrays behind it belong to this graph, so they are good for as
  // long as the graph lives. Calling it again rebuilds the same info in place and gives the same
  // address.
  const vehicle_interaction_info* finish() {
    info = vehicle_interaction_info{"fixture",
                                    0,
                                    -1,
                                    static_cast<int32_t>(waypoints.size()),
                                    waypoints.data(),
                                    static_cast<int32_t>(transitions.size()),
                                    transitions.data(),
                                    1};
    return &info;
  }
};

class interaction_paths : public vehicle_interaction_test {
 protected:
  // A graph is a local of the test body and is already destroyed when this runs. The record, which
  // outlives the test, therefore gets its own data back before the base class tears down the rest.
  // The stick override and the local player handle are global too and are reset here.
  void TearDown() override {
    interaction_move_stick_override(false, 0.0f, 0.0f);
    local_player_set_handle(OBJECT_HANDLE_NONE);
    if (saved_) record()->vehicle_interaction = saved_;
    vehicle_interaction_test::TearDown();
  }
  vehicle_info* record() { return &vehicle_table_records()[vehicle_info_index_by_name("test_car")]; }
  // The test car on the path_graph's record.
  vehicle* car_on(path_graph& g) {
    // Keeps the pointer to put back later. A second call without restoring first would save a
    // graph's pointer here and lose the real one.
    saved_ = record()->vehicle_interaction;
    // The swap comes before car(), so the car that is returned already finds the graph in its
    // record.
    record()->vehicle_interaction = g.finish();
    return car();
  }
  human* npc(const vector3& at) { return human_from_handle(create("npc", at, zone_)->handle); }
  // Also makes the new human the local player. TearDown clears that handle again.
  human* player(const vector3& at) {
    human* h = human_from_handle(create("player", at, zone_)->handle);
    local_player_set_handle(h->handle);
    return h;
  }
  static int waypoint(vehicle* v, const char* name) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
    for (int i = 0; i < info->waypoint_count; ++i)
      if (strcmp(info->waypoints[i].name, name) == 0) return i;
    // An unknown name records a failure but does not stop the test, and the caller gets -1.
    ADD_FAILURE() << "no waypoint " << name;
    return -1;
  }
  static vector3 world_of(vehicle* v, int w) {
    vector3 p;
    matrix33 m;
    interaction_waypoint_transform(vehicle_interaction_info_of(v), v, w, &p, &m);
    return p;
  }
  // An occupant standing at a waypoint on the way out (the exit kinds all allowed).
  static int leaver(vehicle* v, human* h, int at) {
    vehicle_interaction_state* s = &v->interaction;
    const int i = vehicle_occupant_acquire(s, h);
    vehicle_occupant& o = s->occupants[i];
    o.role = OCCUPANT_LEAVING;
    // Equal from and to waypoints mean the occupant stands at that node and is not on a step
    // between two.
    o.from_waypoint = o.to_waypoint = static_cast<int8_t>(at);
    o.path[0] = static_cast<int8_t>(at);
    // path_end is the index of the last node, not a count, so zero here is a path of one node with
    // the occupant on it.
    o.path_pos = o.path_end = 0;
    for (uint8_t& cost : s->exit_costs) cost = 0;
    // The kind goes into the high four bits and the low four are kept. With a kind of 3, for
    // instance, flags of 0x2c would become 0x3c.
    s->flags = static_cast<uint8_t>((s->flags & 0x0f) | (VEHICLE_NODE_EXIT << 4));
    return i;
  }
  // The clock counts in microseconds: 1400 ms is passed on as 1,400,000, for both of its
  // arguments.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  // Null while the record holds its own data, which is how TearDown knows whether there is
  // something to restore.
  const vehicle_interaction_info* saved_ = nullptr;
};

// The two exits lie 1.5 to either side of the seat and differ in nothing but side and order, so
// the stick is what tips the choice between them.
TEST_F(interaction_paths, a_player_pushing_the_stick_leaves_by_the_door_on_that_side) {
  path_graph g;
  const int seat = g.add("seat", {0.0f, 0.0f, 0.0f}, VEHICLE_NODE_SEAT, 0, 0);
  const int left = g.add("exit_left", {-1.5f, 0.0f, 0.0f}, VEHICLE_NODE_EXIT);
  const int right = g.add("exit_right", {1.5f, 0.0f, 0.0f}, VEHICLE_NODE_EXIT);
  g.link(seat, left);
  g.link(seat, right);
  vehicle* v = car_on(g);
  ASSERT_NE(v, nullptr);
  human* p = player(world_of(v, seat));
  const int i = leaver(v, p, seat);
  struct push {
    float strafe, move;
    int expected;
  };
  // The character faces the car's forward axis (+z): its left is -x.
  for (const push& c : {push{-1.0f, 0.0f, left}, push{1.0f, 0.0f, right}, push{-0.6f, 0.6f, left}}) {
    // The diagonal push (-0.6, 0.6) has a length of about 0.85, past the 0.7 dead zone, though
    // neither axis reaches 0.7 alone. It still counts as left.
    interaction_move_stick_override(true, c.strafe, c.move);
    ASSERT_TRUE(interaction_plan_path(&v->interaction, i, seat)) << message();
    // The search stores a way out with the exit first and the seat last. interaction_plan_exit
    // turns it round afterwards.
    EXPECT_EQ(v->interaction.occupants[i].path[0], c.expected) << c.strafe;
    EXPECT_EQ(v->interaction.occupants[i].path[1], seat);
    EXPECT_EQ(v->interaction.occupants[i].path_end, 1);
  }
  // A stick resting within 0.7 of centre leaves the costs alone: the first exit of equal cost wins.
  interaction_move_stick_override(true, 0.3f, 0.3f);
  ASSERT_TRUE(interaction_plan_path(&v->interaction, i, seat));
  // The left exit was added and linked before the right one, which settles the tie. The stick at
  // (0.3, 0.3) is about 0.42 from centre.
  EXPECT_EQ(v->interaction.occupants[i].path[0], left);
}

TEST_F(interaction_paths, a_node_held_by_another_occupant_costs_by_what_the_owner_does) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int entry = waypoint(v, "enter_left");
  human* first = npc(world_of(v, entry));
  human* second = npc(world_of(v, entry) + vector3{-2.0f, 0.0f, 0.0f});
  const int a = vehicle_occupant_acquire(s, first), b = vehicle_occupant_acquire(s, second);
  // The owner is stored as the occupant index plus one, so occupant 0 is written as 1. Comparisons
  // with waypoint_use_owner need the same offset.
  s->waypoint_uses[entry] = waypoint_use_with_owner(waypoint_use_with_state(0, WAYPOINT_CLAIMED), a + 1);
  struct owner_case {
    int role, action;
    uint8_t held;
    float cost;
  };
  // The dearer the owner, the less likely it is to clear the node soon: 5 for one starting to
  // leave, 10 for one approaching, 25 for one getting in, 100 for one seated, and 1000 for a
  // seated one with vehicle_held set.
  for (const owner_case& c : {owner_case{OCCUPANT_ENTERING, OCCUPANT_ACTION_APPROACH, 0, 10.0f},
                              owner_case{OCCUPANT_SEATED, OCCUPANT_ACTION_SEATED, 0, 100.0f},
                              owner_case{OCCUPANT_SEATED, OCCUPANT_ACTION_SEATED, 1, 1000.0f},
                              owner_case{OCCUPANT_LEAVING, OCCUPANT_ACTION_BEGIN_LEAVING, 0, 5.0f},
                              owner_case{OCCUPANT_ENTERING, OCCUPANT_ACTION_GET_IN, 0, 25.0f}}) {
    s->occupants[a].role = c.role;
    s->occupants[a].action = c.action;
    first->vehicle_held = c.held;
    EXPECT_FLOAT_EQ(interaction_node_step_cost(s, b, entry), c.cost) << c.role << " " << c.action;
    // 0.7 is the plain cost of a step onto this node. The owner pays it whatever its own role and
    // action are.
    EXPECT_FLOAT_EQ(interaction_node_step_cost(s, a, entry), 0.7f) << "its own node";
    // Being free is a separate question from cost: even the cheapest owner, at 5, keeps the node
    // closed to the other occupant.
    EXPECT_FALSE(interaction_node_free_for(s, entry, b)) << "the second boarder waits";
    EXPECT_TRUE(interaction_node_free_for(s, entry, a));
  }
  // An owner whose entry has gone costs nothing and marks the claims for recomputing.
  vehicle_occupant_release(s, a);
  // Cleared after the release, so the dirty bit checked below can come from nothing but the cost
  // query.
  s->flags = 0;
  // Writes the claim again in the name of the released occupant, which makes it stale whatever the
  // release did to the node.
  s->waypoint_uses[entry] = waypoint_use_with_owner(waypoint_use_with_state(0, WAYPOINT_CLAIMED), a + 1);
  // The cost query is not a pure read: when it meets a stale owner it sets a flag in the state,
  // and a caller has to expect that.
  EXPECT_FLOAT_EQ(interaction_node_step_cost(s, b, entry), 0.7f);
  EXPECT_TRUE(s->flags & INTERACTION_CLAIMS_DIRTY);
  // Refused and blocked nodes by their use state.
  s->waypoint_uses[entry] = waypoint_use_with_state(0, WAYPOINT_REFUSED);
  EXPECT_FLOAT_EQ(interaction_node_step_cost(s, b, entry), 150.0f);
  // The same use state weighs more on a seat than on an entry: 1000 against 150.
  s->waypoint_uses[waypoint(v, "driver_seat")] = waypoint_use_with_state(0, WAYPOINT_REFUSED);
  EXPECT_FLOAT_EQ(interaction_node_step_cost(s, b, waypoint(v, "driver_seat")), 1000.0f);
}

TEST_F(interaction_paths, the_way_in_runs_from_the_nearest_entry_to_the_seat_and_waits_for_a_held_entry) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int entry = waypoint(v, "enter_left"), seat = waypoint(v, "driver_seat");
  human* h = npc(world_of(v, entry) + vector3{-0.5f, -0.6f, 0.0f});
  const int i = vehicle_occupant_acquire(s, h);
  s->occupants[i].role = OCCUPANT_ENTERING;
  s->occupants[i].action = OCCUPANT_ACTION_APPROACH;
  ASSERT_TRUE(interaction_plan_entry(s, i, 0)) << message();
  // A reference into the occupant array, so the checks further down see what the later calls
  // write.
  const vehicle_occupant& o = s->occupants[i];
  EXPECT_EQ(o.path[0], entry);
  EXPECT_EQ(o.path[1], seat);
  // -1 fills the slot behind the last node. Two nodes thus give path_end 1 and a -1 at index 2.
  EXPECT_EQ(o.path[2], -1);
  EXPECT_EQ(o.path_end, 1);
  EXPECT_EQ(o.path_pos, 0);
  // The plan takes its starting state from the occupant's waypoints, which are not set yet at this
  // point, and not from how close the human stands.
  EXPECT_EQ(o.state, OCCUPANT_STATE_WALK_TO_ENTRY) << "not standing at a waypoint yet, it walks up to the first";
  // Walking up, it already holds the entry node and the seat, so it walks to the node itself
  // rather than to the waiting spot beside it.
  interaction_recompute_claims(s);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[entry]), i + 1);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[seat]), i + 1);
  // Standing at the entry node, the same plan starts it there with the step timer.
  s->occupants[i].from_waypoint = s->occupants[i].to_waypoint = static_cast<int8_t>(entry);
  ASSERT_TRUE(interaction_plan_entry(s, i, 0)) << message();
  EXPECT_EQ(o.state, OCCUPANT_STATE_AT_WAYPOINT) << "it starts at its first waypoint";
  EXPECT_NEAR(timestamp_time_left(o.timer), INTERACTION_STEP_MS, 1);
  // The claims give it the entry and the seat ahead; a second boarder finds the entry held.
  interaction_recompute_claims(s);
  human* other = npc(world_of(v, entry) + vector3{-1.0f, -0.6f, 0.0f});
  const int j = vehicle_occupant_acquire(s, other);
  s->occupants[j].role = OCCUPANT_ENTERING;
  s->occupants[i].from_waypoint = s->occupants[i].to_waypoint = static_cast<int8_t>(entry);
  // Writing straight into an occupant does not tell the claims that anything changed, so the flag
  // is raised by hand before they are recomputed.
  s->flags |= INTERACTION_CLAIMS_DIRTY;
  interaction_recompute_claims(s);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[entry]), i + 1);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[seat]), i + 1);
  EXPECT_FALSE(interaction_node_free_for(s, entry, j));
  // A seat no waypoint names has no way in.
  EXPECT_FALSE(interaction_plan_entry(s, j, 7));
}

TEST_F(interaction_paths, a_search_needing_more_than_fifty_open_entries_fails) {
  // A costly direct step found first, a cheap detour found later: every node past it is reached
  // again at the lower cost and opened once more.
  for (const int chain : {8, 30}) {
    // A fresh graph for each length, living for one pass of the loop. That is why the record is
    // restored at the end of the pass and not left to TearDown.
    path_graph g;
    const int start = g.add("seat", {0.0f, 0.0f, 0.0f}, VEHICLE_NODE_SEAT, 0, 0);
    const int costly = g.add("costly", {0.0f, 0.0f, 1.0f}, VEHICLE_NODE_PLAIN);
    int previous = start;
    // The detour takes four steps from start to join, through three nodes, where the direct way
    // takes two.
    for (int k = 0; k < 3; ++k) {
      const int detour = g.add("detour", {1.0f, 0.0f, static_cast<float>(k)}, VEHICLE_NODE_PLAIN);
      g.link(previous, detour);
      previous = detour;
    }
    const int join = g.add("join", {0.0f, 0.0f, 2.0f}, VEHICLE_NODE_PLAIN);
    g.link(start, costly);
    g.link(costly, join);
    g.link(previous, join);
    previous = join;
    for (int k = 0; k < chain; ++k) {
      const int link = g.add("chain", {-1.0f, 0.0f, static_cast<float>(k)}, VEHICLE_NODE_PLAIN);
      g.link(previous, link);
      previous = link;
    }
    const int exit = g.add("exit", {-3.0f, 0.0f, 0.0f}, VEHICLE_NODE_EXIT);
    g.link(previous, exit);
    vehicle* v = car_on(g);
    ASSERT_NE(v, nullptr);
    // Refusing this node makes the two-step way dearer than the four-step detour. The nodes from
    // join onward are then reached first at the high cost and later improved.
    v->interaction.waypoint_uses[costly] = waypoint_use_with_state(0, WAYPOINT_REFUSED);
    const int i = leaver(v, npc(world_of(v, start)), start);
    // Empties the message first, so the text checked below is from this search and not from an
    // earlier one.
    msg_clear();
    const bool found = interaction_plan_path(&v->interaction, i, start);
    if (chain == 8) {
      // 15 nodes, 24 entries: the path is found but is longer than six nodes, so it is refused too.
      EXPECT_FALSE(found);
      // The cheap way has 14 nodes: the start, three detours, join, eight chain nodes and the
      // exit. The refusal therefore speaks of nodes and not of open entries.
      EXPECT_NE(std::string(message()).find("nodes"), std::string::npos) << message();
    } else {
      EXPECT_FALSE(found);
      // With a chain of 30, join, the chain and the exit make 32 nodes. Opened twice each they
      // need 64 entries, more than the 50 there are.
      EXPECT_NE(std::string(message()).find("open entries"), std::string::npos) << message();
    }
    // The record lets go of the graph before the graph is destroyed. Clearing saved_ keeps
    // TearDown from restoring a second time, and the car is removed so the next pass starts with a
    // new one.
    record()->vehicle_interaction = saved_;
    saved_ = nullptr;
    stream_out(v);
    object_destroy(v, w_, false);
  }
}

TEST_F(interaction_paths, a_blocked_exit_node_is_not_probed_again_before_one_and_a_half_seconds) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int exit = waypoint(v, "exit_right");
  vector3 node;
  matrix33 frame;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, exit, &node, &frame);
  // A wall a metre in front of the node.
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ci.box_size = vector3{1.0f, 3.0f, 1.0f};
  // The centre is 1.5 ahead and the box is 1 deep, so its near face is 1.0 from the node. Raised
  // by 1, the 3-high box reaches from 0.5 below the node to 2.5 above it.
  ci.position = node + frame.forward * 1.5f + vector3{0.0f, 1.0f, 0.0f};
  ci.motion_type = KIT_MOTION_FIXED;
  ci.filter_info = COLLISION_INFO_ZONE;
  body_handle wall = physkit_rigid_body_create(ci);
  s->waypoint_uses[exit] = waypoint_use_with_state(0, WAYPOINT_UNTESTED);
  // True means blocked. The probe also writes its result into waypoint_uses and starts the refresh
  // timer.
  EXPECT_TRUE(interaction_probe_outer_node(s, exit));
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_BLOCKED);
  EXPECT_NEAR(timestamp_time_left(s->refresh_time), INTERACTION_REFRESH_MS, 1);
  // The wall goes before the clock moves, so a node that still reads blocked afterwards shows a
  // kept result and not a new probe.
  physkit_rigid_body_release(wall);
  advance_ms(1400);
  interaction_refresh_outer_nodes(s);
  EXPECT_TRUE(interaction_probe_outer_node(s, exit)) << "the result is kept";
  // Together with the 1400 before, 1600 ms have passed, beyond the one and a half seconds.
  advance_ms(200);
  interaction_refresh_outer_nodes(s);
  // The refresh only puts the node back to untested and stops the timer. The probing itself waits
  // until the next call that asks about the node.
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_UNTESTED) << "thrown away";
  EXPECT_FALSE(timestamp_valid(s->refresh_time));
  EXPECT_FALSE(interaction_probe_outer_node(s, exit)) << "probed again, the wall gone";
  EXPECT_NE(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_BLOCKED);
  // An inner node is never probed.
  EXPECT_FALSE(interaction_probe_outer_node(s, waypoint(v, "driver_seat")));
}

TEST_F(interaction_paths, an_exit_node_of_a_fast_vehicle_is_only_for_placing_and_a_dive_needs_room) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int exit = waypoint(v, "exit_left"), dive = waypoint(v, "exit_dive");
  // The speed is written straight to the body and no simulation step follows, so the probe sees
  // exactly this value.
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 13.0f});
  s->waypoint_uses[exit] = waypoint_use_with_state(0, WAYPOINT_UNTESTED);
  // A place-only node still returns false, since it is not blocked. A caller that needs to tell it
  // from a walkable one has to read the use state.
  EXPECT_FALSE(interaction_probe_outer_node(s, exit));
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[exit]), WAYPOINT_PLACE_ONLY);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 12.0f});
  s->waypoint_uses[dive] = waypoint_use_with_state(0, WAYPOINT_UNTESTED);
  EXPECT_FALSE(interaction_probe_outer_node(s, dive)) << "open ground beside the car";
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[dive]), WAYPOINT_PLACE_ONLY);
}

TEST_F(interaction_paths, the_way_out_is_reversed_to_run_from_the_seat_to_the_exit) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int seat = waypoint(v, "driver_seat");
  const int i = leaver(v, npc(world_of(v, seat)), seat);
  // Costs are indexed by node kind. leaver() made them all zero; here each kind but the ordinary
  // exit goes up to 255, which steers the plan away from the other ways out, such as the dive.
  for (int k = 0; k < VEHICLE_EXIT_COST_KINDS; ++k) s->exit_costs[k] = k == VEHICLE_NODE_EXIT ? 0 : 255;
  ASSERT_TRUE(interaction_plan_exit(s, i)) << message();
  const vehicle_occupant& o = s->occupants[i];
  // This is the opposite order to what interaction_plan_path stores: the occupant walks from index
  // 0 upward, so the seat has to come first.
  EXPECT_EQ(o.path[0], seat);
  EXPECT_EQ(o.path[1], waypoint(v, "exit_left"));
  EXPECT_EQ(o.path_end, 1);
  EXPECT_EQ(o.path_pos, 0);
  EXPECT_EQ(o.state, OCCUPANT_STATE_AT_WAYPOINT);
}

TEST_F(interaction_paths, claims_mark_a_crossed_node_contested_and_ask_its_seated_owner_to_yield) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  const int entry = waypoint(v, "enter_left"), seat = waypoint(v, "driver_seat");
  human* rider = npc(world_of(v, seat));
  human* boarder = npc(world_of(v, entry));
  const int a = vehicle_occupant_acquire(s, rider), b = vehicle_occupant_acquire(s, boarder);
  ASSERT_TRUE(vehicle_seat_claim(s, a, 0, SEAT_CLAIM));
  vehicle_occupant& seated = s->occupants[a];
  seated.role = OCCUPANT_SEATED;
  seated.path[0] = static_cast<int8_t>(entry);
  seated.path[1] = static_cast<int8_t>(seat);
  // The rider has finished its way in: the position equals the end, at the seat. The boarder below
  // has the same two nodes but is still at index 0, so its next step leads onto the rider's seat.
  seated.path_end = seated.path_pos = 1;
  seated.from_waypoint = seated.to_waypoint = static_cast<int8_t>(seat);
  vehicle_occupant& coming = s->occupants[b];
  coming.role = OCCUPANT_ENTERING;
  coming.action = OCCUPANT_ACTION_GET_IN;
  coming.path[0] = static_cast<int8_t>(entry);
  coming.path[1] = static_cast<int8_t>(seat);
  coming.path_end = 1;
  coming.path_pos = 0;
  coming.from_waypoint = coming.to_waypoint = static_cast<int8_t>(entry);
  s->flags |= INTERACTION_CLAIMS_DIRTY;
  interaction_recompute_claims(s);
  EXPECT_FALSE(s->flags & INTERACTION_CLAIMS_DIRTY);
  // Recomputing does not take the seat from the rider: the node stays with the one who sits there,
  // and the boarder's wish shows in the contested bit and the request to make room.
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[seat]), a + 1);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[entry]), b + 1);
  EXPECT_TRUE(s->waypoint_uses[seat] & WAYPOINT_USE_CONTESTED);
  EXPECT_TRUE(rider->vehicle_make_room) << "the seated owner yields";
  // Giving way also drops the seat claim made at the start of the test.
  EXPECT_EQ(seated.claimed_seat, -1);
  // Taking a node someone else holds marks it contested too.
  interaction_take_node(s, b, seat);
  EXPECT_EQ(waypoint_use_owner(s->waypoint_uses[seat]), b + 1);
}

TEST_F(interaction_paths, a_short_range_node_near_an_entry_is_offered_as_a_further_start) {
  path_graph g;
  const int seat = g.add("seat", {0.0f, 0.0f, 0.0f}, VEHICLE_NODE_SEAT, 0, 0);
  const int entry = g.add("entry", {-1.4f, 0.0f, 0.0f}, VEHICLE_NODE_ENTER);
  const int near = g.add("step", {-1.4f, 0.0f, 0.8f}, VEHICLE_NODE_PLAIN, VEHICLE_NODE_SHORT_RANGE);
  const int far = g.add("far", {-1.4f, 0.0f, 3.0f}, VEHICLE_NODE_PLAIN, VEHICLE_NODE_SHORT_RANGE);
  // The step gets no link to the entry. A path that starts on it can therefore come from the
  // short-range rule alone and not from the transitions.
  g.link(entry, seat);
  const vehicle_interaction_info* info = g.finish();
  // The point (9, 0, 9) is far from everything, so the distance between node and entry decides:
  // 0.8 is near enough, 3.0 is not.
  EXPECT_TRUE(interaction_short_range_near_entry(info, entry, near, vector3{9.0f, 0.0f, 9.0f}));
  EXPECT_FALSE(interaction_short_range_near_entry(info, entry, far, vector3{9.0f, 0.0f, 9.0f}));
  // Here the node is still 3.0 from the entry, but the point is 0.5 from the entry, and that is
  // enough.
  EXPECT_TRUE(interaction_short_range_near_entry(info, entry, far, vector3{-1.4f, 0.0f, 0.5f})) << "the point is near";
  // The order of the arguments matters: the first must be the entry and the second the short-range
  // node, and swapped they give false.
  EXPECT_FALSE(interaction_short_range_near_entry(info, near, entry, vector3{}));
  vehicle* v = car_on(g);
  ASSERT_NE(v, nullptr);
  human* h = npc(world_of(v, near) + vector3{0.0f, -0.6f, 0.0f});
  const int i = vehicle_occupant_acquire(&v->interaction, h);
  vehicle_occupant& o = v->interaction.occupants[i];
  o.role = OCCUPANT_ENTERING;
  // Standing on the short-range step: only that node may start the way in.
  o.path[0] = static_cast<int8_t>(near);
  o.path_pos = o.path_end = 0;
  o.from_waypoint = o.to_waypoint = static_cast<int8_t>(near);
  ASSERT_TRUE(interaction_plan_path(&v->interaction, i, seat)) << message();
  EXPECT_EQ(o.path[0], near) << "it stands on the short-range node";
  // For someone boarding, the search's order already runs from the start to the seat, with the
  // entry put between the step and the seat.
  EXPECT_EQ(o.path[1], entry);
  EXPECT_EQ(o.path[2], seat);
}

}  // namespace
