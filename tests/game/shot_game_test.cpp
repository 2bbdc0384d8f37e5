// The scripted shot in the running demo, as "-script demo_shot.txt -input demo_shot_input.txt"
// runs it at 30 frames a second: the player stands at the shooting position north of the tower with
// the rocket launcher, the on-foot camera behind it turned to the tower; the left button fires a
// rocket that flies through the control dispatch, the weapon and the launch, meets the tower and
// detonates; the explosion is applied a frame later and breaks tower pieces, its effects and
// destruction's debris effects run their particles and end; a second rocket, after the mouse turns
// the view down, detonates on the open ground in front of the tower. Both blasts leave scorch marks:
// on the tower's model and on the terrain. The frames are those of the first run, required of every
// later one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/geometry.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "characters/human_equipment.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "destruction/destruction_console.h"
#include "destruction/explosion_requests.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_counts.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "effects/vfx/particle_manager.h"
#include "effects/zone_decals.h"
#include "physics/blast_contacts.h"
#include "physics/queries.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/renderable_instance.h"
#include "tests/game/demo_game.h"
#include "tests/game/tower_part.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 480;
constexpr int SHOTS = 2;
constexpr int SETTLED_FRAME = 150;  // the first blast's pieces have come to rest, the second round not fired

enum note : int {
  NOTE_CAMERA_MODE,                                       // the camera's mode on the first fire frame
  NOTE_BEHIND_MM,                                         // the player ahead of the camera along its forward
  NOTE_LEFT_MM,                                           // the player left of the camera along its right
  NOTE_TURNED_TO_TOWER,                                   // the camera's forward line meets the tower
  NOTE_FIRE_FRAME,                                        // two notes: the frames the rounds were fired
  NOTE_ROUNDS_LOST = NOTE_FIRE_FRAME + SHOTS,             // two: rounds the launcher lost that frame
  NOTE_MUZZLE_EFFECTS = NOTE_ROUNDS_LOST + SHOTS,         // two: muzzle effects made that frame
  NOTE_MUZZLE_OFF_MM = NOTE_MUZZLE_EFFECTS + SHOTS,       // two: the newest effect's distance from the muzzle
  NOTE_LAUNCHER_ROCKETS = NOTE_MUZZLE_OFF_MM + SHOTS,     // two: projectiles of the launcher's row made then
  NOTE_DETONATION_FRAME = NOTE_LAUNCHER_ROCKETS + SHOTS,  // two: the frames the requests were queued
  NOTE_OWNER_IS_PLAYER = NOTE_DETONATION_FRAME + SHOTS,   // two
  NOTE_APPLIED_FRAME = NOTE_OWNER_IS_PLAYER + SHOTS,      // two: the frames the requests were applied
  NOTE_FIRST_HIT_TOWER = NOTE_APPLIED_FRAME + SHOTS,      // the first rocket's contact was the tower
  NOTE_SECOND_OVER_GROUND_MM,                             // the second detonation's height over the terrain under it
  NOTE_SECOND_FROM_TOWER_MM,                              // its distance from the tower's box
  NOTE_EXPLOSION_EFFECTS,                                 // explosion and debris effect objects made by the end
  NOTE_DEBRIS_EFFECTS,
  NOTE_PARTICLES_AFTER,  // the most live particles after the first detonation
  NOTE_EFFECTS_BEFORE,   // effect objects live before the first shot and at the end
  NOTE_EFFECTS_END,
  NOTE_EXPLOSION_EFFECT_LIVE,  // the newest explosion effect still exists at the end
  NOTE_DECALS_AFTER,           // two: decals placed by the end of the frame each explosion was applied
  NOTE_TOWER_DECALS = NOTE_DECALS_AFTER + SHOTS,  // the most decals the tower's model held after the first blast
  NOTE_GROUND_DECALS,                             // the most terrain pieces near the second blast that held a decal
  NOTE_TOWER_IN_PARTS,                            // the most tower pieces on parts before the first blast settled
  NOTE_TOWER_PARTS,                               // the most live parts then
  NOTE_TOWER_TOP_MM,                              // the tower's top before the shot
  NOTE_TOWER_STANDING_MM,                         // the top of what it still holds once the first blast settled
  NOTE_LAST
};
static_assert(NOTE_LAST <= DEMO_NOTES);

