#pragma once
// Every question destruction/ asks of the mission scripts: whether a shown objective names a
// building, and a mover's script points that take a hit. The scripts' installer in game/ fills the
// table; until mission scripts are built neither holds.

class general_mover;
class zvk_mover;

struct destruction_script_services {
  // Shown objectives name the building.
  bool (*objective_member)(zvk_mover* mover);
  // The mover's script points take the hit (true: they did, the mover's own state keeps its points).
  bool (*script_point_damage)(general_mover* mover, float damage, int kind, int piece);
};
destruction_script_services& destruction_script_services_get();
void destruction_script_services_reset();
