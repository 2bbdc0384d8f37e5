// The fracture pass: the island search over intact links, fragment summaries, classification and
// the budget, object creation, and finishing the new objects and the building that broke.
#include "destruction/fracture.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "base/timestamp.h"
#include "destruction/ai_services.h"
#include "destruction/collision_requests.h"
#include "destruction/debris_budget.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/destruction_counts.h"
#include "destruction/destruction_queue.h"
#include "destruction/general_mover.h"
#include "destruction/level_object_services.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "services/multiplayer_services.h"
#include "world/camera_position.h"
#include "world/materials.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr float LIGHT_MASS = 2.0f;
constexpr float HEAVY_MASS = 50000.0f;
constexpr float VERY_HEAVY_MASS = 250000.0f;
// Either bit is enough to stop a fixed building's first piece from serving as its root in the
// island search.
constexpr uint32_t SHAPE_STATIC_ROOT_OFF = 0x10 | 0x20;
// The marks a free piece carries from the search until it is removed or handed to a new object.
// The held, isolated and queued-work marks are left out, so callers that need those cleared add
// them by name.
constexpr uint32_t PASS_MARKS = PIECE_STATE_VISITED | PIECE_STATE_FREE | PIECE_STATE_EXPLODED;

// The buildings of the destruction queue's active-mover queue that take part in this pass.
int take_default(zvk_mover** out, int capacity) {
  static mover_queue_entry list[MOVER_QUEUE_CAPACITY];
  const int listed = mover_queue_take(list, capacity < MOVER_QUEUE_CAPACITY ? capacity : MOVER_QUEUE_CAPACITY);
  for (int i = 0; i < listed; ++i) out[i] = list[i].building;
  return listed;
}
void anchors_default(zvk_mover*) {}
// False means that the piece has no link to another building, so under this default the island
// search finds no hold through links and dynamic_link_support answers -1.
bool levels_default(zvk_mover*, uint32_t, uint16_t*, uint16_t*, zvk_mover**) { return false; }
void set_level_default(zvk_mover*, uint32_t, bool, uint16_t) {}
uint16_t building_level_default(zvk_mover*) { return SUPPORT_LEVEL_NONE; }
void building_set_level_default(zvk_mover*, uint16_t) {}
void damage_update_default(zvk_mover*) {}
zvk_mover* create_building_default(zvk_mover* building, zvk_destroyable_shape* shape, int motion_type);
// Refuses to carry a piece until the game installs the general movers' creation.
object* create_piece_default(zvk_mover*, prop_block*) { return nullptr; }
void destroy_default(object* o) { object_destroy(o, &world_main(), false); }
// Without the game's view test nothing counts as visible.
bool visible_default(const vector3&, const vector3&) { return false; }
void crumble_default(zvk_mover*, uint32_t) {}
// Without the weapons' salvage drops are off and a spawn makes nothing.
bool salvage_off() { return false; }
void salvage_nothing(object*, const vector3&) {}
// Without the effects a trail effect is never created.
uint32_t trail_none(int32_t, object*) { return 0; }
void trail_parameter_none(uint32_t, int, float) {}
void trail_stop_none(uint32_t) {}
object* resolve_default(object_handle h) { return object_from_handle(h); }

// The game installs the weapons' salvage, the effects' trails and the render model's crumble seeds
// over these defaults.
fracture_hooks defaults() {
  return {take_default,          anchors_default,         levels_default,
          set_level_default,     building_level_default,  building_set_level_default,
          damage_update_default, create_building_default, create_piece_default,
          destroy_default,       visible_default,         crumble_default,
          salvage_off,           salvage_nothing,         trail_none,
          trail_parameter_none,  trail_stop_none,         resolve_default};
}
const fracture_hooks DEFAULT_HOOKS = defaults();
fracture_hooks g_hooks = DEFAULT_HOOKS;
fracture_frame_lists g_frame;
std::atomic<uint32_t> g_serial{1};

// A set with a fixed size: a handle already listed is not added twice, and once
// FRACTURE_NETWORK_LIST entries are in, further handles are dropped without a signal to the
// caller.
void list_add(object_handle* list, int* count, object_handle h) {
  for (int i = 0; i < *count; ++i)
    if (list[i] == h) return;
  if (*count < FRACTURE_NETWORK_LIST) list[(*count)++] = h;
}

// What every new object of a fracture takes from the building.
void creation_properties(prop_block* block, const zvk_mover* b) {
  prop_block_set_transform(block, pk_op, b->position, b->orientation);
  prop_block_add_string(b->chunk_name, block, pk_chunk_name);
  // MOVER_DEBRIS is added to whatever flags the building had. salvage_drop reads it later to tell
  // a building made by the pass from an original one.
  const uint32_t flags = b->mover_flags | MOVER_DEBRIS;
  const int32_t none = -1, zero = 0;
  prop_block_set_value(block, pk_flags.hash, &flags, sizeof flags);
  prop_block_set_value(block, pk_building_type_internal.hash, &b->building_type, sizeof b->building_type);
  prop_block_set_value(block, pk_civilian_count.hash, &zero, sizeof zero);
  prop_block_set_value(block, pk_importance_internal.hash, &zero, sizeof zero);
  prop_block_set_value(block, pk_team_internal.hash, &none, sizeof none);
}

// The building mover made from the building's chunk over the new shape: its properties are
// created first with streaming held back, then it takes the shape and streams in.
zvk_mover* create_building_default(zvk_mover* building, zvk_destroyable_shape* shape, int motion_type) {
  world* w = &world_main();
  prop_block block;
  creation_properties(&block, building);
  int32_t mtype = motion_type;
  prop_block_set_value(&block, pk_mtype.hash, &mtype, sizeof mtype);
  prop_block_set_value(&block, pk_chunk_uid.hash, &building->chunk, sizeof building->chunk);
  prop_block_set_value(&block, pk_uid.hash, &building->object_key, sizeof building->object_key);
  // The new shape shares the building's key; the mover takes the shape itself below.
  prop_block_set_value(&block, pk_shape_uid.hash, &shape->key, sizeof shape->key);
  // The old value is saved and put back rather than cleared, so a caller that was already holding
  // streaming back still does so afterwards.
  const uint8_t defer = w->defer_stream;
  w->defer_stream = 1;
  object* o = object_create(w, object_type_id("zvk_mover"), &block, nullptr, OBJECT_HANDLE_NONE);
  w->defer_stream = defer;
  // Type 2 with subtype 1 is what marks a zvk_mover, and the static_cast below relies on this
  // test.
  if (!o || o->type != 2 || o->subtype != 1) {
    if (o) object_destroy(o, w, false);
    destroyable_shape_release(shape);
    return nullptr;
  }
  auto* mover = static_cast<zvk_mover*>(o);
  mover->mtype = motion_type;
  mover->shape = shape;
  object_stream_in(o, w);
  // Streaming in may leave the mover with another shape or already being destroyed. The caller
  // then gets null instead of a mover that does not carry the fragment's pieces.
  if (mover->shape != shape || o->is_being_destroyed()) return nullptr;
  return mover;
}

