#pragma once
// The per-type tests of the obstacle check: whether an object is exempt from blocking, too far
// from the camera, moving, or off the foot mesh; and the movers' damage record as navigation reads it.
// Humans and vehicles are the AI's to judge (nav_ai_services.h).

#include <cstdint>

class object;
class object_mover;

// The object types of the weapons' items and turrets (weapons/item.h, weapons/turret.h), which
// navigation tells apart without knowing the classes.
constexpr uint8_t NAV_OBJECT_TYPE_ITEM = 1;
constexpr uint8_t NAV_OBJECT_TYPE_TURRET = 6;

// Items and movers further than this from the camera do not block.
constexpr float NAV_OBSTACLE_RANGE = 60.0f;
// A mover lower than this (its world box) never blocks.
constexpr float NAV_OBSTACLE_LOW_MOVER = 0.65f;
// Speeds above which an object counts as moving, without and with a detour.
constexpr float NAV_OBSTACLE_HUMAN_SPEED = 0.01f;
constexpr float NAV_OBSTACLE_BODY_SPEED = 0.4f;
constexpr float NAV_OBSTACLE_BODY_SPEED_DETOUR = 0.05f;
constexpr float NAV_OBSTACLE_VEHICLE_SPEED = 0.3f;
constexpr float NAV_OBSTACLE_VEHICLE_SPEED_DETOUR = 0.2f;
// How far below its box an object still finds the foot mesh.
constexpr float NAV_OBSTACLE_MESH_REACH = 1.9f;

bool nav_obstacle_is_exempt(object* obj, int part);
bool nav_obstacle_is_far(object* obj);
bool nav_obstacle_is_moving(object* obj, bool has_detour);
// Whether the object counts as off the foot mesh.
bool nav_obstacle_off_mesh(object* obj);

// The mover's damage record: false without one; else its kind (non-zero for a piece that can be
// knocked loose) and its signed count (0 or less once spent).
bool mover_damage_record(const object_mover* mover, int* kind, int* count);
