#pragma once
// The handlers of the special machine movers (chosen in special_movers.cpp) and what they share.

#include "destruction/special_movers.h"

class object_mover;
struct level_object_state;

// Shared helpers.
level_object_state* special_state(object_mover* mover);
bool special_is_zvk(const object* obj);
bool special_is_general(const object* obj);
// The mover of a live entry; null (the entry removed) when it no longer resolves.
object_mover* special_entry_mover(int index);
// Starts custom effect `which` of the mover's record in its slot when the slot is empty: looping,
// at the placement, attached to `attach_to` (null: unattached).
void special_effect_slot_start(object_mover* mover, int which, const vector3& position, const matrix33& orientation,
                               object* attach_to);
void special_effect_slot_stop(object_mover* mover, int which);
void special_effect_slot_destroy(object_mover* mover, int which);

// Handlers (mover, event, value) -> 1 to be removed.
int special_start(object_mover* m, int event, float value);
int special_stop(object_mover* m, int event, float value);
int special_group_check(object_mover* m, int event, float value);
int special_random_turn(object_mover* m, int event, float value);
int special_blade_damage(object_mover* m, int event, float value);
int special_rotor_link(object_mover* m, int event, float value);
int special_windmill_damage(object_mover* m, int event, float value);
int special_console_effects(object_mover* m, int event, float value);
int special_console_end(object_mover* m, int event, float value);
int special_console_signal(object_mover* m, int event, float value);
int special_core_start(object_mover* m, int event, float value);
int special_core_damage(object_mover* m, int event, float value);
int special_grinder(object_mover* m, int event, float value);
int special_engine_end(object_mover* m, int event, float value);
int special_speaker_event(object_mover* m, int event, float value);
int special_tank_start(object_mover* m, int event, float value);
int special_stop_remove_entry(object_mover* m, int event, float value);
int special_stop_remove_entry_zvk(object_mover* m, int event, float value);
int special_stack_start(object_mover* m, int event, float value);
int special_vent_start(object_mover* m, int event, float value);
int special_speaker_start(object_mover* m, int event, float value);
