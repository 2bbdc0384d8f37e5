/*
 * Runs the movers of subtype 0, which come in two kinds: props made from a general-object record
 * of their chunk, and debris that uses one piece of a building's destroyable shape. Reading the
 * properties sets up the damage state, streaming in then finds the shape, builds the render model
 * and body and lists the mover. A hit on a prop changes hitpoints and sets bits in gm_flags; the
 * state pass over the list later turns those bits into motion, effects, an explosion, a second
 * shape or removal. Models, effects, explosions and anchors are reached through a hook table, so
 * the logic here also runs with the defaults.
 */
#include "destruction/general_mover.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/match_state.h"
#include "base/float_int.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "destruction/chunk_build.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/zvk_mover.h"
#include "physics/physics_memory.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// Has to report success: stream-in treats false as a failed build and gives the mover up.
bool model_none(general_mover*) { return true; }
void model_release_none(general_mover*) {}
object_handle effect_none(int32_t, const vector3&, const matrix33&, object_handle, bool) { return OBJECT_HANDLE_NONE; }
void effect_stop_none(object_handle) {}
// False means no request was free, so with the default hook state_explode sets GM_BREAK and the
// mover breaks without an explosion.
bool explosion_none(general_mover*, const explosion_info*, const vector3&, const matrix33&) { return false; }
void material_effect_none(general_mover*, const vector3&, uint8_t, int) {}
bool fader_none(general_mover*) { return false; }
// 0 means nothing holds the mover, so general_mover_collect_anchors makes it dynamic under the
// defaults.
int anchors_none(general_mover*) { return 0; }
void links_none(general_mover*) {}
void mover_none(general_mover*) {}
void body_setup_none(general_mover*, physkit_body_create_info*) {}
void destroy_in_world(object* obj) { object_destroy(obj, &world_main(), false); }

// The defaults of effect_play, effect_stop and explosion_request play nothing; the game installs
// its effect objects and explosion requests.
const general_mover_hooks DEFAULT_HOOKS = {.render_model_build = model_none,
                                           .render_model_release = model_release_none,
                                           .render_model_update = mover_none,
                                           .body_setup = body_setup_none,
                                           .effect_play = effect_none,
                                           .effect_stop = effect_stop_none,
                                           .explosion_request = explosion_none,
                                           .material_effect = material_effect_none,
                                           .fader_start = fader_none,
                                           .anchor_query = anchors_none,
                                           .dynamic_links_release = links_none,
                                           .streamed_in = mover_none,
                                           .destroy_object = destroy_in_world};
general_mover_hooks g_hooks = DEFAULT_HOOKS;
bool g_hooks_set = false;

// The streamed-in movers the state pass walks, and the anchor ring.
general_mover* g_movers[GENERAL_MOVER_POOL_SIZE];
// Slots 0 to g_count - 1 are in use, and a listed mover's pass_index is its own slot. An unlisted
// mover has -1.
int g_count = 0;
general_mover* g_anchor_ring = nullptr;

// A built-in record for a level without a level-object table.
const level_object_info& builtin_info() {
  static level_object_info info = [] {
    level_object_info i;
    // The property writer leaves out this name, so a mover on the built-in record saves no
    // pk_props entry and goes through the default lookup again when it is read back.
    i.name = "Default";
    return i;
  }();
  return info;
}

// True on a client of a running match. Such a copy ignores hits, requests no explosion and is
// hidden instead of destroyed.
bool is_network_copy() { return multi_match_active() && !multi_is_host(); }

void list_link(general_mover* m) {
  // A second call for a listed mover does nothing. With the list full the mover stays at -1, and
  // the state pass does not step it.
  if (m->pass_index >= 0 || g_count >= GENERAL_MOVER_POOL_SIZE) return;
  m->pass_index = g_count;
  g_movers[g_count++] = m;
}

// Swap-remove: the last mover takes the slot.
void list_unlink(general_mover* m) {
  const int i = m->pass_index;
  if (i < 0 || i >= g_count || g_movers[i] != m) return;
  // With five movers and slot 1 leaving, the mover in slot 4 moves to slot 1 and g_count becomes
  // 4. When m is itself the last one it is first written back to its own slot, so clearing that
  // slot and setting pass_index to -1 must come after the move.
  general_mover* last = g_movers[--g_count];
  g_movers[i] = last;
  last->pass_index = i;
  g_movers[g_count] = nullptr;
  m->pass_index = -1;
}

void ring_unlink(general_mover* m) {
  // The ring is circular and doubly linked: a null anchor_next means not in the ring, and a lone
  // member points to itself. This makes the call harmless for a mover that was not added.
  if (!m->anchor_next) return;
  if (m->anchor_next == m) {
    g_anchor_ring = nullptr;
  } else {
    m->anchor_next->anchor_previous = m->anchor_previous;
    m->anchor_previous->anchor_next = m->anchor_next;
    if (g_anchor_ring == m) g_anchor_ring = m->anchor_next;
  }
  m->anchor_next = m->anchor_previous = nullptr;
}

const chunk_general_object* general_object_of(const general_mover* m) {
  // The index was stored at stream-in, so it is checked again against the record the mover's chunk
  // has now. Debris, a missing chunk or a stale index can leave the caller with null.
  const chunk_record* record = object_mover_chunk(m);
  if (!record || m->general_object < 0 || static_cast<uint32_t>(m->general_object) >= record->general_object_count)
    return nullptr;
  return &record->general_objects[m->general_object];
}

// The world placement of the chunk tag named `name` (any case) on the mover; false when the name
// is empty or the mover's chunk has no such tag.
bool chunk_tag_placement(const general_mover* m, const char* name, vector3* position, matrix33* orientation) {
  const chunk_record* record = object_mover_chunk(m);
  // On false the outputs are untouched. Callers rely on this: they fill them with the mover's own
  // placement first and ignore the result.
  if (!record || !name || !name[0]) return false;
  for (uint32_t i = 0; i < record->tag_count; ++i) {
    const chunk_tag& tag = record->tags[i];
    if (strcasecmp(tag.name, name) != 0) continue;
    *position = m->position + vector3_rotated(tag.transform.position, m->orientation);
    matrix33_multiply(*orientation, tag.transform.orientation, m->orientation);
    return true;
  }
  return false;
}

