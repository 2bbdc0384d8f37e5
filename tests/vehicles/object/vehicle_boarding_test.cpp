// Boarding, riding and leaving the demo car's interaction record: requests, seating, carrying,
// being thrown off, the engine and exit rules, everybody out. The characters here have no
// animation rig, so the way in is "put in without animation" unless a test sets the occupant up
// itself; the interaction pass and the way along the waypoints are the interaction paths' own.

#include <cmath>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "game/equipment_wiring.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"

namespace {

// Puts characters into the demo car's seats, moves the car, and gets them out again, checking the
// occupant entry, the character's own fields and the vehicle's flags at each stage. An occupant
// moves through the roles reserved, entering, seated and leaving, driven by an action and a state
// whose start functions sit in two shared row tables. Most tests run single steps by hand through
// seat() and pass_action(), and the last runs the real interaction pass frame after frame. Hooks
// set in SetUp record raised events in globals; tests also overwrite the row tables, so these are
// installed afresh before and after each test.
struct raised_event {
  int event;
  object_handle first, second;
};
// Filled by the hook lambdas, which capture nothing and so need globals. Boarding events come with
// two handles and go to g_raised; interaction events go to g_plain_events by number alone.
std::vector<raised_event> g_raised;
std::vector<int> g_plain_events;
int g_row_starts = 0;
// Takes the place of a row's start function. It does none of the row's work, so a count of 0
// proves that nothing was started again.
void count_start(vehicle_interaction_state*, int) { ++g_row_starts; }

class vehicle_boarding : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    vehicle_occupant_tables_install();
    g_raised.clear();
    g_plain_events.clear();
    g_row_starts = 0;
    vehicle_boarding_record_get() = vehicle_boarding_record{};
    vehicle_boarding_hooks_get().script_event = [](int event, object_handle a, object_handle b) {
      g_raised.push_back({event, a, b});
    };
    vehicle_interaction_hooks_get().script_event = [](int event, object_handle) { g_plain_events.push_back(event); };
    // Without these two hooks moving the vehicle would leave its riders behind; the teleport test
    // depends on them.
    vehicle_object_hooks& hooks = vehicle_object_hooks_get();
    hooks.occupants_reseat = vehicle_occupants_place;
    hooks.occupants_reseat_teleport = vehicle_occupants_place_teleport;
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
    vehicle_boarding_hooks_reset();
    // Also undoes count_start in the rows when a test stopped at a failed ASSERT before it could
    // reinstall them itself.
    vehicle_occupant_tables_install();
    vehicle_interaction_test::TearDown();
  }

  human* npc(int team = 0) {
    human* h = human_from_handle(create("npc", {3.0f, 0.0f, 3.0f}, zone_)->handle);
    if (h) h->team = team;
    return h;
  }
  // Makes the new character the local player, so a second call hands that role over and the
  // earlier character no longer has it.
  human* the_player() {
    human* h = human_from_handle(create("player", {4.0f, 0.0f, 3.0f}, zone_)->handle);
    if (h) local_player_set_handle(h->handle);
    return h;
  }
  // A name missing from the car's waypoints fails the test here and gives -1, which is no valid
  // waypoint.
  static int waypoint(vehicle* v, const char* name) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
    for (int i = 0; i < info->waypoint_count; ++i)
      if (strcmp(info->waypoints[i].name, name) == 0) return i;
    ADD_FAILURE() << "no waypoint " << name;
    return -1;
  }
  // Boards the character into the seat at once (forced and immediate, as the unstick does).
  static bool seat(human* h, vehicle* v, int seat) {
    const vehicle_enter_request request{seat, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
    // Claims left dirty by an earlier occupant's release are recomputed by the pass first.
    v->interaction.flags &= static_cast<uint8_t>(~INTERACTION_CLAIMS_DIRTY);
    if (!human_enter_vehicle(h, v, &request)) return false;
    // Looked up after the request, which is what adds the character. Despite the function's name
    // the result indexes the occupants array; it is not the seat's key, and it is -1 for someone
    // not aboard.
    const int index = vehicle_get_seat_index(h, &v->interaction);
    // The character has no rig: it is put in, and the next pass sends it straight in.
    if (index >= 0 && v->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
      vehicle_occupant_update_action(&v->interaction, index);
    return index >= 0 && v->interaction.occupants[index].role == OCCUPANT_SEATED;
  }
  // One pass over the occupant's action, the claims recomputed first as the pass does (the
  // recompute itself is the interaction paths'; nothing here contests a node).
  static void pass_action(vehicle* v, const human* h) {
    v->interaction.flags &= static_cast<uint8_t>(~INTERACTION_CLAIMS_DIRTY);
    vehicle_occupant_update_action(&v->interaction, vehicle_get_seat_index(h, &v->interaction));
  }
  // The character must be aboard, because the index is -1 otherwise. A reference taken here is
  // good only while that occupant keeps its place in the array.
  static vehicle_occupant& occupant(vehicle* v, const human* h) {
    return v->interaction.occupants[vehicle_get_seat_index(h, &v->interaction)];
  }
  // Works from the vehicle's present transform, so after a move it gives the seat's new place in
  // the world.
  static vector3 seat_position(vehicle* v, int seat) {
    vector3 p;
    matrix33 o;
    interaction_waypoint_transform(vehicle_interaction_info_of(v), v, interaction_find_seat_waypoint(seat, v), &p, &o);
    return p;
  }
};

TEST_F(vehicle_boarding, requests_reserve_keep_an_approach_and_put_in_until_the_model_appears) {
  // A reserve-only request claims the seat and leaves the character where it stands, in role 1.
  {
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    human* h = npc();
    const vector3 at = h->position;
    const vehicle_enter_request reserve{1, 0, -1, REQUEST_RESERVE_ONLY};
    ASSERT_TRUE(human_enter_vehicle(h, v, &reserve));
    const vehicle_occupant& o = occupant(v, h);
    EXPECT_EQ(o.role, OCCUPANT_RESERVED);
    EXPECT_EQ(o.action, OCCUPANT_ACTION_RESERVED);
    EXPECT_EQ(o.claimed_seat, 1);
    // A reservation is noted in vehicle_claimed, while vehicle_handle stays empty until the
    // character really boards.
    EXPECT_EQ(h->vehicle_claimed, v->handle);
    EXPECT_EQ(h->vehicle_handle, OBJECT_HANDLE_NONE) << "not boarding yet";
    EXPECT_EQ(vector3_distance_squared(h->position, at), 0.0f);
  }
  // A second request for the seat the character walks to succeeds and restarts nothing.
  {
    vehicle* v = car();
    human* h = npc();
    const vehicle_enter_request request{0, 0, -1, 0};
    ASSERT_TRUE(human_enter_vehicle(h, v, &request));
    vehicle_occupant& o = occupant(v, h);
    // Set by hand, because no pass runs here to take the character from its first action to
    // walking.
    o.action = OCCUPANT_ACTION_NONE;
    o.state = OCCUPANT_STATE_WALK_TO_ENTRY;  // under way, as the pass would have it
    occupant_step_row* actions = vehicle_occupant_action_rows();
    occupant_step_row* states = vehicle_occupant_state_rows();
    // Counting starts in every row from 1 up catches a restart whichever action or state the
    // second request might pick.
    for (int a = 1; a < OCCUPANT_ACTION_COUNT; ++a) actions[a].start = count_start;
    for (int s = 1; s < OCCUPANT_STATE_COUNT; ++s) states[s].start = count_start;
    EXPECT_TRUE(human_enter_vehicle(h, v, &request));
    EXPECT_EQ(g_row_starts, 0) << "no action or state started again";
    EXPECT_EQ(o.state, OCCUPANT_STATE_WALK_TO_ENTRY);
    EXPECT_EQ(o.role, OCCUPANT_ENTERING);
    // The real start functions must be back before the next block, which needs its actions to do
    // their work.
    vehicle_occupant_tables_install();
  }
  // A vehicle whose model is not streamed in takes the character in at once and keeps it there
  // until the model appears; then it sits in its seat.
  {
    // Made without stream_in, so it has no model yet.
    vehicle* v = make("automobile", "test_car", {10.0f, 0.6f, 0.0f});
    ASSERT_NE(v, nullptr);
    human* h = npc();
    const vehicle_enter_request request{0, 0, -1, 0};
    ASSERT_TRUE(human_enter_vehicle(h, v, &request));
    vehicle_occupant& o = occupant(v, h);
    // The request asks for nothing immediate; the absent model alone is what puts the character
    // straight in.
    EXPECT_EQ(o.action, OCCUPANT_ACTION_PUT_IN);
    EXPECT_EQ(o.placement, 1);
    EXPECT_EQ(h->movement_state, HUMAN_ACTION_SEATED);
    // Three rounds show that the action waits for the model instead of finishing, and that the
    // placing keeps the character at the vehicle's own position meanwhile.
    for (int frame = 0; frame < 3; ++frame) {
      vehicle_occupant_update_action(&v->interaction, 0);
      vehicle_occupants_place(v);
    }
    EXPECT_EQ(o.action, OCCUPANT_ACTION_PUT_IN) << "stays put in while the model is absent";
    EXPECT_LT(vector3_distance_squared(h->position, v->position), 1e-6f);
    stream_in(v);
    // With the model there, a single step finishes the put-in and moves the character from the
    // vehicle's origin to its seat.
    vehicle_occupant_update_action(&v->interaction, vehicle_get_seat_index(h, &v->interaction));
    EXPECT_EQ(occupant(v, h).role, OCCUPANT_SEATED);
    EXPECT_EQ(h->vehicle_seat_key, 0);
    EXPECT_EQ(v->seat_occupants[0], h->handle);
    EXPECT_LT(vector3_distance(h->position, seat_position(v, 0)), 1e-3f);
  }
}

TEST_F(vehicle_boarding, a_hostile_still_walking_in_is_sent_away_and_a_seated_one_stays) {
  // Set before anybody boards, since the boarder's request is what looks for hostiles aboard.
  team_set_attitude(0, ATTITUDE_HOSTILE, 1);
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* seated = npc(1);
  ASSERT_TRUE(seat(seated, v, 1));
  human* walking = npc(1);
  const vehicle_enter_request request{2, 0, -1, 0};
  vehicle_occupant_tables_install();
  // The walker is on its way in (state 1) when the other starts boarding.
  const vehicle_enter_request any{-1, 1, -1, 0};
  // Takes whichever request the car accepts; seat 1 is already filled by the seated hostile.
  ASSERT_TRUE(human_enter_vehicle(walking, v, &any) || human_enter_vehicle(walking, v, &request));
  vehicle_occupant& w = occupant(v, walking);
  // Its claim handed on so that the boarder finds a seat in the two-seat car.
  vehicle_seat_claim(&v->interaction, vehicle_get_seat_index(walking, &v->interaction), w.claimed_seat, SEAT_GIVE_UP);
  // Puts the walker in the middle of its approach by hand, the stage at which a hostile may still
  // be turned back.
  w.action = OCCUPANT_ACTION_NONE;
  w.state = OCCUPANT_STATE_WALK_TO_ENTRY;
  human* boarder = npc(0);
  const vehicle_enter_request driver{0, 0, -1, 0};
  EXPECT_TRUE(human_enter_vehicle(boarder, v, &driver));
  EXPECT_EQ(vehicle_get_seat_index(walking, &v->interaction), -1) << "sent away";
  EXPECT_EQ(walking->vehicle_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(occupant(v, seated).role, OCCUPANT_SEATED) << "a seated hostile is not affected";
  // Put back so that the teams' attitude does not carry over into later tests.
  team_set_attitude(0, ATTITUDE_NONE, 1);
}

TEST_F(vehicle_boarding, seating_shows_the_driver_hint_raises_event_43_for_non_players_and_switches_handling) {
  struct hint_case {
    int special_type;
    bool mine_turret;
    const char* hint;
  };
  // A mount whose turret lays mines, for the cases that carry one.
  weapon_info mine;
  // The lookup goes from the mount to its turret, to the primary weapon and then to the weapon's
  // class, so these few fields are enough. Both objects live on the stack, and the row must stop
  // pointing at them before the test ends.
  mine.weapon_class = WEAPON_CLASS_THROWN_MINE;
  turret_info mine_turret;
  mine_turret.primary_weapon = &mine;
  // The order of choice: a tank gets the tank hint even with a mine turret, a mine turret comes
  // next, and a vehicle with neither gets the plain driving hint.
  for (const hint_case& c :
       {hint_case{SPECIAL_VEHICLE_TANK, false, "Tanks"}, hint_case{SPECIAL_VEHICLE_TANK, true, "Tanks"},
        hint_case{SPECIAL_VEHICLE_NONE, true, "Mine_Pooper"}, hint_case{SPECIAL_VEHICLE_NONE, false, "Driving"}}) {
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    // The info is the vehicle's table row, not its own copy, so the changes have to be undone in
    // each round or the next car would inherit them.
    const int32_t saved = v->info->special_vehicle_type;
    const int32_t saved_mounts = v->info->mount_count;
    const vehicle_mount_info saved_mount = v->info->mounts[0];
    v->info->special_vehicle_type = c.special_type;
    if (c.mine_turret) {
      v->info->mount_count = 1;
      v->info->mounts[0].attachedturret = &mine_turret;
    }
    // Cleared so that a hint left by the round before cannot satisfy the check.
    vehicle_boarding_record_get() = vehicle_boarding_record{};
    human* p = the_player();
    ASSERT_TRUE(seat(p, v, 0));
    EXPECT_STREQ(vehicle_boarding_record_get().last_tool_tip, c.hint) << "mine turret " << c.mine_turret;
    v->info->special_vehicle_type = saved;
    v->info->mount_count = saved_mounts;
    v->info->mounts[0] = saved_mount;
    const uint32_t out = EXIT_IMMEDIATE;
    human_exit_vehicle(&out, p);
  }
  // The seatings above raised events of their own, and the checks below count from empty.
  g_raised.clear();
  g_plain_events.clear();
  vehicle* v = car();
  human* p = the_player();
  // Immediate but not forced, and without seat(), so the events can be checked between the start
  // of boarding and the seating.
  const vehicle_enter_request request{0, 0, -1, REQUEST_IMMEDIATE};
  ASSERT_TRUE(human_enter_vehicle(p, v, &request));
  EXPECT_EQ(g_plain_events, std::vector<int>{SCRIPT_EVENT_PLAYER_ENTERS_VEHICLE})
      << "the player raised 41 at the start";
  pass_action(v, p);  // put in, then seated
  pass_action(v, p);
  EXPECT_EQ(occupant(v, p).role, OCCUPANT_SEATED);
  EXPECT_TRUE(g_raised.empty()) << "and none at seating";
  EXPECT_EQ(local_player_vehicle_handle(), v->handle);
  automobile* car = automobile_from_object(v);
  ASSERT_NE(car, nullptr);
  // The handling flag lives in the automobile's physics instance, so it is checked only where one
  // was built.
  if (car->physics_built && car->physics.instance) {
    EXPECT_FALSE(car->physics.instance->control_flags & AUTOMOBILE_AI_HANDLING) << "the player drives";
  }
  human* rider = npc();
  ASSERT_TRUE(seat(rider, v, 1));
  // Exactly one event, raised at seating and carrying the character first and the vehicle second.
  // The player raised a different one, when boarding began.
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].event, SCRIPT_EVENT_CHARACTER_ENTERS_VEHICLE);
  EXPECT_EQ(g_raised[0].first, rider->handle);
  EXPECT_EQ(g_raised[0].second, v->handle);
  const uint32_t out = EXIT_IMMEDIATE;
  EXPECT_GE(human_exit_vehicle(&out, p), 0);
  EXPECT_EQ(p->vehicle_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(local_player_vehicle_handle(), OBJECT_HANDLE_NONE);
  if (car->physics_built && car->physics.instance) {
    EXPECT_TRUE(car->physics.instance->control_flags & AUTOMOBILE_AI_HANDLING) << "back to the AI's handling";
  }
}

TEST_F(vehicle_boarding, a_teleported_vehicle_brings_every_occupant_to_its_seat_in_the_same_frame) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* a = npc();
  human* b = npc();
  ASSERT_TRUE(seat(a, v, 0));
  ASSERT_TRUE(seat(b, v, 1));
  ASSERT_TRUE(v->veh_flags & VEH_F_OCCUPIED);
  matrix33 turned = matrix33_make_euler(0.0f, 0.0f, 1.2f);
  // No pass runs after this call, so the riders can reach their seats only through the reseat
  // hooks. The turn of 1.2 radians means that the seat offsets have to rotate as well as move.
  v->set_transform({40.0f, 2.0f, -25.0f}, turned, true);
  EXPECT_LT(vector3_distance(a->position, seat_position(v, 0)), 1e-3f);
  EXPECT_LT(vector3_distance(b->position, seat_position(v, 1)), 1e-3f);
  // Guards the two checks above, which would also hold if both seats gave the same point.
  EXPECT_GT(vector3_distance(a->position, b->position), 0.5f) << "two seats, two places";
}

