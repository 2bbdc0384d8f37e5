/*
 * Translates activity types and states to and from their names and tells which types are modal,
 * using constant tables indexed directly by the enum values, so table order must follow the enums.
 */
#include "activities/activity_types.h"

#include "base/text.h"

namespace {

// The raid names contain a space where others use underscores; lookups ignore case but not that
// difference.
const char* const TYPE_NAMES[ACTIVITY_TYPE_COUNT] = {
    nullptr,         "Vehicle_Rail", "Mission_VRail", "Tanks_a_Lot", "Delivery",     "Killing_Spree",
    "Courier",       "Mayhem",       "Raid Defend",   "Raid Attack", "House_Arrest", "Demolitions_Master",
    "Assassination", "Convoy",       "Cont_Attack",   "Car_bomb",    "Area_Defense",
};
// The modal family; the others are free activities (diversions).
const bool MODAL[ACTIVITY_TYPE_COUNT] = {false, true, false, true,  true, false, true,  false, true,
                                         true,  true, true,  false, true, false, false, true};

const char* const STATES[ACTIVITY_STATE_COUNT] = {"Wait", "Load", "Ready", "Starting", "Running", "Shutdown"};

}  // namespace

// The index found is the type itself: "courier" gives 6.
int activity_type_from_name(const char* name) {
  return name ? str_list_find_nocase(TYPE_NAMES, ACTIVITY_TYPE_COUNT, name) : -1;
}

const char* activity_type_name(int type) { return type > 0 && type < ACTIVITY_TYPE_COUNT ? TYPE_NAMES[type] : nullptr; }

// The range test short-circuits before the table read, so -1 from a failed name lookup gives
// false.
bool activity_type_is_modal(int type) { return type > 0 && type < ACTIVITY_TYPE_COUNT && MODAL[type]; }

int activity_state_from_name(const char* name) {
  return name ? str_list_find_nocase(STATES, ACTIVITY_STATE_COUNT, name) : -1;
}

// Zero is accepted here, unlike for types, because state 0 is "Wait".
const char* activity_state_name(int state) {
  return state >= 0 && state < ACTIVITY_STATE_COUNT ? STATES[state] : nullptr;
}
