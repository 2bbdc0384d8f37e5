#pragma once
// Collision damage requests: a body touching a building becomes a kind-3 request (a building and
// another object) or kind-4 request (two buildings) in the destruction queue, handled in the same
// step's pass. Two touching parts of one building that were joined pass through each other.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct building_contact_event;
struct destruction_request;

// What the collision path asks of buildings, movers, characters and vehicles. Null entries answer
// as if nothing applied (no link, not soft, no vehicle data, mass unknown).
struct collision_request_hooks {
  // The building's motion type (0 fixed) and its shape's total mass (-1 without a shape).
  int (*mtype)(object* building) = nullptr;
  float (*shape_mass)(object* building) = nullptr;
  // The piece a shape key of the object touches (-1 none).
  int (*piece_of)(object* obj, uint32_t key) = nullptr;
  // Both keys touch pieces of one building joined by a link (intact or broken) with flag 0x01.
  bool (*joined)(object* a, uint32_t key_a, object* b, uint32_t key_b) = nullptr;
  // A general mover with its soft bit, or a building whose touched piece is a shatter piece.
  bool (*soft)(object* obj, uint32_t key) = nullptr;
  // The heavy-impact flags and timer of a building's shape (and its slice time when not set).
  // Default: the destruction manager's building_apply_heavy.
  void (*apply_heavy)(object* building, uint32_t heavy_class, int timer_ms, int slice_time_ms) = nullptr;
  // A human's velocity at a contact point.
  vector3 (*human_velocity)(object* human, const vector3& at) = nullptr;
};
void collision_request_hooks_install(const collision_request_hooks* hooks);
collision_request_hooks& collision_request_hooks_get();

// The velocity of an object's body at a contact and the body's mass (-1 unknown).
void collision_point_velocity(object* obj, uint32_t body, const vector3& at, vector3* velocity, float* mass);

// The damage estimate of one contact.
struct collision_summary {
  object* a = nullptr;
  object* b = nullptr;
  vector3 velocity_a, velocity_b;
  float mass_a = -1.0f, mass_b = -1.0f;
  float energy = 0.0f;
  bool weak = false;
};
// Fills energy and weak from the velocities and masses; false when a velocity is not finite.
bool collision_impact_energy(collision_summary* summary);

// The heavy-impact class of a building (its shape flags SHAPE_HEAVY and SHAPE_VERY_HEAVY by its
// mass), and the class set on its shape through the `apply_heavy` hook.
uint32_t building_heavy_class(object* building);
void building_set_heavy(object* building, uint32_t heavy_class);

// Two pieces of one building's key joined by a link (intact or broken) with flag 0x01; walks the
// link list of the piece with fewer links. The `joined` hook answers instead when installed.
bool building_pieces_joined(object* a, uint32_t key_a, object* b, uint32_t key_b);

// After a kind-3 or kind-4 request is filled: the pair's heavy-impact class goes to both buildings
// and the request's vectors are finalised for the network.
void collision_request_finish(destruction_request* request, object* a, object* b);

bool building_contact_hook(const building_contact_event& event);
void building_contact_removed_hook(const building_contact_event& event);
// Queues a shatter request on the mover's piece (the owner of what hit as the cause, when it
// resolves); false when none was. The collision handlers ask for it through their hooks.
bool collision_shatter_request(object* mover, uint32_t piece, const vector3& position, const vector3& normal,
                               object_handle cause_owner);
// Installs both hooks into the collision listener and the queue's hook into the shape layer; the
// entries of both hook tables still empty get the building movers' answers.
void collision_requests_install();
