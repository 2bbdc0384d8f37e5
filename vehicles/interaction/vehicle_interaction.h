#pragma once
// The vehicle's interaction record as the rest of the game reaches it: the object hooks (reset,
// part names, release, occupants), the seat answers the characters ask, the door answers the
// turrets ask, the pass that swings doors and times door uses out, and the "vehicle_door" console
// command.

#include "world/body_handle.h"
#include "world/object_handle.h"

class human;
class object;
class vehicle;
struct turret_vehicle_door;

// ---- the vehicle object's hooks ----
void vehicle_interaction_reset(vehicle* v);
void vehicle_interaction_parts_resolve(vehicle* v);
// Every occupant leaves the record.
void vehicle_interaction_release(vehicle* v);
// Whether a character sits in one of the vehicle's seats.
bool vehicle_interaction_has_occupants(vehicle* v);

// ---- the characters' seat questions ----
// The occupant index (0..7) of the human in the vehicle, -1 when none.
int vehicle_answer_seat_index(const object* vehicle, const human* h);
// The human of an occupant index, null when free.
human* vehicle_answer_occupant(const object* vehicle, int seat);
human* vehicle_answer_driver(const object* vehicle);
// Whether the human's seat waypoint lies on the vehicle's left (negative x).
bool vehicle_answer_seat_on_left(const human* h);
// Gives back the seat and claims the human holds in its vehicle.
void vehicle_answer_release_seat(human* h);
// The vehicle the human's occupant entry is in, none when it is in none.
object_handle vehicle_answer_vehicle_of(object* human);

// ---- the turrets' door and part-body questions ----
// Doors below the part (the vehicle's root parts for -1).
int vehicle_answer_door_count(object* vehicle, int part);
// The index-th of those doors as a turret's guns see it: its opening, speed, state and place, read
// from the door when asked. What the guns write into it (a speed and the state 1 to open or 4 to
// close) the door takes up in the next doors pass, which also frees the view. At most
// VEHICLE_TURRET_DOOR_VIEWS are out at once; null for a missing door or a full table.
constexpr int VEHICLE_TURRET_DOOR_VIEWS = 12;
turret_vehicle_door* vehicle_answer_door(object* vehicle, int part, int index);
// Forgets every view (a world that is left).
void vehicle_turret_door_views_clear();
// The part's body, made when it has none (BODY_NONE when it cannot have one).
body_handle vehicle_answer_create_part_body(object* vehicle, int part);

// ---- per frame ----
// Every streamed vehicle's doors advance their state machines, and old door uses time out.
void vehicle_doors_pass(float frame_time);

// The "vehicle_door NAME PART open|close SECONDS [AFTER]" command (added once): NAME is the
// vehicle's row name (the first such vehicle) or its handle, PART the hinged part's name; with
// AFTER the command waits that many seconds of game time (at most eight wait).
bool vehicle_door_console_register();
// The vehicle a console command names: by its handle (a number) or the first of its row name.
vehicle* vehicle_console_find(const char* name);
