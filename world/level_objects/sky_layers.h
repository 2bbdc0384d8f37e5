#pragma once
// The sky and its cloud layers. At start-up the sky code queues the containers of the dome mesh
// "zvk_skybox" (the dome with its matte mountain silhouettes) and of the cloud mesh
// "skybox_clouds" in the package set "skybox_containers", finds its three shaders' parameters and
// registers its render callback after the time of day's. At world load it makes a mesh instance
// of each mesh (kept out of the scene's own lists) and the skybox that draws them; at unload both
// go. Every frame the callback feeds the dome, cloud and matte materials from the time of day
// with each layer's scale and offset, sets the star and meteor strength from the hour, copies the
// orbitals and the weather's lightning flashes (at most 15) into the skybox and moves it to the
// camera.

#include <cstdint>

#include "render/assets/sky_data.h"
#include "render/scene/sky.h"

struct rl_material;
class rl_mesh_instance;

// Parameter handles of the sky shaders: the value the shader library answers (register in the low
// byte), -1 when the shader or the parameter is missing.
struct sky_shader_params {
  // "zvk-skybox-clouds"
  int32_t layer_strengths = -1, cloud_fade_height = -1, cloud_full_height = -1, cloud_u_offset = -1;
  int32_t light_color_front = -1, light_color_rear = -1, cloud_light_dir = -1, cloud_position = -1;
  int32_t rimlight_scale = -1, rimlight_power = -1, cloud_scale = -1, cloud_offset = -1;
  // "zvk-skybox": the ten hemisphere colours are ten consecutive registers from the first.
  int32_t hemisphere_colors[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t dome_position = -1, dome_scale = -1, dome_offset = -1;
  // "zvk-skybox-matte"
  int32_t mountain_color_front = -1, mountain_color_back = -1, mountain_fog_color = -1, mountain_fog_density = -1;
  int32_t matte_light_dir = -1, matte_scale = -1, matte_offset = -1;
};

// What the sky code read of the time of day this frame.
struct sky_frame_values {
  vector4 hemisphere[10];
  tod_cloud_light clouds;
  tod_horizon_mountain_values mountains;
  float cloud_offset[2] = {};
  float layer_strength[8] = {};
  float fog[6] = {};               // the layers' height scale and offset: matte, sky box, clouds
  bool fog_camera_follow = false;  // the offsets follow the camera's height
  vector3 position;                // the sky's centre: the camera
};

// A layer's scale (across, up, along, half height) and offset (its base's height above the sky's
// centre) from the box of the sub-mesh that uses its material.
struct sky_layer_fit {
  vector4 scale;
  vector4 offset;
};
// The renderer's sky size over the box's half width and half depth, `height` over its half height,
// and the half height itself; the offset is `offset` less the camera's height when `follow`.
sky_layer_fit sky_layer_fit_box(const vector3& box_min, const vector3& box_max, float height, float offset, bool follow,
                                float camera_height);

// The sky's size across, in metres: the layers are scaled to it.
constexpr float SKY_SIZE = 1000.0f;

// 1 when h > 22 or h < 3, (7 - h) / 4 from 3 to 7, 0 from 7 to 17, 1 - (22 - h) / 5 from 17 to 22.
float sky_star_strength(float hours);

// Finds the shaders' parameters again (in the order clouds, dome, matte: a missing shader ends the
// look-up and the later handles stay -1).
void sky_shader_params_find();
const sky_shader_params& sky_params();

// Start-up: queues the sky's containers, finds the parameters and registers sky_update after the
// time of day's callback. A run without the containers goes on without the layers.
bool sky_init();
// World load: the layer instances and the skybox from the loaded meshes (nothing without either
// mesh; false with a reason when a pool is empty). World unload: the scene's sky cleared, the
// instances released.
bool sky_world_load();
void sky_world_unload();
// The render callback.
void sky_update(void* data);
rl_skybox_renderable_instance* sky_instance();
// The dome and cloud instances, null while there are none.
rl_mesh_instance* sky_dome_instance();
rl_mesh_instance* sky_cloud_instance();
// The dome material, and the cloud base, cloud overhead and matte materials (null when absent).
rl_material* sky_dome_material();
rl_material* sky_cloud_material(int which);
const sky_frame_values& sky_values();
// The weather's lightning flashes for the next frames (the first 15 are kept).
void sky_flashes_set(const sky_flash* flashes, int count);
// The time of day loads the territory's files for the level's districts (world/districts.h,
// made by the level start): the level's own ".gtodx"/".dtodx" when present, else "default.gtodx"
// and, for the default district, "default.dtodx" (the others share the default district's). False
// when the default district's files cannot be read; the built-in values stay then. The sky's
// layers are made again for the new world.
bool sky_territory_load(const char* territory);
// Releases the layers and the sky's containers.
void sky_shutdown();
