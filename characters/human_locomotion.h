#pragma once
// A human's locomotion: the services of its character body, the locomotion and pose update of the
// locomotion pass (just before the physics step) with the move integration inside it (desired
// velocity, smoothing, the locomotion blend weights, the zig-zag penalty, the playback rate and
// the root-motion carry), the root-motion pass of every human's animation controller, and the pass
// after the physics step (the outline highlight, vehicle contacts, the ragdoll's pose, cloth and
// the navigation cells).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

// `human_flags` bits of this module.
constexpr uint32_t HUMAN_F0_NO_POSE = 0x1000000;  // word 0: neither posed nor synced to a ragdoll
constexpr uint32_t HUMAN_F0_FALLING = 0x800000;   // word 0
constexpr uint32_t HUMAN_F2_RAGDOLL_GRANTED = 0x1000000;
constexpr uint32_t HUMAN_F2_RAGDOLL_BLEND = 0x8000;
constexpr uint32_t HUMAN_F3_HIGHLIGHT = 0x400000;
constexpr uint32_t HUMAN_F1_NO_NAV_CELLS = 0x8400;

constexpr float HUMAN_ACCELERATION = 40.0f;     // per second, halved while no foot is planted
constexpr float HUMAN_BLEND_A_RATE = 15.0f;     // per second
constexpr float HUMAN_BLEND_B_RISE = 10.0f;     // per second
constexpr float HUMAN_BLEND_B_FALL = 2.0f;      // per second
constexpr int32_t HUMAN_TURN_WINDOW_MS = 1500;  // sharp turns inside it count as zig-zagging
constexpr float HUMAN_SPEED_SCALE_MIN = 0.35f;
constexpr float HUMAN_PLAYBACK_RATE_MIN = 0.1f;
constexpr float HUMAN_PLAYBACK_RATE_MAX = 1.5f;
constexpr int32_t HUMAN_HIGHLIGHT_FADE_MS = 5000;  // a dead human's outline fades over this
constexpr uint8_t HUMAN_HIGHLIGHT_DEAD_ALPHA = 30;
constexpr uint8_t HUMAN_RENDER_CHANGE_HIGHLIGHT = 8;  // render data kinds marked changed
constexpr uint8_t HUMAN_RENDER_CHANGE_POSE = 4;
constexpr uint8_t HUMAN_VEHICLE_SUBTYPE_KNOCKS_DOWN = 6;  // touching it knocks every non-local human over
constexpr uint32_t HUMAN_WHEELS_SHAPE_PROPERTY = 47;

// What the locomotion asks of the weapons and effects. The game installs them. The AI, vehicles,
// activities, mission scripts and front end answer through their services tables.
struct human_locomotion_services {
  // The move speed factor of the weapon in use (the player's or the others' factor).
  float (*weapon_speed_factor)(const human* h);
  // The highlight's colour index for friendly and for unfriendly humans.
  uint8_t (*highlight_color)(bool friendly);
};
human_locomotion_services& human_locomotion_services_get();
void human_locomotion_services_reset();

// ---- the character body ----
// The body reports ground contact (its supported bit); false without a body.
bool human_on_ground(const human* h);
void human_get_body_velocity(const human* h, vector3* out);
// How fast the human moves where it touches something: a ragdolled human at its ragdoll's
// velocity, a walking one at its character body's; zero without either (or without a human).
vector3 human_contact_velocity(const human* h);
// Unless the human rides a vehicle in a real seat or has no body.
void human_set_body_velocity(human* h, const vector3& velocity);
void human_get_body_position(const human* h, vector3* out);
void human_set_body_position(human* h, const vector3& position);
// Resets a special state of the body and stops it.
void human_stop_body(human* h);
// A living human stores its standing point in the ring of recent standing positions.
void human_record_standing_spot(human* h);
// A ray from 1 m above to 4 m below; on a hit the human stands on it. Whether it hit.
bool human_snap_to_ground(human* h);

// ---- the per-frame steps ----
// The move integration: desired velocity, smoothing, blend weights, zig-zag, playback rate and the
// velocity the body is given.
void human_integrate_move(human* h);
// One step of the playback rate toward the speed ratio q (above 3 counts as 1), within 0.1 to 1.5.
float human_playback_rate_step(float rate, float q, float dt);
// The speed the human's locomotion clip moves its root at rate 1 (m/s): the base slot's own speed,
// or else the frame's root motion `root` over `dt` taken back to rate 1. The playback rate heads
// for the move speed over this speed.
float human_clip_speed(const human* h, const vector3& root, float dt);
// The root-motion pass of the human's animation controller, then its finished slots go.
void human_root_motion_update(human* h);
// The outline toward the local player: colour and alpha (a dead human's fades to 30 over 5 s).
void human_update_highlight(human* h);
// The vehicle the body last touched may knock the human over.
void human_vehicle_contact(human* h);
void human_vehicle_contact_with(human* h, object* vehicle);

// ---- what the cloth asks of the human wearing it ----
// The owner is the local player's character.
bool human_cloth_owner_is_player(const object* owner);
// The local player sits in a vehicle.
bool human_local_player_in_vehicle_seat();

// The post-physics steps of the cloth (its frame begins on the pose) and of the navigation cells
// the human stands in.
void human_cloth_step(human* h);
void human_nav_cells_step(human* h);

// ---- the passes ----
void humans_root_motion_pass(float frame_time);