TEST_F(vehicle_boarding, an_exposed_rider_is_thrown_off_above_its_limit_and_a_covered_one_is_not) {
  // The passenger seat made exposed ("Eject on Explosion") for the test, then restored.
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  // The waypoints belong to the vehicle type and are shared by the cars made in the loop, so
  // changing them once here reaches all of them. That is also why the flags must be restored at
  // the end.
  auto* info = const_cast<vehicle_interaction_info*>(vehicle_interaction_info_of(v));
  vehicle_interaction_waypoint& w = info->waypoints[interaction_find_seat_waypoint(1, v)];
  const uint8_t saved = w.node_flags;
  struct jolt_case {
    bool exposed;
    bool players_vehicle;
    float accel;  // m/s^2 along the car's side
    bool thrown;
  };
  const jolt_case cases[] = {
      {true, false, 210.0f, true},    // above 200
      {true, true, 210.0f, false},    // the player's vehicle allows 220
      {true, true, 230.0f, true},     // above 220
      {false, false, 400.0f, false},  // a covered seat keeps its rider
  };
  for (const jolt_case& c : cases) {
    w.node_flags = c.exposed ? static_cast<uint8_t>(saved | VEHICLE_NODE_EJECT_ON_EXPLOSION) : saved;
    // A fresh car and rider for each case, because a thrown rider is no longer seated.
    vehicle* car_here = car();
    human* rider = npc();
    ASSERT_TRUE(seat(rider, car_here, 1));
    local_player_set_vehicle(c.players_vehicle ? car_here->handle : OBJECT_HANDLE_NONE);
    vehicle_occupant& o = occupant(car_here, rider);
    // The placement is chosen at seating from the node's flag: 2 for an exposed seat, 1 for a
    // covered one. The flag therefore has to be set before the rider sits down.
    EXPECT_EQ(o.placement, c.exposed ? 2 : 1);
    // The seat moved at this speed last frame and stands still now.
    o.velocity = car_here->orientation.right * (c.accel * BOARDING_FRAME_SECONDS);
    vehicle_occupants_place(car_here);
    // A thrown rider may already be gone from the occupants or still be there on its way out; both
    // count.
    const bool thrown =
        vehicle_get_seat_index(rider, &car_here->interaction) < 0 ||
        car_here->interaction.occupants[vehicle_get_seat_index(rider, &car_here->interaction)].role == OCCUPANT_LEAVING;
    EXPECT_EQ(thrown, c.thrown) << "exposed " << c.exposed << " player's " << c.players_vehicle << " a " << c.accel;
  }
  w.node_flags = saved;
}

