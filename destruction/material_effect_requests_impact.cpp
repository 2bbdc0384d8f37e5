// The impact classification of after-step contacts: which request kind and size a contact between
// two objects gives, from their velocities, masses and materials.

#include "destruction/material_effect_requests.h"
#include "destruction/object_mover.h"
#include "physics/contact_record.h"
#include "world/materials.h"

namespace {

// Squared, so an object counts as still below a speed of 0.1.
constexpr float STILL_SPEED_SQUARED = 0.01f;
// Set on a mover once an impact request for it was accepted; until then its slides and scrapes are
// reported as impacts.
constexpr uint32_t MOVER_HAD_IMPACT = 0x2000;
constexpr float SOFT_IMPACT_LIMIT = 1.0f;
constexpr float SOFT_IMPACT_SCALE = 20.0f;
constexpr float VOLUME_DIVISOR = 100.0f;

bool is_mover(const object* o) { return o->type == OBJECT_TYPE_MOVER; }

uint8_t material_at(object* o, uint32_t key, uint32_t body) { return o->get_hit_material(key, -1, body); }

// The material of the object's piece at a point (a vehicle's part by its shape key, a building's
// piece by its index), else of its body.
uint8_t material_at_point(object* o, const vector3& point) {
  const int piece = o->find_piece(point, 0);
  return o->get_hit_material(piece >= 0 ? static_cast<uint32_t>(piece) : 0xffffffffu, piece, BODY_NONE);
}

// A general mover fading out of the world plays nothing.
bool suppresses(const object* o) {
  // The type and subtype tests must come first, as the cast relies on them.
  return is_mover(o) && o->subtype == 0 &&
         (static_cast<const object_mover*>(o)->mover_flags & (MOVER_FADING_OUT | MOVER_FADED_OUT));
}

}  // namespace

bool contact_impact_effect(const contact_record& contact) {
  object* a = contact.first;
  object* b = contact.second;
  if (!a || !b || a->is_being_destroyed() || b->is_being_destroyed() || contact.point_count <= 0) return false;
  const contact_point& p = contact.points[0];
  const bool a_still = vector3_length_squared(p.first_velocity) < STILL_SPEED_SQUARED;
  const bool b_still = vector3_length_squared(p.second_velocity) < STILL_SPEED_SQUARED;
  if (a_still && b_still) return false;
  const float s2 = p.separating_speed * p.separating_speed;
  int kind = MATERIAL_EFFECT_IMPACT;
  float value = s2;
  // When both move, the first object stands in as the moving one and becomes the request's object.
  object* moving = a_still ? b : a;
  if (a_still || b_still) {
    if (is_mover(moving)) {
      const vector3 v = a_still ? p.second_velocity : p.first_velocity;
      const float w = vector3_length_squared(v);
      // Taking the squared speed along the normal from the squared relative speed leaves the part
      // along the surface. Against an object at rest, (3, -1, 0) on a level floor gives s2 = 1, w
      // = 10 and c = 9, a slide of value 9; a straight drop at 4 gives s2 = w = 16 and stays an
      // impact.
      const float c = vector3_length_squared(p.relative_velocity) - s2;
      if (s2 < w) {
        kind = MATERIAL_EFFECT_SLIDE;
        value = c;
      } else if (c > s2) {
        kind = MATERIAL_EFFECT_SCRAPE;
        value = c;
      }
      // Tested before the mass comes in, so speed alone decides: 0.5 becomes a soft impact of 10.
      if (value < SOFT_IMPACT_LIMIT) {
        value *= SOFT_IMPACT_SCALE;
        kind = MATERIAL_EFFECT_SOFT_IMPACT;
      }
      const bool had_impact = static_cast<object_mover*>(moving)->mover_flags & MOVER_HAD_IMPACT;
      // Only the kind changes here; the value stays the one measured along the surface.
      if (!had_impact && (kind == MATERIAL_EFFECT_SLIDE || kind == MATERIAL_EFFECT_SCRAPE))
        kind = MATERIAL_EFFECT_IMPACT;
    }
    value *= moving->get_mass();
  } else {
    const float ma = a->get_mass();
    const float mb = b->get_mass();
    if (ma + mb <= 0.0f) return false;
    // Speeds are taken relative to the common centre of mass, so motion the two share counts for
    // nothing. With masses 2 and 2 and speeds 3 and -1 along the normal, the centre moves at 1 and
    // the value is 8 + 8 = 16.
    const vector3 centre = (p.first_velocity * ma + p.second_velocity * mb) * (1.0f / (ma + mb));
    const float da = vector3_dot(p.first_velocity - centre, p.normal);
    const float db = vector3_dot(p.second_velocity - centre, p.normal);
    value = ma * da * da + mb * db * db;
  }
  const uint8_t material_a = material_at(a, p.first_key, p.first_body);
  const uint8_t material_b = material_at(b, p.second_key, p.second_body);
  const int size_a = material_size_class(material_a, kind, value);
  const int size_b = material_size_class(material_b, kind, value);
  int size = size_a > size_b ? size_a : size_b;
  // When neither material reaches a threshold, a mover's own threshold can still let the contact
  // through as size class 0.
  if (size < 0) size = material_effect_mover_threshold(a, b, value);
  if (size < 0 || suppresses(a) || suppresses(b)) return false;
  material_effect_params params;
  params.kind = kind;
  params.material_id = size_a >= size_b ? material_a : material_b;
  params.size_class = size;
  params.object = moving->handle;
  params.position = p.position;
  // Values from 100 up give full scale; 16 gives 0.16.
  const float volume = value / VOLUME_DIVISOR;
  params.strength_scale = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
  if (!material_effect_request_add(params)) return false;
  // Waits for the request to be accepted, so an impact that was culled or merged away doesn't open
  // the way to slides.
  if (kind == MATERIAL_EFFECT_IMPACT && is_mover(moving))
    static_cast<object_mover*>(moving)->mover_flags |= MOVER_HAD_IMPACT;
  return true;
}

bool material_effect_contact_event(int kind, object* a, object* b, int size_class, const vector3& position,
                                   bool forced) {
  if (!a || a->is_being_destroyed()) return false;
  const uint8_t material_a = material_at_point(a, position);
  // Without a usable second object effect_id stays -1, which leaves the choice to the request: a's
  // own table, then a's material.
  const uint8_t material_b = b && !b->is_being_destroyed() ? material_at_point(b, position) : MATERIAL_NONE;
  material_effect_params params;
  params.kind = kind;
  params.material_id = material_a;
  if (material_b != MATERIAL_NONE) {
    // The pair's effect is listed by either material with the other as its row.
    params.effect_id = material_effect_of(material_a, kind, size_class, material_effect_index(material_b));
    if (params.effect_id < 0) {
      params.effect_id = material_effect_of(material_b, kind, size_class, material_effect_index(material_a));
      // The tint is taken from material_id when the effect starts, so it has to name the material
      // that listed the effect.
      if (params.effect_id >= 0) params.material_id = material_b;
    }
  }
  params.size_class = size_class;
  params.object = a->handle;
  params.position = position;
  params.forced = forced;
  return material_effect_request_add(params);
}