destroyable_piece_state& state_of(const zvk_destroyable_shape* shape, uint32_t piece) {
  return shape->state->pieces[piece];
}

// The end of the link that is not the given piece. Both ends are cut to 16 unsigned bits before
// use, and a piece that is at neither end gets piece_a back.
uint32_t other_piece(const destroyable_link& l, uint32_t piece) {
  return static_cast<uint16_t>(l.piece_a) == piece ? static_cast<uint16_t>(l.piece_b)
                                                   : static_cast<uint16_t>(l.piece_a);
}

// Either test is enough: a long thin beam passes by its longest side, a compact block by its
// volume. The box is measured along the building's own axes.
bool box_is_large(const vector3& min, const vector3& max) {
  const vector3 e = max - min;
  return std::fmax(e.x, std::fmax(e.y, e.z)) > LARGE_PIECE_EXTENT || e.x * e.y * e.z > LARGE_PIECE_VOLUME;
}

// Breaks every intact link of the piece: the other pieces get 0x800 and are queued unless visited.
void drop_links(zvk_destroyable_shape* shape, uint32_t piece) {
  destroyable_piece_state& p = state_of(shape, piece);
  while (p.intact_links > 0) {
    // Links are taken from the end of the intact part of the piece's list. The count is read again
    // on each turn because breaking a link is expected to shorten it.
    const uint16_t link = shape->state->link_lists[p.link_list + p.intact_links - 1];
    const uint32_t other = other_piece(shape->base->links[link], piece);
    const uint8_t before = p.intact_links;
    destroyable_shape_break_link(link, shape);
    if (destroyable_shape_owns(shape, other)) {
      destroyable_piece_state& o = state_of(shape, other);
      o.flags |= PIECE_STATE_QUEUED_WORK;
      if (!(o.flags & PIECE_STATE_VISITED)) destroyable_shape_queue_piece(shape, other);
    }
    // If the break did not lower the count, the same link would be chosen again forever, so the
    // loop gives up.
    if (p.intact_links == before) break;
  }
}

// Builds the fragment's mass, box, flags and averaged push from its pieces. It must run before
// clear_marks touches them, since that call drops the impulse records and state bits read here.
void summarise(fracture_entry* e, fracture_fragment& f) {
  const zvk_destroyable_shape* shape = e->building->shape;
  int impulses = 0;
  for (int i = 0; i < f.piece_count; ++i) {
    const uint32_t piece = e->pieces[f.first + i];
    destroyable_piece_state& p = state_of(shape, piece);
    const destroyable_piece& d = shape->base->pieces[piece];
    if (const piece_impulse* rec = piece_impulse_find(shape, piece)) {
      f.impulse += rec->impulse;
      f.impulse_position += rec->position;
      ++impulses;
      f.shape_position_sum += d.position;
      f.flags |= FRAGMENT_PUSHED;
    } else if (p.flags & PIECE_STATE_QUEUED_WORK) {
      f.shape_position_sum += d.position;
      f.flags |= FRAGMENT_BROKEN_LINKS;
    }
    if (p.flags & PIECE_STATE_EXPLODED) f.flags |= FRAGMENT_EXPLODED;
    // One isolated piece marks the whole fragment for removal. The search has already cut such
    // pieces loose from their links, so they normally arrive here alone.
    if (p.flags & PIECE_STATE_ISOLATED) f.flags |= FRAGMENT_REMOVE;
    f.mass += d.mass;
    f.box_min = vector3{std::fmin(f.box_min.x, d.box_min.x), std::fmin(f.box_min.y, d.box_min.y),
                        std::fmin(f.box_min.z, d.box_min.z)};
    f.box_max = vector3{std::fmax(f.box_max.x, d.box_max.x), std::fmax(f.box_max.y, d.box_max.y),
                        std::fmax(f.box_max.z, d.box_max.z)};
  }
  // The point of impact is a plain mean, but the push is divided by the square root of the count,
  // so more hits still push harder. Four records of 10 in one direction sum to 40 and give 20, not
  // 10.
  if (impulses > 0) f.impulse_position *= 1.0f / static_cast<float>(impulses);
  if (impulses > 1) f.impulse *= 1.0f / std::sqrt(static_cast<float>(impulses));
  // The limits are exclusive and the bits add up: a mass of 300000 sets both, 50000 exactly sets
  // neither.
  if (f.mass > HEAVY_MASS) f.heavy |= FRACTURE_HEAVY;
  if (f.mass > VERY_HEAVY_MASS) f.heavy |= FRACTURE_VERY_HEAVY;
}

// Also forgets the piece's impulse record, so nothing may need that record after this call.
void clear_marks(zvk_destroyable_shape* shape, uint32_t piece, uint32_t marks) {
  state_of(shape, piece).flags &= ~marks;
  piece_impulse_forget(shape, piece);
}

vector3 world_point(const zvk_mover* b, const vector3& local) {
  return vector3_to_world(local, b->position, b->orientation);
}

// Gathers what the budget and the motion type need to know about the building. Reading has a side
// effect: the big-blast mark is cleared here, so one blast influences a single successful pass.
uint32_t fracture_flags_of(zvk_mover* b) {
  uint32_t flags = 0;
  if (b->shape->flags & SHAPE_HEAVY) flags |= FRACTURE_HEAVY;
  if (b->shape->flags & SHAPE_VERY_HEAVY) flags |= FRACTURE_VERY_HEAVY;
  // Distance and view depend on the local camera, so in a match they are left out of the decision.
  if (!multi_match_active()) {
    vector3 min, max;
    b->get_world_bbox(&min, &max);
    const vector3 centre = (min + max) * 0.5f;
    if (vector3_distance_squared(centre, camera_world_position()) > FRACTURE_FAR_DISTANCE * FRACTURE_FAR_DISTANCE)
      flags |= FRACTURE_FAR;
    if (!g_hooks.box_visible(min, max)) flags |= FRACTURE_OFF_SCREEN;
  }
  if (b->zvk_flags & ZVK_BIG_BLAST) {
    flags |= FRACTURE_BIG_BLAST;
    b->zvk_flags &= ~ZVK_BIG_BLAST;
  }
  return flags;
}

bool break_effects_allowed() {
  return !multi_match_active();  // MINIMAL: the multiplayer modes subsystem: the round state; effects play off-match
}

}  // namespace

HOOK_TABLE_DEFINE(fracture_hooks, g_hooks, DEFAULT_HOOKS);

fracture_hooks& fracture_hooks_get() { return g_hooks; }
void fracture_hooks_reset() { g_hooks = defaults(); }
const fracture_frame_lists& fracture_frame() { return g_frame; }