TEST_F(vehicle_boarding, a_settled_rider_holds_both_bone_anchors_on_the_vehicle) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* rider = npc();
  ASSERT_TRUE(seat(rider, v, 1));
  // The state's step marks the rider settled. The placing that follows uses the mark to attach
  // both anchors and then clears it, so the order of these two calls matters.
  vehicle_occupant_update_state(&v->interaction, vehicle_get_seat_index(rider, &v->interaction));
  EXPECT_TRUE(occupant(v, rider).settled);
  vehicle_occupants_place(v);
  for (const human_bone_anchor& a : rider->vehicle_ride.anchors) EXPECT_EQ(a.object, v->handle);
  EXPECT_FALSE(occupant(v, rider).settled) << "cleared once attached";
}

TEST_F(vehicle_boarding, the_player_driver_leaves_the_engine_running_above_28_mph_and_stops_it_at_rest) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  automobile* car_object = automobile_from_object(v);
  ASSERT_NE(car_object, nullptr);
  // The speed is set on the physics body, so without one the cases would mean nothing.
  if (v->body == BODY_NONE) GTEST_SKIP() << "no chassis body";
  struct engine_case {
    float speed;  // m/s forward
    bool running;
  };
  // 15 m/s is about 33.6 mph, above the 28 mph limit of roughly 12.5 m/s.
  for (const engine_case& c : {engine_case{15.0f, true}, engine_case{0.0f, false}}) {
    human* p = the_player();
    ASSERT_TRUE(seat(p, v, 0));
    ASSERT_TRUE(v->veh_flags & VEH_F_ENGINE_RUNNING);
    // Released in both rounds, so that speed is the one thing that differs.
    automobile_set_handbrake(car_object, false);
    physkit_body_set_linear_velocity(v->body, v->orientation.forward * c.speed);
    // Called directly, because the engine is decided as leaving begins, before the character is
    // out.
    vehicle_occupant_begin_leaving(&v->interaction, vehicle_get_seat_index(p, &v->interaction), false);
    EXPECT_EQ((v->veh_flags & VEH_F_ENGINE_RUNNING) != 0, c.running) << c.speed << " m/s";
    const uint32_t out = EXIT_IMMEDIATE;
    // Empties the driver's seat for the next round; the line below brings the car to rest again.
    human_exit_vehicle(&out, p);
    physkit_body_set_linear_velocity(v->body, vector3{});
  }
}

