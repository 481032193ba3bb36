// Writer of the JSON text form of a part, its snapshots and its comparison of two
// texts line by line; the reader is in text_form_read.cpp.
#include "zjhost/text_form.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kernel/old_geometry_internal.h"
#include "text_form_internal.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/fem.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace zjhost::text_form {

namespace detail {

// A real that is no finite number has no text form (JSON would write null, which the
// reader refuses): writing it fails, naming the value and the line it stands in.
static void refuse_non_finite(const json& j, const json& line) {
  if (j.is_number_float()) {
    const double v = j.get<double>();
    if (!std::isfinite(v)) {
      std::string where = line.dump();
      if (where.size() > 120) where = where.substr(0, 117) + "...";
      throw Error(std::string("a real that is no finite number cannot be written: ") +
                  (std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf") + " in " + where);
    }
  } else if (j.is_structured()) {
    for (const json& v : j) refuse_non_finite(v, line);
  }
}

std::string one_line(const json& j) {
  refuse_non_finite(j, j);
  // dump() writes lists without spaces; give them the usual ", " for reading.
  std::string out;
  JsonScan scan;
  for (char c : j.dump()) {
    out += c;
    if (scan.outside(c) && (c == ',' || c == ':')) out += ' ';
  }
  return out;
}

}  // namespace detail

Error::Error(const std::string& what, const std::string& detail)
    : std::runtime_error(what), detail_(std::make_shared<const std::string>(detail)) {}

const std::string& Error::detail() const noexcept {
  static const std::string none;
  return detail_ != nullptr ? *detail_ : none;
}

namespace {

// The length of the well-formed UTF-8 character of two bytes or more at p[i] (no
// overlong forms, no surrogates, nothing past U+10FFFF); 0 when there is none.
std::size_t utf8_char(const unsigned char* p, std::size_t i, std::size_t n) {
  const unsigned c = p[i];
  std::size_t len = 0;
  unsigned lo = 0x80, hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (p[i + k] < 0x80 || p[i + k] > 0xbf) return 0;
  return len;
}

}  // namespace

std::string printable(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    const std::size_t len = c < 0x80 ? 1 : utf8_char(p, i, n);
    // Plain ASCII and UTF-8 characters stay, but for the C0 and C1 controls and DEL.
    const bool control = c < 0x20 || c == 0x7f || (c == 0xc2 && len == 2 && p[i + 1] <= 0x9f);
    if (len != 0 && !control) {
      out.append(text, i, len);
      i += len;
      continue;
    }
    for (std::size_t k = 0; k < std::max<std::size_t>(len, 1); ++k, ++i) {
      out += "\\x";
      out += digits[p[i] >> 4];
      out += digits[p[i] & 0xf];
    }
  }
  return out;
}

namespace detail {

// The ids the entities and objects of parts read from the text form had there, by
// part and host tag.
std::unordered_map<tag_t, std::unordered_map<tag_t, int>>& read_ids() {
  static auto* ids = new std::unordered_map<tag_t, std::unordered_map<tag_t, int>>;
  return *ids;
}

}  // namespace detail

namespace {

using detail::json;
using detail::read_ids;

[[maybe_unused]] const bool kReadIdsReset = (zjhost::register_reset_hook("text form ids", [] { read_ids().clear(); }), true);

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
// Whether `s` is well-formed UTF-8 without control bytes other than tab, line feed
// and carriage return.
bool plain_text(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
      ++i;
      continue;
    }
    const std::size_t len = utf8_char(p, i, n);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// An object of the members given as key, value, key, value...: room for them all is
// made first, then each is put in. (A value made from a list of pairs drops each pair
// as it goes, and the members' map copies and drops its values when it grows; the
// JSON library takes storage to drop a value that holds others, in a destructor,
// where a refusal cannot be passed on.)
inline void put_members(json&) {}
template <class Key, class Value, class... Rest>
void put_members(json& out, Key&& key, Value&& value, Rest&&... rest) {
  out[std::forward<Key>(key)] = json(std::forward<Value>(value));
  put_members(out, std::forward<Rest>(rest)...);
}
template <class... KeysAndValues>
json object_of(KeysAndValues&&... members) {
  static_assert(sizeof...(members) % 2 == 0, "a key and a value for each member");
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(sizeof...(members) / 2);
  put_members(out, std::forward<KeysAndValues>(members)...);
  return out;
}

// Puts a member in an object. Room for it is made here when the members' map is full:
// grown by itself, the map copies its values and drops the old ones, and the JSON
// library takes storage to drop a value that holds others, where a refusal cannot be
// passed on; here the values are moved, and put back if storage is refused on the way.
void put_member(json& object, const std::string& key, json value) {
  json::object_t& members = object.get_ref<json::object_t&>();
  if (members.size() == members.capacity() && members.find(key) == members.end()) {
    json::object_t bigger;
    bigger.reserve(std::max<std::size_t>(4, 2 * members.size()));
    try {
      for (auto& m : members) bigger.emplace_back(m.first, std::move(m.second));
    } catch (...) {
      auto back = members.begin();
      for (auto& m : bigger) (back++)->second = std::move(m.second);
      throw;
    }
    members.swap(bigger);
  }
  object[key] = std::move(value);
}

// A byte string: a JSON string when it is plain text, else {"bytes": "<hex>"} with
// two lower-case hex digits per byte, so that any bytes a part holds come back.
json text(const std::string& s) {
  if (plain_text(s)) return s;
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * s.size());
  for (unsigned char c : s) {
    hex += digits[c >> 4];
    hex += digits[c & 0xf];
  }
  return object_of("bytes", hex);
}

json texts(const std::vector<std::string>& list) {
  json out = json::array();
  for (const auto& s : list) out.push_back(text(s));
  return out;
}

json code_to_json(int code) {
  const auto* info = zjhost::rm::code_info(code);
  if (info != nullptr && info->index >= 0) return "#" + std::to_string(info->index);
  return code;
}

// A value that prints on one line: a scalar, a link, or a list of those.
bool flat(const json& j) {
  if (j.is_primitive()) return true;
  if (j.is_object()) return j.size() == 1 && j.begin().value().is_primitive();
  return std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_primitive() || (e.is_object() && flat(e)); });
}

