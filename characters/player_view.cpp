#include "characters/player_view.h"

uint8_t distortion_request_once = 0;

bool player_is_zoomed_scope() { return false; }  // MINIMAL: no zoom modes yet