// The body's inertia scaled to a new mass (the shape is unchanged, so its mass properties scale).
void set_body_mass(body_handle body, float mass) {
  vector3 center;
  float old_mass = 0.0f;
  matrix33 inertia;
  // A zero old mass would divide by zero below, and a new mass of 0 or less is ignored, so the
  // body then keeps what it has.
  if (!physkit_body_get_mass_properties(body, &center, &old_mass, &inertia) || old_mass <= 0.0f || mass <= 0.0f) return;
  // Going from mass 200 to 50 gives k = 0.25, and each inertia row shrinks to a quarter. The
  // centre of mass is passed back unchanged.
  const float k = mass / old_mass;
  inertia.right = inertia.right * k;
  inertia.up = inertia.up * k;
  inertia.forward = inertia.forward * k;
  physkit_body_set_mass_properties(body, center, mass, inertia);
}

// The limits belong to the larger class: 0.9 is small, 1.0 is medium and 4.0 is large.
int size_class_of(float extent) { return extent < 1.0f ? IMPACT_SMALL : extent < 4.0f ? IMPACT_MEDIUM : IMPACT_LARGE; }

void stop_effect_children(general_mover* m) {
  constexpr uint8_t TYPE_EFFECT = 4;
  for (object* child = m->first_child; child; child = object_next_child(m, child))
    if (child->type == TYPE_EFFECT) g_hooks.effect_stop(child->handle);
}

void schedule_removal_now(general_mover* m) {
  // Nothing is destroyed here; the mover is only marked, with a timer of 0 ms. From now on
  // serialize_prop_block refuses to write it, so it is not saved.
  m->mover_flags |= MOVER_REMOVAL_PENDING;
  timestamp_set(m->removal_timer, 0);
}

// The break (gm_flags 0x4): death effect, then the second shape or the end of the mover.
void state_break(general_mover* m) {
  m->gm_flags &= ~GM_BREAK;
  if (m->info && m->info->death_effect >= 0)
    g_hooks.effect_play(m->info->death_effect, m->position, m->orientation, OBJECT_HANDLE_NONE, false);
  // Debris and props without a second shape end here. A prop with one lives on as its own wreck.
  // If the record cannot be found, the mover is just marked broken.
  const chunk_general_object* go = m->is_debris() ? nullptr : general_object_of(m);
  if (m->is_debris() || (go && go->second_shape == CHUNK_NO_SHAPE)) {
    general_mover_destroy_or_hide(m);
  } else if (go) {
    // Tells the render model code to switch variant. update_render clears the bit once a streamed
    // mover has passed it on.
    m->gm_flags |= GM_SECOND_SHAPE_PENDING;
    m->set_transform(m->position, m->orientation, true);
    // A record may name the same shape twice, in which case the body keeps the shape it has.
    if (m->body != BODY_NONE && go->second_shape != go->shape) {
      kit_shape* second = chunk_shape_lookup(go->second_shape);
      if (second) kit_body_set_shape(m->body, second);
    }
    // Only a movable body takes the corpse mass now. A fixed one gets it in the dislodge step,
    // when it is made dynamic.
    if (m->body != BODY_NONE && physkit_body_is_movable(m->body) && m->info)
      set_body_mass(m->body, m->info->corpse_mass);
    // The state step handles GM_DISLODGE before GM_BREAK, so a bit set here takes effect on the
    // next pass.
    if (m->info && (m->info->flags & LEVEL_OBJECT_DISLODGE_ON_DEATH)) m->gm_flags |= GM_DISLODGE;
    // A broken mover that streams back in runs this function again with GM_BROKEN already set. The
    // test keeps the release effect from being scheduled a second time, which is why GM_BROKEN is
    // set only at the very end.
    if (!(m->gm_flags & GM_BROKEN) && m->info && m->info->release_effect >= 0)
      timestamp_set(m->state_timer, m->info->release_delay_ms);
    stop_effect_children(m);
  }
  m->gm_flags |= GM_BROKEN;
}

void state_release_effect(general_mover* m) {
  // Called on each pass while the mover is broken. An unset timer means that no release effect is
  // scheduled or that it has already finished.
  if (!timestamp_valid(m->state_timer) || !timestamp_elapsed(m->state_timer) || !m->info) return;
  // The stored handle keeps the effect from being started on every pass. If the hook returned no
  // handle, the start is tried again on the next one.
  if (m->release_effect == OBJECT_HANDLE_NONE)
    m->release_effect = g_hooks.effect_play(m->info->release_effect, m->position, m->orientation, m->handle, true);
  if (timestamp_time_since(m->state_timer) > m->info->release_loop_ms) {
    if (m->release_effect != OBJECT_HANDLE_NONE) g_hooks.effect_stop(m->release_effect);
    m->release_effect = OBJECT_HANDLE_NONE;
    // An invalid timer makes the check at the top return from now on; otherwise the effect would
    // start over on the next pass.
    m->state_timer = timestamp{};
  }
}

void state_explode(general_mover* m) {
  // Stands in for a missing info record: its explosion info is tested like any other, so the flags
  // below still move on.
  const level_object_death_explosion none;
  const level_object_death_explosion& e = m->info ? m->info->death_explosion[0] : none;
  if (!is_network_copy() && e.info) {
    vector3 position = m->position;
    matrix33 orientation = m->orientation;
    chunk_tag_placement(m, e.attachment_point, &position, &orientation);
    // No free request: the destruction step runs again instead (the mover breaks).
    if (!g_hooks.explosion_request(m, e.info, position, orientation)) m->gm_flags |= GM_BREAK;
  }
  // Cleared whether or not a request was made, so the explosion is asked for once. If the request
  // is lost later, general_mover_explosion_lost turns GM_EXPLODED back into a break.
  m->gm_flags &= ~GM_EXPLODE;
  m->gm_flags |= GM_EXPLODED;
}

}  // namespace

HOOK_TABLE_DEFINE(general_mover_hooks, g_hooks, DEFAULT_HOOKS);

general_mover_hooks& general_mover_hooks_get() {
  if (!g_hooks_set) general_mover_hooks_reset();
  return g_hooks;
}

void general_mover_hooks_reset() {
  g_hooks = DEFAULT_HOOKS;
  g_hooks_set = true;
}

int general_mover_count() { return g_count; }
general_mover* general_mover_at(int index) { return index >= 0 && index < g_count ? g_movers[index] : nullptr; }

general_mover::~general_mover() {
  // These steps may already have run in release, on_destroy or a stream-out. Each one tests for
  // empty and leaves empty behind, so repeating them does no harm.
  release_body();
  release_piece_shape();
  if (state) level_object_state_free(state);
  state = nullptr;
  list_unlink(this);
  ring_unlink(this);
}

// The common exit for a failed stream-in. With a null format the message already set by the
// failing call is printed. The mover is handed to destroy_object before false comes back, so
// callers return at once and do not touch it again.
bool general_mover::give_up(const char* format, ...) {
  if (format) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    msg_set("%s", text);
  }
  if (thread_message_buffer()[0]) debug_printf("%s\n", thread_message_buffer());
  release_body();
  if (render_model) general_mover_hooks_get().render_model_release(this);
  render_model = nullptr;
  release_piece_shape();
  general_mover_hooks_get().destroy_object(this);
  return false;
}

