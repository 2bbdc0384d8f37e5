// The NPC vehicle rule book over bare vehicles in the world: who may drive, ride or man a vehicle,
// which seats are free, refused entries keeping NPCs away, and the seat roles.
#include "ai/civilian/vehicle_use.h"

#include <gtest/gtest.h>

#include "ai/vehicle_use_rules.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/squad_scene.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/prop_block.h"

namespace vehicle_use_cases {
namespace {

using awareness_testing::advance_ms;

using bare_vehicle_testing::bare_car_class;

// Fixture for cars built by hand. Every car made by car() points at the same info_, which in turn
// points at seats_, so a change to either reaches all cars of a test; a test that needs a
// different kind of vehicle gives that car its own vehicle_info.
class vehicle_use_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_NE(bare_car_class(), 0u) << thread_scratch_text();
    // The AI status entries are kept per vehicle handle outside the fixture, so they are emptied
    // before and after each test; otherwise flags such as AI_VEH_NO_NPC_DRIVERS could carry over
    // to the next test.
    ai_vehicle_status_clear();
    seats_.seat_count = 4;
    info_.vehicle_interaction = &seats_;
    // Team 1 is the reference for the friendliness cases: an NPC set to team 1 may use the car,
    // one set to team 0 counts as unfriendly.
    info_.default_team = 1;
    info_.max_hitpoints = 1000;
    // An absolute number of hit points, not a share of max_hitpoints: the table below tests 900
    // and 901 against it.
    info_.abandon_hitpoints = 900;
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    // A non-empty orders_ also serves as the sign that squad() ran, so the squad tables and hooks
    // are reset only in tests that set them up.
    if (!orders_.empty()) {
      squad_tables_clear();
      squad_object_hooks_reset();
    }
    ai_vehicle_status_clear();
    awareness_test::TearDown();
  }
  // Makes a squad with patrol orders from the given NPCs. The definitions and member hooks are
  // installed on the first call only, recognised by orders_ still being empty; the scene helper
  // gets orders_ to record the ids that TearDown frees.
  object_squad* squad(std::initializer_list<npc*> members) {
    if (orders_.empty()) {
      goal_scenes::squad_scene_definitions_load();
      goal_scenes::squad_scene_members_install();
    }
    return goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, members, nullptr, &orders_);
  }
  std::vector<int32_t> orders_;
  // Creates a bare car at an offset from the test origin and fills in by hand what the rules read:
  // the info record, the hit points and the interaction's owner. A failed creation is reported and
  // gives null, so callers assert before using the result.
  vehicle* car(vector3 offset = {3.0f, 0.0f, 0.0f}) {
    prop_block block;
    const vector3 p = origin_ + offset;
    // The position property is passed as raw bytes with a size, so the vector is first copied into
    // three packed floats.
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(object_create(w_, bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    v->info = &info_;
    v->hit_points = 1000;
    v->interaction.owner = v;
    return v;
  }
  // Puts the human into an occupancy slot of the vehicle: seated in the seat, or in another state
  // aiming at it.
  static void slot(vehicle* v, human* h, int seat, int role = OCCUPANT_SEATED) {
    // Takes the first entry without a human and stops there, so repeated calls fill the occupant
    // list in order; the entry's index has nothing to do with the seat number.
    for (vehicle_occupant& o : v->interaction.occupants) {
      if (o.human != OBJECT_HANDLE_NONE) continue;
      o.human = h->handle;
      o.role = role;
      // Only a seated human has a real seat. Reserving seat 3, for example, stores seat -1 and
      // claimed_seat 3, which lets the tests tell a claim from an occupied seat.
      o.seat = role == OCCUPANT_SEATED ? seat : -1;
      o.claimed_seat = seat;
      ++v->interaction.occupant_count;
      break;
    }
    // Sitting is recorded on both sides: the human points back at the vehicle and is in the
    // driving state, whichever seat it has. Seat 0 is the driver's, so only that one sets
    // driver_handle; an NPC still entering seat 0 does not become the driver.
    if (role == OCCUPANT_SEATED) {
      h->vehicle_handle = v->handle;
      h->movement_state = HUMAN_ACTION_STATE_DRIVING;
      if (seat == 0) v->driver_handle = h->handle;
    }
  }
  vehicle_info info_;
  vehicle_interaction_info seats_{};
};

// Each row starts from a healthy, friendly, empty car and changes just what its name says, so a
// wrong answer points at a single rule. Rows with an exception, such as vehicle crew, repeat the
// refused setup and add the flag that lifts it.
TEST_F(vehicle_use_test, the_rule_book_as_a_table) {
  npc* n = thinker();
  struct row {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the vehicle and NPC passed in.
    void (*set)(vehicle* v, npc* n);
    int role;
    // False passes null as the NPC, which asks whether NPCs in general may use the vehicle; the
    // flyer is then usable although this NPC alone would be refused.
    bool with_npc;
    bool usable;
  };
  const row rows[] = {
      {"a plain car, to drive", [](vehicle*, npc*) {}, 0, true, true},
      {"a walker", [](vehicle* v, npc*) { v->subtype = VEHICLE_SUBTYPE_WALKER; }, 0, true, false},
      {"disabled for NPC drivers, to drive",
       [](vehicle* v, npc*) { ai_vehicle_status_take(v->handle)->flags |= AI_VEH_NO_NPC_DRIVERS; }, 0, true, false},
      {"at its abandon threshold",
       [](vehicle* v, npc*) {
         ai_vehicle_status_take(v->handle)->flags |= AI_VEH_ABANDON_WHEN_DAMAGED;
         // Exactly the abandon_hitpoints of info_, so the threshold itself already counts as too
         // damaged.
         v->hit_points = 900;
       },
       0, true, false},
      {"above its abandon threshold (hit points, not a percentage)",
       [](vehicle* v, npc*) {
         ai_vehicle_status_take(v->handle)->flags |= AI_VEH_ABANDON_WHEN_DAMAGED;
         // One hit point above the limit. The car is at 90.1 percent of its 1000, so a comparison
         // of that percentage with 900 would wrongly refuse it.
         v->hit_points = 901;
       },
       0, true, true},
      {"a flyer, without may-pilot-flyers", [](vehicle* v, npc*) { v->subtype = VEHICLE_SUBTYPE_FLYER; }, 0, true,
       false},
      {"a flyer, for NPCs in general", [](vehicle* v, npc*) { v->subtype = VEHICLE_SUBTYPE_FLYER; }, 0, false, true},
      {"a flyer, with may-pilot-flyers",
       [](vehicle* v, npc* n) {
         v->subtype = VEHICLE_SUBTYPE_FLYER;
         n->npc_flags[2] |= NPC_F2_MAY_PILOT_FLYERS;
       },
       0, true, true},
      {"on its side and slow",
       [](vehicle* v, npc*) {
         // Only the up axis is changed: with 1.0 sideways and 0.3 upward the car leans about 73
         // degrees from upright, while its velocity is still zero from the reset.
         v->orientation.up = {1.0f, 0.3f, 0.0f};
       },
       0, true, false},
      {"on its side but moving",
       [](vehicle* v, npc*) {
         v->orientation.up = {1.0f, 0.3f, 0.0f};
         // The same tilt with a speed of 2 along the forward axis: a leaning car is refused only
         // while it is slow.
         v->linear_velocity = v->orientation.forward * 2.0f;
       },
       0, true, true},
      {"burning", [](vehicle* v, npc*) { v->veh_flags |= VEH_F_ON_FIRE; }, 0, true, false},
      {"burning but mission invulnerable", [](vehicle* v, npc*) { v->veh_flags |= VEH_F_ON_FIRE | VEH_F_NO_DAMAGE; }, 0,
       true, true},
      {"smoking, not vehicle crew", [](vehicle* v, npc*) { v->veh_flags |= VEH_F_SMOKING; }, 0, true, false},
      {"smoking, vehicle crew",
       [](vehicle* v, npc* n) {
         v->veh_flags |= VEH_F_SMOKING;
         n->npc_flags[2] |= NPC_F2_VEHICLE_CREW;
       },
       0, true, true},
      {"an unfriendly team's car not adopted", [](vehicle*, npc* n) { n->team = 0; }, 0, true, false},
      {"the NPC never drives", [](vehicle*, npc* n) { n->npc_flags[2] |= NPC_F2_NO_DRIVING; }, 0, true, false},
      {"its entry retry time runs", [](vehicle* v, npc*) { vehicle_entry_retry_set(v, 3000); }, 0, true, false},
      {"its drive retry time runs", [](vehicle* v, npc*) { vehicle_drive_retry_set(v, 20000); }, 0, true, false},
      {"its drive retry time runs, vehicle crew",
       [](vehicle* v, npc* n) {
         // The same 20000 ms retry time that refuses an ordinary NPC in the row before; the crew
         // flag makes the NPC ignore it.
         vehicle_drive_retry_set(v, 20000);
         n->npc_flags[2] |= NPC_F2_VEHICLE_CREW;
       },
       0, true, true},
      {"to ride with no driver", [](vehicle*, npc*) {}, 1, true, false},
  };
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  // One car and one NPC serve all rows, so the loop first restores what the setups touch: status
  // flags, subtype, vehicle flags, hit points, orientation, velocity, both retry times, team and
  // NPC flags. A new row that changes another field needs its reset here too.
  for (const row& r : rows) {
    // The car and the NPC as they were made.
    ai_vehicle_status_clear();
    v->subtype = 0;
    v->veh_flags = 0;
    v->hit_points = 1000;
    v->orientation = matrix33{};
    v->linear_velocity = {};
    // Invalid timestamps mean that no retry time runs; without this the rows after the retry cases
    // would be refused for the wrong reason.
    v->ai_drive.npc_use_time = v->ai_drive.npc_use_time2 = timestamp{};
    n->team = 1;
    n->npc_flags[2] = 0;
    r.set(v, n);
    // The row's name is printed on failure, since all rows share this one check.
    EXPECT_EQ(npc_can_use_vehicle(v, r.with_npc ? n : nullptr, r.role), r.usable) << r.name;
  }
  // A null vehicle is answered with false, even for an NPC that could otherwise drive.
  EXPECT_FALSE(npc_can_use_vehicle(static_cast<vehicle*>(nullptr), n, 0));
}

// A car of an unfriendly team: refused until the NPC's squad adopts it, and only to that squad.
TEST_F(vehicle_use_test, an_unfriendly_teams_car_is_usable_once_the_squad_adopted_it) {
  npc* n = thinker();
  npc* stranger = thinker({0.0f, 0.0f, 2.0f});
  n->team = stranger->team = 0;  // the car's team (1) is unfriendly to them
  // Two separate squads are needed, since adoption belongs to a squad and not to an NPC or a team:
  // both NPCs are on team 0.
  object_squad* own = squad({n});
  object_squad* other = squad({stranger});
  ASSERT_TRUE(own && other);
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE)) << "not adopted";
  // Nothing but the adoption changes between the refusal above and the acceptance below, so the
  // adoption alone lifts the team rule.
  ASSERT_TRUE(npc_squad_adopt_vehicle(n, v));
  EXPECT_EQ(vehicle_adopting_squad(v), own->handle);
  EXPECT_TRUE(npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE)) << "its squad adopted it";
  EXPECT_FALSE(npc_can_use_vehicle(v, stranger, VEHICLE_ROLE_DRIVE)) << "another squad's";
  // The first adoption stands: a second squad is turned down and does not take the car over.
  EXPECT_FALSE(npc_squad_adopt_vehicle(stranger, v)) << "adopted already";
}

