/*
 * Turns the time a slot's play covered in the last update into sounds, voice lines and prop
 * changes. A frame pass walks the slots for audio first and then again for props; audio depends on
 * the time span alone, while props also leave a bit in the slot's mask so that they cannot repeat.
 * A due prop trigger has its source, destination and tag resolved from the owner before it
 * creates, deletes or moves an item, with item work going through the replaceable table
 * g_services. Releasing props early marks the slot, and the frame pass then leaves its props
 * alone.
 */
#include "characters/anim/anim_triggers.h"

#include "app/match_state.h"
#include "base/hook_table.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_voice.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr uint8_t ITEM_OBJECT_TYPE = 1;
constexpr int MATCH_KIND_FOLEY_MIN = 2;
constexpr int PARTY_STATE_IDLE = 0;
constexpr int PARTY_STATE_PLAYING = 7;

// These stubs fill the table at the start, so callers use its entries without a null check. With
// this one in place no child matches a type of 0 or above, and delete and move triggers of such
// types find nothing.
int no_prop_type(object*) { return -1; }
int no_props(object*, int, object*, int) { return 0; }
bool no_designated(human*, int, object*, int) { return false; }
int no_tag(object*, const char*) { return -1; }
void no_drop(object*) {}

constexpr anim_trigger_services DEFAULTS = {
    .item_prop_type = no_prop_type,
    .item_create_props = no_props,
    .create_code_designated = no_designated,
    .item_find_tag = no_tag,
    .item_drop_into_world = no_drop,
};
anim_trigger_services g_services = DEFAULTS;

struct play_times {
  int32_t previous = 0;
  int32_t current = 0;
};

// The span excludes its start and includes its end, so an entry on the border of two updates fires
// in one of them: frame 10 is tick 1600, which passes in 1500 to 1600 but not in 1600 to 1700. The
// product is 64-bit so that a large frame number cannot overflow.
bool passed(const play_times& t, int32_t frame) {
  const int64_t at = static_cast<int64_t>(frame) * ANIM_TICKS_PER_FRAME;
  return t.previous < at && at <= t.current;
}

human* human_owner(object* owner) { return owner && owner->type == OBJECT_TYPE_HUMAN ? human_of(owner) : nullptr; }

// Foley sounds are silent in a match of kind below 2 and while the party mode is between rounds.
bool foley_allowed() {
  if (multi_match_active() && multi_mode_current() < MATCH_KIND_FOLEY_MIN) return false;
  const int party = multiplayer_services_get().party_mode_state();
  return party == -1 || party == PARTY_STATE_IDLE || party == PARTY_STATE_PLAYING;
}

void speak(human* h, int32_t line) {
  const bool package = (line & VOICE_LINE_PACKAGE_BIT) != 0;
  if ((line & ~VOICE_LINE_PACKAGE_BIT) >= audio_services_get().voice_line_count(package)) return;
  const int kind = audio_services_get().voice_persona_kind(h);
  if (kind < 0 || kind > 2) return;
  // A line goes out either as a radio request or as a voice action, not as both.
  if (audio_services_get().voice_line_is_radio_for(line, kind)) {
    audio_services_get().radio_line_request(line, h, VOICE_TRIGGER_PRIORITY);
    return;
  }
  human_play_voice_action(h, line, nullptr, nullptr, 1, false, false, true, true);
}

// The sounds and voice lines of one row that the play passed.
void fire_row_audio(const anim_action_info* row, const play_times& t, object* owner, bool foley) {
  if (!row) return;
  // The flag silences foley sounds only; voice lines below still fire. Foley also plays without an
  // owner, under OBJECT_HANDLE_NONE, while voice lines need a human.
  if (foley) {
    for (int i = 0; i < row->foley_count; ++i)
      if (passed(t, row->foley_sounds[i].frame))
        audio_services_get().foley_play_at_object(row->foley_sounds[i].foley_id,
                                                  owner ? owner->handle : OBJECT_HANDLE_NONE);
  }
  human* h = human_owner(owner);
  if (!h) return;
  for (int i = 0; i < row->voice_count; ++i) {
    const anim_voice_trigger& v = row->voice_lines[i];
    if (v.line != -1 && passed(t, v.frame)) speak(h, v.line);
  }
}

play_times times_of(const anim_controller* c, const anim_slot& s) {
  return {anim_player_get_previous_time(c->player, s.play), anim_player_get_current_time(c->player, s.play)};
}

