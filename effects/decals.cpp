/*
 * Turns bullet hits, blood splatters and explosions into decals. Each path picks a row of the
 * decal table, fills a decal_request from it, adjusts size and orientation and hands it to
 * decal_place_on_object, which chooses the renderer route by the kind of object; a handle of -1
 * means no decal. The tweaks, hooks, blood settings, glass rows, blast history and player rings
 * are file-wide state. Blood needs its table loaded first, and glass_decals_init must have looked
 * up the crack rows before glass can show cracks.
 */
#include "effects/decals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/table_check.h"
#include "app/tweak.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_counts.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/zone_decals.h"
#include "physics/blast_contacts.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "render/assets/decal_library.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "weapons/shot_record.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/camera_position.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

decal_tweak_values g_decal_tweaks;

namespace {

constexpr float DECAL_QUANTUM = 256.0f;  // blast boxes are kept in 1/256 m
constexpr float BLAST_RAY_OFFSET = 0.1f;
// A collected point this near the blast's centre (squared metres) names the surface it marked.
constexpr float BLAST_CENTRE_DISTANCE_SQUARED = 0.2f;

// ---- hooks ----

bool decal_not_protected(object*) { return false; }
// Until a hook is installed, objects that are neither a zone nor a zvk_mover get no decal.
int32_t decal_place_nowhere(object*, const decal_request*, int) { return -1; }
float decal_camera_distance(const vector3& point) { return vector3_distance(camera_world_position(), point); }

// Kept apart from the live table so that a reset, or a null member on install, has something to
// fall back on.
const decal_hooks DECAL_DEFAULT_HOOKS = {decal_not_protected, decal_place_nowhere, decal_camera_distance};
decal_hooks g_decal_hooks = DECAL_DEFAULT_HOOKS;

// ---- tweaks ----

const tweak_variable DECAL_TWEAKS[] = {
    tweak_of("Glass_min_radial_decals", &g_decal_tweaks.glass_min_radial_decals),
    tweak_of("Glass_max_radial_decals", &g_decal_tweaks.glass_max_radial_decals),
    tweak_of("Glass_radial_decal_prob", &g_decal_tweaks.glass_radial_decal_prob),
    tweak_of("Blood_splatter_decal_max_dist", &g_decal_tweaks.blood_splatter_decal_max_dist),
    tweak_of("Bullet_hole_decal_max_dist", &g_decal_tweaks.bullet_hole_decal_max_dist),
    tweak_of("Bullet_hole_decal_max_dist_player", &g_decal_tweaks.bullet_hole_decal_max_dist_player),
    tweak_of("Bullet_hole_decal_size_variation", &g_decal_tweaks.bullet_hole_decal_size_variation),
    tweak_of("Blast_decal_min_bbox_dim", &g_decal_tweaks.blast_decal_min_bbox_dim),
    tweak_of("Blast_decal_min_radius", &g_decal_tweaks.blast_decal_min_radius),
    tweak_of("Blast_decal_min_alpha", &g_decal_tweaks.blast_decal_min_alpha),
};

// ---- the blood table ----

blood_decal_settings g_blood;

// The "Decal" children of a list into rows of the decal table.
void blood_list_read(blood_decal_list& list, const xml_node* element) {
  // A null element leaves an empty list, which is no error here: blood_decal_choose then finds no
  // decal for that range. Entries beyond the capacity are ignored, and rows are stored unchecked
  // because the check comes when one is chosen.
  list = blood_decal_list{};
  if (!element) return;
  for (const xml_node* d = xml_find_child(element, "Decal"); d && list.count < BLOOD_DECALS_PER_RANGE;
       d = xml_find_next(element, d, "Decal"))
    list.rows[list.count++] = decal_info_index(xml_get_text(d, ""));
}

// ---- glass ----

struct glass_rows {
  // Stays 255 until glass_decals_init looks the material up; the rows below use -1 for nothing
  // found yet.
  uint8_t material = 255;
  int32_t cracks[3] = {-1, -1, -1};
  int32_t crack_effect = -1;
};
glass_rows g_glass;

// ---- the blast history ----

struct blast_record {
  int32_t box[6] = {};  // min x, y, z, max x, y, z in 1/256 m
  int32_t handle = -1;
  // Grows with each recorded blast, so a larger number is a newer one; a cleared record holds 0.
  uint32_t order = 0;
  bool used = false;
};
blast_record g_blasts[BLAST_DECAL_HISTORY];
uint32_t g_blast_order = 0;

// Rounds down on both sides of zero, where a plain cast would round negative values up: 1.5 m
// gives 384, and -0.001 m gives -1 instead of 0.
int32_t quantise(float v) { return static_cast<int32_t>(std::floor(v * DECAL_QUANTUM)); }

// Shared faces count as inside, so a box covers an identical one: a second blast of the same
// radius at the same place replaces the first record.
bool box_inside(const int32_t* inner, const int32_t* outer) {
  for (int i = 0; i < 3; ++i)
    if (inner[i] < outer[i] || inner[i + 3] > outer[i + 3]) return false;
  return true;
}

// Blasts that left no decal are recorded as well, with handle -1, and have nothing to fade.
void decal_fade(int32_t handle) {
  if (handle != -1) rl_decal_group_fade_out(handle, BLAST_DECAL_FADE_MS);
}

// ---- the players' rings ----

struct player_ring {
  object_handle player = OBJECT_HANDLE_NONE;
  int32_t handles[PLAYER_DECAL_RING] = {};
  // Index of the oldest handle; the next one is written at (first + count) modulo the ring size.
  int first = 0;
  int count = 0;
};
player_ring g_rings[PLAYER_DECAL_PLAYERS];

// Searches for the player's own ring before taking a free one, so a player never gets two. Returns
// null when there is none and `make` is false, or when every ring is taken; rings are given back
// only by player_bullet_decals_clear.
player_ring* ring_of(object_handle player, bool make) {
  for (player_ring& r : g_rings)
    if (r.player == player) return &r;
  if (!make) return nullptr;
  for (player_ring& r : g_rings) {
    if (r.player != OBJECT_HANDLE_NONE) continue;
    r = player_ring{};
    r.player = player;
    return &r;
  }
  return nullptr;
}

// The impact decal row of the material for the bullet group; -1 none.
int32_t impact_decal_row(const destruction_material* material, uint8_t bullet_group) {
  if (!material || !material->effect) return -1;
  // The cast below is unchecked, so this event slot must hold nothing but bullet candidates.
  const base_event_candidate* candidate = material->effect->events[EFFECT_EVENT_BULLET];
  return candidate ? static_cast<const bullet_event_candidate*>(candidate)->decal(bullet_group) : -1;
}

// An orientation facing along the normal (its third row), turned about it by `roll`.
matrix33 decal_orientation(const vector3& normal, float roll) {
  matrix33 m;
  vector3 forward = normal;
  // A zero normal gives no direction to build the axes from, so straight up stands in.
  if (vector3_length_squared(forward) <= 0.0f) forward = {0.0f, 1.0f, 0.0f};
  matrix33_from_direction(m, -forward);
  matrix33_rotate_about_forward(m, roll);
  return m;
}

// A building's piece its shape no longer holds has broken away.
bool piece_broken(object* target, int piece) {
  // Anything but a building mover counts as whole. A building without a shape, or a hit without a
  // valid piece, counts as broken, which keeps the caller from putting a hole on the far side.
  if (target->type != OBJECT_TYPE_MOVER || target->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return false;
  const zvk_destroyable_shape* shape = static_cast<zvk_mover*>(target)->shape;
  return !shape || piece < 0 || !destroyable_shape_owns(shape, static_cast<uint32_t>(piece));
}

// The request placed twice: on the struck face, then projected from the far side of the pane.
void place_both_sides(object* target, decal_request* request, const vector3& normal, float roll, int piece) {
  // The position stays the same for both placements and just the facing flips. The roll is negated
  // because a turn about the reversed normal runs the other way. The request is left with the
  // second orientation.
  request->orientation = decal_orientation(normal, roll);
  decal_place_on_object(target, request, 0.0f, piece, -1, -1);
  request->orientation = decal_orientation(-normal, -roll);
  decal_place_on_object(target, request, 0.0f, piece, -1, -1);
}

// A bullet hole in glass: the hole again on the far side of a pane that still stands, and by
// chance the crack effect and a few cracks around the hole, offset by half their size.
void glass_cracks_place(object* target, const decal_request& hole, const vector3& point, const vector3& normal,
                        float roll, int piece) {
  if (!piece_broken(target, piece)) {
    decal_request back = hole;
    back.orientation = decal_orientation(-normal, -roll);
    decal_place_on_object(target, &back, 0.0f, piece, -1, -1);
  }
  // The probability is a percentage: the roll has 100 outcomes, 0 to 99, so 30 lets 0 to 29
  // through, 0 none and 100 all of them.
  if (random_int_range(0, 99) >= g_decal_tweaks.glass_radial_decal_prob) return;
  if (g_glass.crack_effect >= 0)
    effect_create_by_index(g_glass.crack_effect, point, decal_orientation(normal, roll), false, OBJECT_HANDLE_NONE, -1,
                           OBJECT_HANDLE_NONE, 1.0f, false, 0);
  // Keeps the range in order whatever the tweaks say: a minimum of 3 with a maximum of 1 gives
  // exactly 3 cracks, and a negative minimum counts as 0.
  const int low = std::max(0, g_decal_tweaks.glass_min_radial_decals);
  const int count = random_int_range(low, std::max(low, g_decal_tweaks.glass_max_radial_decals));
  for (int i = 0; i < count; ++i) {
    const int32_t row = g_glass.cracks[random_int_range(0, 2)];
    // A crack row that is not in the table uses up its turn, so fewer cracks than `count` may
    // appear.
    if (!decal_info_get(row)) continue;
    decal_request crack;
    decal_request_init(&crack);
    decal_request_from_info(row, &crack);
    const float angle = random_float_range(0.0f, 2.0f * PI);
    // The same angle moves the crack and rolls it, so it points away from the hole. With a size_y
    // of 0.4 its centre moves 0.2, which leaves one end at the hole.
    crack.position = point + decal_orientation(normal, angle).up * (crack.size_y * 0.5f);
    place_both_sides(target, &crack, normal, angle, piece);
  }
}

// The casts are unchecked and rely on a zvk_mover's render model being a destroyable model
// instance. Without a model, or when creation fails, the result is -1.
int32_t place_on_building(zvk_mover* mover, decal_request* request) {
  auto* model =
      static_cast<rl_renderable_instance*>(static_cast<rl_destroyable_model_instance*>(mover->get_render_model()));
  if (!model) return -1;
  int32_t group = -1;
  return rl_decal_create(request, &group, model) ? group : -1;
}

// A mover or debris piece too small for a blast decal.
bool too_small_for_blast(object* obj) {
  // Other kinds of object are never turned away for their size.
  if (obj->type != OBJECT_TYPE_MOVER && obj->type != OBJECT_TYPE_DEBRIS) return false;
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  const vector3 extent = max - min;
  // The longest side decides, so a plank of 0.1 by 0.1 by 3 counts as 3.
  return std::max({extent.x, extent.y, extent.z}) < g_decal_tweaks.blast_decal_min_bbox_dim;
}

// Where on the point's object the decal lands and the normal it faces: the terrain under the
// point on a zone object; the contact itself on a body without a shape; else a ray from the blast
// (moved off the surface) to just behind the contact into the body's shape, the other way when it
// misses. False when nothing is hit.
bool blast_landing(const blast_contact& point, object* obj, const vector3& centre, vector3* at, vector3* normal) {
  if (obj->type == OBJECT_TYPE_ZONE) {
    float height = 0.0f;
    if (!terrain_height_at(point.position.x, point.position.z, true, &height, normal)) return false;
    *at = {point.position.x, height, point.position.z};
    return true;
  }
  // Without a shape there is nothing to cast a ray against.
  if (!physkit_body_get_shape(point.body)) {
    *at = point.position;
    *normal = point.normal;
    return true;
  }
  // The raised start keeps a blast that lies on the surface from beginning inside it, and the end
  // behind the contact makes the ray cross the surface instead of stopping right on it.
  const vector3 from = centre + point.normal * BLAST_RAY_OFFSET;
  const vector3 to = point.position - point.normal * BLAST_RAY_OFFSET;
  return physics_body_shape_ray(point.body, from, to, at, normal) ||
         physics_body_shape_ray(point.body, to, from, at, normal);
}

// One collected point's blast decal: sized and faded by its distance from the centre, from its
// material's blast decal row. A point near the centre names the surface the blast marked.
int32_t blast_decal_on_point(const blast_contact& point, const vector3& centre, float radius, float roll,
                             const destruction_material** result) {
  object* obj = object_from_handle(point.object);
  if (!obj || too_small_for_blast(obj)) return -1;
  float t = point.t;
  // Rejects small decals before the costlier landing test. A radius of 4 and a t of 0.5 give 2 * 4
  // * (1 - 0.25) = 6; at t = 1 the size is 0.
  if (2.0f * radius * (1.0f - t * t) < g_decal_tweaks.blast_decal_min_radius) return -1;
  const destruction_material* material = material_from_id(point.material);
  // Done before the row is checked, so a surface whose material has no blast decal is still
  // reported. When several contacts are this near, the last one wins.
  if (vector3_distance_squared(point.position, centre) < BLAST_CENTRE_DISTANCE_SQUARED) *result = material;
  const int32_t row = material && material->effect ? material->effect->blast_decal : -1;
  if (!decal_info_get(row)) return -1;
  vector3 at, normal;
  if (!blast_landing(point, obj, centre, &at, &normal)) return -1;
  // The landing on terrain may differ from the contact, so the distance is measured again and the
  // size has to pass the limit a second time.
  if (obj->type == OBJECT_TYPE_ZONE) t = std::fmin(vector3_distance(centre, at) / radius, 1.0f);
  const float size = 2.0f * radius * (1.0f - t * t);
  if (size < g_decal_tweaks.blast_decal_min_radius) return -1;
  decal_request request;
  decal_request_init(&request);
  decal_request_from_info(row, &request);
  request.position = at;
  request.orientation = decal_orientation(normal, roll);
  // Full strength at the centre, falling to the minimum alpha at the edge: with a minimum of 0.2,
  // t = 0.5 gives 1 - 0.25 * 0.8 = 0.8.
  request.tint[3] = 1.0f - t * t * (1.0f - g_decal_tweaks.blast_decal_min_alpha);
  request.size_x = size;
  request.size_y = size;
  return decal_place_on_object(obj, &request, size, static_cast<int>(point.key), -1, -1);
}
}  // namespace

HOOK_TABLE_DEFINE(decal_hooks, g_decal_hooks, DECAL_DEFAULT_HOOKS);

decal_hooks& decal_hooks_get() { return g_decal_hooks; }

// A null member takes the default, not the hook installed before it, so the callers here can use
// each hook without a null check.
void decal_hooks_install(const decal_hooks& hooks) {
  g_decal_hooks.is_protected_character =
      hooks.is_protected_character ? hooks.is_protected_character : DECAL_DEFAULT_HOOKS.is_protected_character;
  g_decal_hooks.place_on_other = hooks.place_on_other ? hooks.place_on_other : DECAL_DEFAULT_HOOKS.place_on_other;
  g_decal_hooks.camera_distance = hooks.camera_distance ? hooks.camera_distance : DECAL_DEFAULT_HOOKS.camera_distance;
}

void decal_hooks_reset() { g_decal_hooks = DECAL_DEFAULT_HOOKS; }

bool blood_decal_table_read(const xml_node* table, const char* label) {
  // Cleared before anything can fail, so a refused table turns blood off instead of leaving the
  // previous one in force.
  g_blood = blood_decal_settings{};
  const xml_node* info = xml_find_child(table, "Blood_decal_info");
  if (!info) {
    msg_set("The blood decal table \"%s\" has no \"Blood_decal_info\" element.", label);
    return false;
  }
  // Filled on the side and copied to g_blood at the end, so a half-read table is never in use.
  blood_decal_settings s;
  const struct {
    float* out;
    const char* name;
  } fields[] = {{&s.close_distance, "Close_distance"},
                {&s.medium_distance, "Medium_distance"},
                {&s.far_distance, "Far_distance"},
                {&s.close_random_size_multiplier, "Close_random_size_multiplier"},
                {&s.medium_random_size_multiplier, "Medium_random_size_multiplier"},
                {&s.far_random_size_multiplier, "Far_random_size_multiplier"},
                {&s.melee_size_multiplier, "Melee_size_multiplier"},
                {&s.melee_distance_multiplier, "Melee_distance_multiplier"},
                {&s.decal_probability, "Decal_probability"},
                {&s.death_size_multiplier, "Death_size_multiplier"}};
  // These numbers are required and the first one that cannot be read refuses the table; the three
  // lists after them may be absent.
  for (const auto& f : fields)
    if (!xtbl_read_float(f.out, info, f.name))
      return table_record_refused("blood decal table", label, "Blood_decal_info", 0, info);
  blood_list_read(s.close_decals, xtbl_find(info, "Close_decals"));
  blood_list_read(s.medium_decals, xtbl_find(info, "Medium_decals"));
  blood_list_read(s.far_decals, xtbl_find(info, "Far_decals"));
  s.loaded = true;
  g_blood = s;
  return true;
}

bool blood_decal_table_load() {
  xml_node* table = xtbl_open(BLOOD_DECAL_FILE);
  if (!table) return false;
  const bool ok = blood_decal_table_read(table, BLOOD_DECAL_FILE);
  // Closed whether or not the read succeeded.
  xtbl_close(table);
  return ok;
}

const blood_decal_settings& blood_decal_settings_get() { return g_blood; }

// This also clears `loaded`, which makes blood_allowed refuse every splatter.
void blood_decal_table_clear() { g_blood = blood_decal_settings{}; }

// Names are resolved once and kept as rows, so the material, decal and effect tables must be
// loaded before this, and it has to run again if their rows change.
void glass_decals_init() {
  g_glass.material = material_id_from_name("Glass");
  g_glass.cracks[0] = decal_info_index("decal_bullet_glass_crack_1");
  g_glass.cracks[1] = decal_info_index("decal_bullet_glass_crack_2");
  g_glass.cracks[2] = decal_info_index("decal_bullet_glass_crack_3");
  g_glass.crack_effect = effect_find_index("des_glass_crack_md");
}

// Every decal of this code goes through here. A zone object is spread over its collected targets,
// a zvk_mover goes to its own render model, and everything else, other mover classes included,
// goes to the place_on_other hook.
int32_t decal_place_on_object(object* obj, decal_request* request, float size, int piece, int sub_index,
                              int32_t previous) {
  (void)sub_index;
  (void)previous;
  if (!obj || !request) return -1;
  // Callers pass 0 to have the size taken from the request; the larger side is used so that an
  // oblong decal is covered in full.
  if (size <= 0.0f) size = std::max(request->size_x, request->size_y);
  if (size <= 0.0f) return -1;
  // Movers can be of other classes, so the class name is compared before the cast to zvk_mover.
  if (obj->type == OBJECT_TYPE_MOVER && std::strcmp(obj->get_class_name(), "zvk_mover") == 0)
    return effect_counts_decal(place_on_building(static_cast<zvk_mover*>(obj), request));
  if (obj->type == OBJECT_TYPE_ZONE) {
    zone_decal_target targets[ZONE_DECAL_TARGETS_MAX];
    // The collection works from the centre, hence half the size.
    const int count = zone_decal_targets_collect(obj, request->position, size * 0.5f, targets, ZONE_DECAL_TARGETS_MAX);
    return effect_counts_decal(zone_decal_targets_apply(targets, count, request, size));
  }
  return effect_counts_decal(g_decal_hooks.place_on_other(obj, request, piece));
}

// Returns the handle of the hole on the struck face alone; the far-side hole and the cracks are
// not reported.
int32_t bullet_decal_place(const shot_record& hit, const vector3& point, const vector3& normal, const weapon_info* info,
                           object* shooter, object* target) {
  if (!target || !info || g_decal_hooks.is_protected_character(target)) return -1;
  // The shooter decides the limit, so the player's own shots can mark surfaces at another distance
  // than those of others.
  const float limit = object_is_player(shooter) ? g_decal_tweaks.bullet_hole_decal_max_dist_player
                                                : g_decal_tweaks.bullet_hole_decal_max_dist;
  if (g_decal_hooks.camera_distance(point) > limit) return -1;
  uint8_t material_id = hit.surface_material;
  // 255 means the shot record names no material, so the target is asked for the one at the struck
  // piece.
  if (material_id == 255) material_id = target->get_hit_material(static_cast<uint32_t>(hit.piece_key), -1, BODY_NONE);
  const int32_t row = impact_decal_row(material_from_id(material_id), info->bullet_group);
  if (row < 0) return -1;
  decal_request request;
  decal_request_init(&request);
  decal_request_from_info(row, &request);
  request.position = point;
  const float roll = random_float_range(0.0f, 2.0f * PI);
  request.orientation = decal_orientation(normal, roll);
  const float v = g_decal_tweaks.bullet_hole_decal_size_variation;
  // One factor for both sides keeps the hole's proportions. With a variation of 0.2 and a weapon
  // scale of 1.5 it lies between 0.8 * 1.5 = 1.2 and 1.2 * 1.5 = 1.8.
  const float scale = random_float_range(1.0f - v, 1.0f + v) * info->bullet_hole_scale;
  request.size_x *= scale;
  request.size_y *= scale;
  const int32_t handle = decal_place_on_object(target, &request, 0.0f, hit.piece_key, -1, -1);
  // Called for every target: the function itself drops failed placements and targets that are not
  // players.
  player_bullet_decal_push(target, handle);
  // Vehicles are left out, so their glass gets the plain hole without a far side or cracks.
  if (material_id == g_glass.material && target->type != OBJECT_TYPE_VEHICLE)
    glass_cracks_place(target, request, point, normal, roll, hit.piece_key);
  return handle;
}

// Starts from the far list and moves to a nearer one if the distance allows. The limits scale with
// `reach`: a close distance of 2 becomes 3 at a reach of 1.5. The request is untouched when the
// result is false.
bool blood_decal_choose(float distance, float reach, bool melee, bool forced, decal_request* request) {
  const blood_decal_settings& b = g_blood;
  const blood_decal_list* list = &b.far_decals;
  float grow = b.far_random_size_multiplier;
  if (distance <= reach * b.close_distance) {
    list = &b.close_decals;
    grow = b.close_random_size_multiplier;
  } else if (distance <= reach * b.medium_distance) {
    list = &b.medium_decals;
    grow = b.medium_random_size_multiplier;
  }
  if (list->count <= 0) return false;
  const int32_t row = list->rows[random_int_range(0, list->count - 1)];
  if (!decal_info_get(row)) return false;
  decal_request_from_info(row, request);
  // The growth is added to the size, not multiplied, and rolled for each side, so splatters vary
  // in shape. A side of 1 that grows by 0.2, with a melee factor of 2 and a death factor of 1.5,
  // ends at 1.2 * 3 = 3.6.
  request->size_x += random_float_range(0.0f, grow);
  request->size_y += random_float_range(0.0f, grow);
  const float scale = (melee ? b.melee_size_multiplier : 1.0f) * (forced ? b.death_size_multiplier : 1.0f);
  request->size_x *= scale;
  request->size_y *= scale;
  return true;
}

namespace {

// The splatter's surface: a ray from the hit point along the direction (humans ignored) within
// `length`; false without one.
bool blood_surface(const vector3& point, const vector3& direction, float length, physics_ray_hit* out) {
  vector3 along = direction;
  // Written as a negation so that a length that is not a number is refused along with zero and
  // negative ones.
  if (!(length > 0.0f) || vector3_normalize_safe_length(along) <= 0.0f) return false;
  physics_ray_request ray;
  ray.from = point;
  ray.to = point + along * length;
  ray.filter_info = SHOT_RAY_INFO;
  // A hit without an object passes the filter; blood_place_on_surface then gives up on it if its
  // handle leads to none.
  ray.filter_callback = [](object* obj, void*) { return !obj || obj->type != OBJECT_TYPE_HUMAN; };
  static physics_hit_list hits;  // main thread only: its storage is kept from splatter to splatter
  if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) return false;
  *out = hits[0];
  return true;
}

// A victim that may take blood here: not protected, and near enough to the camera (the player's
// body always).
bool blood_allowed(const vector3& point, object* victim) {
  // With no table loaded the distances and lists are empty, so nothing past this point runs.
  if (!g_blood.loaded || !victim || g_decal_hooks.is_protected_character(victim)) return false;
  return object_is_player(victim) ||
         g_decal_hooks.camera_distance(point) <= g_decal_tweaks.blood_splatter_decal_max_dist;
}

int32_t blood_place_on_surface(const physics_ray_hit& hit, decal_request* request) {
  object* surface = object_from_handle(hit.object);
  if (!surface) return -1;
  request->position = hit.position;
  request->orientation = decal_orientation(hit.normal, random_float_range(0.0f, 2.0f * PI));
  return decal_place_on_object(surface, request, 0.0f, static_cast<int>(hit.shape_key), -1, -1);
}

}  // namespace

