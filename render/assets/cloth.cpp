// Cloth instances: the pool, the frame preparation on the main thread (owner checks, resets,
// pinned targets, capsule placement, gusts and the flap sound), and the frame list that the world
// update steps as jobs and poses.
#include "render/assets/cloth.h"

#include <algorithm>
#include <cstring>

#include "base/frame_timer.h"
#include "base/job_scheduler.h"
#include "base/locked_pool.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "base/path.h"
#include "base/random.h"
#include "base/sync.h"
#include "render/assets/anim_bones.h"
#include "render/assets/cloth_instance.h"
#include "render/assets/cloth_library.h"
#include "render/assets/cloth_owner.h"
#include "render/scene/effect_hooks.h"
#include "services/audio_services.h"

namespace {

constexpr size_t WORK_BYTES = 512 * 1024;
constexpr size_t WORK_PAGE = 256;
constexpr size_t ALIGN = 16;
constexpr float TELEPORT_SPEED = 30.0f;  // metres per second of root motion that count as a move

// The module's single state, created by cloth_pool_init. The lock covers the pool and the work
// memory only; the frame list, the trigger and the switches are used without it, so beginning,
// submitting, finishing and releasing rely on running on one thread.
struct cloth_state {
  locked_pool_of<cloth_instance, CLOTH_INSTANCE_COUNT> pool{"cloth instances"};
  critical_section lock;  // the pool's records and the work memory
  alignas(16) uint8_t work_block[WORK_BYTES];
  page_mempool work;
  // The frame list: the instances to step this frame, in order.
  cloth_instance* frame_list[CLOTH_INSTANCE_COUNT] = {};
  // Counts slots, including those frame_list_remove has emptied; it returns to 0 only in
  // cloth_finish_frame.
  int frame_count = 0;
  job_event_trigger* trigger = nullptr;
  bool enabled = true;
  bool calm = false;
};

cloth_state* g = nullptr;

// Rounds up to a multiple of 16: 36 becomes 48, and 48 stays 48. The mask works only while ALIGN
// is a power of two.
size_t aligned(size_t size) { return (size + ALIGN - 1) & ~(ALIGN - 1); }

// Carves the work arrays of an instance from one block; false when the pool has no room.
bool take_work(cloth_instance* c) {
  const cloth_sim_file& sim = *c->sim;
  const size_t particles = sim.particles.size(), constraints = sim.constraints.size();
  const size_t capsules = sim.capsules.size(), pinned = static_cast<size_t>(sim.pinned_count);
  // Each size is rounded up so that the next array also starts aligned. The order here must match
  // the order in which the block is handed out below.
  size_t sizes[] = {aligned(sizeof(cloth_particle_state) * particles),
                    aligned(sizeof(vector3) * particles),
                    aligned(sizeof(vector3) * pinned),
                    aligned(sizeof(cloth_constraint_state) * constraints),
                    aligned(sizeof(cloth_capsule_placement) * capsules),
                    aligned(sizeof(cloth_capsule_placement) * capsules)};
  size_t total = 0;
  for (size_t s : sizes) total += s;
  // An instance whose arrays are all empty still asks for 16 bytes, so it too gets a block of its
  // own and null keeps meaning that there is no room.
  uint8_t* block = static_cast<uint8_t*>(g->work.allocate(std::max<size_t>(total, ALIGN), ALIGN));
  if (!block) return false;
  memset(block, 0, total);
  // The start of the block is kept because it is what cloth_instance_release gives back; the array
  // pointers below are views into it.
  c->work = block;
  c->particles = new (block) cloth_particle_state[particles];
  block += sizes[0];
  c->working = new (block) vector3[particles];
  block += sizes[1];
  c->pinned_targets = new (block) vector3[pinned];
  block += sizes[2];
  c->constraints = new (block) cloth_constraint_state[constraints];
  block += sizes[3];
  c->capsule_previous = new (block) cloth_capsule_placement[capsules];
  block += sizes[4];
  c->capsule_current = new (block) cloth_capsule_placement[capsules];
  return true;
}

// A particle follows its own bone, or else the bone of the particle it links to. The link is
// followed one step only; null means the owner's frame, which is how place reads it.
const matrix43* frame_bone(const cloth_sim_file& sim, int particle, const matrix43* bones) {
  const cloth_sim_particle& p = sim.particles[particle];
  if (p.bone >= 0) return &bones[p.bone];
  if (p.link >= 0 && sim.particles[p.link].bone >= 0) return &bones[sim.particles[p.link].bone];
  return nullptr;
}

// A point of a bone's frame (or the owner's, for no bone) in the world.
vector3 place(const cloth_instance* c, const matrix43* bone, const vector3& local) {
  vector3 in_owner = bone ? vector3_to_world(local, *bone) : local;
  return vector3_to_world(in_owner, c->root_position, c->root_orientation);
}

vector3 rest_position(const cloth_instance* c, int i, const matrix43* bones) {
  return place(c, frame_bone(*c->sim, i, bones), c->sim->particles[i].rest);
}

// Puts every particle at its rest place under the current root and bones, so root_position and
// root_orientation must be set before the call.
void reset_pose(cloth_instance* c, const matrix43* bones) {
  const cloth_sim_file& sim = *c->sim;
  for (int i = 0; i < static_cast<int>(sim.particles.size()); ++i) {
    cloth_particle_state& p = c->particles[i];
    p.position = rest_position(c, i, bones);
    // Equal positions leave no movement from before the reset.
    p.previous = p.position;
    p.depth = 0.0f;
    // The file's particles are ordered with the pinned ones first, so an index below pinned_count
    // is enough to tell them.
    p.flags = i < sim.pinned_count ? CLOTH_PARTICLE_PINNED : 0;
    c->working[i] = p.position;
  }
  for (size_t j = 0; j < sim.constraints.size(); ++j) {
    const cloth_sim_constraint& e = sim.constraints[j];
    vector3 delta = c->particles[e.b].position - c->particles[e.a].position;
    float length = vector3_length(delta);
    // Two particles in nearly the same place have no usable direction; straight up stands in and
    // the division by almost 0 is avoided.
    c->constraints[j].direction = length > 0.0001f ? delta * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
    // 1 is the rest length: a distance of 0.55 over a rest length of 0.5 gives 1.1.
    c->constraints[j].stretch = length / e.rest_length;
  }
  c->capsules_placed = false;
  // The jump that caused a reset is not passed on as root motion.
  c->root_velocity = vector3{};
  c->gust_timer_ms = random_int_range(3000, 12000);
  c->flags &= ~CLOTH_RESET;
}

// Free particles move along with the root: turned into its new frame and shifted by the damped
// root motion; the root motion left for the step shrinks by as much.
void carry_with_root(cloth_instance* c) {
  const cloth_sim_file& sim = *c->sim;
  // With a damping of 0.6 and a root motion of 0.1, the particles are shifted by 0.06 and 0.04 is
  // left in root_velocity.
  vector3 shift = c->root_velocity * c->owner_damping;
  for (int i = sim.pinned_count; i < static_cast<int>(sim.particles.size()); ++i) {
    cloth_particle_state& p = c->particles[i];
    for (vector3* point : {&p.position, &p.previous}) {
      // Both points are taken out of last frame's root frame and turned into the new one. Since
      // they get the same shift, it adds no movement between previous and position.
      vector3 local = vector3_unrotated(*point - c->previous_root, c->previous_orientation);
      *point = c->previous_root + vector3_rotated(local, c->root_orientation) + shift;
    }
    c->working[i] = p.position;
  }
  c->root_velocity *= 1.0f - c->owner_damping;
}

void place_capsules(cloth_instance* c, const matrix43* bones) {
  const cloth_sim_file& sim = *c->sim;
  for (size_t k = 0; k < sim.capsules.size(); ++k) {
    const cloth_sim_capsule& cap = sim.capsules[k];
    const matrix43* bone = cap.bone >= 0 ? &bones[cap.bone] : nullptr;
    cloth_capsule_placement& out = c->capsule_current[k];
    // The offset is one end of the capsule and the axis runs from there: with offset (0, 1, 0),
    // axis (0, 1, 0) and length 0.4, the centre is (0, 1.2, 0) in the bone's frame.
    out.centre = place(c, bone, cap.offset + cap.axis * (cap.length * 0.5f));
    out.reference = place(c, bone, cap.reference);
    matrix33 orientation = c->root_orientation;
    // Bone first, then root, the same order in which place carries the points. A capsule without a
    // bone takes the root's orientation alone.
    if (bone) matrix33_multiply(orientation, bone->orientation, c->root_orientation);
    quaternion_from_matrix33(out.orientation, orientation);
  }
}

void pick_gust(cloth_instance* c, float wind) {
  // With calm set the draw cannot reach the default case, the one that limits the target to
  // calm_wind_max.
  int r = random_int_range(1, g->calm ? 4 : 5);
  switch (r) {
    case 1:
    case 2:
      c->gust_timer_ms = random_int_range(300, 700);
      // For a wind of 40 this case aims at 20 to 40 and case 3 at 40 to 60. Only the target is set
      // here; the sound test in flap_sound reads wind_speed instead.
      c->wind_target = random_float_range(wind * 0.5f, wind);
      c->direction_angle += random_float_range(-0.1f, 0.1f);
      break;
    case 3:
      c->gust_timer_ms = random_int_range(800, 1500);
      c->wind_target = random_float_range(wind, wind * 1.5f);
      c->direction_angle += random_float_range(-0.1f, 0.1f);
      break;
    case 4:
      c->gust_timer_ms = random_int_range(300, 700);
      // Assigned, not added: this drops the drift the other cases have piled up on the angle. The
      // wind target stays as it was.
      c->direction_angle = random_float_range(-0.7f, 0.7f);  // about the weather's own direction
      break;
    default:
      c->gust_timer_ms = random_int_range(500, 3000);
      c->wind_target = std::min(wind, c->sim->calm_wind_max);
      c->direction_angle += random_float_range(-0.1f, 0.1f);
      break;
  }
}

void flap_sound(cloth_instance* c, const object* owner, int32_t frame_ms) {
  // The timer runs down even while no sound can play, and is set again only after one has. Once it
  // has expired, the first frame that meets all the conditions plays the sound.
  c->flap_timer_ms -= frame_ms;
  vector3 item;
  int sound = cloth_owner_flap_sound(owner, &item);
  if (sound < 0 || c->flap_timer_ms > 0 || c->wind_speed <= 50.0f) return;
  // Squared distance, so 100 means that the listener must be nearer than 10.
  if (vector3_distance_squared(audio_services_get().cloth_listener_position(), item) >= 100.0f) return;
  audio_services_get().cloth_foley_play_3d(sound, item);
  c->flap_timer_ms = random_int_range(3000, 5000);
}

void frame_list_remove(cloth_instance* c) {
  for (int i = 0; i < g->frame_count; ++i) {
    // The slot is emptied rather than closed up, which keeps the order of the others; loops over
    // the list therefore have to skip null.
    if (g->frame_list[i] == c) g->frame_list[i] = nullptr;
  }
  c->in_frame_list = false;
}

// The owner checks for the player: in a vehicle the cloth rests unless the player works a turret of
// their own. False when the cloth is not stepped this frame.
bool player_checks(cloth_instance* c, const object* owner, float* owner_damping) {
  *owner_damping = 0.6f;
  if (!cloth_owner_is_player(owner)) return true;
  if (player_in_vehicle_seat()) {
    if (!player_on_own_turret()) {
      // The reset makes the cloth start again from its rest pose once the player leaves the seat
      // or takes their own turret.
      c->flags |= CLOTH_RESET;
      return false;
    }
    *owner_damping = 0.9f;
  }
  cloth_instance_set_flags(c, CLOTH_ONE_SIDED, !player_character_mode_is_one());
  return true;
}

}  // namespace

