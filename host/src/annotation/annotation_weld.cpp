// Weld symbols and what the conversion of old weld-symbol groups reads: attributes by
// title, owning groups, the lines and arrows of drafting members, line-arrow and text
// preferences, and the weld-symbol creation service.
#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "annotation/annotation_saved_b.h"
#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kWeldSymbolSubtype = 18;

// Everything the weld calls remember between calls lives here. In the maps a missing key means the
// value was not set, and each reader picks its own default, so look entries up with find and not
// with operator[].
struct WeldStore {
  std::vector<zjhost::weld::Symbol> symbols;
  // Pairs of return code and whether to make a symbol, used up from the front by
  // WELD_SYM_create_weld_symbol.
  std::deque<std::pair<int, bool>> scripts;
  std::map<tag_t, ANN_line_arrow_prefs_s> line_arrow;
  // The key is annotation first and block second, which keeps the blocks of one annotation next to
  // each other. The save code at the end walks that run.
  std::map<std::pair<tag_t, int>, ANN_TEXT_parms_s> text_parms;
  std::map<tag_t, int> weld_std;
  std::map<tag_t, int> blanked;
};
// Made on first use and not destroyed, so the static registrations below and code running at exit
// can reach it in whatever order they come.
WeldStore& ws() {
  static WeldStore* s = new WeldStore;
  return *s;
}
// A reset also drops scripted creations that were not used, so they cannot leak into later calls.
[[maybe_unused]] const bool kWeldRegistered =
    (zjhost::register_reset_hook("annotation weld", [] { ws() = WeldStore{}; }), true);

// Finds a record by its number among the live ones, counting from 1. The pointer leads into the
// entity's own records, so do not hold it across a change to them.
const zjhost::rm::Record* record_of(tag_t entity, int index, int number) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  if (e == nullptr || number < 1) return nullptr;
  const zjhost::rm::CodeRecords* c = e->find(zjhost::rm::rtc(index));
  if (c == nullptr) return nullptr;
  int n = 0;
  for (const zjhost::rm::Record& r : c->records) {
    // Dead records keep their place in the list but take no number: with live, dead, live, number
    // 2 is the third entry.
    if (r.dead_) continue;
    if (++n == number) return &r;
  }
  return nullptr;
}
// Fields count from 1, so field 4 is elements[3]. A field outside the record reads as 0.0, which
// lets callers read short records without a check of their own.
double real_at(const zjhost::rm::Record& r, std::size_t field) {
  return field >= 1 && field <= r.elements.size() ? r.elements[field - 1].as_real() : 0.0;
}
// The segment records (100) of line `line` of an entity.
std::vector<const zjhost::rm::Record*> segments_of(tag_t entity, int line) {
  // The first field of the line record is the tag of a sub-entity, and the segments are that
  // entity's records. A missing line, a line record without fields and a line without segments all
  // give an empty list.
  std::vector<const zjhost::rm::Record*> out;
  const zjhost::rm::Record* l = record_of(entity, 44, line);
  if (l == nullptr || l->elements.empty()) return out;
  tag_t sub = l->elements[0].as_tag();
  // The loop has no count to go by; it ends at the first number record_of cannot find.
  for (int s = 1;; ++s) {
    const zjhost::rm::Record* r = record_of(sub, 100, s);
    if (r == nullptr) break;
    out.push_back(r);
  }
  return out;
}

}  // namespace

