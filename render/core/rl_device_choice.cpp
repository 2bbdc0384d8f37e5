/*
 * Turns the run's device flags into the two creator functions the renderer tries in order. The
 * flags are read when a creator runs, not at installation, so they may change until the main
 * device is made.
 */
#include "render/core/rl_device_choice.h"

#include <new>

#include "platform/gfx/gfx_null_device.h"
#include "render/device/rl_gfx_device.h"

namespace {

rl_device_choice g_choice;

rl_device* make_device(bool d3d9_profile) {
  gfx_device* gfx = nullptr;
  if (!g_choice.null_device && g_choice.hardware != nullptr) {
    gfx = g_choice.hardware(d3d9_profile);
  } else {
    gfx = new (std::nothrow) gfx_null_device(d3d9_profile ? gfx_null_d3d9_profile() : gfx_null_d3d10_profile());
  }
  if (gfx == nullptr) return nullptr;
  auto* device = new (std::nothrow) rl_gfx_device(gfx);
  // The wrapper was never built, so nothing else owns the platform device.
  if (device == nullptr) delete gfx;
  return device;
}

// Null from a disabled role sends the renderer on to its next creator.
rl_device* make_d3d10_role() { return g_choice.d3d10_enabled ? make_device(false) : nullptr; }
rl_device* make_d3d9_role() { return g_choice.d3d9_enabled ? make_device(true) : nullptr; }

}  // namespace

rl_device_choice& rl_device_choice_get() { return g_choice; }

void rl_device_choice_install(rl_renderer* renderer) {
  renderer->device_creators[0] = make_d3d10_role;
  renderer->device_creators[1] = make_d3d9_role;
}
