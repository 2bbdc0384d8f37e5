/*
 * Keeps two fixed arrays of icons and a set of handles in file-wide state. Adding an icon looks
 * for the owner on the wanted list, then checks for room, and only then takes the owner off both
 * lists and appends it, so an owner is never on two lists. The handle set is independent of the
 * lists: removing an icon leaves the object in the set.
 */
#include "ui/map_icons.h"

#include "base/hash_table.h"
#include "base/message.h"

namespace {

// The minimap's default views.
constexpr float MINIMAP_NEAR_RADIUS = 100.0f;
constexpr float MINIMAP_FAR_RADIUS = 250.0f;

struct minimap_view {
  float radii[2] = {MINIMAP_NEAR_RADIUS, MINIMAP_FAR_RADIUS};
  bool far_view = false;
};
minimap_view g_minimap;

struct map_icon {
  uint32_t owner = OBJECT_HANDLE_NONE;
  int32_t kind = -1;
};

// One list of icons in the order they were added; removing one closes the gap.
template <int N>
struct icon_list {
  map_icon icons[N];
  int count = 0;

  int find(uint32_t owner) const {
    for (int i = 0; i < count; ++i)
      if (icons[i].owner == owner) return i;
    return -1;
  }
  bool remove(uint32_t owner) {
    const int at = find(owner);
    if (at < 0) return false;
    for (int i = at; i + 1 < count; ++i) icons[i] = icons[i + 1];
    // With three icons and the second removed, the third has moved to index 1 and its old slot is
    // reset here.
    icons[--count] = map_icon{};
    return true;
  }
  bool full() const { return count >= N; }
  // Does not check for room: the caller must have seen full() return false first.
  void append(uint32_t owner, int32_t kind) { icons[count++] = {owner, kind}; }
};

icon_list<MAP_ICONS_MAX> g_main;
icon_list<MAP_PRIORITY_ICONS_MAX> g_priority;
uint_hash_table<FOW_VISIBLE_SET_MAX> g_fow_visible;

}  // namespace

void map_icon_add(uint32_t owner, int32_t kind, bool priority) {
  if (owner == OBJECT_HANDLE_NONE || kind < 0 || kind >= MAP_ICON_KINDS) {
    msg_set("map icon: kind %d for 0x%08x refused (kinds 0..%d)", kind, owner, MAP_ICON_KINDS - 1);
    return;
  }
  const int here = priority ? g_priority.find(owner) : g_main.find(owner);
  // An owner already on the wanted list only changes kind; it keeps its place, and this works on a
  // full list too.
  if (here >= 0) {
    (priority ? g_priority.icons[here] : g_main.icons[here]).kind = kind;
    return;
  }
  if (priority ? g_priority.full() : g_main.full()) {
    msg_set("map icon: the %s list of %d icons is full", priority ? "priority" : "main",
            priority ? MAP_PRIORITY_ICONS_MAX : MAP_ICONS_MAX);
    return;
  }
  // Must come after the room check: an owner moving over from the other list would otherwise lose
  // its icon when the wanted list is full.
  map_icon_remove(owner);
  if (priority)
    g_priority.append(owner, kind);
  else
    g_main.append(owner, kind);
}

void map_icon_remove(uint32_t owner) {
  g_main.remove(owner);
  g_priority.remove(owner);
}

bool map_icon_find(uint32_t owner) { return owner != OBJECT_HANDLE_NONE && g_main.find(owner) >= 0; }
bool map_icon_find_priority(uint32_t owner) { return owner != OBJECT_HANDLE_NONE && g_priority.find(owner) >= 0; }

int32_t map_icon_kind(uint32_t owner) {
  if (owner == OBJECT_HANDLE_NONE) return -1;
  if (const int at = g_main.find(owner); at >= 0) return g_main.icons[at].kind;
  if (const int at = g_priority.find(owner); at >= 0) return g_priority.icons[at].kind;
  return -1;
}

int map_icon_count(bool priority) { return priority ? g_priority.count : g_main.count; }

bool fow_visible_set_add(object_handle object) {
  if (object == OBJECT_HANDLE_NONE || g_fow_visible.contains(object)) return false;
  return g_fow_visible.insert(object) != g_fow_visible.NONE;
}

void fow_visible_set_remove(object_handle object) { g_fow_visible.remove(object); }

bool fow_visible_set_contains(object_handle object) { return g_fow_visible.contains(object); }

int fow_visible_set_count() { return static_cast<int>(g_fow_visible.count()); }

// The minimap's radii and mode flag are not part of this and keep their values.
void map_icons_clear() {
  g_main = {};
  g_priority = {};
  g_fow_visible.clear();
}

void minimap_radii_set(float near_radius, float far_radius) {
  g_minimap.radii[0] = near_radius;
  g_minimap.radii[1] = far_radius;
}

void minimap_mode_set(bool far_view) { g_minimap.far_view = far_view; }

float minimap_view_radius() { return g_minimap.radii[g_minimap.far_view ? 1 : 0]; }
