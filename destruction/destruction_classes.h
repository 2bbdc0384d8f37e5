#pragma once
// The destruction subsystem's world classes, each over a pool of its own: "zvk_mover" (buildings),
// "general_mover" (movers and debris) and "shape_cutter".

// Puts the three pools in place of the world's generic ones (before the world's classes register)
// and lets destroyable shapes destroy their general movers. False with a reason.
bool destruction_classes_install();