TEST_F(vehicle_use_test, boarding_the_players_car_depends_on_its_speed_and_direction) {
  npc* n = thinker();
  player* p = local_player({3.0f, 0.0f, 0.0f});
  ASSERT_NE(p, nullptr);
  // The same team as the player, so that the speed of the car is what decides the cases below.
  n->team = p->team;
  vehicle* v = car();
  // The player sits in seat 0 and is thus the driver, which a ride needs: the table above refuses
  // a ride without one.
  slot(v, p, 0);
  // The car lies at +x of the NPC: moving along +x it drives away.
  const struct {
    vector3 velocity;
    bool usable;
  } cases[] = {{{2.9f, 0.0f, 0.0f}, true},   {{3.1f, 0.0f, 0.0f}, false}, {{-4.9f, 0.0f, 0.0f}, true},
               {{-5.1f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 4.9f}, true},  {{0.0f, 0.0f, 5.1f}, false}};
  // The limit depends on the direction: about 3 when the car drives away from the NPC, about 5
  // when it comes closer or passes sideways. The cases lie 0.1 to either side, so 3.1 along +x is
  // refused while 4.9 along -x is accepted.
  for (const auto& c : cases) {
    v->linear_velocity = c.velocity;
    EXPECT_EQ(npc_can_use_vehicle(v, n, VEHICLE_ROLE_RIDE), c.usable) << c.velocity.x << " " << c.velocity.z;
  }
  // The car still has the velocity of the last case, 5.1 sideways, which was just refused; the
  // boarding state is what turns the answer to true.
  n->movement_state = HUMAN_ACTION_STATE_BOARDING;
  EXPECT_TRUE(npc_can_use_vehicle(v, n, VEHICLE_ROLE_RIDE)) << "already boarding";
}

