#pragma once
// What the picture tests of the demo's characters share: the held demo camera set from a pose, a
// bone's place in the world, and probes projected through the recorded camera that tell the demo
// humanoid's red torso and the demo civilian's blue shirt from the ground.
#include <algorithm>
#include <cstdio>

#include "app/tweak.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/npc.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

// The demo camera rows ("Demo_camera_*") take the pose; false when a row is missing.
inline bool picture_camera_rows_set(const demo_probes::camera_pose& pose) {
  const struct {
    const char* name;
    float value;
  } rows[] = {{"Demo_camera_x", pose.position.x}, {"Demo_camera_y", pose.position.y},
              {"Demo_camera_z", pose.position.z}, {"Demo_camera_yaw", pose.yaw},
              {"Demo_camera_pitch", pose.pitch},  {"Demo_camera_fov", pose.fov}};
  for (const auto& row : rows) {
    const int at = tweak_find(row.name);
    if (at < 0) return false;
    tweak_variable_set(*tweak_registry().entries[at], row.value);
  }
  return true;
}

// The bone's place in the world as the character's pose has it; false without the bone.
inline bool picture_bone_at(const npc* n, const char* name, vector3* out) {
  const anim_controller* c = human_anim_controller(n);
  const int bone = c ? anim_player_find_bone(c->player, name) : -1;
  matrix33 orientation;
  return bone >= 0 && anim_player_get_bone_world_transform(c->player, bone, matrix43{n->orientation, n->position}, {},
                                                           out, &orientation);
}

struct probe_colour {
  bool on_screen = false;
  float x = 0.0f, y = 0.0f;
  demo_probes::rgb colour;
};

inline probe_colour picture_probe(const rgba_image& frame, const demo_probes::recorded_view& view,
                                  const vector3& point) {
  probe_colour out;
  out.on_screen = view.project(point, &out.x, &out.y);
  if (out.on_screen) out.colour = demo_probes::sample(frame, out.x, out.y);
  return out;
}

// The demo humanoid's torso red (tint 0.8 0.12 0.1), lit or shaded.
inline bool picture_shows_torso(const demo_probes::rgb& c) { return c.r > c.g + 30.0f && c.r > c.b + 30.0f; }

// The green-brown ground (or a pale wall behind it): no torso red.
inline bool picture_shows_ground(const demo_probes::rgb& c) { return c.g >= c.b && !picture_shows_torso(c); }

// One pixel, its place clamped to the frame.
inline demo_probes::rgb picture_pixel(const rgba_image& frame, int x, int y) {
  x = std::clamp(x, 0, static_cast<int>(frame.width) - 1);
  y = std::clamp(y, 0, static_cast<int>(frame.height) - 1);
  const uint8_t* px = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
  return {float(px[0]), float(px[1]), float(px[2])};
}

// The HUD's white: every channel bright and close to the others.
inline bool picture_shows_white(const demo_probes::rgb& c) {
  const float low = std::min({c.r, c.g, c.b}), high = std::max({c.r, c.g, c.b});
  return low > 200.0f && high - low < 40.0f;
}

// The pixel within a pixel of the probe that `score` rates highest: a character seen from afar is a
// few pixels wide, so its torso shows in at least one of them.
template <typename F>
demo_probes::rgb picture_best_near(const rgba_image& frame, const probe_colour& at, F score) {
  demo_probes::rgb best;
  float most = -1000.0f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const demo_probes::rgb c = picture_pixel(frame, static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
      const float rated = score(c);
      if (rated <= most) continue;
      most = rated;
      best = c;
    }
  return best;
}

// The reddest pixel within a pixel of the probe.
inline demo_probes::rgb picture_reddest_near(const rgba_image& frame, const probe_colour& at) {
  return picture_best_near(frame, at, [](const demo_probes::rgb& c) { return c.r - std::max(c.g, c.b); });
}

// The demo civilian's blue shirt (tint 0.12 0.3 0.85), lit or shaded: neither the soldiers' red nor
// the green-brown ground.
inline bool picture_shows_shirt(const demo_probes::rgb& c) { return c.b > c.r + 30.0f && c.b > c.g + 15.0f; }

// The bluest pixel within a pixel of the probe.
inline demo_probes::rgb picture_bluest_near(const rgba_image& frame, const probe_colour& at) {
  return picture_best_near(frame, at, [](const demo_probes::rgb& c) { return c.b - std::max(c.r, c.g); });
}

inline void picture_print(const char* what, int i, const probe_colour& p) {
  std::printf("%s %d at %.0f %.0f: %.0f %.0f %.0f\n", what, i, p.x, p.y, p.colour.r, p.colour.g, p.colour.b);
}
