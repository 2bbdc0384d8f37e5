/*
 * Routes alerts to the AI: a round flying past becomes a bullet-strike reaction, ambient weather
 * gets its object search from the AI, and a world load clears the alert state. The installer fills
 * the reaction listeners and two single slots, then adds the load hook.
 */
#include "game/alerts_wiring.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/planner.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/stimulus_reactions.h"
#include "app/gameplay_tables.h"
#include "camera/ai_services.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "effects/ai_services.h"
#include "effects/ambient_weather.h"
#include "weapons/weapon_fire.h"
#include "world/alert_notes.h"
#include "world/object.h"

namespace {

// A round flew past a character: a strike at the character's own position.
void round_flyby(object* character, object_handle shooter) {
  // Both lookups must succeed: a character without an awareness record, or a shooter whose handle
  // no longer resolves to a human, gives no reaction.
  ai_awareness* a = ai_awareness_of(ai_npc_of(character));
  human* s = human_from_handle(shooter);
  if (a && s) react_to_bullet_strike(a, s, character->position);
}

bool world_load(int) {
  investigation_level_reset();  // the shared disturbance shout timer and the corpse claims
  world_alert_notes_clear();
  return true;
}

}  // namespace

bool alerts_wiring_install() {
  ai_reaction_listeners_fill(&character_ai_services_get());
  weapon_fire_services_get().flyby_notice = round_flyby;
  ambient_weather_hooks_get().collect_objects = ai_collect_objects_in_sphere_objects;
  // Only this step can fail; the slots filled above stay filled even when false is returned.
  return gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "ai alert shouts", world_load);
}
