// Post commands and PPRINT texts of parts up to V10.2 into machine-control-event lists.
// Old post-command entities (type 116, records 1014 and 1276) hold an image of the post
// blocks in which each of 37 command slots has a sequence number; their commands become
// events in sequence order. PPRINT string attributes of parameter sets and operations
// become PPRINT events at the front of the parameter set's start list.
#include "cam_records/mce_part_conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_events.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/mce_part_conversion";
constexpr int kParameterSetType = 107;
constexpr int kOperationType = 100;
constexpr int kPostCommandType = 116;
constexpr int kOldPostData = 1014;
constexpr int kOldPostTexts = 1276;
constexpr int kPostCommandLink = 1508;
// Length of each kSlotKinds row and also the highest sequence number MCE__build_event_list looks
// for, so slots and sequence numbers both run from 1 to 37.
constexpr int kSlots = 37;
constexpr std::size_t kMachineTypeByte = 680;
constexpr std::size_t kSequenceBytes = 700;  // slot k at 700 + 4k
constexpr std::size_t kFlagsByte = 508;
constexpr int kCoolantMoveBit = 0x2000;
constexpr int kPprintLength = 66;

// Number of records of one type on an entity, where `index` is a position in the host's table of
// record type codes and not a code itself. A null tag or a tag that is no RM entity counts as 0,
// so callers can pass a tag straight from a link.
int occurrences(tag_t entity, int index) {
  if (entity == NULL_TAG || !RM_is_rm_entity(entity)) return 0;
  int code = RM__record_type_codes[index];
  return rm503(&entity, &code, nullptr);
}

// Either record type alone is enough. MCE_convert_dwell uses this to pass over linked post
// commands that hold no old data.
bool holds_old_post_data(tag_t entity) {
  return occurrences(entity, kOldPostData) > 0 || occurrences(entity, kOldPostTexts) > 0;
}

// The named blocks are shared host state through which post commands are passed between the
// routines here. They hold one post command at a time, so loading or reading another one replaces
// what `postgp`, `postp` and the machine block held before.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// Deletes its pool on every exit unless handed on.
class PoolGuard {
 public:
  explicit PoolGuard(const char* label) : pool_(CMEM_private_create_pool(label, 8)) {}
  ~PoolGuard() {
    if (pool_ != nullptr) varnel::clean_up("CMEM_private_delete_pool", [p = pool_] { CMEM_private_delete_pool(p); });
  }
  // A copy would hold the same pool pointer and the pool would be deleted twice.
  PoolGuard(const PoolGuard&) = delete;
  PoolGuard& operator=(const PoolGuard&) = delete;
  void* get() const { return pool_; }
  void* release() { return std::exchange(pool_, nullptr); }

 private:
  void* pool_;
};

// The event kind of each slot: milling with machine type 0 or 1, milling with type 2, lathe.
// 500: the slot decides; 227: a text slot.
const int kSlotKinds[3][kSlots] = {
    {206, 207, 205, 226, 211, 219, 213, 208, 225, 223, 210, 500, 500, 224, 500, 500, 500, 500, 500,
     500, 500, 500, 500, 221, 221, 222, 222, 500, 500, 227, 227, 227, 227, 227, 227, 227, 227},
    {206, 207, 205, 500, 211, 219, 213, 208, 226, 223, 210, 500, 500, 224, 225, 225, 500, 500, 500,
     500, 500, 500, 500, 221, 221, 222, 222, 500, 500, 227, 227, 227, 227, 227, 227, 227, 227},
    {206, 207, 205, 209, 211, 219, 213, 208, 211, 223, 210, 500, 500, 224, 500, 500, 500, 500, 221,
     221, 222, 222, 500, 500, 227, 227, 227, 227, 227, 227, 227, 227, 500, 500, 500, 500, 500},
};

// Event makers of the kind-to-PPRINT-code table.
enum class Maker {
  ToolChange, Origin, Seqno, Mode, SelectHead, Cutcom, Spindle, Coolant, Delay, Auxfun, Prefun, Clamp,
  ToolLengthComp, Rotate, ToolPreselect, Text, Simcyc, Tailstock, Tmark, Setmaxfed, Setswitch, Setabc, Settex,
  Setxyz, Selecttex, Selectzwv, Selecttab, Selectpal, Trans, Zero,
};
// Machine-type conditions of a row.
enum Types : int { kAnyType, kType01, kType2 };
// Slots count from 1, so 0 can stand for any slot. The 0 for any machine likewise relies on
// neither machine constant being 0.
constexpr int kAnySlot = 0, kAnyMachine = 0;

