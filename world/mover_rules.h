#pragma once
// What a mover's or debris piece's definition allows a walking character to do with it.

#include <cstdint>

class object;

struct mover_rules {
  object* owner = nullptr;
  bool allow_push_away = false;  // characters push it aside
  bool allow_dynamic = false;    // a keyframed mover comes alive when walked into
  bool pushable = false;         // characters push it at all
  bool contact_event = false;    // raises script event 55 when it hits a character
  bool wall_exempt = false;      // the kind flagged 0x10000: never a wall
};

// missing: the movers' definitions. One record per mover (type 2) or debris (type 5) object, made
// on first use, in a table of 64, all allowances off; null for other objects.
mover_rules* mover_rules_get(object* obj);
void mover_rules_clear();
