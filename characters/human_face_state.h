#pragma once
// The face block of a human's character instance (characters/human_face.h): the expression
// channels, the blink and the lip sync of the line being said.

#include <cstdint>

#include "base/timestamp.h"

constexpr int FACE_CHANNELS = 5;

// Flags of the face block.
constexpr uint8_t FACE_EYES_CLOSING = 0x01;
constexpr uint8_t FACE_EYES_OPENING = 0x02;
constexpr uint8_t FACE_EYES_SHUT = 0x04;
constexpr uint8_t FACE_LIP_SYNC_START = 0x08;

struct face_channel {
  float weight = 0.0f;
  float target = 0.0f;
  float time_constant = 0.0f;  // seconds
  int32_t pose = 0;
};

struct human_face_block {
  int32_t channel_count = 0;
  face_channel channels[FACE_CHANNELS];
  timestamp blink_timer;
  float blink_weight = 0.0f;
  int32_t lip_sync_id = -1;
  float expression_strength = 0.0f;
  uint32_t segment_start = 0;
  uint32_t expression_start = 0;
  uint32_t segment_end = 0;
  int32_t line_duration = 0;
  timestamp lip_sync_clock;
  uint16_t position = 0;  // byte offset of the current pair in the record's pairs
  uint8_t flags = 0;
  uint32_t distance_frame = 0xffffffffu;  // the frame the camera distance was measured
  float camera_distance = 0.0f;
};
