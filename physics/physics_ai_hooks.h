#pragma once
// What the physics layer asks of the AI: whether two objects fight on the same side (a fresh throw
// of an ally passes through a character) and the reset of a non-player character that left the
// world (its movement, claims, squad links, awareness and planner). The defaults: nobody is allied
// and a reset does nothing.

class object;

struct physics_ai_hooks {
  // The AI's teams and its reset.
  bool (*objects_are_allied)(const object* a, const object* b);
  void (*npc_reset)(object* npc);
};
physics_ai_hooks& physics_ai_hooks_get();
void physics_ai_hooks_reset();
