#pragma once
// The three vehicle classes: "automobile" (subtype 4, a pool of 32), "flyer" (subtype 5, 8) and
// "walker" (subtype 6, 4), each over its own locked pool. The automobile builds its physics vehicle
// (vehicles/automobile/automobile.h), the flyer its flight model (vehicles/flyer/flyer.h) and the
// walker its animation-driven body (vehicles/walker/walker.h).

#include "vehicles/automobile/automobile.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle.h"
#include "vehicles/walker/walker.h"

constexpr int AUTOMOBILE_POOL_SIZE = 32;
constexpr int FLYER_POOL_SIZE = 8;
constexpr int WALKER_POOL_SIZE = 4;

// Registers the three classes with the object class registry once (later calls answer the first
// result). The automobile pool holds `automobile_capacity` cars: the game's 32, or more for a
// benchmark's fleet that registers first. False with the reason when a slot is taken or the pool
// cannot have that room.
bool vehicle_classes_register(int automobile_capacity = AUTOMOBILE_POOL_SIZE);
// Objects taken from a class's pool now; -1 for another name.
int vehicle_class_objects_used(const char* class_name);