// One row: the kind of the slot, the slot and machine it holds for, the machine-type
// condition, the PPRINT code (plus the slot when `plus_slot`), the maker and its extra
// argument. The first row that matches decides; kinds without a matching row make no event.
struct CodeRow {
  int kind;
  int slot;
  int machine;
  int types;
  int code;
  Maker maker;
  int arg;
  bool plus_slot;
};
constexpr int M = MCE_MACHINE_MILL, L = MCE_MACHINE_LATHE;
// Row order matters where rows of one kind overlap, and the narrower row has to stand first. Kind
// 205 gives 414 for machine type 2 and 406 otherwise; with the two rows swapped, 414 would never
// be reached. The same holds for kind 211 on a lathe, where slot 5 gives 701 and the other slot
// 702, and for kind 225 with machine type 2, where slot 15 gives 312 and slot 16 gives 314.
const CodeRow kCodeRows[] = {
    {205, kAnySlot, kAnyMachine, kType2, 414, Maker::ToolChange, 0, false},
    {205, kAnySlot, kAnyMachine, kAnyType, 406, Maker::ToolChange, 0, false},
    {206, kAnySlot, kAnyMachine, kAnyType, 408, Maker::Origin, 0, false},
    {207, kAnySlot, kAnyMachine, kAnyType, 206, Maker::Seqno, 0, false},
    {208, kAnySlot, kAnyMachine, kAnyType, 901, Maker::Mode, 0, false},
    {209, kAnySlot, kAnyMachine, kAnyType, 806, Maker::SelectHead, 0, false},
    {210, kAnySlot, kAnyMachine, kAnyType, 403, Maker::Cutcom, 0, false},
    {211, kAnySlot, M, kAnyType, 701, Maker::Spindle, 1, false},
    {211, 5, L, kAnyType, 701, Maker::Spindle, 1, false},
    {211, kAnySlot, L, kAnyType, 702, Maker::Spindle, 2, false},
    {213, kAnySlot, kAnyMachine, kAnyType, 402, Maker::Coolant, 0, false},
    {219, kAnySlot, kAnyMachine, kAnyType, 405, Maker::Delay, 0, false},
    {221, 24, M, kAnyType, 301, Maker::Auxfun, 30, false},
    {221, 19, L, kAnyType, 301, Maker::Auxfun, 30, false},
    {221, 25, M, kAnyType, 321, Maker::Auxfun, 31, false},
    {221, 20, L, kAnyType, 321, Maker::Auxfun, 31, false},
    {222, 26, M, kAnyType, 310, Maker::Prefun, 40, false},
    {222, 21, L, kAnyType, 310, Maker::Prefun, 40, false},
    {222, 27, M, kAnyType, 322, Maker::Prefun, 41, false},
    {222, 22, L, kAnyType, 322, Maker::Prefun, 41, false},
    {223, kAnySlot, kAnyMachine, kAnyType, 401, Maker::Clamp, 0, false},
    {224, kAnySlot, kAnyMachine, kAnyType, 902, Maker::ToolLengthComp, 0, false},
    {225, kAnySlot, kAnyMachine, kType01, 312, Maker::Rotate, 0, false},
    {225, 15, kAnyMachine, kType2, 312, Maker::Rotate, 0, false},
    {225, kAnySlot, kAnyMachine, kType2, 314, Maker::Rotate, 0, false},
    {226, kAnySlot, kAnyMachine, kAnyType, 801, Maker::ToolPreselect, 0, false},
    {227, kAnySlot, M, kAnyType, 471, Maker::Text, 0, true},
    {227, kAnySlot, L, kAnyType, 476, Maker::Text, 0, true},
    {500, 12, M, kAnyType, 404, Maker::Simcyc, 0, false},
    {500, 12, L, kAnyType, 318, Maker::Tailstock, 0, false},
    {500, 13, kAnyMachine, kAnyType, 319, Maker::Tmark, 0, false},
    {500, 15, kAnyMachine, kAnyType, 903, Maker::Setmaxfed, 0, false},
    {500, 16, kAnyMachine, kAnyType, 904, Maker::Setswitch, 0, false},
    {500, 17, M, kAnyType, 905, Maker::Setabc, 0, false},
    {500, 17, L, kAnyType, 907, Maker::Settex, 0, false},
    {500, 18, M, kAnyType, 906, Maker::Setxyz, 0, false},
    {500, 18, L, kAnyType, 805, Maker::Selecttex, 0, false},
    {500, 19, M, kAnyType, 907, Maker::Settex, 0, false},
    {500, 20, M, kAnyType, 802, Maker::Selectzwv, 0, false},
    {500, 21, M, kAnyType, 803, Maker::Selecttab, 0, false},
    {500, 22, M, kAnyType, 804, Maker::Selectpal, 0, false},
    {500, 23, M, kAnyType, 805, Maker::Selecttex, 0, false},
    {500, 23, L, kAnyType, 320, Maker::Trans, 0, false},
    {500, 28, M, kAnyType, 320, Maker::Trans, 0, false},
    {500, 24, L, kAnyType, 412, Maker::Zero, 0, false},
    {500, 29, M, kAnyType, 412, Maker::Zero, 0, false},
};

