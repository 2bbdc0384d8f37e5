#pragma once
// The character controller pass: once a frame, after the physics step, every human with a
// character body is gathered (at most 256), far, idle or still non-player characters are moved
// cheaply without their body's physics, the others' bodies are stepped together in solver rounds,
// and ground contact, velocity, landings, slides, edges and the start of a fall are read back.

#include <cstdint>

#include "base/vector.h"

class human;

constexpr int HUMAN_CONTROLLERS_MAX = 256;
constexpr int HUMAN_CONTROLLER_ROUNDS_MAX = 10;

// Flags of a gathered entry.
constexpr uint8_t CONTROLLER_RUN = 0x1;
constexpr uint8_t CONTROLLER_GRAVITY = 0x2;
constexpr uint8_t CONTROLLER_ANIM_VERTICAL = 0x4;  // the animation moves the character vertically
constexpr uint8_t CONTROLLER_ANIM_NO_POSITION = 0x8;
constexpr uint8_t CONTROLLER_SIMULATED = 0x10;  // clear: the cheap move
constexpr uint8_t CONTROLLER_NOT_RIDING = 0x20;
constexpr uint8_t CONTROLLER_RESET = 0x40;

// `human_flags` bits of the pass.
constexpr uint32_t HUMAN_F2_PROXY_RESET = 0x8000000;
constexpr uint32_t HUMAN_F3_CHEAP_MOVE = 0x80;  // moved cheaply last frame

constexpr float HUMAN_FALL_RAY_ABOVE = 0.5f;
constexpr float HUMAN_FALL_RAY_BELOW = 0.6f;
constexpr int32_t HUMAN_FALL_DELAY_MS = 200;
constexpr int32_t HUMAN_SUPPORTED_MS = 300;
constexpr int32_t HUMAN_EDGE_MS = 400;
constexpr float HUMAN_SLIDE_RAGDOLL_SPEED = 12.5f;
constexpr float HUMAN_CHEAP_IDLE_DISTANCE = 50.0f;
constexpr float HUMAN_CHEAP_STILL_DISTANCE = 100.0f;
constexpr float HUMAN_CHEAP_ANY_DISTANCE = 200.0f;

struct human_controller_entry {
  human* h = nullptr;
  vector3 velocity;
  float jump_speed = 0.0f;
  uint8_t flags = 0;
};

// What the pass counts (the benchmark and the game's exit line show them).
struct human_controller_counters {
  int frames = 0;
  int frames_over_capacity = 0;  // a human beyond the 256th was not moved
  int frames_at_round_cap = 0;   // the tenth round had to finish every proxy
  int64_t gathered = 0;
  int64_t cheap_moves = 0;
};
human_controller_counters& human_controller_counters_get();
// The exit summary's line of the character controllers' limits, only when a frame met them.
void human_controllers_exit_line();
void human_controller_counters_reset();

// The three steps over a list of humans (the pass walks the world's humans).
int humans_gather_controllers(human* const* humans, int count, float dt, human_controller_entry* out);
void humans_run_controllers(human_controller_entry* entries, int count, float dt);
void humans_apply_controllers(human_controller_entry* entries, int count, float dt);
// The pass over a list; nothing when dt is 0.
void humans_controllers_update(human* const* humans, int count, float dt);
void humans_character_controller_pass(float frame_time);
