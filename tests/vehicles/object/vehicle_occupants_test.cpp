// The demo car's interaction record with characters: occupant entries, seat claims and the
// player's takeover, door uses and their timeouts, the inside and outer-node tests, the entry
// markers and the local player's leaving.

#include <algorithm>
#include <vector>

#include "app/metrics.h"
#include "base/clock.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "tests/audio/named_sounds.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// The hooks that fill these two lists are lambdas without captures, so the records have to live at
// namespace level. SetUp empties both, or one test would count what an earlier one left behind.
std::vector<int> g_markers;
std::vector<std::pair<int, object_handle>> g_events;

// SetUp points two hooks at the lists above, one for entry markers and one for script events, so a
// test acts on the car's interaction record and then reads what the hooks noted. Tests that need a
// vehicle state no helper sets up write it straight into the record or the character.
class vehicle_occupants : public vehicle_interaction_test {
 protected:
  named_sounds names_;  // the tables' sound names resolve
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    g_markers.clear();
    g_events.clear();
    vehicle_interaction_hooks& hooks = vehicle_interaction_hooks_get();
    interface_services_get().vehicle_target_marker_add = [](object_handle, int waypoint, const vector3&, float) {
      g_markers.push_back(waypoint);
    };
    hooks.script_event = [](int event, object_handle vehicle) { g_events.emplace_back(event, vehicle); };
  }
  void TearDown() override {
    // The local player's handle is global and one test sets it, so it is cleared while the objects
    // of that test still exist.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    vehicle_interaction_test::TearDown();
  }

  human* npc() { return human_from_handle(create("npc", {3.0f, 0.0f, 3.0f}, zone_)->handle); }
  human* player_human() { return human_from_handle(create("player", {4.0f, 0.0f, 3.0f}, zone_)->handle); }
  // Turns a waypoint's name from the tables into its index, which is what the interaction record
  // stores. An unknown name marks the test failed but does not stop it, and the caller goes on
  // with -1.
  static int waypoint(vehicle* v, const char* name) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
    for (int i = 0; i < info->waypoint_count; ++i)
      if (strcmp(info->waypoints[i].name, name) == 0) return i;
    ADD_FAILURE() << "no waypoint " << name;
    return -1;
  }
  static const vehicle_interaction_transition* transition(vehicle* v, const char* from, const char* to) {
    // The cache starts at -1 on every call, so a lookup does not lean on the result of an earlier
    // one.
    int8_t cache = -1;
    return interaction_find_transition(vehicle_interaction_info_of(v), &cache, waypoint(v, from), waypoint(v, to));
  }
  // The clock counts in microseconds, so 2400 ms moves both of its values by 2400000.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
};

TEST_F(vehicle_occupants, a_character_keeps_its_entry_and_a_ninth_is_refused) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  EXPECT_EQ(s->owner, v) << "reset at creation";
  std::vector<human*> humans;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    // In an empty record the entries are handed out in order from 0, so a character's place in the
    // vector is also its entry index. The lines below rely on that for humans[3] and humans[5].
    humans.push_back(npc());
    ASSERT_NE(humans.back(), nullptr);
    EXPECT_EQ(vehicle_occupant_acquire(s, humans.back()), i);
  }
  EXPECT_EQ(vehicle_occupant_acquire(s, humans[3]), 3) << "the same character asking again";
  EXPECT_EQ(s->occupant_count, VEHICLE_OCCUPANTS_MAX);
  EXPECT_EQ(vehicle_occupant_acquire(s, npc()), -1) << "a ninth";
  vehicle_occupant_release(s, 5);
  // One less than the maximum also shows that the refused character was not counted. Releasing the
  // same entry a second time below must leave the count here, not take it down by another one.
  EXPECT_EQ(s->occupant_count, VEHICLE_OCCUPANTS_MAX - 1);
  EXPECT_EQ(vehicle_get_seat_index(humans[5], s), -1);
  vehicle_occupant_release(s, 5);  // a free entry: nothing
  EXPECT_EQ(s->occupant_count, VEHICLE_OCCUPANTS_MAX - 1);
}

