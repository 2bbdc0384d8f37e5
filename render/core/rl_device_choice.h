#pragma once
// Which render device the renderer brings up. The platform's OpenGL device stands in the
// Direct3D 10 role; its Direct3D 9 profile (the same device answering `supports_d3d10_features`
// false) stands in the Direct3D 9 role. Headless runs and ZVK_VIDEO=null take the null device in
// the same two profiles. "-nod3d10" and "-nod3d9" clear a role's enabled flag; with both cleared
// no device can be made ("Failed to load Direct3D DLLs.").

#include "platform/gfx/gfx_device.h"
#include "render/core/rl_renderer.h"

// Makes the platform's hardware device in one profile; null when it cannot be loaded.
using rl_gfx_device_factory = gfx_device* (*)(bool d3d9_profile);

struct rl_device_choice {
  bool d3d10_enabled = true;
  bool d3d9_enabled = true;
  bool null_device = false;  // headless: the null device in either profile
  // The hardware device's factory; while none is installed every run takes the null device.
  rl_gfx_device_factory hardware = nullptr;
};

rl_device_choice& rl_device_choice_get();
// The Direct3D 10 role first, then the Direct3D 9 role, as the renderer's device creators.
void rl_device_choice_install(rl_renderer* renderer);