// The type reported is the type stored, while the value is filled in just when it is the type
// asked for. Asking for an integer where a real is stored gives ATTR_REAL with both numbers 0, and
// a title that is not found leaves ATTR_NONE.
void ATTR_read_value(tag_t entity, const char* title, int type, ATTR_value_s* value) {
  // This comes before enter because the results are cleared ahead of that call, which needs a
  // structure to write to.
  if (value == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ATTR_read_value: no value");
    return;
  }
  // For ATTR_STRING the text field is an input, the caller's own buffer, so it is picked up before
  // the results are reset. For ATTR_STRING_ALLOCATED it is an output.
  char* buffer = type == ATTR_STRING ? value->text : nullptr;
  int capacity = value->text_capacity;
  value->type = ATTR_NONE;
  value->integer = 0;
  value->real = 0.0;
  // Whatever pointer the caller left here is dropped, so a null text afterwards means that no
  // string was handed out.
  if (type == ATTR_STRING_ALLOCATED) value->text = nullptr;
  if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
  if (zjhost::enter("ATTR_read_value", entity, title, type)) return;
  if (title == nullptr) return;
  // The first attribute with this title decides the answer, even if its type is not the one asked
  // for; later ones are not looked at.
  for (const zjhost::rm::EsAttribute& a : zjhost::rm::attributes_of(entity)) {
    if (a.title != title) continue;
    switch (a.type) {
      case ES_ATT_INTEGER:
        value->type = ATTR_INTEGER;
        if (type == ATTR_INTEGER) value->integer = a.int_value;
        break;
      case ES_ATT_REAL:
        value->type = ATTR_REAL;
        if (type == ATTR_REAL) value->real = a.real_value;
        break;
      // Every stored type other than integer and real is reported as a string.
      default:
        value->type = ATTR_STRING;
        if (type == ATTR_STRING && buffer != nullptr && capacity > 0) {
          // One byte is kept for the closing zero: a capacity of 8 takes at most 7 characters of a
          // longer text. The test for a positive capacity matters, as capacity - 1 would otherwise
          // turn into a huge size.
          std::size_t n = std::min(a.text.size(), static_cast<std::size_t>(capacity - 1));
          std::memcpy(buffer, a.text.data(), n);
          buffer[n] = '\0';
        } else if (type == ATTR_STRING_ALLOCATED) {
          // This copy is separate from the attribute and belongs to the caller.
          value->text = zjhost::detail::copy_text_or_raise(a.text);
        }
        break;
    }
    return;
  }
}

// Nothing on the member is consulted to find its group. The groups of the member's part are gone
// through one by one, so the cost grows with their number, and the first one listing the member
// wins.
tag_t es1506(tag_t member) {
  if (zjhost::enter("es1506", member)) return NULL_TAG;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(member);
  if (e == nullptr) return NULL_TAG;
  // NULL_TAG starts the cycle and each group found is passed back to get the next, until NULL_TAG
  // comes back.
  for (tag_t g = ES_cycle_entities_by_type(e->rm_part(), RM_TYPE_GROUP, NULL_TAG); g != NULL_TAG;
       g = ES_cycle_entities_by_type(e->rm_part(), RM_TYPE_GROUP, g)) {
    std::vector<tag_t> m = zjhost::modeling::group_members(g);
    if (std::find(m.begin(), m.end(), member) != m.end()) return g;
  }
  return NULL_TAG;
}

void GROUP_ask_members(tag_t group, int* count, tag_t** members) {
  *count = 0;
  *members = nullptr;
  if (zjhost::enter("GROUP_ask_members", group)) return;
  // hand_out sets both the count and the array from the member list; until then they are 0 and
  // null.
  zjhost::detail::hand_out(zjhost::modeling::group_members(group), count, members);
}

void es1521(tag_t group) {
  if (zjhost::enter_j("es1521", group)) return;
  // The group is emptied before it is logged for deletion, so its former members are no longer
  // tied to it when the deletion is carried out.
  zjhost::modeling::clear_group_members(group);
  UPDATE_log_entity_to_delete(group);
}

void WELD_SYM_initialize_parameters(PMI_WELD_data_s* data) {
  if (zjhost::enter("WELD_SYM_initialize_parameters")) return;
  // A null pointer is accepted and nothing is reset.
  if (data != nullptr) *data = PMI_WELD_data_s{};
}

void WELD_calculate_stub_length(const PMI_WELD_data_s* data, int direction, double scale, double* stub) {
  (void)data;
  if (zjhost::enter_j("WELD_calculate_stub_length", direction, scale)) return;
  *stub = zjhost::answers().pop_real("WELD_calculate_stub_length", 1.0) * scale;
}

