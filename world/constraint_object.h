#pragma once
// The constraint objects live with the level objects.

#include "world/level_objects/constraint.h"
