// Machine-control events of the host stand-in: event lists kept in memory pools, the
// event makers, and the event lists of post-command entities and parameter sets.
#include "system/hand_out.h"
#include "zjhost/cam_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

// Builds trees of events in pool memory, stores them as records on an entity and reads them back.
// A list and its events come from one pool; an event starts unlinked and gets its list, parent and
// neighbours from the link helpers, which keep the head and tail of each level right. Writing
// walks the tree depth first with a depth number per record, and reading rebuilds the levels from
// those numbers. The convert makers turn the current post blocks and their arguments into single
// unlinked events, which the caller then places with CEVENT_set_item.
constexpr int kEventTextSize = 265;  // 66 characters of up to four bytes

// Items live in the pool (zeroed storage, freed with it), so they hold no owning members.
struct MCE_event_s {
  // A zeroed item has kind 0, the same value MCE_ask_event_kind gives for a null event.
  int kind;
  int value;
  // Ends in a zero within the array: 66 times 4 is 264 bytes, and the last one is for the
  // terminator.
  char text[kEventTextSize];
  // Null while the event is in no list. unlink takes this as its sign that there is nothing to
  // undo, so an event fresh from the pool can go straight to CEVENT_set_item.
  MCE_list_s* list;
  // Null on the top level, where the list itself holds the head and tail.
  MCE_event_s* parent;
  MCE_event_s* prev;
  MCE_event_s* next;
  // Head and tail of the event's own children. Linking and unlinking the event leave them alone,
  // so a subtree travels with its root.
  MCE_event_s* first;
  MCE_event_s* last;
};

// The top level of the tree. The list remembers its pool so that MCE_create_event and the node
// inserters take events with the same lifetime as the list.
struct MCE_list_s {
  void* pool;
  MCE_event_s* first;
  MCE_event_s* last;
};

namespace {

constexpr int kPostCommandType = 116;
// The same index et1620 and et1650 use for their link records. linked_list_entity counts the
// records with it and reads them through et1650, so the two must stay equal.
constexpr int kEventLinkIndex = 1508;

// The code is registered on the first call and kept in a function static, so later calls return
// the same number. The kinds match what write_items stores: three ints, then one text.
int list_code() {
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "event list";
    spec.kinds = "i3 c1";
    return zjhost::rm::register_code(0x4D434541, spec);
  }();
  return code;
}

int numbers_code() {
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "event list numbers";
    spec.kinds = "i4";
    return zjhost::rm::register_code(0x4D434542, spec);
  }();
  return code;
}

// The head and tail of the level an item sits on.
MCE_event_s** head_of(MCE_list_s* list, MCE_event_s* parent) { return parent ? &parent->first : &list->first; }
MCE_event_s** tail_of(MCE_list_s* list, MCE_event_s* parent) { return parent ? &parent->last : &list->last; }

// Takes e out of its level by joining its neighbours, or by moving the level's head or tail when e
// was at an end. The head and tail must be looked up first, since they depend on the list and
// parent that are cleared at the end.
void unlink(MCE_event_s* e) {
  if (e->list == nullptr) return;
  MCE_event_s** head = head_of(e->list, e->parent);
  MCE_event_s** tail = tail_of(e->list, e->parent);
  if (e->prev) e->prev->next = e->next; else *head = e->next;
  if (e->next) e->next->prev = e->prev; else *tail = e->prev;
  e->prev = e->next = nullptr;
  e->parent = nullptr;
  e->list = nullptr;
}

// Expects an event that is in no list: the old neighbours are overwritten, not repaired. On an
// empty level the tail is null and e becomes the head as well.
void link_last(MCE_list_s* list, MCE_event_s* parent, MCE_event_s* e) {
  MCE_event_s** head = head_of(list, parent);
  MCE_event_s** tail = tail_of(list, parent);
  e->list = list;
  e->parent = parent;
  e->prev = *tail;
  e->next = nullptr;
  if (*tail) (*tail)->next = e; else *head = e;
  *tail = e;
}

