#pragma once
// What the audio's bracket drawing asks of the interface: the bracket list of the highlighted
// objects and a handle's removal from it, the reticle kind of the local player's aim target, and
// the in-world bitmaps (the corner bracket's, and a bitmap queued at a screen point). The game
// installs the interface's answers in one place; until then the list is empty, the reticle shows
// no kind and nothing is drawn.

#include <cstdint>

#include "base/object_handle.h"

// The reticle kinds the brackets are coloured by (none: the aim target shows neither).
constexpr int32_t RETICLE_KIND_NONE = 0;
constexpr int32_t RETICLE_KIND_FRIEND = 1;
constexpr int32_t RETICLE_KIND_ENEMY = 2;
// The bracket list holds at most this many handles.
constexpr int AUDIO_BRACKET_LIST_MAX = 256;

struct audio_ui_services {
  // The handles of the bracket-mode highlights (count written) and a handle's removal.
  const object_handle* (*bracket_list)(int* count);
  void (*bracket_list_remove)(object_handle object);
  // The reticle's kind over the local player's aim target.
  int32_t (*aim_reticle_kind)();
  // The corner bracket's bitmap (-1 none), and a bitmap queued at a screen point (pixels), turned
  // by a rotation (radians), scaled in x and y and tinted (red, green, blue, alpha).
  int32_t (*bracket_bitmap)();
  void (*ui_quad_draw_bitmap)(int32_t bitmap, float x, float y, float rotation, float scale_x, float scale_y,
                              const uint8_t colour[4]);
};
audio_ui_services& audio_ui_services_get();
void audio_ui_services_reset();
