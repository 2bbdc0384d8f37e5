#pragma once
// Every question destruction/ asks of a multiplayer match: removals and handled requests that go to
// the other machines, the removals a client received, the game mode's mover removal and the
// spectator camera. The multiplayer installer in game/ fills the table; until matches are built
// the defaults do nothing. The request report has no default (null): it is skipped while unset.

#include "base/matrix.h"

class object;
class object_mover;
class zvk_mover;
struct destruction_request;

struct destruction_multiplayer_services {
  // The object is flagged for removal on every machine before it is destroyed.
  void (*network_removal)(object* obj);
  // A network client's removal count for a building from the received frame.
  int (*received_removals)(zvk_mover* building);
  // The spectator camera hears of an explosion in a match.
  void (*spectator_note)(const vector3& position, float knockdown_radius);
  // The active game mode's mover-removal hook.
  void (*game_mode_removed)(object_mover* mover);
  // A handled request is reported to the other machines.
  void (*report)(const destruction_request& request);
};
destruction_multiplayer_services& destruction_multiplayer_services_get();
void destruction_multiplayer_services_reset();
