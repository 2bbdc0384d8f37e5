// The anchor contacts of the demo buildings: the game's contact query (each piece measured
// against what can anchor it) gives, in the same order, the contacts of the plain measure beside
// it here (each piece against every body its box reaches, the building's own body included and
// its results dropped), on the tower and the house as placed and after the charge.
#include <cstring>
#include <vector>

#include "destruction/destroyable_shape.h"
#include "destruction/dynamic_links.h"
#include "destruction/zvk_mover.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tests/game/demo_game.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 240;
// Compared with the counter in compare_contacts, which is raised before the test, so its first
// call is frame 1. The last entry equals FRAMES: a shorter run would skip it and lower
// NOTE_CHECKS.
constexpr uint32_t CHECKED_FRAMES[] = {1, 2, 30, 120, 240};

constexpr int NOTE_CHECKS = 0, NOTE_MISMATCHES = 1, NOTE_UNANSWERED = 2, NOTE_WORLD_CONTACTS = 3,
              NOTE_BUILDING_CONTACTS = 4, NOTE_TOWER_CONTACTS = 5, NOTE_HOUSE_CONTACTS = 6, NOTE_FIRST_BAD_FRAME = 7;

// One reported contact in a form that can be kept and compared: the other object is held by
// handle, not by pointer.
struct contact_line {
  uint32_t piece;
  object_handle other;
  uint32_t other_piece;
  // Compares all three fields, so comparing two vectors of lines also checks the number of
  // contacts and their order.
  bool operator==(const contact_line&) const = default;
};

// A null other stands for the fixed world. Its key is replaced by KIT_KEY_NONE, so a key passed
// along with a null object cannot make two world contacts differ.
void gather(void* user, uint32_t piece, object* other, uint32_t other_piece) {
  static_cast<std::vector<contact_line>*>(user)->push_back(
      {piece, other ? other->handle : OBJECT_HANDLE_NONE, other ? other_piece : KIT_KEY_NONE});
}

// The plain measure: a query phantom takes each owned piece's shape in turn and every body the
// broad phase finds at its box is measured, the building's own body too (then dropped).
bool plain_contacts(zvk_mover* mover, anchor_contact_fn contact, void* user) {
  kit_world* world = kit_object_world(mover->body);
  zvk_destroyable_shape* shape = mover->shape;
  if (!world) return false;
  // A building without pieces is answered with no contacts, unlike one whose body is in no world,
  // which is not answered.
  if (!shape || shape->piece_head == PIECE_NONE) return true;
  const collision_filter_info layer =
      collision_filter_make(collision_filter_layer(kit_object_filter_info(mover->body)), 0);
  bool answered = true;
  const kit_transform at = transform_to_kit(mover->position, mover->orientation);
  kit_object_id phantom = KIT_NO_OBJECT;
  kit_array<kit_body_pair> pairs;
  const uint32_t piece_count = shape->base->piece_count;
  uint16_t piece = shape->piece_head;
  // The pieces form a linked ring through next. The step limit ends the walk even if the links
  // never return to the head, and an index outside the piece array stops it before it is used.
  for (uint32_t steps = 0; piece < piece_count && steps < piece_count; ++steps) {
    kit_shape* child = shape->base->piece_shapes[piece].child;
    // A child that wraps another shape is measured by the inner shape at the piece's own
    // transform; an unwrapped child is measured directly at the mover's transform.
    kit_shape* inner = child ? kit_shape_wrapped(child) : nullptr;
    kit_transform place = at;
    if (inner) {
      vector3 position;
      matrix33 orientation;
      destroyable_shape_piece_transform(piece, shape, &position, &orientation);
      place = transform_to_kit(position, orientation);
    } else {
      inner = child;
    }
    if (inner) {
      // One phantom serves the whole walk: the first piece with a shape creates it, later ones
      // only swap its shape and place.
      if (phantom == KIT_NO_OBJECT) {
        phantom = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, inner, place, layer);
        if (phantom == KIT_NO_OBJECT || !kit_world_add_phantom(world, phantom)) {
          answered = false;
          break;
        }
      } else {
        kit_phantom_set_shape(phantom, inner);
        kit_phantom_set_transform(phantom, place);
      }
      pairs.clear();
      if (!kit_phantom_get_penetrations(phantom, &pairs, PHYSICS_COLLISION_TOLERANCE)) {
        // Contacts already handed to the callback stay reported; only the return value tells that
        // the list is incomplete.
        answered = false;
        break;
      }
      for (int i = 0; i < pairs.count(); ++i) {
        const kit_object_id body = pairs[i].b;
        if (body == mover->body) continue;
        object* owner = physics_entity_owner(body);
        // Movers are reported with the key of the piece hit. Other bodies count as world only if
        // they cannot move, so a movable body that belongs to no mover is dropped.
        if (owner && owner->type == OBJECT_TYPE_MOVER) {
          contact(user, piece, owner, pairs[i].key_b);
        } else if (!physkit_body_is_movable(body)) {
          contact(user, piece, nullptr, KIT_KEY_NONE);
        }
      }
    }
    piece = shape->state->pieces[piece].next;
    if (piece == shape->piece_head) break;
  }
  // The early breaks come through here too. A phantom that was created but not added has no world
  // to be removed from, yet its reference must still be released.
  if (phantom != KIT_NO_OBJECT) {
    if (kit_object_world(phantom)) kit_world_remove_phantom(world, phantom);
    kit_object_remove_reference(phantom);
  }
  return answered;
}