void general_mover::release_body() {
  if (body == BODY_NONE) return;
  if (!physkit_body_is_active(body)) physkit_body_activate(body);
  physkit_rigid_body_release(body);
  object_set_body(this, BODY_NONE);
}

void general_mover::release_piece_shape() {
  if (!shape_) return;
  destroyable_shape_release(shape_);
  shape_ = nullptr;
}

bool general_mover::resolve_piece_shape() {
  if (shape_) return true;
  // The id stored for the piece and the mover's own shape key must agree.
  // general_mover_debris_properties writes the same building shape id under both names.
  if (piece_shape_key != shape_key) {
    msg_set("general_mover: debris shape id %08x is not its building's (%08x)", piece_shape_key, shape_key);
    return false;
  }
  const destroyable_base* base = chunk_destroyable_by_key(object_key, object_mover_chunk(this), this);
  if (!base) return false;
  // Checked once here, because later code indexes the base's pieces and piece shapes with this
  // number directly.
  if (piece < 0 || static_cast<uint32_t>(piece) >= base->piece_count) {
    msg_set("general_mover: debris piece index %d is outside its building's %u pieces", piece, base->piece_count);
    return false;
  }
  // A live shape under this key must come from the same base; otherwise the piece index would pick
  // a piece of another building.
  const zvk_destroyable_shape* existing = destroyable_shape_find(piece_shape_key);
  if (existing && existing->base != base) {
    msg_set("general_mover: debris shape id %08x names another building", piece_shape_key);
    return false;
  }
  shape_ = destroyable_shape_create(base, piece_shape_key);
  return shape_ != nullptr;
}

// A piece takes its box as stored in the base, in the building's frame. For a prop the world box
// is only shifted by the position and not turned back, so its extents run along the world axes.
void general_mover::get_local_bbox(vector3* min, vector3* max) {
  if (shape_ && piece >= 0) {
    const destroyable_piece& p = shape_->base->pieces[piece];
    *min = p.box_min;
    *max = p.box_max;
    return;
  }
  *min = world_box.min - position;
  *max = world_box.max - position;
}

bool general_mover::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    if (mover_flags & MOVER_REMOVAL_PENDING) return false;
    if (!object_mover_serialize(this, block, false)) return false;
    // Runtime bits describe work in progress and are left out of the block.
    const uint32_t flags = gm_flags & ~GM_RUNTIME_FLAGS;
    prop_block_set_value(block, pk_gm_flags.hash, &flags, sizeof flags);
    if (original_object != OBJECT_HANDLE_NONE)
      prop_block_set_value(block, pk_original_object.hash, &original_object, sizeof original_object);
    if (info && info->name && std::strcmp(info->name, "Default") != 0)
      prop_block_add_string(info->name, block, pk_props);
    // Debris stops here without writing hitpoints; reading gives it the fixed debris values first.
    if (is_debris()) {
      prop_block_set_value(block, pk_mtype.hash, &ctype, sizeof ctype);
      prop_block_set_value(block, pk_idx.hash, &piece, sizeof piece);
      prop_block_set_value(block, pk_sh_ptr.hash, &piece_shape_key, sizeof piece_shape_key);
      prop_block_set_value(block, pk_destruct_uid.hash, &destruct_uid, sizeof destruct_uid);
      return true;
    }
    // The reader derives the same default from the same flag, so ctype is written only when it
    // differs. Both places must stay in step.
    const int32_t default_ctype =
        has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE) ? GENERAL_MOVER_CTYPE_DYNAMIC : GENERAL_MOVER_CTYPE_DEFAULT;
    if (ctype != default_ctype) prop_block_set_value(block, pk_ctype.hash, &ctype, sizeof ctype);
    // While a prop is about to explode or has done so, its hitpoints are not written. The prefix
    // also adds extra ones, which would not be a true remainder.
    if (state && !(gm_flags & (GM_EXPLODE | GM_PREFIX_RUNNING | GM_EXPLODED))) {
      if (state->hitpoints != initial_hitpoints)
        prop_block_set_value(block, pk_hitpoints.hash, &state->hitpoints, sizeof state->hitpoints);
      if (state->dislodge_hitpoints != initial_dislodge_hitpoints)
        prop_block_set_value(block, pk_dislodge_hitpoints.hash, &state->dislodge_hitpoints,
                             sizeof state->dislodge_hitpoints);
    }
    return true;
  }
  if (!object_mover_serialize(this, block, true)) return false;
  // The properties can be read into a mover that was in use before, so ring membership and the
  // fields below are reset first. A property absent from the block then leaves the default.
  ring_unlink(this);
  last_hit = timestamp{};
  original_object = OBJECT_HANDLE_NONE;
  gm_flags = 0;
  prop_block_get_value(pk_gm_flags.hash, block, &gm_flags, sizeof gm_flags);
  prop_block_get_value(pk_original_object.hash, block, &original_object, sizeof original_object);
  char name[LEVEL_OBJECT_NAME_SIZE] = {};
  info = prop_block_get_string(pk_props, block, name, sizeof name) ? level_object_info_from_name(name)
                                                                   : level_object_info_default();
  if (!info) info = &builtin_info();
  // The old state goes back before a new one is taken, so reading again does not hold two states
  // at once.
  if (state) level_object_state_free(state);
  state = level_object_state_alloc(info);
  if (!state) {
    msg_set("general_mover: no level-object state is free");
    return false;
  }
  if (is_debris()) {
    // A piece has already come off its building, so it starts out dislodged.
    state->flags |= LEVEL_OBJECT_STATE_DISLODGED;
    prop_block_get_value(pk_sh_ptr.hash, block, &piece_shape_key, sizeof piece_shape_key);
    prop_block_get_value(pk_idx.hash, block, &piece, sizeof piece);
    prop_block_get_value(pk_mtype.hash, block, &ctype, sizeof ctype);
    // missing: the spatial entry's refresh for a motion type above 2 (the spatial flags do not use
    // it).
    state->hitpoints = GENERAL_MOVER_DEBRIS_HITPOINTS;
    state->dislodge_hitpoints = GENERAL_MOVER_DEBRIS_DISLODGE_HITPOINTS;
  } else {
    ctype = has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE) ? GENERAL_MOVER_CTYPE_DYNAMIC : GENERAL_MOVER_CTYPE_DEFAULT;
    prop_block_get_value(pk_ctype.hash, block, &ctype, sizeof ctype);
  }
  // Must come before the saved hitpoints are read. With a record of 100 and a saved value of 40,
  // the initial value stays 100, the damage fraction is 0.6, and the next save still sees a
  // difference to write.
  initial_hitpoints = state->hitpoints;
  initial_dislodge_hitpoints = state->dislodge_hitpoints;
  prop_block_get_value(pk_destruct_uid.hash, block, &destruct_uid, sizeof destruct_uid);
  prop_block_get_value(pk_hitpoints.hash, block, &state->hitpoints, sizeof state->hitpoints);
  prop_block_get_value(pk_dislodge_hitpoints.hash, block, &state->dislodge_hitpoints, sizeof state->dislodge_hitpoints);
  // In a match a prop is always replicated, debris only when it carries a destruct_uid. 0xffffffff
  // stands for none.
  const bool replicated = multi_match_active() && (!is_debris() || destruct_uid != 0xffffffffu);
  if (replicated)
    replication |= REPLICATION_REPLICATED;
  else
    replication &= ~REPLICATION_REPLICATED;
  return true;
}