// Prints with one record (one flat list) per line, so that a diff shows the records
// that changed.
void print(const json& j, int indent, std::string& out) {
  if (flat(j)) {
    out += detail::one_line(j);
    return;
  }
  std::string pad(static_cast<std::size_t>(indent + 1), ' ');
  bool object = j.is_object();
  out += object ? "{" : "[";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    out += first ? "\n" : ",\n";
    first = false;
    out += pad;
    if (object) out += json(it.key()).dump() + ": ";
    // A real that cannot be written is named with the object it stands in.
    if (object && flat(it.value())) detail::refuse_non_finite(it.value(), j);
    print(it.value(), indent + 1, out);
  }
  if (!first) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
  out += object ? "}" : "]";
}

using detail::Dismantled;

class Writer {
 public:
  explicit Writer(tag_t part) : part_(part) {}

  std::string run() {
    json out = header();
    const Dismantled out_goes(out);
    json ents = json::array();
    const Dismantled ents_go(ents);
    for (tag_t t : entities_) ents.push_back(entity(t));
    put_member(out, "entities", std::move(ents));
    json objs = json::array();
    const Dismantled objs_go(objs);
    for (tag_t t : objects_) objs.push_back(object(t));
    put_member(out, "objects", std::move(objs));
    if (tag_t setup = zjhost::cam::current_setup(part_); setup != NULL_TAG)
      put_member(out, "cam_setup", tag_ref(setup));
    std::string text;
    print(out, 0, text);
    return text + "\n";
  }

  // The part as written, and each entity and object once more with its links given
  // as host tags, which stay the same however the ids move.
  // Of a part read from the text form, each once more as with the ids read (those the
  // text did not hold numbered after the highest there).
  detail::SnapshotData snapshot() {
    detail::SnapshotData data;
    data.part = header();
    for (tag_t t : entities_) data.entities.push_back({t, ids_.at(t), entity(t), json(), 0, json()});
    for (tag_t t : objects_) data.objects.push_back({t, ids_.at(t), object(t), json(), 0, json()});
    auto read = read_ids().find(part_);
    if (read != read_ids().end()) {
      int next = 0;
      for (const auto& [t, id] : read->second) next = std::max(next, id);
      for (auto& [t, id] : ids_) id = 0;
      for (const auto& [t, id] : read->second)
        if (auto it = ids_.find(t); it != ids_.end()) it->second = id;
      for (tag_t t : entities_)
        if (ids_[t] == 0) ids_[t] = ++next;
      for (tag_t t : objects_)
        if (ids_[t] == 0) ids_[t] = ++next;
    }
    for (auto* items : {&data.entities, &data.objects})
      for (auto& item : *items) {
        item.read_id = ids_.at(item.tag);
        if (read != read_ids().end()) item.read_shown = items == &data.entities ? entity(item.tag) : object(item.tag);
      }
    for (auto& [t, id] : ids_) id = static_cast<int>(t);
    for (auto& item : data.entities) item.same = entity(item.tag);
    for (auto& item : data.objects) item.same = object(item.tag);
    return data;
  }

 private:
  // The part's own members, and the ids of its entities and objects.
  json header() {
    Orv::PART_part* p = zjhost::find_part(part_);
    if (p == nullptr) throw Error("no part with tag " + std::to_string(part_));
    // (Each value the writer fills is made an object first: one the library would
    // make on its first member is left half made when storage is refused.)
    json out = json::object();
    const Dismantled out_goes_on_error(out, true);
    int version = zjhost::part_version(part_);
    put_member(out, "version", version);
    if (revins != version) put_member(out, "revins", revins);
    put_member(out, "file_name", text(p->file_name_));
    put_member(out, "units", p->units_);
    put_member(out, "partially_loaded", p->partially_loaded_);
    put_member(out, "save_history", texts(p->history_));
    if (p->application_type_ != 0) put_member(out, "application_type", p->application_type_);
    if (p->scenario_) put_member(out, "scenario", true);
    if (unsigned word = zjhost::fem::legacy_data(part_)) put_member(out, "fem_legacy_data", word);
    if (zjhost::fem::gfem_data(part_)) put_member(out, "gfem_data", true);
    if (const auto& settings = zjhost::annot::settings(part_); !settings.empty()) {
      json s = json::object();
      for (const auto& [name, value] : settings) s[name] = value;
      put_member(out, "annotation_settings", std::move(s));
    }
    if (const auto defs = zjhost::annot::attribute_definitions(part_); !defs.empty()) {
      json d = json::array();
      for (const auto& [cls, title] : defs) d.push_back(json::array({text(cls), text(title)}));
      put_member(out, "attribute_definitions", std::move(d));
    }

    entities_ = zjhost::rm::entities_of_part(p->rm_part_);
    objects_ = part_objects();
    int next = 1;
    for (tag_t t : entities_) ids_[t] = next++;
    for (tag_t t : objects_) ids_[t] = next++;
    find_body_faces();
    saved_members(zjhost::saved::Scope::part, part_, out);
    return out;
  }