int g_frame = 0;
int g_shots = 0;
int g_detonations = 0;
int g_applied = 0;
int32_t g_rounds = -1;
weapon_counts g_weapons;
effect_counts g_effects;
int g_explosions = 0;
int g_effects_live = 0;  // effect objects live at the end of the frame before
object_handle g_first_contact = OBJECT_HANDLE_NONE;
void (*g_handle_impact)(object*, const contact_record&, object*) = nullptr;

// The game's impact handler, noting what the first rocket met.
void watched_impact(object* p, const contact_record& record, object* other) {
  const projectile* rocket = projectile_from_object(p);
  if (g_shots == 1 && g_first_contact == OBJECT_HANDLE_NONE && rocket && !rocket->spent && other)
    g_first_contact = other->handle;
  g_handle_impact(p, record, other);
}

zvk_mover* tower() { return destruction_building_named("demo_tower"); }

vector3 g_second_at;  // where the second rocket's explosion was queued

// The decals on the tower's model.
int tower_decals() {
  zvk_mover* t = tower();
  auto* model =
      t ? static_cast<rl_renderable_instance*>(static_cast<rl_destroyable_model_instance*>(t->get_render_model()))
        : nullptr;
  return model ? model->effect_count() : -1;
}

// The terrain pieces within the rocket row's blast radius of the point that hold a decal: the zone
// object is the owner of the ground the blast touches.
int ground_decals(const vector3& at) {
  const explosion_info* row = weapon_info_find("rocket_launcher")->explosion;
  blast_contact points[BLAST_CONTACTS_MAX];
  const int count = physics_blast_contacts(at, 1.0f, points, BLAST_CONTACTS_MAX);
  for (int i = 0; i < count; ++i) {
    object* zone = object_from_handle(points[i].object);
    if (!zone || zone->type != OBJECT_TYPE_ZONE) continue;
    zone_decal_target targets[ZONE_DECAL_TARGETS_MAX];
    const int found = zone_decal_targets_collect(zone, at, row->blast_decal_radius, targets, ZONE_DECAL_TARGETS_MAX);
    int marked = 0;
    for (int k = 0; k < found; ++k) marked += targets[k].instance->effect_count() > 0;
    return marked;
  }
  return -1;
}

// The rounds the held weapon has left, loaded and in reserve (the launcher reloads in the frame it fires).
int32_t rounds_left(const player* p) {
  human_weapon_view v;
  return human_weapon_view_of(p, &v) ? v.magazine_rounds + v.reserve_rounds : -1;
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

// The newest muzzle effect's distance from the held weapon's muzzle tag.
int32_t muzzle_offset(const player* p) {
  weapon* w = weapon_from_object(human_get_weapon(p));
  const object* effect = object_from_handle(effect_counts_get().last[EFFECT_ORIGIN_MUZZLE]);
  vector3 muzzle;
  matrix33 frame;
  if (!w || !effect || !weapon_get_muzzle_transform(w, &muzzle, &frame)) return -1;
  return mm(vector3_distance(effect->position, muzzle));
}

void on_first_fire_frame(const player* p) {
  int32_t* n = g_demo.notes;
  const camera_controller& c = camera_record();
  n[NOTE_CAMERA_MODE] = c.mode;
  n[NOTE_BEHIND_MM] = mm(vector3_dot(p->position - c.published_position, c.published_orientation.forward));
  n[NOTE_LEFT_MM] = mm(-vector3_dot(p->position - c.published_position, c.published_orientation.right));
  if (zvk_mover* t = tower()) {
    // Its forward line meets the tower's box: a cone of 3 degrees about it does (the view sits over the shoulder).
    vector3 lo, hi;
    t->get_world_bbox(&lo, &hi);
    n[NOTE_TURNED_TO_TOWER] = bbox_intersects_cone(lo, hi, c.published_position, c.published_orientation.forward,
                                                   std::cos(3.0f * 3.14159265f / 180.0f));
  }
}

void note_detonation(const explosion_request& r) {
  int32_t* n = g_demo.notes;
  const int shot = g_detonations++;
  if (shot >= SHOTS) return;
  n[NOTE_DETONATION_FRAME + shot] = g_frame;
  n[NOTE_OWNER_IS_PLAYER + shot] = r.owner == local_player_handle();
  if (shot == 1) {
    g_second_at = r.position;
    float ground = 0.0f;
    if (terrain_height_at(r.position.x, r.position.z, true, &ground, nullptr))
      n[NOTE_SECOND_OVER_GROUND_MM] = mm(r.position.y - ground);
    if (zvk_mover* t = tower()) {
      vector3 lo, hi;
      t->get_world_bbox(&lo, &hi);
      n[NOTE_SECOND_FROM_TOWER_MM] = mm(std::sqrt(bbox_distance_squared(lo, hi, r.position)));
    }
  }
}

// The tower's census now; false while the tower is whole.
bool tower_census(building_census* out) {
  building_census census[CENSUS_CAPACITY];
  const int count = destruction_census_take(&world_main(), census, CENSUS_CAPACITY);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(census[i].name, "tower") == 0) {
      *out = census[i];
      return true;
    }
  return false;
}

