#pragma once
// The character controller of a walking human: the kit's character proxy (a caching shape phantom
// that slides along surfaces) with the game's contact collectors, the posture shapes (one set for
// the player, one for everyone else, and a ground box for bodies lying down), creation and
// destruction, and the small accessors the characters call. The state update is in
// character_update.h, the contact listener in character_listener.h, the phantom's overlap
// listener and the cast jobs in character_phantom.h. The controller's records are
// character_controller_state.h's, the posture shapes character_shapes.h's; this header includes
// both.

#include <cstdint>

#include "base/vector.h"
#include "physics/character_controller_state.h"
#include "physics/character_shapes.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_character.h"

class object;

// False with a reason when the proxy pool is full or the kit refuses the phantom or the proxy.
bool character_proxy_create(character_controller* controller, object* human, collision_filter_info filter_info);
void character_proxy_destroy(character_controller* controller);
// Replaces the character body's filter and, when its phantom is in the world, refreshes the
// phantom's pairs there so that a changed layer stops (or starts) touching bodies at once.
void character_proxy_set_filter_info(character_controller* controller, collision_filter_info filter_info);
// Takes the character body out of the physics world (while a vehicle carries its human) or puts it
// back; either way nothing happens when it already is so. A body inside the world or waiting to
// enter it is only taken off the pending lists where it is on one.
void character_proxy_set_in_world(character_controller* controller, bool in_world);
// The body was not taken out by character_proxy_set_in_world.
bool character_proxy_in_world(const character_controller* controller);
vector3 character_proxy_get_position(const character_controller* controller);
void character_proxy_set_position(character_controller* controller, const vector3& position);
vector3 character_proxy_get_velocity(const character_controller* controller);
void character_proxy_set_velocity(character_controller* controller, const vector3& velocity);
// Puts the character somewhere else: the proxy moves there at rest and forgets its contacts with
// bodies that move, and its human no longer stands on the car it stood on. Without this the next frame
// found the car's support and carried the character on at the car's velocity.
void character_proxy_place(character_controller* controller, const vector3& position);
int character_posture_for_human(object* human);
void character_update_posture(character_controller* controller, object* human);
bool character_set_shape(character_controller* controller, int posture);
// Kept for the callers: the kit's proxy already gathers over its whole path, so this does nothing.
void character_expand_phantom_bounds(character_controller* controller, float time);
void character_end_frame(object* human, character_controller* controller);

// The integration of one step: begin, the casts (as jobs), finish, then the soft contacts pushed.
bool character_proxy_integrate_begin(character_controller* controller, float time_step);
bool character_proxy_integrate_casts(character_controller* controller);
bool character_proxy_integrate_finish(character_controller* controller);
bool character_proxy_integrate(character_controller* controller, float time_step);
// Several controllers: every begin, every cast job, every finish, every push.
int character_proxies_integrate(character_controller* const* controllers, int count, float time_step);
void character_push_soft_contacts(character_controller* controller);

// Proxies in use (tests).
int character_proxy_count();