bool general_mover::create_body(kit_shape* shape, float mass, const vector3& center, const matrix33& inertia,
                                uint8_t material_a, uint8_t material_b, bool debris) {
  physkit_body_create_info b;
  physkit_body_init_defaults(&b);
  b.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
  b.shape = shape;
  b.mass = mass;
  b.center_of_mass = center;
  b.inertia = inertia;
  if (info) {
    b.friction = info->friction;
    b.restitution = info->restitution;
    b.linear_damping = info->linear_dampening;
    b.angular_damping = info->angular_dampening;
  }
  b.material_a = material_a;
  b.material_b = material_b;
  b.position = position;
  b.orientation = orientation;
  b.owner = this;
  // Every body starts dynamic, so its mass and inertia are accepted. stream_in_out then calls
  // general_mover_set_motion, which turns most props fixed.
  b.motion_type = KIT_MOTION_DYNAMIC;
  b.flags = PHYSKIT_BODY_EXPLICIT_MASS;
  // A piece's layer from its motion: it lands on the terrain and on the building's parts.
  if (debris) b.filter_info = mover_collision_filter_for_motion_type(ctype, 0);
  if (!debris) b.flags |= PHYSKIT_BODY_NO_ACTIVATE;
  if (debris || (!first_constraint && !first_dependent)) b.flags |= PHYSKIT_BODY_DEFERRED;
  // Runs after all fields are filled and just before creation, so the hook can override any of
  // them.
  general_mover_hooks_get().body_setup(this, &b);
  object_set_body(this, physkit_rigid_body_create(b));
  // A shortage of physics memory has said its warning once for every mover it refuses.
  if (body == BODY_NONE && physics_memory_refusing_bodies()) msg_clear();
  return body != BODY_NONE;
}

bool general_mover::stream_in_chunk_object() {
  const chunk_record* record = object_mover_chunk(this);
  // Kept in the mover because general_object_of uses the index again when the prop breaks.
  general_object = chunk_general_object_by_key(object_key, record, this);
  if (general_object < 0) return give_up(nullptr);
  const chunk_general_object& go = record->general_objects[general_object];
  if (!general_mover_hooks_get().render_model_build(this)) return give_up(nullptr);
  // The model exists now, so a request still waiting in the anchor ring has nothing left to build.
  mover_flags &= ~MOVER_PIECE_MODEL_WANTED;
  // A mover broken before it streamed out comes back with its second shape when it has one.
  const bool second = (gm_flags & GM_BROKEN) && go.second_shape != CHUNK_NO_SHAPE;
  kit_shape* shape = chunk_shape_lookup(second ? go.second_shape : go.shape);
  if (!shape)
    return give_up("general_mover: general object %d of chunk \"%s\" has no collision shape", general_object,
                   record->name);
  // The kit refuses a dynamic body without mass: a record weighing 0 or less (a table fault) would
  // destroy every prop made from it, so the debris floor holds here too.
  const float mass = std::max(info->weight, GENERAL_MOVER_DEBRIS_MIN_MASS);
  vector3 center;
  matrix33 inertia;
  // The two corners of the record's box stand in for the real shape: the inertia is that of a box.
  // info is never null here, since stream_in_out puts in the built-in record first.
  box_inertia_diagonal(&center, &inertia, go.body_a, go.body_b, mass);
  if (!create_body(shape, mass, center, inertia, info->physical_material, info->effect_material, false))
    return give_up(nullptr);
  return true;
}

bool general_mover::stream_in_debris() {
  // Comes first, as the mass, box, material and collision shape below are all read from the piece
  // in this shape's base.
  if (!resolve_piece_shape()) return give_up(nullptr);
  const destroyable_base* base = shape_->base;
  const destroyable_piece& p = base->pieces[piece];
  if (!general_mover_hooks_get().render_model_build(this)) return give_up(nullptr);
  const destruction_material* material = material_from_id(p.material_id);
  const float mass = p.mass >= GENERAL_MOVER_DEBRIS_MIN_MASS ? p.mass : GENERAL_MOVER_DEBRIS_MIN_MASS;
  kit_shape* shape = base->piece_shapes[piece].child;
  if (!shape) return give_up("general_mover: debris piece %d has no collision shape", piece);
  // Set again on each stream-in from the piece itself.
  if (p.impact_type == IMPACT_FENCE) gm_flags |= GM_FENCE;
  uint32_t exclusion = 0;
  if (material && (material->flags & MATERIAL_TRANSPARENT)) exclusion |= GENERAL_MOVER_EXCLUDE_TRANSPARENT;
  if (material && (material->flags & MATERIAL_SHATTER)) exclusion |= GENERAL_MOVER_EXCLUDE_SHATTER;
  vector3 unused;
  matrix33 inertia;
  box_inertia_diagonal(&unused, &inertia, p.box_max, p.box_min, mass);
  if (!create_body(shape, mass, p.center_of_mass, inertia, p.material_id, material_effect_index(p.material_id), true))
    return give_up(nullptr);
  // The material's bits are gathered first and added as one property. A piece with neither bit
  // gets no property.
  if (exclusion) physkit_entity_add_property(body, PHYSICS_PROPERTY_EXCLUSION, exclusion);
  // Done last, so a piece that failed on the way is not registered here. on_destroy takes the
  // entry back.
  destroyable_shape_assign_owner(this, static_cast<uint32_t>(piece), shape_);
  return true;
}

