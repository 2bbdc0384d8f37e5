#pragma once
// The out-of-view settle of a building whose chunk regrows on stream-in: armed at stream-in
// (zvk_flags ZVK_SETTLE_CHECK, by the building's stream-in), it waits until the building's world box leaves the
// camera's view. A fixed building damaged to 2.0 or more (a value only zone data gives) then settles: from every piece
// anchored to the world and every indestructible piece the visit spreads over the intact links, resetting each link it
// crosses to its full strength, while a neighbour of a regrowing material breaks away as debris (90 in 100). The visit
// marks go again the next frame.

#include <cstdint>

class zvk_mover;

// Piece mark of a piece the settle visited.
constexpr uint32_t PIECE_MARK_SETTLE_VISITED = 0x80000;
// The damage a fixed building needs to settle, and the chance in 100 that a regrowing neighbour
// breaks away.
constexpr float BUILDING_SETTLE_DAMAGE = 2.0f;
constexpr int32_t BUILDING_SETTLE_BREAK_CHANCE = 90;

// The destruction manager's check for one armed building a frame: true when the building settled
// this frame (it then marked its pieces for the clear, ZVK_SETTLE_CLEAR). A building still in view
// stays armed.
bool building_settle_check(zvk_mover* mover);
// The frame after a settle: the visit marks go and ZVK_SETTLE_CLEAR is cleared.
void building_settle_clear(zvk_mover* mover);
