#pragma once
// The front end's world-stop byte: while a video that stops the world plays, the world update
// returns at once. The world model keeps it; the video playback code sets it.

#include <cstdint>

// MINIMAL: the front end and menus subsystem: the video playback that sets the byte; nothing sets
// it (tests may).
extern uint8_t video_world_stop;