TEST_F(vehicle_occupants, the_player_takes_a_seat_only_reserved_by_a_non_player_who_must_leave) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  human* guard = npc();
  human* rider = npc();
  const int g = vehicle_occupant_acquire(s, guard), r = vehicle_occupant_acquire(s, rider);
  ASSERT_TRUE(vehicle_seat_claim(s, g, 0, SEAT_CLAIM));
  // The role is written by hand after the claim. It makes the guard's hold on seat 0 a mere
  // reservation, while the rider claims seat 1 in the plain way.
  s->occupants[g].role = OCCUPANT_RESERVED;
  ASSERT_TRUE(vehicle_seat_claim(s, r, 1, SEAT_CLAIM));
  // Uses are stored by waypoint, not by seat, so the seat number has to be translated before its
  // state can be read.
  const int seat_waypoint = interaction_find_seat_waypoint(0, v);
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[seat_waypoint]), WAYPOINT_CLAIMED);
  EXPECT_EQ(guard->vehicle_claimed, v->handle);

  human* other = npc();
  const int o = vehicle_occupant_acquire(s, other);
  EXPECT_FALSE(vehicle_seat_claim(s, o, 0, SEAT_CLAIM)) << "a non-player does not take a claimed seat";

  human* p = player_human();
  ASSERT_NE(p, nullptr);
  const int me = vehicle_occupant_acquire(s, p);
  // The same call on the same seat has just failed for a non-player. For the player it succeeds,
  // and it changes three sides at once: the player's entry and handle, the guard's entry and
  // handle, and the leave marks of the others.
  ASSERT_TRUE(vehicle_seat_claim(s, me, 0, SEAT_CLAIM));
  EXPECT_EQ(s->occupants[me].claimed_seat, 0);
  EXPECT_EQ(p->vehicle_claimed, v->handle);
  EXPECT_EQ(s->occupants[g].claimed_seat, -1) << "the reserving guard gave the seat up";
  EXPECT_EQ(guard->vehicle_claimed, OBJECT_HANDLE_NONE);
  EXPECT_TRUE(guard->vehicle_make_room);
  EXPECT_TRUE(s->occupants[g].must_leave);
  EXPECT_TRUE(s->occupants[r].must_leave) << "every other occupant makes room";
  EXPECT_FALSE(s->occupants[me].must_leave);
  // Giving the claim up frees the waypoint; refusing it marks it and starts the refresh.
  EXPECT_TRUE(vehicle_seat_claim(s, me, 0, SEAT_GIVE_UP));
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[seat_waypoint]), WAYPOINT_FREE);
  // The claim was already given up above, so this shows that a seat can be refused by an occupant
  // that no longer holds it.
  EXPECT_TRUE(vehicle_seat_claim(s, me, 0, SEAT_REFUSE));
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[seat_waypoint]), WAYPOINT_REFUSED);
  EXPECT_TRUE(timestamp_valid(s->refresh_time));
}

TEST_F(vehicle_occupants, in_a_caravan_bus_the_others_leave_one_after_another_from_about_five_and_a_half_seconds) {
  // Both rows are of the bus family. The assertion on vehicle_is_caravan_bus below makes sure that
  // bus_car counts as one while these tables are loaded, since the staggered departure hangs on
  // it.
  load_tables(vehicle_fixture_row("CaravanBus", "<vehicle_family>bus</vehicle_family>") +
              vehicle_fixture_row("bus_car", "<vehicle_family>bus</vehicle_family>"));
  vehicle_table_records()[vehicle_info_index_by_name("bus_car")].stream_container = container();
  // The delays are random. A fixed seed makes each run draw the same ones, and the checks below
  // still accept a range instead of exact values.
  random_seed(7);
  vehicle* v = make("automobile", "bus_car");
  ASSERT_NE(v, nullptr) << message();
  ASSERT_TRUE(vehicle_is_caravan_bus(v->info));
  vehicle_interaction_state* s = &v->interaction;
  std::vector<human*> riders;
  for (int i = 0; i < 3; ++i) {
    riders.push_back(npc());
    const int index = vehicle_occupant_acquire(s, riders.back());
    // Writing the seat directly makes the character a rider without a claim or an entry move.
    s->occupants[index].seat = i;  // riding
  }
  // Set beforehand so that the check after the claim can see it being cleared.
  v->veh_flags |= VEH_F_PLAYER_TAKEOVER;
  human* p = player_human();
  const int me = vehicle_occupant_acquire(s, p);
  ASSERT_TRUE(vehicle_seat_claim(s, me, 1, SEAT_CLAIM));
  EXPECT_FALSE(v->veh_flags & VEH_F_PLAYER_TAKEOVER) << "cleared by the player's claim";
  int32_t previous = 0;
  for (int i = 0; i < 3; ++i) {
    const vehicle_occupant& o = s->occupants[i];
    EXPECT_TRUE(o.exit_flags & OCCUPANT_EXIT_STAGGERED);
    EXPECT_FALSE(o.must_leave) << "a staggered departure in place of leaving at once";
    EXPECT_TRUE(riders[i]->vehicle_held);
    // The clock stands still during the loop, so differences between the times left are the gaps
    // between departures. The first rider goes after 5400 to 6500 ms and each later one 200 to
    // 1500 ms after the one before, which puts the third between 5800 and 9500 ms.
    const int32_t left = timestamp_time_left(riders[i]->vehicle_leave_timer);
    if (i == 0) {
      EXPECT_GE(left, 5400);
      EXPECT_LE(left, 6500);
    } else {
      EXPECT_GE(left - previous, 200);
      EXPECT_LE(left - previous, 1500);
    }
    previous = left;
  }
}

