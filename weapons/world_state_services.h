#pragma once
// Every question weapons/ asks of the world state: the world's tech level that ore raises. The
// world state's installer in game/ fills the table.

struct weapons_world_state_services {
  // The world's tech level raised by an amount, false when it is at its maximum (by default it is
  // never raised).
  bool (*raise_tech_level)(float amount);
};
weapons_world_state_services& weapons_world_state_services_get();
void weapons_world_state_services_reset();