// Works on the top level only, which is why the parent is set to null.
void link_first(MCE_list_s* list, MCE_event_s* e) {
  e->list = list;
  e->parent = nullptr;
  e->prev = nullptr;
  e->next = list->first;
  if (list->first) list->first->prev = e; else list->last = e;
  list->first = e;
}

// Links e beside node: before it (where 1) or after it.
void link_beside(MCE_event_s* node, MCE_event_s* e, int where) {
  // The level is taken from node, so e ends up under the same parent; node must therefore be
  // linked already.
  MCE_list_s* list = node->list;
  MCE_event_s** head = head_of(list, node->parent);
  MCE_event_s** tail = tail_of(list, node->parent);
  e->list = list;
  e->parent = node->parent;
  if (where == 1) {
    e->next = node;
    e->prev = node->prev;
    if (node->prev) node->prev->next = e; else *head = e;
    node->prev = e;
  } else {
    e->prev = node;
    e->next = node->next;
    if (node->next) node->next->prev = e; else *tail = e;
    node->next = e;
  }
}

// Whether `e` is `node` or lies under it (moving a node under itself would lose it).
bool within(const MCE_event_s* node, const MCE_event_s* e) {
  for (const MCE_event_s* p = node; p != nullptr; p = p->parent)
    if (p == e) return true;
  return false;
}

// Makes an event in no list. Text that does not fit is cut by snprintf, which still writes the
// terminator; a null text leaves the zeroed, empty one.
MCE_event_s* new_event(void* pool, int kind, int value, const char* text) {
  auto* e = zjhost::detail::take_in_pool<MCE_event_s>(pool, 1, "a machine-control event");
  if (e == nullptr) return nullptr;
  e->kind = kind;
  e->value = value;
  if (text != nullptr) std::snprintf(e->text, sizeof e->text, "%s", text);
  return e;
}

// Shared body of the four node inserters: an event with value 0 and no text, put at the end of the
// top level.
MCE_event_s* insert_node(const char* name, MCE_list_s* list, int kind) {
  if (zjhost::enter(name) || list == nullptr) return nullptr;
  MCE_event_s* node = new_event(list->pool, kind, 0, nullptr);
  if (node != nullptr) link_last(list, nullptr, node);
  return node;
}

// An event of a maker: none on an injected status, a queued answer 0 under its name, or
// without a pool.
MCE_event_s* make(void* pool, const char* name, int kind, const std::string& args) {
  if (zjhost::enter(name, args)) return nullptr;
  // The default of 1 lets the maker go on when no answer is queued.
  if (zjhost::answers().pop_int(name, 1) == 0) return nullptr;
  // For example "MCE_convert_tool_change" with the arguments 4 and 1 gives the text "tool_change 4
  // 1". Each name passed in must start with that 12-character prefix.
  const std::string text = std::string(name + 12) + (args.empty() ? "" : " " + args);  // past "MCE_convert_"
  return new_event(pool, kind, 0, text.c_str());
}
std::string num(int v) { return std::to_string(v); }
std::string nums(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

const zjhost::GlobalBlock& postgp() { return *zjhost::block("postgp"); }

// Writes one record per event, a parent before its children and the children before the next
// sibling. For A with child B, followed by C, the depths stored are 0, 1, 0, which is all
// MCE_read_event_list needs to rebuild the tree.
void write_items(tag_t entity, int code, const MCE_event_s* e, int depth) {
  for (; e != nullptr; e = e->next) {
    int record = 0, one = 1, three = 3, four = 4;
    rm206(&entity, &code, &record);
    const int ints[3] = {e->kind, depth, e->value};
    rm432(&entity, &code, &record, &one, &three, ints);
    const int length = static_cast<int>(std::strlen(e->text));
    // An empty text gets no fourth item, so the reader has to check the record length before it
    // asks for one.
    if (length > 0) rm435(&entity, &code, &record, &four, &length, e->text);
    write_items(entity, code, e->first, depth + 1);
  }
}

// One line per event, indented by two blanks for each depth: kind, value, text. A child of a
// top-level event starts with two blanks.
void text_of(std::string& out, const MCE_event_s* e, int depth) {
  for (; e != nullptr; e = e->next) {
    out += std::string(static_cast<std::size_t>(2 * depth), ' ') + std::to_string(e->kind) + " " +
           std::to_string(e->value) + " " + e->text + "\n";
    text_of(out, e->first, depth + 1);
  }
}

// The event-list entity a post-command link names (the last link of the kind).
tag_t linked_list_entity(tag_t pset, int kind) {
  int code = zjhost::rm::rtc(kEventLinkIndex);
  const int n = RM_is_rm_entity(pset) ? rm503(&pset, &code, nullptr) : 0;
  tag_t found = NULL_TAG;
  // The walk does not stop at a match, so a later link of the same kind replaces an earlier one.
  // That lets MCE_write_parm_entity supersede a list by just adding a link.
  for (int i = 1; i <= n; ++i) {
    tag_t tag = NULL_TAG;
    int k = 0, word = 0;
    et1650(&pset, &i, &tag, &k, &word);
    if (k == kind && tag != NULL_TAG && RM_is_rm_entity(tag)) found = tag;
  }
  return found;
}

}  // namespace