TEST_F(vehicle_occupants, a_door_use_left_by_a_removed_occupant_closes_after_two_and_a_half_or_four_seconds) {
  struct timeout {
    bool owned;  // someone still owns the waypoint the door was opened from
    int32_t open_at, closed_at;
  };
  for (const timeout& c : {timeout{false, 2400, 2600}, timeout{true, 3900, 4100}}) {
    // The list is shared by both rows, and the check for exactly one opening foley would count the
    // first row's sound in the second.
    g_foleys.clear();
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    vehicle_interaction_state* s = &v->interaction;
    const int index = vehicle_occupant_acquire(s, npc());
    // The door use remembers the waypoint its opener came from, so the entry needs one before the
    // door is opened. That waypoint's owner later decides which of the two timeouts applies.
    s->occupants[index].from_waypoint = static_cast<int8_t>(waypoint(v, "enter_left"));
    const vehicle_interaction_transition* t = transition(v, "enter_left", "driver_seat");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(vehicle_door_use_open(s, t, index, 0.5f));
    vehicle_part* door = part(v, "Door_L");
    EXPECT_EQ(door->door_state, VEHICLE_DOOR_OPEN_REQUESTED);
    EXPECT_EQ(g_foleys.size(), 1u) << "the opening foley of a shut door";
    // Copied before the release, because the occupant's entry is given back there while the door
    // use lives on without it.
    const int use = s->occupants[index].door_use;
    ASSERT_GE(use, 0);
    EXPECT_EQ(s->door_uses[use].state, DOOR_USE_OPEN);
    vehicle_occupant_release(s, index);
    // The state sits from bit 5 upwards and the helper adds the owner, so this is a free waypoint
    // that still belongs to owner 2. With an owner the door use is open at 3900 ms and closed by
    // 4100; without one it is open at 2400 and closed by 2600.
    if (c.owned) s->waypoint_uses[s->door_uses[use].waypoint] = waypoint_use_with_owner(WAYPOINT_FREE << 5, 2);
    advance_ms(c.open_at);
    vehicle_door_uses_timeout(s);
    EXPECT_EQ(s->door_uses[use].door_part, t->door_part) << c.owned;
    // The clock is not set back between the two checks, so only the remaining 200 ms are added.
    advance_ms(c.closed_at - c.open_at);
    vehicle_door_uses_timeout(s);
    EXPECT_EQ(s->door_uses[use].door_part, -1) << c.owned;
    // The timeout frees the use at once but merely asks the door to close; the door's own movement
    // comes later.
    EXPECT_EQ(door->door_state, VEHICLE_DOOR_CLOSE_REQUESTED) << c.owned;
    stream_out(v);
    object_destroy(v, w_, false);
  }
}

TEST_F(vehicle_occupants, a_seventh_door_use_is_refused_before_the_door_moves) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_interaction_state* s = &v->interaction;
  // Any door part other than -1 makes an entry count as taken, so filling all of them by hand
  // leaves no room for another use.
  for (vehicle_door_use& use : s->door_uses) {
    use.door_part = 0;  // six doors in use elsewhere
    use.state = DOOR_USE_OPEN;
    timestamp_set(use.time, 0);
  }
  const int index = vehicle_occupant_acquire(s, npc());
  const vehicle_interaction_transition* t = transition(v, "enter_left", "driver_seat");
  EXPECT_FALSE(vehicle_door_use_open(s, t, index, 0.5f));
  // The refusal must come before the door is touched. A door that had started to open without a
  // use would have nothing to time it out and close it again.
  EXPECT_EQ(part(v, "Door_L")->door_state, VEHICLE_DOOR_IDLE);
  EXPECT_EQ(s->occupants[index].door_use, -1);
  // A reserved door keeps its reservation and makes the next opener wait.
  s->door_uses[5] = vehicle_door_use{};
  // One entry was emptied just above, so the reservation finds room. Asking again for the same
  // door fails even for the occupant that holds it.
  EXPECT_TRUE(vehicle_door_reserve(s, t, index));
  EXPECT_FALSE(vehicle_door_reserve(s, t, index)) << "already reserved";
  const int other = vehicle_occupant_acquire(s, npc());
  // The step has 1000 ms left before the attempt. Being turned away adds 400, so at least 1400
  // must remain afterwards.
  timestamp_set(s->occupants[other].timer, 1000);
  EXPECT_FALSE(vehicle_door_use_open(s, t, other, 0.5f));
  EXPECT_GE(timestamp_time_left(s->occupants[other].timer), 1400) << "its step waits 400 ms more";
  stream_out(v);
}

