#pragma once
// Whether a running multiplayer match waits for peers that went silent.

// True in a running match (after its grace time) when more than two peers are known and at least
// half of them sent nothing for 15 s; the controls block input while it is.
bool multi_match_stalled();
