/*
 * Picks the listed display mode closest to a wanted size, refresh rate and flag, then has a window
 * made at that size. rl_device_setup_window is the entry for a starting device: it reaches
 * rl_choose_display_mode directly with the saved options, or through rl_default_display_mode with
 * the desktop's mode, and then calls the window callback. That callback is the file's one piece of
 * shared state, so it has to be installed before a device starts if a window is wanted.
 */
#include "render/device/rl_display_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/message.h"

namespace {

rl_window_create_fn g_window_create = nullptr;

// Distances of one listed mode from the request, smaller being closer; `index` leads back to the
// mode after the scores have been sorted out of list order.
struct mode_score {
  uint64_t area;
  int64_t aspect;
  float refresh;
  bool flag_mismatch;
  uint32_t index;
};

mode_score score(const rl_display_mode& m, uint32_t index, uint32_t width, uint32_t height, uint32_t refresh,
                 uint8_t mode_flag) {
  // Signed 64-bit copies keep the products and their differences from wrapping as 32-bit unsigned
  // values would.
  int64_t w = m.width, h = m.height, want_w = width, want_h = height;
  mode_score s;
  s.area = static_cast<uint64_t>(std::llabs(w * h - want_w * want_h));
  double skew = want_h * h != 0 ? double(want_w * h - want_h * w) / double(want_h * h) : 0.0;
  // Difference of the two aspect ratios in whole thousandths: 1280 x 720 wanted against 1280 x 800
  // gives 102400 / 576000 = 0.1778, stored as 178.
  s.aspect = std::llabs(static_cast<int64_t>(std::floor(skew * 1000.0 + 0.5)));
  float rate = m.refresh_denominator != 0 ? float(m.refresh_numerator) / float(m.refresh_denominator) : 0.0f;
  // A mode with a zero denominator counts as 0 Hz, and a wanted rate of 0 makes the slowest mode
  // the nearest.
  s.refresh = std::fabs(float(refresh) - rate);
  s.flag_mismatch = (m.flags & 1) != (mode_flag & 1u);
  s.index = index;
  return s;
}

// Numerator / denominator rounded half up; 0 for the adapter's default.
uint32_t requested_refresh(const rl_display_settings& settings) {
  if (settings.refresh_denominator == 0) return 0;
  return (settings.refresh_numerator * 2 + settings.refresh_denominator) / (settings.refresh_denominator * 2);
}

}  // namespace

bool rl_choose_display_mode(rl_display_settings* out, const rl_display_mode* modes, uint32_t count, uint32_t width,
                            uint32_t height, uint32_t refresh, uint8_t mode_flag, bool windowed) {
  if (modes == nullptr || count == 0) return false;
  std::vector<mode_score> scores;
  for (uint32_t i = 0; i < count; ++i) scores.push_back(score(modes[i], i, width, height, refresh, mode_flag));
  std::stable_sort(scores.begin(), scores.end(), [](const mode_score& a, const mode_score& b) {
    if (a.area != b.area) return a.area < b.area;
    if (a.aspect != b.aspect) return a.aspect < b.aspect;
    if (a.refresh != b.refresh) return a.refresh < b.refresh;
    return !a.flag_mismatch && b.flag_mismatch;
  });
  const rl_display_mode& best = modes[scores.front().index];
  out->width = best.width;
  out->height = best.height;
  out->refresh_numerator = best.refresh_numerator;
  out->refresh_denominator = best.refresh_denominator;
  out->aspect = best.height != 0 ? float(best.width) / float(best.height) : 16.0f / 9.0f;
  out->adapter = 0;
  out->windowed = windowed;
  out->mode_flag = static_cast<uint8_t>(best.flags & 1);
  return true;
}

bool rl_default_display_mode(rl_display_settings* out, rl_device* device, uint32_t adapter,
                             const rl_display_mode* modes, uint32_t count) {
  // These values stand only for fields the device's answer leaves unwritten.
  rl_display_settings desktop;
  desktop.width = 800;
  desktop.height = 600;
  desktop.refresh_numerator = 60;
  device->get_default_display_mode(&desktop, adapter);
  return rl_choose_display_mode(out, modes, count, desktop.width, desktop.height, requested_refresh(desktop),
                                desktop.mode_flag, false);
}

void rl_set_window_create(rl_window_create_fn create) { g_window_create = create; }

bool rl_device_setup_window(rl_device* device, rl_display_settings* out, const rl_display_settings& settings,
                            const rl_display_mode* modes, uint32_t count, uint32_t* width, uint32_t* height,
                            void* param) {
  *out = settings;
  bool chosen = (settings.flags & DISPLAY_FLAG_SAVED_OPTIONS) != 0
                    ? rl_choose_display_mode(out, modes, count, settings.width, settings.height,
                                             requested_refresh(settings), settings.mode_flag, settings.windowed)
                    : rl_default_display_mode(out, device, settings.adapter, modes, count);
  // An adapter without a mode list keeps the requested mode.
  if (!chosen) *out = settings;
  // A mode chosen from the desktop is full-screen, so this applies to a saved windowed mode or to
  // the request kept for lack of a list.
  if (out->windowed) {
    if ((settings.flags & DISPLAY_FLAG_KEEP_WIDTH) != 0) {
      out->width = settings.width;
      out->aspect = float(out->width) / float(out->height);
    }
    // Runs after the width is settled, so with both sides kept the aspect is that of the request:
    // 1000 x 500 gives 2.0.
    if (settings.keep_height != 0) {
      out->height = settings.height;
      out->aspect = float(out->width) / float(out->height);
    }
  }
  *width = out->width;
  *height = out->height;
  // With no callback the setup succeeds without a window. On failure the mode and size are already
  // written, so the caller must go by the return value.
  if (g_window_create != nullptr &&
      !g_window_create(static_cast<int>(out->width), static_cast<int>(out->height), !out->windowed, param)) {
    msg_set("Failed to create window.");
    return false;
  }
  return true;
}
