#include "game/human_render_wiring.h"

#include "app/gameplay.h"
#include "characters/human_render.h"

bool human_render_wiring_install() {
  return world_pass_add(WORLD_PASS_HIGHLIGHTS, "humans' render updates", humans_render_queue_pass);
}