TEST_F(vehicle_boarding, exit_kinds_follow_the_vehicle_upside_down_once_it_rests) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  struct rank_case {
    bool upside_down;
    float speed;
    int best;
  };
  // Upright gives the normal exit. Upside down at 3 m/s the upside-down exit is still ruled out,
  // and at 0.5 m/s the car counts as resting and that exit is best. A best of 0 here stands for
  // anything but the upside-down kind.
  for (const rank_case& c : {rank_case{false, 0.0f, VEHICLE_NODE_EXIT}, rank_case{true, 3.0f, 0},
                             rank_case{true, 0.5f, VEHICLE_NODE_EXIT_UPSIDE_DOWN}}) {
    matrix33 o = v->orientation;
    // Right and up are both negated, which is half a turn about forward; negating up alone would
    // mirror the car instead of turning it.
    if (c.upside_down)
      o = matrix33{vector3{-1.0f, 0.0f, 0.0f}, vector3{0.0f, -1.0f, 0.0f}, vector3{0.0f, 0.0f, 1.0f}};
    else
      o = matrix33{};
    v->set_transform(v->position, o, true);
    // The speed is given to the body and to the vehicle's own copy, since no physics step runs to
    // carry it from one to the other.
    if (v->body != BODY_NONE) physkit_body_set_linear_velocity(v->body, vector3{c.speed, 0.0f, 0.0f});
    v->linear_velocity = vector3{c.speed, 0.0f, 0.0f};
    // Clears the mark of the earlier ranking, so that this round's transform and speed are ranked
    // afresh.
    s->flags &= static_cast<uint8_t>(~INTERACTION_EXITS_RANKED);
    vehicle_rank_exit_kinds(s);
    // The best kind is kept in the upper four bits of the flags, above the single-bit marks.
    const int best = s->flags >> 4;
    if (c.best == 0) {
      EXPECT_NE(best, VEHICLE_NODE_EXIT_UPSIDE_DOWN) << "not while it still moves";
      // 255 is the highest cost a byte holds and marks the kind as ruled out.
      EXPECT_EQ(s->exit_costs[VEHICLE_NODE_EXIT_UPSIDE_DOWN], 255);
    } else {
      EXPECT_EQ(best, c.best);
    }
  }
}