// The slots of the run: in use and with an animation.
template <typename fn>
void for_each_slot(anim_controller* c, fn visit) {
  for (int i = 0; i < c->slot_count; ++i) {
    anim_slot& s = c->slots[i];
    // This ends the whole walk, not just this step, so slots behind the first unused or empty one
    // are not visited. Slots in use must therefore stay packed from index 0.
    if (!(s.flags & ANIM_SLOT_IN_USE) || s.anim < 0) return;
    visit(s);
  }
}

void fire_audio(anim_controller* c, object* owner) {
  // A first walk of its own, because a transition slot may stand behind the base-layer slots that
  // it silences.
  bool transition = false;
  for_each_slot(c, [&](const anim_slot& s) { transition = transition || (s.flags & ANIM_SLOT_TRANSITION); });
  const bool state_audio = !(c->anim_flags & ANIM_FLAG_DISABLE_STATE_AUDIO);
  const bool foley = foley_allowed();
  for_each_slot(c, [&](const anim_slot& s) {
    // The return leaves the visitor, so the walk goes on with the next slot. Layers outside the
    // base are heard at any weight and during transitions.
    if ((s.flags & ANIM_SLOT_BASE_LAYER) && (s.weight < ANIM_TRIGGER_WEIGHT_MIN || transition || !state_audio)) return;
    const play_times t = times_of(c, s);
    // A tree's states have no times of their own here: each state's row is tested against the
    // slot's play. A state must be above 0.3 to be heard, while a base slot at exactly 0.3 passes
    // the check above.
    if ((s.flags & ANIM_SLOT_BLEND_TREE) && s.tree) {
      for (int i = 0; i < s.tree->state_count && i < ANIM_TREE_STATES; ++i)
        if (s.state_weights[i] > ANIM_TRIGGER_WEIGHT_MIN)
          fire_row_audio(anim_action_info_get(s.tree->states[i].row), t, owner, true);
      return;
    }
    fire_row_audio(anim_action_info_get(s.anim), t, owner, foley);
  });
}

// Fires the slot's prop triggers that `due` accepts and that have not fired; only the first eight
// are tracked, the others never fire.
template <typename due_fn>
void fire_props(anim_slot& s, object* owner, due_fn due) {
  const anim_action_info* row = anim_action_info_get(s.anim);
  if (!row || !row->prop_triggers) return;
  const int n =
      row->prop_trigger_count < PROP_TRIGGERS_PER_ANIM_MAX ? row->prop_trigger_count : PROP_TRIGGERS_PER_ANIM_MAX;
  for (int i = 0; i < n; ++i) {
    const uint32_t bit = 1u << i;
    if ((s.fired_prop_triggers & bit) || !due(row->prop_triggers[i])) continue;
    // The bit is set whatever the execution achieves, so a trigger whose source or destination
    // cannot be resolved is spent and not tried again. Trigger 2 owns bit value 4.
    s.fired_prop_triggers |= bit;
    prop_trigger_execute(&row->prop_triggers[i], owner);
  }
}

// The first attached child of the object that is an item of the prop trigger type.
object* child_item_of_type(object* parent, int type) {
  // A null parent gives null. Items already being destroyed are passed over, so a prop on its way
  // out is not found a second time.
  for (object* child = parent ? parent->first_child : nullptr; child; child = object_next_child(parent, child))
    if (child->type == ITEM_OBJECT_TYPE && !child->is_being_destroyed() && g_services.item_prop_type(child) == type)
      return child;
  return nullptr;
}

// The object an owner kind names for the owner; `world` set for the world.
object* resolve_owner(int kind, int child, object* owner, bool* world) {
  object* found = nullptr;
  switch (kind) {
    case PROP_OWNER_ITEM: {
      human* h = human_owner(owner);
      found = h ? human_get_weapon(h) : nullptr;
      break;
    }
    case PROP_OWNER_SELF: found = owner; break;
    case PROP_OWNER_PARENT: found = owner ? object_from_handle(owner->parent_handle) : nullptr; break;
    case PROP_OWNER_WORLD:
      // The world has no object, so the result stays null and the flag alone tells this case from
      // an owner that was not found.
      if (world) *world = true;
      break;
    default: break;
  }
  // The child type only refines the result: when no attached item has that type, the owner object
  // itself stays the answer.
  if (found && child >= 0) {
    object* matching = child_item_of_type(found, child);
    if (matching) found = matching;
  }
  return found;
}