  // The links and texts of the members families keep beside the part, as this
  // writer writes its own.
  class Codec final : public zjhost::saved::Codec {
   public:
    explicit Codec(const Writer& w) : w_(w) {}
    json link(tag_t t) const override { return w_.tag_ref(t); }
    tag_t tag(const json&) const override { throw zjhost::saved::BadValue("the writer reads no links"); }
    json text(const std::string& s) const override { return Writer::text_of(s); }
    std::string text(const json&) const override { throw zjhost::saved::BadValue("the writer reads no texts"); }

   private:
    const Writer& w_;
  };

  // Each member a family keeps beside the part for `t` that holds something, by name.
  void saved_members(zjhost::saved::Scope scope, tag_t t, json& out) const {
    const Codec codec(*this);
    for (const zjhost::saved::Member& m : zjhost::saved::members(scope))
      if (json v = m.write(t, codec); !v.is_null()) out[m.name] = std::move(v);
  }
  static json text_of(const std::string& s) { return text(s); }

  // The faces of the kernel bodies of the part's solids: by kernel face, its solid and
  // its place in the body (from 1). A solid face standing for one of them names it
  // (body_face) and the surface is written once, in the body.
  void find_body_faces() {
    body_faces_.clear();
    for (tag_t t : entities_) {
      if (zjhost::rm::find_entity(t)->type() != 70) continue;
      const int body = zjhost::kernel::attached_body(t);
      if (body == 0) continue;
      int at = 0;
      for (int face : zjhost::kernel::body_faces(body)) body_faces_.emplace(face, std::make_pair(t, ++at));
    }
  }

  // Objects that belong to the part's data: everything the object manager holds
  // that is not an entity, a part, a record-manager or occurrence part, or a root
  // object a plug-in registered for itself.
  std::vector<tag_t> part_objects() const {
    std::vector<tag_t> roots = zjhost::root_objects();
    std::vector<tag_t> out;
    for (tag_t t : zjhost::all_object_tags()) {
      if (zjhost::rm::find_entity(t) != nullptr || zjhost::find_part(t) != nullptr || zjhost::rm::is_rm_part(t))
        continue;
      Orv::OM::Object* o = zjhost::object_of_tag(t);
      if (o == nullptr) continue;
      std::string cls = zjhost::class_name(o->GetClassId());
      if (cls == "Orv::OCC_part" || cls == "Orv::RM_part" || cls == "Orv::PART_part") continue;
      // Complex records are written with their record, those of a family's own class (a
      // parts-list record) too: written once more as an object, a record's complex record
      // would come back as a second object. Record areas are views of records.
      const auto* complex = dynamic_cast<const Orv::RM_complex_record*>(o);
      if ((complex != nullptr && (complex->entity_ != NULL_TAG || cls == "Orv::RM_complex_record")) ||
          zjhost::rm::is_record_area(t))
        continue;
      const auto* info = zjhost::class_info(o->GetClassId());
      bool root = std::find(roots.begin(), roots.end(), t) != roots.end();
      if (root && info != nullptr && info->from_registrant) continue;
      out.push_back(t);
    }
    return out;
  }

  json tag_ref(tag_t t) const {
    if (t == NULL_TAG) return object_of("tag", 0);
    auto it = ids_.find(t);
    if (it == ids_.end()) return object_of("tag", nullptr);  // outside this part
    return object_of("tag", it->second);
  }

  json links(const std::vector<tag_t>& list) const {
    json out = json::array();
    for (tag_t t : list) out.push_back(tag_ref(t));
    return out;
  }

  json element(const zjhost::rm::Element& e) const {
    using zjhost::rm::Kind;
    switch (e.kind()) {
      case Kind::Int: return e.as_int();
      case Kind::Real: return e.as_real();
      case Kind::Tag: return tag_ref(e.as_tag());
      case Kind::Chars: return text(e.as_chars());
      case Kind::None: break;
    }
    return nullptr;
  }

  // What the V16 annotation model keeps of an entity beside its records (null when
  // nothing).
  static json annotation_state(tag_t t) {
    const zjhost::annot::V16EntityState a = zjhost::annot::v16_entity_state(t);
    if (a.empty()) return nullptr;
    json j = json::object();
    if (a.converted_v16) put_member(j, "converted_v16", true);
    if (a.datum_identifier) put_member(j, "datum_identifier", true);
    if (a.retained) put_member(j, "retained", true);
    if (a.text_above_leader != 0) put_member(j, "text_above_leader", a.text_above_leader);
    if (!a.own.empty()) {
      json own = json::object();
      for (const auto& [setter, value] : a.own) own[setter] = value;
      put_member(j, "own", std::move(own));
    }
    if (!a.user_attributes.empty()) {
      json users = json::array();
      for (const auto& [cls, title] : a.user_attributes) users.push_back(json::array({text(cls), text(title)}));
      put_member(j, "user_attributes", std::move(users));
    }
    return j;
  }