// ---- debris trails ----
namespace {

// A used record with an unset timer is waiting to start; once the timer is set the effect is
// playing. debris_trail_frame tells the two states apart by the timer alone.
struct debris_trail {
  uint32_t effect = 0;
  int32_t row = -1;
  object_handle obj = OBJECT_HANDLE_NONE;
  uint32_t spare = 0;
  uint8_t flags = 0;
  bool used = false;
  timestamp timer;
};
debris_trail g_trails[DEBRIS_TRAIL_RECORDS];
critical_section& trail_lock() { return *critical_section_of<struct fracture_trail_lock>(); }

void trail_free(debris_trail& t) {
  if (t.effect) g_hooks.trail_stop(t.effect);
  // Resetting the whole record frees the slot and also unsets the timer, which the next user of
  // the slot depends on.
  t = debris_trail{};
}

}  // namespace

// Reserves a slot and starts nothing; the effect is created by the next debris_trail_frame.
// Returns false for a null object, a negative effect or when the slots are full. The object is
// kept by handle, so it may go away while the trail waits.
bool debris_trail_queue(object* obj, int32_t effect, bool long_trail) {
  if (!obj || effect < 0) return false;
  critical_section_guard guard(&trail_lock());
  for (debris_trail& t : g_trails) {
    if (t.used) continue;
    t = debris_trail{};
    t.used = true;
    t.row = effect;
    t.obj = obj->handle;
    t.flags = long_trail ? DEBRIS_TRAIL_LONG : 0;
    return true;
  }
  return false;
}

// Moves each trail one step: it is freed when its object is gone, started if it is waiting,
// stopped when its time is up, and otherwise fed the object's current speed.
void debris_trail_frame() {
  critical_section_guard guard(&trail_lock());
  for (debris_trail& t : g_trails) {
    if (!t.used) continue;
    object* o = g_hooks.resolve(t.obj);
    if (!o || o->is_being_destroyed()) {
      trail_free(t);
      continue;
    }
    if (!timestamp_valid(t.timer)) {
      t.effect = g_hooks.trail_start(t.row, o);
      // A trail that cannot be created is given up at once instead of being tried again in the
      // next frame, which would keep the slot occupied.
      if (!t.effect) {
        trail_free(t);
        continue;
      }
      if (t.flags & DEBRIS_TRAIL_LONG) {
        timestamp_set_random(t.timer, 10000, 20000);
      } else {
        timestamp_set_random(t.timer, 500, 2000);
      }
      vector3 min, max;
      o->get_world_bbox(&min, &max);
      // Parameter 1 is the diagonal of the object's box and is set once at the start. Parameter 0,
      // the speed, follows from the next call on.
      g_hooks.trail_parameter(t.effect, 1, vector3_distance(min, max));
    } else if (timestamp_elapsed(t.timer)) {
      trail_free(t);
    } else {
      // An object without a body reports zero speed, as there is nothing to ask.
      const vector3 v = o->body != BODY_NONE ? physkit_body_get_linear_velocity(o->body) : vector3{};
      g_hooks.trail_parameter(t.effect, 0, vector3_length(v));
    }
  }
}

int debris_trail_count() {
  int n = 0;
  for (const debris_trail& t : g_trails) n += t.used;
  return n;
}

// Trails are stopped through the hook table, so the hooks that started them need to be installed
// still when this runs.
void fracture_reset() {
  g_frame = fracture_frame_lists{};
  mover_queue_clear();
  critical_section_guard guard(&trail_lock());
  for (debris_trail& t : g_trails) trail_free(t);
}

// ---- support levels ----
int dynamic_link_support(uint32_t piece, zvk_mover* building) {
  uint16_t mine = SUPPORT_LEVEL_NONE, other = SUPPORT_LEVEL_NONE;
  zvk_mover* other_building = nullptr;
  if (!building || !g_hooks.link_levels(building, piece, &mine, &other, &other_building)) return -1;
  return mine < other ? 2 : mine == other ? 1 : 0;
}

// Levels only go down through this call, apart from a building without a level, which simply takes
// the new one. The linked pieces are updated first and may pass the change on to neighbours, which
// come back here through dynamic_link_set_level.
void building_lower_support_level(zvk_mover* building, uint16_t level) {
  if (!building || (building->zvk_flags & ZVK_LOWERING_LEVEL)) return;
  const uint16_t current = g_hooks.building_level(building);
  if (current != SUPPORT_LEVEL_NONE && level < current && building->shape &&
      building->shape->piece_head != PIECE_NONE) {
    // Buildings can be linked in a ring. The mark makes a call that comes back to this building
    // return at once, so the recursion ends.
    building->zvk_flags |= ZVK_LOWERING_LEVEL;
    const zvk_destroyable_shape* shape = building->shape;
    destroyable_shape_for_each_piece(shape, [&](uint16_t piece) {
      if (state_of(shape, piece).flags & PIECE_STATE_DYNAMIC_LINK)
        dynamic_link_set_level(building, piece, level, false);
    });
    building->zvk_flags &= ~ZVK_LOWERING_LEVEL;
  }
  if (current == SUPPORT_LEVEL_NONE || level < current) g_hooks.building_set_level(building, level);
}

// Gives this end of the link the level and the far end one more. Unforced, the far end changes
// only if that lowers it, and its building is lowered too. Forced, the far end is written whatever
// it held and its building is left alone.
void dynamic_link_set_level(zvk_mover* building, uint32_t piece, uint16_t level, bool forced) {
  uint16_t mine = SUPPORT_LEVEL_NONE, other = SUPPORT_LEVEL_NONE;
  zvk_mover* other_building = nullptr;
  if (!g_hooks.link_levels(building, piece, &mine, &other, &other_building)) return;
  g_hooks.link_set_level(building, piece, false, level);
  // SUPPORT_LEVEL_NONE is handed on unchanged, because it is a marker and not a level to count up
  // from.
  const uint16_t next = level == SUPPORT_LEVEL_NONE ? level : static_cast<uint16_t>(level + 1);
  if (forced) {
    g_hooks.link_set_level(building, piece, true, next);
  } else if (next < other) {
    // For example, level 2 here against 5 there: the far end becomes 3 and the other building is
    // lowered to 3, from where its own links offer 4. Had the far end been 3 already, nothing
    // would spread.
    g_hooks.link_set_level(building, piece, true, next);
    building_lower_support_level(other_building, next);
  }
}

// ---- motion type and budget ----
int fracture_motion_type(int piece_count, uint32_t flags) {
  const int c = ((flags & FRAGMENT_LARGE) ? 1 : 0) + (piece_count > 9 ? 1 : 0);
  if (c == 2) return 1;
  if (c == 1) return 2;
  if (multi_match_active()) return 4;
  return (flags & (FRACTURE_HEAVY | FRACTURE_FAR | FRACTURE_OFF_SCREEN | FRACTURE_BIG_BLAST)) ? 4 : 3;
}