MCE_list_s* MCE_create_list(void* pool) {
  if (zjhost::enter("MCE_create_list") || pool == nullptr) return nullptr;
  auto* list = zjhost::detail::take_in_pool<MCE_list_s>(pool, 1, "a machine-control event list");
  list->pool = pool;
  return list;
}

// The event is only made, not placed: it stays out of the list until CEVENT_set_item links it.
MCE_event_s* MCE_create_event(MCE_list_s* list, int kind, int value, const char* text) {
  if (zjhost::enter("MCE_create_event", kind, value) || list == nullptr) return nullptr;
  return new_event(list->pool, kind, value, text);
}

// Places a new event or moves one already linked. Without a node it goes to the end of the top
// level; otherwise it goes before the node when where is 1 and after it for any other value.
void CEVENT_set_item(MCE_list_s* list, MCE_event_s* event, MCE_event_s* node, int where) {
  if (zjhost::enter("CEVENT_set_item", where)) return;
  if (list == nullptr || event == nullptr) return;
  // Checked before the unlink, so a refused call leaves the tree as it was. A node equal to the
  // event or below it would be taken out together with the event.
  if (node != nullptr && (node->list != list || within(node, event))) {
    zjhost::misuse(zjhost::kStrictBadArgument, "CEVENT_set_item: the node is not in the list");
    return;
  }
  unlink(event);
  if (node == nullptr) {
    link_last(list, nullptr, event);
  } else {
    link_beside(node, event, where == 1 ? 1 : 2);
  }
}

// Moves the event and up to count of the siblings after it, so count 2 moves at most three items
// and count 0 just the event. They become the last children of target, or the first items of the
// top level when target is null.
void CEVENT_move_item(MCE_list_s* list, MCE_event_s* event, int count, MCE_event_s* target) {
  if (zjhost::enter("CEVENT_move_item", count)) return;
  if (list == nullptr || event == nullptr || event->list != list) return;
  // The run is collected before anything is unlinked, because unlink clears the next pointers this
  // walk follows.
  std::vector<MCE_event_s*> moving{event};
  for (MCE_event_s* e = event->next; e != nullptr && static_cast<int>(moving.size()) <= count; e = e->next)
    moving.push_back(e);
  if (target != nullptr) {
    // All items are tested before the first one is moved, so a refusal cannot leave the run half
    // moved.
    for (MCE_event_s* e : moving)
      if (within(target, e)) {
        zjhost::misuse(zjhost::kStrictBadArgument, "CEVENT_move_item: an item cannot go under itself");
        return;
      }
  }
  for (MCE_event_s* e : moving) unlink(e);
  if (target != nullptr) {
    for (MCE_event_s* e : moving) link_last(list, target, e);
  } else {
    // Going backwards keeps the order: for a, b, c the list gets c, then b, then a at its front
    // and reads a, b, c.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) link_first(list, *it);
  }
}

