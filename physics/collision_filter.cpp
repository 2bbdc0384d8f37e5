/*
 * Decides which physics bodies, child shapes and rays may meet. A filter info carries a group and
 * a layer: two sides of the same non-zero group never meet, otherwise a symmetric bit matrix over
 * the layers decides. The game filter then refuses pairs in which one side ignores the other's
 * owner, and asks the cast callback while one is set. The pair tests read the matrix of the filter
 * set with physkit_game_filter_set, so a filter has to be set there before its own matrix counts.
 * The constraint filter wraps another filter and first refuses bodies that a constraint joins. The
 * last functions build and edit list shapes whose children have infos of their own.
 */
#include "physics/collision_filter.h"

#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_constraint.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

// The array has a fixed size, so raising the count without adding an entry here still compiles and
// leaves a trailing info of 0.
const collision_filter_info COLLISION_FILTER_PREDEFINED[COLLISION_INFO_PREDEFINED_COUNT] = {
    COLLISION_INFO_ZONE,
    COLLISION_INFO_LIMB_PROBE,
    COLLISION_INFO_HUMAN,
    COLLISION_INFO_LINE_OF_SIGHT,
    COLLISION_INFO_TURRET,
    COLLISION_INFO_VEHICLE,
    COLLISION_INFO_LAYER_12,
    COLLISION_INFO_LAYER_14,
    COLLISION_INFO_LAYER_15,
    COLLISION_INFO_RAGDOLL_BONE,
    COLLISION_INFO_ITEM,
    COLLISION_INFO_HELD_ITEM,
    COLLISION_INFO_LAYER_59,
    COLLISION_INFO_HUMAN_49,
    COLLISION_INFO_PROJECTILE,
    COLLISION_INFO_PROJECTILE_17,
    COLLISION_INFO_HUMAN_18,
    COLLISION_INFO_OVERLAP_QUERY,
    COLLISION_INFO_CAMERA_NAVIGATION,
    COLLISION_INFO_REPLICATION_CAST,
    COLLISION_INFO_REGISTRY_FIXED,
    COLLISION_INFO_REGISTRY_FIXED_FLAGGED,
    COLLISION_INFO_DEFAULT_BODY,
    COLLISION_INFO_HUMAN_50,
    COLLISION_INFO_DESTRUCTION_39,
    COLLISION_INFO_DESTRUCTION_40,
    COLLISION_INFO_DESTRUCTION_41,
    COLLISION_INFO_DESTRUCTION_42,
    COLLISION_INFO_DESTRUCTION_43,
    COLLISION_INFO_DESTRUCTION_44,
    COLLISION_INFO_DESTRUCTION_45,
    COLLISION_INFO_DESTROYABLE_BUILDING,
    COLLISION_INFO_SIGHT_RAY,
    COLLISION_INFO_TERRAIN_HEIGHT_RAY,
    COLLISION_INFO_GROUND_PROBE,
    COLLISION_INFO_VEHICLE_ENTRY_29,
    COLLISION_INFO_LAYER_36,
    COLLISION_INFO_LAYER_31,
    COLLISION_INFO_AUTOMOBILE_32,
    COLLISION_INFO_LAYER_34,
    COLLISION_INFO_VEHICLE_ENTRY_35,
    COLLISION_INFO_LAYER_30,
    COLLISION_INFO_CHARACTER_PROXY,
    COLLISION_INFO_RAGDOLL_37,
    COLLISION_INFO_WEAPON_CAST,
    COLLISION_INFO_LAYER_38,
    COLLISION_INFO_CAMERA,
    COLLISION_INFO_HUMAN_52,
    COLLISION_INFO_GENERAL_MOVER,
    COLLISION_INFO_BUILDING_MOVER,
    COLLISION_INFO_FALL_THROUGH,
    COLLISION_INFO_AUTOMOBILE,
    COLLISION_INFO_EFFECT,
    COLLISION_INFO_ITEM_60,
    COLLISION_INFO_ZONE_OBJECT,
    COLLISION_INFO_GENERAL_MOVER_62,
};

// Shared by every test that runs while it is set, not tied to one cast. Whoever sets a callback or
// exclusion flags has to clear them afterwards, or later tests are filtered by them too.
physics_cast_filter_state g_physics_cast_filter;

