#include "multi/multi_match_stall.h"

// MINIMAL: the multiplayer networking subsystem: the session's peer records and their last-message
// times; no match stalls.
bool multi_match_stalled() { return false; }