bool general_mover::stream_in_out(bool in) {
  if (!in) {
    // A mover that never streamed in has no body, model or shape to drop.
    if (!streamed) return object_mover_stream_in_out(this, false);
    gm_flags |= GM_STREAMED_OUT;
    release_body();
    // Links are dropped only when the mover is going away for good. On a plain stream-out they
    // stay, as does the damage state, so the mover returns with its hitpoints.
    if ((mover_flags & MOVER_DYNAMIC_LINKS) && is_being_destroyed())
      general_mover_hooks_get().dynamic_links_release(this);
    if (render_model) general_mover_hooks_get().render_model_release(this);
    render_model = nullptr;
    if (release_effect != OBJECT_HANDLE_NONE) general_mover_hooks_get().effect_stop(release_effect);
    release_effect = OBJECT_HANDLE_NONE;
    release_piece_shape();
    streamed = false;
    list_unlink(this);
    ring_unlink(this);
    return object_mover_stream_in_out(this, false);
  }
  if (!object_mover_stream_in_out(this, true)) return give_up(nullptr);
  streamed = true;
  if (!object_mover_chunk(this)) return give_up("general_mover: the chunk of \"%s\" is not loaded", chunk_name);
  if (!info) info = &builtin_info();
  // Both builders have already called give_up when they return false, so the mover must not be
  // touched after this. Only a complete mover reaches the list.
  if (!(is_debris() ? stream_in_debris() : stream_in_chunk_object())) return false;
  list_link(this);
  gm_flags &= ~GM_STREAMED_OUT;
  // Debris moves from the start, and so does a prop that was dislodged earlier, because the
  // dislodge step leaves MOVER_COLLECT_ANCHORS set. Other props are made fixed.
  general_mover_set_motion(this, (mover_flags & (MOVER_DEBRIS | MOVER_COLLECT_ANCHORS)) != 0);
  update_render();
  general_mover_hooks_get().streamed_in(this);
  // The new body and model know nothing of the earlier break, so the next state pass runs it again
  // for the second model and corpse mass.
  if (gm_flags & GM_BROKEN) gm_flags |= GM_BREAK;
  return true;
}

void general_mover::on_destroy() {
  gm_flags &= ~GM_ACTIVE;
  if (is_debris() && piece >= 0) {
    // A stream-out may already have dropped shape_, so the shape is then looked up by its key. The
    // entry is cleared only if it still names this mover, since another object may own the piece
    // by now.
    zvk_destroyable_shape* shape = shape_ ? shape_ : destroyable_shape_find(piece_shape_key);
    if (shape && destroyable_shape_piece_owner(static_cast<uint32_t>(piece), shape) == this)
      destroyable_shape_assign_owner(nullptr, static_cast<uint32_t>(piece), shape);
  }
  if (state) level_object_state_free(state);
  state = nullptr;
  ring_unlink(this);
  object::on_destroy();
}

int general_mover::get_save_kind() {
  const world* w = &world_main();
  if (!has_flag_b(OBJECT_B_WORLD_LEVEL)) {
    const world_zone* at = zone_from_position(w, position);
    // A mover outside the zone its handle belongs to is not saved, unless it is a world-level
    // object.
    if (!at || at != zone_from_handle(handle, w)) return SAVE_KIND_NONE;
  }
  // Only a random share of runtime debris is saved, with its own share for large pieces. Two calls
  // for the same piece can give different answers.
  if (is_debris() && !(mover_flags & MOVER_ALWAYS_SAVED) && handle_is_runtime(handle)) {
    const float share = (mover_flags & MOVER_LARGE) ? GENERAL_MOVER_SAVED_SHARE_LARGE : GENERAL_MOVER_SAVED_SHARE;
    return random_chance(share) ? SAVE_KIND_PROPERTIES : SAVE_KIND_NONE;
  }
  return SAVE_KIND_PROPERTIES;
}

void general_mover::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  object::set_transform(new_position, new_orientation, move_body);
  mover_flags |= MOVER_TRANSFORM_SET;
}

void general_mover::update_render() {
  // The render model code reads the pending second variant, alpha and the fader mark.
  if (render_model) general_mover_hooks_get().render_model_update(this);
  // The bit survives while the mover is not streamed, so the change of variant is not lost before
  // a model has seen it.
  if ((gm_flags & GM_SECOND_SHAPE_PENDING) && streamed) gm_flags &= ~GM_SECOND_SHAPE_PENDING;
}

float general_mover::get_mass() {
  // The live body comes first because its mass may have been changed to the corpse mass. The piece
  // and the record are used only without a body.
  if (body != BODY_NONE) return physkit_body_get_mass(body);
  if (shape_ && piece >= 0) {
    const float mass = shape_->base->pieces[piece].mass;
    return mass >= GENERAL_MOVER_DEBRIS_MIN_MASS ? mass : GENERAL_MOVER_DEBRIS_MIN_MASS;
  }
  return info ? info->weight : 0.0f;
}

uint8_t general_mover::get_hit_material(uint32_t shape_key_hit, int hint, body_handle hit_body) {
  if (shape_ && piece >= 0) return shape_->base->pieces[piece].material_id;
  return object::get_hit_material(shape_key_hit, hint, hit_body);
}

bool general_mover::take_hit_debris(object_handle attacker, float damage, int kind, int piece_hit) {
  // A script may take over the hit; then no damage is applied.
  if (script_services_get().script_point_damage(this, attacker, damage, kind, piece_hit)) return true;
  const float mass = get_mass();
  // Heavier pieces lose fewer hitpoints: 10 damage costs 40 at mass 50, 10 at mass 200 and 5 at
  // mass 400. take_hit has already checked that state exists.
  if (mass > 0.0f) level_object_state_damage(state, float_to_int_saturated(damage * 200.0f / mass), kind, false);
  bool breaks = false;
  constexpr uint8_t TYPE_VEHICLE = 3;
  object* by = object_from_handle(attacker);
  // A crushing vehicle breaks the piece whatever its material or remaining hitpoints.
  if (by && by->type == TYPE_VEHICLE && general_mover_crushing_vehicle(by)) breaks = true;
  const destruction_material* material = shape_ ? material_from_id(shape_->base->pieces[piece].material_id) : nullptr;
  // Running out of hitpoints breaks only crushable materials. A piece of another material stays in
  // the world at 0 or below.
  if (state->hitpoints <= 0 && material && (material->flags & MATERIAL_CRUSHABLE)) breaks = true;
  if (!breaks) return true;
  if (body != BODY_NONE && !physkit_body_is_movable(body)) general_mover_set_motion(this, true);
  if (material && shape_) {
    vector3 min, max;
    get_local_bbox(&min, &max);
    const vector3 d = max - min;
    general_mover_hooks_get().material_effect(this, position, shape_->base->pieces[piece].material_id,
                                              size_class_of(std::max({d.x, d.y, d.z})));
  }
  if (!is_network_copy()) schedule_removal_now(this);
  return true;
}