void cloth_pool_init() {
  // Repeated calls do nothing. The lock lives inside the state, so it cannot guard this test: the
  // first call must be over before other threads use the module.
  if (g) return;
  g = new cloth_state;
  critical_section_init(&g->lock);
  g->work.init_pages(g->work_block, sizeof g->work_block, WORK_PAGE, "cloth work", ALIGN);
}

cloth_instance* cloth_instance_create(const char* sim_name, const vector3* root_position,
                                      const matrix33* root_orientation, anim_player* player) {
  cloth_pool_init();
  char name[CLOTH_SIM_NAME_SIZE];
  if (!sim_name || !path_strip_extension(name, sizeof name, path_get_filename(sim_name))) {
    msg_set("cloth: bad simulation name %s", sim_name ? sim_name : "(null)");
    return nullptr;
  }
  int index = cloth_sim_find(name);
  std::shared_ptr<const cloth_sim_file> sim = cloth_sim_get(index);
  if (!sim) {
    msg_set("cloth: no simulation file %s", name);
    return nullptr;
  }
  // Bones count from 0, so a highest_bone of 5 needs a player with six. While the default hooks
  // report no bones, a file that uses bones is refused.
  if (!root_position || !root_orientation || !player || sim->highest_bone >= anim_bone_hooks_get().bone_count(player)) {
    msg_set("cloth %s: the owner has no root or not the file's %d bones", name, sim->highest_bone + 1);
    return nullptr;
  }
  critical_section_guard guard(&g->lock);
  cloth_instance* c = g->pool.take();
  if (!c) {
    msg_set("cloth %s: all %d cloth instances are in use", name, CLOTH_INSTANCE_COUNT);
    return nullptr;
  }
  *c = cloth_instance{};
  // The simulation has to be in place before take_work, which reads the array sizes from it.
  c->sim = std::move(sim);
  c->table_index = index;
  if (!take_work(c)) {
    // Drops the shared reference, so that a free slot does not keep the simulation file alive.
    c->sim.reset();
    g->pool.free(c);
    msg_set("cloth %s: no work memory", name);
    return nullptr;
  }
  // These pointers are borrowed and read again in cloth_begin_frame, so the owner's root must
  // outlive the instance.
  c->owner_root_position = root_position;
  c->owner_root_orientation = root_orientation;
  c->player = player;
  // There is no previous root yet, so the first frame has to start from the rest pose.
  c->flags = CLOTH_RESET;
  return c;
}