MCE_event_s* MCE_insert_start_node(MCE_list_s* list) {
  return insert_node("MCE_insert_start_node", list, MCE_KIND_START_NODE);
}
MCE_event_s* MCE_insert_start_engage_node(MCE_list_s* list) {
  return insert_node("MCE_insert_start_engage_node", list, MCE_KIND_START_ENGAGE_NODE);
}
MCE_event_s* MCE_insert_return_node(MCE_list_s* list) {
  return insert_node("MCE_insert_return_node", list, MCE_KIND_RETURN_NODE);
}
MCE_event_s* MCE_insert_gohome_node(MCE_list_s* list) {
  return insert_node("MCE_insert_gohome_node", list, MCE_KIND_GOHOME_NODE);
}

// Looks at the top level only and returns the first match; events under a parent are not found.
MCE_event_s* MCE_find_event(const MCE_list_s* list, int kind) {
  if (list == nullptr) return nullptr;
  for (MCE_event_s* e = list->first; e != nullptr; e = e->next)
    if (e->kind == kind) return e;
  return nullptr;
}

int MCE_ask_event_kind(const MCE_event_s* event) { return event != nullptr ? event->kind : 0; }
MCE_event_s* MCE_ask_first_event(const MCE_list_s* list) { return list != nullptr ? list->first : nullptr; }
MCE_event_s* MCE_ask_last_event(const MCE_list_s* list) { return list != nullptr ? list->last : nullptr; }
// The next sibling on the same level; it does not step down into children or up to the parent.
MCE_event_s* MCE_ask_next_event(const MCE_event_s* event) { return event != nullptr ? event->next : nullptr; }

void MCE_write_event_list(tag_t entity, const MCE_list_s* list) {
  if (zjhost::enter("MCE_write_event_list", entity)) return;
  if (list == nullptr || !RM_is_rm_entity(entity)) return;
  int code = list_code();
  // The reader takes all records under the code as one list, so this has to come before the new
  // records are added.
  rm221(&entity, &code);
  write_items(entity, code, list->first, 0);
}

// Returns an empty list, not null, when the entity is not a record entity or has no event records.
// Null means an injected status or no pool.
MCE_list_s* MCE_read_event_list(tag_t entity, void* pool) {
  if (zjhost::enter("MCE_read_event_list", entity)) return nullptr;
  MCE_list_s* list = MCE_create_list(pool);
  if (list == nullptr || !RM_is_rm_entity(entity)) return list;
  int code = list_code();
  const int n = rm503(&entity, &code, nullptr);
  std::vector<MCE_event_s*> levels;  // the last item of each depth
  for (int r = 1; r <= n; ++r) {
    // The capacity is one less than the buffer, which leaves room for the terminator set below.
    int one = 1, three = 3, four = 4, ints[3] = {0, 0, 0}, capacity = kEventTextSize - 1, length = 0;
    char text[kEventTextSize] = {};
    rm422(&entity, &code, &r, &one, &three, ints);
    if (RM_ask_record_length(entity, code, r) >= 4) rm425(&entity, &code, &r, &four, &capacity, text, &length);
    text[std::clamp(length, 0, kEventTextSize - 1)] = '\0';
    MCE_event_s* e = new_event(pool, ints[0], ints[2], text);
    if (e == nullptr) break;
    // A depth is held between 0 and one below the last item read, so a stored 5 after a single
    // top-level event becomes 1. This keeps the index into levels in range.
    const std::size_t depth = std::min(static_cast<std::size_t>(std::max(ints[1], 0)), levels.size());
    link_last(list, depth == 0 ? nullptr : levels[depth - 1], e);
    // Drops the items at this depth and deeper, so later records cannot attach to a finished
    // branch. For depths 0, 1, 0 levels holds A, then A and B, then only C.
    levels.resize(depth);
    levels.push_back(e);
  }
  return list;
}