int32_t blood_decal_place(const vector3& point, const vector3& direction, object* victim, bool forced, int hit_kind) {
  const blood_decal_settings& b = g_blood;
  // The cheap refusals come first, so a victim out of range or an unlucky roll costs no ray cast.
  if (!blood_allowed(point, victim)) return -1;
  // A forced splatter skips the roll; otherwise a probability of 0.3 lets about three in ten
  // through.
  if (!forced && random_float_range(0.0f, 1.0f) > b.decal_probability) return -1;
  const bool melee = hit_kind == BLOOD_HIT_MELEE;
  const float reach = melee ? b.melee_distance_multiplier : 1.0f;
  physics_ray_hit hit;
  if (!blood_surface(point, direction, reach * b.far_distance, &hit)) return -1;
  decal_request request;
  decal_request_init(&request);
  if (!blood_decal_choose(hit.fraction * b.far_distance, reach, melee, forced, &request)) return -1;
  return blood_place_on_surface(hit, &request);
}

// Places one given decal under the same victim, distance and ray rules as blood_decal_place, but
// without the probability roll, the random growth or the death scale.
int32_t blood_decal_place_named(const char* decal, const vector3& point, const vector3& direction, object* victim,
                                int hit_kind) {
  const int32_t row = decal ? decal_info_index(decal) : -1;
  // The name is checked first, so a wrong one is reported even when no blood would have been
  // placed.
  if (row < 0 || !decal_info_get(row)) {
    msg_set("no blood decal \"%s\" in the decal table", decal ? decal : "");
    return -1;
  }
  const blood_decal_settings& b = g_blood;
  if (!blood_allowed(point, victim)) return -1;
  const bool melee = hit_kind == BLOOD_HIT_MELEE;
  physics_ray_hit hit;
  if (!blood_surface(point, direction, (melee ? b.melee_distance_multiplier : 1.0f) * b.far_distance, &hit)) return -1;
  decal_request request;
  decal_request_init(&request);
  decal_request_from_info(row, &request);
  if (melee) {
    request.size_x *= b.melee_size_multiplier;
    request.size_y *= b.melee_size_multiplier;
  }
  return blood_place_on_surface(hit, &request);
}

