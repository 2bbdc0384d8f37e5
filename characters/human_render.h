#pragma once
// The render state of a human: once a frame every human with a character instance copies its
// gameplay state into its render objects (drawn or hidden, fade, render flags, team tint, cut
// height, the skinned mesh's placement, level of detail and bone palette), and the setters that
// gameplay uses for those inputs. The values the renderer takes of the human's instance are kept
// in a record beside the character instance, where tests read them.

#include <cstdint>

#include "characters/human_render_state.h"
#include "world/object_handle.h"

class human;
class object;

// Bits of the human's flag words used here.
constexpr uint32_t HUMAN_F0_DRAWN = 0x8;
constexpr uint32_t HUMAN_F0_RENDER_FLAG_A = 0x100000;
constexpr uint32_t HUMAN_F0_RENDER_FLAG_B = 0x200000;
constexpr uint32_t HUMAN_F1_DISSOLVE = 0x80;
constexpr uint32_t HUMAN_F3_PLAYER_MADE = 0x100;
constexpr uint32_t HUMAN_F3_LOW_DETAIL_SKIN = 0x200;
constexpr uint32_t HUMAN_F3_DISTANT_RIDER = 0x400;
constexpr uint32_t HUMAN_F3_TEAM_TINT = 0x400000;

// The render flags of a carried item that follow the human's.
constexpr uint32_t ITEM_RENDER_FLAG_A = 0x2000;
constexpr uint32_t ITEM_RENDER_FLAG_B = 0x4000;

constexpr float HUMAN_RIDER_HIDE_DISTANCE = 60.0f;
constexpr float HUMAN_FULL_SKIN_DISTANCE = 20.0f;
constexpr float HUMAN_CUT_MIN_FRACTION = 0.0001f;
constexpr float HUMAN_CUT_MARGIN = 0.3f;
constexpr float HUMAN_CUT_IN_USE_FRACTION = 0.01f;
constexpr int HUMAN_HIT_REACTION_GROUP = 996;

// The skin's level of detail at a camera distance (characters' and items' skins): 0 to 10 m, 1 to
// 30 m, 2 to 50 m, 3 beyond.
int32_t skin_lod_for_distance(float distance);

// The dissolve material effect on a human's skin (the effects install it): `add` puts the effect
// ("reconstructor_shards" for a dead human, "nanorifle_damage" otherwise) on the skin instance with
// `passed_ms` of its `length_ms` already run and answers its handle, -1 when none was made;
// `remove` ends it by handle.
struct human_render_hooks {
  int32_t (*dissolve_add)(void* skin, bool dead, int32_t length_ms, int32_t passed_ms);
  void (*dissolve_remove)(int32_t handle);
};
human_render_hooks& human_render_hooks_get();
void human_render_hooks_reset();

// The human's render fields, null without a character instance.
human_render_state* human_render_state_of(const human* h);

// Slot 15: the per-frame render update (nothing without a character instance).
void human_update_render(human* h);
// Every human with a character instance is queued for its render update this frame.
void humans_render_queue_pass(float frame_time);

void human_set_render_flag_a(bool flag, human* h);
void human_set_render_flag_b(bool flag, human* h);
// Friend or foe tint of the human and its items.
void human_set_team_tint(human* h);
void items_set_tint(object* obj, bool enable, uint8_t index_a, uint8_t index_b, bool force);
void human_set_weapon_visible_all(human* h, bool visible);
// The fade of the human and its items; the local player in the scope view stores 0.
void human_set_weapon_alpha(human* h, float alpha);
// The local player's held-item fade (the camera fades them while it is inside the body); kept by
// the render state, which the render update applies.
void human_local_player_set_held_item_fade(float fade);
void human_set_cut_fraction(human* h, float value);
// Whether the renderer's cut is in use (a cut fraction of 0.01 or more was set).
bool human_render_cut_in_use();
// Whether a hit reaction (action group 996) plays on the human's controller.
bool human_is_flinching(const human* h);
// Whether an object of the human's contact ring is a mover or a vehicle.
bool human_touches_mover_or_vehicle(const human* h);
// The render instance's first flag bit cleared (a death).
void human_render_clear_first_flag(human* h);
