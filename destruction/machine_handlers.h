#pragma once
// The handlers of the Machine movers (chosen in machine_movers.cpp) and what they share.

#include "destruction/machine_movers.h"

class object_mover;
struct level_object_state;

// Shared helpers.
level_object_state* machine_state(object_mover* mover);
bool machine_is_zvk(const object* obj);
bool machine_is_general(const object* obj);
// The mover of a live entry; null (the entry removed) when it no longer resolves.
object_mover* machine_entry_mover(int index);
// Starts custom effect `which` of the mover's record in its slot when the slot is empty: looping,
// at the placement, attached to `attach_to` (null: unattached).
void machine_effect_slot_start(object_mover* mover, int which, const vector3& position, const matrix33& orientation,
                               object* attach_to);
void machine_effect_slot_stop(object_mover* mover, int which);
void machine_effect_slot_destroy(object_mover* mover, int which);

// Handlers (mover, event, value) -> 1 to be removed.
int machine_start(object_mover* m, int event, float value);
int machine_stop(object_mover* m, int event, float value);
int machine_group_check(object_mover* m, int event, float value);
int machine_random_turn(object_mover* m, int event, float value);
int machine_blade_damage(object_mover* m, int event, float value);
int machine_rotor_link(object_mover* m, int event, float value);
int machine_windmill_damage(object_mover* m, int event, float value);
int machine_console_effects(object_mover* m, int event, float value);
int machine_console_end(object_mover* m, int event, float value);
int machine_console_signal(object_mover* m, int event, float value);
int machine_core_start(object_mover* m, int event, float value);
int machine_core_damage(object_mover* m, int event, float value);
int machine_grinder(object_mover* m, int event, float value);
int machine_engine_end(object_mover* m, int event, float value);
int machine_speaker_event(object_mover* m, int event, float value);
int machine_tank_start(object_mover* m, int event, float value);
int machine_stop_remove_entry(object_mover* m, int event, float value);
int machine_stop_remove_entry_zvk(object_mover* m, int event, float value);
int machine_stack_start(object_mover* m, int event, float value);
int machine_vent_start(object_mover* m, int event, float value);
int machine_speaker_start(object_mover* m, int event, float value);