// Marks each surface the blast touches and returns the material nearest its centre, or null when
// no contact was close enough to name one.
const destruction_material* blast_decal_place(const vector3& position, float radius) {
  // With a minimum dimension of 1, a radius under 0.5 places nothing and is not recorded.
  if (g_decal_tweaks.blast_decal_min_bbox_dim * 0.5f > radius) return nullptr;
  static blast_contact points[BLAST_CONTACTS_MAX];  // main thread only
  const int count = physics_blast_contacts(position, radius, points, BLAST_CONTACTS_MAX);
  // One roll for the whole blast, so that its marks on neighbouring surfaces line up.
  const float roll = random_float_range(0.0f, 2.0f * PI);
  const destruction_material* result = nullptr;
  int32_t handle = -1;
  for (int i = 0; i < count; ++i) {
    const int32_t placed = blast_decal_on_point(points[i], position, radius, roll, &result);
    if (placed != -1) handle = placed;
  }
  const vector3 extent{radius, radius, radius};
  // Recorded even when nothing was placed, so the blast still clears the older records that its
  // box covers.
  blast_decal_history_add(position - extent, position + extent, handle);
  return result;
}

// Every record the new box covers is dropped from the history, but just the older ones fade: the
// newest BLAST_DECAL_KEPT keep their decals on show. If that number were 2, four covered blasts
// would lose the decals of the third and fourth.
void blast_decal_history_add(const vector3& min, const vector3& max, int32_t handle) {
  const int32_t box[6] = {quantise(min.x), quantise(min.y), quantise(min.z),
                          quantise(max.x), quantise(max.y), quantise(max.z)};
  // The covered older records, newest first.
  blast_record* covered[BLAST_DECAL_HISTORY];
  int covered_count = 0;
  for (blast_record& r : g_blasts)
    if (r.used && box_inside(r.box, box)) covered[covered_count++] = &r;
  // The order matters because the loop below decides by position which decals stay.
  std::sort(covered, covered + covered_count,
            [](const blast_record* a, const blast_record* b) { return a->order > b->order; });
  for (int i = 0; i < covered_count; ++i) {
    if (covered_count >= BLAST_DECAL_KEPT + 1 && i >= BLAST_DECAL_KEPT) decal_fade(covered[i]->handle);
    *covered[i] = blast_record{};
  }
  blast_record* slot = nullptr;
  for (blast_record& r : g_blasts)
    if (!r.used && !slot) slot = &r;
  // Reached only when nothing was covered, since a covered record would have left a free slot. The
  // oldest blast makes room and its decal fades.
  if (!slot) {
    slot = &g_blasts[0];
    for (blast_record& r : g_blasts)
      if (r.order < slot->order) slot = &r;
    decal_fade(slot->handle);
  }
  slot->used = true;
  std::memcpy(slot->box, box, sizeof box);
  slot->handle = handle;
  // Counts up before storing, so the first blast gets 1 and stands above the 0 of a cleared
  // record.
  slot->order = ++g_blast_order;
}

