#pragma once
// An item's rigid body: its shape by the row's collision flags (or the mesh's own collision
// shape), its mass, damping and surface from the row, the quality of a projectile for projectiles
// and thrown weapons (projectiles also held to their row's speed), and the item kind the physics
// layer reads. It reads the weapons and projectiles among items, so it sits above them; the item's
// stream-in (weapons/item_object.cpp) makes it.

#include <cstdint>

class item;

// The body's item kind: 0 for preplaced items and ammo boxes, else 2 with a salvage material, 3
// for weapons, 0 for the rest.
constexpr uint8_t ITEM_BODY_KIND_PLAIN = 0;
constexpr uint8_t ITEM_BODY_KIND_SALVAGE = 2;
constexpr uint8_t ITEM_BODY_KIND_WEAPON = 3;
uint8_t item_body_kind(item* it);
bool item_create_physics_body(item* it);
// After a holder lets go: the body comes back (made when missing), then the item is marked moved.
void item_restore_physics(item* it);