// Decides for n fragments how many to remove outright and how many may get a motion type of their
// own. With activity 10, load 1.5 and n = 30, the load asks for 10 * 0.015 * 2.25 * 30, cut to 10,
// and n - 20 is also 10, so 10 go. With 4 recent dynamic objects, 6 of the other 20 are allowed.
fracture_budget_result fracture_budget(int n, uint32_t flags) {
  fracture_budget_result out;
  if (debris_override()) {
    out.removals = n;
    return out;
  }
  const bool single = !multi_match_active();
  const int r = static_cast<int>(destruction_recent_dynamic());
  const int limit = 10 - r;
  // Breaks that are heavy, or that the player is far from or not looking at, use a fixed load
  // instead of the measured one.
  const float load = (flags & FRACTURE_HEAVY) || (single && (flags & (FRACTURE_FAR | FRACTURE_OFF_SCREEN)))
                         ? 1.5f
                         : destruction_load();
  const int by_load = static_cast<int>(destruction_activity() * 0.015f * load * load * static_cast<float>(n));
  out.removals = std::max(by_load, n - 20);
  if (out.removals < 0) out.removals = 0;
  if (out.removals > n) out.removals = n;
  // The limit turns negative once more than 10 dynamic objects are recent, hence the floor at zero
  // below.
  out.allowed = std::min(n - out.removals, limit);
  if (out.allowed < 0) out.allowed = 0;
  if (!single) {
    // In a match no small fragment gets a motion type of its own, and fewer than five removals are
    // not worth keeping. The upper cap matches the one put on the count recorded in the frame
    // lists.
    out.allowed = 0;
    if (out.removals < 5) out.removals = 0;
    if (out.removals > 4095) out.removals = 4095;
  }
  return out;
}

// ---- the island search ----
bool fracture_split(fracture_entry* e) {
  zvk_mover* b = e->building;
  zvk_destroyable_shape* shape = b ? b->shape : nullptr;
  e->fragments.clear();
  e->pieces.clear();
  if (!shape || !shape->state) return false;
  g_hooks.collect_anchors(b);
  uint16_t root = PIECE_NONE;
  // A fixed building stands on its first piece, provided that piece still has a link; an island
  // containing it is held.
  if (b->mtype == 0 && !(shape->flags & SHAPE_STATIC_ROOT_OFF) && shape->piece_head != PIECE_NONE &&
      state_of(shape, shape->piece_head).intact_links > 0) {
    root = shape->piece_head;
  }
  std::vector<uint16_t> held;
  // This vector is both the search queue and the output. Islands that are held or must be searched
  // again are cut off its end, so the runs of earlier fragments keep their positions.
  std::vector<uint16_t>& island = e->pieces;
  while (shape->work_head != PIECE_NONE) {
    const uint16_t start = shape->work_head;
    // The piece leaves the queue before it is tested, so a skipped piece cannot stall the loop.
    destroyable_shape_unqueue_piece(shape, start);
    if (!destroyable_shape_owns(shape, start) || (state_of(shape, start).flags & PIECE_STATE_VISITED)) continue;
    const size_t begin = island.size();
    island.push_back(start);
    // Pieces are marked when they are added, not when they are examined. That way rings of links
    // add a piece once.
    state_of(shape, start).flags |= PIECE_STATE_VISITED;
    bool holds = false, by_links_only = true, equal_levels = false;
    uint16_t smallest = SUPPORT_LEVEL_NONE;
    // The size is read on every turn because the body appends to the island. The piece is copied
    // out by value, since an append may move the vector's storage.
    for (size_t i = begin; i < island.size(); ++i) {
      const uint16_t piece = island[i];
      destroyable_piece_state& p = state_of(shape, piece);
      // These holds are the building's own. One of them is enough to rule out the level adjustment
      // further down, which is for islands that rest on other buildings alone.
      if (((p.flags & PIECE_STATE_LOOSENED) && p.hit_points > 0) || piece == root || (p.flags & PIECE_STATE_HELD)) {
        holds = true;
        by_links_only = false;
      }
      if (p.flags & PIECE_STATE_DYNAMIC_LINK) {
        uint16_t mine = SUPPORT_LEVEL_NONE, other = SUPPORT_LEVEL_NONE;
        zvk_mover* other_building = nullptr;
        // A linked building holds this one only if its level is not higher. An equal level counts
        // as a hold too, but is remembered so that the tie can be resolved.
        if (g_hooks.link_levels(b, piece, &mine, &other, &other_building) && other <= mine) {
          holds = true;
          if (other == mine) equal_levels = true;
          if (other < smallest) smallest = other;
        }
      }
      const bool shatter = (shape->base->pieces[piece].flags & PIECE_SHATTER) != 0;
      for (int k = 0; k < p.intact_links; ++k) {
        const uint16_t link = shape->state->link_lists[p.link_list + k];
        const destroyable_link& l = shape->base->links[link];
        // The test looks at the piece being left, so such a link can be followed into a shatter
        // piece but not out of one. A pane does not carry support on to what lies behind it.
        if (shatter && (l.flags & LINK_ONE_SHATTERS)) continue;
        const uint32_t other = other_piece(l, piece);
        if (!destroyable_shape_owns(shape, other)) continue;
        destroyable_piece_state& o = state_of(shape, other);
        if (o.flags & PIECE_STATE_VISITED) continue;
        o.flags |= PIECE_STATE_VISITED;
        island.push_back(static_cast<uint16_t>(other));
      }
    }
    if (holds) {
      for (size_t i = begin; i < island.size(); ++i) {
        state_of(shape, island[i]).flags |= PIECE_STATE_HELD;
        held.push_back(island[i]);
        // Two buildings at the same level would each count as holding the other, so this island is
        // moved one above its lowest support. With links 3 to 3 and 3 to 5 the level becomes 4:
        // the first far end stays at 3, now clearly the support, and the second, being forced, is
        // set to 5.
        if (by_links_only && equal_levels && (state_of(shape, island[i]).flags & PIECE_STATE_DYNAMIC_LINK)) {
          const uint16_t level = static_cast<uint16_t>(smallest + 1);
          dynamic_link_set_level(b, island[i], level, dynamic_link_support(island[i], b) == 2);
        }
      }
      island.resize(begin);
      continue;
    }
    bool lost_links = false;
    // Free pieces that are isolated or shatter do not leave together with their neighbours. They
    // lose their links and are marked isolated, which summarise later turns into removal.
    for (size_t i = begin; i < island.size(); ++i) {
      const uint16_t piece = island[i];
      destroyable_piece_state& p = state_of(shape, piece);
      p.flags |= PIECE_STATE_FREE;
      if ((p.flags & PIECE_STATE_ISOLATED) || (shape->base->pieces[piece].flags & PIECE_SHATTER)) {
        if (p.intact_links > 0) lost_links = true;
        drop_links(shape, piece);
        p.flags |= PIECE_STATE_ISOLATED | PIECE_STATE_QUEUED_WORK;
      }
    }
    // Cutting links can split the island, so it is put back. In a chain A-B-C where B shatters,
    // the first search finds all three and the second finds three separate fragments. It cannot
    // repeat endlessly, as the cut pieces have no links left to lose.
    if (lost_links) {
      // Searched again without the links just dropped.
      for (size_t i = begin; i < island.size(); ++i) {
        destroyable_piece_state& p = state_of(shape, island[i]);
        p.flags &= ~(PIECE_STATE_VISITED | PIECE_STATE_FREE);
        // drop_links only marked these pieces, because they still counted as visited. Pieces
        // without the mark are not queued, as the new search reaches them over the links that
        // remain.
        if (p.flags & PIECE_STATE_QUEUED_WORK) destroyable_shape_queue_piece(shape, island[i]);
      }
      island.resize(begin);
      continue;
    }
    fracture_fragment f;
    f.first = static_cast<uint32_t>(begin);
    f.piece_count = static_cast<int32_t>(island.size() - begin);
    summarise(e, f);
    e->fragments.push_back(f);
  }
  // Held pieces keep their visited mark until the whole search is over; cleared earlier, a later
  // start could flood the same island again. Their impulse records go as well, since no new object
  // will take the push.
  for (uint16_t piece : held) {
    clear_marks(shape, piece, PIECE_STATE_VISITED | PIECE_STATE_HELD | PIECE_STATE_EXPLODED | PIECE_STATE_QUEUED_WORK);
  }
  // With nothing held, every island would leave and the moving building would be empty. The
  // biggest fragment of two or more pieces stays instead, the first one found in a tie. If there
  // are only single pieces, all of them leave.
  if (b->mtype != 0 && held.empty()) {
    // A dynamic building keeps its largest fragment as itself.
    int best = -1;
    for (size_t i = 0; i < e->fragments.size(); ++i) {
      if (e->fragments[i].piece_count > 1 && (best < 0 || e->fragments[i].piece_count > e->fragments[best].piece_count))
        best = static_cast<int>(i);
    }
    if (best >= 0) {
      const fracture_fragment& f = e->fragments[best];
      for (int i = 0; i < f.piece_count; ++i)
        clear_marks(shape, e->pieces[f.first + i], PASS_MARKS | PIECE_STATE_ISOLATED);
      // Only the fragment record goes. Its pieces stay in e->pieces, so the starts of the other
      // fragments remain valid.
      e->fragments.erase(e->fragments.begin() + best);
    }
  }
  return !e->fragments.empty();
}