TEST_F(vehicle_boarding, a_repeated_plain_exit_request_does_not_restart_an_exit_in_progress) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* rider = npc();
  ASSERT_TRUE(seat(rider, v, 1));
  const uint32_t plain = 0;
  ASSERT_GE(human_exit_vehicle(&plain, rider), 0);
  vehicle_occupant& o = occupant(v, rider);
  EXPECT_EQ(o.role, OCCUPANT_LEAVING);
  // The action is not stepped here, so the exit stays in its first stage, which is where a restart
  // would be easiest to miss.
  EXPECT_EQ(o.action, OCCUPANT_ACTION_BEGIN_LEAVING) << "waits for the pass to plan the way out";
  occupant_step_row* actions = vehicle_occupant_action_rows();
  for (int a = 1; a < OCCUPANT_ACTION_COUNT; ++a) actions[a].start = count_start;
  EXPECT_GE(human_exit_vehicle(&plain, rider), 0);
  // A null request means the same as one with no flags set.
  EXPECT_GE(human_exit_vehicle(nullptr, rider), 0);
  EXPECT_EQ(g_row_starts, 0);
  // The immediate exit below needs the real start functions to take the rider out.
  vehicle_occupant_tables_install();
  const uint32_t at_once = EXIT_IMMEDIATE;
  EXPECT_GE(human_exit_vehicle(&at_once, rider), 0) << "an immediate one still pops it out";
  EXPECT_EQ(rider->vehicle_handle, OBJECT_HANDLE_NONE);
}