void cloth_instance_release(cloth_instance* c) {
  if (!g || !c || !g->pool.is_used(c)) return;
  // A step of this frame may still run on the instance.
  if (c->in_frame_list && g->trigger) {
    // The trigger covers all steps submitted this frame, so this waits for the other instances
    // too. Clearing it keeps cloth_finish_frame from waiting on it again.
    job_event_trigger_wait(g->trigger, 1);
    g->trigger = nullptr;
  }
  frame_list_remove(c);
  critical_section_guard guard(&g->lock);
  // The work block goes back before the record is cleared, which would lose its pointer.
  g->work.free(c->work);
  *c = cloth_instance{};
  g->pool.free(c);
}

void cloth_begin_frame(cloth_instance* c, const object* owner, const matrix43* bones, int bone_count,
                       const vector3* owner_velocity, const matrix43* extra) {
  if (!g || !c || !c->sim) return;
  const cloth_sim_file& sim = *c->sim;
  // An instance that leaves early below stays unstepped: even if it is already in the frame list,
  // it is neither stepped nor posed.
  c->flags &= ~CLOTH_STEPPED;
  const float fs = frame_time_step();
  float owner_damping;
  // A frame time of 0 also asks for a reset, so cloth starts from its rest pose after a pause. The
  // damping is set only when player_checks runs, and every other way leaves here.
  if (!g->enabled || fs <= 0.0f || !player_checks(c, owner, &owner_damping)) {
    c->flags |= CLOTH_RESET;
    return;
  }
  if (sim.highest_bone >= bone_count || (sim.highest_bone >= 0 && !bones)) {
    debug_printf("*** Warning: cloth %s needs %d bones, has %d ***\n", sim.name, sim.highest_bone + 1, bone_count);
    c->flags |= CLOTH_RESET;
    return;
  }
  c->root_position = *c->owner_root_position;
  c->root_orientation = *c->owner_root_orientation;
  // The extra matrix counts only towards the root motion; particles and capsules are placed from
  // root_position without it.
  vector3 moved_root = c->root_position + (extra ? extra->position : vector3{});
  c->root_velocity = moved_root - c->previous_root;
  // root_velocity is the distance moved this frame, not a speed, so the limit is scaled by the
  // frame time: at 1/30 s a move of more than 1 metre resets the cloth.
  if (vector3_length(c->root_velocity) > TELEPORT_SPEED * fs) c->flags |= CLOTH_RESET;
  if (c->flags & CLOTH_RESET) reset_pose(c, bones);
  c->flags |= CLOTH_STEPPED;
  c->owner_damping = owner_damping;

  for (int i = 0; i < sim.pinned_count; ++i) c->pinned_targets[i] = rest_position(c, i, bones);
  if (c->flags & CLOTH_CARRY_OWNER_MOTION) carry_with_root(c);
  place_capsules(c, bones);

  // Whole milliseconds with the rest cut off: 1/60 s counts as 16.
  const int32_t frame_ms = static_cast<int32_t>(fs * 1000.0f);
  c->gust_timer_ms -= frame_ms;
  const float wind = render_effect_hooks_get().wind_speed();
  // Without wind the timer keeps running below 0, so a gust is picked in the first frame that has
  // wind again.
  if (c->gust_timer_ms <= 0 && wind > 0.0f) pick_gust(c, wind);
  flap_sound(c, owner, frame_ms);

  c->wind_direction = vector3{0.0f, 0.0f, 1.0f};
  vector3_rotate_y(c->wind_direction, c->direction_angle);
  c->frame_seconds = fs;
  c->gust_factor = 0.5f + random_unit_float();
  // Stored only now, because the root motion and carry_with_root above need last frame's values.
  c->previous_root = moved_root;
  c->previous_orientation = c->root_orientation;
  // Beginning the same instance twice in a frame lists it once. The count check keeps the write
  // inside the array, as emptied slots still use up room.
  if (!c->in_frame_list && g->frame_count < CLOTH_INSTANCE_COUNT) {
    g->frame_list[g->frame_count++] = c;
    c->in_frame_list = true;
  }
}

