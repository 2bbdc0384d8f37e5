#pragma once
// The result an action leaves for its script's variable: the runtime sets it to -1 before each
// action runs and copies it into the action's variable slot afterwards; an action that produces a
// handle (an object, a timer, an air bomb) writes it.

#include <cstdint>

uint32_t script_action_result();
void script_action_result_set(uint32_t handle);