void WELD_SYM_init_creation_data(WELD_SYM_creation_data_s* creation, const double origin[3],
                                 const WELD_SYM_leader_data_s* leader, const PMI_WELD_data_s* weld) {
  if (zjhost::enter("WELD_SYM_init_creation_data")) return;
  *creation = WELD_SYM_creation_data_s{};
  for (int i = 0; i < 3; ++i) creation->origin[i] = origin[i];
  // Without a leader the cleared one from the line that resets the structure stays in place.
  if (leader != nullptr) creation->leader = *leader;
  // The pointer is stored, not the data, unlike the origin and leader. The weld data must
  // therefore outlive the creation data until WELD_SYM_create_weld_symbol has run.
  creation->weld = weld;
}

// A symbol is made both as an entity in the work part and as an entry in the store, which holds
// copies of the caller's data. The return code and the making of a symbol are independent: a
// script may ask for a non-zero code and a symbol together.
int WELD_SYM_create_weld_symbol(int options, const WELD_SYM_creation_data_s* creation, tag_t* symbol) {
  *symbol = NULL_TAG;
  // Both pointers may be null, so the values passed to enter_j fall back to empty text and 0.
  const PMI_WELD_data_s* w = creation != nullptr ? creation->weld : nullptr;
  if (auto st = zjhost::enter_j("WELD_SYM_create_weld_symbol", options, w != nullptr ? w->standard : "",
                                w != nullptr ? w->basic_symbol[0] : 0, w != nullptr ? w->dimension_text[0] : ""))
    return *st;
  int code = 0;
  bool make = true;
  // One script is used up per call. With none queued the call returns 0 and makes the symbol.
  if (!ws().scripts.empty()) {
    std::tie(code, make) = ws().scripts.front();
    ws().scripts.pop_front();
  }
  // This comes after the script is taken, so a call without creation data still uses one up.
  if (!make || creation == nullptr) return code;
  zjhost::weld::Symbol s;
  s.tag = zjhost::rm::create_entity(zjhost::rm_part_of(zjhost::work_part()), RM_TYPE_DRAFTING_AID, kWeldSymbolSubtype);
  // The host makes it an annotation of the current model, with no old records to convert.
  zjhost::annot::V16EntityState state = zjhost::annot::v16_entity_state(s.tag);
  // The state is read, changed in this one field and written back, so its other fields keep their
  // values.
  state.converted_v16 = true;
  zjhost::annot::set_v16_entity_state(s.tag, state);
  std::copy(creation->origin, creation->origin + 3, s.origin);
  s.leader = creation->leader;
  if (w != nullptr) {
    s.data = *w;
    // The copied structure would still point at the caller's tail texts. The pointer is cleared
    // and the texts are copied into s.tails, so the stored symbol does not depend on that memory.
    s.data.tail_texts = nullptr;
    // A null text becomes an empty string and is not skipped, which keeps the later tails at their
    // positions. A null array gives no tails, whatever the count.
    for (int i = 0; i < w->tail_count && w->tail_texts != nullptr; ++i)
      s.tails.emplace_back(w->tail_texts[i] != nullptr ? w->tail_texts[i] : "");
  }
  ws().blanked[s.tag] = 1;  // a new symbol starts blanked until its maker shows it
  *symbol = s.tag;
  // The symbol is moved from here, so its tag has to be used before this line.
  ws().symbols.push_back(std::move(s));
  return code;
}

