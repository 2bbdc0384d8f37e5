#pragma once
// Puts the pools of the level-object classes built on the frame in place of the world's generic
// ones; the world's class registration runs it first.

bool level_objects_install();
