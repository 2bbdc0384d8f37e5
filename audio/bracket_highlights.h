#pragma once
// The corner brackets around the objects highlighted in bracket mode and around the local player's
// aim target: each gameplay frame, once the camera has moved, four bracket bitmaps are queued at
// the corners of the object's box as the camera sees it, each turned to close round the object.
// A listed object's brackets keep the bitmap's own colour and full size; the aim target's grow in
// over the first two seconds of aim and then take the colour of the reticle's kind.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

constexpr float BRACKETS_RANGE_SQUARED = 62500.0f;  // 250 m
constexpr int32_t BRACKETS_AIM_MS = 2000;           // the aim target's fade-in, and its colour's wait
constexpr float BRACKETS_LISTED = -1.0f;            // the fade of a listed object
constexpr float BRACKETS_SCALE_MIN = 0.01f, BRACKETS_SCALE_MAX = 0.75f;

// The bitmap's tint: the bitmap's own white for a listed object (and the aim target in a
// multiplayer match); the aim target's after two seconds of aim by the reticle's kind (green over
// a friend, red over an enemy), yellow before.
constexpr uint8_t BRACKETS_WHITE[3] = {255, 255, 255};
constexpr uint8_t BRACKETS_GREEN[3] = {0, 185, 0};
constexpr uint8_t BRACKETS_RED[3] = {235, 0, 0};
constexpr uint8_t BRACKETS_YELLOW[3] = {235, 205, 0};
constexpr uint8_t BRACKETS_ALPHA_FULL = 255, BRACKETS_ALPHA_FADING = 100;

// Every listed object's brackets, then the local player's aim target's (when he exists) with the
// fade of his aim time.
void highlight_brackets_draw_all();
// One object's brackets around its box, the corners along the screen's diagonals `a` (up-left) and
// `b` (up-right): nothing for a dead human or vehicle, a destroyed building or an object farther
// than 250 m from the camera; an object that no longer exists leaves the bracket list. `fade` is
// BRACKETS_LISTED for a listed object, else the aim target's 0..1, which scales the brackets.
void highlight_brackets_draw(object_handle object, const vector3& a, const vector3& b, float fade);
// The aim target's fade after `ms` of aim: ms / 2000 within 0..1.
float highlight_brackets_aim_fade(int32_t ms);
// The brackets' scale at a distance from the camera: (100 - d) / 100 within 0.01..0.75.
float highlight_brackets_scale(float distance);

// The pass of the gameplay frame.
void highlight_brackets_pass(float frame_time);
