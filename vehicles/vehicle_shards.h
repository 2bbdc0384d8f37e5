#pragma once
// The program's pool of shard records: the tread segment transforms of up to 4 treaded vehicles
// streamed in at once, taken at stream-in and given back at stream-out, under their own lock.

#include "vehicles/vehicle_shard_state.h"

// The first free record (emptied), null when all 4 are in use: the refusal is counted and the
// first one said in the message buffer.
vehicle_shard_record* vehicle_shard_take();
// Gives a record of the pool back; anything else, or a free record, changes nothing.
void vehicle_shard_give_back(vehicle_shard_record* record);
int vehicle_shards_in_use();
// Requests refused because the pool was full.
int vehicle_shard_refusals();
