#pragma once
// Console commands that make placed characters part of the ambient population, for demo scripts
// and by hand:
//   npc_ambient NPC                — the character strolls as an ambient pedestrian;
//   npc_seat NPC VEHICLE SEAT      — the character is seated at once in the vehicle's seat as an
//                                    ambient rider who stays in it (a driver at seat 0 cruises).
// NPC is a handle, a name or the first of a character type; VEHICLE a handle, a name or a vehicle
// type, of which the one nearest the character is taken.

class npc;
class vehicle;

// Marks the character as an ambient pedestrian; false without an AI record.
bool npc_make_ambient(npc* n);
// Seats the character at once in the seat and marks it an ambient rider; false (with a reason in
// the thread's message buffer) when it has no AI record or the seat cannot be taken.
bool npc_seat_ambient(npc* n, vehicle* v, int seat);
// The vehicle a console word names, as above, nearest to `near` among those of a type; null for none.
vehicle* ambient_console_vehicle(const char* word, const npc* near);
// Registers the commands (a second call does nothing).
bool ambient_console_register();
