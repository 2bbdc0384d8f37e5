#pragma once
// The render preparation of an effect instance, once a frame after its update and before the
// hand-off to the render thread: the render group's bounds, position, fade, translucency and
// tint; each emitter's draw record with its parametric parameter block and its per-particle
// records; the meshes' placement, opacity and visibility; the renderable filters' game objects;
// the coronas and the lights. Main thread only; the render thread reads the records after the
// hand-off.

#include <cstdint>

#include "render/scene/particle_system.h"

struct effect_instance;
struct vfx_emitter_instance;
struct particle_corona;

// Parameter-block registers of the parametric emitters (see the table in render_preparation.cpp).
constexpr int32_t VFX_BLOCK_LOCAL_TIME = 13;  // x: local time, y: 1.5 for a local-space emitter
constexpr int32_t VFX_BLOCK_ANIMATION = 15;   // z: texture animation rate
constexpr float VFX_BLOCK_LOCAL_SPACE = 1.5f;
constexpr float VFX_WIND_WEIGHT_TOLERANCE = 0.0001f;

void effect_instance_prepare_render(effect_instance* instance);

// The whole parameter block of a parametric emitter instance, the world wind included when its
// weights ask for it.
void vfx_parameter_block_fill(const vfx_emitter_instance* instance, particle_parameter_block& block);

// Copies the particles into per-frame records of the particle renderer and points the draw
// record at them: parametric particles as 16-word birth records, simulated ones with their tail
// points. One record less for ribbons. False (nothing to draw this frame) when the renderer's
// pools have no room.
bool emitter_instance_fill_render(vfx_emitter_instance* instance, particle_system_record* system);

// The hand-off (main thread, the render thread idle): every effect's render group is placed in the
// scene with its bounding sphere (hidden with the effect), and a group whose sphere is in the main
// camera's view publishes copies of its members' draw records, parameter blocks included, so that
// the render thread draws this frame's state while the main thread prepares the next. The scene
// renderer files the systems of the groups its visibility pass finds with the particle renderer.
// The coronas of those effects are published too, each through a draw record of its own that it
// keeps from hand-off to hand-off while it is filed: the render thread keeps the corona's occlusion
// queries and smoothed visibility there. A record not filed at a hand-off gives its queries back.
constexpr int32_t VFX_RENDER_SNAPSHOTS = 1024;
constexpr int32_t VFX_RENDER_CORONAS = 256;
void vfx_render_handoff();
// Draw records copied at the last hand-off, and the effects it left out as outside the view.
int32_t vfx_render_snapshots();
int32_t vfx_render_culled();
// Corona draw records filed at the last hand-off, and the record of an effect's corona (null when
// it was not filed).
int32_t vfx_render_coronas();
const particle_corona* vfx_render_corona_of(const effect_instance* instance, int32_t slot);