// Linear search for the first row whose kind, slot, machine and machine type all fit. A null
// result is a normal outcome: lathe slots 33 to 37 have kind 500 but no row, and kind 0 has none
// at all, so the caller skips them.
const CodeRow* code_row(int kind, int slot, int machine, int machine_type) {
  const bool t01 = machine_type == 0 || machine_type == 1;
  for (const CodeRow& r : kCodeRows) {
    if (r.kind != kind || (r.slot != kAnySlot && r.slot != slot) || (r.machine != kAnyMachine && r.machine != machine))
      continue;
    if ((r.types == kType01 && !t01) || (r.types == kType2 && machine_type != 2)) continue;
    return &r;
  }
  return nullptr;
}

// The single event of a row's maker (not the spindle and coolant pairs).
MCE_event_s* make_single(const CodeRow& r, void* pool, int slot, int machine, int machine_type, int b) {
  // Each call gets the pool but no post command, and only some get the slot, the machine or the
  // decimal place `b`. A null result means there is no event for this slot, and the caller then
  // adds no goto events either.
  switch (r.maker) {
    case Maker::ToolChange: return MCE_convert_tool_change(pool, b, machine);
    case Maker::Origin: return MCE_convert_origin(pool, b);
    case Maker::Seqno: return MCE_convert_seqno(pool);
    case Maker::Mode: return MCE_convert_mode(pool);
    case Maker::SelectHead: return MCE_convert_select_head(pool);
    case Maker::Cutcom: return MCE_convert_cutcom(pool, b);
    case Maker::Delay: return MCE_convert_delay(pool);
    case Maker::Auxfun: return MCE_convert_auxfun(pool, r.arg);
    case Maker::Prefun: return MCE_convert_prefun(pool, r.arg);
    case Maker::Clamp: return MCE_convert_clamp(pool);
    case Maker::ToolLengthComp: return MCE_convert_tool_length_comp(pool);
    case Maker::Rotate:
      // Machine types 0 and 1 pass 0 in place of the slot. With type 2 the kind sits in two slots,
      // 15 and 16, so the slot number is needed to tell them apart.
      return MCE_convert_rotate(pool, machine_type == 0 || machine_type == 1 ? 0 : slot, b);
    case Maker::ToolPreselect: return MCE_convert_tool_preselect(pool);
    // A text slot's text number is the slot less 10 on both machines.
    case Maker::Text: return MCE_convert_text(pool, slot - 10);
    case Maker::Simcyc: return MCE_convert_simcyc(pool);
    case Maker::Tailstock: return MCE_convert_tailstock(pool);
    case Maker::Tmark: return MCE_convert_tmark(pool);
    case Maker::Setmaxfed: return MCE_convert_setmaxfed(pool, b);
    case Maker::Setswitch: return MCE_convert_setswitch(pool);
    case Maker::Setabc: return MCE_convert_setabc(pool, b);
    case Maker::Settex: return MCE_convert_settex(pool);
    case Maker::Setxyz: return MCE_convert_setxyz(pool, b);
    case Maker::Selecttex: return MCE_convert_selecttex(pool);
    case Maker::Selectzwv: return MCE_convert_selectzwv(pool, b);
    case Maker::Selecttab: return MCE_convert_selecttab(pool);
    case Maker::Selectpal: return MCE_convert_selectpal(pool);
    case Maker::Trans: return MCE_convert_trans(pool, b);
    case Maker::Zero: return MCE_convert_zero(pool);
    case Maker::Spindle:
    case Maker::Coolant: break;
  }
  return nullptr;
}

// Goto number of a slot; 0 for lathe slots above 32, which get no goto events.
int goto_number(int slot, int machine) {
  // Mill slots are their own goto numbers. Lathe slots are mapped to the mill slot with the same
  // event: lathe slot 17 makes a Settex event as mill slot 19 does, and lathe slot 23 becomes 28,
  // the Trans slot of the mill.
  if (machine == MCE_MACHINE_MILL) return slot;
  if (slot <= 16 || slot == 32) return slot;
  if (slot == 17) return 19;
  if (slot <= 31) return slot + 5;
  return 0;
}

enum class Position { Start, End, Other };
// What the sign and size of a post command kind decide. Positive kinds are mill and negative ones
// lathe, `position` chooses where the coolant and spindle events are moved at the end, and
// `goto_mode` is handed on to MCE_convert_goto.
struct KindSetup {
  int kind;
  int machine;
  Position position;
  int goto_mode;
};
const KindSetup kKinds[] = {
    {1, M, Position::Start, 1}, {2, M, Position::End, 2}, {3, M, Position::Other, 0},
    {-1, L, Position::Start, 1}, {-2, L, Position::End, 2}, {-3, L, Position::Other, 0},
};