// The tower's census until the first blast's pieces settled, before the second round: the parts
// that broke off fall and break up, so the most seen on parts; what stands once it settled.
void note_tower_census() {
  building_census c;
  if (!tower_census(&c)) return;
  int32_t* n = g_demo.notes;
  n[NOTE_TOWER_IN_PARTS] = std::max(n[NOTE_TOWER_IN_PARTS], static_cast<int32_t>(c.in_parts));
  n[NOTE_TOWER_PARTS] = std::max(n[NOTE_TOWER_PARTS], static_cast<int32_t>(c.parts));
  n[NOTE_TOWER_STANDING_MM] = mm(c.standing_top);
}

void observe(float) {
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  if (++g_frame == 1) {
    if (zvk_mover* t = tower()) {
      vector3 lo, hi;
      t->get_world_bbox(&lo, &hi);
      n[NOTE_TOWER_TOP_MM] = mm(hi.y);
    }
    g_handle_impact = weapon_services_get().projectile_handle_impact;
    weapon_services_get().projectile_handle_impact = watched_impact;
  }
  const weapon_counts now = weapon_counts_get();
  const effect_counts& fx = effect_counts_get();
  if (now.rounds_fired > g_weapons.rounds_fired && g_shots < SHOTS) {
    const int shot = g_shots++;
    if (shot == 0) on_first_fire_frame(p);
    if (shot == 0) n[NOTE_EFFECTS_BEFORE] = g_effects_live;
    n[NOTE_FIRE_FRAME + shot] = g_frame;
    n[NOTE_ROUNDS_LOST + shot] = g_rounds - rounds_left(p);
    n[NOTE_MUZZLE_EFFECTS + shot] = fx.created[EFFECT_ORIGIN_MUZZLE] - g_effects.created[EFFECT_ORIGIN_MUZZLE];
    n[NOTE_MUZZLE_OFF_MM + shot] = muzzle_offset(p);
    n[NOTE_LAUNCHER_ROCKETS + shot] = now.projectiles_created - g_weapons.projectiles_created;
  }
  for (int i = 0; i < explosion_requests_waiting(); ++i)
    if (const explosion_request* r = explosion_request_at(i);
        r && r->info == weapon_info_find("rocket_launcher")->explosion)
      note_detonation(*r);
  if (explosion_applied_count() > g_explosions && g_applied < SHOTS) {
    n[NOTE_DECALS_AFTER + g_applied] = fx.decals_placed;
    n[NOTE_APPLIED_FRAME + g_applied++] = g_frame;
  } else if (g_applied > 0) {
    // The decals reach the models at the render hand-off after the blast: the most seen since.
    n[NOTE_TOWER_DECALS] = std::max(n[NOTE_TOWER_DECALS], tower_decals());
    if (g_applied > 1) n[NOTE_GROUND_DECALS] = std::max(n[NOTE_GROUND_DECALS], ground_decals(g_second_at));
  }
  if (g_detonations > 0) n[NOTE_PARTICLES_AFTER] = std::max(n[NOTE_PARTICLES_AFTER], vfx_particles_live());
  n[NOTE_FIRST_HIT_TOWER] = tower() && g_first_contact == tower()->handle;
  n[NOTE_EXPLOSION_EFFECTS] = fx.created[EFFECT_ORIGIN_EXPLOSION];
  n[NOTE_DEBRIS_EFFECTS] = fx.created[EFFECT_ORIGIN_DEBRIS];
  n[NOTE_EFFECTS_END] = effect_object_count();
  n[NOTE_EXPLOSION_EFFECT_LIVE] = object_from_handle(fx.last[EFFECT_ORIGIN_EXPLOSION]) != nullptr;
  g_weapons = now;
  g_effects = fx;
  g_explosions = explosion_applied_count();
  g_effects_live = effect_object_count();
  g_rounds = rounds_left(p);
  if (g_frame <= SETTLED_FRAME) note_tower_census();
}

class shot_game : public demo_game {};