namespace {

// The layer matrix after world set-up, layers 0..63: each row either lists the layers it does
// not collide with ('-'), or the only ones it does ('='). Layers 64..127 collide with each other
// and with every layer of an exception row.
struct matrix_row {
  // '-' starts from everything and removes the listed layers; '=' removes everything that is not
  // listed, including layers 64..127.
  char kind;
  // Text for for_each_listed: layer numbers and inclusive ranges, parted by commas. An empty text
  // in a '-' row removes nothing.
  const char* layers;
};

// The row's index is its layer. For example layer 23 is "= 0,31" and layer 31 is "= 0,23", so the
// two meet each other and layer 0 and nothing else. A change to one row needs the matching change
// in the other layer's row, since a pair survives only if neither row removes it.
constexpr matrix_row MATRIX_ROWS[64] = {
    {'-', ""},
    {'-', "10,14,17,18,21-24,27-32,34,37,44-46,48,49,51,54,55,57-59,61,63"},
    {'-', "8,11,17-24,31-34,36,37,45-47,49,55,56,59,61"},
    {'-', "4,10,13,14,17,18,21-24,27-29,31,32,34,37,44,48,49,51,54,55,58-61,63"},
    {'-', "3,5-7,10,14,16,17,20-25,27-38,40-52,54,55,58,59,61,63"},
    {'-', "4,10,14,17-19,21-25,27-31,33-35,37,44,45,48,49,51,54,55,57-60,63"},
    {'-', "4,10,14,17,18,21-25,27-35,37,45,48-51,54,55,57-60,63"},
    {'-', "4,10,14,17,18,21-24,27-35,37,45,48,49,51-55,57-60,63"},
    {'-', "2,11,17,18,20-24,27-34,36-49,51,52,54,55,58,59,61,63"},
    {'-', "11,13,17,18,22-24,27,28,30-32,34,37,43-45,49,51,54,55,58-60,63"},
    {'-', "1,3-7,11,16-18,22-32,34,35,37,38,43-45,48-52,54,55,58-60,63"},
    {'-', "2,8-15,17-24,27,28,30-34,36,37,39-47,49,51,53-63"},
    {'-', "11,13,14,17,18,22-24,27,28,30-32,34,37,43-45,49,51,54,55,58-60,63"},
    {'-', "3,9,11,12,14,15,17,18,22-24,27,28,30-32,34,37,42-45,49,51,54,55,58-60,63"},
    {'=', "0,2,8-10,14,15,39,56,61,62"},
    {'-', "11,13,17,18,22-24,27,28,30-32,34,37,43-45,49,51,54,55,58-61,63"},
    {'-', "4,10,14,16,20-24,27-35,45,46,48,49,51,54,55,57-61,63"},
    {'=', "0,16,19,25,56,62"},
    {'=', "0,4,16,25,43,56,60,62"},
    {'-', "2,5,11,14,18,21-25,27-32,34,35,45,46,48,49,54-58,61,63"},
    {'-', "2,4,8,11,14,16-18,21-25,27-32,34,35,37,45,46,48,49,51,54-61,63"},
    {'=', "0,9,10,12,13,15,53,62"},
    {'=', "0,56"},
    {'=', "0,31"},
    {'=', "0,34"},
    {'-', "4-6,10,14,19-24,27-32,34,45,46,48,54-61,63"},
    {'-', "10,14,17,18,21-24,27-32,34,37,44-46,48,49,51,54-59,61,63"},
    {'=', "0,2"},
    {'=', "0,2,39"},
    {'=', "0,2,9,11-13,15,33,39-44,53"},
    {'=', "0,2,3,36"},
    {'=', "0,23"},
    {'=', "0,5"},
    {'-', "2,4-8,11,14,16-18,21-24,27,28,30-32,34,37,44,45,48,49,51,54,56-61,63"},
    {'=', "0,24"},
    {'-', "4-7,10,14,16-24,27-32,34,37,43-46,48,49,51,54-60,63"},
    {'-', "2,4,8,11,14,17,18,21-24,27-29,31,32,34,37,44-46,48,49,51,54-61,63"},
    {'=', "0,16,19,25,46,56,61,62"},
    {'-', "4,8,10,14,17,18,21-24,27-32,34,37,44-46,48,49,51,54,55,58-61,63"},
    {'-', "8,11,17,18,21-24,27,30-32,34,37,44,46-50,54-56,59,61"},
    {'-', "4,8,11,14,17,18,21-24,27,28,30-32,34,37,44,47-49,51,54,58-61,63"},
    {'-', "4,8,11,14,17,18,21-24,27,28,30-32,34,37,44,47-49,51,54,55,58-61,63"},
    {'-', "4,8,11,13,14,17,18,21-24,27,28,30-32,34,37,44,46-49,51,54,55,58-61,63"},
    {'-', "4,8-15,17,21-24,27,28,30-32,34,35,37,44,46,48,49,51,53-55,57-61,63"},
    {'=', "0,2,6,7,16,19,20,25,29,45,50,52,56,62"},
    {'=', "0,3,39-44"},
    {'=', "0,3,5-7,9,10,12,13,15,33,37,40,41,50,52,53"},
    {'-', "2,4,8,11,14,17,18,21-24,27-32,34,37,39-42,44-46,48,49,51,54-56,58-61,63"},
    {'=', "0,2,9,11-13,15,53"},
    {'=', "0,25,62"},
    {'-', "4,6,10,14,17,18,21-24,27-32,34,37,39,45,48-52,54,55,57-60,63"},
    {'=', "0,2,19,25,39,56,61,62"},
    {'-', "4,7,8,10,14,17,18,21-24,27-32,34,37,45,48-52,54-60,63"},
    {'-', "7,11,14,17,18,22-24,27,28,30-32,34,37,43-45,49,51,54,55,58-60,63"},
    {'=', "0,2"},
    {'=', "0,33,40"},
    {'=', "0,1,3-10,12-18,22,37,38,40-44,50,51,53,58,60"},
    {'=', "0,2-4,8-10,12,13,15,38-42,47,53,60"},
    {'=', "0,2,39,56,62"},
    {'=', "0,19"},
    {'-', "3,5-7,9-17,20-25,27-38,40-55,58,59,61,63"},
    {'=', "0,5-7,9,10,12-14,35,37,50-53,63"},
    {'-', "11,22-24,27-32,34,45,46,48,54-57,59,61"},
    {'=', "0,2,39,61,62"},
};

// Calls fn(layer) for each layer of a list such as "4,10-12".
template <class Fn>
void for_each_listed(const char* list, Fn fn) {
  // Reads "4,10-12" as 4, then 10, 11 and 12. The text must keep to digits, commas and hyphens:
  // strtol does not advance over anything else, and the loop would then never reach the end.
  const char* p = list;
  while (*p) {
    char* end = nullptr;
    long first = strtol(p, &end, 10);
    long last = first;
    p = end;
    if (*p == '-') {
      // Starts one past the hyphen, as strtol would otherwise take it for a minus sign and give
      // -12 for "10-12".
      last = strtol(p + 1, &end, 10);
      p = end;
    }
    for (long layer = first; layer <= last; ++layer) fn(uint32_t(layer));
    if (*p == ',') ++p;
  }
}

// Not owned here; null until a filter is set. The free functions below work on this one.
physkit_game_filter* g_game_filter = nullptr;

// A child info of 0 means the child has none of its own and takes that of the whole collidable;
// any other value replaces the collidable's group and layer together.
collision_filter_info side_info(const kit_collidable& c, uint32_t child_info) {
  return child_info != 0 ? child_info : c.filter_info;
}

// An ignored object takes what it carries with it: a rocket that ignores its shooter passes the
// launcher in the shooter's hands, which it leaves from inside.
bool is_or_carried_by(const object* o, object_handle ignored) {
  // Looks one parent up only: something carried by a carried object is not matched. Callers rule
  // out OBJECT_HANDLE_NONE first, as it would match any object whose parent_handle is none.
  return o->handle == ignored || o->parent_handle == ignored;
}

// physkit_entity_ignores_object read from the filter's records (no id lookups per pair).
bool collidable_ignores(const kit_collidable& w, const kit_collidable& other) {
  // Tests one direction only, whether w ignores the owner of other; collidable_pair asks both ways
  // round.
  uint64_t value = 0;
  if (!kit_collidable_find_property(w, PHYSICS_PROPERTY_IGNORE_OBJECT, &value)) return false;
  object_handle ignored = object_handle(value);
  if (ignored == OBJECT_HANDLE_NONE) return false;
  uint64_t owner = 0;
  if (!kit_collidable_find_property(other, PHYSICS_PROPERTY_OWNER, &owner) || owner == 0) return false;
  // The owner record is a raw pointer that is followed here, so it must not outlast its object on
  // a body that can still be tested.
  return is_or_carried_by(reinterpret_cast<object*>(static_cast<uintptr_t>(owner)), ignored);
}

// The owner is read from the collidable's record: no id look-up for every object a cast passes.
bool ask_cast_callback(const kit_collidable& c, bool* answer) {
  // On false the answer is left untouched. Callers start it at true, so a missing callback or a
  // body without an owner lets the pair through.
  if (!g_physics_cast_filter.callback) return false;
  uint64_t value = 0;
  if (!kit_collidable_find_property(c, PHYSICS_PROPERTY_OWNER, &value) || value == 0) return false;
  object* owner = reinterpret_cast<object*>(static_cast<uintptr_t>(value));
  *answer = g_physics_cast_filter.callback(owner, g_physics_cast_filter.data);
  return true;
}

}  // namespace