// ---- classification ----
bool fracture_classify(fracture_entry* e) {
  zvk_mover* b = e->building;
  // The body moves without the mover's copy following, and the new objects and world points are
  // computed from that copy, so it is refreshed first.
  if (b->mtype != 0 && b->body != BODY_NONE) physkit_body_get_transform(b->body, &b->position, &b->orientation);
  if (!fracture_split(e)) return false;
  b->zvk_flags &= ~ZVK_UNTOUCHED;
  e->flags = fracture_flags_of(b);
  zvk_destroyable_shape* shape = b->shape;
  std::vector<int> small_few, small_many;
  int removed = 0;
  for (size_t i = 0; i < e->fragments.size(); ++i) {
    fracture_fragment& f = e->fragments[i];
    f.motion_type = 4;
    if (f.mass < LIGHT_MASS) {
      // The mass is raised to at least 1: 0.3 becomes 1 and 1.5 stays. Both count as light, which
      // later gives a single piece a timed removal outside a match.
      f.mass = std::fmax(f.mass, 1.0f);
      f.flags |= FRAGMENT_LIGHT;
    }
    if (f.flags & FRAGMENT_REMOVE) {
      ++removed;
    } else if (box_is_large(f.box_min, f.box_max)) {
      f.flags |= FRAGMENT_LARGE;
      f.motion_type = fracture_motion_type(f.piece_count, e->flags | FRAGMENT_LARGE);
    } else {
      (f.piece_count <= 2 ? small_few : small_many).push_back(static_cast<int>(i));
    }
  }
  // Removals beyond those already marked, and the thinning out, apply to fragments of one or two
  // pieces. Larger groups have the first claim on the allowed motion types.
  const int a = static_cast<int>(small_few.size()), bcount = static_cast<int>(small_many.size());
  if (a + bcount > 0) {
    int allowed = 0, removals = 0;
    if (destruction_is_authority()) {
      const fracture_budget_result budget = fracture_budget(static_cast<int>(e->fragments.size()), e->flags);
      // Isolated fragments already count towards the budget: with 10 removals wanted and 3 marked,
      // 7 more are chosen.
      removals = std::max(budget.removals - removed, 0);
      allowed = budget.allowed;
    } else {
      // A machine without authority follows the count it received and allows no motion types, so
      // it does not make its own budget.
      removals = multiplayer_services_get().received_removals(b);
    }
    for (int i = 0; i < bcount && allowed > 0; ++i, --allowed) {
      fracture_fragment& f = e->fragments[small_many[i]];
      f.motion_type = fracture_motion_type(f.piece_count, e->flags);
    }
    const float never = 3.4e38f;
    // Spreads the removals evenly over the list instead of taking the first ones. For 10 fragments
    // and 4 removals the step is 2.5, so c runs 0, 2.5, 5, 7.5 and indexes 0, 2, 5 and 7 are
    // removed. With no removals c is out of reach, which also keeps the division by removals from
    // running with zero.
    float c = removals > 0 ? 0.0f : never;
    // When nothing is allowed the cursor starts past the end, so the branch that divides by
    // allowed is never entered.
    int mover_cursor = allowed > 0 ? 0 : a + 1;
    for (int j = 0; j < a; ++j) {
      fracture_fragment& f = e->fragments[small_few[j]];
      if (static_cast<float>(j) >= std::floor(c)) {
        f.flags |= FRAGMENT_REMOVE;
        // The last term adds the distance by which j has run past the mark. It matters when more
        // removals are wanted than there are fragments and the step falls below 1; the mark then
        // keeps up with j and each fragment is removed.
        c = c + static_cast<float>(a) / static_cast<float>(removals) + (static_cast<float>(j) - std::floor(c));
      } else if (j >= mover_cursor) {
        f.motion_type = fracture_motion_type(f.piece_count, e->flags);
        mover_cursor = j + static_cast<int>(std::ceil(static_cast<float>(a) / static_cast<float>(allowed)));
      } else {
        f.flags |= FRAGMENT_LIGHT;
      }
    }
    if (multi_match_active() && destruction_is_authority() && g_frame.removal_count < FRACTURE_NETWORK_LIST) {
      // The count is capped before it is narrowed to 16 bits. Once the frame's list is full,
      // further buildings are not recorded.
      g_frame.removals[g_frame.removal_count++] = {b->handle, static_cast<uint16_t>(std::min(removals, 4095))};
    }
  }
  bool any_removed = false;
  // Crumbling is for a fixed building that had no damage before this break, outside a match.
  const bool crumble = !multi_match_active() && b->mtype == 0 && b->damage_percent <= 0.0f;
  for (fracture_fragment& f : e->fragments) {
    const bool remove = (f.flags & FRAGMENT_REMOVE) != 0;
    for (int i = 0; i < f.piece_count; ++i) {
      const uint16_t piece = e->pieces[f.first + i];
      if (crumble) g_hooks.crumble_piece(b, piece);
      if (state_of(shape, piece).flags & PIECE_STATE_DYNAMIC_LINK)
        destruction_handler_hooks_get().dynamic_link_break(b, piece, true);
      // The piece leaves the building's shape here even if it will live on in a new object. The
      // lines after the test below concern pieces that are gone for good.
      destroyable_shape_set_piece(shape, piece, false);
      if (!remove) continue;
      destroyable_piece_state& p = state_of(shape, piece);
      destroyable_shape_remove_piece(shape, piece, false);
      ++destruction_counts_get().pieces_removed;
      drop_links(shape, piece);
      clear_marks(shape, piece, PASS_MARKS);
      // What hung from the piece loses its hold.
      destruction_level_object_services_get().attachments_follow(b, nullptr, &piece, 1);
      any_removed = true;
      // The cut-bare mark is still readable here because PASS_MARKS does not include it.
      if (!break_effects_allowed() || (p.flags & PIECE_STATE_CUT_BARE)) continue;
      const destroyable_piece& d = shape->base->pieces[piece];
      if (d.flags & PIECE_SHATTERS) {
        // Every broken shatter piece becomes a pane of glass; only one carrying the special state
        // also plays its material's effect.
        glass_record* glass = zvk_mover_hooks_get().glass_create(b, piece, world_point(b, d.position),
                                                                 vector3_rotated(f.impulse, b->orientation));
        if (glass) glass_ring_add(b, glass);
        if (!(p.flags & PIECE_STATE_SPECIAL)) continue;
      }
      destruction_handler_hooks_get().material_effect_play(d.material_id, 0, 0, world_point(b, d.position));
    }
    // A count of zero makes object creation and finishing skip the fragment. Its box is kept, so
    // fracture_record_volumes still records the space it filled.
    if (remove) f.piece_count = 0;
  }
  shape->flags |= SHAPE_BOX_STALE;
  if (b->body != BODY_NONE) {
    if (!any_removed) physkit_body_activate(b->body);
  }
  return true;
}

