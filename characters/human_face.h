#pragma once
// Facial animation: five face channels per human (two eyelids, the current and the neighbouring
// viseme, an expression), eased toward their targets each frame; the blink machine; and the lip
// synchronisation that turns the lip-sync record of the voice line being spoken into viseme and
// expression weights. Only humans within 30 m of the camera (field of view corrected) move their
// faces. The rig update applies each channel's weight to its face pose.

#include <cstdint>

#include "base/timestamp.h"
#include "characters/human_face_state.h"

class human;
struct voice_persona;

constexpr int FACE_POSE_LEFT_LID = 16;
constexpr int FACE_POSE_RIGHT_LID = 17;
constexpr int FACE_POSE_VISEME_REST = 26;
constexpr int FACE_POSE_EXPRESSION_BASE = 34;
constexpr float FACE_BLINK_SHUT = 0.6f;
constexpr float FACE_BLINK_CLOSE_SECONDS = 0.2f;  // per unit of weight
constexpr float FACE_BLINK_OPEN_SECONDS = 0.15f;  // per unit of weight
constexpr int32_t FACE_BLINK_HOLD_MS = 10;
constexpr int32_t FACE_BLINK_GAP_MIN_MS = 1000;
constexpr int32_t FACE_BLINK_GAP_MAX_MS = 12000;
constexpr float FACE_MAX_DISTANCE = 30.0f;
constexpr int32_t FACE_PAIR_UNIT_MS = 30;
constexpr int32_t FACE_LIP_SYNC_LEAD_MS = 50;
constexpr int32_t FACE_DEFAULT_LINE_MS = 1000;
constexpr int FACE_SOUND_PLAYING = 4;
// The easing time of every channel.
constexpr float FACE_CHANNEL_TIME_CONSTANT = 0.1f;

// A lip-sync record of a voice line: the header's expression and length, the pairs.
struct lip_sync_record {
  const uint8_t* data = nullptr;
  int32_t size = 0;  // bytes available at data
};

// The set-up values: five channels, poses 16, 17, 26, 26 and 35, the blink due at once, no line.
void human_face_init(human_face_block* face);
// The face block of a human with a character instance, null otherwise.
human_face_block* human_face_of(const human* h);

// Once a frame from the human's rig update.
void human_face_update(human* h);
void face_blink_update(human_face_block* face, float dt);
void human_lip_sync_update(human* h, human_face_block* face);
// The face pose of a pair's code byte (its low 4 bits).
int face_viseme_pose(int code);
// Starts the lip sync of a line (the voice line player sets the id and the start flag).
void human_face_start_lip_sync(human* h, int32_t lip_sync_id);