// Null both when the entity has no owner record and when the record holds 0, so callers have to
// check before following it.
object* physics_entity_owner(kit_object_id entity) {
  uint64_t value = 0;
  if (!kit_object_find_property(entity, PHYSICS_PROPERTY_OWNER, &value)) return nullptr;
  return reinterpret_cast<object*>(static_cast<uintptr_t>(value));
}

// ---- the game filter ----

physkit_game_filter::physkit_game_filter() { reset_matrix(); }

// Sets every bit, so a new filter lets all layers meet until build_game_matrix or the pair
// operations remove some.
void physkit_game_filter::reset_matrix() { memset(matrix_, 0xff, sizeof matrix_); }

// One bit per ordered pair, row by row. With 128 layers, layers 2 and 10 give bit 2 * 128 + 10 =
// 266, which is bit 2 of byte 33. A layer out of range meets nothing.
bool physkit_game_filter::layers_collide(uint32_t a, uint32_t b) const {
  if (a >= uint32_t(COLLISION_LAYER_COUNT) || b >= uint32_t(COLLISION_LAYER_COUNT)) return false;
  uint32_t bit = a * COLLISION_LAYER_COUNT + b;
  return (matrix_[bit >> 3] >> (bit & 7)) & 1;
}

// Writes both (a, b) and (b, a), because layers_collide reads only the one it is asked for. Every
// change to single pairs goes through here or disable_pair, which keeps the matrix symmetric.
void physkit_game_filter::enable_pair(uint32_t a, uint32_t b) {
  if (a >= uint32_t(COLLISION_LAYER_COUNT) || b >= uint32_t(COLLISION_LAYER_COUNT)) return;
  uint32_t ab = a * COLLISION_LAYER_COUNT + b, ba = b * COLLISION_LAYER_COUNT + a;
  matrix_[ab >> 3] |= uint8_t(1u << (ab & 7));
  matrix_[ba >> 3] |= uint8_t(1u << (ba & 7));
}

