#pragma once
// The run's counts of what the combat effects did, for the game's exit line and its tests: the
// effect objects made by where they come from, the decals placed, and (in the particle manager)
// the peak of live particles.

#include <cstdint>

#include "world/object_handle.h"

enum effect_origin : int {
  EFFECT_ORIGIN_MUZZLE,      // on a weapon (its muzzle flash, smoke or heat)
  EFFECT_ORIGIN_PROJECTILE,  // a projectile's trail and launch effects
  EFFECT_ORIGIN_EXPLOSION,   // an explosion row's effects
  EFFECT_ORIGIN_DEBRIS,      // destruction's break-off and debris effects
  EFFECT_ORIGIN_IMPACT,      // a hit's or a collision's impact effects
  EFFECT_ORIGIN_COUNT
};

struct effect_counts {
  int32_t created[EFFECT_ORIGIN_COUNT] = {};
  object_handle last[EFFECT_ORIGIN_COUNT] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                             OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};  // the newest of each
  int32_t decals_placed = 0;
};

const effect_counts& effect_counts_get();
void effect_counts_reset();
// Counts an effect object made for the origin (nothing when none was made); gives `made` back.
object_handle effect_counts_created(int origin, object_handle made);
// Counts a placed decal (nothing for -1, none placed); gives the handle back.
int32_t effect_counts_decal(int32_t handle);
