#pragma once
// The links a human keeps to what it deals with (the human it targets, the cover node it uses)
// and the cover operations through which the AI's cover actions put a non-player character into
// its cover poses, step it out and take it out of cover again; the transition animation into a
// cover node. Cover nodes are the level objects of type 9 ("cover_node").

#include <cstdint>

#include "world/object_handle.h"

class human;
class object;

constexpr int HUMAN_COVER_NODE_TYPE = 9;
// Cover kinds: standing on the right edge, standing on the left edge, crouched right, crouched left.
constexpr int HUMAN_COVER_STAND_RIGHT = 0;
constexpr int HUMAN_COVER_STAND_LEFT = 1;
constexpr int HUMAN_COVER_CROUCH_RIGHT = 2;
constexpr int HUMAN_COVER_CROUCH_LEFT = 3;
// Cover moves (the human's move kind).
constexpr int HUMAN_COVER_MOVE_RIGHT = 16;
constexpr int HUMAN_COVER_MOVE_LEFT = 18;
constexpr int HUMAN_COVER_MOVE_STEP_OUT = 20;
constexpr int HUMAN_COVER_MOVE_POP_UP = 22;
constexpr int HUMAN_COVER_MOVE_BLIND_FIRST = 24;
constexpr int HUMAN_COVER_MOVE_BLIND_LAST = 27;
// The transition actions into cover.
constexpr int HUMAN_ACTION_COVER_STAND_LEFT_INTO = 688;
constexpr int HUMAN_ACTION_COVER_STAND_RIGHT_INTO = 689;
constexpr int HUMAN_ACTION_COVER_CROUCH_LEFT_INTO = 690;
constexpr int HUMAN_ACTION_COVER_CROUCH_RIGHT_INTO = 691;
constexpr int HUMAN_ACTION_COVER_STAND_LEFT_INTO_SIDE = 692;
constexpr int HUMAN_ACTION_COVER_STAND_RIGHT_INTO_SIDE = 693;
constexpr int HUMAN_ACTION_COVER_CROUCH_LEFT_INTO_SIDE = 694;
constexpr int HUMAN_ACTION_COVER_CROUCH_RIGHT_INTO_SIDE = 695;

// The targeted human, or null (the handle names no human).
human* human_get_target(const human* h);
// Targets `target` for `ms` milliseconds (the target lapses after them).
void human_set_target(human* h, object_handle target, int32_t ms);
// The cover node in use (an object of type 9), or null.
object* human_get_cover_node(const human* h);
void human_leave_cover(human* h);
void human_cover_enter_pose(int kind, human* h);
void human_cover_step_out(int kind, human* h, bool pop_up);
// The action that turns the human into the node's cover on that side, -1 for an unknown kind.
int human_cover_transition_action(const object* cover_node, const human* h, int kind);
bool human_in_cover_move_16_or_18(const human* h);
bool human_stepping_out_of_cover(const human* h);
bool human_blind_firing(const human* h);