void physkit_game_filter::disable_pair(uint32_t a, uint32_t b) {
  if (a >= uint32_t(COLLISION_LAYER_COUNT) || b >= uint32_t(COLLISION_LAYER_COUNT)) return;
  uint32_t ab = a * COLLISION_LAYER_COUNT + b, ba = b * COLLISION_LAYER_COUNT + a;
  matrix_[ab >> 3] &= uint8_t(~(1u << (ab & 7)));
  matrix_[ba >> 3] &= uint8_t(~(1u << (ba & 7)));
}

void physkit_game_filter::disable_layer(uint32_t a) {
  // Starts at 1, so the pair with layer 0 stays as it was: a disabled layer still meets layer 0 if
  // it did before.
  for (uint32_t i = 1; i < uint32_t(COLLISION_LAYER_COUNT); ++i) disable_pair(a, i);
}

// Gives a the pairs that b has at this moment; later changes to b do not follow. The pair of a
// with layer 0 is not touched.
void physkit_game_filter::copy_layer(uint32_t a, uint32_t b) {
  for (uint32_t i = 1; i < uint32_t(COLLISION_LAYER_COUNT); ++i) {
    if (layers_collide(b, i)) {
      enable_pair(a, i);
    } else {
      disable_pair(a, i);
    }
  }
}

