/*
 * Builds the character collision shapes from two constant tables and lends them out by posture
 * index. character_shapes_init fills both global sets and the ground box and gives everything back
 * when a needed shape is refused; character_shapes_release empties them, so the lookups return
 * null before the one and after the other. character_get_shape_segment doesn't ask the shapes but
 * repeats the arithmetic of make_posture from the same tables, so the two must change together.
 */
#include "physics/character_shapes.h"

#include "base/message.h"
#include "physics/character_controller_state.h"
#include "platform/physics/kit_shape.h"

namespace {

// A posture's shape: a capsule or a ball of height h and radius r (none: radius 0).
struct posture_spec {
  bool ball;
  float height;
  float radius;
};

constexpr posture_spec PLAYER_POSTURES[8] = {
    {false, 1.8f, 0.4f}, {false, 1.2f, 0.4f}, {true, 0.4f, 0.4f},   {false, 1.8f, 0.4f},
    {false, 1.2f, 0.4f}, {true, 0.4f, 0.3f},  {false, 0.85f, 0.4f}, {false, 1.5f, 0.4f},
};
// Entry 6 has radius 0: this set has no shape there, and init accepts that null while any other
// one fails it.
constexpr posture_spec OTHER_POSTURES[8] = {
    {false, 1.8f, 0.45f},  {false, 1.325f, 0.45f}, {true, 0.45f, 0.45f}, {false, 1.8f, 0.3f},
    {false, 1.325f, 0.3f}, {true, 0.45f, 0.3375f}, {false, 0.0f, 0.0f},  {false, 1.5f, 0.45f},
};

kit_shape* g_player_shapes[8] = {};
kit_shape* g_other_shapes[8] = {};
kit_shape* g_ground_box = nullptr;

kit_shape* make_posture(const posture_spec& s) {
  if (s.radius <= 0.0f) return nullptr;
  if (s.ball) {
    kit_shape* ball = kit_shape_create_sphere(s.radius);
    // A ball of height 0 stays centred on the position, without the float offset.
    if (!ball || s.height == 0.0f) return ball;
    kit_shape* moved = kit_shape_create_translate(ball, {0.0f, s.height + CHARACTER_SHAPE_FLOAT, 0.0f});
    // Drops the creating reference whether or not the translate succeeded, so the result is all
    // that is left to own.
    kit_shape_remove_reference(ball);
    return moved;
  }
  // Height 1.8 and radius 0.4 put the upper centre at 1.4 and the top of the cap at 1.8. The float
  // offset raises the lower centre alone, so it shortens the capsule from below.
  return kit_shape_create_capsule({0.0f, s.radius + CHARACTER_SHAPE_FLOAT, 0.0f}, {0.0f, s.height - s.radius, 0.0f},
                                  s.radius);
}

void release_set(kit_shape** set) {
  for (int i = 0; i < 8; ++i) {
    if (set[i]) kit_shape_remove_reference(set[i]);
    // Nulling the slot lets release run twice without dropping a reference twice.
    set[i] = nullptr;
  }
}

const posture_spec* spec_of(const character_controller* c, int posture) {
  if (posture < 0 || posture >= 8) return nullptr;
  return c->player_set ? &PLAYER_POSTURES[posture] : &OTHER_POSTURES[posture];
}

}  // namespace

bool character_shapes_init() {
  // Lets init run again without leaking the shapes of an earlier call.
  character_shapes_release();
  for (int i = 0; i < 8; ++i) {
    g_player_shapes[i] = make_posture(PLAYER_POSTURES[i]);
    g_other_shapes[i] = make_posture(OTHER_POSTURES[i]);
    if (!g_player_shapes[i] || (!g_other_shapes[i] && OTHER_POSTURES[i].radius > 0.0f)) {
      msg_set("character posture %d shape refused: %s", i, kit_last_error());
      character_shapes_release();
      return false;
    }
  }
  g_ground_box = character_ground_box_create({0.0f, 1.0f, 0.0f}, {0.33f, 1.0f, 0.33f});
  if (!g_ground_box) {
    msg_set("character ground box refused: %s", kit_last_error());
    character_shapes_release();
    return false;
  }
  return true;
}

void character_shapes_release() {
  release_set(g_player_shapes);
  release_set(g_other_shapes);
  if (g_ground_box) kit_shape_remove_reference(g_ground_box);
  g_ground_box = nullptr;
}

kit_shape* character_posture_shape(bool player, int posture) {
  if (posture == CHARACTER_POSTURE_GROUND) return g_ground_box;
  if (posture < 0 || posture >= 8) return nullptr;
  // The pointer is lent without an added reference and is replaced by the next init.
  return player ? g_player_shapes[posture] : g_other_shapes[posture];
}

kit_shape* character_ground_box_create(const vector3& centre, const vector3& half) {
  kit_shape* box = kit_shape_create_box(kit_vec(half), KIT_DEFAULT_CONVEX_RADIUS);
  if (!box) return nullptr;
  kit_shape* moved = kit_shape_create_translate(box, kit_vec(centre));
  kit_shape_remove_reference(box);
  return moved;
}

void character_get_shape_segment(const character_controller* c, vector3* a, vector3* b, float* radius) {
  const posture_spec* s = spec_of(c, c->posture);
  if (s && s->radius > 0.0f && !s->ball) {
    *a = {0.0f, s->radius + CHARACTER_SHAPE_FLOAT, 0.0f};
    *b = {0.0f, s->height - s->radius, 0.0f};
    *radius = s->radius;
    return;
  }
  if (s && s->ball && s->height != 0.0f) {
    *a = *b = {0.0f, s->height + CHARACTER_SHAPE_FLOAT, 0.0f};
    *radius = s->radius;
    return;
  }
  *a = *b = vector3{};
  *radius = 0.0f;
}
