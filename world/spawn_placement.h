#pragma once
// Stream-time placement of spawned objects: whether an object streaming in must move off the spot
// it was saved at (something else stands there, or it was parked on a road the traffic needs),
// and the moves that find it a free spot.

class object;

// MINIMAL: the population and spawning subsystem is not built: no object ever needs to move.
bool spawn_stream_move_needed(object* obj);
// MINIMAL: the population and spawning subsystem is not built: no free spot is found (false).
bool spawn_move_flyer_to_free_spot(object* obj);
bool spawn_move_to_road_spot(object* obj);
bool spawn_move_to_free_spot(object* obj);
// MINIMAL: the population and spawning subsystem is not built: the object stays where it is and
// nothing around it is cleared.
void spawn_settle_in_place(object* obj);
