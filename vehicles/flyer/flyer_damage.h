#pragma once
// What the vehicle damage asks of the flyer, without the flyer's class.

class vehicle;

// The local player hurt the vehicle: a flyer's "attacked by the player" timer runs 10 s; nothing
// for another vehicle.
void flyer_note_player_damage(vehicle* v);
