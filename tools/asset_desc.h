#pragma once
// Text descriptions of render assets for `zvktool mesh`, `material` and `rig`: one statement a
// line, words separated by blanks, '#' starts a comment. The statements are in docs/formats.md
// ("Mesh, material and rig descriptions").

#include <string>

#include "tools/asset_file_writer.h"

// A mesh file from a description; `folder` is where "obj" statements find their files. False with
// "line N: reason" in `error`.
bool mesh_desc_build_text(const char* text, const std::string& folder, mesh_file_desc* out, std::string* error);
// The materials of a description (its "material", "texture" and "vector" statements).
bool material_desc_build_text(const char* text, std::vector<material_record_desc>* out, std::string* error);
// A rig image from a description ("bone" and "tag" statements); `name` is the rig's name.
bool rig_desc_build_text(const char* text, const std::string& name, rig_desc* out, std::string* error);