void MCE_read_parm_entity(tag_t pset, void* pool, MCE_list_s** start, MCE_list_s** end, int numbers[4]) {
  *start = *end = nullptr;
  // The results are cleared before the first return, so the caller gets null lists and zeros on
  // each early exit.
  for (int k = 0; k < 4; ++k) numbers[k] = 0;
  if (zjhost::enter("MCE_read_parm_entity", pset)) return;
  if (!RM_is_rm_entity(pset)) return;
  // Link kind 1 names the start list and kind 2 the end list, as MCE_write_parm_entity numbers
  // them.
  if (tag_t e = linked_list_entity(pset, 1)) *start = MCE_read_event_list(e, pool);
  if (tag_t e = linked_list_entity(pset, 2)) *end = MCE_read_event_list(e, pool);
  int code = numbers_code();
  if (rm503(&pset, &code, nullptr) > 0) {
    int one = 1, four = 4;
    rm422(&pset, &code, &one, &one, &four, numbers);
  }
}

// Each list given goes to a new entity with its own link, and the reader uses the last link of a
// kind. A null list adds no link, so one written earlier stays in force. The numbers are read even
// for the enter call and must not be null.
void MCE_write_parm_entity(tag_t pset, const MCE_list_s* start, const MCE_list_s* end, const int numbers[4]) {
  if (zjhost::enter("MCE_write_parm_entity", pset, numbers[0], numbers[1], numbers[2], numbers[3])) return;
  if (!RM_is_rm_entity(pset)) return;
  const MCE_list_s* lists[2] = {start, end};
  for (int k = 0; k < 2; ++k) {
    if (lists[k] == nullptr) continue;
    const tag_t holder = zjhost::rm::create_entity(zjhost::rm_part_of(PART_ask_part_of_object(pset)), kPostCommandType, k + 1);
    MCE_write_event_list(holder, lists[k]);
    const int kind = k + 1;
    et1620(&pset, &holder, &kind);
  }
  int code = numbers_code(), record = 0, one = 1, four = 4;
  // The numbers are read back from record 1 alone, so the new record must not follow an older one.
  rm221(&pset, &code);
  rm206(&pset, &code, &record);
  rm432(&pset, &code, &record, &one, &four, numbers);
}

void MCE_convert_dwell_data(tag_t pset, int subtype) { zjhost::enter_j("MCE_convert_dwell_data", pset, subtype); }

int MCE_convert_pprint(void* pool, int code, MCE_list_s* list) {
  if (auto st = zjhost::enter("MCE_convert_pprint", code)) return *st;
  if (list == nullptr) return 0;
  // Print entries: 36 ints each from int 26, within the 3716 bytes of the post-command
  // image; an entry whose first int is 0 ends them. Words 0..2 are numbers (the second
  // the print code), the 66 characters from word 3 the text.
  const zjhost::GlobalBlock& postp = *zjhost::block("postp");
  // Byte offsets: entries start at 104 and are 144 long, so 25 fit. The last starts at 3560 and
  // ends at 3704; a further one would end at 3848, past the image.
  constexpr std::size_t kFirst = 26 * 4, kEntry = 36 * 4, kImage = 3716;
  int count = 0;
  for (std::size_t at = kFirst; at + kEntry <= kImage; at += kEntry) {
    if (postp.get_int(at) == 0) break;
    // An entry for another print code is passed over and does not end the search.
    if (postp.get_int(at + 4) != code) continue;
    // One byte more than is copied, so a text that fills all 66 still ends in a zero.
    char text[67] = {};
    std::memcpy(text, postp.data() + at + 12, 66);
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    MCE_event_s* e = new_event(pool, MCE_KIND_PPRINT, 1, text);
    if (e == nullptr) break;
    link_last(list, nullptr, e);
    ++count;
  }
  return count;
}