TEST_F(vehicle_boarding, leaving_at_once_puts_the_character_on_foot_near_the_nearest_exit_node) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = the_player();
  ASSERT_TRUE(seat(p, v, 0));
  EXPECT_EQ(p->movement_state, HUMAN_ACTION_STATE_DRIVING);
  const uint32_t out = EXIT_IMMEDIATE;
  ASSERT_GE(human_exit_vehicle(&out, p), 0);
  EXPECT_EQ(p->vehicle_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->vehicle_seat_key, -1);
  EXPECT_EQ(v->seat_occupants[0], OBJECT_HANDLE_NONE);
  EXPECT_EQ(v->interaction.occupant_count, 0);
  // The player was the only one aboard, so the count falls to 0 and the occupied flag goes with
  // it.
  EXPECT_FALSE(v->veh_flags & VEH_F_OCCUPIED) << "the last one out clears the flag";
  EXPECT_EQ(p->movement_state, 0);
  vector3 exit_left;
  matrix33 o;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint(v, "exit_left"), &exit_left, &o);
  // Height is left out, so only the distance along the ground from the exit node counts, up to 2
  // m.
  const vector3 d = p->position - exit_left;
  EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 2.0f);
}

TEST_F(vehicle_boarding, everybody_out_sends_the_player_out_and_asks_the_others_to_make_room) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = the_player();
  human* rider = npc();
  ASSERT_TRUE(seat(p, v, 0));
  ASSERT_TRUE(seat(rider, v, 1));
  // The two riders are treated differently: the player starts leaving at once, while the other is
  // only marked to make room and loses its seat claim, and may still be aboard.
  vehicle_occupants_all_out(v);
  EXPECT_EQ(occupant(v, p).role, OCCUPANT_LEAVING);
  EXPECT_TRUE(rider->vehicle_make_room);
  EXPECT_EQ(occupant(v, rider).claimed_seat, -1) << "gave its claim up";
}

