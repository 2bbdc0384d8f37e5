#pragma once
// What runs the explosions of the request queue (destruction/explosion_requests.h): once a frame
// it drains the queue and runs every request taken from it.
//
// MINIMAL: the explosion system is not built. Its stand-in gives each request's definition to
// what lies within the definition's radius: the movers take it as the destruction code takes an
// explosion (object_mover_apply_explosion: buildings get destruction requests, other movers damage
// and an impulse), every other body with mass is pushed away from the centre (explosion_impulse_at).
// No effect, sound, camera shake or character damage.

// The per-frame pass.
void explosion_runner_frame(float frame_time);
// Level release: the requests still waiting are dropped.
void explosion_runner_clear();
// Requests run since the start (those without a definition included).
int explosion_runner_run_count();
