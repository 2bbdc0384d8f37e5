#include "multi/multi_modes.h"

bool multi_mode_is_team_mode() { return false; }
