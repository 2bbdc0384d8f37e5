#pragma once
// The parent-tag attachments of a building: each script point of its level object that names a
// tag of the chunk is carried by the first piece of the group "<tag>_parent" while that group is
// whole and the building's own. At stream-in the point takes its record (script_point_attach), its
// custom effect starts at the tag (not by day when it is night-only) and the piece is marked
// PIECE_MARK_ATTACHMENT. When the point ends, its release stops the effects attached at that
// piece, breaks the piece away from the building (a sub-piece request; a general mover that carries
// it goes) and gives the record back.

class zvk_mover;

// Stream-in of a building with instance data of its own (not a debris piece).
void building_parent_tags_attach(zvk_mover* mover);
// Releases attachment slot `index` (0 to 3); nothing for a slot without a record.
void building_attachment_release(zvk_mover* mover, int index);
// The piece that carries tag `tag` of the building: the first piece of its "<tag>_parent" group
// while the group is whole and the building's own; -1 otherwise.
int building_tag_piece(zvk_mover* mover, int tag);
