#pragma once
// The weapons' side of a match: shot and bullet-hit messages, the match's weapon-restriction word
// and the client serials of objects a client creates.
//
// MINIMAL: the multiplayer networking subsystem: the match's messages; single player sends nothing,
// and a message goes to the installed sender (tests install a recording one).

#include <cstdint>

#include "world/object_handle.h"

struct shot_record;
struct weapon_info;

using multi_shot_sender = void (*)(int message, object_handle shooter, const shot_record& shot);
constexpr int MULTI_MESSAGE_SHOT = 1;
constexpr int MULTI_MESSAGE_BULLET_HIT = 2;

// Null: messages are dropped.
void multi_shot_sender_install(multi_shot_sender sender);
void multi_send_shot(object_handle shooter, const shot_record& shot);
void multi_send_bullet_hit(object_handle shooter, const shot_record& hit);
// The weapons a match leaves out, a bit per weapon (none in single player).
uint16_t multi_weapon_restriction_word();
// The next serial of an object this client creates: the local client's number in the low byte and
// a running counter above it; -1 in single player and on the host.
int32_t multi_next_client_serial();
// The local client's number in a match.
// MINIMAL: the multiplayer lobby subsystem: the lobby that numbers the clients; the number is the
// one set here (0 unless a test sets another).
int multi_local_client_number();
void multi_local_client_number_set(int number);
// Whether the shooter's own machine creates a launched or thrown projectile of the weapon row (the
// classes bullet, launcher, thrown charge, mine and grenade, grinder, nano rifle, singularity bomb
// and repair); the host creates every other one. False for no row.
bool multi_projectile_created_by_client(const weapon_info* row);