bool general_mover::take_hit(object_handle attacker, float damage, const vector3* /*point*/,
                             const vector3* /*direction*/, object_handle /*source*/, int kind, int extra) {
  if (is_network_copy() || !state) return true;
  if (is_debris()) return take_hit_debris(attacker, damage, kind, extra);
  const int32_t before = state->hitpoints;
  level_object_state_damage(state, float_to_int_saturated(damage), kind, false);
  // Only the hit that crosses from above 0 counts as the death, so further hits on a dead prop do
  // not break it again.
  if (before > 0 && state->hitpoints < 1) {
    gm_flags |= (info->flags & LEVEL_OBJECT_HAS_DEATH_EXPLOSION) ? GM_EXPLODE : GM_BREAK;
    object* by = object_from_handle(attacker);
    destroyer = general_mover_credited_destroyer(by);
    // The first death starts the prefix effects and adds prefix_hitpoints. If the hit left 0 and
    // prefix_hitpoints is 30, the prop has 30 again; a hit that uses those up lands in the timer
    // branch and ends the prefix early. With no prefix configured, the explosion follows in the
    // next state step.
    if (gm_flags & GM_EXPLODE) {
      if (gm_flags & GM_PREFIX_RUNNING) {
        timestamp_set(state_timer, 0);
      } else if (general_mover_tag_effects_start(this)) {
        state->hitpoints += info->prefix_hitpoints;
        gm_flags |= GM_PREFIX_RUNNING;
      }
    }
    activity_services_get().general_mover_destroyed(this, attacker);
  }
  if (state->dislodge_hitpoints < 1) gm_flags |= GM_DISLODGE;
  timestamp_set(last_hit, 0);
  // False is returned only for a melee hit on a prop that is held in place and not about to come
  // loose.
  if (kind == HIT_KIND_MELEE && body != BODY_NONE && !(gm_flags & GM_DISLODGE)) {
    const uint8_t motion = physkit_body_get_motion_type(body);
    if (motion == KIT_MOTION_KEYFRAMED || motion == KIT_MOTION_FIXED) return false;
  }
  return true;
}

void general_mover::release() {
  release_body();
  if (render_model) general_mover_hooks_get().render_model_release(this);
  render_model = nullptr;
  release_piece_shape();
  if (state) level_object_state_free(state);
  state = nullptr;
  list_unlink(this);
  ring_unlink(this);
  streamed = false;
  // Must stay last: the function may hand the object back, so nothing after it may use the mover.
  if (release_fn_) release_fn_(this);
}

// ---- per frame ----

void general_mover_state_step(general_mover* m) {
  // Destruction comes before everything else, and nothing else is done for the mover in that step.
  if (m->gm_flags & GM_DESTROY) {
    general_mover_hooks_get().destroy_object(m);
    return;
  }
  if (m->gm_flags & GM_DISLODGE) {
    if (m->body != BODY_NONE && !m->is_being_destroyed() && !physkit_body_is_movable(m->body)) {
      physkit_body_set_motion_type(m->body, KIT_MOTION_DYNAMIC);
      if (!physkit_body_is_active(m->body)) physkit_body_activate(m->body);
      // The break skipped the corpse mass while the body was fixed, so it is applied now that the
      // body can move.
      if (m->is_dead() && m->info) set_body_mass(m->body, m->info->corpse_mass);
    }
    // Makes the mover dynamic again when it next streams in.
    m->mover_flags |= MOVER_COLLECT_ANCHORS;
    if (m->state) m->state->flags |= LEVEL_OBJECT_STATE_DISLODGED;
    m->gm_flags &= ~GM_DISLODGE;
  }
  if (m->gm_flags & GM_BREAK) {
    state_break(m);
    // The chain below runs one branch per step. GM_EXPLODE stays set during the prefix, but the
    // prefix branch comes first, so the explosion waits until the effects have been stopped and
    // then happens on the following pass.
    if (m->is_being_destroyed()) return;
  }
  if (m->gm_flags & GM_BROKEN)
    state_release_effect(m);
  else if (m->gm_flags & GM_PREFIX_RUNNING)
    general_mover_tag_effects_stop(m);
  else if (m->gm_flags & GM_EXPLODE)
    state_explode(m);
}

void general_mover_state_pass() {
  // Backwards: a step that streams its mover out moves an already visited one into its slot.
  for (int i = g_count - 1; i >= 0; --i) {
    // One step can take several movers off the list, which may leave i past the new end.
    if (i >= g_count) continue;
    general_mover* m = g_movers[i];
    if (m->streamed) general_mover_state_step(m);
  }
}

bool general_mover_tag_effects_start(general_mover* m) {
  // False tells take_hit that there is no prefix, so no extra hitpoints are given and the
  // explosion is not delayed.
  if (!m->info || m->info->prefix_min_duration_ms <= 0 || !m->state) return false;
  for (int i = 0; i < LEVEL_OBJECT_PREFIX_EFFECTS; ++i) {
    const level_object_effect& e = m->info->prefix_effects[i];
    if (e.effect < 0) continue;
    vector3 position = m->position;
    matrix33 orientation = m->orientation;
    chunk_tag_placement(m, e.attachment_point, &position, &orientation);
    // The handles are kept in the state so that general_mover_tag_effects_stop can end the
    // effects; there -1 marks an empty slot.
    m->state->values[i] = static_cast<int32_t>(
        general_mover_hooks_get().effect_play(e.effect, position, orientation, m->handle, e.looping != 0));
  }
  const int32_t lo = m->info->prefix_min_duration_ms;
  // Guards against a maximum below the minimum, so the range is never negative.
  const int32_t hi = std::max(lo, m->info->prefix_max_duration_ms);
  // In a match the duration is fixed instead of random: a range of 3000 to 6000 ms gives 4000.
  if (multi_match_active())
    timestamp_set(m->state_timer, lo + (hi - lo) / 3);
  else
    timestamp_set_random(m->state_timer, lo, hi);
  return true;
}

void general_mover_tag_effects_stop(general_mover* m) {
  // Called on every pass during the prefix, and does nothing until the timer has run out.
  if (!timestamp_valid(m->state_timer) || !timestamp_elapsed(m->state_timer)) return;
  if (m->state) {
    for (int i = 0; i < LEVEL_OBJECT_PREFIX_EFFECTS; ++i) {
      if (m->state->values[i] != -1)
        general_mover_hooks_get().effect_stop(static_cast<object_handle>(m->state->values[i]));
      m->state->values[i] = -1;
    }
  }
  // The release effect uses the same timer. Left elapsed, it would count as a finished delay as
  // soon as the mover breaks.
  m->state_timer = timestamp{};
  m->gm_flags &= ~GM_PREFIX_RUNNING;
}

