#pragma once
// The player's boarding rules: the vehicle within reach he may enter, the entry (with the hijack of
// a non-player driver and the short move lock after it), leaving by the same action, the seat
// change round the vehicle's seats, and which seated rider an exposed seat shows.

#include "base/object_handle.h"

class human;
class player;
class vehicle;
struct vehicle_occupant;

// The vehicle the human rides in a seat and its occupant record; null on foot.
vehicle* vehicle_seated_in(const human* h, const vehicle_occupant** out);
// The hijack rule: a non-player driver of the vehicle the player enters makes room (he replans).
void vehicle_player_takeover(vehicle* v);
// The live vehicle whose box lies within 2 m of the player's centre, and whether he may enter it;
// none while he rides one.
object_handle vehicle_player_near(player* p, bool* may_enter);
// The enter action on the vehicle (the push form is refused): seated, the same action leaves
// unless the move lock of the entry still runs; on foot, he enters when he may. With `execute`
// false only whether it would.
bool vehicle_player_enter(player* p, object_handle handle, bool push, bool execute);
// The next seat key after the player's that the vehicle has and that is free, round to the
// driver's; nothing while he is leaving.
void vehicle_player_change_seat(player* p);
// An exposed seat shows its rider: its waypoint is "Last Choice" or "Eject on Explosion".
bool vehicle_seat_shows_rider(const human* h);
