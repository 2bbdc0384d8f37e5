#pragma once
// Whether a moving object will come close to a character, when, where, and close enough to hit:
// the one question every danger reaction asks (dodges, cowering, staying down, fleeing). Three
// tests answer it: a straight line, a ballistic arc under gravity and a flat test for cars on the
// ground, with radii, speed rules and time limits by the kind of object (items, falling building
// pieces, vehicles). Main thread only.

#include "base/vector.h"

class human;
class object;

constexpr float THREAT_GRAVITY_HALF = 4.9f;  // the arc falls 4.9 t squared metres
constexpr float THREAT_ITEM_RADIUS = 5.0f;
constexpr float THREAT_MIN_ITEM_SPEED = 0.1f;
constexpr float THREAT_MIN_CAR_SPEED = 5.0f;
constexpr float THREAT_FLAT_MIN_SPEED = 4.0f;
constexpr float THREAT_PLAYER_CAR_RANGE_SQ = 100.0f;  // a friendly human within 10 m of the player's car
constexpr float THREAT_PLAYER_CAR_FACTOR = 3.0f;
constexpr float THREAT_PLAYER_CAR_TOP = 15.0f;
constexpr float THREAT_GROUNDED_HEIGHT = 1.9f;
constexpr float THREAT_STEEP_SLOPE = 0.5f;  // height over horizontal distance: steeply above or below

struct incoming_threat {
  vector3 velocity;       // the object's, zero when unknown
  vector3 offset;         // the character's centre point minus the object's position
  float distance = 0.0f;  // |offset|
  float speed = 0.0f;     // |velocity|
  float time = -1.0f;     // seconds to the closest point, -1 none
  vector3 closest_point;  // the object at `time`
  float miss_distance = -1.0f;
  bool will_hit = false;  // miss_distance within `radius`
  float radius = 0.0f;    // the radius the test used (0 when none ran)
};

// Fills the record for the object against the human; will_hit false and time -1 when there is no
// threat (or either is null).
void threat_predict(incoming_threat* out, object* moving, human* h);

// ---- the three tests (velocity, offset, distance and speed already filled) ----
// The true closest approach of a straight flight from `position`: time = distance x cosine /
// speed, miss = distance x sine. False (no threat) when nearly still, at the centre or moving away.
bool threat_straight_line(incoming_threat* t, const vector3& position, float radius);
// A flight under gravity: the times the arc crosses the centre's height and the straight-line
// nearest time; the candidate position nearest the centre wins. False when there is none.
bool threat_ballistic(incoming_threat* t, const vector3& position, float radius);
// A car on the ground towards the human (horizontal speed at least 4, not steeply above or below):
// the horizontal closest approach. False otherwise.
bool threat_flat(incoming_threat* t, const vector3& position, float radius);
// No threat: time and miss -1, no hit.
void threat_clear_result(incoming_threat* t);

// The plain estimate the danger passes used before the prediction: the velocity against the
// centre point, radius half the box diagonal plus half a metre. Kept for moving characters (whom
// the prediction does not cover) and as the benchmark's anchor.
void threat_closest_approach_plain(incoming_threat* out, object* moving, human* h);
