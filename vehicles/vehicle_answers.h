#pragma once
// What the vehicle object answers the characters and the weapons (their vehicle services tables,
// installed by the game): a vehicle's main body and fade for the humans on and in it, the layer of
// a part's shape for a projectile, and the parts and tags a mounted turret's rig reads.

#include <cstdint>

#include "base/matrix.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class object;
class vehicle;
struct human_vehicle_fade;
struct turret_vehicle_part;

uint32_t vehicle_answer_main_body(const object* vehicle);
// A vehicle takes part in the simulation while its model (chassis body and parts) is streamed in;
// the riders of one that does not skip their AI for the frame. False for another object.
bool vehicle_answer_is_active(const object* vehicle);
bool vehicle_answer_fade(object_handle vehicle, human_vehicle_fade* out);
// The collision layer of the chassis body's child shape at the key, -1 when unknown.
int vehicle_answer_part_layer(object* vehicle, uint32_t shape_key);
// The same layer as the characters read it for a contact's shape (47 marks a wheel; all bits set
// when unknown).
uint32_t vehicle_answer_shape_property(const object* vehicle, uint32_t shape_key);
// The team of the vehicle's table row ("Default_Team"), -1 for another object.
int vehicle_answer_team(object* vehicle);
// The vehicle's own team (its last driver's, else its row's), -1 for another object.
int vehicle_answer_object_team(const object* vehicle);
// The class the characters and the AI ask of a vehicle: its row's special type (3 and 4 the tanks,
// 5 the bomber), 0 for another object.
int vehicle_answer_class(object* vehicle);
// Some player of the world's player list rides or boards the vehicle (the zone check keeps it).
bool vehicle_answer_player_aboard(const vehicle* v);
int vehicle_answer_part_count(object* vehicle);
bool vehicle_answer_part_info(object* vehicle, int part, turret_vehicle_part* out);
body_handle vehicle_answer_part_body(object* vehicle, int part);
body_handle vehicle_answer_body(object* vehicle);
int vehicle_answer_find_part_tag(object* vehicle, int part, const char* name);
int vehicle_answer_tag_part(object* vehicle, int tag);
bool vehicle_answer_tag_transform(object* vehicle, int tag, vector3* position, matrix33* orientation);
bool vehicle_answer_tag_local_transform(object* vehicle, int tag, vector3* position, matrix33* orientation);
int vehicle_answer_subtype(object* vehicle);
bool vehicle_answer_is_tank(object* vehicle);
bool vehicle_answer_is_min_jetter(object* vehicle);
