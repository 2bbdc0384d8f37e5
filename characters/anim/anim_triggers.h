#pragma once
// Firing an animated owner's triggers once a frame after its animation update: the foley sounds and
// voice lines of the frames its plays passed, and the prop triggers (props created, deleted and
// moved between owners, hands and the world), each prop trigger once per play of a slot through
// the slot's eight-bit fired mask. Also the early release of a held grenade's props and the
// execution of one prop trigger.

#include <cstdint>

#include "services/audio_services.h"
#include "world/object_handle.h"

class human;
class object;
struct anim_controller;
struct prop_trigger;

// Below this weight a base-layer slot and a blend-tree state are silent.
constexpr float ANIM_TRIGGER_WEIGHT_MIN = 0.3f;
constexpr uint32_t ANIM_FLAG_DISABLE_STATE_AUDIO = 0x200;  // "Disable_state_audio"
constexpr int VOICE_TRIGGER_PRIORITY = 3;
constexpr int32_t VOICE_LINE_PACKAGE_BIT = 0x8000;
constexpr int PROP_TRIGGER_TYPE_CODE_DESIGNATED = 5;

// What the triggers ask of the weapons and items above the animation. The game installs each
// entry; the defaults know no item. The sounds and voice lines go through
// audio_services.
struct anim_trigger_services {
  // The prop trigger type of an item (-1 for none or an object that is not an item).
  int (*item_prop_type)(object* item);
  // Creates every prop of the source item's row whose prop trigger type is `type` at the
  // destination's position, gives it the type and attaches it there at the tag; the number made.
  int (*item_create_props)(object* source_item, int type, object* destination, int tag);
  // Creates the item that code designated for the human and attaches it to the destination at the
  // tag; false when there is none.
  // No code designates an item for a human, so none is made (false).
  bool (*create_code_designated)(human* source, int type, object* destination, int tag);
  // The tag of that name on an item, -1 none.
  int (*item_find_tag)(object* item, const char* name);
  // Lets an item go into the world: an item that can drop loses its holder, a physical one gets
  // its body, a non-physical one clears its no-body flag.
  void (*item_drop_into_world)(object* item);
};
anim_trigger_services& anim_trigger_services_get();
void anim_trigger_services_reset();

// Once a frame after the owner's animation update (owner may be null).
void anim_controller_fire_triggers(anim_controller* c, object* owner);
// The slot of group 989 with prop triggers: marked armed, and every prop trigger after its play's
// previous time that has not fired fires now.
void anim_controller_release_props(anim_controller* c, object* owner);
// Carries out one prop trigger for the owner (a human or an item).
void prop_trigger_execute(const prop_trigger* trigger, object* owner);