// Offset of the machine block in the image. The image is laid out as `postgp`, then the machine
// block, then `postp`, and both copy routines below must keep to that order.
std::size_t machine_block_offset() { return kMcePostgpBytes; }
// Lathe kinds are the negative ones, so the sign picks the block. This is why a kind must keep its
// sign for as long as its image is copied in or out.
const char* machine_block(int kind) { return kind <= 0 ? "postlp" : "postmp"; }

// Changes only the letters a to z, whatever the locale, and leaves other bytes as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A host text in the locale's character set (the text freed on every path).
std::string locale_text(TEXT_t text) {
  // The owner takes over the host text before the conversion starts, so callers must not free or
  // use the text after the call. A conversion that yields no string gives an empty one.
  struct Owner {
    TEXT_t text;
    ~Owner() {
      if (text != nullptr) varnel::clean_up("TEXT_free", [t = text] { TEXT_free(t); });
    }
  } owner{text};
  varnel::HostArray<char> local(to_locale(TEXT_ask_chars(text)));
  return local.get() != nullptr ? std::string(local.get()) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Old post-command structures
// ---------------------------------------------------------------------------
MCE_PC_s* MCE_PC_create(void* pool, int kind) {
  // Valid kinds are -3 to -1 and 1 to 3. Anything else sets an error code and returns null without
  // touching the host blocks, and MCE_PC_read_entity later turns that null down, so a caller may
  // pass the result on unchecked.
  if (kind < -3 || kind > 3 || kind == 0) {
    CERR_set_error_code(1, "Invalid post command type");
    return nullptr;
  }
  auto* pc = static_cast<MCE_PC_s*>(CMEM_private_alloc_in_pool(pool, 1, sizeof(MCE_PC_s)));
  auto* image = static_cast<unsigned char*>(CMEM_private_alloc_in_pool(pool, kMceImageBytes, 1));
  if (pc == nullptr || image == nullptr) varnel::no_storage(kSource, __LINE__, "a post command of kind %d", kind);
  // The kind and the image must be set before the blocks are loaded, because MCE_PC_load_blocks
  // picks `postlp` or `postmp` by the kind and copies from the image.
  pc->kind = kind;
  pc->image = image;
  MCE_PC_load_blocks(pc);
  pc0001(&kind);
  // pc0001 gets only the kind and works on the host blocks, so its result has to be copied back
  // into the image.
  MCE_PC_store_blocks(pc);
  CERR_set_error_code(0, "");
  return pc;
}

int MCE_PC_read_entity(MCE_PC_s* pc, tag_t entity) {
  if (entity == NULL_TAG) {
    CERR_set_error_code(1, "Nullent post command entity");
    return 0;
  }
  if (pc == nullptr) {
    CERR_set_error_code(1, "Invalid pointer to post command structure");
    return 0;
  }
  // pc3000 is given the entity but no image, so the data it reads is taken from the host blocks by
  // the next call. `pc` must have been created with this entity's kind, or the wrong machine block
  // would be copied.
  pc3000(&entity);
  MCE_PC_store_blocks(pc);
  CERR_set_error_code(0, "");
  return 1;
}

// Overwrites three host blocks with the image. The block sizes are fixed constants, so the image
// must have room for all three together.
void MCE_PC_load_blocks(const MCE_PC_s* pc) {
  std::memcpy(blk("postgp").data(), pc->image, kMcePostgpBytes);
  std::memcpy(blk(machine_block(pc->kind)).data(), pc->image + machine_block_offset(), kMceMachineBytes);
  std::memcpy(blk("postp").data(), pc->image + kMcePostgpBytes + kMceMachineBytes, kMcePostpBytes);
}

// The reverse of MCE_PC_load_blocks, with the same offsets. It must run after each host routine
// that changes the blocks, or the image falls behind them.
void MCE_PC_store_blocks(MCE_PC_s* pc) {
  std::memcpy(pc->image, blk("postgp").data(), kMcePostgpBytes);
  std::memcpy(pc->image + machine_block_offset(), blk(machine_block(pc->kind)).data(), kMceMachineBytes);
  std::memcpy(pc->image + kMcePostgpBytes + kMceMachineBytes, blk("postp").data(), kMcePostpBytes);
}

// ---------------------------------------------------------------------------
// Post commands
// ---------------------------------------------------------------------------
void MCE_convert_post_commands() {
  const tag_t part = CONTEXT_ask_work_part();
  Orv::Part::TypeIterator psets(part, kParameterSetType);
  // The dwell pass has to come first. It finds its command by the old records and creates it from
  // the signed subtype, and MCE_convert_entity ends both: a lathe command of subtype -1 becomes 1
  // and would then be copied through the mill block.
  for (tag_t p = psets.Begin(); p != NULL_TAG; p = psets.Next()) MCE_convert_dwell(p);
  Orv::Part::TypeIterator commands(part, kPostCommandType);
  for (tag_t e = commands.Begin(); e != NULL_TAG; e = commands.Next()) MCE_convert_entity(e);
}

void MCE_convert_dwell(tag_t pset) {
  const int subtype = RM_ask_entity_subtype(pset);
  // Only parameter sets of subtypes 310 to 350, both ends included, get their dwell converted.
  if (subtype < 310 || subtype > 350) return;
  tag_t command = NULL_TAG;
  for (int i = 1, n = occurrences(pset, kPostCommandLink); i <= n; ++i) {
    tag_t tag = NULL_TAG;
    int kind = 0, word = 0;
    et1650(&pset, &i, &tag, &kind, &word);
    // The loop does not stop at a match, so with several links of kind 1 to old post commands the
    // last one is used.
    if (kind == 1 && holds_old_post_data(tag)) command = tag;
  }
  if (command == NULL_TAG) return;
  PoolGuard pool("MCE_convert_dwell");
  try {
    MCE_PC_s* pc = MCE_PC_create(pool.get(), RM_ask_entity_subtype(command));
    if (MCE_PC_read_entity(pc, command) == 0) return;
    MCE_PC_store_blocks(pc);
    // Gets only the parameter set and its subtype, so the post command reaches it through the host
    // blocks. Nothing that changes those blocks may come between the read and this call.
    MCE_convert_dwell_data(pset, subtype);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void MCE_convert_entity(tag_t entity) {
  // Counted before anything is changed, since the same counts give the range of old records to
  // remove at the end. An entity with neither record type is left alone, so one that is already
  // converted is not converted again.
  const int c1 = occurrences(entity, kOldPostData);
  const int c2 = occurrences(entity, kOldPostTexts);
  if (c1 == 0 && c2 == 0) return;
  PoolGuard pool("MCE-MCE_convert_entity-post command conversion");
  MCE_PC_s* pc = nullptr;
  try {
    pc = MCE_PC_create(pool.get(), RM_ask_entity_subtype(entity));
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
  try {
    // Also catches the null that MCE_PC_create returns for a subtype outside the valid kinds. The
    // entity then keeps its subtype and its old records.
    if (MCE_PC_read_entity(pc, entity) == 0) return;
    // The new subtype drops the sign, so -2 becomes 2. From here on only `pc->kind` still tells
    // lathe from mill, and the event list below is built from that.
    RM_init_entity_with_subtype(RM_ask_entity_of_tag(entity), PART_ask_part_of_object(entity), std::abs(pc->kind));
    if (MCE_list_s* list = MCE__build_event_list(pc, pool.get())) MCE_write_event_list(entity, list);
    // The old records go only after the new list has been written, so a failure that throws on the
    // way leaves them in place. Each type is removed as the range from 1 to its count, and a count
    // of 0 is skipped.
    int one = 1, code = RM__record_type_codes[kOldPostData], count = c1;
    if (count > 0) rm222(&entity, &code, &one, &count);
    code = RM__record_type_codes[kOldPostTexts];
    count = c2;
    if (count > 0) rm222(&entity, &code, &one, &count);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

int MCE__ask_slot_event_kind(int machine_type, int machine, int slot, const int** table) {
  *table = nullptr;
  // Slots count from 1 while the table rows count from 0. A slot outside 1 to 37, or a mill with a
  // machine type other than 0, 1 or 2, gives kind 0 and a null table. A lathe uses its one row
  // whatever the machine type.
  if (slot < 1 || slot > kSlots) return 0;
  if (machine == MCE_MACHINE_LATHE) {
    *table = kSlotKinds[2];
  } else if (machine_type == 0 || machine_type == 1) {
    *table = kSlotKinds[0];
  } else if (machine_type == 2) {
    *table = kSlotKinds[1];
  } else {
    return 0;
  }
  return (*table)[slot - 1];
}

MCE_event_s* MCE__insert_event(MCE_event_s* event, MCE_event_s* node, int where, int count, MCE_list_s* list) {
  // `where` is 1 for before `node` and 2 for after it. Without a node it is forced to 0, which the
  // list builder uses to add events in sequence order.
  CEVENT_set_item(list, event, node, node == nullptr ? 0 : where);
  if (MCE_ask_event_kind(event) == 206) {
    // An origin (kind 206) moves as a group with the `count` events right behind it, which are its
    // PPRINT events. The marker must follow the whole group, so the loop steps over them first:
    // with a count of 2 the order is origin, two PPRINT events, list marker. The loop stops early
    // if the list ends sooner.
    CEVENT_move_item(list, event, count, nullptr);
    MCE_event_s* last = event;
    for (int i = 0; i < count && MCE_ask_next_event(last) != nullptr; ++i) last = MCE_ask_next_event(last);
    if (MCE_event_s* marker = MCE_create_event(list, MCE_KIND_LIST_MARKER, 0, ""))
      CEVENT_set_item(list, marker, last, 2);
  }
  return event;
}

MCE_list_s* MCE__build_event_list(MCE_PC_s* pc, void* pool) {
  // Read from the host block and not from the image, so the blocks must still hold the command
  // that MCE_PC_read_entity loaded.
  const int t = blk("postgp").get_int(kMachineTypeByte);
  const int b = CP_ask_clsf_decimal_place();
  MCE_PC_store_blocks(pc);
  const KindSetup* setup = nullptr;
  for (const KindSetup& s : kKinds)
    if (s.kind == pc->kind) setup = &s;
  if (setup == nullptr) return nullptr;
  MCE_list_s* list = MCE_create_list(pool);
  if (list == nullptr) return nullptr;
  const int machine = setup->machine;
  const zjhost::GlobalBlock& postgp = blk("postgp");

  MCE_event_s* spindle = nullptr;
  MCE_event_s* coolant = nullptr;
  bool spindle_flag = false, coolant_marked = false;
  // Walks the sequence numbers and finds the slot for each, so events come in sequence order and
  // not in slot order. If slot 3 holds 1 and slot 1 holds 2, the tool change comes before the
  // origin. Gaps are skipped and a slot holding 0 gets no event. If two slots hold the same
  // number, the lower slot is used and the other is passed over.
  for (int i = 1; i <= kSlots; ++i) {
    int k = 0;
    for (int s = 1; s <= kSlots && k == 0; ++s)
      if (postgp.get_int(kSequenceBytes + 4 * static_cast<std::size_t>(s)) == i) k = s;
    if (k == 0) continue;
    const int* table = nullptr;
    const int kind = MCE__ask_slot_event_kind(t, machine, k, &table);
    const CodeRow* row = code_row(kind, k, machine, t);
    if (row == nullptr) continue;
    // Text slots add the slot number to the code. Mill slots 30 to 37 with base 471 and lathe
    // slots 25 to 32 with base 476 both give 501 to 508.
    const int code = row->code + (row->plus_slot ? k : 0);
    // Remembered before the PPRINT events are made, because the first of them can only be found
    // later as the event after this one.
    MCE_event_s* before_pprints = MCE_ask_last_event(list);
    const int printed = MCE_convert_pprint(pool, code, list);

    if (row->maker == Maker::Spindle) {
      int flag = 0;
      MCE_event_s* on = machine == MCE_MACHINE_MILL ? MCE_convert_spindle_on_mill(pool, b, &flag)
                                                    : MCE_convert_spindle_on_lathe(pool, b, row->arg, &flag);
      if (on != nullptr) spindle = MCE__insert_event(on, nullptr, 0, 0, list);
      // On and off are both tried and both may be inserted. `spindle` ends up as the last one
      // inserted, over both lathe spindles, and is the only one moved at the end, while the flag
      // stays set once one of the on events has set it.
      if (MCE_event_s* off = MCE_convert_spindle_off(pool, row->arg)) spindle = MCE__insert_event(off, nullptr, 0, 0, list);
      if (flag != 0) spindle_flag = true;
      // Spindle and coolant slots leave the loop here and below, so they get no goto events.
      continue;
    }
    if (row->maker == Maker::Coolant) {
      MCE_event_s* e = MCE_convert_coolant_on(pool);
      // Coolant off is tried only when there is no coolant on, so a coolant slot gives at most one
      // event.
      if (e == nullptr) e = MCE_convert_coolant_off(pool);
      if (e != nullptr) {
        coolant = MCE__insert_event(e, nullptr, 0, 0, list);
        coolant_marked = (postgp.get_int(kFlagsByte) & kCoolantMoveBit) != 0;
      }
      continue;
    }
    MCE_event_s* e = make_single(*row, pool, k, machine, t, b);
    if (e == nullptr) continue;
    MCE_event_s* node = nullptr;
    int where = 0;
    if (kind == 206 && printed > 0) {
      // The origin goes before the PPRINT events made for it and takes them along.
      node = before_pprints != nullptr ? MCE_ask_next_event(before_pprints) : MCE_ask_first_event(list);
      where = 1;
    }
    MCE__insert_event(e, node, where, kind == 206 ? printed : 0, list);
    // The event is set between two goto events with the same number, the one made with 1 before it
    // and the one made with 0 after it. Either may be missing when the host makes none.
    if (const int f = goto_number(k, machine); f != 0) {
      if (MCE_event_s* g = MCE_convert_goto(pool, f, 1, setup->goto_mode)) MCE__insert_event(g, e, 1, 0, list);
      if (MCE_event_s* g = MCE_convert_goto(pool, f, 0, setup->goto_mode)) MCE__insert_event(g, e, 2, 0, list);
    }
  }

  // The moves wait until all slots are done, since they need the finished list. A marked coolant
  // goes to the start node in a start command and to the return node in an end command; kinds 3
  // and -3 leave it in its sequence place.
  if (coolant != nullptr && coolant_marked) {
    if (setup->position == Position::Start) {
      MCE_event_s* start = MCE_insert_start_node(list);
      if (start != nullptr) CEVENT_move_item(list, coolant, 0, start);
      MCE_insert_start_engage_node(list);
    } else if (setup->position == Position::End) {
      if (MCE_event_s* back = MCE_insert_return_node(list)) CEVENT_move_item(list, coolant, 0, back);
    }
  }
  if (spindle != nullptr && spindle_flag) {
    if (setup->position == Position::Start) {
      // In a start command an existing goto event is preferred as the target. Only without one are
      // the start and start engage nodes inserted, in the same order as for the coolant. In an end
      // command the target is the go-home node, not the return node.
      if (MCE_event_s* goto_event = MCE_find_event(list, MCE_KIND_GOTO)) {
        CEVENT_move_item(list, spindle, 0, goto_event);
      } else {
        MCE_event_s* start = MCE_insert_start_node(list);
        if (start != nullptr) CEVENT_move_item(list, spindle, 0, start);
        MCE_insert_start_engage_node(list);
      }
    } else if (setup->position == Position::End) {
      if (MCE_event_s* home = MCE_insert_gohome_node(list)) CEVENT_move_item(list, spindle, 0, home);
    }
  }
  return list;
}

// ---------------------------------------------------------------------------
// PPRINT attributes
// ---------------------------------------------------------------------------
void MCE_convert_pprint_attributes() {
  const int pset_type = kParameterSetType;
  // Parameter sets come before operations. Each call puts its texts at the front of the list, so
  // an operation's texts end up ahead of those of its parameter set.
  for (tag_t p = NULL_TAG; es0064(&pset_type, &p) != NULL_TAG;) MCE__convert_pprints(NULL_TAG, p);
  const int op_type = kOperationType;
  const int one = 1;
  for (tag_t o = NULL_TAG; es0064(&op_type, &o) != NULL_TAG;) {
    // An operation without a parameter set has nowhere to put its texts.
    const tag_t pset = et0136(&o, &one);
    if (pset != NULL_TAG) MCE__convert_pprints(o, pset);
  }
}

void MCE__convert_pprints(tag_t source, tag_t pset) {
  // Without a source the parameter set's own attributes are read. The events go to the parameter
  // set in both cases.
  const tag_t from = source != NULL_TAG ? source : pset;
  const int n = ES_find_attribute_count(from, ES_ATT_STRING);
  if (n <= 0) return;
  varnel::HostArray<int> numbers(static_cast<int*>(SM_alloc(sizeof(int) * static_cast<std::size_t>(n))), n);
  varnel::HostArray<int> found(static_cast<int*>(SM_alloc(sizeof(int) * static_cast<std::size_t>(n))), n);
  if (numbers.get() == nullptr || found.get() == nullptr) varnel::no_storage(kSource, __LINE__, "%d post print titles", n);
  try {
    // Titles "PPRINT<n>" of 6 to 8 characters with a positive n; two titles of one
    // number both count, each as a (number, attribute) pair. Any title of that length
    // beginning with "PPRINT" marks the entity, a number or not: its lists are then
    // written in the event form, with their list marker, even without a text to add.
    int listed = 0;
    bool marked = false;
    for (int j = 1; j <= n; ++j) {
      // Stays 0 when the title has no usable number. Neither 0 nor the -1 below can match an entry
      // of `found`, which holds positive numbers only, so such attributes are never picked up.
      numbers[j - 1] = 0;
      const std::string title = locale_text(ES_read_attribute_title(from, ES_ATT_STRING, j));
      const std::size_t chars = varnel::characters(title);
      if (chars < 6 || chars > 8) continue;
      // Titles are compared in upper case, so `pprint3` counts as well.
      const std::string up = upper(title);
      if (up.compare(0, 6, "PPRINT") != 0) {
        numbers[j - 1] = -1;
        continue;
      }
      marked = true;
      // The number is what follows the six letters of the prefix. For `PPRINT12` the length is 8 -
      // 6 = 2 and the value 12.
      int start = 6, length = static_cast<int>(up.size()) - 6, value = 0, error = 0;
      xlsin(up.c_str(), &start, &length, &value, &error);
      if (error != 0 || value <= 0) continue;
      numbers[j - 1] = value;
      found[listed++] = value;
    }
    if (!marked) return;

    MCE_post_command_lists_s lists;
    // The lists' pool goes on every exit (writing the lists back gives it up itself).
    struct Owner {
      MCE_post_command_lists_s* lists;
      ~Owner() {
        if (lists->pool != nullptr)
          varnel::clean_up("CMEM_private_delete_pool", [p = lists->pool] { CMEM_private_delete_pool(p); });
      }
    } owner{&lists};
    // The owner above is set up first, so the pool is also given up when this read throws.
    MCE_read_post_command_lists(pset, &lists);
    if (lists.start == nullptr) lists.start = MCE_create_list(lists.pool);
    if (lists.start == nullptr) return;
    // A new marker goes in front of the existing events, and the texts added below then go in
    // front of the marker.
    if (MCE_find_event(lists.start, MCE_KIND_LIST_MARKER) == nullptr) {
      if (MCE_event_s* marker = MCE_create_event(lists.start, MCE_KIND_LIST_MARKER, 0, ""))
        CEVENT_set_item(lists.start, marker, MCE_ask_first_event(lists.start), 1);
    }
    // Sorting puts equal numbers side by side, so each number is handled once and the inner loop
    // collects all its attributes in attribute order.
    std::sort(found.get(), found.get() + listed);
    std::vector<std::pair<int, int>> pairs;  // (number, attribute), ascending
    for (int i = 0; i < listed; ++i) {
      if (i > 0 && found[i] == found[i - 1]) continue;
      for (int j = 1; j <= n; ++j)
        if (numbers[j - 1] == found[i]) pairs.emplace_back(found[i], j);
    }
    // Each text is inserted before the first event, so the pairs are taken from last to first to
    // end in ascending order. If attributes 1, 2 and 3 are titled PPRINT2, PPRINT1 and PPRINT2,
    // the pairs are (1,2), (2,1), (2,3), and the list starts with the texts of attributes 2, 1 and
    // 3.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
      TEXT_t value = nullptr;
      ES_read_attribute_value(from, ES_ATT_STRING, it->second, &value);
      // The text is cut to 66 characters and put in upper case. The host value is freed inside
      // locale_text.
      const std::string text = upper(varnel::first_characters(locale_text(value), kPprintLength));
      if (MCE_event_s* e = MCE_create_event(lists.start, MCE_KIND_PPRINT, 1, text.c_str()))
        CEVENT_set_item(lists.start, e, MCE_ask_first_event(lists.start), 1);
    }
    MCE__write_post_command_lists(pset, &lists);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void MCE_read_post_command_lists(tag_t pset, MCE_post_command_lists_s* lists) {
  // The lists live in this pool and the caller takes it over: it must be deleted on every path,
  // and the lists are gone once it is.
  lists->pool = CMEM_private_create_pool("MCE-MCE_read_post_command_lists-pprint-conversion", 8);
  if (occurrences(pset, kPostCommandLink) > 0) {
    MCE_read_parm_entity(pset, lists->pool, &lists->start, &lists->end, lists->numbers);
    // A first number of 0 is replaced by 1 together with the second, the same values a set without
    // post command links gets below.
    if (lists->numbers[0] == 0) lists->numbers[0] = lists->numbers[1] = 1;
  } else {
    // Without links the set starts with an empty start list and no end list.
    lists->start = MCE_create_list(lists->pool);
    lists->end = nullptr;
    lists->numbers[0] = lists->numbers[1] = 1;
    lists->numbers[2] = lists->numbers[3] = 0;
  }
}

void MCE__write_post_command_lists(tag_t pset, MCE_post_command_lists_s* lists) {
  int code = RM__record_type_codes[kPostCommandLink];
  // Takes the first link each time, because removing it moves the next one up. The tag has to be
  // read before the link is removed, as the linked entity could not be found afterwards.
  for (int left = occurrences(pset, kPostCommandLink); left > 0; --left) {
    tag_t tag = NULL_TAG;
    int one = 1, kind = 0, word = 0;
    et1650(&pset, &one, &tag, &kind, &word);
    rm310(&pset, &code, &one);
    if (tag != NULL_TAG && RM_is_rm_entity(tag)) UPDATE_log_entity_to_delete(tag);
  }
  // The new lists are written after the old links are gone, or the loop above would remove the new
  // ones too.
  MCE_write_parm_entity(pset, lists->start, lists->end, lists->numbers);
  // The pool can go only now, since the lists just written are held in it. The pointer is cleared
  // as it is handed over, so the owner in MCE__convert_pprints does not delete the pool a second
  // time.
  CMEM_private_delete_pool(std::exchange(lists->pool, nullptr));
}
