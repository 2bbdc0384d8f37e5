/*
 * Checks the mapping between SDL scancodes and the pair of key code and virtual key, in both
 * directions. One test pins known keys to exact values and tries scancodes that must be refused.
 * The other sweeps the whole SDL range, so a new mapping that reuses a taken code fails here even
 * if the table of known keys is unchanged.
 */
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

TEST(scan_codes, known_keys_map_to_set_one_codes_and_virtual_keys) {
  // Some keys have a twin 0x80 lower: right Ctrl is 0x1D + 0x80 = 0x9D, yet both Ctrl keys share
  // virtual key 0x11.
  struct row {
    SDL_Scancode sdl;
    int code;
    int vk;
  } rows[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, 0x1B}, {SDL_SCANCODE_1, 0x02, '1'},          {SDL_SCANCODE_0, 0x0B, '0'},
      {SDL_SCANCODE_Q, 0x10, 'Q'},       {SDL_SCANCODE_RETURN, 0x1C, 0x0D},    {SDL_SCANCODE_LCTRL, 0x1D, 0x11},
      {SDL_SCANCODE_A, 0x1E, 'A'},       {SDL_SCANCODE_GRAVE, 0x29, 0xC0},     {SDL_SCANCODE_LSHIFT, 0x2A, 0x10},
      {SDL_SCANCODE_Z, 0x2C, 'Z'},       {SDL_SCANCODE_SLASH, 0x35, 0xBF},     {SDL_SCANCODE_SPACE, 0x39, 0x20},
      {SDL_SCANCODE_F1, 0x3B, 0x70},     {SDL_SCANCODE_F10, 0x44, 0x79},       {SDL_SCANCODE_KP_0, 0x52, 0x60},
      {SDL_SCANCODE_F11, 0x57, 0x7A},    {SDL_SCANCODE_F12, 0x58, 0x7B},       {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D},
      {SDL_SCANCODE_RCTRL, 0x9D, 0x11},  {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F}, {SDL_SCANCODE_RALT, 0xB8, 0x12},
      {SDL_SCANCODE_HOME, 0xC7, 0x24},   {SDL_SCANCODE_UP, 0xC8, 0x26},        {SDL_SCANCODE_LEFT, 0xCB, 0x25},
      {SDL_SCANCODE_RIGHT, 0xCD, 0x27},  {SDL_SCANCODE_DOWN, 0xD0, 0x28},      {SDL_SCANCODE_DELETE, 0xD3, 0x2E},
      {SDL_SCANCODE_LGUI, 0xDB, 0x5B},   {SDL_SCANCODE_PAUSE, 0xC5, 0x13},
  };
  for (const row& r : rows) {
    os_key key{};
    ASSERT_TRUE(os_key_from_scancode(r.sdl, &key)) << r.sdl;
    EXPECT_EQ(key.code, r.code) << r.sdl;
    EXPECT_EQ(key.vk, r.vk) << r.sdl;
  }
  os_key key{};
  EXPECT_FALSE(os_key_from_scancode(SDL_SCANCODE_UNKNOWN, &key));
  EXPECT_FALSE(os_key_from_scancode(SDL_SCANCODE_MODE, &key));
  EXPECT_FALSE(os_key_from_scancode(-1, &key));
}

TEST(scan_codes, every_mapped_key_has_its_own_code) {
  int owner[256];
  // -1 marks a code no key has claimed yet.
  std::fill(owner, owner + 256, -1);
  int mapped = 0;
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
    os_key key{};
    if (!os_key_from_scancode(sdl, &key)) continue;
    ++mapped;
    // These two must be ASSERTs: the code indexes owner[256] just below.
    ASSERT_GT(key.code, 0) << sdl;
    ASSERT_LT(key.code, 256) << sdl;
    // The one shared code: the ISO '#' key sits where the US '\' is.
    if (owner[key.code] >= 0) {
      // The sweep ascends and SDL numbers backslash 49 and this key 50, so the clash shows up on
      // the second of them.
      EXPECT_EQ(sdl, SDL_SCANCODE_NONUSHASH) << "code " << key.code;
    }
    owner[key.code] = sdl;
    // The way back can name just one key per code, so the shared code gives backslash.
    EXPECT_EQ(os_scancode_from_key(key.code), sdl == SDL_SCANCODE_NONUSHASH ? SDL_SCANCODE_BACKSLASH : sdl);
  }
  EXPECT_GE(mapped, 140);
  // Every letter, digit and function key of a standard keyboard is mapped.
  for (int sdl : {SDL_SCANCODE_A, SDL_SCANCODE_Z, SDL_SCANCODE_1, SDL_SCANCODE_0, SDL_SCANCODE_F1, SDL_SCANCODE_F24}) {
    os_key key{};
    EXPECT_TRUE(os_key_from_scancode(sdl, &key)) << sdl;
  }
  EXPECT_EQ(os_scancode_from_key(0x54), -1);
}