// ---- objects ----
object* fracture_piece_object(zvk_mover* building, uint32_t piece, int motion_type, bool delayed_removal) {
  zvk_destroyable_shape* shape = building->shape;
  const destroyable_piece_state& p = state_of(shape, piece);
  // A negative delay means that no removal is scheduled.
  int32_t delay = -1;
  bool network_id = false;
  if (p.flags & PIECE_STATE_CUT_DEBRIS) {
    motion_type = 5;
    delay = random_int_range(1000, 2000);
  } else {
    const bool networked = multi_match_active();
    if (networked) {
      const destroyable_piece& d = shape->base->pieces[piece];
      const vector3 ext = d.box_max - d.box_min;
      const int big = (ext.x > 1.5f) + (ext.y > 1.5f) + (ext.z > 1.5f);
      // In a match a piece is shared if it exceeds 1.5 on two axes or carries the state bit, and
      // the frame's list has room. A 2.0 by 1.8 by 0.3 slab qualifies, a 4.0 by 0.5 by 0.5 bar
      // does not. Shared pieces get type 3 and no timer; the others are removed after a while.
      network_id = g_frame.new_general_mover_count < FRACTURE_NETWORK_LIST && (big >= 2 || (p.flags & 0x400000));
      if (network_id) {
        motion_type = 3;
      } else {
        motion_type = motion_type == 5 ? 5 : 4;
        delay = random_int_range(2000, 5000);
      }
    } else if (delayed_removal) {
      delay = random_int_range(2000, 5000);
    }
  }
  // The carried shape and the building are named by id and handle, never by address.
  general_mover_debris_desc desc;
  desc.building = building;
  desc.piece = piece;
  desc.motion_type = motion_type;
  desc.destruct_uid = building->destruct_uid;
  prop_block props;
  if (!general_mover_debris_properties(desc, &props)) return nullptr;
  object* o = g_hooks.create_piece_object(building, &props);
  if (!o) return nullptr;
  destroyable_shape_assign_owner(o, piece, shape);
  if (network_id) list_add(g_frame.new_general_movers, &g_frame.new_general_mover_count, o->handle);
  if (delay >= 0)
    if (auto* mover = dynamic_cast<object_mover*>(o)) object_mover_schedule_removal(mover, delay);
  return o;
}

namespace {

// Salvage thrown from a piece object: q drops, 1.0 for a building made by the pass, else by how
// much of the building is gone against its destroyed share.
void salvage_drop(zvk_mover* b, object* at, const vector3& impulse) {
  if (!(g_hooks.salvage_drops_enabled() || (b->zvk_flags & ZVK_SALVAGE_ALWAYS)) || b->salvage_num_pieces == 0) return;
  float q = 1.0f;
  if (!(b->mover_flags & MOVER_DEBRIS)) {
    const float total = static_cast<float>(b->shape->base->piece_count);
    const float k = total > 0.0f ? 1.0f - static_cast<float>(b->shape->owned_count) / total : 0.0f;
    // An unset or negative share falls back to the default, which keeps the division below from
    // using zero.
    const float share = b->game_destroyed_pct > 0.0f ? b->game_destroyed_pct : ZVK_GAME_DESTROYED_DEFAULT;
    q = (k / share) * (k / share) * static_cast<float>(b->salvage_num_pieces);
    if (b->is_dead()) q = static_cast<float>(b->salvage_num_pieces);
  }
  auto clamp = [](float v) { return v < -1000.0f ? -1000.0f : v > 1000.0f ? 1000.0f : v; };
  // Each axis is limited on its own, and the lift of 3 is added after that, so the upward part can
  // reach 1003.
  const vector3 throw_impulse{clamp(impulse.x), clamp(impulse.y) + 3.0f, clamp(impulse.z)};
  // Whole units drop for certain and the remainder by chance: 3.2 gives three drops and a fourth
  // with a chance of about 0.2. The building's remaining salvage caps the number, and the last
  // test ends the loop once q is used up.
  while (b->salvage_num_pieces > 0 && (q > 1.0f || random_unit_float() <= q) && q > 0.0f) {
    g_hooks.salvage_spawn(at, throw_impulse);
    q -= 1.0f;
    --b->salvage_num_pieces;
  }
}

}  // namespace

