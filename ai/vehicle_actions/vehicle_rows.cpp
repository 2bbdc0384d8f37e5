/*
 * Builds vehicle action objects on request by class name and destroys them together on release.
 * Each type has one static slot, and a table of function pointers links the names to those slots.
 */
#include "ai/vehicle_actions/vehicle_rows.h"

#include <cstring>
#include <optional>

#include "ai/vehicle_actions/boarding.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"

namespace {

template <typename T>
std::optional<T>& slot() {
  static std::optional<T> s;
  return s;
}

// Repeated calls return the same object, built in static storage on the first one.
template <typename T>
ai_action* make() {
  std::optional<T>& s = slot<T>();
  if (!s) s.emplace();
  return &*s;
}

// Pointers handed out earlier dangle after this; the next make builds a fresh object.
template <typename T>
void drop() {
  slot<T>().reset();
}

struct vehicle_row {
  const char* class_name;
  ai_action* (*make)();
  void (*drop)();
};

template <typename T>
constexpr vehicle_row row(const char* class_name) {
  return {class_name, &make<T>, &drop<T>};
}

// The built vehicle actions; the other rows of the catalogue keep their registry stand-ins.
const vehicle_row ROWS[] = {
    row<goto_vehicle_action>("goto_vehicle_action"),
    row<enter_vehicle_action>("enter_vehicle_action"),
    row<get_out_of_vehicle_action>("get_out_of_vehicle_action"),
    row<goto_with_vehicle_action>("goto_with_vehicle_action"),
    row<goto_with_flyer_action>("goto_with_flyer_action"),
    row<smash_building_action>("smash_building_action"),
    row<retreat_def_perimeter_vehicle_rule>("retreat_def_perimeter_vehicle_rule"),
};

const vehicle_row* find(const char* class_name) {
  if (!class_name) return nullptr;
  for (const vehicle_row& r : ROWS)
    if (std::strcmp(r.class_name, class_name) == 0) return &r;
  return nullptr;
}

}  // namespace

// Null means the name is null or not in the table.
ai_action* ai_vehicle_row_construct(const char* class_name) {
  const vehicle_row* r = find(class_name);
  return r ? r->make() : nullptr;
}

bool ai_vehicle_row_owned(const char* class_name) { return find(class_name) != nullptr; }

// Rows that were never built have empty slots, for which reset does nothing.
void ai_vehicle_rows_release() {
  for (const vehicle_row& r : ROWS) r.drop();
}