TEST_F(shot_game, the_scripted_shot_breaks_the_tower_and_the_second_rocket_marks_the_ground) {
  frame_time_us_ = 33333;
  input_ = "demo_shot_input.txt";
  const demo_result r = run("demo_shot.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_CAMERA_MODE], CAMERA_MODE_ON_FOOT);
  EXPECT_GT(n[NOTE_BEHIND_MM], 0) << "the camera is behind the player";
  // Over the right shoulder: the aim line passes the player's body (about 0.25 m either side of
  // its middle) on the right, so what it aims at stays clear of the player.
  EXPECT_GT(n[NOTE_LEFT_MM], 450) << "the camera sits over the player's right shoulder";
  EXPECT_EQ(n[NOTE_TURNED_TO_TOWER], 1) << "and turned to the tower";
  // Per shot: the frame of the round, of the queued explosion and of its application.
  struct shot_row {
    int fire, detonation, applied;
  };
  // The second press finds the player still busy from the first shot (its alert timer runs): the
  // weapon is held ready instead of raised, and the round leaves a frame sooner than after a raise.
  const shot_row expected[SHOTS] = {{33, 62, 63}, {202, 213, 214}};
  for (int s = 0; s < SHOTS; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(n[NOTE_FIRE_FRAME + s], expected[s].fire);
    EXPECT_EQ(n[NOTE_DETONATION_FRAME + s], expected[s].detonation);
    EXPECT_EQ(n[NOTE_APPLIED_FRAME + s], expected[s].applied) << "applied in the explosions' pass of a later frame";
    EXPECT_EQ(n[NOTE_MUZZLE_EFFECTS + s], 1);
    EXPECT_LT(n[NOTE_MUZZLE_OFF_MM + s], 500) << "the muzzle flash starts at the muzzle tag";
    EXPECT_EQ(n[NOTE_LAUNCHER_ROCKETS + s], 1);
    EXPECT_EQ(n[NOTE_OWNER_IS_PLAYER + s], 1);
  }
  EXPECT_EQ(n[NOTE_ROUNDS_LOST], 1) << "the first round left the launcher";
  EXPECT_EQ(n[NOTE_FIRST_HIT_TOWER], 1);
  const building_census* t = demo_census(r, "tower");
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->pieces - t->intact, 0u) << "the rocket broke tower pieces";
  // The blast cut through the tower's middle levels: the levels above broke off whole, as a part,
  // and fell.
  EXPECT_GE(r.counts.parts_created, 1u) << "the upper levels broke off as a part";
  EXPECT_GE(n[NOTE_TOWER_PARTS], 1);
  EXPECT_GE(n[NOTE_TOWER_IN_PARTS], 8) << "two levels of four walls at least";
  // What stands is lower by the levels that broke off (each 1.5 m).
  EXPECT_LT(n[NOTE_TOWER_STANDING_MM], n[NOTE_TOWER_TOP_MM] - 3000);
  EXPECT_GT(n[NOTE_TOWER_STANDING_MM], n[NOTE_TOWER_TOP_MM] - 12400) << "the tower's foot still stands";
  EXPECT_EQ(t->unaccounted, 0u);
  EXPECT_EQ(t->intact + t->in_parts + t->on_movers + t->removed, t->pieces);
  EXPECT_GT(n[NOTE_EXPLOSION_EFFECTS], 3) << "the row's effects, for both rockets";
  EXPECT_GT(n[NOTE_DEBRIS_EFFECTS], 0);
  EXPECT_GT(n[NOTE_PARTICLES_AFTER], 0);
  EXPECT_EQ(n[NOTE_EXPLOSION_EFFECT_LIVE], 0) << "the explosions' effects ended";
  EXPECT_LE(n[NOTE_EFFECTS_END], n[NOTE_EFFECTS_BEFORE] + 1) << "at most a debris trail still runs";
  EXPECT_LT(n[NOTE_SECOND_OVER_GROUND_MM], 500) << "the second rocket met the ground";
  EXPECT_GT(n[NOTE_SECOND_FROM_TOWER_MM], 6000) << "outside the blast radius of the tower";
  // The scorch marks: on the tower's model after the first blast, on the ground after the second.
  EXPECT_GT(n[NOTE_DECALS_AFTER], 0);
  EXPECT_GT(n[NOTE_TOWER_DECALS], 0) << "the first blast marked the tower";
  EXPECT_GT(n[NOTE_DECALS_AFTER + 1], n[NOTE_DECALS_AFTER]);
  EXPECT_GT(n[NOTE_GROUND_DECALS], 0) << "a terrain piece within the blast radius holds the second scorch mark";
}