void cloth_submit_jobs() {
  if (!g || g->frame_count == 0) return;
  // Call this once between the last cloth_begin_frame and cloth_finish_frame: a second call would
  // replace a trigger nobody has waited for.
  g->trigger = job_event_trigger_alloc();
  for (int i = 0; i < g->frame_count; ++i) {
    cloth_instance* c = g->frame_list[i];
    if (!c || !(c->flags & CLOTH_STEPPED)) continue;
    job_record job;
    job.callback = cloth_step_job;
    job.data = c;
    // Without a trigger or room in the queue the step runs here.
    if (!g->trigger || !job_submit(nullptr, &job, g->trigger)) cloth_step(c);
  }
}

void cloth_finish_frame() {
  if (!g) return;
  // Posing reads what the steps wrote, so they must be done first. The trigger is null when a
  // release has already waited or none could be had, in which case the steps ran in
  // cloth_submit_jobs.
  if (g->trigger) {
    job_event_trigger_wait(g->trigger, 1);
    g->trigger = nullptr;
  }
  for (int i = 0; i < g->frame_count; ++i) {
    cloth_instance* c = g->frame_list[i];
    if (!c) continue;
    if (c->flags & CLOTH_STEPPED) cloth_pose_bones(c);
    c->in_frame_list = false;
  }
  g->frame_count = 0;
}