int blast_decal_history_count() {
  int count = 0;
  for (const blast_record& r : g_blasts) count += r.used;
  return count;
}

// Forgets the records without fading or destroying their decals.
void blast_decal_history_clear() {
  for (blast_record& r : g_blasts) r = blast_record{};
  g_blast_order = 0;
}

// Limits how many bullet decals one player's body carries, by tracking their handles from oldest
// to newest.
void player_bullet_decal_push(object* obj, int32_t handle) {
  if (handle == -1 || !obj || obj->type != OBJECT_TYPE_HUMAN || !object_is_player(obj)) return;
  player_ring* ring = ring_of(obj->handle, true);
  // With every ring taken the decal stays, but it is not tracked.
  if (!ring) return;
  // The oldest decal is destroyed at once to make room. In a ring of 4 with first at 0, slot 0 is
  // freed, first becomes 1 and count 3, and the new handle lands in (1 + 3) % 4 = 0.
  if (ring->count == PLAYER_DECAL_RING) {
    rl_decal_group_destroy(ring->handles[ring->first]);
    ring->first = (ring->first + 1) % PLAYER_DECAL_RING;
    --ring->count;
  }
  ring->handles[(ring->first + ring->count) % PLAYER_DECAL_RING] = handle;
  ++ring->count;
}

int player_bullet_decal_count(const object* obj) {
  // Looks without making a ring, so asking for the count does not use up a free one.
  const player_ring* ring = obj ? ring_of(obj->handle, false) : nullptr;
  return ring ? ring->count : 0;
}

// Frees the rings for other players; the decal groups themselves are not destroyed here.
void player_bullet_decals_clear() {
  for (player_ring& r : g_rings) r = player_ring{};
}

bool decals_register() {
  tweaks_register(DECAL_TWEAKS);
  // Registers the same reader that the loader uses, so both refuse a table on the same grounds.
  return table_check_register(BLOOD_DECAL_FILE, blood_decal_table_read);
}
