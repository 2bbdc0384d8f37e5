#include "effects/effect_records.h"

namespace {

constexpr int RADIUS_ROWS = 256;
constexpr int MATERIAL_EFFECTS = 256;

struct material_effect_record {
  const void* instance = nullptr;
  int32_t row = -1;
  bool alive = false;
  uint16_t serial = 0;
};

effect_record g_effects[EFFECT_RECORD_CAPACITY];
material_effect_record g_material_effects[MATERIAL_EFFECTS];
float g_radii[RADIUS_ROWS] = {};
int8_t g_categories[RADIUS_ROWS] = {};  // category + 1, 0 unset
uint16_t g_serial = 1;

int32_t make_handle(int index, uint16_t serial) { return (static_cast<int32_t>(serial) << 16) | index; }

}  // namespace

int32_t effect_create_by_index(int row, const vector3& position, const matrix33& orientation, object_handle owner,
                               float strength, bool looping) {
  if (row < 0) return -1;
  for (int i = 0; i < EFFECT_RECORD_CAPACITY; ++i) {
    effect_record& e = g_effects[i];
    if (e.alive) continue;
    e = effect_record{};
    e.row = row;
    e.position = position;
    e.orientation = orientation;
    e.owner = owner;
    e.strength = strength;
    e.looping = looping;
    e.alive = true;
    e.serial = static_cast<uint16_t>(g_serial++ & 0x7fff);
    return make_handle(i, e.serial);
  }
  return -1;
}

effect_record* effect_record_from_handle(int32_t handle) {
  if (handle < 0) return nullptr;
  const int index = handle & 0xffff;
  if (index >= EFFECT_RECORD_CAPACITY) return nullptr;
  effect_record& e = g_effects[index];
  return e.alive && e.serial == static_cast<uint16_t>(handle >> 16) ? &e : nullptr;
}

bool effect_alive(int32_t handle) { return effect_record_from_handle(handle) != nullptr; }

bool effect_position(int32_t handle, vector3* out) {
  const effect_record* e = effect_record_from_handle(handle);
  if (e) *out = e->position;
  return e != nullptr;
}

void effect_stop(int32_t handle, int level) {
  (void)level;
  if (effect_record* e = effect_record_from_handle(handle)) e->alive = false;
}

void effect_set_param(int32_t handle, int index, float value) {
  effect_record* e = effect_record_from_handle(handle);
  if (e && index >= 0 && index < EFFECT_RECORD_PARAMS) e->params[index] = value;
}

void effect_set_tint(int32_t handle, const float rgba[4]) {
  effect_record* e = effect_record_from_handle(handle);
  if (!e || !rgba) return;
  for (int i = 0; i < 4; ++i) e->tint[i] = rgba[i];
  e->tinted = true;
}

void effect_set_transform(int32_t handle, const vector3& position, const matrix33& orientation) {
  if (effect_record* e = effect_record_from_handle(handle)) {
    e->position = position;
    e->orientation = orientation;
  }
}

float effect_template_radius(int row) {
  if (row < 0 || row >= RADIUS_ROWS || g_radii[row] <= 0.0f) return 1.0f;
  return g_radii[row];
}

float effect_radius(int32_t handle) {
  const effect_record* e = effect_record_from_handle(handle);
  return e ? effect_template_radius(e->row) : 0.0f;
}

int effect_live_count() {
  int count = 0;
  for (const effect_record& e : g_effects) count += e.alive;
  return count;
}

void effect_records_clear() {
  for (effect_record& e : g_effects) e.alive = false;
  for (material_effect_record& m : g_material_effects) m.alive = false;
}

void effect_radius_stand_in(int row, float radius) {
  if (row >= 0 && row < RADIUS_ROWS) g_radii[row] = radius;
}

int effect_category(int row) {
  if (row < 0 || row >= RADIUS_ROWS || g_categories[row] == 0) return 1;
  return g_categories[row] - 1;
}

void effect_category_stand_in(int row, int category) {
  if (row >= 0 && row < RADIUS_ROWS && category >= 0 && category < 4)
    g_categories[row] = static_cast<int8_t>(category + 1);
}

int32_t material_effect_add(const void* instance, int row, int32_t duration_ms, uint32_t flags) {
  (void)duration_ms;
  (void)flags;
  if (row < 0) return -1;
  for (int i = 0; i < MATERIAL_EFFECTS; ++i) {
    material_effect_record& m = g_material_effects[i];
    if (m.alive) continue;
    m.instance = instance;
    m.row = row;
    m.alive = true;
    m.serial = static_cast<uint16_t>(g_serial++ & 0x7fff);
    return make_handle(i, m.serial);
  }
  return -1;
}

void material_effect_remove(int32_t handle) {
  if (handle < 0 || (handle & 0xffff) >= MATERIAL_EFFECTS) return;
  material_effect_record& m = g_material_effects[handle & 0xffff];
  if (m.alive && m.serial == static_cast<uint16_t>(handle >> 16)) m.alive = false;
}

int material_effect_live_count() {
  int count = 0;
  for (const material_effect_record& m : g_material_effects) count += m.alive;
  return count;
}

const void* instance_material_override_find(const void* instance) {
  (void)instance;
  return nullptr;
}
