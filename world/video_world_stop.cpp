/*
 * Defines the one shared stop byte, which starts at zero.
 */
#include "world/video_world_stop.h"

uint8_t video_world_stop = 0;