TEST_F(vehicle_use_test, free_seats_pass_over_the_own_slot_passing_slots_and_dead_reservers) {
  npc* n = thinker();
  npc* other = thinker({1.0f, 0.0f, 0.0f});
  vehicle* v = car();
  // The same entry gives opposite answers depending on who asks: the seat stays free to the NPC
  // that holds it and is taken for others.
  slot(v, n, 1);
  EXPECT_TRUE(vehicle_seat_is_free(n, v, 1)) << "its own slot";
  EXPECT_FALSE(vehicle_seat_is_free(other, v, 1));
  EXPECT_TRUE(vehicle_seat_is_free(other, v, 2));
  // The entry still names seat 2 as claimed, but a leaving human's claim is passed over.
  slot(v, other, 2, OCCUPANT_LEAVING);
  EXPECT_TRUE(vehicle_seat_is_free(n, v, 2)) << "state 3 claims no seat";
  npc* reserver = thinker({2.0f, 0.0f, 0.0f});
  slot(v, reserver, 3, OCCUPANT_RESERVED);
  EXPECT_FALSE(vehicle_seat_is_free(n, v, 3));
  // The reservation stays in the occupant list; only the reserver's health changes, so a dead NPC
  // cannot block a seat.
  reserver->hit_points = 0.0f;
  EXPECT_TRUE(vehicle_seat_is_free(n, v, 3)) << "reserved by a dead human";
  slot(v, thinker({4.0f, 0.0f, 0.0f}), 0, OCCUPANT_ENTERING);
  EXPECT_FALSE(vehicle_seat_is_free(n, v, 0)) << "entering takes the seat";
  // To this NPC seat 1 is its own, seat 2 is being left and seat 3 is held by a dead reserver;
  // only the driver's seat is really taken.
  EXPECT_TRUE(vehicle_has_free_passenger_seat(v, n));
  EXPECT_EQ(vehicle_seat_role(-1, v, 1), -1);
  // The first argument is the seat index: seat 0 gives the driving role 0, seat 2 gives the riding
  // role 1, and the -1 above, no seat at all, stays -1.
  EXPECT_EQ(vehicle_seat_role(0, v, 2), 0) << "no turret at the driver's seat";
  EXPECT_EQ(vehicle_seat_role(2, v, 2), 1) << "no turret: a passenger seat";
  EXPECT_EQ(npc_pending_vehicle_role(v, n, 1), 1) << "the seat its slot aims at";
  EXPECT_EQ(npc_pending_vehicle_role(nullptr, n, 1), -1) << "its own vehicle only while entering";
}

