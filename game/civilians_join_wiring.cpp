/*
 * Connects kills reported by the world state to the conversion of nearby civilians, runs the
 * assist's reset on world load, and formats the assist's two counts for the exit line.
 */
#include "game/civilians_join_wiring.h"

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/civilians_join.h"
#include "app/gameplay_tables.h"
#include "base/text.h"
#include "base/wide_text.h"
#include "characters/human.h"
#include "ui/hud_messages.h"
#include "world/object.h"
#include "world/world_state_events.h"

namespace {

void convert_on_kill(object* killer, const vector3& centre, float radius, float chance) {
  // A killer that is null or not a human is passed on as null; the conversion call is made either
  // way.
  human* h = killer && killer->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(killer) : nullptr;
  korrid_conversion_on_killing(h, centre, radius, chance);
}

bool world_load(int) {
  korrid_assist_reset();
  return true;
}

}  // namespace

bool civilians_join_wiring_install() {
  world_state_event_hooks_get().civilians_convert_on_kill = convert_on_kill;
  // The static adds the hook once however often this runs; later calls return the first result.
  static const bool once = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "civilians joining", world_load);
  return once;
}

void civilians_join_exit_text(char* out, int capacity) {
  const korrid_assist_counts& c = korrid_assist_counts_get();
  str_snprintf(out, static_cast<size_t>(capacity), "civilians %d joined, %d let go", c.joined, c.let_go);
}
