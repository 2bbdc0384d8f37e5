#pragma once
// The front end's world-stop byte: while a video that stops the world plays, the world update
// returns at once. The world model keeps it; the video playback code sets it.

#include <cstdint>

// MINIMAL: the video playback code is not built; nothing sets the byte (tests may).
extern uint8_t video_world_stop;