  json entity(tag_t t) const {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    json j = json::object();
    const Dismantled j_goes_on_error(j, true);
    put_member(j, "id", ids_.at(t));
    put_member(j, "type", e->type());
    put_member(j, "subtype", e->subtype());
    put_member(j, "state", e->state());
    if (e->sleeping()) put_member(j, "sleeping", true);
    if (json a = annotation_state(t); !a.is_null()) put_member(j, "annotation", std::move(a));
    std::string name = Orv::OM::UserObjectName::Get(t);
    if (!name.empty()) put_member(j, "name", text(name));
    // Entities that are objects of a class of their own (simulation objects) carry
    // the class and their attributes.
    if (const Orv::OM::Object* o = zjhost::object_of_tag(t); o != nullptr && o->GetClassId() != Orv::RM_entityClassId) {
      put_member(j, "class", zjhost::class_name(o->GetClassId()));
      json atts = attributes(t);
      if (!atts.empty()) put_member(j, "attributes", std::move(atts));
    }
    if (const auto* p = dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t))) {
      json c = cam_object(*p);
      if (!c.empty()) put_member(j, "cam", std::move(c));
    }
    if (e->display_) put_member(j, "display", e->display());
    if (t == zjhost::part_attribute_entity(part_)) put_member(j, "part_attributes", true);
    // Entity attributes by title (ES_add_attribute) and the members of a group.
    std::vector<zjhost::rm::EsAttribute> es = zjhost::rm::attributes_of(t);
    if (!es.empty()) {
      json list = json::array();
      for (const zjhost::rm::EsAttribute& a : es) {
        json v = a.type == ES_ATT_INTEGER ? json(a.int_value) : a.type == ES_ATT_REAL ? json(a.real_value) : text(a.text);
        list.push_back(object_of("title", text(a.title), "value", std::move(v)));
      }
      put_member(j, "entity_attributes", std::move(list));
    }
    if (e->type() == RM_TYPE_GROUP) {
      if (json members = links(zjhost::modeling::group_members(t)); !members.empty())
        put_member(j, "members", std::move(members));
    }
    // Assignments of shading materials and textures, in link order.
    for (const bool material : {true, false}) {
      json list = json::array();
      for (tag_t m : material ? zjhost::views::material_links(t) : zjhost::views::texture_links(t))
        list.push_back(tag_ref(m));
      if (!list.empty()) j[material ? "material_links" : "texture_links"] = std::move(list);
    }
    json blocks = parameter_blocks(t);
    if (!blocks.empty()) put_member(j, "blocks", std::move(blocks));
    if (json a = app_data(t); !a.empty()) put_member(j, "app_data", std::move(a));
    // The conversion attribute numbers (CAM_add_attr) and the CAM status word (umi178).
    if (std::vector<int> n = zjhost::cam::conversion_attributes(t); !n.empty()) put_member(j, "cam_attributes", n);
    if (unsigned w = zjhost::cam::status_word(t); w != 0) put_member(j, "cam_status", w);
    if (json g = old_geometry(t); !g.empty()) put_member(j, "old_geometry", std::move(g));
    if (json k = kernel_body(t); !k.is_null()) put_member(j, "kernel", std::move(k));
    if (json f = kernel_face(t); !f.is_null()) put_member(j, "kernel_face", std::move(f));
    if (json f = body_face(t); !f.is_null()) put_member(j, "body_face", std::move(f));
    saved_members(zjhost::saved::Scope::item, t, j);
    json codes = json::array();
    for (const auto& cr : e->codes()) {
      if (cr.records.empty()) continue;
      json c = json::object();
      put_member(c, "code", code_to_json(cr.code));
      json recs = json::array();
      for (const auto& r : cr.records) {
        json rec = json::object();
        json els = json::array();
        for (const auto& el : r.elements) els.push_back(element(el));
        if (r.partner != 0 || r.complex != NULL_TAG) {
          if (r.partner != 0) put_member(rec, "partner", code_to_json(r.partner));
          if (r.complex != NULL_TAG) put_member(rec, "complex", complex(r.complex));
          put_member(rec, "elements", std::move(els));
          recs.push_back(std::move(rec));
        } else {
          recs.push_back(std::move(els));
        }
      }
      put_member(c, "records", std::move(recs));
      codes.push_back(std::move(c));
    }
    put_member(j, "records", std::move(codes));
    return j;
  }

  // A CAM object: its own values by index (kind, unit kind of lengths), its place in
  // the setup tree, supplier, status and operation data, and its dialog item list as
  // read from its records (shown, not read back: the records carry it).
  // Whether the records of the dialog item list can be read as a list: codes that are
  // integers (an empty record an open one), each text record a text in its element 1.
  static bool dialog_list_whole(const zjhost::rm::Entity& e) {
    using zjhost::rm::Kind;
    if (const zjhost::rm::CodeRecords* codes = e.find(zjhost::rm::rtc(zjhost::cam::kItemCodesIndex)))
      for (const zjhost::rm::Record& r : codes->records)
        for (const zjhost::rm::Element& el : r.elements)
          if (el.kind() != Kind::Int && el.kind() != Kind::None) return false;
    if (const zjhost::rm::CodeRecords* texts = e.find(zjhost::rm::rtc(zjhost::cam::kItemTextsIndex)))
      for (const zjhost::rm::Record& r : texts->records)
        if (r.elements.empty() || (r.elements[0].kind() != Kind::Chars && r.elements[0].kind() != Kind::None))
          return false;
    return true;
  }

  json cam_object(const Orv::PARAM& p) const {
    json c = json::object();
    json values = json::array();
    for (const auto& [index, v] : p.values_) {
      json e = json::object();
      put_member(e, "index", index);
      put_member(e, "kind", zjhost::cam::kind_name(v.kind));
      switch (v.kind) {
        case Orv::ParamKind::Text: e["value"] = text(v.text); break;
        case Orv::ParamKind::Int: case Orv::ParamKind::Logical: case Orv::ParamKind::IntList: e["value"] = v.ints; break;
        case Orv::ParamKind::Tag: case Orv::ParamKind::Object: case Orv::ParamKind::TagList: {
          json tags = json::array();
          for (tag_t t : v.tags) tags.push_back(tag_ref(t));
          put_member(e, "value", std::move(tags));
          break;
        }
        default: e["value"] = v.reals;
      }
      if (v.kind == Orv::ParamKind::Length || v.kind == Orv::ParamKind::LengthList) put_member(e, "unit", v.unit);
      values.push_back(std::move(e));
    }
    if (!values.empty()) put_member(c, "values", std::move(values));
    if (p.parent_ != NULL_TAG) put_member(c, "parent", tag_ref(p.parent_));
    if (!p.groups_.empty()) {
      json groups = json::array();
      for (const auto& [kind, g] : p.groups_) groups.push_back(json::array({kind, tag_ref(g)}));
      put_member(c, "groups", std::move(groups));
    }
    if (!p.members_.empty()) put_member(c, "members", links(p.members_));
    if (p.supplier_ != NULL_TAG) put_member(c, "supplier", tag_ref(p.supplier_));
    if (p.status_ != 0) put_member(c, "status", p.status_);
    if (p.type_code_ != 0) put_member(c, "type_code", p.type_code_);
    if (p.tool_ != NULL_TAG) put_member(c, "tool", tag_ref(p.tool_));
    if (p.path_ != NULL_TAG) put_member(c, "path", tag_ref(p.path_));
    if (p.accept_ >= 0) put_member(c, "accept", p.accept_ != 0);
    // The dialog item list is read from an entity's records, and only from records
    // that hold it whole: the writer asks the host for nothing it would refuse.
    const zjhost::rm::Entity* holder = zjhost::rm::find_entity(p.GetTag());
    if (holder == nullptr || !dialog_list_whole(*holder)) return c;
    int count = 0;
    CAM_item_id_s* items = nullptr;
    try {
      OPER_read_dialog_custom_data(p.GetTag(), &count, &items);
    } catch (const Orv::Error::Exception& e) {
      // Records that hold no readable list show as none; no storage for the list is
      // a failure of the writing, never a list shown as none.
      if (e.askCode() == SM_ERROR_NO_MEMORY) throw;
      count = 0;
      items = nullptr;
    }
    if (count > 0) {
      json list = json::array();
      for (int i = 0; i < count; ++i) list.push_back(json::array({items[i].code, text(items[i].text)}));
      put_member(c, "items", std::move(list));
    }
    SM_free(items);
    return c;
  }

  // The entity's images of the CAM parameter, post and tool blocks: per block its runs
  // of non-zero bytes as [offset, "<hex>"] (zero gaps shorter than 8 bytes stay inside
  // a run).
  static json parameter_blocks(tag_t t) {
    static const char kHex[] = "0123456789abcdef";
    json blocks = json::object();
    for (const std::string& name : zjhost::cam::entity_block_names(t)) {
      const zjhost::GlobalBlock& b = *zjhost::cam::entity_block(t, name);
      json runs = json::array();
      std::size_t i = 0, n = b.size();
      while (i < n) {
        if (b.data()[i] == 0) {
          ++i;
          continue;
        }
        std::size_t end = i, last = i;
        while (end < n && end - last < 8) {
          if (b.data()[end] != 0) last = end;
          ++end;
        }
        std::string hex;
        for (std::size_t k = i; k <= last; ++k) {
          hex += kHex[b.data()[k] >> 4];
          hex += kHex[b.data()[k] & 15];
        }
        runs.push_back(json::array({i, hex}));
        i = last + 1;
      }
      if (!runs.empty()) put_member(blocks, name, std::move(runs));
    }
    return blocks;
  }

  // The CAM application data of an item: [kind, values] in the order written, the
  // values that are tags as links.
  json app_data(tag_t t) const {
    json list = json::array();
    for (const zjhost::cam::AppDatum& d : zjhost::cam::app_data(t)) {
      json values = json::array();
      for (std::size_t i = 0; i < d.values.size(); ++i)
        values.push_back(zjhost::cam::app_value_is_tag(d.kind, i) ? tag_ref(static_cast<tag_t>(d.values[i]))
                                                                  : json(d.values[i]));
      list.push_back(json::array({text(d.kind), std::move(values)}));
    }
    return list;
  }

  // The old geometry a V9 entity carries: its old entity data (members that differ
  // from their defaults), its analytic surface data, its conic and its evaluator data
  // (unless they are only an arc's centre and radius of its old entity data).
  json old_geometry(tag_t t) const {
    json g = json::object();
    const zjhost::geo::OldEntity* o = zjhost::geo::find_old_entity(t);
    if (o != nullptr) {
      const zjhost::geo::OldEntity d;
      json e = json::object();
      auto put = [&e](const char* key, const double* v, const double* dv, std::size_t n) {
        if (!std::equal(v, v + n, dv)) put_member(e, key, std::vector<double>(v, v + n));
      };
      put("box", o->box, d.box, 4);
      put("arc", o->arc, d.arc, 4);
      put("limits", o->limits, d.limits, 2);
      put("periods", o->periods, d.periods, 2);
      put("stored_box", o->stored_box, d.stored_box, 4);
      put("range", o->range, d.range, 2);
      put("vector", o->vector, d.vector, 3);
      if (o->periodic[0] != 0 || o->periodic[1] != 0)
        put_member(e, "periodic", std::vector<int>(o->periodic, o->periodic + 2));
      if (o->untrimmed != d.untrimmed) put_member(e, "untrimmed", o->untrimmed);
      if (o->sense != d.sense) put_member(e, "sense", o->sense);
      if (o->offset != d.offset) put_member(e, "offset", o->offset);
      if (!o->defining.empty()) put_member(e, "defining", links(o->defining));
      if (o->next != NULL_TAG) put_member(e, "next", tag_ref(o->next));
      if (o->curve != NULL_TAG) put_member(e, "curve", tag_ref(o->curve));
      if (o->second_curve != NULL_TAG) put_member(e, "second_curve", tag_ref(o->second_curve));
      if (!o->u_curves.empty()) put_member(e, "u_curves", links(o->u_curves));
      if (!o->v_curves.empty()) put_member(e, "v_curves", links(o->v_curves));
      if (!o->loops.empty()) {
        json loops = json::array();
        for (const auto& [kind, first] : o->loops) loops.push_back(json::array({kind, tag_ref(first)}));
        put_member(e, "loops", std::move(loops));
      }
      put_member(g, "entity", std::move(e));
    }
    if (const zjhost::geo::AnalyticSurface* a = zjhost::geo::find_analytic_surface(t)) {
      g["analytic"] =
          object_of("orientation", a->orientation, "value", a->value, "axis", std::vector<double>(a->axis, a->axis + 3),
                    "point", std::vector<double>(a->point, a->point + 3), "angle", a->angle, "matrix",
                    std::vector<double>(a->matrix, a->matrix + 9));
    }
    if (const zjhost::evc::Conic* c = zjhost::evc::conic(t)) {
      g["conic"] = object_of("kind", c->kind, "closed", c->closed, "start", c->start, "end", c->end, "centre",
                             std::vector<double>(c->centre, c->centre + 3), "x", std::vector<double>(c->x, c->x + 3),
                             "y", std::vector<double>(c->y, c->y + 3), "along", c->along, "across", c->across);
    }
    if (const zjhost::evc::OldCurve* c = zjhost::geo::find_old_curve(t)) {
      json curve = old_curve(*c);
      if (!curve.empty()) put_member(g, "old_curve", std::move(curve));
    }
    if (const std::vector<zjhost::ev::OldSurfaceLevel> levels = zjhost::ev::old_surface_levels(t); !levels.empty())
      put_member(g, "old_surface", old_surface(levels));
    if (const std::vector<double>* v = zjhost::ev::find_old_data(t)) {
      const bool implied = o != nullptr && v->size() == 4 && std::equal(v->begin(), v->end(), o->arc);
      if (!implied) put_member(g, "data", *v);
    }
    return g;
  }

  // The old curve data of a boundary curve: the members that differ from their defaults
  // (a type-8 curve's defining points are its records, written with them).
  static json old_curve(const zjhost::evc::OldCurve& c) {
    const zjhost::evc::OldCurve d;
    json j = json::object();
    auto put = [&j](const char* key, const double* v, const double* dv, std::size_t n) {
      if (!std::equal(v, v + n, dv)) put_member(j, key, std::vector<double>(v, v + n));
    };
    put("p0", c.p0, d.p0, 3);
    put("p1", c.p1, d.p1, 3);
    put("centre", c.centre, d.centre, 3);
    put("x", c.x, d.x, 3);
    put("y", c.y, d.y, 3);
    if (c.a != d.a) put_member(j, "a", c.a);
    if (c.b != d.b) put_member(j, "b", c.b);
    put("range", c.range, d.range, 2);
    if (c.order != 0) put_member(j, "order", c.order);
    if (!c.knots.empty()) put_member(j, "knots", c.knots);
    if (!c.poles.empty()) put_member(j, "poles", c.poles);
    return j;
  }

  // An old face's evaluator record, level by level: kind, box, closed flags, rebuild
  // word (when set) and its curves by slot, each with what its kind holds.
  static json old_surface(const std::vector<zjhost::ev::OldSurfaceLevel>& levels) {
    json out = json::array();
    for (const zjhost::ev::OldSurfaceLevel& l : levels) {
      json level = object_of("kind", l.kind, "box", std::vector<double>(l.box, l.box + 4), "closed",
                             std::vector<int>(l.closed, l.closed + 2));
      if (l.rebuild != 0) put_member(level, "rebuild", l.rebuild);
      json curves = json::array();
      for (const auto& [slot, c] : l.curves) {
        json curve = object_of("kind", c.kind);
        if (c.kind == 2) put_member(curve, "point", std::vector<double>(c.point, c.point + 3));
        if (c.start != 0.0) put_member(curve, "start", c.start);
        if (c.scale != 1.0) put_member(curve, "scale", c.scale);
        if (c.polynomial != 0) put_member(curve, "polynomial", c.polynomial);
        // B-curve data as the reader takes them (a test's malformed data are not written).
        if (c.has_bcurve && c.order > 0 && !c.poles.empty() &&
            c.knots.size() == c.poles.size() / 4 + static_cast<std::size_t>(c.order)) {
          put_member(curve, "order", c.order);
          if (c.extend != 0) put_member(curve, "extend", c.extend);
          put_member(curve, "knots", c.knots);
          put_member(curve, "poles", c.poles);
        }
        if (c.has_spline && !c.elements.empty()) put_member(curve, "elements", c.elements);
        curves.push_back(json::array({slot, std::move(curve)}));
      }
      put_member(level, "curves", std::move(curves));
      out.push_back(std::move(level));
    }
    return out;
  }

  // A kernel surface: its class, placement, the radius and half angle of the classes
  // that have them, parameter ranges and bound kinds, reversal; an extruded surface
  // (its y the direction) and a surface of revolution also their profile curve.
  static json kernel_surface(int tag, const zjhost::kernel::SurfaceShape& s) {
    json surface = json::object();
    put_member(surface, "class", s.class_token);
    put_member(surface, "origin", std::vector<double>(s.origin, s.origin + 3));
    put_member(surface, "x", std::vector<double>(s.x, s.x + 3));
    put_member(surface, "y", std::vector<double>(s.y, s.y + 3));
    if (s.class_token >= KI_CLASS_CYLINDER && s.class_token <= KI_CLASS_SPHERE) put_member(surface, "radius", s.radius);
    if (s.class_token == KI_CLASS_CONE) put_member(surface, "half_angle", s.half_angle);
    put_member(surface, "range", std::vector<double>(s.range, s.range + 4));
    put_member(surface, "bounds", std::vector<int>(s.bounds, s.bounds + 4));
    if (s.reversed != 0) put_member(surface, "reversed", true);
    if (s.class_token == KI_CLASS_EXTRUDED || s.class_token == KI_CLASS_REVOLVED) {
      if (const zjhost::kernel::CurveShape* c = zjhost::kernel::curve_shape(zjhost::kernel::profile_of(tag)))
        surface["profile"] = object_of("class", c->class_token, "point", std::vector<double>(c->point, c->point + 3),
                                       "axis", std::vector<double>(c->axis, c->axis + 3), "x",
                                       std::vector<double>(c->x, c->x + 3), "major", c->major, "minor", c->minor);
    }
    return surface;
  }

  // A kernel face: its surface (null when it has none) and its parameter box.
  static json kernel_face_data(int face) {
    const int tag = zjhost::kernel::face_surface_of(face);
    const zjhost::kernel::SurfaceShape* s = zjhost::kernel::surface(tag);
    json f = json::object();
    put_member(f, "surface", s != nullptr ? kernel_surface(tag, *s) : json(nullptr));
    put_member(f, "box", zjhost::kernel::face_box_of(face));
    return f;
  }

  // The kernel body a solid carries: per face its surface and parameter box. Null when
  // the entity carries none.
  static json kernel_body(tag_t t) {
    const int body = zjhost::kernel::attached_body(t);
    if (body == 0) return nullptr;
    json faces = json::array();
    for (int face : zjhost::kernel::body_faces(body)) faces.push_back(kernel_face_data(face));
    return object_of("faces", std::move(faces));
  }

  // The kernel face a solid face stands for by itself (a face of no body of a host
  // solid): its surface and parameter box as in a body. Null when it stands for none,
  // or for a face of a solid's body (body_face).
  json kernel_face(tag_t t) const {
    if (zjhost::rm::find_entity(t)->type() != 70 || zjhost::kernel::attached_body(t) != 0) return nullptr;
    const int face = zjhost::kernel::kernel_face_of(t);
    if (face == 0 || body_faces_.count(face) != 0) return nullptr;
    json f = kernel_face_data(face);
    return f["surface"].is_null() ? json(nullptr) : f;
  }

  // The face of a solid's kernel body that a solid face stands for: the solid and the
  // face's place in its body. Null when it stands for none.
  json body_face(tag_t t) const {
    if (zjhost::rm::find_entity(t)->type() != 70 || zjhost::kernel::attached_body(t) != 0) return nullptr;
    auto it = body_faces_.find(zjhost::kernel::kernel_face_of(t));
    if (it == body_faces_.end()) return nullptr;
    return object_of("solid", tag_ref(it->second.first), "face", it->second.second);
  }

  // A complex record: its class number, shared member, link and attributes.
  json complex(tag_t t) const {
    auto* c = dynamic_cast<Orv::RM_complex_record*>(zjhost::object_of_tag(t));
    if (c == nullptr) return nullptr;
    json j = json::object();
    put_member(j, "class", c->complexClass);
    put_member(j, "value", c->value);
    if (c->link != nullptr) put_member(j, "link", tag_ref(zjhost::tag_of_pointer(c->link)));
    json atts = attributes(t);
    if (!atts.empty()) put_member(j, "attributes", std::move(atts));
    return j;
  }

  json attributes(tag_t t) const {
    json atts = json::object();
    for (const auto& [info, value] : zjhost::object_attributes(t))
      put_member(atts, info->cls + "::" + info->member, attribute_value(value));
    return atts;
  }

  json attribute_value(const Orv::OM::AttributeValue& v) const {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* t = std::get_if<tag_t>(&v)) return tag_ref(*t);
    if (auto* p = std::get_if<void*>(&v)) {
      json ref = tag_ref(zjhost::tag_of_pointer(*p));
      const Dismantled ref_goes(ref);
      return object_of("pointer", std::move(ref["tag"]));
    }
    if (auto* is = std::get_if<std::vector<int>>(&v)) return object_of("ints", *is);
    if (auto* ds = std::get_if<std::vector<double>>(&v)) return object_of("reals", *ds);
    if (auto* ts = std::get_if<std::vector<tag_t>>(&v)) {
      json a = json::array();
      for (tag_t t : *ts) a.push_back(tag_ref(t)["tag"]);
      return object_of("tags", a);
    }
    return text(std::get<std::string>(v));
  }

  json object(tag_t t) const {
    Orv::OM::Object* o = zjhost::object_of_tag(t);
    json j = json::object();
    const Dismantled j_goes_on_error(j, true);
    put_member(j, "id", ids_.at(t));
    put_member(j, "class", zjhost::class_name(o->GetClassId()));
    if (o->stub_) put_member(j, "stub", text(o->stub_file_));
    std::string name = Orv::OM::UserObjectName::Get(t);
    if (!name.empty()) put_member(j, "name", text(name));
    put_member(j, "attributes", attributes(t));
    // A CAM object that is no entity (a non-cutting-move set, a clearance geometry).
    if (const auto* p = dynamic_cast<const Orv::PARAM*>(o)) {
      json c = cam_object(*p);
      if (!c.empty()) put_member(j, "cam", std::move(c));
    }
    // A knowledge instance: its name chain, its class and its rules' formulas in order.
    if (const zjhost::kbl::Instance* k = zjhost::kbl::instance_of(t)) {
      json knowledge = json::object();
      put_member(knowledge, "chain", text(k->name));
      put_member(knowledge, "class", text(k->class_name));
      json rules = json::array();
      for (const auto& [rule, formula] : k->formulas) rules.push_back(json::array({text(rule), text(formula)}));
      if (!rules.empty()) put_member(knowledge, "rules", std::move(rules));
      put_member(j, "knowledge", std::move(knowledge));
    }
    // The part's concept-model part with its feature records in order.
    if (const auto* cm = dynamic_cast<const Orv::CM_part*>(o)) {
      if (CM_find_cm_part(part_) == t) put_member(j, "of_part", true);
      json frecs = json::array();
      for (tag_t f : cm->features_)
        if (ids_.count(f) != 0) frecs.push_back(ids_.at(f));
      if (!frecs.empty()) put_member(j, "feature_records", std::move(frecs));
    }
    // A table record's typed fields: [1, real], [2], [3, integer], [4, text], [5, link].
    if (const auto* r = dynamic_cast<const Orv::TBL_record*>(o)) {
      json fields = json::array();
      for (const TBL_field_s& f : r->fields) {
        json field = json::array({f.type});
        if (f.type == 1) field.push_back(f.d);
        if (f.type == 3) field.push_back(f.i);
        if (f.type == 4) field.push_back(text(f.s == nullptr ? "" : f.s));
        if (f.type == 5) field.push_back(tag_ref(f.t));
        fields.push_back(std::move(field));
      }
      put_member(j, "fields", std::move(fields));
    }
    saved_members(zjhost::saved::Scope::item, t, j);
    return j;
  }

  tag_t part_;
  std::vector<tag_t> entities_, objects_;
  std::unordered_map<tag_t, int> ids_;
  std::map<int, std::pair<tag_t, int>> body_faces_;  // find_body_faces
};

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace

std::string write(tag_t part) { return Writer(part).run(); }

Snapshot snapshot(tag_t part) {
  Snapshot s;
  s.data = std::make_shared<const detail::SnapshotData>(Writer(part).snapshot());
  return s;
}

std::string diff(const std::string& before, const std::string& after) {
  // Longest common subsequence over lines; parts are small enough for the
  // quadratic table, and large ones fall back to a line-by-line comparison.
  std::vector<std::string> a = split_lines(before), b = split_lines(after);
  std::ostringstream out;
  const std::size_t n = a.size(), m = b.size();
  if (n * m > 4'000'000) {
    std::size_t k = std::max(n, m);
    for (std::size_t i = 0; i < k; ++i) {
      const std::string* x = i < n ? &a[i] : nullptr;
      const std::string* y = i < m ? &b[i] : nullptr;
      if (x != nullptr && y != nullptr && *x == *y) continue;
      if (x != nullptr) out << "-" << *x << "\n";
      if (y != nullptr) out << "+" << *y << "\n";
    }
    return out.str();
  }
  std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      out << "-" << a[i++] << "\n";
    } else {
      out << "+" << b[j++] << "\n";
    }
  }
  return out.str();
}

}  // namespace zjhost::text_form

namespace {
// PART_load reads a part file in its text form.
const bool kPartReaderHook = (zjhost::set_part_reader_hook([](const std::string& text, std::string* error,
                                                               std::string* detail) -> tag_t {
                                try {
                                  return zjhost::text_form::read(text);
                                } catch (const zjhost::text_form::Error& e) {
                                  *error = e.what();
                                  *detail = e.detail();
                                  return NULL_TAG;
                                }
                              }),
                              true);
}  // namespace
