#pragma once
// The sky step of the scene renderer: the skybox the sky code made, drawn at the far plane. Its
// layers are mesh instances drawn with their own sky materials ("zvk-skybox", "zvk-skybox-matte",
// "zvk-skybox-clouds"); the orbitals, stars and meteors use "zvk-orbital", "zvk-skybox-stars" and
// "zvk-skybox-meteors".
//
// missing: the star field's own vertex buffers; stars, orbitals and meteors are projected on the
// CPU and drawn as quads and lines in pixels.

#include <cstdint>

struct rl_scene_frame;
class rl_scene_renderer;
struct rl_skybox_renderable_instance;

using sky_step_fn = void (*)(rl_scene_renderer* renderer, rl_scene_frame& frame, bool mark_stencil);

// Finds "zvk-orbital" and its "orbital_tint" once (the renderer's start-up runs it after the stars
// and the meteors are built); false when the library lacks the shader: orbitals are then not drawn.
bool orbital_shader_init();
bool orbital_shader_known();

// The skybox the sky step draws (null: the step draws nothing).
void sky_draw_set_skybox(rl_skybox_renderable_instance* skybox);
rl_skybox_renderable_instance* sky_draw_skybox();
// The step to run: sky_draw_step while a skybox is set, else null.
sky_step_fn sky_draw_hook();
// Draws the skybox with the frame's camera (stencil marked with 1 when asked).
void sky_draw_step(rl_scene_renderer* renderer, rl_scene_frame& frame, bool mark_stencil);
// The clock the meteors fly by, in seconds: the renderer's frame clock unless a test sets one
// (negative: back to the frame clock).
void sky_draw_set_time(float seconds);
// Draws of the last sky step: layers, orbitals, star batches, meteor batches.
struct sky_draw_counts {
  int32_t layers = 0, orbitals = 0, star_batches = 0, meteor_batches = 0;
};
sky_draw_counts sky_draw_last_counts();
