#pragma once
// The human's side of the ragdoll hand-off: whether a human may be knocked down, the request,
// entry and exit of a ragdoll, the lying and getting-up move mode (mode 7, kinds 10 and 11), the
// minimum lying time, the test for heavy objects pinning the body, and the choice of the get-up
// animation and the standing spot. The ragdoll bodies (a pool of 8, stolen when full) belong to
// the physics layer (physics/ragdoll_slots.h).

#include <cstdint>

#include "base/vector.h"

class human;
class human_record;
class object;

// `human_flags` word 2: the request's flag and the getting-up bit.
constexpr uint32_t HUMAN_F2_RAGDOLL_REQUEST_FLAG = 0x4000;
constexpr uint32_t HUMAN_F2_GETTING_UP = 0x100000;
// `human_flags` word 3: a curled-up human keeps its pose.
constexpr uint32_t HUMAN_F3_KEEP_POSE = 0x10;

constexpr int HUMAN_GROUP_GET_UP = 985;
constexpr int HUMAN_GROUP_SHORT_KNOCK_DOWN = 1012;
constexpr uint32_t HUMAN_GET_UP_PLAY_FLAGS = 0x4040;
constexpr int32_t HUMAN_RAGDOLL_AGAIN_MS = 500;
constexpr int32_t HUMAN_RAGDOLL_RETRY_MS = 6000;
constexpr int32_t HUMAN_GET_UP_RETRY_MS = 900;
constexpr int32_t HUMAN_GET_UP_RETRY_LATER_MS = 2000;
constexpr float HUMAN_PINNING_MASS = 1000.0f;
constexpr float HUMAN_PINNED_LOSS = 0.1f;

// What the hand-off asks of the subsystems above it; each default is the neutral answer.
struct human_ragdoll_hooks {
  // Damage to the human: `human_apply_damage` of the damage code.
  void (*apply_damage)(human* h, object* attacker, float amount, int hit_kind, object* source);
  // The explosions: queues the named explosion at the point, caused by the named weapon;
  // the default queues nothing (false).
  bool (*queue_explosion)(const char* explosion, const char* weapon, const vector3& position);
  // The camera: the local player's camera blend (nothing by default).
  void (*camera_blend)(float seconds);
  // The ragdoll's at-rest test (the physics layer's `ragdoll_is_moving` by default).
  bool (*ragdoll_moving)(int slot);
};
human_ragdoll_hooks& human_ragdoll_hooks_get();
void human_ragdoll_hooks_reset();

bool human_is_immune_to_ragdoll(const human* h);
bool human_enter_ragdoll(human* h, bool force, int cause);
void human_request_ragdoll(human* h, float min_seconds, float speed_limit, bool flag);
bool human_exit_ragdoll(human* h, bool final);
void human_update_ragdoll_mode(human* h);
bool human_try_get_up(human* h);
void human_set_ragdoll_min_time(human* h);
object* human_find_pinning_object(human* h);
bool human_lies_face_down(human* h, vector3* out_head, vector3* out_pelvis);
// Whether the human's ragdoll still moves (false without one).
bool human_ragdoll_is_moving(const human* h);
// A push of the human's ragdoll (nothing without one).
void human_ragdoll_push(human* h, const vector3& impulse);
// The knock-down of the physics layer's character listener: forced, no cause.
void human_enter_ragdoll_from_contact(human_record* h);
// Follows the ragdoll by its state (requested, running, frozen).
void human_sync_ragdoll_pose(human* h);