// ---- the part the first rocket cuts off ----

constexpr uint32_t PART_FRAMES = 150;  // app frames: the part has fallen for more than 2 s
constexpr int FALL_FRAMES = 60;        // 2 s at 30 frames a second

enum part_note : int {
  PART_FIRST_FRAME,      // the frame the part was first seen
  PART_LAST_FRAME,       // the last frame observed
  PART_START_BOTTOM_MM,  // the lowest point of its pieces, placed by its body, then
  PART_LOWEST_MM,        // the lowest that point came within FALL_FRAMES of that frame
  PART_STANDING_MM,      // the top of what the tower still held when the part was first seen
  PART_START_PIECES,     // the part's pieces when first seen
  PART_END_PIECES,       // and FALL_FRAMES later (0 once it broke up entirely)
  PART_TILT_MDEG,        // the most its body's up axis turned from the vertical in that time
  PART_NOTES
};
static_assert(PART_NOTES <= DEMO_NOTES);

object_handle g_part = OBJECT_HANDLE_NONE;

void follow_part(float) {
  int32_t* n = g_demo.notes;
  n[PART_LAST_FRAME] = ++g_frame;
  vector3 lo, hi;
  if (g_part == OBJECT_HANDLE_NONE) {
    zvk_mover* part = tower_part_largest();
    building_census c;
    if (!part || !body_pieces_box(part, &lo, &hi) || !tower_census(&c)) return;
    g_part = part->handle;
    n[PART_FIRST_FRAME] = g_frame;
    n[PART_START_BOTTOM_MM] = n[PART_LOWEST_MM] = mm(lo.y);
    n[PART_STANDING_MM] = mm(c.standing_top);
    n[PART_START_PIECES] = n[PART_END_PIECES] = static_cast<int32_t>(part->shape->owned_count);
    return;
  }
  if (g_frame > n[PART_FIRST_FRAME] + FALL_FRAMES) return;
  object* o = object_from_handle(g_part);
  auto* part = o && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER ? static_cast<zvk_mover*>(o) : nullptr;
  n[PART_END_PIECES] = part && part->shape ? static_cast<int32_t>(part->shape->owned_count) : 0;
  vector3 at;
  matrix33 frame;
  if (!part || part->body == BODY_NONE || !physkit_body_get_transform(part->body, &at, &frame)) return;
  const float tilt = std::acos(std::clamp(frame.up.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
  n[PART_TILT_MDEG] = std::max(n[PART_TILT_MDEG], mm(tilt));
  if (body_pieces_box(part, &lo, &hi)) n[PART_LOWEST_MM] = std::min(n[PART_LOWEST_MM], mm(lo.y));
}

// The levels above the rocket's cut break off as one part that nothing holds up: followed through
// its physics body, within 2 s its lowest point comes down onto what still stands (or below it,
// beside the tower), it tips on the way and breaks when it lands.
TEST_F(shot_game, the_part_the_rocket_cuts_off_falls_onto_what_still_stands_within_two_seconds) {
  frame_time_us_ = 33333;
  input_ = "demo_shot_input.txt";
  const demo_result r = run("demo_shot.txt", PART_FRAMES, follow_part);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[PART_FIRST_FRAME], 0) << "the rocket cut the upper levels off the tower as one part";
  ASSERT_GE(n[PART_LAST_FRAME], n[PART_FIRST_FRAME] + FALL_FRAMES) << "the run followed it for 2 s";
  ASSERT_GT(n[PART_START_BOTTOM_MM], n[PART_STANDING_MM] + 1000) << "the blast left a gap under the part";
  std::printf(
      "part: lowest point %.2f m at the cut, %.2f m at most 2 s later; what stands reaches %.2f m; "
      "%d pieces, %d after 2 s; tipped %.1f degrees\n",
      n[PART_START_BOTTOM_MM] * 0.001, n[PART_LOWEST_MM] * 0.001, n[PART_STANDING_MM] * 0.001, n[PART_START_PIECES],
      n[PART_END_PIECES], n[PART_TILT_MDEG] * 0.001);
  EXPECT_LE(n[PART_LOWEST_MM], n[PART_STANDING_MM] + 300) << "the part fell onto what still stands";
  EXPECT_GT(n[PART_TILT_MDEG], 5000) << "the part tipped as it fell";
  EXPECT_LT(n[PART_END_PIECES], n[PART_START_PIECES]) << "the part broke on landing";
}

}  // namespace
