// Non-cutting moves of the host stand-in: the in-memory NCM, its entities and the
// process-wide reference.
#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

// Keeps non-cutting move settings in memory and renders them as text. A HAND_s is allocated by
// NCM_create_in_pool and then filled through pointers into it: callers ask for a case, one of its
// two move lists, a slot or an item, and the setters store their arguments as a readable string.
// NCM_write_ncm copies the whole object under a new entity tag and NCM_read_ncm copies it back, so
// object and entity do not follow each other's later changes. ncm_text prints the stored strings.
// The saved reference, the live count and the entity copies are process-wide. Pointers into a
// HAND_s end with it.
struct NCM_moves_s {
  std::string end_traverse;
  struct Node {
    // Kind 20 marks a node without a move; the two move setters store 30 or 40.
    int kind = 20;
    std::string move;
  };
  // The list starts with one empty node and no function here removes any, so back() has a node to
  // return.
  std::deque<Node> nodes{Node{}};
};
struct NCM_trnsfr_s {
  int number = 0;
  bool master = false;
  // Number of the case inherited from. Case numbers start at 10, so 0 can stand for none.
  int inherit = 0;
  NCM_moves_s approach;
  NCM_moves_s departure;
};
struct NCM_engret_s {
  int slot = 0;
  std::string setting;
};
struct CLGEOM_item_s {
  std::string name;
  int kind = 0;
  std::string data;
};
struct HAND_s {
  NCM_trnsfr_s cases[6];
  NCM_engret_s slots[8];
  CLGEOM_item_s from{"FROM", 1, ""};
  CLGEOM_item_s gohome{"GOHOME", 1, ""};
  // A deque, because CLGEOM_create_item hands out addresses of its elements and push_back at the
  // end leaves those valid; a vector could move them.
  std::deque<CLGEOM_item_s> items;
};

namespace {

constexpr int kNcmType = 120;
constexpr int kNcmSubtype = 10;
const int kSlots[8] = {2120, 2130, 2140, 2150, 2220, 2230, 2240, 2250};

HAND_s*& reference() {
  static HAND_s* ref = nullptr;
  return ref;
}
// Objects allocated by NCM_create_in_pool and not yet freed. The copies held in entities() are not
// counted.
int& live() {
  static int n = 0;
  return n;
}
std::map<tag_t, HAND_s>& entities() {
  static std::map<tag_t, HAND_s> m;
  return m;
}

// Numbers the cases 10 to 60 and gives each slot its code. The lookups and ncm_text rely on these,
// so a new HAND_s has to pass through here before use.
void init(HAND_s* n) {
  for (int i = 0; i < 6; ++i) n->cases[i].number = 10 * (i + 1);
  for (int i = 0; i < 8; ++i) n->slots[i].slot = kSlots[i];
}

// Seventeen significant digits are enough to get the same double back, at the price of texts such
// as 0.10000000000000001 for 0.1.
std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
std::string vec(const double* v) {
  if (v == nullptr) return "none";
  return "(" + num(v[0]) + "," + num(v[1]) + "," + num(v[2]) + ")";
}
std::string pair(const double* v) {
  if (v == nullptr) return "none";
  return "(" + num(v[0]) + "," + num(v[1]) + ")";
}
std::string feed(const NCM_feed_s* f) {
  if (f == nullptr) return "none";
  return "(" + std::to_string(f->kind) + "," + num(f->value) + "," + std::to_string(f->unit) + ")";
}
std::string gouge_text(const NCM_gouge_s* g) {
  if (g == nullptr) return "none";
  return "(" + std::to_string(g->check) + "," + num(g->values[0]) + "," + num(g->values[1]) + ")";
}
// Joins with commas, without one in front: {1, 2, 3} gives "1,2,3".
std::string ints(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
  return s;
}
// Null is accepted and leaves the count alone, so the reset hook can call this when no reference
// was saved.
void free_ncm(HAND_s* ncm) {
  if (ncm == nullptr) return;
  delete ncm;
  --live();
}

// The comma expression runs the registration while statics are initialised and gives the constant
// its value.
[[maybe_unused]] const bool kNcmReset = (zjhost::register_reset_hook("cam_objects.ncm",
                                                               [] {
                                                                 entities().clear();
                                                                 free_ncm(reference());
                                                                 reference() = nullptr;
                                                               }),
                                    true);

}  // namespace

HAND_s* NCM_create_in_pool(void* pool) {
  if (zjhost::enter("NCM_create_in_pool", pool)) return nullptr;
  auto* n = new HAND_s;
  init(n);
  ++live();
  return n;
}

void NCM_save_reference(HAND_s* ncm) {
  zjhost::enter("NCM_save_reference");
  reference() = ncm;
}

HAND_s* NCM_get_reference() { return reference(); }