TEST_F(vehicle_use_test, a_refused_entry_keeps_npcs_away_for_3000_ms) {
  npc* n = thinker();
  vehicle* v = car();
  v->veh_flags |= VEH_F_DESTROYED;  // the boarding code refuses a wreck
  // Returns 0 for the refusal and, as a side effect, starts the vehicle's retry time, which the
  // next checks follow.
  EXPECT_EQ(npc_enter_vehicle_now(n, v, VEHICLE_ROLE_DRIVE), 0);
  EXPECT_FALSE(vehicle_entry_retry_passed(v));
  // The wreck flag is taken away again, so that the running retry time is the only thing left to
  // refuse the car.
  v->veh_flags = 0;
  EXPECT_FALSE(npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE)) << "within the retry time";
  advance_ms(2999);
  EXPECT_FALSE(vehicle_entry_retry_passed(v));
  // 2999 + 2 = 3001 ms in total, so the two checks lie just before and just after the 3000 ms
  // limit.
  advance_ms(2);
  EXPECT_TRUE(vehicle_entry_retry_passed(v));
  EXPECT_EQ(npc_enter_vehicle_now(n, v, VEHICLE_ROLE_TURRET), 0) << "no turret to man";
  EXPECT_EQ(npc_request_vehicle_entry(nullptr, v, 0, false), 0);
}

