#pragma once
// The XML description that `zvktool anim create` reads (docs/formats.md, "Animation
// descriptions"): the rig, the length, the default blends, per-bone keys as angles and metres or a
// cycle form (amplitude and phase per bone axis, sampled into keys), the root motion, weight and
// event curves.

#include <functional>
#include <string>
#include <vector>

#include "tools/anim_writer.h"

struct xml_node;

// Gives the bone names of the rig a description names in its <rig> element; false with a reason.
using anim_desc_rig_fn = std::function<bool(const char* rig, std::vector<std::string>* bones, std::string* error)>;

// The clip of a description. False with the reason in `error`.
bool anim_desc_build(const xml_node* root, const anim_desc_rig_fn& rig, anim_clip_desc* out, std::string* error);
// The same from description text.
bool anim_desc_build_text(const char* text, const anim_desc_rig_fn& rig, anim_clip_desc* out, std::string* error);

// The bone names of a rig file: a rig image (".rig_pc") read with the game's reader, or a rig
// description (the statements of `zvktool rig create`).
bool anim_desc_rig_file_bones(const std::string& path, std::vector<std::string>* bones, std::string* error);