void compare_building(zvk_mover* m, uint32_t frame) {
  std::vector<contact_line> game, plain;
  const bool game_answered = dynamic_links_hooks_get().contacts(m, gather, &game);
  const bool plain_answered = plain_contacts(m, gather, &plain);
  ++g_demo.notes[NOTE_CHECKS];
  if (!game_answered || !plain_answered) ++g_demo.notes[NOTE_UNANSWERED];
  // Two failed answers with equal lists are no mismatch; NOTE_UNANSWERED catches that case.
  if (game != plain || game_answered != plain_answered) {
    ++g_demo.notes[NOTE_MISMATCHES];
    // Zero can mean "none yet" because frames are counted from 1.
    if (g_demo.notes[NOTE_FIRST_BAD_FRAME] == 0) g_demo.notes[NOTE_FIRST_BAD_FRAME] = static_cast<int32_t>(frame);
  }
  // The totals come from the game's list alone, which is enough while the mismatch count is 0.
  for (const contact_line& c : game)
    ++g_demo.notes[c.other == OBJECT_HANDLE_NONE ? NOTE_WORLD_CONTACTS : NOTE_BUILDING_CONTACTS];
  const int32_t found = static_cast<int32_t>(game.size());
  if (std::strcmp(m->chunk_name, "demo_tower") == 0) g_demo.notes[NOTE_TOWER_CONTACTS] += found;
  if (std::strcmp(m->chunk_name, "demo_house") == 0) g_demo.notes[NOTE_HOUSE_CONTACTS] += found;
}

// Every building in the world with a body there, at the checked frames.
void compare_contacts(float) {
  static uint32_t frame = 0;
  ++frame;
  bool checked = false;
  for (uint32_t f : CHECKED_FRAMES) checked |= f == frame;
  if (!checked) return;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (m->shape && m->body != BODY_NONE && kit_object_world(m->body)) compare_building(m, frame);
  }
}

class anchor_contacts : public demo_game {};

TEST_F(anchor_contacts, the_demo_buildings_find_the_contacts_of_the_plain_measure) {
  const demo_result r = run("demo_explosion.txt", FRAMES, compare_contacts);
  ASSERT_EQ(r.exit_code, 0);
  // Without broken parts the later frames would only measure intact buildings again.
  ASSERT_GT(r.counts.parts_created, 0u) << "the charge broke the tower";
  EXPECT_GE(r.notes[NOTE_CHECKS], 2 * 5) << "the tower and the house at every checked frame, the parts too";
  EXPECT_EQ(r.notes[NOTE_UNANSWERED], 0);
  EXPECT_EQ(r.notes[NOTE_MISMATCHES], 0) << "first at frame " << r.notes[NOTE_FIRST_BAD_FRAME];
  // These counts must be positive, since two empty lists would also compare equal.
  EXPECT_GT(r.notes[NOTE_WORLD_CONTACTS], 0);
  EXPECT_GT(r.notes[NOTE_TOWER_CONTACTS], 0);
  EXPECT_GT(r.notes[NOTE_HOUSE_CONTACTS], 0);
}

}  // namespace