TEST_F(vehicle_use_test, spawn_nodes_drivers_and_the_squad_players_vehicle) {
  npc* n = thinker();
  vehicle* v = car();
  EXPECT_EQ(vehicle_spawn_node_from_handle(OBJECT_HANDLE_NONE), nullptr);
  // The handle belongs to a living object, so this answer comes from the type check and not from a
  // failed lookup.
  EXPECT_EQ(vehicle_spawn_node_from_handle(v->handle), nullptr) << "another object type";
  EXPECT_TRUE(vehicle_is_driverless(v));
  slot(v, n, 0);
  EXPECT_FALSE(vehicle_is_driverless(v));
  // A time set 0 ms ahead is valid and already up. The driver's entry and driver_handle are still
  // in place, yet the car now counts as driverless, so this time takes precedence over the seat.
  timestamp_set(v->driver_left_time, 0);
  EXPECT_TRUE(vehicle_is_driverless(v));
  EXPECT_FALSE(npc_squad_player_in_vehicle(n, v)) << "no squad";
  EXPECT_FALSE(npc_squad_adopt_vehicle(n, v)) << "no squad to adopt it";
  EXPECT_FALSE(vehicle_turret_idle_long_enough(nullptr));
  EXPECT_TRUE(npc_passenger_has_reason_to_stay(n, v)) << "the driver has left";
}

// The tank to drive: its own, else the first known tank within 20 m whose driver's seat is free.
TEST_F(vehicle_use_test, the_tank_to_drive_is_its_own_or_a_known_free_one_within_20_m) {
  // A copy, so that turning it into a tank leaves info_ and with it the plain car unchanged. Both
  // tanks point at this one record.
  vehicle_info tank_info = info_;
  tank_info.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  npc* n = thinker();
  ASSERT_NE(n, nullptr);
  // Writes the vehicle straight into the NPC's awareness instead of letting it be perceived, so
  // each step decides exactly which vehicles the NPC knows.
  const auto known = [n](vehicle* v) {
    ai_awareness_new_entry(&n->ai_info->awareness, v->handle, AI_AW_VEHICLE, OBJECT_TYPE_VEHICLE, v->position, 1.0f, 0);
  };
  vehicle* plain = car({5.0f, 0.0f, 0.0f});
  vehicle* far_tank = car({21.0f, 0.0f, 0.0f});
  ASSERT_TRUE(plain && far_tank);
  far_tank->info = &tank_info;
  // Both are known, so each is left out for a single reason: the near one is no tank, and the tank
  // is 1 m beyond the 20 m limit.
  known(plain);
  known(far_tank);
  EXPECT_EQ(npc_find_tank_to_drive(n), nullptr) << "a car, and a tank 21 m away";
  vehicle* tank = car({0.0f, 0.0f, 19.0f});
  ASSERT_NE(tank, nullptr);
  tank->info = &tank_info;
  EXPECT_EQ(npc_find_tank_to_drive(n), nullptr) << "a tank it does not know of";
  known(tank);
  EXPECT_EQ(npc_find_tank_to_drive(n), tank) << "a known tank 19 m away";
  // Seat 0 is filled by another NPC; the tank stays known and in range, so the taken seat alone
  // rules it out.
  slot(tank, thinker({0.0f, 0.0f, 19.0f}), 0);
  EXPECT_EQ(npc_find_tank_to_drive(n), nullptr) << "its driver's seat is taken";
  // Both tanks share this record, so both become artillery tanks here; the near one stays ruled
  // out by its driver.
  tank_info.special_vehicle_type = SPECIAL_VEHICLE_ARTILLERY_TANK;
  // Riding in seat 1 is enough to make the tank the NPC's own. It is still 21 m away, which shows
  // that the distance limit applies only to tanks picked from awareness.
  slot(far_tank, n, 1);
  EXPECT_EQ(npc_find_tank_to_drive(n), far_tank) << "its own artillery tank, however far";
}

}  // namespace
}  // namespace vehicle_use_cases
