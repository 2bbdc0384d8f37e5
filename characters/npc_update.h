#pragma once
// The non-player characters' frame: the think pass that drives every non-player character and asks
// the AI for plans, the clearing away of dead bodies, the aim drift that makes it miss, the aim
// against a cover node and the death handling that the locomotion pass runs. The class, its pool
// and its hook table npc_services are characters/npc.h's.

#include <cstdint>

class human;
class npc;

// Once a frame after the players' update: housekeeping, `active`, the AI, the think updates, the
// off-screen checks and the clearing of bodies.
void npcs_think_pass(float frame_time);
// At most one body a frame starts its removal.
void npcs_clear_bodies();
// The body may be cleared away once `delay_ms` from now have passed (the clearing pass takes it).
void human_body_clear_after(human* body, int32_t delay_ms);
void npc_update_aim_drift(npc* n, float frame_time);
// The aim drift's generator back at its seed (each world load), so runs of a world replay alike.
void npc_aim_drift_random_reset();
void npc_update_cover_aim(npc* n);
// The locomotion pass's death step: a pending kill, the held items, the end of a removal.
void npc_update_death(npc* n);
// An idle base state for a non-player character (a crouched one only when `crouched_only`), and
// the male animation set for the male friends and civilians.
void npc_choose_idle_pose(npc* n, bool crouched_only);
void npc_use_male_anim_set(npc* n);