TEST_F(vehicle_occupants, the_inside_answer_switches_at_35_percent_coming_in_and_65_going_out) {
  struct move {
    bool from_inside, to_inside;
    float progress;
    bool inside;
  };
  // Going out, 0.64 is still inside and 0.66 is not; coming in, 0.34 is still outside and 0.36 is
  // inside. When both ends lie on the same side the progress does not matter, as the last two rows
  // show.
  for (const move& c :
       {move{true, false, 0.64f, true}, move{true, false, 0.66f, false}, move{false, true, 0.34f, false},
        move{false, true, 0.36f, true}, move{true, true, 0.0f, true}, move{false, false, 0.9f, false}})
    EXPECT_EQ(interaction_inside_during_move(c.from_inside, c.to_inside, c.progress), c.inside)
        << c.from_inside << c.to_inside << c.progress;

  vehicle* v = make("automobile", "test_car");
  human* h = npc();
  // The character never went through an entry, so the link to the vehicle is made by hand, and the
  // last line of the test takes it back.
  h->vehicle_handle = v->handle;
  vehicle_interaction_state* s = &v->interaction;
  vehicle_occupant& o = s->occupants[vehicle_occupant_acquire(s, h)];
  EXPECT_FALSE(human_is_inside_vehicle(h)) << "no waypoint yet";
  EXPECT_TRUE(human_is_at_outer_node(h)) << "none counts as outside";
  o.from_waypoint = static_cast<int8_t>(waypoint(v, "enter_left"));
  o.to_waypoint = static_cast<int8_t>(waypoint(v, "driver_seat"));
  // With the move flagged, the progress decides: 0.3 is below the 0.35 switch and 0.4 above it.
  // Once the flag is cleared the character counts as standing at from_waypoint, although
  // to_waypoint still names the seat.
  o.moving = 1;
  o.move_progress = 0.3f;
  EXPECT_FALSE(human_is_inside_vehicle(h));
  o.move_progress = 0.4f;
  EXPECT_TRUE(human_is_inside_vehicle(h));
  EXPECT_FALSE(human_is_at_outer_node(h)) << "moving to the seat";
  o.moving = 0;
  EXPECT_TRUE(human_is_at_outer_node(h)) << "standing at the entry node";
  // This request bit alone turns the answer round, since the waypoints and the moving flag are the
  // same as in the check before.
  o.request_flags = 0x20;
  EXPECT_FALSE(human_is_at_outer_node(h));
  h->vehicle_handle = OBJECT_HANDLE_NONE;
}

TEST_F(vehicle_occupants, entry_markers_visit_each_waypoint_once_and_the_driver_seat_is_found) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  interaction_outer_node_markers(v, 1.5f);
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  std::vector<int> enter_nodes;
  // The node type fills only some bits of the flags, so the others have to be masked off before
  // comparing.
  for (int i = 0; i < info->waypoint_count; ++i)
    if ((info->waypoints[i].node_flags & VEHICLE_NODE_TYPE_MASK) == VEHICLE_NODE_ENTER) enter_nodes.push_back(i);
  ASSERT_FALSE(enter_nodes.empty());
  // Comparing whole vectors checks the order as well: ascending waypoint index, none missing and
  // none marked twice, even where several transitions start from the same node.
  EXPECT_EQ(g_markers, enter_nodes);
  vector3 at;
  matrix33 o;
  ASSERT_TRUE(vehicle_driver_seat_position(v, &at, &o));
  // The demo car's driver seat sits inside the cabin, left of the middle (content/vehicle_interactions.xtbl).
  EXPECT_LT(vector3_length(at - vector3_to_world(vector3{-0.4f, 0.0f, -0.3f}, v->position, v->orientation)), 0.01f);
  // The search starts from the seat's own world position and finds seat 0 within the radius of 1.
  // Moved 30 up, the same point has no seat in reach and gives -1.
  EXPECT_EQ(interaction_find_free_seat_near(info, v, at, 1.0f), 0) << "the driver's seat beside it";
  EXPECT_EQ(interaction_find_free_seat_near(info, v, at + vector3{0.0f, 30.0f, 0.0f}, 1.0f), -1) << "too far";
  stream_out(v);
}

