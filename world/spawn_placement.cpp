#include "world/spawn_placement.h"

bool spawn_stream_move_needed(object*) { return false; }
bool spawn_move_flyer_to_free_spot(object*) { return false; }
bool spawn_move_to_road_spot(object*) { return false; }
bool spawn_move_to_free_spot(object*) { return false; }
void spawn_settle_in_place(object*) {}
