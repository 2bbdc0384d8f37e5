#include "activities/activity_table.h"

#include <new>

#include "activities/activity_spawning.h"

namespace {

// MINIMAL: the activities subsystem: the types' own classes (riding shotgun, mission rail,
// rampage, timed delivery, killing spree, courier, mayhem, both raids, house arrest, demolitions
// master, assassination, convoy, continuous attack, car bomb, area defense); until each lands, its
// entry is the family's base class carrying its type and name, with no behaviour of its own.
// Each offers the world's nodes of its kind in the district, so the ambient spawner can place it.
class modal_placeholder final : public activity_base_modal {
 public:
  explicit modal_placeholder(int32_t type) : activity_base_modal(type, false) {}
  void collect_nodes(activity_node_list* list, const vector3&, uint32_t district) override {
    activity_collect_type_nodes(type(), list, district);
  }
};
class free_placeholder final : public activity_base_free {
 public:
  explicit free_placeholder(int32_t type) : activity_base_free(type, false) {}
};

// The placeholders live in storage of their own, made by the registration call.
union placeholder {
  placeholder() {}
  ~placeholder() {}
  modal_placeholder modal;
  free_placeholder free;
};
placeholder g_storage[ACTIVITY_TYPE_COUNT];
activity_base* g_built[ACTIVITY_TYPE_COUNT] = {};
activity_base* g_table[ACTIVITY_TYPE_COUNT] = {};

}  // namespace

bool activity_table_register() {
  if (g_built[1]) return true;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    if (activity_type_is_modal(type))
      g_built[type] = new (&g_storage[type].modal) modal_placeholder(type);
    else
      g_built[type] = new (&g_storage[type].free) free_placeholder(type);
    g_table[type] = g_built[type];
  }
  return true;
}

activity_base* activity_table_entry(int type) {
  return type > 0 && type < ACTIVITY_TYPE_COUNT ? g_table[type] : nullptr;
}

activity_base* activity_table_replace(int type, activity_base* activity) {
  if (type <= 0 || type >= ACTIVITY_TYPE_COUNT) return nullptr;
  activity_base* previous = g_table[type];
  g_table[type] = activity ? activity : g_built[type];
  return previous;
}