TEST_F(vehicle_occupants, the_local_player_leaving_raises_event_42_and_records_metrics_event_14) {
  vehicle* v = make("automobile", "test_car");
  human* p = player_human();
  // The event and the metrics record are tied to the local player, so the character has to be
  // registered as such before it leaves.
  local_player_set_handle(p->handle);
  p->vehicle_handle = v->handle;
  vehicle_interaction_state* s = &v->interaction;
  const int me = vehicle_occupant_acquire(s, p);
  ASSERT_TRUE(vehicle_seat_claim(s, me, 0, SEAT_CLAIM));
  const int kept_mode = metrics_mode;
  metrics_mode = METRICS_ALL;
  // Records of other origin may already be in use, so the check is for one more than before and
  // not for a total. The mode is global and is put back only after the flush.
  const int records = metrics_records_in_use();
  vehicle_occupant_release(s, me);
  EXPECT_EQ(metrics_records_in_use(), records + 1);
  metrics_flush();
  metrics_mode = kept_mode;
  // Stops the test if the list is empty, because the next line reads its first element.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0], std::make_pair(SCRIPT_EVENT_PLAYER_EXITS_VEHICLE, v->handle));
  EXPECT_EQ(p->vehicle_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p->vehicle_claimed, OBJECT_HANDLE_NONE);
  // Leaving also gives up the seat claimed above, so its waypoint is free without a separate call.
  EXPECT_EQ(waypoint_use_state_of(s->waypoint_uses[interaction_find_seat_waypoint(0, v)]), WAYPOINT_FREE);
  // A non-player leaving raises nothing.
  human* guard = npc();
  // The guard gets an entry and loses it again in one line. The count stays at the single event of
  // the player.
  vehicle_occupant_release(s, vehicle_occupant_acquire(s, guard));
  EXPECT_EQ(g_events.size(), 1u);
}

// A vehicle that goes lets the dead non-player characters it carries be cleared away at once; a
// living rider, a body already marked (it keeps its time) and a body lying elsewhere are left.
TEST_F(vehicle_occupants, a_vehicle_that_goes_lets_its_dead_riders_be_cleared_away_at_once) {
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  const vehicle_object_hooks saved = hooks;
  hooks.dead_riders_despawn = vehicle_dead_riders_despawn;  // as the game installs it
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr);
  human* dead = npc();
  human* living = npc();
  human* marked = npc();
  human* elsewhere = npc();
  // The fourth character is left out on purpose: it is dead like the first, but not attached to
  // the vehicle.
  for (human* h : {dead, living, marked}) ASSERT_TRUE(object_attach_child(h, v)) << message();
  for (human* h : {dead, marked, elsewhere}) h->hit_points = 0.0f;
  marked->human_flags[1] |= HUMAN_F1_BODY_CLEARABLE;
  timestamp_set(marked->status.timers[HUMAN_STATUS_BODY_TIMER], 60000);
  // All four bodies start with 60000 ms, and the clock is not moved. A timer that has elapsed
  // after the destruction can therefore only have been cut short by it.
  for (human* h : {dead, living, elsewhere}) timestamp_set(h->status.timers[HUMAN_STATUS_BODY_TIMER], 60000);
  ASSERT_TRUE(object_destroy(v, &world_main(), false));
  EXPECT_TRUE(dead->human_flags[1] & HUMAN_F1_BODY_CLEARABLE);
  EXPECT_TRUE(timestamp_elapsed(dead->status.timers[HUMAN_STATUS_BODY_TIMER])) << "clearable now";
  EXPECT_FALSE(timestamp_elapsed(marked->status.timers[HUMAN_STATUS_BODY_TIMER])) << "a marked body keeps its time";
  // Each of these two misses one condition: one is attached but alive, the other dead but not
  // attached.
  for (human* h : {living, elsewhere}) {
    EXPECT_FALSE(h->human_flags[1] & HUMAN_F1_BODY_CLEARABLE);
    EXPECT_FALSE(timestamp_elapsed(h->status.timers[HUMAN_STATUS_BODY_TIMER]));
  }
  hooks.dead_riders_despawn = saved.dead_riders_despawn;
}

}  // namespace
