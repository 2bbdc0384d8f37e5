#pragma once
// Two passes over the non-player characters, once a frame at the start of their think pass, that
// notice characters trying to move without progress. The short check stops one that has not moved
// for a second and asks its planner for a new plan; the long check marks one that has been moving
// for a long time within a small area (NPC_MOVE_STUCK_LONG).

class npc;

constexpr int AI_STUCK_SAMPLE_MS = 999;  // a sample once more than this has passed
constexpr float AI_STUCK_DISTANCE_SQUARED = 0.25f;
constexpr float AI_STUCK_SPEED = 0.25f;
constexpr float AI_STUCK_ARC_MOVED_SQUARED = 0.01f;  // a walker on its arc that moved 10 cm comes round
constexpr int AI_LONG_STUCK_FOLLOW_MS = 5000;        // following a leader or the player
constexpr int AI_LONG_STUCK_MS = 10000;
constexpr float AI_LONG_STUCK_FOLLOW_SQUARED = 2.25f;
constexpr float AI_LONG_STUCK_SQUARED = 9.0f;

// One character's checks (the passes call them for every participating character).
void npc_stuck_check_one(npc* n);
void npc_long_stuck_check_one(npc* n);
// The two passes over every living character.
void npc_stuck_check();
void npc_long_stuck_check();
// Both passes: the think pass's navigation housekeeping.
void npc_stuck_checks_run();

struct ai_stuck_hooks {
  // Whether the character follows a squad leader or the player (nobody by default).
  bool (*follows_leader_or_player)(const npc* n);
};
ai_stuck_hooks& ai_stuck_hooks_get();
void ai_stuck_hooks_reset();
