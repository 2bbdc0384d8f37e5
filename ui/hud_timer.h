#pragma once
// The HUD's timer element: the text of the shown mission timer and the two visibility bytes the
// HUD reads.

#include <cstdint>

constexpr int HUD_TIMER_TEXT_SIZE = 128;

// MINIMAL: the HUD subsystem: the timer element; its text and visibility are kept here for the HUD
// to draw.
struct hud_timer_record {
  char text[HUD_TIMER_TEXT_SIZE] = {};
  uint8_t visible[2] = {};
};
const hud_timer_record& hud_timer();
// The text, cut to 127 characters; null is the empty text.
void hud_timer_set_text(const char* text);
// Both visibility bytes to 1, or both to 0.
void hud_timer_set_visible(bool visible);
void hud_timer_clear();