void physkit_game_filter::build_game_matrix() {
  // The rows below only ever remove pairs, so the matrix has to start full. This also discards all
  // pair changes made earlier, so those must be made again after a rebuild.
  reset_matrix();
  // Rows 0..63 from the table; the pair operations keep the matrix symmetric, so the rows of
  // 64..127 follow. (The table is symmetric: the tests hold every row against the result.)
  for (uint32_t a = 0; a < 64; ++a) {
    const matrix_row& row = MATRIX_ROWS[a];
    if (row.kind == '=') {
      // Marked first and removed afterwards, since a layer can only be dropped once the whole list
      // is known. The marks are indexed without a check, so the table must hold valid layers.
      uint8_t listed[COLLISION_LAYER_COUNT] = {};
      for_each_listed(row.layers, [&](uint32_t layer) { listed[layer] = 1; });
      // Unlike disable_layer this begins at layer 0, which is why each '=' row lists 0 itself. It
      // also runs past 63 and so cuts the row off from layers 64..127.
      for (uint32_t i = 0; i < uint32_t(COLLISION_LAYER_COUNT); ++i) {
        if (!listed[i]) disable_pair(a, i);
      }
    } else {
      for_each_listed(row.layers, [&](uint32_t layer) { disable_pair(a, layer); });
    }
  }
}

// Groups are handed out in rising order up to 0xffff, then start again at the first dynamic group.
// Nothing records which are still in use, so after the wrap a number can be given out a second
// time.
uint32_t physkit_game_filter::new_group() {
  if (next_group_ >= 0x10000u) next_group_ = COLLISION_FIRST_DYNAMIC_GROUP;
  return next_group_++;
}

bool physkit_game_filter::collidable_pair(const kit_collidable& a, const kit_collidable& b) {
  // The matrix test comes first because it needs only the two infos; the property searches and the
  // callback run just for pairs that pass it.
  if (!collision_pair_enabled(a.filter_info, b.filter_info)) return false;
  if (collidable_ignores(a, b) || collidable_ignores(b, a)) {
    return false;
  }
  bool answer = true;
  // Only b is put to the callback, so while one is set the order of the two arguments matters.
  ask_cast_callback(b, &answer);
  return answer;
}

bool physkit_game_filter::child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t key,
                                                   uint32_t child_info) {
  // The child belongs to b; a is judged by its whole-body info.
  return collision_pair_enabled(a.filter_info, side_info(b, child_info));
}

bool physkit_game_filter::child_pair(const kit_collidable& a, uint32_t key_a, uint32_t info_a, const kit_collidable& b,
                                     uint32_t key_b, uint32_t info_b) {
  return collision_pair_enabled(side_info(a, info_a), side_info(b, info_b));
}

bool physkit_game_filter::ray_against_collidable(uint32_t ray_info, const kit_collidable& c) {
  if (!collision_pair_enabled(ray_info, c.filter_info)) return false;
  // A single shared bit is enough to exclude: flags 6 against a record of 4 refuse the collidable,
  // against a record of 1 they do not. The bits start at 0 for a collidable without the record.
  if (g_physics_cast_filter.exclusion_flags != 0) {
    uint64_t bits = 0;
    kit_collidable_find_property(c, PHYSICS_PROPERTY_RAY_EXCLUSION, &bits);
    if ((bits & g_physics_cast_filter.exclusion_flags) != 0) return false;
  }
  bool answer = true;
  ask_cast_callback(c, &answer);
  return answer;
}

bool physkit_game_filter::ray_against_child(uint32_t ray_info, const kit_collidable& c, uint32_t key,
                                            uint32_t child_info) {
  // The child's info is used as it stands; a 0 is not replaced by the collidable's info as it is
  // in the pair tests.
  return collision_pair_enabled(ray_info, child_info);
}

// ---- the constraint filter ----

bool physkit_constraint_filter::joined(kit_object_id a, kit_object_id b) const {
  // A constraint may have stored its bodies in either order, so both are compared.
  for (int i = 0; i < count_; ++i) {
    if ((joints_[i].a == a && joints_[i].b == b) || (joints_[i].a == b && joints_[i].b == a)) return true;
  }
  return false;
}

