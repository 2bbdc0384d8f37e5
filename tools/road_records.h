#pragma once
// The packed records of roads and navigation points in zone descriptions: "path_road_struct" and
// "path_road_data" from a <road> element, handle lists and "navpoint_data" from their texts, and
// the readable lines `zvktool zone info` prints for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct xml_node;
class prop_block;

// <road> with <node>X Y Z TX TY TZ WIDTH</node> and <junction>HANDLE A B</junction> children: the
// two buffers, nodes first then junctions. False with the reason in `error`.
bool road_records_from_xml(const xml_node* road, std::vector<uint8_t>* layout, std::vector<uint8_t>* data,
                           std::string* error);
// "H1 H2 ...": 32-bit handles, little-endian.
bool handle_list_from_text(const char* text, std::vector<uint8_t>* out, std::string* error);
// "VERSION TYPE FLAGS RADIUS SPEED BRANCH": the 28 bytes of "navpoint_data" (TYPE a number or a
// type name in quotes-free words joined by '_'; FLAGS bit 0 dont_follow_road, bit 1 ignore_lanes).
bool navpoint_data_from_text(const char* text, std::vector<uint8_t>* out, std::string* error);
// Prints the block's road (its nodes and junctions) and navpoint data readably; nothing for others.
void road_records_print(const prop_block* block);
// Prints the road breaks at the start of the level objects' section of a saved world; answers
// the bytes they take, or the whole size when they are refused.
size_t road_breaks_print(const uint8_t* data, size_t size);
