#pragma once
// The sky code: builds the skybox with its dome layer and, every frame at the hand-off, sets the
// star and meteor strengths from the hour, copies the orbitals into the skybox and reads the time
// of day's sky evaluations for the dome and the clouds.
//
// MINIMAL: the level objects' sky code is not built: one dome layer, no cloud layers; the values
// it reads wait here for the dome and cloud materials.

#include "render/assets/sky_data.h"
#include "render/scene/sky.h"

// The dome layer: the sky gradient its material draws.
class sky_dome_layer final : public sky_layer {
 public:
  const vector4* gradient() const override { return colours; }
  vector4 colours[10];
};

// What the sky code read of the time of day this frame.
struct sky_frame_values {
  tod_cloud_light clouds;
  tod_horizon_mountain_values mountains;
  float cloud_offset[2] = {};
  float layer_strength[8] = {};
  float fog[6] = {};  // matte, sky box, clouds: scale and offset each
  bool fog_camera_follow = false;
};

// 1 when h > 22 or h < 3, (7 - h) / 4 from 3 to 7, 0 from 7 to 17, 1 - (22 - h) / 5 from 17 to 22.
float sky_star_strength(float hours);

// Creates the skybox (one dome layer) and registers sky_update after the time of day's callback.
bool sky_init();
// The render callback.
void sky_update(void* data);
rl_skybox_renderable_instance* sky_instance();
const sky_dome_layer& sky_dome();
const sky_frame_values& sky_values();
// MINIMAL: the territory's district table is not read yet: the level's territory gets one default
// district, "default", and the time of day loads the territory's files for it (the level's own
// ".gtodx"/".dtodx" when present, else "default.gtodx" and "default.dtodx"). False when the
// district files cannot be read; the built-in values stay then.
bool sky_territory_load(const char* territory);
// Releases the skybox.
void sky_shutdown();
