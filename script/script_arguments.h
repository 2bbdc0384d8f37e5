#pragma once
// Argument elements of a script file into nodes, and the check of arguments against a signature.

#include "script/script_atoms.h"

class script_node;
struct triggered_script;
struct xml_node;

// One node from an argument element (its tag decides the node, its text the value); null with a
// reason for an unknown tag, an unknown event or function, a refused argument or a full pool or
// memory. `script` owns the events built.
script_node* script_parse_argument(const xml_node* element, triggered_script* script);
// The element's children into the zeroed `args` (one node each, then null), each checked against
// the signature. False with a reason; the nodes built so far are released.
bool script_parse_arguments(const xml_node* element, script_node** args, const script_atom_signature& signature,
                            triggered_script* script);
// Whether an argument of value kind `kind` may stand where `expected` is asked.
bool script_argument_accepted(int32_t kind, int32_t expected);
script_node* script_build_event_node(const xml_node* element, triggered_script* script);
script_node* script_build_function_node(const xml_node* element, triggered_script* script);

// The index an enumerated tag gives for a text; false when the tag is not an enumerated type or the
// type refuses the text ("effect_type").
bool script_enumerated_index(const char* tag, const char* text, int32_t* index);
// Whether the tag names one of the enumerated types.
bool script_enumerated_tag(const char* tag);
