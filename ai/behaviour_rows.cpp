#include "ai/behaviour_rows.h"

#include <cstring>
#include <optional>

#include "ai/combat/attack_action.h"

namespace {

// One built class per row: constructed on the registry's first build, destroyed on its release.
template <typename T>
struct built_row {
  static std::optional<T>& slot() {
    static std::optional<T> s;
    return s;
  }
  static ai_action* make() {
    if (!slot()) slot().emplace();
    return &*slot();
  }
  static void release() { slot().reset(); }
};

struct behaviour_row {
  const char* class_name;
  ai_action* (*make)();
  void (*release)();
};

template <typename T>
constexpr behaviour_row row(const char* class_name) {
  return {class_name, &built_row<T>::make, &built_row<T>::release};
}

// The registry rows whose class is built, one line each.
const behaviour_row BEHAVIOURS[] = {
    row<attack_action>("attack_action"),
};

const behaviour_row* find(const char* class_name) {
  if (!class_name) return nullptr;
  for (const behaviour_row& r : BEHAVIOURS)
    if (strcmp(r.class_name, class_name) == 0) return &r;
  return nullptr;
}

}  // namespace

ai_action* ai_behaviour_row_construct(const char* class_name) {
  const behaviour_row* r = find(class_name);
  return r ? r->make() : nullptr;
}

bool ai_behaviour_row_owned(const char* class_name) { return find(class_name) != nullptr; }

void ai_behaviour_rows_release() {
  for (const behaviour_row& r : BEHAVIOURS) r.release();
}
