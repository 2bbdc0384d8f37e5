#pragma once
// Text in the game's bitmap fonts: 2D strings in pixels (the pen is the top of the line) and 3D
// strings flat in a plane of the world (the line is centred on the pen). Each glyph is one
// textured quad of a single strip batch, in the current draw colour and the caller's state word.
// Also the named-font table the interface fills when the language is chosen.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "render/core/rl_state_word.h"

// x of this value centres each line on the back buffer.
constexpr int32_t RL_TEXT_CENTRE = 0x8000;

void rl_draw_string(float x, float y, const char* text, float scale, bool centre, int32_t font_index,
                    const rl_state_word* word);
void rl_draw_string_wide(float x, float y, const char16_t* text, float scale, bool centre, int32_t font_index,
                         const rl_state_word* word);
// Scale 1, the 2D default state, centred when x is RL_TEXT_CENTRE.
void rl_draw_text(int32_t x, int32_t y, const char* text, int32_t font_index);
void rl_draw_text_scaled(int32_t x, int32_t y, const char* text, float scale, int32_t font_index);
void rl_draw_text_scaled_wide(int32_t x, int32_t y, const char16_t* text, float scale, int32_t font_index);
// In the plane of the orientation's right and up rows, with the current font.
void rl_draw_string_3d(const vector3& origin, const matrix33& orientation, float scale, const char* text,
                       const rl_state_word* word);
void rl_draw_string_3d_solid(const vector3& origin, const matrix33& orientation, float scale, const char* text);
// The x at which the text's first line is centred on the calling thread's back buffer.
float rl_text_centre_x(const char* text, float scale, int32_t font_index);
float rl_text_centre_x_wide(const char16_t* text, float scale, int32_t font_index);

// Loads a font into the program's font pool; its index, or -1.
int32_t rl_font_load(const char* name);

// The named-font table: 8 slots of which 7 are ever used.
constexpr int32_t RL_FONT_NAME_SLOTS = 8;
void rl_font_names_clear();
// The slot used, or -1 for a null name or when 7 entries exist.
int32_t rl_font_name_add(const char* name, int32_t font_index);
// The first used slot whose name matches (any case); -1 when none or for a null name.
int32_t rl_font_name_find(const char* name);
// The font index of a slot, -1 for a slot not in use.
int32_t rl_font_name_index(int32_t slot);