TEST_F(vehicle_boarding, an_apc_passenger_without_a_rifle_carries_an_m16_with_60_rounds_afterwards) {
  load_tables(vehicle_fixture_row("APC", "<vehicle_family>apc</vehicle_family>") +
              vehicle_fixture_row("apc_car", "<vehicle_family>apc</vehicle_family>"));
  vehicle_table_records()[vehicle_info_index_by_name("apc_car")].stream_container = container();
  vehicle* v = make("automobile", "apc_car");
  ASSERT_NE(v, nullptr) << message();
  // Checked first, because in an ordinary car the cases that expect no rifle would pass for the
  // wrong reason.
  ASSERT_TRUE(vehicle_is_apc(v->info));
  stream_in(v);
  // The rifle's rows, and a carbine for a passenger who has a loaded weapon of his own; the game's
  // weapon objects behind the inventory, made in the test zone wherever the riders stand.
  struct game_equipment {
    std::vector<world_zone**> cells;
    // Saved when the struct is made, before the wiring is installed. The destructor then restores
    // the services, tables and zone cells even when an ASSERT ends the test early.
    equipment_services saved = equipment_services_get();
    ~game_equipment() {
      equipment_services_get() = saved;
      inventory_items_clear();
      weapon_table_main_clear();
      for (world_zone** cell : cells) *cell = nullptr;
    }
  } equipment;
  // Only empty cells are filled, and they are remembered so that cells which already had a zone
  // are left alone on the way out.
  for (world_zone*& cell : w_->zone_table)
    if (!cell) {
      cell = zone_;
      equipment.cells.push_back(&cell);
    }
  ASSERT_TRUE(equipment_wiring_install());
  inventory_entry_pool_init();
  ASSERT_TRUE(inventory_item_rows_load({"m16", "carbine"}));
  ASSERT_TRUE(weapon_rows_load(weapon_record("m16", 1, "<Inventory_Item>m16</Inventory_Item>") +
                               weapon_record("carbine", 2, "<Inventory_Item>carbine</Inventory_Item>")));
  // A passenger with no weapon gets the rifle, the driver in seat 0 does not, and neither does a
  // passenger who carries a carbine.
  const struct {
    int seat;
    bool own_carbine;
    bool gets_m16;
  } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seat " << c.seat << (c.own_carbine ? " with a carbine" : ""));
    human* rider = npc();
    // Emptied so that a weapon the character was created with cannot decide the case.
    inventory_clear(rider, true, false);
    if (c.own_carbine) {
      ASSERT_NE(inventory_add_weapon_by_name("carbine", rider, 1, 30, -1, false, false), nullptr) << message();
    }
    ASSERT_TRUE(seat(rider, v, c.seat));
    const uint32_t out = EXIT_IMMEDIATE;
    ASSERT_GE(human_exit_vehicle(&out, rider), 0);
    inventory_entry* rifle = inventory_find_by_name("m16", rider);
    EXPECT_EQ(rifle != nullptr, c.gets_m16);
    if (!rifle) continue;
    const object* weapon = object_from_handle(rifle->held);
    ASSERT_NE(weapon, nullptr);
    const weapon_rounds rounds = equipment_services_get().weapon_get_rounds(const_cast<object*>(weapon));
    // The 60 rounds are the total; how they are split between the magazine and the reserve is not
    // fixed here.
    EXPECT_EQ(rounds.loaded + rounds.reserve, 60);
    EXPECT_EQ(rider->next_inventory_entry, rifle) << "and takes it up";
  }
}

