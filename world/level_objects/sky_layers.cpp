/*
 * Feeds the sky dome, two cloud layers and a mountain matte with shader registers taken from the
 * time of day, and centres them on the camera. Start-up loads the mesh containers, looks up
 * parameter handles and hooks in the frame callback; a world load then makes instances of the
 * meshes and finds the materials to feed. Three globals carry the state: g_sky for what was loaded
 * or made, g_params for the handles, g_values for what the current frame read. sky_update fills
 * g_values before the feed functions read it. The containers outlive a world and go at shutdown,
 * after the instances of their meshes.
 */
#include "world/level_objects/sky_layers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/stream2_package.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/time_of_day.h"
#include "render/core/camera.h"
#include "render/core/rl_shader_library.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/sky_draw.h"
#include "world/districts.h"

namespace {

constexpr const char* SKY_SET = "skybox_containers";
constexpr int SKY_CATEGORY = 30;
constexpr const char* DOME_MESH = "zvk_skybox";
constexpr const char* CLOUD_MESH = "skybox_clouds";
// The index is shared by find_material, the material pointers and the boxes: 0 and 1 are the
// layers feed_clouds walks, and MATTE has to stay the index of the third name because feed_matte
// picks its material and box by it.
constexpr const char* CLOUD_MATERIALS[3] = {"Cloud_base_material", "Cloud_overhead_material", "m_sky_matte_01"};
constexpr int MATTE = 2;

struct sky_state {
  rl_skybox_renderable_instance* skybox = nullptr;
  stream2_container* containers[2] = {};  // dome, clouds
  rl_mesh_instance* dome = nullptr;
  rl_mesh_instance* clouds = nullptr;
  rl_material* dome_material = nullptr;
  // Cloud base, cloud overhead, matte: the material and the box of the sub-meshes that use it.
  rl_material* materials[3] = {};
  // Boxes as the mesh stores them, before scaling. Unloading clears the material pointers but not
  // these, so a box has a meaning only while the material of the same index is set.
  vector3 box_min[3], box_max[3];
  vector3 dome_min, dome_max;
  // Held between frames: sky_update copies the same flashes into the skybox until sky_flashes_set
  // replaces them or sets none.
  sky_flash flashes[SKY_FLASHES_MAX];
  int flash_count = 0;
};

sky_state g_sky;
sky_shader_params g_params;
sky_frame_values g_values;
game_render_callback g_node;

// The value of each named parameter of a shader into `out`; false when the shader is missing.
bool find_params(const char* shader, const char* const* names, int32_t* const* out, int count) {
  // On a missing shader the outputs are not written, so the handles keep the -1 that
  // sky_shader_params_find gave them beforehand.
  const int32_t entry = rl_shader_find(shader);
  if (entry < 0) return false;
  for (int i = 0; i < count; ++i) *out[i] = rl_shader_find_param(entry, name_crc(names[i]));
  return true;
}

// Queues the two containers in the sky's package set; a run without them goes on.
void queue_containers() {
  // A first container already held means the set was loaded before, so a second sky_init does not
  // load it again.
  if (g_sky.containers[0] || !package_set_open(0, nullptr, SKY_SET, nullptr)) return;
  const char* names[2] = {DOME_MESH, CLOUD_MESH};
  for (int i = 0; i < 2; ++i) {
    char file[64];
    snprintf(file, sizeof file, "%s.csmesh_pc", names[i]);
    // A container that cannot be loaded leaves its slot null and the loop goes on with the other
    // one.
    if (!package_set_load_container(names[i], SKY_CATEGORY) ||
        !package_set_load_list(file, STATIC_MESH_STREAM_TYPE, false))
      continue;
    stream2_container* c = package_set_container_end(true, false);
    if (c && stream2_container_wait(c)) stream2_container_release(c);  // the wait's own reference
    g_sky.containers[i] = c;
  }
  package_set_close();
}

// The box of the vertices of the sub-meshes drawn with material `number` (the LOD's box when the
// vertices are not at hand); false when no sub-mesh uses it.
bool material_box(const rl_mesh* mesh, int number, vector3* out_min, vector3* out_max) {
  bool found = false;
  // The box starts inside out, so the first vertex sets both corners whatever the signs of its
  // coordinates.
  vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  const rl_mesh_data* d = mesh->data;
  const int count = rl_mesh_get_submesh_count(mesh, 0);
  for (int i = 0; i < count; ++i) {
    const rl_submesh* sub = rl_mesh_get_submesh(mesh, 0, i);
    if (sub == nullptr || sub->material != number) continue;
    found = true;
    // The sub-mesh's vertices: the first and how many.
    const uint64_t end = uint64_t(sub->vertex_range[0]) + sub->vertex_range[1];
    // The end is summed in 64 bits so that a high first vertex plus its count cannot wrap round
    // and pass the test against vertex_count. A stride under 12 bytes has no room for the three
    // floats read below.
    if (d == nullptr || d->vertex_data == nullptr || d->vertex_stride < 12 || end > d->vertex_count) {
      // One sub-mesh without readable vertices replaces the box gathered so far with that of the
      // whole LOD. The search can stop there, since that box takes in the remaining sub-meshes
      // too.
      rl_mesh_get_submesh_bbox(mesh, 0, &lo, &hi);
      break;
    }
    for (uint32_t v = sub->vertex_range[0]; v < end; ++v) {
      float p[3];
      // Vertices lie the stride plus the extra bytes apart: with 24 and 8, vertex 3 starts at byte
      // 96. Copying the bytes avoids reading floats through a pointer that may not be aligned for
      // them.
      std::memcpy(p, d->vertex_data + size_t(v) * (d->vertex_stride + d->extra_vertex_bytes), sizeof p);
      lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
      hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
    }
  }
  if (found) *out_min = lo, *out_max = hi;
  return found;
}

rl_material* material_at(const rl_material_map* map, int number) {
  // The sign is tested before the cast, which would turn -1 into 4294967295. A null map, as for a
  // mesh without materials, gives null as well.
  return map && number >= 0 && uint32_t(number) < map->count ? rl_material_library_resolve(map->handles[number])
                                                             : nullptr;
}

// The named material of the cloud mesh, else of the dome mesh, with its box.
void find_material(int which, const static_mesh* clouds, const static_mesh* dome) {
  for (const static_mesh* mesh : {clouds, dome}) {
    const int number = rl_material_map_find(CLOUD_MATERIALS[which], mesh->block.materials.map);
    // Being in the map is not enough: a material that no sub-mesh of LOD 0 draws with has no box
    // to fit, so the search moves on from the cloud mesh to the dome mesh. When both fail the
    // pointer stays null and the feed functions skip the layer.
    if (number < 0 || !material_box(mesh->block.mesh, number, &g_sky.box_min[which], &g_sky.box_max[which])) continue;
    g_sky.materials[which] = material_at(mesh->block.materials.map, number);
    return;
  }
}

// The dome mesh's material drawn with "zvk-skybox".
void find_dome_material(const static_mesh* dome) {
  const rl_material_map* map = dome->block.materials.map;
  const uint32_t shader = name_crc("zvk-skybox");
  for (uint32_t i = 0; map && i < map->count; ++i) {
    rl_material* m = material_at(map, int(i));
    // The dome is found by shader and not by material name, so renaming the material does no harm
    // but changing its shader leaves the dome without values.
    if (!m || !m->params || m->params->shader_crc != shader) continue;
    if (!material_box(dome->block.mesh, int(i), &g_sky.dome_min, &g_sky.dome_max)) continue;
    g_sky.dome_material = m;
    return;
  }
}

// A mesh instance the skybox draws: kept out of the scene's own lists.
rl_mesh_instance* sky_mesh_instance(const static_mesh* mesh) {
  rl_mesh_instance* instance = rl_mesh_instance::create();
  if (instance == nullptr) return nullptr;
  instance->init(mesh->block.mesh, mesh->block.materials.map, 0);
  instance->set_flags(uint16_t(instance->flags | RL_ENTITY_NOT_DRAWN));
  rl_mesh_instance_refresh_bounds(instance);
  return instance;
}

// Sets `count` consecutive registers from the parameter's; a missing parameter or material
// leaves the material as it is.
void set_params(rl_material* material, int32_t handle, const vector4* values, int count) {
  if (material == nullptr || handle < 0) return;
  for (int i = 0; i < count; ++i) {
    const float v[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
    // The low byte of the handle is the first register: a handle ending in 0x20 with ten values
    // fills 0x20 to 0x29. The negative test above must come first, because -1 masked this way
    // would look like register 255.
    rl_material_set_vector(material, (handle & 0xff) + i, v);
  }
}

void set_param(rl_material* material, int32_t handle, const vector4& value) { set_params(material, handle, &value, 1); }

void set_param(rl_material* material, int32_t handle, float x, float y = 0.0f) {
  set_param(material, handle, vector4{x, y, 0.0f, 0.0f});
}

vector4 as_vector4(const vector3& v, float w = 0.0f) { return {v.x, v.y, v.z, w}; }

// Reads this frame's values of the time of day.
void read_time_of_day() {
  tod_sky_gradient(g_values.hemisphere);
  tod_cloud_lighting(&g_values.clouds);
  tod_horizon_mountain(&g_values.mountains);
  const tod_sky_values& sky = tod_sky_values_get();
  g_values.cloud_offset[0] = sky.cloud_offset[0];
  g_values.cloud_offset[1] = sky.cloud_offset[1];
  for (int i = 0; i < 7; ++i) g_values.layer_strength[i] = sky.layer_strength[i];
  // The eighth strength comes from a field of its own; feed_clouds packs the eight into two
  // vectors, so this one ends up in the last component of the second.
  g_values.layer_strength[7] = sky.overhead_layer3_strength;
  const tod_render_values& v = tod_render_values_get();
  // The order is fixed by the readers: feed_matte takes 0 and 1, feed_dome 2 and 3, feed_clouds 4
  // and 5, with the height scale first and the offset second.
  const float fog[6] = {v.fog_matte_scale,   v.fog_matte_offset, v.fog_skybox_scale,
                        v.fog_skybox_offset, v.fog_clouds_scale, v.fog_clouds_offset};
  for (int i = 0; i < 6; ++i) g_values.fog[i] = fog[i];
  g_values.fog_camera_follow = v.fog_camera_follow;
  // Without a main camera the sky stays where the previous frame put it.
  if (const rl_camera* camera = rl_camera_main()) g_values.position = camera->transform.position;
}

void feed_dome() {
  const sky_shader_params& p = g_params;
  rl_material* m = g_sky.dome_material;
  const sky_layer_fit fit = sky_layer_fit_box(g_sky.dome_min, g_sky.dome_max, g_values.fog[2], g_values.fog[3],
                                              g_values.fog_camera_follow, g_values.position.y);
  // Ten colours go out in one run from the first handle, which relies on the shader keeping them
  // in consecutive registers. With no dome material the calls below do nothing.
  set_params(m, p.hemisphere_colors[0], g_values.hemisphere, 10);
  set_param(m, p.dome_position, as_vector4(g_values.position, 1.0f));
  set_param(m, p.dome_scale, fit.scale);
  set_param(m, p.dome_offset, fit.offset);
}

void feed_clouds() {
  const sky_shader_params& p = g_params;
  const tod_cloud_light& light = g_values.clouds;
  for (int which = 0; which < 2; ++which) {
    rl_material* m = g_sky.materials[which];
    if (m == nullptr) continue;
    const sky_layer_fit fit = sky_layer_fit_box(g_sky.box_min[which], g_sky.box_max[which], g_values.fog[4],
                                                g_values.fog[5], g_values.fog_camera_follow, g_values.position.y);
    const vector4 strengths[2] = {{g_values.layer_strength[0], g_values.layer_strength[1], g_values.layer_strength[2],
                                   g_values.layer_strength[3]},
                                  {g_values.layer_strength[4], g_values.layer_strength[5], g_values.layer_strength[6],
                                   g_values.layer_strength[7]}};
    set_param(m, p.cloud_light_dir, as_vector4(light.direction));
    // Both layers share the light's direction and rim values but not its colours: the base layer
    // takes the horizon pair and the overhead layer the overhead pair.
    set_param(m, p.light_color_front, which == 0 ? light.horizon_front : light.overhead_front);
    set_param(m, p.light_color_rear, which == 0 ? light.horizon_rear : light.overhead_rear);
    set_params(m, p.layer_strengths, strengths, 2);
    set_param(m, p.rimlight_scale, light.backlight_strength);
    set_param(m, p.rimlight_power, light.backlight_power);
    // The cover fades in over the lowest fifth of the layer.
    const float base = g_sky.box_min[which].y * fit.scale.y;
    set_param(m, p.cloud_fade_height, base);
    // After the fit the layer is twice fog[4] tall, so 0.4 of fog[4] is a fifth of it: with fog[4]
    // at 300 the layer spans 600 and the fade ends 120 above the base.
    set_param(m, p.cloud_full_height, base + 0.4f * g_values.fog[4]);
    set_param(m, p.cloud_u_offset, g_values.cloud_offset[0], g_values.cloud_offset[1]);
    set_param(m, p.cloud_position, as_vector4(g_values.position, 1.0f));
    set_param(m, p.cloud_scale, fit.scale);
    set_param(m, p.cloud_offset, fit.offset);
  }
}

void feed_matte() {
  const sky_shader_params& p = g_params;
  rl_material* m = g_sky.materials[MATTE];
  if (m == nullptr) return;
  const tod_horizon_mountain_values& mountains = g_values.mountains;
  const sky_layer_fit fit = sky_layer_fit_box(g_sky.box_min[MATTE], g_sky.box_max[MATTE], g_values.fog[0],
                                              g_values.fog[1], g_values.fog_camera_follow, g_values.position.y);
  // The matte is lit from the same direction as the clouds, which is why read_time_of_day has to
  // fill the cloud values before this runs.
  set_param(m, p.matte_light_dir, as_vector4(g_values.clouds.direction));
  set_param(m, p.mountain_color_front, mountains.color);
  set_param(m, p.mountain_color_back, mountains.color_back);
  set_param(m, p.mountain_fog_color, mountains.fog_color);
  set_param(m, p.mountain_fog_density, mountains.fog_density);
  set_param(m, p.matte_scale, fit.scale);
  set_param(m, p.matte_offset, fit.offset);
}

}  // namespace

sky_layer_fit sky_layer_fit_box(const vector3& lo, const vector3& hi, float height, float offset, bool follow,
                                float camera_height) {
  // The floor of 0.001 keeps the divisions below finite for a flat or empty box.
  const float half_width = std::max((hi.x - lo.x) * 0.5f, 0.001f);
  const float half_height = std::max((hi.y - lo.y) * 0.5f, 0.001f);
  const float half_depth = std::max((hi.z - lo.z) * 0.5f, 0.001f);
  sky_layer_fit fit;
  // A box from (-50, 0, -50) to (50, 20, 50) with height 300 has half sizes 50, 10 and 50 and
  // gives the scale (20, 30, 20, 10). With offset 40 and the camera at 15 the offset is 25 when it
  // follows, else 40.
  fit.scale = {SKY_SIZE / half_width, height / half_height, SKY_SIZE / half_depth, half_height};
  fit.offset = {follow ? offset - camera_height : offset, 0.0f, 0.0f, 0.0f};
  return fit;
}

float sky_star_strength(float h) {
  // The two ramps meet the flat parts without a jump: 5:00 gives 0.5, 17:00 gives 0, 20:00 gives
  // 0.6 and 22:00 gives 1.
  if (h > 22.0f || h < 3.0f) return 1.0f;
  if (h < 7.0f) return (7.0f - h) / 4.0f;
  if (h <= 17.0f) return 0.0f;
  return 1.0f - (22.0f - h) / 5.0f;
}

void sky_shader_params_find() {
  sky_shader_params& p = g_params;
  // Handles of an earlier look-up are dropped first, so a shader that has gone leaves -1 and not a
  // stale register.
  p = sky_shader_params{};
  const char* cloud_names[12] = {"Layer_strengths",
                                 "Cloud_Fade_Height",
                                 "Cloud_Full_Height",
                                 "Cloud_U_Offset",
                                 "TOD_Light_Color_Front",
                                 "TOD_Light_Color_Rear",
                                 "TOD_Light_Dir",
                                 "Skybox_position",
                                 "Rimlight_scale",
                                 "Rimlight_power",
                                 "Scale",
                                 "Offset"};
  int32_t* const cloud_out[12] = {&p.layer_strengths,   &p.cloud_fade_height, &p.cloud_full_height, &p.cloud_u_offset,
                                  &p.light_color_front, &p.light_color_rear,  &p.cloud_light_dir,   &p.cloud_position,
                                  &p.rimlight_scale,    &p.rimlight_power,    &p.cloud_scale,       &p.cloud_offset};
  if (!find_params("zvk-skybox-clouds", cloud_names, cloud_out, 12)) return;
  const char* dome_names[4] = {"Hemisphere_colors", "Skybox_position", "Scale", "Offset"};
  int32_t* const dome_out[4] = {&p.hemisphere_colors[0], &p.dome_position, &p.dome_scale, &p.dome_offset};
  if (!find_params("zvk-skybox", dome_names, dome_out, 4)) return;
  // The colours after the first have no look-up of their own; a missing first one must not turn
  // into 0 and upwards, so the -1 is passed on to the nine others.
  for (int i = 1; i < 10; ++i) p.hemisphere_colors[i] = p.hemisphere_colors[0] < 0 ? -1 : p.hemisphere_colors[0] + i;
  const char* matte_names[7] = {"Mountain_color_front",
                                "Mountain_color_back",
                                "Mountain_fog_color",
                                "Mountain_fog_density",
                                "TOD_Light_Dir",
                                "Scale",
                                "Offset"};
  int32_t* const matte_out[7] = {&p.mountain_color_front, &p.mountain_color_back, &p.mountain_fog_color,
                                 &p.mountain_fog_density, &p.matte_light_dir,     &p.matte_scale,
                                 &p.matte_offset};
  find_params("zvk-skybox-matte", matte_names, matte_out, 7);
}

const sky_shader_params& sky_params() { return g_params; }

bool sky_init() {
  queue_containers();
  sky_shader_params_find();
  // The callback node can be linked once; a repeated start-up still refreshes the handles above
  // but does not add it again.
  if (g_node.linked) return true;
  // After the time of day's own callback, whose values it reads.
  if (!tod_render_callback_register()) return false;
  g_node.callback = sky_update;
  return game_render_callback_add(&g_node);
}

bool sky_world_load() {
  // A load over a loaded world gives back its skybox and instances before new ones are taken from
  // the pools.
  sky_world_unload();
  g_sky.skybox = skybox_instance_new();
  if (g_sky.skybox == nullptr) return msg_set("sky: the skybox pool is empty"), false;
  sky_draw_set_skybox(g_sky.skybox);
  const static_mesh* dome = static_mesh_find(DOME_MESH, g_sky.containers[0]);
  const static_mesh* clouds = static_mesh_find(CLOUD_MESH, g_sky.containers[1]);
  // Missing meshes are no failure: the skybox stays in place and sky_update still fills its
  // orbitals and flashes, while the null materials make the feeds do nothing.
  if (!dome || !clouds || !dome->block.mesh || !clouds->block.mesh) return true;
  g_sky.dome = sky_mesh_instance(dome);
  g_sky.clouds = sky_mesh_instance(clouds);
  if (!g_sky.dome || !g_sky.clouds) {
    // One of the two instances may have been made; unloading releases it together with the skybox.
    sky_world_unload();
    return msg_set("sky: the mesh-instance pool is empty"), false;
  }
  find_dome_material(dome);
  for (int which = 0; which < 3; ++which) find_material(which, clouds, dome);
  skybox_instance_add_layer(g_sky.dome);
  skybox_instance_add_layer(g_sky.clouds);
  return true;
}

void sky_world_unload() {
  // The scene lets go of the skybox before it is released, so the renderer is not left with a
  // pointer to a released one.
  sky_draw_set_skybox(nullptr);
  skybox_instance_release(g_sky.skybox);
  g_sky.skybox = nullptr;
  for (rl_mesh_instance** instance : {&g_sky.dome, &g_sky.clouds}) {
    if (*instance) (*instance)->release();
    *instance = nullptr;
  }
  g_sky.dome_material = nullptr;
  for (rl_material*& m : g_sky.materials) m = nullptr;
}

void sky_update(void*) {
  const float strength = sky_star_strength(tod_clock_hours);
  // Stars, meteors and g_values are brought up to date before the test for a skybox, so they
  // follow the clock even with no world loaded.
  star_field().strength = strength;
  meteor_shower().strength = strength;
  read_time_of_day();
  rl_skybox_renderable_instance* sky = g_sky.skybox;
  if (sky == nullptr) return;
  // The list is rebuilt from nothing each frame. An orbital whose parameters are refused does not
  // advance the count, so the next one takes over its slot and the list has no gaps.
  sky->orbital_count = 0;
  sky->insert_index = 1;
  for (int i = 0; i < tod_orbital_count() && sky->orbital_count < TOD_ORBITALS_MAX; ++i)
    if (tod_orbital_params(i, &sky->orbitals[sky->orbital_count])) sky->orbital_count++;
  feed_dome();
  feed_clouds();
  feed_matte();
  sky->flash_count = g_sky.flash_count;
  for (int i = 0; i < g_sky.flash_count; ++i) sky->flashes[i] = g_sky.flashes[i];
  sky->position = g_values.position;
  for (rl_mesh_instance* instance : {g_sky.dome, g_sky.clouds})
    if (instance) instance->set_position(g_values.position);
}

rl_skybox_renderable_instance* sky_instance() { return g_sky.skybox; }
rl_mesh_instance* sky_dome_instance() { return g_sky.dome; }
rl_mesh_instance* sky_cloud_instance() { return g_sky.clouds; }
rl_material* sky_dome_material() { return g_sky.dome_material; }
rl_material* sky_cloud_material(int which) { return which >= 0 && which < 3 ? g_sky.materials[which] : nullptr; }
const sky_frame_values& sky_values() { return g_values; }

void sky_flashes_set(const sky_flash* flashes, int count) {
  // A null pointer counts as no flashes, and a negative count becomes 0, which clears the held
  // ones.
  g_sky.flash_count = std::clamp(flashes ? count : 0, 0, SKY_FLASHES_MAX);
  for (int i = 0; i < g_sky.flash_count; ++i) g_sky.flashes[i] = flashes[i];
}

bool sky_territory_load(const char* territory) {
  // A failed sky is logged and the load goes on: the result of this function depends on the time
  // of day alone.
  if (!sky_world_load()) debug_printf("sky: %s\n", thread_scratch_text());
  tod_world_unload();
  if (!tod_world_init()) return false;
  time_of_day_load_territory(territory);
  return tod_district_find(district_default_handle()) != nullptr;
}

void sky_shutdown() {
  // The instances refer to meshes in the containers, so they go first.
  sky_world_unload();
  for (stream2_container*& c : g_sky.containers) {
    if (c) stream2_container_release(c);
    c = nullptr;
  }
}