bool physkit_constraint_filter::collidable_pair(const kit_collidable& a, const kit_collidable& b) {
  // Joints are checked for whole bodies only. The child and ray tests below go straight to the
  // inner filter and know nothing of them.
  if (count_ > 0 && joined(a.object, b.object)) return false;
  return inner_->collidable_pair(a, b);
}

bool physkit_constraint_filter::child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t key,
                                                         uint32_t child_info) {
  return inner_->child_against_collidable(a, b, key, child_info);
}

bool physkit_constraint_filter::child_pair(const kit_collidable& a, uint32_t key_a, uint32_t info_a,
                                           const kit_collidable& b, uint32_t key_b, uint32_t info_b) {
  return inner_->child_pair(a, key_a, info_a, b, key_b, info_b);
}

bool physkit_constraint_filter::ray_against_collidable(uint32_t ray_info, const kit_collidable& c) {
  return inner_->ray_against_collidable(ray_info, c);
}

bool physkit_constraint_filter::ray_against_child(uint32_t ray_info, const kit_collidable& c, uint32_t key,
                                                  uint32_t child_info) {
  return inner_->ray_against_child(ray_info, c, key, child_info);
}

void physkit_constraint_filter::constraint_added(kit_world* world, uint32_t constraint) {
  kit_object_id a = KIT_NO_OBJECT, b = KIT_NO_OBJECT;
  // A constraint with no second body has no pair to keep apart and takes no entry.
  if (!kit_constraint_bodies(constraint, &a, &b) || b == KIT_NO_OBJECT) return;
  // When the list is full the constraint goes unrecorded and its two bodies keep being judged by
  // the inner filter alone.
  if (count_ >= CAPACITY) {
    msg_set("The constraint filter holds %d joined pairs already", CAPACITY);
    return;
  }
  // Stored per constraint, not per pair: two constraints between the same bodies take two entries,
  // and the pair stays apart until both are removed.
  joints_[count_++] = {constraint, a, b};
}

void physkit_constraint_filter::constraint_removed(kit_world* world, uint32_t constraint) {
  for (int i = 0; i < count_; ++i) {
    if (joints_[i].constraint == constraint) {
      // The last entry fills the gap, which is fine because the order has no meaning. A constraint
      // that was never recorded is not found and changes nothing.
      joints_[i] = joints_[--count_];
      return;
    }
  }
}

// ---- program-wide operations ----

bool collision_pair_enabled(collision_filter_info a, collision_filter_info b) {
  uint32_t group = collision_filter_group(a);
  // Group 0 means no group, so two sides that both have 0 go on to the layer test. An equal
  // non-zero group refuses the pair whatever the matrix says.
  if (group != 0 && group == collision_filter_group(b)) return false;
  uint32_t la = collision_filter_layer(a), lb = collision_filter_layer(b);
  // Without a filter set, any two valid layers meet.
  if (!g_game_filter) return la < uint32_t(COLLISION_LAYER_COUNT) && lb < uint32_t(COLLISION_LAYER_COUNT);
  return g_game_filter->layers_collide(la, lb);
}

// The same rule as collidable_ignores, for callers that hold ids instead of collidables. It too
// asks one direction only.
bool physkit_entity_ignores_object(kit_object_id w, kit_object_id other) {
  uint64_t value = 0;
  if (!kit_object_find_property(w, PHYSICS_PROPERTY_IGNORE_OBJECT, &value)) return false;
  object_handle ignored = object_handle(value);
  if (ignored == OBJECT_HANDLE_NONE) return false;
  object* owner = physics_entity_owner(other);
  return owner && is_or_carried_by(owner, ignored);
}

// Gives out the table row as written, not the matrix as it is now, so pair changes do not show.
// The text belongs to the table and must not be freed; from layer 64 on the outputs are left
// alone.
bool collision_matrix_table_row(uint32_t layer, char* kind, const char** layers) {
  if (layer >= 64) return false;
  *kind = MATRIX_ROWS[layer].kind;
  *layers = MATRIX_ROWS[layer].layers;
  return true;
}

physkit_game_filter* physkit_game_filter_get() { return g_game_filter; }

