#pragma once
// The periphery's calls that the vehicle's core passes make: dents, contact scrapes, engine,
// landing and tyre sounds and effects. The table is defined with the vehicles' registrations
// (vehicles/vehicles_registry.cpp), so the core reaches the periphery without including it and the
// periphery's own includes of the core run one way.

class automobile;
class vehicle;

struct vehicle_periphery_calls {
  void (*dents_release)(vehicle* v, bool all);
  void (*apply_pending_dents)(vehicle* v);
  void (*contact_slots_update)(vehicle* v);  // an automobile's impact and scrape slots
  void (*scrapes_stop_all)(automobile* car);
  void (*engine_sound_update)(vehicle* v, float frame_time);
  void (*landing_sounds)(automobile* car, float frame_time);
  void (*tyre_effects)(automobile* car);
};

extern const vehicle_periphery_calls VEHICLE_PERIPHERY;
