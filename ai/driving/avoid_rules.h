#pragma once
// The rules by which an AI driver's avoidance judges the people and vehicles in its way: whom it
// passes by, when it waits for them, how wide a berth it gives them and when it keeps behind a
// car on its road, by the kind of driver it has.

class vehicle;
class human;
class npc;
class object_path_road;

constexpr int DRIVE_YIELD_PERSON_MS = 1000;
constexpr float DRIVE_YIELD_PERSON_RANGE = 10.0f;
constexpr int DRIVE_YIELD_PLAYER_MS = 1500;
constexpr float DRIVE_YIELD_PLAYER_RANGE = 20.0f;
constexpr float DRIVE_ROADSIDE_MARGIN = 1.5f;
constexpr float DRIVE_PLAYER_BERTH_FLEEING = 10.0f;
constexpr float DRIVE_PERSON_BERTH = 3.0f;
constexpr int DRIVE_YIELD_PLAYER_CAR_MS = 1000;
constexpr int DRIVE_YIELD_LANE_MS = 500;
constexpr int DRIVE_YIELD_QUEUE_MS = 750;
constexpr float DRIVE_QUEUE_RANGE = 15.0f;
constexpr float DRIVE_LANE_MARGIN = 3.0f;
constexpr float DRIVE_LANE_MARGIN_DRIVEN = 1.0f;
constexpr float DRIVE_PARALLEL_DOT = 0.7071068f;  // |cos| of 45 degrees: parallel or head-on beyond
constexpr int DRIVE_ALARM_MS = 5000;
constexpr int DRIVE_YIELD_CONVOY_MS = 1500;
constexpr int DRIVE_YIELD_MOVER_LANE_MS = 1500;
constexpr int DRIVE_AT_MS = 2000;  // how long a tank holds the car it picked to drive at

// Whether a non-player driver has a danger to flee from; the danger goals install it (none: no
// driver has).
using drive_flee_test = bool (*)(npc* driver);
void drive_avoid_set_flee_test(drive_flee_test test);

// The human rules of the ignore test, for a person inside the probe corridor who does not move
// away: true to pass the person by. An ambient driver is a non-player one. A driver within its road ignores a person
// farther from the road than itself by more than half its width and 1.5 m; it waits 1000 ms for a person within 10 m,
// and an ambient driver waits 1500 ms for the player within 20 m and marks the player near. Off the roads only an
// ambient driver whose route stops where the road is blocked waits, 1000 ms for a person within 10 m.
bool drive_avoid_human_ignored(vehicle* v, human* h);
// How many times its radius a person counts: the player 10 times when the driver is a non-player
// character with a danger to flee from, else 3 times; another person 3 times when driver and
// person are friendly; anyone else once.
float drive_avoid_human_radius_scale(const vehicle* v, const human* h);

// The vehicle rules of the ignore test, for another vehicle inside the probe corridor that does not
// move away: true to pass it by. In their order:
// - an ambient driver waits 1000 ms for a car the player drives and, unless it flees, passes it by;
//   on its road it keeps behind a car that blocks its lane heading its way (unless that car is
//   driven, not yielding and moving at a quarter of its desired speed or more): passed by while
//   farther than 3 x the desired speed, else a 500 ms wait, and passed by unless it flees;
// - a driver on a drive-by at alert level 0 passes by the player's car heading the other way;
// - on its road, a driverless car off the road (its box beyond the half width) is passed by; a
//   driven car on the same road heading its way makes it wait 750 ms when it stands within 15 m
//   (or turns round), unless it stands close on its right; a moving one caps an ambient driver's
//   speed at its own, at half that within both cars' lengths; an oncoming one that avoids itself is
//   an obstacle; otherwise an ambient driver passes a same-road car by, and a drive-by an oncoming
//   one;
// - a driver with the no-right-of-way flag passes every car by; a priority driver (the rail's ride
//   squad, the courier, a convoy's or a reinforcement's driver) alarms an ambient traffic car
//   parallel or head-on to it and waits 500 ms for one side-on; the ride squad then passes it by;
// - a tank whose driver has an assigned target picks a car in its way that is not disabled and of no
//   allied team (none the player drives, when the driver spares the player's cars) as the car it
//   drives at, for 2000 ms in its planner, and passes it by, as it passes the car it drives at;
// - on its road, a driven car that keeps to no road is passed by, after a 1500 ms wait, while the
//   driver is on a mover lane; an ambient traffic car meeting a convoy car (or the rail's ride on
//   patrol while its stage lets it pass or it heads the same way) off its road waits 1500 ms for
//   it side-on and is alarmed parallel or head-on, and avoids it;
// - a car whose driver the driver targets is passed by (it drives at it).
bool drive_avoid_vehicle_ignored(vehicle* v, vehicle* other);
// The car is driven by a member of the ambient population (one of the traffic's drivers), and no
// driver change is under way.
bool drive_has_ambient_driver(const vehicle* v);
// The car's driver pulls over for a priority vehicle: the alarm mark, its 5000 ms timer, and,
// when it was not alarmed yet, a replan of its driver.
void drive_vehicle_alarm(vehicle* v);
// The other vehicle's box reaches beyond `margin` on both sides of the road's middle at its
// nearest point: it blocks the lane.
bool drive_vehicle_blocks_lane(const object_path_road* road, vehicle* other, float margin);
