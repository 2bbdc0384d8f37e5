#include "multi/multi_match_stall.h"

// MINIMAL: the session's peer records and their last-message times are not kept yet; no match stalls.
bool multi_match_stalled() { return false; }
