// Annotation family of the stand-in: the routing settings, columns, rows and cells
// of routing bill-of-materials parts lists, and attribute names in cell texts.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {
using zjhost::detail::hand_out;

// Answers the parts-list calls from an in-memory store keyed by tag: settings, rows, cells and the
// two marked columns. add_plist_row and add_plist_column create the tagged objects and enter them
// under their plist, and the ask functions read them back. The PLIST and Routing functions go
// through enter() before they touch the store and return early when it stops them. A reset hook
// empties the store, and the routing settings are the one part registered for saving here.
struct Row {
  std::vector<tag_t> objects;
  std::map<tag_t, std::string> cells;
};
struct Lists {
  std::map<tag_t, std::vector<std::pair<int, int>>> settings;
  std::map<tag_t, std::vector<tag_t>> rows;  // plist -> rows
  std::map<tag_t, Row> row_data;
  std::map<tag_t, tag_t> length_column, item_column;
};
Lists& lists() {
  static Lists l;
  return l;
}
// Runs at load. The comma expression gives true whatever the registration returns, and the hook
// replaces the whole store, so a new field in Lists is reset without further work.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("routing parts lists", [] { lists() = Lists{}; }), true);

Orv::OM::ClassId row_class() {
  static const Orv::OM::ClassId cls = zjhost::register_host_class("Orv::PLIST_row", "Orv::OM::TaggedObject");
  return cls;
}
// Known from the load on, so that a part in the text form holding such objects reads back.
[[maybe_unused]] const Orv::OM::ClassId kRowClass = row_class();

// What a saved parts list keeps: its routing settings, in the order set.
[[maybe_unused]] const bool kSavedSettings = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"routing_settings",
     [](tag_t t, const zjhost::saved::Codec&) -> zjhost::saved::json {
       auto it = lists().settings.find(t);
       // An empty list counts as none, because routing_settings() creates an empty entry just by
       // asking.
       if (it == lists().settings.end() || it->second.empty()) return nullptr;
       zjhost::saved::json out = zjhost::saved::json::array();
       for (const auto& [setting, value] : it->second) out.push_back({setting, value});
       return out;
     },
     [](tag_t t, const zjhost::saved::json& v, const zjhost::saved::Codec&) {
       // Collected in a local list first, so a bad pair that throws leaves the stored settings as
       // they were.
       std::vector<std::pair<int, int>> settings;
       for (const auto& s : zjhost::saved::as_list(v, 0, "routing_settings")) {
         const std::vector<int> pair = zjhost::saved::as_ints(s, 2, "routing setting");
         settings.emplace_back(pair[0], pair[1]);
       }
       lists().settings[t] = std::move(settings);
     }});
}  // namespace

namespace Orv {
OM::ClassId PLIST_general_colClassId = zjhost::register_host_class("Orv::PLIST_general_col", "Orv::OM::TaggedObject");
OM::ClassId PLIST_qty_colClassId = zjhost::register_host_class("Orv::PLIST_qty_col", "Orv::OM::TaggedObject");
}  // namespace Orv

void PLIST_set_routing_setting(tag_t plist, int setting, int value) {
  if (zjhost::enter("PLIST_set_routing_setting", plist, setting, value)) return;
  // Appends without looking for an earlier value: setting 3 to 1 and then to 2 keeps both pairs,
  // (3,1) and (3,2), in that order.
  lists().settings[plist].emplace_back(setting, value);
}

PLIST_prefs_s* PLIST_routing_bom_ask_default_prefs() {
  if (zjhost::enter("PLIST_routing_bom_ask_default_prefs")) return nullptr;
  auto* prefs = zjhost::detail::take_or_raise<PLIST_prefs_s>(1, "a parts list's default preferences");
  *prefs = PLIST_prefs_s{1, 7};
  return prefs;
}

void PLIST_ask_rows(tag_t plist, int* count, tag_t** rows) {
  // The outputs are made empty before enter(), so the caller can read them after an early return
  // too.
  hand_out(std::vector<tag_t>{}, count, rows);
  if (zjhost::enter("PLIST_ask_rows", plist)) return;
  hand_out(lists().rows[plist], count, rows);
}

void PLIST_ask_row_objects(tag_t row, int* count, tag_t** objects) {
  hand_out(std::vector<tag_t>{}, count, objects);
  if (zjhost::enter("PLIST_ask_row_objects", row)) return;
  hand_out(lists().row_data[row].objects, count, objects);
}

char* PLIST_ask_cell_text(tag_t row, tag_t column) {
  if (zjhost::enter("PLIST_ask_cell_text", row, column)) return nullptr;
  const Row& r = lists().row_data[row];
  auto it = r.cells.find(column);
  // A column without a cell gives nullptr, as does a row tag that was not known, since the lookup
  // above makes an empty Row for it.
  return it == r.cells.end() ? nullptr : zjhost::detail::copy_text_or_raise(it->second);
}

namespace Orv::Routing {
tag_t Routing_GetLengthColumn(tag_t plist) {
  if (zjhost::enter("Orv::Routing::Routing_GetLengthColumn", plist)) return NULL_TAG;
  auto it = lists().length_column.find(plist);
  return it == lists().length_column.end() ? NULL_TAG : it->second;
}
tag_t Routing_GetItemColumn(tag_t plist) {
  if (zjhost::enter("Orv::Routing::Routing_GetItemColumn", plist)) return NULL_TAG;
  auto it = lists().item_column.find(plist);
  return it == lists().item_column.end() ? NULL_TAG : it->second;
}
}  // namespace Orv::Routing

char* PMTEXT_get_attribute_from_string(const char* text) {
  if (zjhost::enter("PMTEXT_get_attribute_from_string", text == nullptr ? "" : text)) return nullptr;
  if (text == nullptr) return nullptr;
  std::string s(text);
  std::size_t at = s.find("$=");
  // "$=" wins over a plain '$', even one that stands earlier. In "<W$=AB>" it is found at 2, so
  // the name begins at 4 and ends before the '>' at 6. In "<W$AB>" the name begins at 3, just
  // after the '$'.
  std::size_t begin = at != std::string::npos ? at + 2 : (s.find('$') != std::string::npos ? s.find('$') + 1 : 0);
  if (at == std::string::npos && s.find('$') == std::string::npos) return nullptr;
  std::size_t end = s.find('>', begin);
  // Without a closing '>' the name runs to the end of the text.
  std::string name = s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  return name.empty() ? nullptr : zjhost::detail::copy_text_or_raise(name);
}

namespace zjhost::annotation {
std::vector<std::pair<int, int>> routing_settings(tag_t plist) { return lists().settings[plist]; }
// Role 1 marks the length column and role 2 the item column, and a later column of the same role
// takes the mark over. With another role the column is created but not noted under the plist.
tag_t add_plist_column(tag_t plist, Orv::OM::ClassId cls, int role) {
  tag_t column = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), cls);
  if (role == 1) lists().length_column[plist] = column;
  if (role == 2) lists().item_column[plist] = column;
  return column;
}
tag_t add_plist_row(tag_t plist, std::vector<tag_t> objects, std::vector<std::pair<tag_t, std::string>> cells) {
  tag_t row = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), row_class());
  Row& r = lists().row_data[row];
  r.objects = std::move(objects);
  // When a column occurs twice in the cells, the later text wins.
  for (auto& c : cells) r.cells[c.first] = c.second;
  lists().rows[plist].push_back(row);
  return row;
}
}  // namespace zjhost::annotation