// Turns each remaining fragment into an object: a lone piece through fracture_piece_object, a
// group as a new building over its own shape. The pieces left the building's shape in
// fracture_classify, and a fragment that gets no object has its pieces removed.
void fracture_create_objects(fracture_entry* e) {
  zvk_mover* b = e->building;
  zvk_destroyable_shape* shape = b->shape;
  for (fracture_fragment& f : e->fragments) {
    if (f.piece_count <= 0) continue;
    if (f.piece_count == 1) {
      const uint16_t piece = e->pieces[f.first];
      // The push was already summed into the fragment, so the piece's record can go.
      clear_marks(shape, piece, PASS_MARKS);
      f.object = fracture_piece_object(b, piece, f.motion_type, (f.flags & FRAGMENT_LIGHT) || f.motion_type == 5);
      if (f.object) {
        debris_list_add(f.object->subtype == 1 ? DEBRIS_BUILDING_MOVERS : DEBRIS_GENERAL_MOVERS, f.object);
        salvage_drop(b, f.object, vector3_rotated(f.impulse, b->orientation));
      }
      ++destruction_counts_get().pieces_broken_off;
      if (f.object) ++destruction_counts_get().piece_movers;
      if (!f.object) {
        // Refused: the piece is removed from the building.
        destroyable_shape_remove_piece(shape, piece, false);
        ++destruction_counts_get().pieces_removed;
        drop_links(shape, piece);
        f.piece_count = 0;
      }
      continue;
    }
    // The part works on the same base data and key as the building, so piece numbers mean the same
    // in both shapes.
    zvk_destroyable_shape* part = destroyable_shape_create(shape->base, shape->key);
    if (part) {
      for (int i = 0; i < f.piece_count; ++i) {
        const uint16_t piece = e->pieces[f.first + i];
        clear_marks(shape, piece, PASS_MARKS | PIECE_STATE_QUEUED_WORK);
        destroyable_shape_set_piece(part, piece, true);
      }
      part->box_min = f.box_min;
      part->box_max = f.box_max;
      if (!multi_match_active()) {
        if (f.heavy & FRACTURE_HEAVY) part->flags |= SHAPE_HEAVY;
        if (f.heavy & FRACTURE_VERY_HEAVY) part->flags |= SHAPE_VERY_HEAVY;
      }
      // The shape is brought up to date before the mover is created, because the mover receives it
      // complete.
      destroyable_shape_update(part);
      destroyable_shape_sync_kit(part, BODY_NONE);
    }
    zvk_mover* mover = part ? g_hooks.create_building(b, part, f.motion_type) : nullptr;
    if (!mover) {
      for (int i = 0; i < f.piece_count; ++i) {
        const uint16_t piece = e->pieces[f.first + i];
        if (part) destroyable_shape_set_piece(part, piece, false);
        clear_marks(shape, piece, PASS_MARKS);
        destroyable_shape_remove_piece(shape, piece, false);
        drop_links(shape, piece);
      }
      destruction_counts_get().pieces_broken_off += static_cast<uint32_t>(f.piece_count);
      destruction_counts_get().pieces_removed += static_cast<uint32_t>(f.piece_count);
      if (part) destroyable_shape_release(part);
      f.piece_count = 0;
      continue;
    }
    f.object = mover;
    debris_list_add(DEBRIS_BUILDING_MOVERS, mover);
    ++destruction_counts_get().parts_created;
    destruction_counts_get().pieces_broken_off += static_cast<uint32_t>(f.piece_count);
    mover->mover_flags |= MOVER_DEBRIS;
    mover->destruct_uid = g_serial.fetch_add(1);
    if (multi_match_active() && !destruction_keep_fragments()) {
      multiplayer_services_get().network_removal(mover);
      g_hooks.destroy_object(mover);
      // Clearing the object makes fracture_finish skip the fragment. Leaving the loop here also
      // means that the building keeps its salvage.
      f.object = nullptr;
      continue;
    }
    if (destruction_is_network_host() && f.motion_type == 4) {
      debris_budget_hooks_get().schedule_removal(mover, random_int_range(1000, 2000));
    }
    // The fragment's pieces are no longer in owned_count, so they are added back to get the whole.
    // With 10 salvage, 30 pieces left and 20 in the fragment, the part takes 10 * 20 / 50 = 4 and
    // 6 stay. The division rounds down in the building's favour.
    const uint32_t total = shape->owned_count + static_cast<uint32_t>(f.piece_count);
    const uint32_t share = total ? b->salvage_num_pieces * static_cast<uint32_t>(f.piece_count) / total : 0;
    mover->salvage_num_pieces = share;
    b->salvage_num_pieces -= share;
  }
}

// The material that most of the fragment's pieces share, by count and not by mass. 255 stands for
// no material: such pieces are skipped, and it is the answer for an empty fragment.
uint8_t fracture_dominant_material(const fracture_entry& e, const fracture_fragment& f) {
  const zvk_destroyable_shape* shape = e.building->shape;
  if (!shape || f.piece_count <= 0) return 255;
  uint16_t counts[256] = {};
  uint8_t best = 255;
  for (int i = 0; i < f.piece_count; ++i) {
    const uint16_t piece = e.pieces[f.first + i];
    const uint8_t m = shape->base->pieces[piece].material_id;
    if (m == 255) continue;
    if (++counts[m] > (best == 255 ? 0 : counts[best])) best = m;
  }
  return best;
}

// The velocity change that starts a large fragment falling. One that is taller than it is wide or
// deep is tipped sideways, away from the building's centre; height 16 gives 2. Others are pushed
// down; sides of 15 and 10 give 5 * 0.22 = 1.1.
vector3 fracture_topple_push(const vector3& extents, const vector3& from_centre) {
  const float dx = std::fabs(extents.x), dy = std::fabs(extents.y), dz = std::fabs(extents.z);
  if (dy <= dx || dy <= dz) return vector3{0.0f, -std::sqrt(dx + dz) * 0.22f, 0.0f};
  vector3 h{from_centre.x, 0.0f, from_centre.z};
  // Straight above or below the centre there is no direction to take from the offset, and
  // normalising it would be meaningless, so a random one is drawn.
  if (vector3_length(h) < 0.1f) {
    const float angle = random_float_range(0.0f, 6.2831853f);
    h = vector3{std::cos(angle), 0.0f, std::sin(angle)};
  }
  return vector3_normalized(h) * (std::sqrt(dy) * 0.5f);
}