void physkit_game_filter_set(physkit_game_filter* filter) { g_game_filter = filter; }

// This and the next three do nothing when no filter is set, and report nothing either.
void physkit_game_filter_enable_pair(uint32_t a, uint32_t b) {
  if (g_game_filter) g_game_filter->enable_pair(a, b);
}

void physkit_game_filter_disable_pair(uint32_t a, uint32_t b) {
  if (g_game_filter) g_game_filter->disable_pair(a, b);
}

void physkit_game_filter_disable_layer(uint32_t a) {
  if (g_game_filter) g_game_filter->disable_layer(a);
}

void physkit_game_filter_copy_layer(uint32_t a, uint32_t b) {
  if (g_game_filter) g_game_filter->copy_layer(a, b);
}

uint32_t physkit_game_filter_new_group() {
  if (!g_game_filter) {
    msg_set("No physics world");
    // 0 is the "no group" value, so a caller that goes on with it gets bodies that are judged by
    // layer alone.
    return 0;
  }
  return g_game_filter->new_group();
}

// ---- filter shape collections ----

bool physkit_filter_shape_collection_set_child_infos(kit_shape* collection, int first, int count,
                                                     collision_filter_info info) {
  // The whole range is refused before anything is written: children 2..4 of a list of four give 2
  // + 3 = 5 > 4, and none of them changes.
  if (kit_shape_type(collection) != KIT_SHAPE_LIST || first < 0 || count < 0 ||
      first + count > kit_shape_child_count(collection)) {
    msg_set("No children %d..%d in that collection", first, first + count - 1);
    return false;
  }
  for (int i = first; i < first + count; ++i) {
    // COLLISION_INFO_DEFAULT_BODY doubles as the switch that turns a child off; any other info
    // turns it on again.
    kit_shape_list_set_child_enabled(collection, i, info != COLLISION_INFO_DEFAULT_BODY);
    kit_shape_list_set_child_filter_info(collection, i, info);
  }
  return true;
}

kit_shape* physkit_filter_shape_collection_create(kit_shape* shape, const collision_filter_info* infos) {
  if (!shape) {
    msg_set("A filter shape collection needs a shape");
    return nullptr;
  }
  kit_shape* children[KIT_LIST_CAPACITY];
  int count = 1;
  children[0] = shape;
  // A list is taken apart and its children put directly into the new list, so indices stay those
  // of the source and no list is nested. Any other shape becomes the single child 0.
  if (kit_shape_type(shape) == KIT_SHAPE_LIST) {
    count = kit_shape_child_count(shape);
    if (count > KIT_LIST_CAPACITY) {
      msg_set("A filter shape collection holds at most %d children, not %d", KIT_LIST_CAPACITY, count);
      return nullptr;
    }
    for (int i = 0; i < count; ++i) children[i] = kit_shape_list_child(shape, i);
  }
  kit_shape* collection = kit_shape_create_list(children, nullptr, count);
  if (!collection) {
    msg_set("The kit refused the filter shape collection: %s", kit_last_error());
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    // infos needs one entry per child, in child order. Without it each child gets 0, which
    // side_info reads as "use the body's info".
    physkit_filter_shape_collection_set_child_infos(collection, i, 1, infos ? infos[i] : 0);
  }
  return collection;
}

int physkit_filter_shape_collection_get_child_infos(const kit_shape* collection, int first, int count,
                                                    collision_filter_info* out) {
  int written = 0;
  int children = kit_shape_child_count(collection);
  // Cuts the range at the last child instead of refusing it: with four children, first 2 and count
  // 5 write two infos and return 2. A negative first writes none. out needs room for count entries
  // at most.
  for (int i = first; i >= 0 && i < first + count && i < children; ++i) {
    out[written++] = kit_shape_list_child_filter_info(collection, i);
  }
  return written;
}

kit_shape* physkit_shape_get_list(kit_object_id body) {
  kit_shape* shape = kit_body_shape(body);
  int type = kit_shape_type(shape);
  if (type == KIT_SHAPE_LIST) return shape;
  // The shape inside the tree is returned without a check of its type;
  // physkit_filter_shape_collection_set_child_infos makes that check itself.
  if (type == KIT_SHAPE_BV_TREE) return kit_shape_wrapped(shape);
  return nullptr;
}
