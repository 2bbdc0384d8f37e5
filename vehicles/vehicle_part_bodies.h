#pragma once
// A hinged part's own rigid body and its limited hinge with a velocity motor: doors, hoods, lids
// and flaps swing on them, and any hinged part swings free once it is badly damaged. While a part
// has no body its collision lives as child shapes of the chassis body; a part with
// VEHICLE_PART_HAS_BODY_SHAPES switches those off while its own body carries it. Doors run a small
// state machine (VEHICLE_DOOR_*) advanced once a frame by vehicle_door_update.
//
// Every operation expects the vehicle's model to be present (callers test `model_present`).

#include <cstdint>

#include "base/matrix.h"

class vehicle;
struct vehicle_part;

// `door_state`.
constexpr int32_t VEHICLE_DOOR_IDLE = 0;
constexpr int32_t VEHICLE_DOOR_OPEN_REQUESTED = 1;
constexpr int32_t VEHICLE_DOOR_OPENING = 2;
constexpr int32_t VEHICLE_DOOR_OPENED = 3;
constexpr int32_t VEHICLE_DOOR_CLOSE_REQUESTED = 4;
constexpr int32_t VEHICLE_DOOR_CLOSING = 5;
constexpr int32_t VEHICLE_DOOR_CLOSED = 6;

// The layer a door's body takes while its automobile moves slowly (the filter's group is kept).
constexpr uint32_t VEHICLE_SLOW_DOOR_LAYER = 53;
constexpr float VEHICLE_SLOW_DOOR_MPH = 5.0f;
// The hinge motor's force limit, both ways.
constexpr float VEHICLE_HINGE_MOTOR_FORCE = 10000.0f;
// The part body's mass when the rule finds none.
constexpr float VEHICLE_PART_BODY_DEFAULT_MASS = 60.0f;

// The smaller of the row's mass x 0.3 (0.6 for walkers) and the definition's mass x its material
// factor (density relative to water) x 0.25; 60 for an unknown material, a scaled mass that is
// not positive, or a result of 0.
float vehicle_part_body_mass(const vehicle_part* part, const vehicle* v);

// The part's own body at its world transform, with the chassis's filter, its shape carrying the
// per-key filters its child shapes have in the chassis body, queued on the pending-add list.
// False (no body) for a part without a shape or when the kit refuses it.
bool vehicle_part_create_rigid_body(vehicle_part* part, vehicle* v);
// The limited hinge between the part's body and its nearest ancestor body (the chassis's when no
// ancestor has one), with its velocity motor. False without a body, hinge record or parent body.
bool vehicle_part_create_hinge(vehicle_part* part, vehicle* v);
// A dented part whose hinge slides: the hinge's parent-side pivot moved by the deformation.
void vehicle_part_update_hinge_pivot(vehicle_part* part, vehicle* v);
// Gives a hinged part its body, hinge and render instances (a part of 0.01 kg or less only its
// render instances); nothing for a part already dynamic or detached.
void vehicle_part_make_dynamic(vehicle_part* part, vehicle* v);
// Puts a dynamic hinged part back into the vehicle; nothing for a swinging or detached part.
void vehicle_part_make_static(vehicle* v, vehicle_part* part);
void vehicle_part_remove_body(vehicle_part* part, vehicle* v);
void vehicle_part_remove_hinge(vehicle_part* part);

// The body holding the part's child shapes (the chassis body) and the first of its keys there.
uint32_t vehicle_part_shape_holder(const vehicle_part* part, const vehicle* v, int* first_key);
// The filter infos the holder has for the part's keys; how many were written (at most `capacity`).
int vehicle_part_collect_shape_filters(const vehicle_part* part, const vehicle* v, uint32_t* out, int capacity);
// Gives the part's keys in the holder `filter`: the no-collision filter switches every key off;
// another filter is given to each key the part's own body does not hold as no-collision. Nothing
// is written (nor the body refreshed) when no key would change; true when one did.
bool vehicle_part_set_shape_filters(vehicle_part* part, vehicle* v, uint32_t filter);
// The part body's own filter (`normal`) or the slow-door layer with its group; false without a body.
bool vehicle_part_set_body_filter(vehicle_part* part, bool normal);

// The n-th Door (0 first) below the part, depth first; `n` counts down. Null when none.
vehicle_part* vehicle_part_find_door(vehicle_part* part, vehicle* v, int* n);

// Swings the door over `seconds`: nothing for a detached part; the part made dynamic, its speed
// set, and the state machine started unless it already runs that way.
void vehicle_door_open(vehicle_part* door, vehicle* v, float seconds);
void vehicle_door_close(vehicle_part* door, vehicle* v, float seconds);
// One step of the door's state machine with the frame time.
void vehicle_door_update(vehicle_part* door, vehicle* v, float seconds);
// The door's opening as a fraction of its maximum angle, from its hinge (its progress without one).
float vehicle_door_hinge_fraction(vehicle* v, const vehicle_part* door);
// The same from the transforms: the part's world orientation against its parent's and its rest
// rotation, about the hinge axis (parent frame), wrapped into [-pi/2, 3pi/2), over the maximum
// angle, clamped to [-1, 2].
float vehicle_hinge_fraction_of(const matrix33& part_world, const matrix33& parent_world,
                                const matrix33& definition_rotation, const vector3& hinge_axis, float max_angle);
