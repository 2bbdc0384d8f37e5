#pragma once
// Cloth simulation files (".sim_pc") from native records, and the native records from the XML
// description that `zvktool cloth create` reads (docs/formats.md, "Cloth descriptions").

#include <string>
#include <vector>

#include "render/assets/cloth_sim_file.h"

struct xml_node;

// The file's bytes; the record is written as it is (counts from its arrays).
std::vector<uint8_t> cloth_sim_write(const cloth_sim_file& sim);

// Builds the file record of a description. `default_name` names the cloth when the description
// does not. False with the reason in `error`.
bool cloth_desc_build(const xml_node* root, const char* default_name, cloth_sim_file* out, std::string* error);
// The same from description text.
bool cloth_desc_build_text(const char* text, const char* default_name, cloth_sim_file* out, std::string* error);
