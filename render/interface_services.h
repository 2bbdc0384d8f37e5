#pragma once
// Every question render/ asks of the user interface: the entities of the HUD layers drawn inside the
// overlay rectangles. The interface's installer in game/ fills the table; until the HUD is built it
// has no default (null) and the scene renderer skips the step.

class rl_scene_renderer;
struct rl_scene_frame;

struct render_interface_services {
  // Step 23: the entities of the HUD layers inside the overlay rectangles.
  void (*overlay_entities)(rl_scene_renderer* renderer, rl_scene_frame& frame);
};
render_interface_services& render_interface_services_get();
void render_interface_services_reset();
