#pragma once
// The squad spawn service of the ambient spawners: a squad spawn request (population.h's
// `squad_spawn_info`) becomes a squad object with its orders. The request's orders descriptor is
// made into an orders record first (kind 0..18, team 0..3 or the definition's team when below 0,
// a position that is not zero); then the squad object is created from a property block written
// from the request under the names "vehicle_ref" (the vehicle group's index in the group list,
// never a pointer: the block is the encoding zone files and saved zone states use), "squad_flags",
// "npc_flags", "human_flags", "vehicle_flags", "vehicle_hp_mult", "node_handle" and
// "map_icon_type". A squad that cannot be created releases its orders: the request is undone whole.
//
// The squad's vehicle is made at once at the request's place when the population has a type of the
// group ready for the squad's team (population.h's squad_vehicle_make_if_ready); otherwise the
// squad waits for its vehicle, made with the members when the squad spawns near the player once a
// type is ready.

#include "world/level_objects/population.h"

class object_squad;

// Every field at its default: no position, spawn object, definition or group; identity
// orientation; no flags; hit-point multiplier 1.0; orders descriptor as orders_info_init; no results.
squad_spawn_info* squad_spawn_info_init(squad_spawn_info* info);

// The request's squad when it holds one already; else the new squad (the request then holds its
// handle, its vehicle and its orders id). Null, with a reason and nothing left behind, when the
// request has no definition, no position, orders that cannot be made, or the squad cannot be made.
object_squad* squad_get_or_spawn(squad_spawn_info* info);
// Releases the request's orders and destroys its squad (with its vehicle and members).
void squad_release(squad_spawn_info* info);
// Releases the request's orders only.
void squad_spawn_release_orders(squad_spawn_info* info);
