// Machine-control events of the host's CAM libraries: event lists made in a memory pool,
// their events and nodes, the event makers that read the current post blocks, and the
// event lists of post-command entities and parameter sets.
//
// An event list is an ordered list of items; an item is an event (its kind, an int and a
// text) or a node, and any item may hold further items under it. See host/src/cam_records/README.md,
// "Machine-control events".
#pragma once
#include <string>

#include "zjhost/system.h"
#include "zjhost/types.h"

struct MCE_list_s;
struct MCE_event_s;

// Event kinds the host names: the list marker, goto events, the post-command events
// 205..227, PPRINT texts, and the nodes.
enum : int {
  MCE_KIND_LIST_MARKER = 200,
  MCE_KIND_GOTO = 202,
  MCE_KIND_SLOT_DECIDED = 212,
  MCE_KIND_PPRINT = 228,
  MCE_KIND_START_NODE = 231,
  MCE_KIND_START_ENGAGE_NODE = 232,
  MCE_KIND_RETURN_NODE = 233,
  MCE_KIND_GOHOME_NODE = 234,
};

// A new empty list in the pool (null without a pool or on an injected status).
ZJHOST_API MCE_list_s* MCE_create_list(void* pool);
// A new event of the kind in the list's pool, not yet in the list (null without a list).
// The text keeps at most 264 bytes (66 characters of any width).
ZJHOST_API MCE_event_s* MCE_create_event(MCE_list_s* list, int kind, int value, const char* text);
// Puts the event into the list: appended at the top level when `node` is null, else
// before the node (where 1) or after it (where 2). An event already in a list leaves it
// first.
ZJHOST_API void CEVENT_set_item(MCE_list_s* list, MCE_event_s* event, MCE_event_s* node, int where);
// Moves the event together with the next `count` items beside it: under `target` (after
// the items it holds), or to the front of the list when `target` is null.
ZJHOST_API void CEVENT_move_item(MCE_list_s* list, MCE_event_s* event, int count, MCE_event_s* target);
// New nodes, appended at the top level of the list; the node (null without a list).
ZJHOST_API MCE_event_s* MCE_insert_start_node(MCE_list_s* list);
ZJHOST_API MCE_event_s* MCE_insert_start_engage_node(MCE_list_s* list);
ZJHOST_API MCE_event_s* MCE_insert_return_node(MCE_list_s* list);
ZJHOST_API MCE_event_s* MCE_insert_gohome_node(MCE_list_s* list);
// The first top-level item of the kind (null when none).
ZJHOST_API MCE_event_s* MCE_find_event(const MCE_list_s* list, int kind);
ZJHOST_API int MCE_ask_event_kind(const MCE_event_s* event);
// The first and last top-level items of a list and the item after an item on its level
// (null when none).
ZJHOST_API MCE_event_s* MCE_ask_first_event(const MCE_list_s* list);
ZJHOST_API MCE_event_s* MCE_ask_last_event(const MCE_list_s* list);
ZJHOST_API MCE_event_s* MCE_ask_next_event(const MCE_event_s* event);

// Writes the list as the entity's event list (replacing the one it had).
ZJHOST_API void MCE_write_event_list(tag_t entity, const MCE_list_s* list);
// The entity's event list, rebuilt in the pool (empty when it has none; null without a
// pool).
ZJHOST_API MCE_list_s* MCE_read_event_list(tag_t entity, void* pool);
// The start and end event lists of a parameter set and their four numbers: the lists of
// the last post-command links (code index 1508) of kinds 1 and 2 (null when it has none
// of the kind), the numbers those lists were written with (zeros when never written).
ZJHOST_API void MCE_read_parm_entity(tag_t pset, void* pool, MCE_list_s** start, MCE_list_s** end,
                                     int numbers[4]);
// Writes the lists of a parameter set: each list that is given becomes a new event-list
// entity (type 116, subtype 1 start, 2 end) linked from the set (code index 1508, kind 1
// or 2); the numbers go with the set.
ZJHOST_API void MCE_write_parm_entity(tag_t pset, const MCE_list_s* start, const MCE_list_s* end,
                                      const int numbers[4]);

// Dwell data of a lathe parameter set from the current post blocks (recorded).
ZJHOST_API void MCE_convert_dwell_data(tag_t pset, int subtype);
// PPRINT events of the print entries of `postp` whose code is `code`, appended to the
// list: their number.
ZJHOST_API int MCE_convert_pprint(void* pool, int code, MCE_list_s* list);

// Event makers: one event of their kind from the current post blocks, or none (null).
// The post-command kind of each is the slot table's; makers of slots the slot decides
// make events of kind 212. Each keeps its name and arguments as its event's text.
ZJHOST_API MCE_event_s* MCE_convert_tool_change(void* pool, int decimals, int machine);
ZJHOST_API MCE_event_s* MCE_convert_origin(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_seqno(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_mode(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_select_head(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_cutcom(void* pool, int decimals);
// Spindle on (none when `postgp` int 520 is 0); *flag 1 when bit 12 (0x1000) of `postgp`
// int 508 is set. Spindle off: none when `postgp` int 520 is 1.
ZJHOST_API MCE_event_s* MCE_convert_spindle_on_mill(void* pool, int decimals, int* flag);
ZJHOST_API MCE_event_s* MCE_convert_spindle_on_lathe(void* pool, int decimals, int which, int* flag);
ZJHOST_API MCE_event_s* MCE_convert_spindle_off(void* pool, int which);
// Coolant on: none when `postgp` int 524 is 0; coolant off: none when it is not 0.
ZJHOST_API MCE_event_s* MCE_convert_coolant_on(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_coolant_off(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_delay(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_auxfun(void* pool, int which);
ZJHOST_API MCE_event_s* MCE_convert_prefun(void* pool, int which);
ZJHOST_API MCE_event_s* MCE_convert_clamp(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_tool_length_comp(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_rotate(void* pool, int slot, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_tool_preselect(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_text(void* pool, int number);
ZJHOST_API MCE_event_s* MCE_convert_simcyc(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_tailstock(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_tmark(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_setmaxfed(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_setswitch(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_setabc(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_settex(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_setxyz(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_selecttex(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_selectzwv(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_selecttab(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_selectpal(void* pool);
ZJHOST_API MCE_event_s* MCE_convert_trans(void* pool, int decimals);
ZJHOST_API MCE_event_s* MCE_convert_zero(void* pool);
// A goto event (kind 202) of goto number `number`, before (1) or after (0) its command.
ZJHOST_API MCE_event_s* MCE_convert_goto(void* pool, int number, int before, int mode);

namespace zjhost::cam {
// The list as text: one line per item, "<kind> <value> <text>", indented two blanks per
// level ("" for a null list).
ZJHOST_API std::string event_list_text(const MCE_list_s* list);
// The text of the entity's event list ("" when it has none).
ZJHOST_API std::string entity_event_text(tag_t entity);
// Record code of event lists.
ZJHOST_API int event_list_code();
}  // namespace zjhost::cam