// The whole way in and out along the demo car's waypoints: the interaction paths and the pass's
// states 2 to 4 with the boarding and leaving actions.
TEST_F(vehicle_boarding, a_walk_in_climbs_through_the_left_door_and_a_walk_out_ends_by_the_left_exit) {
  // The player starts on the car's right and walks round it to the left "Enter Node" (the
  // characters here have no rig, so the door swings by itself and each move ends at once).
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = the_player();
  // No flags, so nothing is skipped: the player has to walk up, pass the door and climb in.
  const vehicle_enter_request request{0, 0, -1, 0};
  ASSERT_TRUE(human_enter_vehicle(p, v, &request));
  const int enter_left = waypoint(v, "enter_left");
  vector3 node;
  matrix33 facing;
  // Worked out once, before the walk, as the car stands still throughout.
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, enter_left, &node, &facing);
  bool walked = false, stood_at_node = false;
  // The clock moves before the pass in every frame, so that timed steps such as the door see time
  // go by.
  const auto frame = [&] {
    game_clock_advance(33333, 33333);
    vehicles_interaction_pass(VEHICLE_TEST_FRAME);
  };
  // At most 300 frames, about 10 s, so a way in that gets stuck fails below instead of looping for
  // ever.
  for (int i = 0; i < 300 && occupant(v, p).role != OCCUPANT_SEATED; ++i) {
    frame();
    const vehicle_occupant& o = occupant(v, p);
    walked |= o.state == OCCUPANT_STATE_WALK_TO_ENTRY;
    // Only the first frame at the entry node is measured, since the player moves on into the car
    // from there.
    if (o.state == OCCUPANT_STATE_AT_WAYPOINT && o.from_waypoint == enter_left && !stood_at_node) {
      stood_at_node = true;
      const vector3 d = p->position - node;
      // Squared distance along the ground: 0.25 is half a metre.
      EXPECT_LT(d.x * d.x + d.z * d.z, 0.25f) << "attached at the node, not short of it";
    }
  }
  EXPECT_TRUE(walked) << "the way in starts by walking up to the car";
  EXPECT_TRUE(stood_at_node);
  EXPECT_EQ(occupant(v, p).role, OCCUPANT_SEATED);
  EXPECT_EQ(occupant(v, p).from_waypoint, waypoint(v, "driver_seat"));
  // 90 frames are 3 s, comfortably more than the 2 s within which the door check comes round.
  for (int i = 0; i < 90; ++i) frame();  // the rider's door check comes round within 2 s
  EXPECT_EQ(occupant(v, p).door_use, -1) << "the door is closed again";
  ASSERT_GE(human_exit_vehicle(nullptr, p), 0);
  // Leaving is finished when the player's vehicle handle is empty, so that ends the loop; the 300
  // frames are again just a bound.
  for (int i = 0; i < 300 && p->vehicle_handle != OBJECT_HANDLE_NONE; ++i) frame();
  EXPECT_EQ(p->vehicle_handle, OBJECT_HANDLE_NONE);
  vector3 exit;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint(v, "exit_left"), &exit, &facing);
  // Squared as well, so 4 means within 2 m of the exit node.
  EXPECT_LT(vector3_distance_squared(p->position, exit), 4.0f) << "out on foot by the left exit";
}

}  // namespace
