#pragma once
// The civilian-confrontation registry: soldiers confront a human who trespasses. Every target human
// has at most one confrontation; each confrontation has a confronter and a backup among its
// participants. Two fixed pools (10 confrontations, 50 participants), each under its own lock. An id
// is the record's slot in its low 7 bits and a 25-bit serial above it, one serial counter shared by
// both pools; an id resolves only while its slot holds that exact id, so a reused slot never answers
// for an old id. -1 is none.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
class object_restricted_area;

constexpr int AI_CONFRONTATIONS_MAX = 10;
constexpr int AI_CONFRONTATION_PARTICIPANTS_MAX = 50;
constexpr int32_t AI_CONFRONTATION_ID_NONE = -1;
constexpr int32_t AI_CONFRONTATION_SLOT_BITS = 7;
constexpr int32_t AI_CONFRONTATION_SLOT_MASK = 0x7f;
constexpr int32_t AI_CONFRONTATION_SERIAL_WRAP = 1 << 25;

constexpr int32_t AI_CONFRONTATION_START_DELAY_MS = 2500;
constexpr int32_t AI_CONFRONTATION_KEEP_ALIVE_MS = 20000;
constexpr int32_t AI_CONFRONTATION_PARTICIPANT_KEEP_ALIVE_MS = 3000;
constexpr int32_t AI_CONFRONTATION_WARN_AFTER_MS = 2000;
constexpr int32_t AI_CONFRONTATION_ASSIGN_EVERY_MS = 500;
constexpr int32_t AI_CONFRONTATION_BACKUP_HOLD_MS = 5000;
constexpr int32_t AI_CONFRONTATION_HAND_OVER_MS = 10000;
constexpr int32_t AI_CONFRONTATION_LEVEL_MAX = 3;
constexpr float AI_CONFRONTATION_NEARBY_SQUARED = 144.0f;  // 12 m
constexpr float AI_CONFRONTATION_SWITCH_MARGIN = 4.0f;

// Confrontation flags.
constexpr uint32_t AI_CONFRONTATION_ACTIVE = 0x2;
constexpr uint32_t AI_CONFRONTATION_WARNED = 0x4;
constexpr uint32_t AI_CONFRONTATION_MARKED = 0x8;  // marked for escalation
// Participant flags.
constexpr uint32_t AI_PARTICIPANT_ENGAGED = 0x1;
constexpr uint32_t AI_PARTICIPANT_GUARDS_POST = 0x2;

// Roles answered by ai_confrontation_role.
constexpr int AI_CONFRONTATION_ROLE_NONE = 0;
constexpr int AI_CONFRONTATION_ROLE_CONFRONTER = 1;
constexpr int AI_CONFRONTATION_ROLE_BACKUP = 2;

struct ai_confrontation {
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t confronter = AI_CONFRONTATION_ID_NONE;
  int32_t backup = AI_CONFRONTATION_ID_NONE;
  int32_t level = -1;  // -1 until active, then 0 to 3
  timestamp clock;
  timestamp level_timer;
  timestamp reassign_timer;
  timestamp backup_timer;
  uint32_t flags = 0;
  int32_t id = AI_CONFRONTATION_ID_NONE;
  timestamp keep_alive;
};

struct ai_confrontation_participant {
  object_handle npc = OBJECT_HANDLE_NONE;
  int32_t confrontation = AI_CONFRONTATION_ID_NONE;
  timestamp timer;
  uint32_t flags = 0;
  int32_t id = AI_CONFRONTATION_ID_NONE;
  timestamp keep_alive;
};

// ---- the pools ----
// The record an id names, null when the id no longer resolves (freed or reused slot).
ai_confrontation* ai_confrontation_from_id(int32_t id);
ai_confrontation_participant* ai_confrontation_participant_from_id(int32_t id);
int ai_confrontations_used();
int ai_confrontation_participants_used();
// The target's confrontation, null when it has none.
ai_confrontation* ai_confrontation_find_by_target(object_handle target);
// Empties both pools (world load). The serial counter keeps counting, so old ids stay dead.
void ai_confrontation_clear();

// ---- joining ----
// The npc guards a post: it operates a turret, or its current guard node is not flagged 0x10 and
// it stands at its guard post.
bool ai_npc_guards_post(npc* n);
// Reuses the participant `participant_id` names when it still names this npc (another npc's record
// gives -1), else takes a new one (-1 when the pool is empty); then attaches it to the target's
// confrontation. Answers the participant id.
int32_t ai_confrontation_join(int32_t participant_id, npc* n, human* target);
// Attaches the participant to the target's confrontation, creating it when there is none.
void ai_confrontation_attach(object_handle target, int32_t participant_id);

// ---- roles ----
// Picks confronter and backup (at most every 500 ms while warned and not marked).
void ai_confrontation_assign(ai_confrontation* c);
// The nearest participant of `c` to its target whose timer has elapsed and whose npc stands inside
// a restricted area, `exclude` left out; -1 when none.
int32_t ai_confrontation_nearest_participant(const ai_confrontation* c, int32_t exclude, bool free_only);
// 0 none, 1 confronter (or anyone once level 3 has run its timer), 2 backup.
int ai_confrontation_role(int32_t participant_id);

// ---- queries by participant id ----
ai_confrontation* ai_confrontation_of(int32_t participant_id);
// The warning level while warned, else -1.
int ai_confrontation_level(int32_t participant_id);
// True while the level timer runs, and when there is no warned confrontation.
bool ai_confrontation_level_running(int32_t participant_id);
// The confronter's npc as seen from the backup; null for anyone else.
npc* ai_confrontation_confronter_npc(int32_t participant_id);
bool ai_participant_holds_post(npc* n, int32_t participant_id);

// ---- the restricted-area family's view ----
// The confrontation has become active (its start delay over).
bool ai_confrontation_is_active(int32_t participant_id);
// The warning level once active, else -1 (whether warned or not).
int ai_confrontation_active_level(int32_t participant_id);
// The role in an active confrontation, warned or not: the assignment runs at most every 500 ms
// while not marked; 1 for everyone once level 3 has run its timer; else 1 confronter, 2 backup, 0.
int ai_confrontation_member_role(int32_t participant_id);

// ---- acting ----
void ai_confrontation_engage(int32_t participant_id);
bool ai_confrontation_mark_escalation(int32_t participant_id);
void ai_confrontation_escalate(int32_t participant_id);
void ai_confrontation_hand_over(int32_t participant_id);

// The restricted area holding the object (the vehicle a human rides counts for it); for a player in
// a vehicle the four corners of the vehicle's box are tried when the centre lies outside; an area
// flagged 2 (ambient pedestrians allowed) counts as none for an npc that carries `flee_prone`.
object_restricted_area* ai_in_restricted_area(object* obj, bool include_warning);

// Per frame, from ai_frame_update: keep-alives, activation, warnings and reaction requests.
void ai_confrontation_update();