void NCM_delete(HAND_s* ncm) {
  zjhost::releasing("NCM_delete", [ncm] { free_ncm(ncm); });
}

// Ends in the same free_ncm as NCM_delete, so a handle goes to one of the two, once.
void HAND_delete_handle(HAND_s* handle) {
  zjhost::releasing("HAND_delete_handle", [handle] { free_ncm(handle); });
}

// Returns 1 after replacing all of *ncm, which also invalidates item pointers taken from it
// before. A null target, an unknown tag or an entity that is gone or of another type gives 0 and
// leaves *ncm as it was.
int NCM_read_ncm(HAND_s* ncm, tag_t entity) {
  if (auto st = zjhost::enter("NCM_read_ncm", entity)) return *st;
  auto it = entities().find(entity);
  if (ncm == nullptr || it == entities().end() || !RM_is_rm_entity(entity) || RM_ask_entity_type(entity) != kNcmType)
    return 0;
  *ncm = it->second;
  return 1;
}

tag_t NCM_write_ncm(HAND_s* ncm) {
  if (zjhost::enter("NCM_write_ncm")) return NULL_TAG;
  if (ncm == nullptr) return NULL_TAG;
  tag_t rm_part = zjhost::rm_part_of(zjhost::work_part());
  if (rm_part == NULL_TAG) return NULL_TAG;
  tag_t e = zjhost::rm::create_entity(rm_part, kNcmType, kNcmSubtype);
  // Stores a full copy, so the caller still owns ncm. Writing the same object twice makes two
  // entities.
  entities()[e] = *ncm;
  return e;
}

void ncm_ftn_remove(const tag_t* entity) {
  if (zjhost::enter_j("ncm_ftn_remove", *entity)) return;
  entities().erase(*entity);
  if (RM_is_rm_entity(*entity)) zjhost::rm::delete_entity(*entity);
}

// Only 10, 20 up to 60 are cases: 40 gives cases[3], while 35 fails the remainder test and gives
// null.
NCM_trnsfr_s* NCM_ask_trnsfr(HAND_s* ncm, int number) {
  if (ncm == nullptr || number % 10 != 0 || number < 10 || number > 60) return nullptr;
  return &ncm->cases[number / 10 - 1];
}
logical NCM_ask_trnsfr_master(const NCM_trnsfr_s* trnsfr) { return trnsfr->master; }
void NCM_set_trnsfr_master(NCM_trnsfr_s* trnsfr, logical master) { trnsfr->master = master; }
// Keeps the number and not the pointer, so the link still holds after the HAND_s is copied.
void NCM_set_trnsfr_inherit(NCM_trnsfr_s* trnsfr, const NCM_trnsfr_s* from) { trnsfr->inherit = from->number; }
NCM_moves_s* NCM_ask_approach(NCM_trnsfr_s* trnsfr) { return &trnsfr->approach; }
NCM_moves_s* NCM_ask_departure(NCM_trnsfr_s* trnsfr) { return &trnsfr->departure; }

int NCM_ask_node_kind(const NCM_moves_s* moves) { return moves->nodes.back().kind; }
logical NCM_moves_hold_move(const NCM_moves_s* moves) { return moves->nodes.back().kind != 20; }
// Opens a new empty node. The move setters overwrite the last node, so this call is what keeps the
// previous move and lets the next one follow it.
void NCM_insert_traverse(NCM_moves_s* moves) { moves->nodes.push_back({}); }

void NCM_set_end_traverse_move(NCM_moves_s* moves, int a, int b, const double* vector, int c, int d, int e,
                               const NCM_gouge_s* gouge) {
  moves->end_traverse = "traverse(" + ints({a, b}) + "," + vec(vector) + "," + ints({c, d, e}) + ",g" + gouge_text(gouge) + ")";
}

void NCM_set_trnsfr_move_clgeom(NCM_moves_s* moves, CLGEOM_item_s* item, int a, int direction, const double* vector,
                                int b, const NCM_feed_s* f, int c, int d, int e, const NCM_gouge_s* gouge) {
  // Replaces the last node, kind and text together. Only the item's name is taken, so data added
  // to the item later still shows in its own line of ncm_text.
  moves->nodes.back() = {30, "clgeom(" + (item ? item->name : std::string("none")) + "," + ints({a, direction}) + "," +
                                 vec(vector) + "," + std::to_string(b) + ",feed" + feed(f) + "," + ints({c, d, e}) +
                                 ",g" + gouge_text(gouge) + ")"};
}

void NCM_set_trnsfr_move_manual(NCM_moves_s* moves, int a, int direction, const double* vector, double distance, int b,
                                const NCM_feed_s* f, int c, int d, int e, const NCM_gouge_s* gouge) {
  moves->nodes.back() = {40, "manual(" + ints({a, direction}) + "," + vec(vector) + ",d" + num(distance) + "," +
                                 std::to_string(b) + ",feed" + feed(f) + "," + ints({c, d, e}) + ",g" + gouge_text(gouge) +
                                 ")"};
}

