#pragma once
// Setters of the calling thread's draw state: colour, texture, custom material, video planes and
// scissor rectangle. Each marks the state dirty so the next deferred draw captures it; each
// answers false (nothing changed) on a thread without a renderer context.

#include <cstdint>

#include "render/device/rl_device.h"

// Channels 0..255, each stored as channel x 1/255.
bool rl_draw_set_color(int32_t r, int32_t g, int32_t b, int32_t a);
bool rl_draw_set_color_rgba(const uint8_t rgba[4]);
bool rl_draw_set_color_float(float r, float g, float b, float a);
// Alpha only; red, green and blue are kept.
bool rl_draw_set_alpha(int32_t a);
// Each channel times 255, truncated toward zero.
bool rl_draw_get_color(int32_t* r, int32_t* g, int32_t* b, int32_t* a);
// A vertex colour made from a float colour: each channel times 255 truncated, bytes blue, green,
// red, alpha (0xAARRGGBB). Channels are clamped to 0..1 first (NaN gives 0).
uint32_t rl_draw_vertex_color(const float color[4]);

// Texture and custom material exclude each other: setting one (not -1) clears the other and the
// video planes; setting -1 clears only the field itself. Setting the current value changes nothing.
bool rl_draw_set_texture(int32_t bitmap);
bool rl_draw_set_material(int32_t material);
// When none is -1, the texture and the custom material are cleared.
bool rl_draw_set_video_planes(int32_t y, int32_t u, int32_t v);
bool rl_draw_get_video_planes(int32_t* y, int32_t* u, int32_t* v);

// Stores the rectangle and passes it to the device's scissor setter.
bool rl_draw_set_scissor_rect(const rl_rect* rect);
bool rl_draw_set_scissor(int32_t left, int32_t top, int32_t right, int32_t bottom);
