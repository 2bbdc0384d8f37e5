#pragma once
// The world events the activities hear through the mission scripts' listener pool: a human's
// event (id 31) and the player starting or finishing with an action node (id 51).

// Puts both listeners on the pool once; a later call finds them there and adds none. They are not
// event nodes, so the level reset leaves them in place.
void activity_listeners_register();
// How many of the pool's records on the id's list are the activities' own (the tests count them).
int activity_listeners_on(int event_id);