// Sets the new objects in motion, then settles what is left of the building. The building may be
// destroyed here, so nothing may use it after this call.
void fracture_finish(fracture_entry* e) {
  zvk_mover* b = e->building;
  zvk_destroyable_shape* shape = b->shape;
  const bool fixed = b->mtype == 0;
  const bool networked = multi_match_active();
  // Taken before the shape is updated at the end, so it comes from the box as it was with the
  // pieces still in place.
  const vector3 centre = (shape->box_min + shape->box_max) * 0.5f;
  for (fracture_fragment& f : e->fragments) {
    object* o = f.object;
    if (!o || f.piece_count <= 0) continue;
    destruction_note_dynamic(o);
    const bool is_building = o->type == 2 && o->subtype == 1;
    if (is_building) {
      auto* m = static_cast<zvk_mover*>(o);
      if (networked) list_add(g_frame.new_movers, &g_frame.new_mover_count, o->handle);
      m->zvk_flags &= ~ZVK_UNTOUCHED;
      if (f.flags & FRAGMENT_LARGE) m->mover_flags |= MOVER_LARGE;
      if (e->flags & FRACTURE_HEAVY)
        building_set_heavy(m, SHAPE_HEAVY | ((e->flags & FRACTURE_VERY_HEAVY) ? SHAPE_VERY_HEAVY : 0));
    }
    destruction_level_object_services_get().attachments_follow(b, o, e->pieces.data() + f.first, f.piece_count);
    // About one loose piece in three trails, 34 values out of 100, and only beyond 4 units from
    // the camera; the distance is compared squared.
    if (!is_building && f.piece_count == 1 && random_uint() % 100 <= 33 &&
        vector3_distance_squared(o->position, camera_world_position()) > 16.0f) {
      const uint16_t piece = e->pieces[f.first];
      const destruction_material* material = material_from_id(shape->base->pieces[piece].material_id);
      const effect_material* look = material ? material->effect : nullptr;
      if (look) {
        // Fire needs an exploded fragment, a material with a fire trail and a one in four draw.
        // Otherwise dust is used, and a negative row means that there is none. Fire also gets the
        // long duration.
        const bool fire = (f.flags & FRAGMENT_EXPLODED) && look->fire_trail >= 0 && random_uint() % 4 == 0;
        const int32_t effect = fire ? look->fire_trail : look->dust_trail;
        if (effect >= 0) debris_trail_queue(o, effect, fire);
      }
    }
    if (o->body != BODY_NONE) {
      physkit_body_activate(o->body);
      if (!fixed && b->body != BODY_NONE) {
        // A piece of a moving building starts with the speed the building had at that spot,
        // including its spin. This sets the velocity outright, so it has to come before the
        // impulses below or it would wipe them out.
        physkit_body_set_linear_velocity(o->body, physkit_body_get_point_velocity(b->body, o->position));
      }
    }
    const vector3 at = world_point(b, (f.box_min + f.box_max) * 0.5f);
    if (fixed && (f.flags & (FRAGMENT_BROKEN_LINKS | FRAGMENT_PUSHED))) {
      destruction_handler_hooks_get().material_effect_play(fracture_dominant_material(*e, f), 1, 0, at);
    }
    if ((f.flags & FRAGMENT_PUSHED) && o->body != BODY_NONE && vector3_length(f.impulse) > 0.0f) {
      physkit_body_apply_point_impulse(o->body, vector3_rotated(f.impulse, b->orientation),
                                       world_point(b, f.impulse_position));
    }
    // Pieces broken from a fixed building start at rest, so a large one needs a nudge to topple.
    // The push acts at the middle of its top face, where it turns the fragment as well as moving
    // it.
    if ((f.flags & FRAGMENT_LARGE) && fixed && is_building && o->body != BODY_NONE) {
      const vector3 extents = f.box_max - f.box_min;
      const vector3 mid = (f.box_min + f.box_max) * 0.5f;
      const vector3 push = fracture_topple_push(extents, mid - centre);
      const vector3 above = world_point(b, mid + vector3{0.0f, extents.y * 0.5f, 0.0f});
      physkit_body_apply_point_velocity_change(o->body, vector3_rotated(push, b->orientation), above);
    }
  }
  // The building's render model lets go of the pieces that left for the new objects.
  b->request_piece_update();
  g_hooks.building_damage_update(b);
  shape->flags |= SHAPE_BOX_STALE;
  destroyable_shape_update(shape);
  // Too little is left to keep as a building: almost no mass, no pieces, or a moving building down
  // to a single piece. A fixed one may live on with one piece.
  if (shape->total_mass < 1.0f || shape->owned_count == 0 || (b->mtype != 0 && shape->owned_count == 1)) {
    if (networked) {
      list_add(g_frame.removed, &g_frame.removed_count, b->handle);
      // The other machines are told while the building still exists.
      multiplayer_services_get().network_removal(b);
    }
    e->removed = true;
    g_hooks.destroy_object(b);
    return;
  }
  destroyable_shape_compact_tree(shape);
  if (b->mtype != 0) {
    // A moving building that has shrunk enough loses its large mark; a fixed one keeps whatever it
    // had.
    if (!box_is_large(shape->box_min, shape->box_max)) b->mover_flags &= ~MOVER_LARGE;
  }
}

// Records the space that each fragment left behind, for the navigation repair. Only fixed
// buildings outside a match are recorded. It works from the boxes, so removed fragments count as
// well.
void fracture_record_volumes(const fracture_entry& e) {
  const zvk_mover* b = e.building;
  if (multi_match_active() || b->mtype != 0) return;
  for (const fracture_fragment& f : e.fragments) {
    // A box with its minimum above its maximum was never filled and has no volume to record.
    if (f.box_min.x > f.box_max.x || f.box_min.y > f.box_max.y || f.box_min.z > f.box_max.z) continue;
    uint32_t flags = 0;
    if (f.flags & FRAGMENT_LARGE) flags |= DESTROYED_VOLUME_RUBBLE;
    if (f.heavy & FRACTURE_HEAVY) flags |= DESTROYED_VOLUME_HEAVY;
    // The record is finished and the pool's lock let go before the repair queue takes it.
    const int32_t volume = destroyed_volume_create(f.box_min, f.box_max, b->orientation, b->position, flags);
    if (volume == DESTROYED_VOLUME_NONE) {
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
      continue;
    }
    destruction_ai_services_get().nav_repair_enqueue(volume);
  }
}

// Runs the whole pass for the queued buildings, one after another through every stage. Returns the
// number taken from the queue, including those that were skipped or did not break.
int fracture_pass_run() {
  destruction_frame_advance();
  // In a match, a machine without authority keeps the lists it holds.
  if (!multi_match_active() || destruction_is_authority()) {
    g_frame = fracture_frame_lists{};
  }
  zvk_mover* buildings[MOVER_QUEUE_CAPACITY];
  const int n = g_hooks.take_movers(buildings, MOVER_QUEUE_CAPACITY);
  // One entry serves every building; fracture_split empties its vectors, so nothing carries over
  // from the building before.
  fracture_entry entry;
  for (int i = 0; i < n; ++i) {
    zvk_mover* b = buildings[i];
    if (!b || b->is_being_destroyed() || !b->shape) continue;
    entry.building = b;
    entry.handle = b->handle;
    entry.destruct_uid = b->destruct_uid;
    entry.removed = false;
    if (!fracture_classify(&entry)) continue;
    fracture_create_objects(&entry);
    // The volumes need the building's position and orientation, so they are recorded before
    // fracture_finish, which may destroy it.
    fracture_record_volumes(entry);
    fracture_finish(&entry);
  }
  // Impulses are dropped after the last building, because each search still looks up the records
  // of its own pieces. Those that no fragment used do not reach the next pass.
  piece_impulse_reset();
  return n;
}