int destination_tag(const prop_trigger* t, object* destination) {
  if (!destination) return -1;
  human* h = human_owner(destination);
  switch (t->dest_tag) {
    case PROP_TAG_MAINHAND: return h ? h->main_hand_tag : -1;
    case PROP_TAG_OFFHAND: return h ? h->off_hand_tag : -1;
    case PROP_TAG_NAMED:
      if (!t->dest_tag_name) return -1;
      // Items look their tags up through the service table, other objects through their own
      // method.
      if (destination->type == ITEM_OBJECT_TYPE) return g_services.item_find_tag(destination, t->dest_tag_name);
      return destination->find_tag(t->dest_tag_name);
    default: return -1;
  }
}

void move_into_world(object* it) {
  g_services.item_drop_into_world(it);
  if (it->type != OBJECT_TYPE_COVER_NODE && it->type != OBJECT_TYPE_NAVPOINT) object_mark_moved_recursive(it, true);
}

}  // namespace

HOOK_TABLE_DEFINE(anim_trigger_services, g_services, DEFAULTS);

anim_trigger_services& anim_trigger_services_get() { return g_services; }
void anim_trigger_services_reset() { g_services = DEFAULTS; }

void anim_controller_fire_triggers(anim_controller* c, object* owner) {
  if (!c || !c->slots) return;
  fire_audio(c, owner);
  for_each_slot(c, [&](anim_slot& s) {
    // An armed slot has had its pending triggers fired by anim_controller_release_props, so the
    // normal pass must not touch it.
    if (s.flags & ANIM_SLOT_PROPS_ARMED) return;
    const play_times t = times_of(c, s);
    fire_props(s, owner, [&](const prop_trigger& p) { return passed(t, p.frame); });
  });
}

void anim_controller_release_props(anim_controller* c, object* owner) {
  if (!c || !c->slots) return;
  for_each_slot(c, [&](anim_slot& s) {
    const anim_action_info* row = anim_action_info_get(s.anim);
    if (s.action_group != ANIM_GROUP_THROWN || !row || !row->prop_triggers) return;
    s.flags |= ANIM_SLOT_PROPS_ARMED;
    const int64_t previous = anim_player_get_previous_time(c->player, s.play);
    // Strictly after the previous time, because a trigger exactly on it belonged to the span
    // before. With a previous time of 800, frame 5 (tick 800) stays out and frame 6 (tick 960)
    // fires now.
    fire_props(s, owner,
               [&](const prop_trigger& p) { return static_cast<int64_t>(p.frame) * ANIM_TICKS_PER_FRAME > previous; });
  });
}

void prop_trigger_execute(const prop_trigger* t, object* owner) {
  if (!t) return;
  object* source = resolve_owner(t->owner, t->owner_child, owner, nullptr);
  bool into_world = false;
  object* destination = resolve_owner(t->dest_owner, t->dest_owner_child, owner, &into_world);
  const int tag = destination_tag(t, destination);
  switch (t->action) {
    case PROP_ACTION_CREATE:
      if (!source || !destination) return;
      // An item source creates props by type through its own row; a human source creates only the
      // code-designated type, and any other pairing does nothing.
      if (source->type == ITEM_OBJECT_TYPE) {
        g_services.item_create_props(source, t->type, destination, tag);
      } else if (human* h = human_owner(source); h && t->type == PROP_TRIGGER_TYPE_CODE_DESIGNATED) {
        g_services.create_code_designated(h, t->type, destination, tag);
      }
      return;
    case PROP_ACTION_DELETE:
      // A null source needs no check here, since the child search returns null for it.
      if (object* prop = child_item_of_type(source, t->type)) object_destroy(prop, &world_main(), false);
      return;
    case PROP_ACTION_MOVE: {
      object* prop = child_item_of_type(source, t->type);
      // Checked before the detach: a prop whose destination cannot be resolved stays where it is
      // instead of being left without a holder.
      if (!prop || (!into_world && !destination)) return;
      object_detach_child(prop, source);
      if (into_world) {
        move_into_world(prop);
      } else {
        object_attach_to_tag(destination, prop, tag, -1, false, true);
      }
      return;
    }
    default: return;
  }
}
