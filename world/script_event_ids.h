#pragma once
// The mission scripts' event ids: one constant per id a raiser hands to script_services (raise_record,
// raise_event and the slots that build a record for their callers). Each comment gives the record's
// words after the id in order (word 1, 2, 3; "-" none) and, where the record carries one, what its
// pointer points to. A word the comment does not name is left at 0xffffffff. Ids 18, 19 and 22 are
// not used.

constexpr int SCRIPT_EVENT_BUILDING_DAMAGED = 0;               // building handle; word 3 its damage fraction (float),
                                                               // which the machine movers read
constexpr int SCRIPT_EVENT_BUILDING_DAMAGED_BY_EXPLOSION = 1;  // building handle, explosion index
constexpr int SCRIPT_EVENT_BUILDING_DESTROYED = 2;             // building handle
constexpr int SCRIPT_EVENT_SALVAGE_CREATED = 3;                // -
constexpr int SCRIPT_EVENT_WEAPON_ACQUIRED = 4;                // weapon index
constexpr int SCRIPT_EVENT_AMMO_ACQUIRED = 5;                  // -; pointer: the weapon's table row
constexpr int SCRIPT_EVENT_ITEM_ACQUIRED = 6;                  // -; pointer: the item object (nothing raises it)
constexpr int SCRIPT_EVENT_RAID_COMPLETE = 7;                  // raid node handle, winning team
constexpr int SCRIPT_EVENT_ACTIVITY_STATUS_CHANGE = 8;         // activity type, activity node handle, new state
constexpr int SCRIPT_EVENT_RAID_STATUS_CHANGE = 9;             // raid event node, team, raid state
constexpr int SCRIPT_EVENT_HOUSE_ARREST_DEFENDERS = 10;        // house-arrest node, defender count
constexpr int SCRIPT_EVENT_TURRET_DESTROYED = 11;              // turret handle
constexpr int SCRIPT_EVENT_VEHICLE_DESTROYED = 12;             // vehicle handle
constexpr int SCRIPT_EVENT_HUMAN_DEAD = 13;                    // human handle
constexpr int SCRIPT_EVENT_DIALOGUE_LINE = 14;                 // started byte (1 started, 0 finished), voice line id
constexpr int SCRIPT_EVENT_VIZ_CONTROL_CHANGED = 15;           // old control fraction (float), new fraction (float)
constexpr int SCRIPT_EVENT_CIVILIAN_MORALE_LOWERED = 16;       // old morale (float), new morale (float)
constexpr int SCRIPT_EVENT_CIVILIAN_MORALE_RAISED = 17;        // old morale (float), new morale (float)
constexpr int SCRIPT_EVENT_ENTER_TRIGGER_REGION = 20;          // object handle, trigger or ambush region handle
constexpr int SCRIPT_EVENT_EXIT_TRIGGER_REGION = 21;           // object handle, trigger or ambush region handle
constexpr int SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA = 23;  // restricted area handle
constexpr int SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA = 24;   // restricted area handle
constexpr int SCRIPT_EVENT_MISSION_SUCCESS = 25;               // -
constexpr int SCRIPT_EVENT_MISSION_FAILURE = 26;               // 0; pointer: the failure's text (or null)
constexpr int SCRIPT_EVENT_TIMER_ELAPSED = 27;                 // timer handle
constexpr int SCRIPT_EVENT_OBJECTIVE_COMPLETE = 28;            // objective index
constexpr int SCRIPT_EVENT_MISSION_OBJECTIVE_COMPLETE = 29;    // mission objective index
constexpr int SCRIPT_EVENT_MOVER_STREAMED_IN = 30;             // mover handle (no script listens)
constexpr int SCRIPT_EVENT_JOINED_PLAYER_SQUAD = 31;           // character handle (no script listens)
constexpr int SCRIPT_EVENT_ALERT_LEVEL_CHANGED = 32;           // new alert level, old alert level
constexpr int SCRIPT_EVENT_SQUAD_KILLED = 33;                  // squad handle
constexpr int SCRIPT_EVENT_SQUAD_MEMBER_KILLED = 34;           // squad handle
constexpr int SCRIPT_EVENT_PLAYER_KILLS_VEHICLE = 35;          // vehicle handle, its team
constexpr int SCRIPT_EVENT_PLAYER_KILLS_NPC = 36;              // character handle
constexpr int SCRIPT_EVENT_NEAREST_ROAD_BLOCKED = 37;          // road object (nothing raises it)
constexpr int SCRIPT_EVENT_BRIDGE_UNUSABLE = 38;               // bridge handle
constexpr int SCRIPT_EVENT_PLAYER_KILLS_FROM_VEHICLE = 39;     // the player's vehicle, the killed one's team
constexpr int SCRIPT_EVENT_VEHICLE_DAMAGED = 40;               // vehicle handle, attacker handle, health left (float)
constexpr int SCRIPT_EVENT_PLAYER_ENTERS_VEHICLE = 41;         // vehicle handle
constexpr int SCRIPT_EVENT_PLAYER_EXITS_VEHICLE = 42;          // vehicle handle
constexpr int SCRIPT_EVENT_CHARACTER_ENTERS_VEHICLE = 43;      // character handle, vehicle handle
constexpr int SCRIPT_EVENT_MISSION_VRAIL_COMPLETED = 44;       // -
constexpr int SCRIPT_EVENT_PLAYER_UNDER_ATTACK = 45;           // attacker handle
constexpr int SCRIPT_EVENT_VEHICLE_UNDER_ATTACK = 46;          // attacker handle, vehicle handle
constexpr int SCRIPT_EVENT_PLAYER_HIT_BY_EXPLOSION = 47;       // explosion index, -1 when unknown
constexpr int SCRIPT_EVENT_CONTINUOUS_ATTACK_AT_END = 48;      // number of squads
constexpr int SCRIPT_EVENT_PATROL_NODE_REACHED = 49;           // squad handle, node handle; pointer: the node
constexpr int SCRIPT_EVENT_WALKER_MOUNTED = 50;                // walker handle
constexpr int SCRIPT_EVENT_ACTION_NODE = 51;                   // action node handle, user handle, 0 used or 1 started
constexpr int SCRIPT_EVENT_SQUAD_MEMBERS_SPAWNED = 52;         // squad handle
constexpr int SCRIPT_EVENT_PLAYER_GETS_SALVAGE = 53;           // amount of salvage
constexpr int SCRIPT_EVENT_SATELLITE_REACHES_TARGET = 54;      // target handle
constexpr int SCRIPT_EVENT_MOVER_TOUCHES_HUMAN = 55;           // mover handle, human handle (no script listens)
constexpr int SCRIPT_EVENT_PLAYER_ENTERS_CRITICAL_AREA = 56;   // -
constexpr int SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED = 57;       // squad handle
constexpr int SCRIPT_EVENT_NPC_DESPAWNED = 58;                 // character handle
constexpr int SCRIPT_EVENT_PLAYER_FIRES_OR_DETONATES = 59;     // -
constexpr int SCRIPT_EVENT_HUMAN_STOPPED_BEING_RENDERED = 60;  // human handle
constexpr int SCRIPT_EVENT_USER = 61;                          // -; pointer: the event's text