NCM_engret_s* NCM_ask_engret(HAND_s* ncm, int slot) {
  if (ncm == nullptr) return nullptr;
  for (NCM_engret_s& s : ncm->slots)
    if (s.slot == slot) return &s;
  return nullptr;
}

void ENGRET_set_manual(NCM_engret_s* slot, int a, int b, int c, int d, double distance, int kind, const double* angles,
                       const double* direction, const NCM_gouge_s* gouge) {
  // Overwrites the slot, so the last ENGRET setter called decides its text.
  slot->setting = "manual(" + ints({a, b, c, d}) + ",d" + num(distance) + ",kind" + std::to_string(kind) + ",angles" +
                  pair(angles) + ",dir" + vec(direction) + ",g" + gouge_text(gouge) + ")";
}

void ENGRET_set_clgeom(NCM_engret_s* slot, CLGEOM_item_s* item, int a, int b, int c, int d, int kind,
                       const double* angles, const double* direction, const NCM_gouge_s* gouge) {
  slot->setting = "clgeom(" + (item ? item->name : std::string("none")) + "," + ints({a, b, c, d}) + ",kind" +
                  std::to_string(kind) + ",angles" + pair(angles) + ",dir" + vec(direction) + ",g" + gouge_text(gouge) + ")";
}

// The word is stored because ncm_text leaves out slots with an empty setting: a slot set to none
// is printed, an untouched one is not.
void ENGRET_set_none(NCM_engret_s* slot) { slot->setting = "none"; }
void ENGRET_set_inherit(NCM_engret_s* slot, const NCM_engret_s* from) {
  slot->setting = "inherit(" + std::to_string(from->slot) + ")";
}

CLGEOM_item_s* NCM_ask_from_point(HAND_s* ncm) { return &ncm->from; }
CLGEOM_item_s* NCM_ask_gohome_point(HAND_s* ncm) { return &ncm->gohome; }

void NCM_set_point_data(CLGEOM_item_s* holder, int status, logical flag, int axis_status, const double axis[3]) {
  // Appends, unlike the slot setters, so repeated calls pile up in call order.
  holder->data += "status(" + ints({status, flag ? 1 : 0, axis_status}) + "," + vec(axis) + ")";
}

CLGEOM_item_s* CLGEOM_create_item(HAND_s* ncm, int kind) {
  // The name uses the size before the insertion, so the first item is "item1".
  ncm->items.push_back({"item" + std::to_string(ncm->items.size() + 1), kind, ""});
  return &ncm->items.back();
}

void CLGEOM_set_point_data(CLGEOM_item_s* item, const double point[3]) { item->data += "point" + vec(point); }

void CLGEOM_set_plane_data(CLGEOM_item_s* item, const double point[3], const double normal[3]) {
  item->data += "plane" + vec(point) + vec(normal);
}

std::string zjhost::cam::ncm_text(const HAND_s* ncm) {
  if (ncm == nullptr) return "";
  std::string out;
  auto moves = [&out](const char* side, const NCM_moves_s& m) {
    if (!m.end_traverse.empty()) out += std::string("  ") + side + " end " + m.end_traverse + "\n";
    // A lone empty node prints nothing. Once there are several, empty ones print "-", so a
    // traverse inserted after a manual move shows as a second line.
    for (const auto& n : m.nodes)
      if (n.kind != 20 || m.nodes.size() > 1) out += std::string("  ") + side + " " + (n.move.empty() ? "-" : n.move) + "\n";
  };
  // Every case gets its heading line, even when nothing was set in it.
  for (const NCM_trnsfr_s& t : ncm->cases) {
    std::string head = "case " + std::to_string(t.number) + (t.master ? " master" : "");
    if (t.inherit != 0) head += " inherit " + std::to_string(t.inherit);
    out += head + "\n";
    moves("approach", t.approach);
    moves("departure", t.departure);
  }
  for (const NCM_engret_s& s : ncm->slots)
    if (!s.setting.empty()) out += "slot " + std::to_string(s.slot) + " " + s.setting + "\n";
  for (const CLGEOM_item_s* h : {&ncm->from, &ncm->gohome})
    if (!h->data.empty()) out += h->name + " " + h->data + "\n";
  for (const CLGEOM_item_s& i : ncm->items) out += i.name + " " + std::to_string(i.kind) + " " + i.data + "\n";
  return out;
}

std::string zjhost::cam::ncm_entity_text(tag_t entity) {
  auto it = entities().find(entity);
  return it == entities().end() ? std::string() : ncm_text(&it->second);
}

int zjhost::cam::ncm_live() { return live(); }
