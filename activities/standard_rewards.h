#pragma once
// Paying an activity's standard rewards (world/level_objects/standard_rewards.h reads them): the
// district's VIZ control goes down, morale goes up and the local player's salvage grows, limited to
// PLAYER_SALVAGE_MAX, with the HUD's salvage pick-up icon showing the reward and the new total.

#include <cstdint>

#include "world/level_objects/standard_rewards.h"

// Pays the rewards in the district (ACTIVITY_DISTRICT_NONE: the player's own); each part only when
// it is not 0. Nothing in a multiplayer match. True when some part was paid (the exit line counts
// the payments).
bool standard_rewards_apply(uint32_t district, const standard_rewards& rewards);