void general_mover_set_motion(general_mover* m, bool dynamic) {
  if (m->body == BODY_NONE || m->is_being_destroyed()) return;
  if (dynamic) {
    if (!physkit_body_is_movable(m->body)) physkit_body_set_motion_type(m->body, KIT_MOTION_DYNAMIC);
    if (!physkit_body_is_active(m->body)) physkit_body_activate(m->body);
    return;
  }
  const uint8_t motion = physkit_body_get_motion_type(m->body);
  // A keyframed body is already held in place and keeps its type instead of becoming fixed.
  if (motion == KIT_MOTION_KEYFRAMED || motion == KIT_MOTION_FIXED) return;
  physkit_body_set_motion_type(m->body, KIT_MOTION_FIXED);
}

bool general_mover_collect_anchors(general_mover* m) {
  if (m->mover_flags & MOVER_ANCHORS_COLLECTED) return true;
  // False means not ready: no bit is set, so a later call can try again once the body has a shape.
  if (m->body == BODY_NONE || !physkit_body_get_shape(m->body)) return false;
  const int found = general_mover_hooks_get().anchor_query(m);
  // The query's result decides the motion: 0 makes the mover dynamic, anything else fixes it. At 2
  // it hangs on dynamic links, and a dislodge still waiting is withdrawn so that it does not come
  // loose at once.
  if (found == 2) {
    m->mover_flags |= MOVER_DYNAMIC_LINKS;
    m->gm_flags &= ~GM_DISLODGE;
  }
  general_mover_set_motion(m, found == 0);
  m->mover_flags |= MOVER_ANCHORS_COLLECTED;
  return true;
}

void general_mover_release_anchors(general_mover* m) {
  // With the collected bit gone, the next general_mover_collect_anchors queries again. The body's
  // motion is not changed here.
  m->mover_flags &= ~(MOVER_ANCHORS_COLLECTED | MOVER_WORLD_ANCHORS | MOVER_DYNAMIC_LINKS);
  m->content_stamp = 0xffffffffu;
  general_mover_hooks_get().dynamic_links_release(m);
}

void general_mover_anchor_ring_add(general_mover* m) {
  // Set even if the mover is already in the ring, since a stream-in in between may have cleared
  // it.
  m->mover_flags |= MOVER_PIECE_MODEL_WANTED;
  if (m->anchor_next) return;
  if (!g_anchor_ring) {
    m->anchor_next = m->anchor_previous = m;
    g_anchor_ring = m;
    return;
  }
  // Inserts before the head, which is the end of the ring, so the pass works in the order of
  // adding. With A and B present, C gets A as next and B as previous. The head's old previous must
  // be read before the last line overwrites it.
  m->anchor_next = g_anchor_ring;
  m->anchor_previous = g_anchor_ring->anchor_previous;
  g_anchor_ring->anchor_previous->anchor_next = m;
  g_anchor_ring->anchor_previous = m;
}

void general_mover_anchor_pass() {
  while (general_mover* m = g_anchor_ring) {
    // Taken out before any check, so each turn shortens the ring and the loop ends even when the
    // mover is skipped or destroyed.
    ring_unlink(m);
    if (!(m->mover_flags & MOVER_PIECE_MODEL_WANTED)) continue;
    m->mover_flags &= ~MOVER_PIECE_MODEL_WANTED;
    if (!m->streamed || m->render_model) continue;
    // Without a model the mover is destroyed, but in a match it is left in place.
    if (!general_mover_hooks_get().render_model_build(m) && !multi_match_active())
      general_mover_hooks_get().destroy_object(m);
  }
}

bool general_mover_distance_fade(general_mover* m, float distance_squared) {
  if (m->body == BODY_NONE) return true;
  float threshold = GENERAL_MOVER_FADE_NEVER;
  // A piece that has faded out counts as resting even if its body is active. Only small debris at
  // rest gets a fade distance, chosen by whether its piece index is odd or even; other movers keep
  // the never threshold.
  const bool resting = !physkit_body_is_active(m->body) || (m->mover_flags & MOVER_FADED_OUT);
  if (m->is_debris() && !(m->mover_flags & MOVER_LARGE) && resting)
    threshold = (m->piece & 1) ? GENERAL_MOVER_FADE_ODD : GENERAL_MOVER_FADE_EVEN;
  return object_mover_fade_update(m, distance_squared, threshold);
}

int32_t general_mover_time_since_hit(const general_mover* m) {
  // -1 means no hit since the properties were last read.
  return timestamp_valid(m->last_hit) ? timestamp_time_since(m->last_hit) : -1;
}

float general_mover_damage_fraction(const general_mover* m) {
  // The prefix adds hitpoints to a prop that is already lost, so the ratio below would show it
  // partly repaired.
  if (m->gm_flags & GM_PREFIX_RUNNING) return 1.0f;
  if (!m->state || m->initial_hitpoints <= 0) return 0.0f;
  // 30 hitpoints left of 120 gives 0.75. Hitpoints below 0 or above the initial value would leave
  // the range, hence the clamp.
  const float f = 1.0f - static_cast<float>(m->state->hitpoints) / static_cast<float>(m->initial_hitpoints);
  return std::clamp(f, 0.0f, 1.0f);
}

void general_mover_explosion_lost(object_mover* mover) {
  if (!mover || mover->type != OBJECT_TYPE_MOVER || mover->subtype != 0) return;
  auto* m = static_cast<general_mover*>(mover);
  // Clearing GM_EXPLODED together with setting GM_BREAK sends the mover through the ordinary break
  // on the next pass.
  m->gm_flags = (m->gm_flags | GM_BREAK) & ~GM_EXPLODED;
}

void general_mover_destroy_or_hide(general_mover* m) {
  if (is_network_copy())
    m->alpha = 0;
  else
    general_mover_hooks_get().destroy_object(m);
}

bool general_mover_fader_start(general_mover* m) {
  if (!m->streamed || !m->render_model) return false;
  // The flag is set only when a fader really started; the default hook always refuses.
  if (!general_mover_hooks_get().fader_start(m)) return false;
  m->mover_flags |= MOVER_FADER_RUNNING;
  return true;
}

// ---- the attacker and the vehicle's crushing byte ----

namespace {
object_handle credited_none(object* by) {
  constexpr uint8_t TYPE_HUMAN = 0;
  // Without the vehicle code installed, only a human attacker is credited directly.
  return by && by->type == TYPE_HUMAN ? by->handle : OBJECT_HANDLE_NONE;
}
bool crushing_none(object*) { return false; }
const general_mover_vehicle_queries DEFAULT_VEHICLE{credited_none, crushing_none};
general_mover_vehicle_queries g_vehicle = DEFAULT_VEHICLE;
}  // namespace

