#pragma once
// The classes of bounding boxes, dummies, placed lights, turret spawn nodes and roadblock nodes.

bool level_placed_classes_install();
