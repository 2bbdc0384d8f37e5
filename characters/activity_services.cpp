/*
 * Supplies the characters with one shared table of activity callbacks, reached by reference. Its
 * defaults answer false to each question and ignore each notification, so character code runs the
 * same path whether or not an activity is installed. Reset puts the complete default set back.
 */
#include "characters/activity_services.h"

#include "base/hook_table.h"

namespace {

void no_activity_damage(human*, object*, float, int32_t) {}
void no_activity_kill(human*, object*) {}
// Stands in for three separate questions, two about vehicles and one about buildings; changing its
// answer changes all three.
bool no_object(object*) { return false; }
bool counts_for_no_activity(const object*) { return false; }
bool no_veto(const player*) { return false; }
bool no() { return false; }
// Leaves the candidate unwritten, so callers may read it only after a true result.
bool no_activity(player*, int32_t, interaction_candidate*) { return false; }
bool refuse_activity(player*, int32_t, object_handle, bool) { return false; }

// The designators must keep the member order of the struct, and a member left out would become a
// null pointer that fails when called.
constexpr character_activity_services DEFAULTS{.activity_notify_damage = no_activity_damage,
                                               .activity_notify_kill = no_activity_kill,
                                               .vehicle_is_activity_vehicle = no_object,
                                               .activity_relevant_object = no_object,
                                               .vehicle_counts_for_activity = counts_for_no_activity,
                                               .is_activity_target = no_object,
                                               .activity_vetoes_hit_timer = no_veto,
                                               .inventory_aside = no,
                                               .activity_excuses_death = no,
                                               .activity_candidate = no_activity,
                                               .activity_start = refuse_activity};
character_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_activity_services, g_services, DEFAULTS);

character_activity_services& character_activity_services_get() { return g_services; }
void character_activity_services_reset() { g_services = DEFAULTS; }