HOOK_TABLE_DEFINE(general_mover_vehicle_queries, g_vehicle, DEFAULT_VEHICLE);

void general_mover_vehicle_queries_install(const general_mover_vehicle_queries* queries) {
  // Null puts the defaults back.
  g_vehicle = queries ? *queries : general_mover_vehicle_queries{credited_none, crushing_none};
}
object_handle general_mover_credited_destroyer(object* by) { return g_vehicle.credited(by); }
bool general_mover_crushing_vehicle(object* vehicle) { return g_vehicle.crushing(vehicle); }

// ---- creation ----

void general_mover_install() {
  destroyable_shape_hooks& hooks = destroyable_shape_hooks_get();
  hooks.general_mover_destroy = [](object* mover) {
    // The hook receives plain objects, so type and subtype are checked before the cast.
    if (mover && mover->type == OBJECT_TYPE_MOVER && mover->subtype == 0)
      general_mover_destroy_or_hide(static_cast<general_mover*>(mover));
  };
}

bool general_mover_debris_properties(const general_mover_debris_desc& desc, prop_block* block) {
  const zvk_mover* b = desc.building;
  if (!b || !b->shape || desc.piece >= b->shape->base->piece_count) {
    msg_set("general_mover: no building shape or piece %u outside it", desc.piece);
    return false;
  }
  const uint32_t zero = 0;
  const int32_t none = -1;
  // The piece inherits the building's mover flags and is marked as debris on top.
  const uint32_t flags = b->mover_flags | MOVER_DEBRIS;
  const int32_t index = static_cast<int32_t>(desc.piece);
  const uint32_t shape_id = b->shape->key;
  const object_handle original = b->handle;
  // The piece is placed at the building's transform because its shape and box are stored in the
  // building's frame. After the first value that does not fit, the ok chain writes nothing more.
  bool ok = prop_block_set_transform(block, pk_op, b->position, b->orientation);
  ok = ok && prop_block_set_value(block, pk_building_type_internal.hash, &b->building_type, sizeof b->building_type);
  ok = ok && prop_block_set_value(block, pk_civilian_count.hash, &zero, sizeof zero);
  ok = ok && prop_block_set_value(block, pk_importance_internal.hash, &zero, sizeof zero);
  ok = ok && prop_block_set_value(block, pk_team_internal.hash, &none, sizeof none);
  ok = ok && prop_block_set_value(block, pk_flags.hash, &flags, sizeof flags);
  ok = ok && prop_block_set_value(block, pk_chunk_uid.hash, &b->chunk, sizeof b->chunk);
  if (b->chunk_name[0]) ok = ok && prop_block_add_string(b->chunk_name, block, pk_chunk_name);
  ok = ok && prop_block_set_value(block, pk_uid.hash, &b->object_key, sizeof b->object_key);
  ok = ok && prop_block_set_value(block, pk_shape_uid.hash, &shape_id, sizeof shape_id);
  ok = ok && prop_block_set_value(block, pk_sh_ptr.hash, &shape_id, sizeof shape_id);
  ok = ok && prop_block_set_value(block, pk_destruct_uid.hash, &desc.destruct_uid, sizeof desc.destruct_uid);
  ok = ok && prop_block_set_value(block, pk_original_object.hash, &original, sizeof original);
  ok = ok && prop_block_set_value(block, pk_mtype.hash, &desc.motion_type, sizeof desc.motion_type);
  ok = ok && prop_block_set_value(block, pk_idx.hash, &index, sizeof index);
  ok = ok && prop_block_set_value(block, pk_gm_flags.hash, &desc.gm_flags, sizeof desc.gm_flags);
  if (!ok) msg_set("general_mover: the creation properties do not fit");
  return ok;
}

general_mover* general_mover_create_debris(const general_mover_debris_desc& desc) {
  prop_block block;
  if (!general_mover_debris_properties(desc, &block)) return nullptr;
  general_mover* m = general_mover_create_piece(desc.building, &block);
  // Stream-in also registers the owner, but this covers a piece that was created and has not
  // streamed in yet.
  if (m) destroyable_shape_assign_owner(m, desc.piece, desc.building->shape);
  return m;
}

general_mover* general_mover_create_piece(zvk_mover* building, prop_block* block) {
  world* w = &world_main();
  object* obj = object_create(w, object_type_id("general_mover"), block, zone_from_handle(building->handle, w),
                              OBJECT_HANDLE_NONE);
  if (!obj) return nullptr;
  // The class is looked up by name, so the result is checked before the cast. An object of another
  // type is destroyed instead of being left in the world.
  if (obj->type != OBJECT_TYPE_MOVER || obj->subtype != 0) {
    msg_set("general_mover: the class \"general_mover\" made an object of type %u/%u", obj->type, obj->subtype);
    object_destroy(obj, w, false);
    return nullptr;
  }
  return static_cast<general_mover*>(obj);
}

general_mover* general_mover_create_from_template(object_mover* templ, const vector3& position,
                                                  const matrix33& orientation, world_zone* zone) {
  if (!templ) return nullptr;
  prop_block block;
  const uint32_t zero = 0;
  const uint8_t one = 1;
  const int32_t ctype =
      templ->has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE) ? GENERAL_MOVER_CTYPE_DYNAMIC : GENERAL_MOVER_CTYPE_DEFAULT;
  bool ok = prop_block_set_transform(&block, pk_op, position, orientation);
  ok = ok && prop_block_add_string("no name", &block, pk_name);
  ok = ok && prop_block_set_value(&block, pk_uid.hash, &templ->object_key, sizeof templ->object_key);
  ok = ok && prop_block_set_value(&block, pk_ctype.hash, &ctype, sizeof ctype);
  // The copy starts with no flags, so a broken or burning template still yields an intact prop.
  // Only the template's key, chunk name and motion default are taken over.
  ok = ok && prop_block_set_value(&block, pk_gm_flags.hash, &zero, sizeof zero);
  ok = ok && prop_block_set_value(&block, pk_dynamic_object.hash, &one, sizeof one);
  if (templ->chunk_name[0]) ok = ok && prop_block_add_string(templ->chunk_name, &block, pk_chunk_name);
  if (!ok) return nullptr;
  world* w = &world_main();
  object* obj = object_create(w, object_type_id("general_mover"), &block, zone, OBJECT_HANDLE_NONE);
  if (!obj || obj->type != OBJECT_TYPE_MOVER || obj->subtype != 0) return nullptr;
  // Set after creation; from then on the serializer uses the dynamic ctype as this mover's
  // default.
  obj->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  return static_cast<general_mover*>(obj);
}
