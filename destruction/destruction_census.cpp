/*
 * Works out where the pieces of broken buildings went by comparing two views: the piece states a
 * family of movers shares, and the movers alive in the world. The mover list is walked for
 * families; each new key is gathered into a temporary family, counted from both sides and written
 * out only if something broke. A result can be kept in a static array, so the exit lines can print
 * it without touching the world. Keeping replaces the previous result, and clearing drops it.
 */
#include "destruction/destruction_census.h"

#include <cstdio>
#include <cstring>

#include "base/geometry.h"
#include "base/text.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/general_mover.h"
#include "destruction/zvk_mover.h"
#include "world/world.h"

namespace {

constexpr int FAMILY_MEMBERS = 64;  // building movers of one family looked at; more are unaccounted

building_census g_kept[CENSUS_CAPACITY];
int g_kept_count = 0;

// Checks that the shape, its state and its base exist, so the rest of the census can dereference
// them freely.
zvk_mover* as_building(object* o) {
  if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) return nullptr;
  auto* m = static_cast<zvk_mover*>(o);
  return m->shape && m->shape->state && m->shape->base ? m : nullptr;
}

// The key matters because piece indices repeat between buildings: piece 3 of another family must
// not pass for this one's.
general_mover* as_piece_mover(object* o, uint32_t key) {
  if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "general_mover") != 0) return nullptr;
  auto* g = static_cast<general_mover*>(o);
  return g->is_debris() && g->piece >= 0 && g->piece_shape_key == key ? g : nullptr;
}

// The live building movers of one family: the placed building (if alive) and its parts.
struct family {
  uint32_t key = 0;
  zvk_mover* members[FAMILY_MEMBERS] = {};
  int count = 0;
  int overflow = 0;
  zvk_mover* building = nullptr;
};

void family_gather(const world* w, uint32_t key, family* f) {
  f->key = key;
  const world_object_list& list = w->type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    zvk_mover* m = as_building(w->objects[list.items[i]]);
    if (!m || m->shape->key != key) continue;
    // Members past the limit are only counted; each later adds one to the unaccounted total, so a
    // truncated family cannot look complete.
    if (f->count == FAMILY_MEMBERS) {
      ++f->overflow;
      continue;
    }
    f->members[f->count++] = m;
    if (!(m->mover_flags & MOVER_DEBRIS)) f->building = m;
  }
}

// The owner pointer from a piece state is compared with the live members before it is used, so a
// stale one just finds no owner.
zvk_mover* family_owner(const family& f, const zvk_destroyable_shape* shape, uint32_t piece) {
  for (int i = 0; i < f.count; ++i)
    if (f.members[i]->shape == shape && destroyable_shape_owns(shape, piece)) return f.members[i];
  return nullptr;
}

// A piece the placed building still holds: counted, and its world box raises the standing top.
void note_standing(const zvk_mover* building, uint32_t piece, building_census* c) {
  const destroyable_piece& d = building->shape->base->pieces[piece];
  vector3 lo, hi;
  bbox_transform_min_max(lo, hi, d.box_min, d.box_max, building->orientation, building->position);
  // The first piece sets the top whatever its height, so a building wholly below zero does not
  // keep the initial 0.
  c->standing_top = c->intact++ == 0 || hi.y > c->standing_top ? hi.y : c->standing_top;
}

uint32_t difference(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

void census_of(const world* w, const family& f, building_census* c) {
  // Needs at least one member. With the placed building gone, a broken-off part supplies the
  // shared state and the name.
  const zvk_mover* any = f.building ? f.building : f.members[0];
  const destroyable_state* state = any->shape->state;
  *c = building_census{};
  c->key = f.key;
  c->pieces = any->shape->base->piece_count;
  c->building_alive = f.building != nullptr;
  const char* instance = chunk_instance_name(any->chunk, any->object_key);
  str_snprintf(c->name, sizeof c->name, "%s", instance ? instance : any->chunk_name);
  for (uint32_t piece = 0; piece < c->pieces; ++piece) {
    const destroyable_piece_state& p = state->pieces[piece];
    if (p.flags & PIECE_STATE_OWNER_SHAPE) {
      const zvk_mover* owner = family_owner(f, p.owner_shape, piece);
      if (!owner)
        ++c->unaccounted;
      else if (owner == f.building)
        note_standing(f.building, piece, c);
      else
        ++c->in_parts;
    } else if (p.flags & PIECE_STATE_OWNER_HANDLE) {
      const general_mover* g = as_piece_mover(object_from_handle(w, p.owner_handle), f.key);
      if (g && static_cast<uint32_t>(g->piece) == piece)
        ++c->on_movers;
      else
        ++c->unaccounted;
    } else {
      ++c->removed;
    }
  }
  // The objects' side: what the family's shapes hold and the general movers that carry its pieces.
  uint32_t held = 0, carriers = 0;
  for (int i = 0; i < f.count; ++i) {
    held += f.members[i]->shape->owned_count;
    if (f.members[i] != f.building) ++c->parts;
  }
  const world_object_list& list = w->type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) carriers += as_piece_mover(w->objects[list.items[i]], f.key) != nullptr;
  // Catches claims the piece loop cannot see. If two movers carry piece 7 while its state names
  // one of them, on_movers is 1 and carriers is 2, so 1 is added.
  c->unaccounted += difference(held, c->intact + c->in_parts) + difference(carriers, c->on_movers);
  c->unaccounted += static_cast<uint32_t>(f.overflow);
}

bool family_listed(const building_census* out, int count, uint32_t key) {
  for (int i = 0; i < count; ++i)
    if (out[i].key == key) return true;
  return false;
}

}  // namespace

int destruction_census_take(world* w, building_census* out, int capacity) {
  if (!w || !out) return 0;
  int count = 0;
  const world_object_list& list = w->type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count && count < capacity; ++i) {
    const zvk_mover* m = as_building(w->objects[list.items[i]]);
    // Checking the written entries is enough: a family skipped as unbroken has no parts, so no
    // other mover with its key follows.
    if (!m || family_listed(out, count, m->shape->key)) continue;
    family f;
    family_gather(w, m->shape->key, &f);
    building_census c;
    census_of(w, f, &c);
    if (c.intact == c.pieces && c.parts == 0 && c.unaccounted == 0) continue;  // never broken
    out[count++] = c;
  }
  return count;
}

void destruction_census_keep(world* w) { g_kept_count = destruction_census_take(w, g_kept, CENSUS_CAPACITY); }

const building_census* destruction_census_kept(int* count) {
  if (count) *count = g_kept_count;
  return g_kept;
}

void destruction_census_clear() { g_kept_count = 0; }

void destruction_census_exit_lines() {
  int count = 0;
  const building_census* census = destruction_census_kept(&count);
  for (int i = 0; i < count; ++i) {
    const building_census& c = census[i];
    // Each piece falls in one group, but the unaccounted figure also holds object-side mismatches,
    // so the sum can exceed the piece total.
    printf(
        "zvk: building %s: %u pieces = %u intact + %u in %u parts + %u on piece movers + %u removed; %u unaccounted\n",
        c.name, c.pieces, c.intact, c.in_parts, c.parts, c.on_movers, c.removed, c.unaccounted);
  }
}
