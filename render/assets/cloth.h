#pragma once
// Cloth instances: a simulated cloth file worn by an owner (a character or an item). Each frame the
// owner's update prepares its visible cloth on the main thread (cloth_begin_frame); the world
// update then steps every prepared cloth as a job on the worker threads (cloth_submit_jobs) and
// turns the results into bone rotations of the owner's animation player (cloth_finish_frame).

#include <cstdint>

#include "base/matrix.h"

class object;
struct anim_player;
struct cloth_instance;

constexpr int CLOTH_INSTANCE_COUNT = 115;

// Instance flag bits.
constexpr uint32_t CLOTH_RESET = 0x01;
constexpr uint32_t CLOTH_NEW_GUST_DIRECTION = 0x02;
constexpr uint32_t CLOTH_STEPPED = 0x04;
constexpr uint32_t CLOTH_CARRY_OWNER_MOTION = 0x08;
constexpr uint32_t CLOTH_ONE_SIDED = 0x10;

// The static set-up of the instance pool and its work memory; later calls do nothing.
void cloth_pool_init();

// A cloth of the loaded file `sim_name` (its extension is ignored) following the owner's root and
// posing the player's bones. Null with a reason for an unknown name, a file whose bones the player
// lacks, an empty pool or no work memory. The root pointers must outlive the instance.
cloth_instance* cloth_instance_create(const char* sim_name, const vector3* root_position,
                                      const matrix33* root_orientation, anim_player* player);
void cloth_instance_release(cloth_instance* instance);

// Main thread, once a frame for each visible cloth. `bones` are the owner's bone matrices (in its
// frame), `extra` an extra transform whose offset counts towards the root's motion (may be null).
// The owner's velocity is not needed by this cloth (may be null).
void cloth_begin_frame(cloth_instance* instance, const object* owner, const matrix43* bones, int bone_count,
                       const vector3* owner_velocity, const matrix43* extra);
// Main thread, from the world update, in this order.
void cloth_submit_jobs();
void cloth_finish_frame();

// Switches: cloth off (every instance is reset and left still), and calm weather (no strong gusts).
void cloth_set_enabled(bool enabled);
bool cloth_enabled();
void cloth_set_calm(bool calm);

// Flag bits of an instance the owner may set (carry the owner's motion, one-sided collisions, a
// new gust direction) or read.
void cloth_instance_set_flags(cloth_instance* instance, uint32_t bits, bool on);
uint32_t cloth_instance_flags(const cloth_instance* instance);
// State for the owner's code and tests.
int cloth_instance_particle_count(const cloth_instance* instance);
vector3 cloth_instance_particle(const cloth_instance* instance, int index);
float cloth_instance_wind_speed(const cloth_instance* instance);
int cloth_instances_used();