void cloth_set_enabled(bool enabled) {
  // Creates the state if needed, so that a setting made before the first cloth exists is kept.
  cloth_pool_init();
  g->enabled = enabled;
}
bool cloth_enabled() { return !g || g->enabled; }
void cloth_set_calm(bool calm) {
  cloth_pool_init();
  g->calm = calm;
}

void cloth_instance_set_flags(cloth_instance* c, uint32_t bits, bool on) {
  if (!c) return;
  const uint32_t settable = CLOTH_CARRY_OWNER_MOTION | CLOTH_ONE_SIDED | CLOTH_NEW_GUST_DIRECTION | CLOTH_RESET;
  // Other bits, such as CLOTH_STEPPED, are ignored, since the frame code relies on setting them
  // itself.
  bits &= settable;
  c->flags = on ? (c->flags | bits) : (c->flags & ~bits);
}

uint32_t cloth_instance_flags(const cloth_instance* c) { return c ? c->flags : 0; }

int cloth_instance_particle_count(const cloth_instance* c) {
  return c && c->sim ? static_cast<int>(c->sim->particles.size()) : 0;
}

vector3 cloth_instance_particle(const cloth_instance* c, int index) {
  // A null or released instance has a count of 0, so every index ends here before the working
  // array is touched.
  if (index < 0 || index >= cloth_instance_particle_count(c)) return vector3{};
  return c->working[index];
}

float cloth_instance_wind_speed(const cloth_instance* c) { return c ? c->wind_speed : 0.0f; }

int cloth_instances_used() { return g ? g->pool.used_count() : 0; }