MCE_event_s* MCE_convert_tool_change(void* pool, int decimals, int machine) {
  return make(pool, "MCE_convert_tool_change", 205, nums(decimals, machine));
}
MCE_event_s* MCE_convert_origin(void* pool, int decimals) {
  return make(pool, "MCE_convert_origin", 206, num(decimals));
}
MCE_event_s* MCE_convert_seqno(void* pool) { return make(pool, "MCE_convert_seqno", 207, ""); }
MCE_event_s* MCE_convert_mode(void* pool) { return make(pool, "MCE_convert_mode", 208, ""); }
MCE_event_s* MCE_convert_select_head(void* pool) { return make(pool, "MCE_convert_select_head", 209, ""); }
MCE_event_s* MCE_convert_cutcom(void* pool, int decimals) {
  return make(pool, "MCE_convert_cutcom", 210, num(decimals));
}
MCE_event_s* MCE_convert_spindle_on_mill(void* pool, int decimals, int* flag) {
  *flag = 0;
  // Tested before make, so when the block rules the event out no queued answer is used up.
  if (postgp().get_int(520) == 0) return nullptr;
  MCE_event_s* e = make(pool, "MCE_convert_spindle_on_mill", 211, num(decimals));
  // The flag reports one bit of the int at byte 508 and stays 0 when no event was made.
  if (e != nullptr) *flag = (postgp().get_int(508) & 0x1000) != 0 ? 1 : 0;
  return e;
}
MCE_event_s* MCE_convert_spindle_on_lathe(void* pool, int decimals, int which, int* flag) {
  *flag = 0;
  if (postgp().get_int(520) == 0) return nullptr;
  MCE_event_s* e = make(pool, "MCE_convert_spindle_on_lathe", 211, nums(decimals, which));
  if (e != nullptr) *flag = (postgp().get_int(508) & 0x1000) != 0 ? 1 : 0;
  return e;
}
MCE_event_s* MCE_convert_spindle_off(void* pool, int which) {
  // The spindle makers test the same int: 0 rules out the two "on" makers and 1 rules out this
  // one. All three give kind 211, so the text tells them apart.
  if (postgp().get_int(520) == 1) return nullptr;
  return make(pool, "MCE_convert_spindle_off", 211, num(which));
}
MCE_event_s* MCE_convert_coolant_on(void* pool) {
  if (postgp().get_int(524) == 0) return nullptr;
  return make(pool, "MCE_convert_coolant_on", 213, "");
}
MCE_event_s* MCE_convert_coolant_off(void* pool) {
  // The reverse of the test in MCE_convert_coolant_on, so for one state of the block just one of
  // the two can make an event.
  if (postgp().get_int(524) != 0) return nullptr;
  return make(pool, "MCE_convert_coolant_off", 213, "");
}
MCE_event_s* MCE_convert_delay(void* pool) { return make(pool, "MCE_convert_delay", 219, ""); }
MCE_event_s* MCE_convert_auxfun(void* pool, int which) { return make(pool, "MCE_convert_auxfun", 221, num(which)); }
MCE_event_s* MCE_convert_prefun(void* pool, int which) { return make(pool, "MCE_convert_prefun", 222, num(which)); }
MCE_event_s* MCE_convert_clamp(void* pool) { return make(pool, "MCE_convert_clamp", 223, ""); }
MCE_event_s* MCE_convert_tool_length_comp(void* pool) {
  return make(pool, "MCE_convert_tool_length_comp", 224, "");
}
MCE_event_s* MCE_convert_rotate(void* pool, int slot, int decimals) {
  return make(pool, "MCE_convert_rotate", 225, nums(slot, decimals));
}
MCE_event_s* MCE_convert_tool_preselect(void* pool) { return make(pool, "MCE_convert_tool_preselect", 226, ""); }
MCE_event_s* MCE_convert_text(void* pool, int number) { return make(pool, "MCE_convert_text", 227, num(number)); }
// This maker and the ones below that share its kind can be told apart only by the name in the
// event's text.
MCE_event_s* MCE_convert_simcyc(void* pool) { return make(pool, "MCE_convert_simcyc", MCE_KIND_SLOT_DECIDED, ""); }
MCE_event_s* MCE_convert_tailstock(void* pool) {
  return make(pool, "MCE_convert_tailstock", MCE_KIND_SLOT_DECIDED, "");
}
MCE_event_s* MCE_convert_tmark(void* pool) { return make(pool, "MCE_convert_tmark", MCE_KIND_SLOT_DECIDED, ""); }
MCE_event_s* MCE_convert_setmaxfed(void* pool, int decimals) {
  return make(pool, "MCE_convert_setmaxfed", MCE_KIND_SLOT_DECIDED, num(decimals));
}
MCE_event_s* MCE_convert_setswitch(void* pool) {
  return make(pool, "MCE_convert_setswitch", MCE_KIND_SLOT_DECIDED, "");
}
MCE_event_s* MCE_convert_setabc(void* pool, int decimals) {
  return make(pool, "MCE_convert_setabc", MCE_KIND_SLOT_DECIDED, num(decimals));
}
MCE_event_s* MCE_convert_settex(void* pool) { return make(pool, "MCE_convert_settex", MCE_KIND_SLOT_DECIDED, ""); }
MCE_event_s* MCE_convert_setxyz(void* pool, int decimals) {
  return make(pool, "MCE_convert_setxyz", MCE_KIND_SLOT_DECIDED, num(decimals));
}
MCE_event_s* MCE_convert_selecttex(void* pool) {
  return make(pool, "MCE_convert_selecttex", MCE_KIND_SLOT_DECIDED, "");
}
MCE_event_s* MCE_convert_selectzwv(void* pool, int decimals) {
  return make(pool, "MCE_convert_selectzwv", MCE_KIND_SLOT_DECIDED, num(decimals));
}
MCE_event_s* MCE_convert_selecttab(void* pool) {
  return make(pool, "MCE_convert_selecttab", MCE_KIND_SLOT_DECIDED, "");
}
MCE_event_s* MCE_convert_selectpal(void* pool) {
  return make(pool, "MCE_convert_selectpal", MCE_KIND_SLOT_DECIDED, "");
}
MCE_event_s* MCE_convert_trans(void* pool, int decimals) {
  return make(pool, "MCE_convert_trans", MCE_KIND_SLOT_DECIDED, num(decimals));
}
MCE_event_s* MCE_convert_zero(void* pool) { return make(pool, "MCE_convert_zero", MCE_KIND_SLOT_DECIDED, ""); }
// The text carries three numbers in the order number, before, mode, such as "goto 3 1 0".
MCE_event_s* MCE_convert_goto(void* pool, int number, int before, int mode) {
  return make(pool, "MCE_convert_goto", MCE_KIND_GOTO, num(number) + " " + nums(before, mode));
}

std::string zjhost::cam::event_list_text(const MCE_list_s* list) {
  std::string out;
  if (list != nullptr) text_of(out, list->first, 0);
  return out;
}

// Reads the list into a pool of its own. The text is a separate string, built before the pool is
// deleted, because the events are gone after that.
std::string zjhost::cam::entity_event_text(tag_t entity) {
  void* pool = CMEM_private_create_pool("entity_event_text", 8);
  std::string out = event_list_text(MCE_read_event_list(entity, pool));
  CMEM_private_delete_pool(pool);
  return out;
}

int zjhost::cam::event_list_code() { return list_code(); }