// Colours, fonts and widths are all 1 until preferences are set for the annotation.
void ANN_ask_object_line_arrow_preferences(tag_t annotation, ANN_line_arrow_prefs_s* prefs) {
  *prefs = ANN_line_arrow_prefs_s{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  if (zjhost::enter("ANN_ask_object_line_arrow_preferences", annotation)) return;
  auto it = ws().line_arrow.find(annotation);
  if (it != ws().line_arrow.end()) *prefs = it->second;
}
void ANN_set_object_line_arrow_preferences(tag_t annotation, const ANN_line_arrow_prefs_s* prefs) {
  if (zjhost::enter("ANN_set_object_line_arrow_preferences", annotation)) return;
  // The whole structure is replaced. To change one value, ask for the preferences first, alter
  // that value and set them again.
  ws().line_arrow[annotation] = *prefs;
}

// Without stored parameters the caller gets a value-initialised structure, and no misuse is
// reported. The block number is a plain key and is not checked against the annotation's text.
void ANN_TEXT_ask_text_parms(tag_t annotation, int block, ANN_TEXT_parms_s* parms) {
  *parms = ANN_TEXT_parms_s{};
  if (zjhost::enter("ANN_TEXT_ask_text_parms", annotation, block)) return;
  auto it = ws().text_parms.find({annotation, block});
  if (it != ws().text_parms.end()) *parms = it->second;
}
void ANN_TEXT_set_text_parms(tag_t annotation, int block, const ANN_TEXT_parms_s* parms) {
  if (zjhost::enter("ANN_TEXT_set_text_parms", annotation, block)) return;
  ws().text_parms[{annotation, block}] = *parms;
}

void ANN_ARROW_ask_origin(tag_t entity, int arrow, double origin[3]) {
  origin[0] = origin[1] = origin[2] = 0.0;
  if (zjhost::enter("ANN_ARROW_ask_origin", entity, arrow)) return;
  // The coordinates are fields 4 and 5 of the arrow's record, and z stays 0. A missing arrow is
  // reported as misuse here, while ANN_ARROW_ask_arrow_data returns zeros silently.
  const zjhost::rm::Record* r = record_of(entity, 1116, arrow);
  if (r == nullptr) {
    zjhost::misuse(zjhost::kStrictNoRecord, "ANN_ARROW_ask_origin: entity %u has no arrow %d", entity, arrow);
    return;
  }
  origin[0] = real_at(*r, 4);
  origin[1] = real_at(*r, 5);
}

int ANN_LINE_ask_segment_count(tag_t entity, int line) {
  if (auto st = zjhost::enter("ANN_LINE_ask_segment_count", entity, line)) return *st;
  // A missing line and a line without segments both count as 0, so the result does not tell them
  // apart.
  return static_cast<int>(segments_of(entity, line).size());
}

void ANN_LINE_ask_end_points(tag_t entity, int line, int segment, double start[3], double end[3]) {
  for (int i = 0; i < 3; ++i) start[i] = end[i] = 0.0;
  if (zjhost::enter("ANN_LINE_ask_end_points", entity, line, segment)) return;
  std::vector<const zjhost::rm::Record*> s = segments_of(entity, line);
  // Segments count from 1, so segment 2 is s[1]. The lower check is needed on its own: 0 is not
  // above the size, and would turn into index -1 below.
  if (segment < 1 || static_cast<std::size_t>(segment) > s.size()) {
    zjhost::misuse(zjhost::kStrictNoRecord, "ANN_LINE_ask_end_points: entity %u line %d has no segment %d", entity,
                   line, segment);
    return;
  }
  const zjhost::rm::Record& r = *s[static_cast<std::size_t>(segment - 1)];
  // A segment is stored flat as start x, start y, end x, end y, in fields 1 to 4. Both z values
  // stay 0.
  start[0] = real_at(r, 1);
  start[1] = real_at(r, 2);
  end[0] = real_at(r, 3);
  end[1] = real_at(r, 4);
}

void ANN_LINE_rewrite_segment(tag_t entity, int line, int segment, const double start[3], const double end[3]) {
  if (zjhost::enter("ANN_LINE_rewrite_segment", entity, line, segment)) return;
  const zjhost::rm::Record* l = record_of(entity, 44, line);
  std::vector<const zjhost::rm::Record*> s = segments_of(entity, line);
  // The checks come before the write, so a wrong line or segment number changes nothing.
  if (l == nullptr || segment < 1 || static_cast<std::size_t>(segment) > s.size()) {
    zjhost::misuse(zjhost::kStrictNoRecord, "ANN_LINE_rewrite_segment: entity %u line %d has no segment %d", entity,
                   line, segment);
    return;
  }
  // Reading the first field needs no further check: segments_of found a segment, which it can do
  // just when the line record has that field.
  tag_t sub = l->elements[0].as_tag();
  int code = zjhost::rm::rtc(100);
  int first = 1;
  int four = 4;
  // The same order as ANN_LINE_ask_end_points reads. The z values of both points are dropped.
  const double values[4] = {start[0], start[1], end[0], end[1]};
  rm433(&sub, &code, &segment, &first, &four, values);
}

void ANN_GBL_set_dimension_text_angle(tag_t part, double angle) {
  if (zjhost::enter("ANN_GBL_set_dimension_text_angle", part, angle)) return;
  // The angle goes into the part's annotation preferences and not into the weld store, so the weld
  // reset hook does not clear it.
  zjhost::annot::preferences(part).dimension_text_angle = angle;
}
int ANN_GBL_ask_weld_symbol_std(tag_t part) {
  if (auto st = zjhost::enter("ANN_GBL_ask_weld_symbol_std", part)) return *st;
  auto it = ws().weld_std.find(part);
  // A part without a standard reads as 0, the same as a part whose standard was set to 0. The save
  // code does tell the two apart.
  return it == ws().weld_std.end() ? 0 : it->second;
}
void ANN_GBL_set_weld_symbol_std(tag_t part, int standard) {
  if (zjhost::enter_j("ANN_GBL_set_weld_symbol_std", part, standard)) return;
  ws().weld_std[part] = standard;
}

// The request is passed to enter_j and nothing is regenerated here.
void DSS_REGEN_regen_object(tag_t object) { zjhost::enter_j("DSS_REGEN_regen_object", object); }

void ES_write_blank_status(tag_t entity, int blanked) {
  if (zjhost::enter("ES_write_blank_status", entity, blanked)) return;
  ws().blanked[entity] = blanked;
}
// Reads the store directly, without the enter call its neighbours make. An entity nobody wrote a
// status for is 0, while a new weld symbol answers 1 until ES_write_blank_status changes it.
int ES_ask_blank_status(tag_t entity) {
  auto it = ws().blanked.find(entity);
  return it == ws().blanked.end() ? 0 : it->second;
}

namespace zjhost::weld {
// This is the live list, in order of creation or loading. Making or loading another symbol can
// move the elements, so do not keep pointers to them.
const std::vector<Symbol>& symbols() { return ws().symbols; }
// Scripts wait in line: two calls here settle the next two creations, in the same order.
void script_creation(int code, bool make_symbol) { ws().scripts.emplace_back(code, make_symbol); }
}  // namespace zjhost::weld

// What a saved part holds of its weld symbols: what each symbol was made of, the
// line-arrow preferences and text parameters of annotations, blank states and the
// part's weld-symbol standard.
namespace {
namespace kept = zjhost::annot::kept;
using kept::json;
using zjhost::saved::as_int;
using zjhost::saved::as_object;
using zjhost::saved::as_real;

json leader_json(const WELD_SYM_leader_data_s& l) {
  // Leaders past the last one that holds anything are left out.
  std::size_t used = WELD_SYM_MAX_LEADERS;
  // A leader is empty when its origin and its values are all zero.
  auto empty = [](const WELD_SYM_leader_s& x) {
    for (int i = 0; i < 3; ++i)
      if (x.origin[i] != 0.0 || x.values[i] != 0.0) return false;
    return true;
  };
  while (used > 0 && empty(l.leaders[used - 1])) --used;
  // A leader's index in the list is its position in the array, so empty ones in the middle are
  // kept. With the first and third filled, three are written, the second as zeros.
  json leaders = json::array();
  for (std::size_t i = 0; i < used; ++i)
    leaders.push_back(json::array({kept::numbers(l.leaders[i].origin), kept::numbers(l.leaders[i].values)}));
  return json{{"count", l.count},         {"direction", l.direction}, {"peripheral", l.peripheral},
              {"reserved", l.reserved},   {"leaders", std::move(leaders)}};
}
WELD_SYM_leader_data_s leader_of(const json& v) {
  const std::string what = "weld_symbol leader";
  as_object(v, {"count", "direction", "peripheral", "reserved", "leaders"}, what);
  // Starting from zeros gives back the leaders that leader_json left out, so saving and loading
  // returns the same array.
  WELD_SYM_leader_data_s l{};
  l.count = as_int(kept::at(v, "count", what), what + " count");
  l.direction = as_int(kept::at(v, "direction", what), what + " direction");
  l.peripheral = as_int(kept::at(v, "peripheral", what), what + " peripheral");
  l.reserved = as_int(kept::at(v, "reserved", what), what + " reserved");
  const json& leaders = zjhost::saved::as_list(kept::at(v, "leaders", what), 0, what + " leaders");
  // The leaders go into a fixed array, so the size has to be checked before the loop writes to it.
  if (leaders.size() > WELD_SYM_MAX_LEADERS)
    throw kept::BadValue(what + " holds at most " + std::to_string(WELD_SYM_MAX_LEADERS) + " leaders");
  for (std::size_t i = 0; i < leaders.size(); ++i) {
    const json& one = zjhost::saved::as_list(leaders[i], 2, what + " leader");
    kept::read_reals(one[0], l.leaders[i].origin, what + " leader origin");
    kept::read_reals(one[1], l.leaders[i].values, what + " leader values");
  }
  return l;
}

// The tag is not written, since the loader receives it separately. The tail texts come from
// s.tails, because the pointer inside the data is null in a stored symbol.
json weld_json(const zjhost::weld::Symbol& s, const kept::Codec& c) {
  const PMI_WELD_data_s& d = s.data;
  json tails = json::array();
  for (const std::string& t : s.tails) tails.push_back(c.text(t));
  json data{{"ref_line_type", d.ref_line_type},
            {"peripheral_status", d.peripheral_status},
            {"flag_status", d.flag_status},
            {"stagger_status", d.stagger_status},
            {"fork_type", d.fork_type},
            {"basic_symbol", kept::numbers(d.basic_symbol)},
            {"additional_symbol", kept::numbers(d.additional_symbol)},
            {"symbol_size", d.symbol_size},
            {"symbol_size_factor", d.symbol_size_factor},
            {"prefix_code", kept::numbers(d.prefix_code)},
            {"value_text", json::array({kept::fixed_text(d.value_text[0], c), kept::fixed_text(d.value_text[1], c)})},
            {"dimension_text",
             json::array({kept::fixed_text(d.dimension_text[0], c), kept::fixed_text(d.dimension_text[1], c)})},
            {"tail_count", d.tail_count},
            {"reference_point", kept::numbers(d.reference_point)},
            {"standard", kept::fixed_text(d.standard, c)}};
  return json{{"origin", kept::numbers(s.origin)},
              {"leader", leader_json(s.leader)},
              {"data", std::move(data)},
              {"tails", std::move(tails)}};
}
zjhost::weld::Symbol weld_of(tag_t t, const json& v, const kept::Codec& c) {
  const std::string what = "weld_symbol";
  as_object(v, {"origin", "leader", "data", "tails"}, what);
  zjhost::weld::Symbol s;
  s.tag = t;
  kept::read_reals(kept::at(v, "origin", what), s.origin, what + " origin");
  s.leader = leader_of(kept::at(v, "leader", what));
  const json& d = kept::at(v, "data", what);
  const std::string w = what + " data";
  // These names must stay in step with weld_json above and the reads below. A field added to the
  // data needs a change in all three places.
  as_object(d,
            {"ref_line_type", "peripheral_status", "flag_status", "stagger_status", "fork_type", "basic_symbol",
             "additional_symbol", "symbol_size", "symbol_size_factor", "prefix_code", "value_text", "dimension_text",
             "tail_count", "reference_point", "standard"},
            w);
  PMI_WELD_data_s& o = s.data;
  o = PMI_WELD_data_s{};
  o.ref_line_type = as_int(kept::at(d, "ref_line_type", w), w + " ref_line_type");
  o.peripheral_status = as_int(kept::at(d, "peripheral_status", w), w + " peripheral_status");
  o.flag_status = as_int(kept::at(d, "flag_status", w), w + " flag_status");
  o.stagger_status = as_int(kept::at(d, "stagger_status", w), w + " stagger_status");
  o.fork_type = as_int(kept::at(d, "fork_type", w), w + " fork_type");
  kept::read_ints(kept::at(d, "basic_symbol", w), o.basic_symbol, w + " basic_symbol");
  kept::read_ints(kept::at(d, "additional_symbol", w), o.additional_symbol, w + " additional_symbol");
  o.symbol_size = as_real(kept::at(d, "symbol_size", w), w + " symbol_size");
  o.symbol_size_factor = as_real(kept::at(d, "symbol_size_factor", w), w + " symbol_size_factor");
  kept::read_ints(kept::at(d, "prefix_code", w), o.prefix_code, w + " prefix_code");
  for (const char* name : {"value_text", "dimension_text"}) {
    const json& pair = zjhost::saved::as_list(kept::at(d, name, w), 2, w + " " + name);
    // The name is turned into a std::string because comparing two character pointers would compare
    // addresses, not text.
    auto& texts = std::string(name) == "value_text" ? o.value_text : o.dimension_text;
    for (std::size_t i = 0; i < 2; ++i) kept::read_fixed_text(pair[i], texts[i], c, w + " " + name);
  }
  // Read as a value of its own and not taken from the number of tails below.
  o.tail_count = as_int(kept::at(d, "tail_count", w), w + " tail_count");
  kept::read_reals(kept::at(d, "reference_point", w), o.reference_point, w + " reference_point");
  kept::read_fixed_text(kept::at(d, "standard", w), o.standard, c, w + " standard");
  o.tail_texts = nullptr;
  for (const json& tail : zjhost::saved::as_list(kept::at(v, "tails", what), 0, what + " tails"))
    s.tails.push_back(c.text(tail));
  return s;
}

// The block number is part of the map key and not of the parameters, so the caller adds it to the
// object.
json text_parms_json(const ANN_TEXT_parms_s& p) {
  return json{{"colour", p.colour},         {"font", p.font},
              {"density", p.density},       {"angle", p.angle},
              {"char_size", p.char_size},   {"aspect_ratio", p.aspect_ratio},
              {"gap_factor", p.gap_factor}, {"line_spacing", p.line_spacing}};
}
// The name block is listed because it stands in the same object, but it is left for the caller to
// read. The text in what goes in front of the field names for error messages.
ANN_TEXT_parms_s text_parms_of(const json& v, const std::string& what) {
  as_object(v, {"block", "colour", "font", "density", "angle", "char_size", "aspect_ratio", "gap_factor", "line_spacing"},
            what);
  ANN_TEXT_parms_s p{};
  p.colour = as_int(kept::at(v, "colour", what), what + " colour");
  p.font = as_int(kept::at(v, "font", what), what + " font");
  p.density = as_int(kept::at(v, "density", what), what + " density");
  p.angle = as_real(kept::at(v, "angle", what), what + " angle");
  p.char_size = as_real(kept::at(v, "char_size", what), what + " char_size");
  p.aspect_ratio = as_real(kept::at(v, "aspect_ratio", what), what + " aspect_ratio");
  p.gap_factor = as_real(kept::at(v, "gap_factor", what), what + " gap_factor");
  p.line_spacing = as_real(kept::at(v, "line_spacing", what), what + " line_spacing");
  return p;
}

// The members are registered during static initialisation, joined by &&. If one add_member call
// returned false, those after it would not be registered.
[[maybe_unused]] const bool kWeldSaved =
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"weld_symbol",
                               [](tag_t t, const kept::Codec& c) -> json {
                                 for (const zjhost::weld::Symbol& s : ws().symbols)
                                   if (s.tag == t) return weld_json(s, c);
                                 return nullptr;
                               },
                               [](tag_t t, const json& v, const kept::Codec& c) {
                                 // The symbol is fully read before the list is touched, so bad
                                 // data that makes a reader throw leaves the list as it was.
                                 zjhost::weld::Symbol s = weld_of(t, v, c);
                                 auto& list = ws().symbols;
                                 auto it = std::find_if(list.begin(), list.end(),
                                                        [t](const zjhost::weld::Symbol& x) { return x.tag == t; });
                                 // A symbol with the same tag is replaced in place, so loading an
                                 // item twice does not list it twice.
                                 if (it != list.end()) *it = std::move(s);
                                 else list.push_back(std::move(s));
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"line_arrow_preferences",
                               [](tag_t t, const kept::Codec&) -> json {
                                 auto it = ws().line_arrow.find(t);
                                 if (it == ws().line_arrow.end()) return nullptr;
                                 return json{{"colour", kept::numbers(it->second.colour)},
                                             {"font", kept::numbers(it->second.font)},
                                             {"width", kept::numbers(it->second.width)}};
                               },
                               [](tag_t t, const json& v, const kept::Codec&) {
                                 const std::string what = "line_arrow_preferences";
                                 as_object(v, {"colour", "font", "width"}, what);
                                 // Read aside first, so the stored preferences change just when
                                 // all three arrays were read.
                                 ANN_line_arrow_prefs_s p{};
                                 kept::read_ints(kept::at(v, "colour", what), p.colour, what + " colour");
                                 kept::read_ints(kept::at(v, "font", what), p.font, what + " font");
                                 kept::read_ints(kept::at(v, "width", what), p.width, what + " width");
                                 ws().line_arrow[t] = p;
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"text_parameters",
                               [](tag_t t, const kept::Codec&) -> json {
                                 json out = json::array();
                                 // The smallest int as block number puts the start at the first
                                 // block of t, even a negative one. With keys (5,1), (5,2), (6,1),
                                 // tag 5 yields the first two and stops where the tag changes.
                                 for (auto it = ws().text_parms.lower_bound({t, std::numeric_limits<int>::min()});
                                      it != ws().text_parms.end() && it->first.first == t; ++it) {
                                   json one{{"block", it->first.second}};
                                   one.update(text_parms_json(it->second));
                                   out.push_back(std::move(one));
                                 }
                                 // An annotation without parameters gives null and not an empty
                                 // list, in line with the other members here.
                                 return out.empty() ? json() : out;
                               },
                               [](tag_t t, const json& v, const kept::Codec&) {
                                 for (const json& one : zjhost::saved::as_list(v, 0, "text_parameters")) {
                                   const ANN_TEXT_parms_s p = text_parms_of(one, "text_parameters");
                                   const int block = as_int(kept::at(one, "block", "text_parameters"),
                                                            "text_parameters block");
                                   // Blocks are stored one at a time: those not in the list keep
                                   // what they had, the last of two equal block numbers wins, and
                                   // a bad entry leaves the earlier ones stored.
                                   ws().text_parms[{t, block}] = p;
                                 }
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::item,
                              {"blank_status",
                               [](tag_t t, const kept::Codec&) -> json {
                                 auto it = ws().blanked.find(t);
                                 return it == ws().blanked.end() ? json() : json(it->second);
                               },
                               [](tag_t t, const json& v, const kept::Codec&) {
                                 // Loading a weld symbol does not set its blank status, so the
                                 // status comes back through this member alone.
                                 ws().blanked[t] = as_int(v, "blank_status");
                               }}) &&
    zjhost::saved::add_member(zjhost::saved::Scope::part,
                              {"weld_symbol_standard",
                               [](tag_t part, const kept::Codec&) -> json {
                                 // The standard belongs to the part and not to an item, hence the
                                 // part scope. A standard set to 0 is written as 0, and one that
                                 // was not set as null.
                                 auto it = ws().weld_std.find(part);
                                 return it == ws().weld_std.end() ? json() : json(it->second);
                               },
                               [](tag_t part, const json& v, const kept::Codec&) {
                                 ws().weld_std[part] = as_int(v, "weld_symbol_standard");
                               }});

}  // namespace
