// Reader and writer of the JSON text form of a part.
#include "zjhost/text_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kernel/old_geometry_internal.h"
#include "om/om_tags.h"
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
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace zjhost::text_form {

namespace detail {

std::string one_line(const json& j) {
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

namespace {

using detail::json;

// "<text>" with its control bytes escaped, for a message.
std::string quoted(const std::string& text) { return "\"" + printable(text) + "\""; }

// The ids the entities and objects of parts read from the text form had there, by
// part and host tag.
std::unordered_map<tag_t, std::unordered_map<tag_t, int>>& read_ids() {
  static auto* ids = new std::unordered_map<tag_t, std::unordered_map<tag_t, int>>;
  return *ids;
}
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
  return json{{"bytes", hex}};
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
    print(it.value(), indent + 1, out);
  }
  if (!first) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
  out += object ? "}" : "]";
}

class Writer {
 public:
  explicit Writer(tag_t part) : part_(part) {}

  std::string run() {
    json out = header();
    json ents = json::array();
    for (tag_t t : entities_) ents.push_back(entity(t));
    out["entities"] = std::move(ents);
    json objs = json::array();
    for (tag_t t : objects_) objs.push_back(object(t));
    out["objects"] = std::move(objs);
    if (tag_t setup = zjhost::cam::current_setup(part_); setup != NULL_TAG) out["cam_setup"] = tag_ref(setup);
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
    json out;
    int version = zjhost::part_version(part_);
    out["version"] = version;
    if (revins != version) out["revins"] = revins;
    out["file_name"] = text(p->file_name_);
    out["units"] = p->units_;
    out["partially_loaded"] = p->partially_loaded_;
    out["save_history"] = texts(p->history_);
    if (p->application_type_ != 0) out["application_type"] = p->application_type_;
    if (p->scenario_) out["scenario"] = true;
    if (unsigned word = zjhost::fem::legacy_data(part_)) out["fem_legacy_data"] = word;
    if (zjhost::fem::gfem_data(part_)) out["gfem_data"] = true;
    if (const auto& settings = zjhost::annot::settings(part_); !settings.empty()) {
      json s = json::object();
      for (const auto& [name, value] : settings) s[name] = value;
      out["annotation_settings"] = std::move(s);
    }
    if (const auto defs = zjhost::annot::attribute_definitions(part_); !defs.empty()) {
      json d = json::array();
      for (const auto& [cls, title] : defs) d.push_back(json::array({text(cls), text(title)}));
      out["attribute_definitions"] = std::move(d);
    }

    entities_ = zjhost::rm::entities_of_part(p->rm_part_);
    objects_ = part_objects();
    int next = 1;
    for (tag_t t : entities_) ids_[t] = next++;
    for (tag_t t : objects_) ids_[t] = next++;
    find_body_faces();
    return out;
  }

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
      // Complex records are written with their record; record areas are views of records.
      if (cls == "Orv::RM_complex_record" || zjhost::rm::is_record_area(t)) continue;
      const auto* info = zjhost::class_info(o->GetClassId());
      bool root = std::find(roots.begin(), roots.end(), t) != roots.end();
      if (root && info != nullptr && info->from_registrant) continue;
      out.push_back(t);
    }
    return out;
  }

  json tag_ref(tag_t t) const {
    if (t == NULL_TAG) return json{{"tag", 0}};
    auto it = ids_.find(t);
    if (it == ids_.end()) return json{{"tag", nullptr}};  // outside this part
    return json{{"tag", it->second}};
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
    if (a.converted_v16) j["converted_v16"] = true;
    if (a.datum_identifier) j["datum_identifier"] = true;
    if (a.retained) j["retained"] = true;
    if (a.text_above_leader != 0) j["text_above_leader"] = a.text_above_leader;
    if (!a.own.empty()) {
      json own = json::object();
      for (const auto& [setter, value] : a.own) own[setter] = value;
      j["own"] = std::move(own);
    }
    if (!a.user_attributes.empty()) {
      json users = json::array();
      for (const auto& [cls, title] : a.user_attributes) users.push_back(json::array({text(cls), text(title)}));
      j["user_attributes"] = std::move(users);
    }
    return j;
  }

  json entity(tag_t t) const {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(t);
    json j;
    j["id"] = ids_.at(t);
    j["type"] = e->type();
    j["subtype"] = e->subtype();
    j["state"] = e->state();
    if (e->sleeping()) j["sleeping"] = true;
    if (json a = annotation_state(t); !a.is_null()) j["annotation"] = std::move(a);
    std::string name = Orv::OM::UserObjectName::Get(t);
    if (!name.empty()) j["name"] = text(name);
    // Entities that are objects of a class of their own (simulation objects) carry
    // the class and their attributes.
    if (const Orv::OM::Object* o = zjhost::object_of_tag(t); o != nullptr && o->GetClassId() != Orv::RM_entityClassId) {
      j["class"] = zjhost::class_name(o->GetClassId());
      json atts = attributes(t);
      if (!atts.empty()) j["attributes"] = std::move(atts);
    }
    if (const auto* p = dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t))) {
      json c = cam_object(*p);
      if (!c.empty()) j["cam"] = std::move(c);
    }
    if (e->display_) j["display"] = e->display();
    if (t == zjhost::part_attribute_entity(part_)) j["part_attributes"] = true;
    // Entity attributes by title (ES_add_attribute) and the members of a group.
    std::vector<zjhost::rm::EsAttribute> es = zjhost::rm::attributes_of(t);
    if (!es.empty()) {
      json list = json::array();
      for (const zjhost::rm::EsAttribute& a : es) {
        json v = a.type == ES_ATT_INTEGER ? json(a.int_value) : a.type == ES_ATT_REAL ? json(a.real_value) : text(a.text);
        list.push_back(json{{"title", text(a.title)}, {"value", std::move(v)}});
      }
      j["entity_attributes"] = std::move(list);
    }
    if (e->type() == RM_TYPE_GROUP) {
      json members = json::array();
      for (tag_t m : zjhost::modeling::group_members(t)) members.push_back(tag_ref(m));
      if (!members.empty()) j["members"] = std::move(members);
    }
    // Assignments of shading materials and textures, in link order.
    for (const bool material : {true, false}) {
      json list = json::array();
      for (tag_t m : material ? zjhost::views::material_links(t) : zjhost::views::texture_links(t))
        list.push_back(tag_ref(m));
      if (!list.empty()) j[material ? "material_links" : "texture_links"] = std::move(list);
    }
    json blocks = parameter_blocks(t);
    if (!blocks.empty()) j["blocks"] = std::move(blocks);
    if (json g = old_geometry(t); !g.empty()) j["old_geometry"] = std::move(g);
    if (json k = kernel_body(t); !k.is_null()) j["kernel"] = std::move(k);
    if (json f = kernel_face(t); !f.is_null()) j["kernel_face"] = std::move(f);
    if (json f = body_face(t); !f.is_null()) j["body_face"] = std::move(f);
    json codes = json::array();
    for (const auto& cr : e->codes()) {
      if (cr.records.empty()) continue;
      json c;
      c["code"] = code_to_json(cr.code);
      json recs = json::array();
      for (const auto& r : cr.records) {
        json rec;
        json els = json::array();
        for (const auto& el : r.elements) els.push_back(element(el));
        if (r.partner != 0 || r.complex != NULL_TAG) {
          if (r.partner != 0) rec["partner"] = code_to_json(r.partner);
          if (r.complex != NULL_TAG) rec["complex"] = complex(r.complex);
          rec["elements"] = std::move(els);
          recs.push_back(std::move(rec));
        } else {
          recs.push_back(std::move(els));
        }
      }
      c["records"] = std::move(recs);
      codes.push_back(std::move(c));
    }
    j["records"] = std::move(codes);
    return j;
  }

  // A CAM object: its own values by index (kind, unit kind of lengths), its place in
  // the setup tree, supplier, status and operation data, and its dialog item list as
  // read from its records (shown, not read back: the records carry it).
  json cam_object(const Orv::PARAM& p) const {
    json c = json::object();
    json values = json::array();
    for (const auto& [index, v] : p.values_) {
      json e;
      e["index"] = index;
      e["kind"] = zjhost::cam::kind_name(v.kind);
      switch (v.kind) {
        case Orv::ParamKind::Text: e["value"] = text(v.text); break;
        case Orv::ParamKind::Int: case Orv::ParamKind::Logical: case Orv::ParamKind::IntList: e["value"] = v.ints; break;
        case Orv::ParamKind::Tag: case Orv::ParamKind::Object: case Orv::ParamKind::TagList: {
          json tags = json::array();
          for (tag_t t : v.tags) tags.push_back(tag_ref(t));
          e["value"] = std::move(tags);
          break;
        }
        default: e["value"] = v.reals;
      }
      if (v.kind == Orv::ParamKind::Length || v.kind == Orv::ParamKind::LengthList) e["unit"] = v.unit;
      values.push_back(std::move(e));
    }
    if (!values.empty()) c["values"] = std::move(values);
    if (p.parent_ != NULL_TAG) c["parent"] = tag_ref(p.parent_);
    if (!p.groups_.empty()) {
      json groups = json::array();
      for (const auto& [kind, g] : p.groups_) groups.push_back(json::array({kind, tag_ref(g)}));
      c["groups"] = std::move(groups);
    }
    if (!p.members_.empty()) {
      json members = json::array();
      for (tag_t m : p.members_) members.push_back(tag_ref(m));
      c["members"] = std::move(members);
    }
    if (p.supplier_ != NULL_TAG) c["supplier"] = tag_ref(p.supplier_);
    if (p.status_ != 0) c["status"] = p.status_;
    if (p.type_code_ != 0) c["type_code"] = p.type_code_;
    if (p.tool_ != NULL_TAG) c["tool"] = tag_ref(p.tool_);
    if (p.path_ != NULL_TAG) c["path"] = tag_ref(p.path_);
    if (p.accept_ >= 0) c["accept"] = p.accept_ != 0;
    int count = 0;
    CAM_item_id_s* items = nullptr;
    try {
      OPER_read_dialog_custom_data(p.GetTag(), &count, &items);
    } catch (const Orv::Error::Exception&) {
      count = 0;  // records that hold no readable list show as none
      items = nullptr;
    }
    if (count > 0) {
      json list = json::array();
      for (int i = 0; i < count; ++i) list.push_back(json::array({items[i].code, text(items[i].text)}));
      c["items"] = std::move(list);
    }
    SM_free(items);
    return c;
  }

  // The entity's images of the CAM parameter blocks: per block its runs of non-zero
  // bytes as [offset, "<hex>"] (zero gaps shorter than 8 bytes stay inside a run).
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
      if (!runs.empty()) blocks[name] = std::move(runs);
    }
    return blocks;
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
        if (!std::equal(v, v + n, dv)) e[key] = std::vector<double>(v, v + n);
      };
      auto links = [this](const std::vector<tag_t>& list) {
        json out = json::array();
        for (tag_t x : list) out.push_back(tag_ref(x));
        return out;
      };
      put("box", o->box, d.box, 4);
      put("arc", o->arc, d.arc, 4);
      put("limits", o->limits, d.limits, 2);
      put("periods", o->periods, d.periods, 2);
      put("stored_box", o->stored_box, d.stored_box, 4);
      put("range", o->range, d.range, 2);
      put("vector", o->vector, d.vector, 3);
      if (o->periodic[0] != 0 || o->periodic[1] != 0) e["periodic"] = std::vector<int>(o->periodic, o->periodic + 2);
      if (o->untrimmed != d.untrimmed) e["untrimmed"] = o->untrimmed;
      if (o->sense != d.sense) e["sense"] = o->sense;
      if (o->offset != d.offset) e["offset"] = o->offset;
      if (!o->defining.empty()) e["defining"] = links(o->defining);
      if (o->next != NULL_TAG) e["next"] = tag_ref(o->next);
      if (o->curve != NULL_TAG) e["curve"] = tag_ref(o->curve);
      if (o->second_curve != NULL_TAG) e["second_curve"] = tag_ref(o->second_curve);
      if (!o->u_curves.empty()) e["u_curves"] = links(o->u_curves);
      if (!o->v_curves.empty()) e["v_curves"] = links(o->v_curves);
      if (!o->loops.empty()) {
        json loops = json::array();
        for (const auto& [kind, first] : o->loops) loops.push_back(json::array({kind, tag_ref(first)}));
        e["loops"] = std::move(loops);
      }
      g["entity"] = std::move(e);
    }
    if (const zjhost::geo::AnalyticSurface* a = zjhost::geo::find_analytic_surface(t)) {
      g["analytic"] = json{{"orientation", a->orientation},
                           {"value", a->value},
                           {"axis", std::vector<double>(a->axis, a->axis + 3)},
                           {"point", std::vector<double>(a->point, a->point + 3)},
                           {"angle", a->angle},
                           {"matrix", std::vector<double>(a->matrix, a->matrix + 9)}};
    }
    if (const zjhost::evc::Conic* c = zjhost::evc::conic(t)) {
      g["conic"] = json{{"kind", c->kind},
                        {"closed", c->closed},
                        {"start", c->start},
                        {"end", c->end},
                        {"centre", std::vector<double>(c->centre, c->centre + 3)},
                        {"x", std::vector<double>(c->x, c->x + 3)},
                        {"y", std::vector<double>(c->y, c->y + 3)},
                        {"along", c->along},
                        {"across", c->across}};
    }
    if (const std::vector<double>* v = zjhost::ev::find_old_data(t)) {
      const bool implied = o != nullptr && v->size() == 4 && std::equal(v->begin(), v->end(), o->arc);
      if (!implied) g["data"] = *v;
    }
    return g;
  }

  // A kernel surface: its class, placement, the radius and half angle of the classes
  // that have them, parameter ranges and bound kinds, reversal; an extruded surface
  // (its y the direction) and a surface of revolution also their profile curve.
  static json kernel_surface(int tag, const zjhost::kernel::SurfaceShape& s) {
    json surface;
    surface["class"] = s.class_token;
    surface["origin"] = std::vector<double>(s.origin, s.origin + 3);
    surface["x"] = std::vector<double>(s.x, s.x + 3);
    surface["y"] = std::vector<double>(s.y, s.y + 3);
    if (s.class_token >= KI_CLASS_CYLINDER && s.class_token <= KI_CLASS_SPHERE) surface["radius"] = s.radius;
    if (s.class_token == KI_CLASS_CONE) surface["half_angle"] = s.half_angle;
    surface["range"] = std::vector<double>(s.range, s.range + 4);
    surface["bounds"] = std::vector<int>(s.bounds, s.bounds + 4);
    if (s.reversed != 0) surface["reversed"] = true;
    if (s.class_token == KI_CLASS_EXTRUDED || s.class_token == KI_CLASS_REVOLVED) {
      if (const zjhost::kernel::CurveShape* c = zjhost::kernel::curve_shape(zjhost::kernel::profile_of(tag)))
        surface["profile"] = json{{"class", c->class_token},
                                  {"point", std::vector<double>(c->point, c->point + 3)},
                                  {"axis", std::vector<double>(c->axis, c->axis + 3)},
                                  {"x", std::vector<double>(c->x, c->x + 3)},
                                  {"major", c->major},
                                  {"minor", c->minor}};
    }
    return surface;
  }

  // A kernel face: its surface (null when it has none) and its parameter box.
  static json kernel_face_data(int face) {
    const int tag = zjhost::kernel::face_surface_of(face);
    const zjhost::kernel::SurfaceShape* s = zjhost::kernel::surface(tag);
    json f;
    f["surface"] = s != nullptr ? kernel_surface(tag, *s) : json(nullptr);
    f["box"] = zjhost::kernel::face_box_of(face);
    return f;
  }

  // The kernel body a solid carries: per face its surface and parameter box. Null when
  // the entity carries none.
  static json kernel_body(tag_t t) {
    const int body = zjhost::kernel::attached_body(t);
    if (body == 0) return nullptr;
    json faces = json::array();
    for (int face : zjhost::kernel::body_faces(body)) faces.push_back(kernel_face_data(face));
    return json{{"faces", std::move(faces)}};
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
    return json{{"solid", tag_ref(it->second.first)}, {"face", it->second.second}};
  }

  // A complex record: its class number, shared member, link and attributes.
  json complex(tag_t t) const {
    auto* c = dynamic_cast<Orv::RM_complex_record*>(zjhost::object_of_tag(t));
    json j;
    if (c == nullptr) return j;
    j["class"] = c->complexClass;
    j["value"] = c->value;
    if (c->link != nullptr) j["link"] = tag_ref(zjhost::tag_of_pointer(c->link));
    json atts = attributes(t);
    if (!atts.empty()) j["attributes"] = std::move(atts);
    return j;
  }

  json attributes(tag_t t) const {
    json atts = json::object();
    for (const auto& [info, value] : zjhost::object_attributes(t)) atts[info->cls + "::" + info->member] = attribute_value(value);
    return atts;
  }

  json attribute_value(const Orv::OM::AttributeValue& v) const {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* t = std::get_if<tag_t>(&v)) return tag_ref(*t);
    if (auto* p = std::get_if<void*>(&v)) return json{{"pointer", tag_ref(zjhost::tag_of_pointer(*p))["tag"]}};
    if (auto* is = std::get_if<std::vector<int>>(&v)) return json{{"ints", *is}};
    if (auto* ds = std::get_if<std::vector<double>>(&v)) return json{{"reals", *ds}};
    if (auto* ts = std::get_if<std::vector<tag_t>>(&v)) {
      json a = json::array();
      for (tag_t t : *ts) a.push_back(tag_ref(t)["tag"]);
      return json{{"tags", a}};
    }
    return text(std::get<std::string>(v));
  }

  json object(tag_t t) const {
    Orv::OM::Object* o = zjhost::object_of_tag(t);
    json j;
    j["id"] = ids_.at(t);
    j["class"] = zjhost::class_name(o->GetClassId());
    if (o->stub_) j["stub"] = text(o->stub_file_);
    std::string name = Orv::OM::UserObjectName::Get(t);
    if (!name.empty()) j["name"] = text(name);
    j["attributes"] = attributes(t);
    // A knowledge instance: its name chain, its class and its rules' formulas in order.
    if (const zjhost::kbl::Instance* k = zjhost::kbl::instance_of(t)) {
      json knowledge;
      knowledge["chain"] = text(k->name);
      knowledge["class"] = text(k->class_name);
      json rules = json::array();
      for (const auto& [rule, formula] : k->formulas) rules.push_back(json::array({text(rule), text(formula)}));
      if (!rules.empty()) knowledge["rules"] = std::move(rules);
      j["knowledge"] = std::move(knowledge);
    }
    // The part's concept-model part with its feature records in order.
    if (const auto* cm = dynamic_cast<const Orv::CM_part*>(o)) {
      if (CM_find_cm_part(part_) == t) j["of_part"] = true;
      json frecs = json::array();
      for (tag_t f : cm->features_)
        if (ids_.count(f) != 0) frecs.push_back(ids_.at(f));
      if (!frecs.empty()) j["feature_records"] = std::move(frecs);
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
      j["fields"] = std::move(fields);
    }
    return j;
  }

  tag_t part_;
  std::vector<tag_t> entities_, objects_;
  std::unordered_map<tag_t, int> ids_;
  std::map<int, std::pair<tag_t, int>> body_faces_;  // find_body_faces
};

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Error(where + ": " + what); }

// "line L, column C" of the byte at `byte` (from 1) of the text.
std::string position(const std::string& text, std::size_t byte) {
  const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1, start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      start = i + 1;
    }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - start + 1);
}

const json& need(const json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key)) fail(where, std::string("missing \"") + key + "\"");
  return j.at(key);
}

bool is_bytes(const json& j) { return j.is_object() && j.size() == 1 && j.contains("bytes"); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte string: a JSON string, or {"bytes": "<hex>"}.
bool is_text(const json& j) { return j.is_string() || is_bytes(j); }

std::string need_text(const json& j, const std::string& where, const char* what = "expected a text") {
  if (j.is_string()) return j.get<std::string>();
  if (!is_bytes(j) || !j["bytes"].is_string()) fail(where, what);
  const std::string& hex = j["bytes"].get_ref<const std::string&>();
  if (hex.size() % 2 != 0) fail(where, "\"bytes\" must hold two hex digits per byte");
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int a = hex_digit(hex[i]), b = hex_digit(hex[i + 1]);
    if (a < 0 || b < 0) fail(where, "\"bytes\" must hold two hex digits per byte");
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

// A list of pairs of texts, [[a, b], ...].
std::set<std::pair<std::string, std::string>> text_pairs(const json& j, const std::string& where) {
  if (!j.is_array()) fail(where, "expected a list of pairs of texts");
  std::set<std::pair<std::string, std::string>> out;
  for (const json& pair : j) {
    if (!pair.is_array() || pair.size() != 2) fail(where, "expected a pair of texts");
    out.insert({need_text(pair[0], where), need_text(pair[1], where)});
  }
  return out;
}

// An integer of the range [lo, hi]; a number JSON reads as unsigned (2^63 and above)
// is compared as such, never wrapped.
std::int64_t need_integer(const json& j, const std::string& where, std::int64_t lo, std::int64_t hi) {
  if (!j.is_number_integer()) fail(where, "expected an integer");
  const bool in_range = j.is_number_unsigned()
                            ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                            : j.get<std::int64_t>() >= lo && j.get<std::int64_t>() <= hi;
  if (!in_range) fail(where, "integer outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return j.is_number_unsigned() ? static_cast<std::int64_t>(j.get<std::uint64_t>()) : j.get<std::int64_t>();
}

int need_int(const json& j, const std::string& where) {
  return static_cast<int>(need_integer(j, where, INT32_MIN, INT32_MAX));
}

unsigned need_unsigned(const json& j, const std::string& where) {
  return static_cast<unsigned>(need_integer(j, where, 0, UINT32_MAX));
}

int parse_code(const json& j, const std::string& where) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() < 2 || s[0] != '#' || s.size() > 6 ||
        !std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      fail(where, "bad record code " + quoted(s));
    int index = std::stoi(s.substr(1));
    if (index >= RM_RECORD_TYPE_CODE_COUNT) fail(where, "record code index out of range");
    return RM__record_type_codes[index];
  }
  int code = need_int(j, where);
  // A literal old code the host does not know yet is taken as the part declares it,
  // for as long as the part's data live.
  zjhost::rm::register_part_code(code);
  return code;
}

// What a kind of attribute value (an alternative of AttributeValue) is called.
const char* kind_name(std::size_t kind) {
  static const char* const kNames[] = {"an integer", "a real", "a link", "a pointer", "integers", "reals", "links",
                                       "a text"};
  static_assert(std::variant_size_v<Orv::OM::AttributeValue> == std::size(kNames));
  return kind < std::size(kNames) ? kNames[kind] : "a value";
}

// The class of a general curve (a spline) the kernel holds as a profile.
constexpr int kGeneralCurve = 3005;

class Reader {
 public:
  tag_t run(const std::string& text) {
    json doc;
    try {
      doc = json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
      throw Error("not valid JSON at " + position(text, e.byte), e.what());
    } catch (const nlohmann::json::exception& e) {
      throw Error("not valid JSON", e.what());
    }
    if (!doc.is_object()) fail("part", "not a JSON object");
    only(doc, {"version", "revins", "file_name", "units", "partially_loaded", "save_history", "application_type",
               "scenario", "code_set", "fem_legacy_data", "gfem_data", "annotation_settings", "attribute_definitions",
               "entities", "objects", "cam_setup"},
         "part");
    int version = need_int(need(doc, "version", "part"), "version");
    // A version no reader or conversion step knows is refused before anything is made.
    if (version < 1 || version > ZJ_ask_current_part_revision())
      fail("version", "version " + std::to_string(version) + " is outside 1.." +
                          std::to_string(ZJ_ask_current_part_revision()));
    int rev = doc.contains("revins") ? need_int(doc["revins"], "revins") : version;
    if (rev < 1 || rev > ZJ_ask_current_part_revision())
      fail("revins", "revins " + std::to_string(rev) + " is outside 1.." +
                         std::to_string(ZJ_ask_current_part_revision()));

    std::string file_name;
    if (doc.contains("file_name")) {
      file_name = need_text(doc["file_name"], "file_name", "expected a string");
    }
    part_ = zjhost::create_part(file_name);
    zjhost::set_part_version(part_, version);
    if (doc.contains("units")) {
      int units = need_int(doc["units"], "units");
      if (units != 0 && units != 1) fail("units", "expected 0 (metric) or 1 (inch)");
      zjhost::set_part_units(part_, units);
    }
    if (doc.contains("partially_loaded")) {
      if (!doc["partially_loaded"].is_boolean()) fail("partially_loaded", "expected true or false");
      zjhost::set_partially_loaded(part_, doc["partially_loaded"].get<bool>());
    }
    if (doc.contains("application_type"))
      zjhost::set_application_type(part_, need_int(doc["application_type"], "application_type"));
    if (doc.contains("scenario")) {
      if (!doc["scenario"].is_boolean()) fail("scenario", "expected true or false");
      zjhost::set_scenario_part(part_, doc["scenario"].get<bool>());
    }
    if (doc.contains("code_set")) zjhost::detail::set_code_set(need_int(doc["code_set"], "code_set"));
    if (doc.contains("fem_legacy_data"))
      zjhost::fem::set_legacy_data(part_, need_unsigned(doc["fem_legacy_data"], "fem_legacy_data"));
    if (doc.contains("gfem_data")) {
      if (!doc["gfem_data"].is_boolean()) fail("gfem_data", "expected true or false");
      zjhost::fem::set_gfem_data(part_, doc["gfem_data"].get<bool>());
    }
    if (doc.contains("annotation_settings")) {
      const json& s = doc["annotation_settings"];
      if (!s.is_object()) fail("annotation_settings", "expected an object of numbers by name");
      auto& settings = zjhost::annot::settings(part_);
      for (auto it = s.begin(); it != s.end(); ++it) {
        if (!it.value().is_number()) fail("annotation_settings", "setting " + printable(it.key()) + " is no number");
        settings[it.key()] = it.value().get<double>();
      }
    }
    if (doc.contains("attribute_definitions"))
      zjhost::annot::set_attribute_definitions(part_, text_pairs(doc["attribute_definitions"], "attribute_definitions"));
    if (doc.contains("save_history")) {
      const json& h = doc["save_history"];
      if (!h.is_array()) fail("save_history", "expected a list of texts");
      std::vector<std::string> texts;
      for (const auto& s : h) texts.push_back(need_text(s, "save_history", "expected a list of texts"));
      zjhost::set_save_history(part_, std::move(texts));
    }

    const json empty = json::array();
    const json& ents = doc.contains("entities") ? doc["entities"] : empty;
    const json& objs = doc.contains("objects") ? doc["objects"] : empty;
    if (!ents.is_array()) fail("entities", "expected a list");
    if (!objs.is_array()) fail("objects", "expected a list");

    tag_t rm_part = zjhost::rm_part_of(part_);
    // First pass: make every entity and object so that links can name any of them.
    for (std::size_t i = 0; i < ents.size(); ++i) {
      std::string where = "entity " + std::to_string(i + 1);
      const json& e = ents[i];
      only(e, {"id", "type", "subtype", "state", "sleeping", "annotation", "name", "class", "attributes", "cam", "display",
               "part_attributes", "entity_attributes", "members", "material_links", "texture_links", "blocks",
               "old_geometry", "kernel", "kernel_face", "body_face", "records"},
           where);
      int id = need_int(need(e, "id", where), where + " id");
      int type = need_int(need(e, "type", where), where + " type");
      if (type < 1 || type > 255) fail(where, "record type outside 1..255");
      int subtype = e.contains("subtype") ? need_int(e["subtype"], where + " subtype") : 0;
      int state = e.contains("state") ? need_int(e["state"], where + " state") : RM_STATE_ALIVE;
      if (state != RM_STATE_ALIVE && state != RM_STATE_CONDEMNED) fail(where, "state must be 3 or 2");
      if (e.contains("class")) {
        if (!e["class"].is_string()) fail(where, "class must be a text");
        Orv::OM::ClassId cid = zjhost::class_id(e["class"].get<std::string>());
        if (cid == 0) fail(where, "unknown class " + quoted(e["class"].get<std::string>()));
        Orv::OM::Object* obj = OM_create_object(cid);
        if (obj == nullptr) fail(where, "the object could not be created");
        claim(id, obj->GetTag(), where);
        zjhost::rm::attach_entity(obj->GetTag(), rm_part, type, subtype);
        if (state != RM_STATE_ALIVE) zjhost::rm::set_state(obj->GetTag(), state);
      } else {
        claim(id, zjhost::rm::create_entity(rm_part, type, subtype, state), where);
      }
    }
    for (std::size_t i = 0; i < objs.size(); ++i) {
      std::string where = "object " + std::to_string(i + 1);
      const json& o = objs[i];
      only(o, {"id", "class", "stub", "name", "attributes", "knowledge", "of_part", "feature_records", "fields"}, where);
      int id = need_int(need(o, "id", where), where + " id");
      const json& cls = need(o, "class", where);
      if (!cls.is_string()) fail(where, "class must be a text");
      Orv::OM::ClassId cid = zjhost::class_id(cls.get<std::string>());
      if (cid == 0) fail(where, "unknown class " + quoted(cls.get<std::string>()));
      tag_t t = NULL_TAG;
      if (o.contains("stub")) {
        t = zjhost::make_stub(need_text(o["stub"], where, "stub must be a file name"), cid);
      } else {
        Orv::OM::Object* obj = OM_create_object(cid);
        if (obj == nullptr) fail(where, "the object could not be created");
        t = obj->GetTag();
      }
      claim(id, t, where);
    }
    // Second pass: names, records, attributes.
    for (std::size_t i = 0; i < ents.size(); ++i) entity_body(ents[i], "entity " + std::to_string(i + 1));
    stand_for_body_faces();
    for (std::size_t i = 0; i < objs.size(); ++i) object_body(objs[i], "object " + std::to_string(i + 1));
    knowledge_links(objs);
    if (doc.contains("cam_setup")) {
      auto* setup = dynamic_cast<Orv::SETUP*>(zjhost::object_of_tag(resolve(doc["cam_setup"], "cam_setup")));
      if (setup == nullptr) fail("cam_setup", "expected a link to a setup");
      zjhost::cam::set_current_setup(part_, setup);
    }

    keep_part_data();
    auto& ids = read_ids()[part_];
    for (const auto& [id, t] : tags_) ids[t] = id;
    revins = rev;
    CONTEXT_set_work_part(part_);
    zjhost::load_length_unit(part_);
    return part_;
  }

  void discard() {
    for (int body : bodies_) zjhost::kernel::discard_body(body);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (zjhost::rm::find_entity(*it) != nullptr)
        zjhost::rm::delete_entity(*it);
      else if (zjhost::object_of_tag(*it) != nullptr)
        zjhost::destroy_object(*it);
    }
    if (part_ != NULL_TAG && zjhost::find_part(part_) != nullptr) zjhost::destroy_object(part_);
  }

 private:
  void claim(int id, tag_t t, const std::string& where) {
    made_.push_back(t);
    if (id <= 0) fail(where, "ids start at 1");
    if (!tags_.emplace(id, t).second) fail(where, "id " + std::to_string(id) + " used twice");
  }

  tag_t resolve(const json& ref, const std::string& where) const {
    if (!ref.is_object() || !ref.contains("tag")) fail(where, "expected {\"tag\": id}");
    const json& id = ref["tag"];
    // A link to something outside the part (written null) stays a link to nothing the
    // part holds, so that the part is written out the same again.
    if (id.is_null()) return zjhost::unused_tag();
    int n = need_int(id, where);
    if (n == 0) return NULL_TAG;
    auto it = tags_.find(n);
    if (it == tags_.end()) fail(where, "link to id " + std::to_string(n) + ", which is not in the part");
    return it->second;
  }

  zjhost::rm::Element element(const json& v, const std::string& where) const {
    using zjhost::rm::Element;
    if (v.is_null()) return Element();
    if (v.is_number_integer()) return Element::Int(need_int(v, where));
    if (v.is_number_float()) return Element::Real(v.get<double>());
    if (is_text(v)) return Element::Chars(need_text(v, where));
    if (v.is_object()) return Element::Tag(resolve(v, where));
    fail(where, "an element is an integer, a real, a text, a link or null");
  }

  // Runs of bytes of the entity's images of CAM parameter blocks.
  static void parameter_blocks(tag_t t, const json& blocks, const std::string& where) {
    if (!blocks.is_object()) fail(where, "blocks must be an object");
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
      zjhost::GlobalBlock* image = zjhost::cam::entity_block(t, it.key());
      if (image == nullptr) fail(where, "unknown parameter block " + quoted(it.key()));
      if (!it.value().is_array()) fail(where, "the runs of a block must be a list");
      for (const auto& run : it.value()) {
        if (!run.is_array() || run.size() != 2 || !run[1].is_string())
          fail(where, "a block run is [offset, \"<hex>\"]");
        int offset = need_int(run[0], where + " block offset");
        const std::string& hex = run[1].get_ref<const std::string&>();
        if (offset < 0 || hex.size() % 2 != 0 ||
            static_cast<std::size_t>(offset) + hex.size() / 2 > image->size())
          fail(where, "a run outside the block " + quoted(it.key()));
        for (std::size_t k = 0; k < hex.size() / 2; ++k) {
          int hi = hex_digit(hex[2 * k]), lo = hex_digit(hex[2 * k + 1]);
          if (hi < 0 || lo < 0) fail(where, "a block run holds hex digits only");
          image->data()[static_cast<std::size_t>(offset) + k] = static_cast<unsigned char>(hi * 16 + lo);
        }
      }
    }
  }

  // A CAM object's values, tree links and operation data (its "items" are shown only).
  void cam_object(tag_t t, const json& c, const std::string& where) {
    auto* p = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(t));
    if (p == nullptr) fail(where, "cam data on an entity that is no CAM object");
    if (!c.is_object()) fail(where, "cam must be an object");
    only(c, {"values", "parent", "groups", "members", "supplier", "status", "type_code", "tool", "path", "accept", "items"},
         where + " cam");
    auto link = [&](const char* key) { return c.contains(key) ? resolve(c[key], where + " " + key) : NULL_TAG; };
    if (c.contains("values")) {
      if (!c["values"].is_array()) fail(where, "cam values must be a list");
      for (const json& e : c["values"]) {
        if (!e.is_object() || !e.contains("index") || !e.contains("kind") || !e.contains("value"))
          fail(where, "a cam value is {\"index\", \"kind\", \"value\"}");
        only(e, {"index", "kind", "value", "unit"}, where + " cam value");
        Orv::ParamValue v;
        if (!e["kind"].is_string() || !zjhost::cam::kind_of_name(e["kind"].get<std::string>(), &v.kind))
          fail(where, "unknown cam value kind");
        const json& value = e["value"];
        if (v.kind == Orv::ParamKind::Text) {
          v.text = need_text(value, where, "a text value is a text");
        } else {
          if (!value.is_array()) fail(where, "a cam value is a list");
          for (const json& x : value) {
            switch (v.kind) {
              case Orv::ParamKind::Int: case Orv::ParamKind::Logical: case Orv::ParamKind::IntList:
                v.ints.push_back(need_int(x, where));
                break;
              case Orv::ParamKind::Tag: case Orv::ParamKind::Object: case Orv::ParamKind::TagList:
                v.tags.push_back(resolve(x, where));
                break;
              default:
                if (!x.is_number()) fail(where, "a real value is a number");
                v.reals.push_back(x.get<double>());
            }
          }
        }
        if (e.contains("unit")) v.unit = need_int(e["unit"], where + " unit");
        zjhost::cam::put_value(p, need_int(e["index"], where + " index"), std::move(v));
      }
    }
    p->parent_ = link("parent");
    if (c.contains("groups")) {
      if (!c["groups"].is_array()) fail(where, "cam groups must be a list");
      for (const json& g : c["groups"]) {
        if (!g.is_array() || g.size() != 2) fail(where, "a cam group is [kind, link]");
        p->groups_[need_int(g[0], where)] = resolve(g[1], where);
      }
    }
    if (c.contains("members")) {
      if (!c["members"].is_array()) fail(where, "cam members must be a list of links");
      for (const json& m : c["members"]) p->members_.push_back(resolve(m, where + " member"));
    }
    p->supplier_ = link("supplier");
    p->tool_ = link("tool");
    p->path_ = link("path");
    if (c.contains("status")) p->status_ = need_int(c["status"], where + " status");
    if (c.contains("type_code")) p->type_code_ = need_int(c["type_code"], where + " type_code");
    if (c.contains("accept")) {
      if (!c["accept"].is_boolean()) fail(where, "accept must be true or false");
      p->accept_ = c["accept"].get<bool>() ? 1 : 0;
    }
  }

  void entity_body(const json& e, const std::string& where) {
    tag_t t = tags_.at(e["id"].get<int>());
    if (e.contains("name")) {
      Orv::OM::UserObjectName::Set(t, need_text(e["name"], where, "name must be a text"));
    }
    if (e.contains("attributes")) set_attributes(t, e["attributes"], where);
    for (const char* key : {"material_links", "texture_links"}) {
      if (!e.contains(key)) continue;
      if (!e[key].is_array()) fail(where, std::string(key) + " must be a list of links");
      const bool material = std::string(key) == "material_links";
      for (const json& l : e[key]) {
        const tag_t m = resolve(l, where + " " + key);
        const Orv::OM::ClassId cls = zjhost::class_of_tag(m);
        if (cls == 0 || !OM_IsSubClass(cls, material ? Orv::Display::MaterialClassId : Orv::Display::TextureClassId))
          fail(where, std::string(key) + " must link to " + (material ? "materials" : "textures"));
        if (material)
          ES_link_material(t, m);
        else
          ES_link_texture(t, m);
      }
    }
    if (e.contains("part_attributes")) {
      if (!e["part_attributes"].is_boolean()) fail(where, "part_attributes must be true or false");
      if (e["part_attributes"].get<bool>()) {
        if (zjhost::rm::find_entity(t)->type() != PART_ATTRIBUTE_ENTITY_TYPE)
          fail(where, "the part's attributes are held by an entity of type " +
                          std::to_string(PART_ATTRIBUTE_ENTITY_TYPE));
        if (attribute_entity_ != NULL_TAG) fail(where, "the part has an attribute entity already");
        attribute_entity_ = t;
      }
    }
    if (e.contains("entity_attributes")) {
      const json& list = e["entity_attributes"];
      if (!list.is_array()) fail(where, "entity_attributes must be a list");
      for (const json& a : list) {
        if (!a.is_object() || !a.contains("title") || !a.contains("value"))
          fail(where, "an entity attribute is {\"title\": text, \"value\": integer, real or text}");
        only(a, {"title", "value"}, where + " entity attribute");
        // The title and the value are read whole before the host's title is made.
        const std::string chars = need_text(a["title"], where, "an attribute title is a text");
        const json& v = a["value"];
        int type = 0, i = 0;
        double d = 0.0;
        std::string value_text;
        const void* value = nullptr;
        if (v.is_number_integer()) {
          type = ES_ATT_INTEGER;
          i = need_int(v, where);
          value = &i;
        } else if (v.is_number_float()) {
          type = ES_ATT_REAL;
          d = v.get<double>();
          value = &d;
        } else if (is_text(v)) {
          type = ES_ATT_STRING;
          value_text = need_text(v, where);
          value = value_text.c_str();
        } else {
          fail(where, "an attribute value is an integer, a real or a text");
        }
        add_entity_attribute(t, chars, type, value);
      }
    }
    if (e.contains("members")) {
      const json& list = e["members"];
      if (!list.is_array()) fail(where, "members must be a list of links");
      for (const json& m : list) GROUP_add_member_without_refresh(t, resolve(m, where + " member"));
    }
    if (e.contains("sleeping")) {
      if (!e["sleeping"].is_boolean()) fail(where, "sleeping must be true or false");
      RM_set_sleep_state(t, e["sleeping"].get<bool>());
    }
    if (e.contains("annotation")) read_annotation_state(t, e["annotation"], where + " annotation");
    if (e.contains("display")) {
      const json& d = e["display"];
      if (!d.is_array() || d.size() != RM_DISPLAY_WORDS) fail(where, "display must hold 27 integers");
      for (int w = 1; w <= RM_DISPLAY_WORDS; ++w) {
        int value = need_int(d[static_cast<std::size_t>(w - 1)], where + " display");
        rmwdsp(&t, &w, &value);
      }
    }
    if (e.contains("blocks")) parameter_blocks(t, e["blocks"], where);
    if (e.contains("old_geometry")) old_geometry(t, e["old_geometry"], where + " old geometry");
    if (e.contains("kernel")) kernel_body(t, e["kernel"], where + " kernel");
    if (e.contains("kernel_face")) kernel_face(t, e["kernel_face"], where + " kernel_face");
    if (e.contains("body_face")) body_face(t, e["body_face"], where + " body_face");
    if (e.contains("cam")) cam_object(t, e["cam"], where);
    if (!e.contains("records")) return;
    const json& codes = e["records"];
    if (!codes.is_array()) fail(where, "records must be a list");
    for (const auto& c : codes) {
      only(c, {"code", "records"}, where + " records");
      int code = parse_code(need(c, "code", where), where + " code");
      const json& recs = need(c, "records", where);
      if (!recs.is_array()) fail(where, "records of a code must be a list");
      for (const auto& r : recs) {
        zjhost::rm::Record rec;
        const json* els = &r;
        const json* cplx = nullptr;
        if (r.is_object()) {
          only(r, {"partner", "complex", "elements"}, where + " record");
          if (r.contains("partner")) rec.partner = parse_code(r["partner"], where + " partner");
          if (r.contains("complex")) cplx = &r["complex"];
          els = &need(r, "elements", where);
        }
        if (!els->is_array()) fail(where, "a record is a list of elements");
        for (const auto& v : *els) rec.elements.push_back(element(v, where));
        int index = zjhost::rm::add_record(t, code, std::move(rec), /*back_references=*/false);
        if (cplx != nullptr) complex(*cplx, t, code, index, where + " complex record");
      }
    }
  }

  // Finite reals, exactly `n` of them.
  static void reals(const json& j, std::size_t n, double* out, const std::string& where) {
    if (!j.is_array() || j.size() != n) fail(where, "expected a list of " + std::to_string(n) + " reals");
    for (std::size_t i = 0; i < n; ++i) {
      if (!j[i].is_number() || !std::isfinite(j[i].get<double>())) fail(where, "expected a finite real");
      out[i] = j[i].get<double>();
    }
  }

  // What the V16 annotation model keeps of an entity beside its records.
  static void read_annotation_state(tag_t t, const json& a, const std::string& where) {
    if (!a.is_object()) fail(where, "expected an object");
    only(a, {"converted_v16", "datum_identifier", "retained", "text_above_leader", "own", "user_attributes"}, where);
    zjhost::annot::V16EntityState state;
    auto flag = [&](const char* name) {
      if (!a.contains(name)) return false;
      if (!a[name].is_boolean()) fail(where, std::string(name) + " must be true or false");
      return a[name].get<bool>();
    };
    state.converted_v16 = flag("converted_v16");
    state.datum_identifier = flag("datum_identifier");
    state.retained = flag("retained");
    if (a.contains("text_above_leader")) state.text_above_leader = need_int(a["text_above_leader"], where);
    if (a.contains("own")) {
      const json& own = a["own"];
      if (!own.is_object()) fail(where, "own must be an object of numbers by setter");
      for (auto it = own.begin(); it != own.end(); ++it) {
        if (!it.value().is_number()) fail(where, "setter " + printable(it.key()) + " holds no number");
        state.own[it.key()] = it.value().get<double>();
      }
    }
    if (a.contains("user_attributes")) state.user_attributes = text_pairs(a["user_attributes"], where);
    zjhost::annot::set_v16_entity_state(t, state);
  }

  static void only(const json& j, std::initializer_list<const char*> keys, const std::string& where) {
    if (!j.is_object()) fail(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        fail(where, "unknown member " + quoted(it.key()));
  }

  static zjhost::kernel::SurfaceShape surface_shape(const json& j, const std::string& where) {
    only(j, {"class", "origin", "x", "y", "radius", "half_angle", "range", "bounds", "reversed", "profile"}, where);
    zjhost::kernel::SurfaceShape s;
    s.class_token = need_int(need(j, "class", where), where + " class");
    if (s.class_token != KI_CLASS_PLANE && s.class_token != KI_CLASS_CYLINDER && s.class_token != KI_CLASS_CONE &&
        s.class_token != KI_CLASS_SPHERE && s.class_token != KI_CLASS_EXTRUDED && s.class_token != KI_CLASS_REVOLVED &&
        s.class_token != KI_CLASS_BSURFACE)
      fail(where, "a surface class is 4001, 4002, 4003, 4004, 4007, 4010 or 4011");
    if (j.contains("profile") && s.class_token != KI_CLASS_EXTRUDED && s.class_token != KI_CLASS_REVOLVED)
      fail(where, "a profile belongs to an extruded surface (4007) or a surface of revolution (4010)");
    if (j.contains("origin")) reals(j["origin"], 3, s.origin, where + " origin");
    if (j.contains("x")) reals(j["x"], 3, s.x, where + " x");
    if (j.contains("y")) reals(j["y"], 3, s.y, where + " y");
    if (j.contains("radius")) reals(json::array({j["radius"]}), 1, &s.radius, where + " radius");
    if (j.contains("half_angle")) reals(json::array({j["half_angle"]}), 1, &s.half_angle, where + " half_angle");
    if (j.contains("range")) reals(j["range"], 4, s.range, where + " range");
    if (j.contains("bounds")) {
      const json& b = j["bounds"];
      if (!b.is_array() || b.size() != 4) fail(where, "bounds are four bound kinds");
      for (std::size_t i = 0; i < 4; ++i) s.bounds[i] = need_int(b[i], where + " bounds");
    }
    if (j.contains("reversed")) {
      if (!j["reversed"].is_boolean()) fail(where, "reversed must be true or false");
      s.reversed = j["reversed"].get<bool>() ? 1 : 0;
    }
    return s;
  }

  // The profile curve of an extruded surface or a surface of revolution.
  static zjhost::kernel::CurveShape profile_shape(const json& j, const std::string& where) {
    only(j, {"class", "point", "axis", "x", "major", "minor"}, where);
    zjhost::kernel::CurveShape c;
    c.class_token = need_int(need(j, "class", where), where + " class");
    if (c.class_token != KI_CLASS_LINE && c.class_token != KI_CLASS_CIRCLE && c.class_token != KI_CLASS_ELLIPSE &&
        c.class_token != kGeneralCurve)
      fail(where, "a profile's class is 3001, 3002, 3003 or 3005");
    if (j.contains("point")) reals(j["point"], 3, c.point, where + " point");
    if (j.contains("axis")) reals(j["axis"], 3, c.axis, where + " axis");
    if (j.contains("x")) reals(j["x"], 3, c.x, where + " x");
    if (j.contains("major")) reals(json::array({j["major"]}), 1, &c.major, where + " major");
    if (j.contains("minor")) reals(json::array({j["minor"]}), 1, &c.minor, where + " minor");
    return c;
  }

  // Old geometry of a V9 entity (see the writer); the old entity data first, as they
  // give an arc its evaluator data.
  void old_geometry(tag_t t, const json& g, const std::string& where) const {
    only(g, {"entity", "analytic", "conic", "data"}, where);
    auto one = [&](const json& j, const std::string& at) {
      double v = 0.0;
      reals(json::array({j}), 1, &v, at);
      return v;
    };
    auto links = [&](const json& j, const std::string& at) {
      if (!j.is_array()) fail(at, "expected a list of links");
      std::vector<tag_t> out;
      for (const json& x : j) out.push_back(resolve(x, at));
      return out;
    };
    if (g.contains("entity")) {
      const json& e = g["entity"];
      const std::string at = where + " entity";
      only(e, {"box", "arc", "limits", "periods", "stored_box", "range", "vector", "periodic", "untrimmed", "sense",
               "offset", "defining", "next", "curve", "second_curve", "u_curves", "v_curves", "loops"},
           at);
      zjhost::geo::OldEntity o;
      if (e.contains("box")) reals(e["box"], 4, o.box, at + " box");
      if (e.contains("arc")) reals(e["arc"], 4, o.arc, at + " arc");
      if (e.contains("limits")) reals(e["limits"], 2, o.limits, at + " limits");
      if (e.contains("periods")) reals(e["periods"], 2, o.periods, at + " periods");
      if (e.contains("stored_box")) reals(e["stored_box"], 4, o.stored_box, at + " stored_box");
      if (e.contains("range")) reals(e["range"], 2, o.range, at + " range");
      if (e.contains("vector")) reals(e["vector"], 3, o.vector, at + " vector");
      if (e.contains("periodic")) {
        const json& p = e["periodic"];
        if (!p.is_array() || p.size() != 2) fail(at, "periodic holds two flags");
        for (std::size_t i = 0; i < 2; ++i) o.periodic[i] = need_int(p[i], at + " periodic");
      }
      if (e.contains("untrimmed")) o.untrimmed = need_int(e["untrimmed"], at + " untrimmed");
      if (e.contains("sense")) o.sense = need_int(e["sense"], at + " sense");
      if (e.contains("offset")) o.offset = one(e["offset"], at + " offset");
      if (e.contains("defining")) o.defining = links(e["defining"], at + " defining");
      if (e.contains("next")) o.next = resolve(e["next"], at + " next");
      if (e.contains("curve")) o.curve = resolve(e["curve"], at + " curve");
      if (e.contains("second_curve")) o.second_curve = resolve(e["second_curve"], at + " second_curve");
      if (e.contains("u_curves")) o.u_curves = links(e["u_curves"], at + " u_curves");
      if (e.contains("v_curves")) o.v_curves = links(e["v_curves"], at + " v_curves");
      if (e.contains("loops")) {
        const json& loops = e["loops"];
        if (!loops.is_array()) fail(at, "loops must be a list");
        for (const json& l : loops) {
          if (!l.is_array() || l.size() != 2) fail(at, "a loop is its kind and its first edge");
          o.loops.emplace_back(need_int(l[0], at + " loop kind"), resolve(l[1], at + " loop edge"));
        }
      }
      zjhost::geo::set_old_entity(t, o);
    }
    if (g.contains("analytic")) {
      const json& a = g["analytic"];
      const std::string at = where + " analytic";
      only(a, {"orientation", "value", "axis", "point", "angle", "matrix"}, at);
      zjhost::geo::AnalyticSurface d;
      if (a.contains("orientation")) d.orientation = need_int(a["orientation"], at + " orientation");
      if (a.contains("value")) d.value = one(a["value"], at + " value");
      if (a.contains("axis")) reals(a["axis"], 3, d.axis, at + " axis");
      if (a.contains("point")) reals(a["point"], 3, d.point, at + " point");
      if (a.contains("angle")) d.angle = one(a["angle"], at + " angle");
      if (a.contains("matrix")) reals(a["matrix"], 9, d.matrix, at + " matrix");
      zjhost::geo::set_analytic_surface(t, d);
    }
    if (g.contains("conic")) {
      const json& c = g["conic"];
      const std::string at = where + " conic";
      only(c, {"kind", "closed", "start", "end", "centre", "x", "y", "along", "across"}, at);
      zjhost::evc::Conic d;
      if (c.contains("kind")) d.kind = need_int(c["kind"], at + " kind");
      if (d.kind != EVC_CURVE_ARC && d.kind != EVC_CURVE_ELLIPSE) fail(at, "a conic is an arc (3) or an ellipse (4)");
      if (c.contains("closed")) {
        if (!c["closed"].is_boolean()) fail(at, "closed must be true or false");
        d.closed = c["closed"].get<bool>();
      }
      if (c.contains("start")) d.start = one(c["start"], at + " start");
      if (c.contains("end")) d.end = one(c["end"], at + " end");
      if (c.contains("centre")) reals(c["centre"], 3, d.centre, at + " centre");
      if (c.contains("x")) reals(c["x"], 3, d.x, at + " x");
      if (c.contains("y")) reals(c["y"], 3, d.y, at + " y");
      if (c.contains("along")) d.along = one(c["along"], at + " along");
      if (c.contains("across")) d.across = one(c["across"], at + " across");
      zjhost::evc::set_conic(t, d);
    }
    if (g.contains("data")) {
      const json& v = g["data"];
      if (!v.is_array() || v.size() > static_cast<std::size_t>(EU42_REALS))
        fail(where + " data", "evaluator data are at most 16 reals");
      std::vector<double> data(v.size());
      if (!data.empty()) reals(v, data.size(), data.data(), where + " data");
      zjhost::ev::set_old_data(t, std::move(data));
    }
  }

  // A solid's kernel body: one face per entry, each on a surface of its own over its
  // box (the surface's range when no box is given), and the solid face that stands for
  // it when one is named.
  void kernel_body(tag_t t, const json& k, const std::string& where) {
    if (zjhost::rm::find_entity(t)->type() != 70) fail(where, "a kernel body belongs to a solid (type 70)");
    only(k, {"faces"}, where);
    const json& faces = need(k, "faces", where);
    if (!faces.is_array()) fail(where, "faces must be a list");
    const int body = zjhost::kernel::add_body();
    bodies_.push_back(body);
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const std::string at = where + " face " + std::to_string(i + 1);
      only(faces[i], {"surface", "box"}, at);
      kernel_face_over_box(body, faces[i], at);
    }
    zjhost::kernel::attach_body(t, body);
  }

  // A solid face's own kernel face (no body): its surface over its box (the surface's
  // range when no box is given).
  void kernel_face(tag_t t, const json& k, const std::string& where) {
    check_face_host(t, where);
    only(k, {"surface", "box"}, where);
    zjhost::kernel::set_kernel_tag(t, kernel_face_over_box(0, k, where));
  }

  // A kernel face of the body (0: none) on a surface of its own, over the entry's box
  // or else the surface's range.
  int kernel_face_over_box(int body, const json& f, const std::string& where) {
    const json& surface = need(f, "surface", where);
    const zjhost::kernel::SurfaceShape shape = surface_shape(surface, where + " surface");
    const bool profiled = surface.contains("profile");
    const zjhost::kernel::CurveShape profile =
        profiled ? profile_shape(surface["profile"], where + " surface profile") : zjhost::kernel::CurveShape();
    double box[4] = {shape.range[0], shape.range[1], shape.range[2], shape.range[3]};
    if (f.contains("box")) reals(f["box"], 4, box, where + " box");
    const int tag = zjhost::kernel::add_surface(shape);
    if (profiled) zjhost::kernel::set_profile(tag, zjhost::kernel::add_curve(profile));
    return zjhost::kernel::add_face(body, tag, box);
  }

  // A kernel face, of a body or of none, is stood for by a solid face, which stands for
  // one kernel face only.
  static void check_face_host(tag_t host, const std::string& where) {
    const zjhost::rm::Entity* e = zjhost::rm::find_entity(host);
    if (e->type() != 70 || e->subtype() != 2) fail(where, "a kernel face belongs to a solid face (type 70, subtype 2)");
    if (zjhost::kernel::kernel_face_of(host) != 0) fail(where, "a solid face stands for one kernel face");
  }

  // The face of a solid's kernel body that a solid face stands for: the solid and the
  // face's place in its body (from 1), found once every body is read.
  void body_face(tag_t t, const json& b, const std::string& where) {
    check_face_host(t, where);
    only(b, {"solid", "face"}, where);
    const tag_t solid = resolve(need(b, "solid", where), where + " solid");
    const int face = need_int(need(b, "face", where), where + " face");
    if (face < 1) fail(where + " face", "faces of a body count from 1");
    pending_body_faces_.push_back({t, solid, face, where});
  }

  // Makes each solid face named with body_face stand for its face of the solid's body.
  void stand_for_body_faces() {
    for (const PendingBodyFace& p : pending_body_faces_) {
      const int body = p.solid != NULL_TAG ? zjhost::kernel::attached_body(p.solid) : 0;
      if (body == 0) fail(p.where + " solid", "expected a link to a solid with a kernel body");
      const std::vector<int> faces = zjhost::kernel::body_faces(body);
      if (static_cast<std::size_t>(p.face) > faces.size())
        fail(p.where + " face", "the solid's body has " + std::to_string(faces.size()) + " faces");
      zjhost::kernel::set_kernel_tag(p.host, faces[static_cast<std::size_t>(p.face - 1)]);
    }
  }

  // Adds an entity attribute; the host's title is the reader's until the host has
  // taken the attribute, and is given back also when the host refuses it.
  static void add_entity_attribute(tag_t entity, const std::string& chars, int type, const void* value) {
    TEXT_t title = TEXT_init_string(chars.c_str());
    try {
      ES_add_attribute(entity, title, type, value);
    } catch (...) {
      try {
        TEXT_free(title);
      } catch (const Orv::Error::Exception&) {
        // The first error is the one to report.
      }
      throw;
    }
    TEXT_free(title);
  }

  void complex(const json& c, tag_t entity, int code, int index, const std::string& where) {
    only(c, {"class", "value", "link", "attributes"}, where);
    int cls = need_int(need(c, "class", where), where + " class");
    Orv::RM_complex_record* record = RM_ask_complex_record(entity, code, index, cls, 0);
    if (record == nullptr) fail(where, "the complex record could not be made");
    if (c.contains("value")) record->value = need_int(c["value"], where + " value");
    if (c.contains("link")) {
      tag_t link = resolve(c["link"], where + " link");
      record->link = link == NULL_TAG ? nullptr : zjhost::object_of_tag(link);
    }
    if (c.contains("attributes")) set_attributes(record->GetTag(), c["attributes"], where);
  }

  void set_attributes(tag_t t, const json& atts, const std::string& where) {
    if (!atts.is_object()) fail(where, "attributes must be an object");
    for (const auto& [key, value] : atts.items()) {
      auto sep = key.rfind("::");
      if (sep == std::string::npos || sep == 0 || sep + 2 >= key.size())
        fail(where, "attribute " + quoted(key) + " must be written class::member");
      std::string cls = key.substr(0, sep), member = key.substr(sep + 2);
      const int id = zjhost::attribute_of_part(cls, member);
      Orv::OM::AttributeValue v = attribute(value, where + " attribute " + quoted(key));
      const zjhost::AttributeInfo* info = zjhost::attribute_info(id);
      if (info != nullptr && info->kind >= 0 && static_cast<std::size_t>(info->kind) != v.index())
        fail(where, "attribute " + quoted(key) + " holds " + kind_name(static_cast<std::size_t>(info->kind)) + ", not " +
                        kind_name(v.index()));
      if (!zjhost::set_object_attribute(t, id, std::move(v)))
        fail(where, "attribute " + quoted(key) + " could not be set");
    }
  }

  Orv::OM::AttributeValue attribute(const json& v, const std::string& where) const {
    if (v.is_number_integer()) return need_int(v, where);
    if (v.is_number_float()) return v.get<double>();
    if (is_text(v)) return need_text(v, where);
    if (v.is_object() && v.contains("tag")) return resolve(v, where);
    if (v.is_object() && v.contains("pointer")) {
      tag_t t = resolve(json{{"tag", v["pointer"]}}, where);
      return static_cast<void*>(t == NULL_TAG ? nullptr : zjhost::object_of_tag(t));
    }
    if (v.is_object() && v.contains("ints") && v["ints"].is_array()) {
      std::vector<int> out;
      for (const auto& x : v["ints"]) out.push_back(need_int(x, where));
      return out;
    }
    if (v.is_object() && v.contains("reals") && v["reals"].is_array()) {
      std::vector<double> out;
      for (const auto& x : v["reals"]) {
        if (!x.is_number()) fail(where, "expected a real");
        out.push_back(x.get<double>());
      }
      return out;
    }
    if (v.is_object() && v.contains("tags") && v["tags"].is_array()) {
      std::vector<tag_t> out;
      for (const auto& x : v["tags"]) out.push_back(resolve(json{{"tag", x}}, where));
      return out;
    }
    fail(where, "unreadable attribute value");
  }

  void object_body(const json& o, const std::string& where) {
    tag_t t = tags_.at(o["id"].get<int>());
    if (o.contains("name")) {
      Orv::OM::UserObjectName::Set(t, need_text(o["name"], where, "name must be a text"));
    }
    if (o.contains("attributes")) set_attributes(t, o["attributes"], where);
    if (o.contains("knowledge"))
      knowledge(t, o["knowledge"], where);
    else if (zjhost::object_of_tag(t)->GetClassId() == zjhost::class_id(kInstanceClass))
      fail(where, "a knowledge instance needs \"knowledge\"");
    if (o.contains("of_part") || o.contains("feature_records")) cm_part(t, o, where);
    if (o.contains("fields")) table_fields(t, o["fields"], where);
  }

  // A knowledge instance: "Root:" and its names, each ended by ':'.
  static bool chain_form(const std::string& chain) {
    return chain.rfind("Root:", 0) == 0 && chain.back() == ':' && chain.find("::") == std::string::npos;
  }

  // A knowledge instance's name chain, class and rules, kept until the whole part is read.
  void knowledge(tag_t t, const json& k, const std::string& where) {
    if (zjhost::object_of_tag(t)->GetClassId() != zjhost::class_id(kInstanceClass))
      fail(where, std::string("knowledge belongs to a ") + kInstanceClass);
    if (!k.is_object()) fail(where, "knowledge must be an object");
    for (auto it = k.begin(); it != k.end(); ++it)
      if (it.key() != "chain" && it.key() != "class" && it.key() != "rules")
        fail(where, "unknown member " + quoted(it.key()) + " of knowledge");
    PendingInstance pending{t, need_text(need(k, "chain", where), where, "a chain is a text"),
                            need_text(need(k, "class", where), where, "a rule class is a text"), {}};
    if (!chain_form(pending.chain)) fail(where, "a chain is \"Root:\" and names, each ended by ':'");
    if (pending.class_name.empty()) fail(where, "a rule class is not empty");
    if (k.contains("rules")) {
      if (!k["rules"].is_array()) fail(where, "rules must be a list");
      for (const json& r : k["rules"]) {
        if (!r.is_array() || r.size() != 2) fail(where, "a rule is [name, formula]");
        pending.rules.emplace_back(need_text(r[0], where, "a rule name is a text"),
                                   need_text(r[1], where, "a formula is a text"));
      }
    }
    if (!chains_.insert(pending.chain).second) fail(where, "two knowledge instances of one chain");
    instances_.push_back(std::move(pending));
  }

  // The knowledge links, once every object is read: each names an instance of the part
  // (one link per instance) and a feature record or nothing, and each concept-model
  // part's chain of links ends.
  void knowledge_links(const json& objs) {
    const Orv::OM::ClassId link_class = zjhost::class_id("Orv::KLINK");
    std::set<tag_t> instances, linked, chained;
    for (const PendingInstance& k : instances_) instances.insert(k.tag);
    for (std::size_t i = 0; i < objs.size(); ++i) {
      const std::string where = "object " + std::to_string(i + 1);
      const tag_t t = tags_.at(objs[i]["id"].get<int>());
      Orv::OM::Object* o = zjhost::object_of_tag(t);
      if (o->GetClassId() == link_class) {
        const tag_t instance = OM_ask_tag(o, Orv::KLINK::instanceAttId);
        if (instances.count(instance) == 0) fail(where, "a knowledge link's instance is a knowledge instance");
        if (!linked.insert(instance).second) fail(where, "two knowledge links of one instance");
        const tag_t frec = OM_ask_tag(o, Orv::KLINK::frecAttId);
        if (frec != NULL_TAG && dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(frec)) == nullptr)
          fail(where, "a knowledge link's frec is an Orv::FEATURE_RECORD");
        links_.push_back(t);
      } else if (dynamic_cast<Orv::CM_part*>(o) != nullptr) {
        for (tag_t l = OM_ask_tag(o, Orv::CM_part::klink_chainAttId); l != NULL_TAG;
             l = OM_ask_tag(zjhost::object_of_tag(l), Orv::KLINK::nextAttId)) {
          if (zjhost::object_of_tag(l)->GetClassId() != link_class)
            fail(where, "a chain of knowledge links holds Orv::KLINK objects only");
          if (!chained.insert(l).second) fail(where, "a knowledge link comes twice in the chains");
        }
      }
    }
  }

  // What was kept of the knowledge model and the part's attributes goes to the host.
  void keep_part_data() {
    for (PendingInstance& k : instances_)
      if (!zjhost::kbl::adopt_instance(k.tag, part_, k.chain, k.class_name, std::move(k.rules)))
        fail("knowledge", "the knowledge instance could not be made");
    for (tag_t l : links_) zjhost::kbl::adopt_link(l);
    if (attribute_entity_ != NULL_TAG) zjhost::set_part_attribute_entity(part_, attribute_entity_);
  }

  // The part's concept-model part and its feature records.
  void cm_part(tag_t t, const json& o, const std::string& where) {
    auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(t));
    if (cm == nullptr) fail(where, "of_part and feature_records belong to an Orv::CM_part");
    if (o.contains("feature_records")) {
      const json& list = o["feature_records"];
      if (!list.is_array()) fail(where, "feature_records must be a list of ids");
      for (const json& id : list) {
        tag_t f = resolve(json{{"tag", id}}, where + " feature record");
        if (dynamic_cast<Orv::FEATURE_RECORD*>(zjhost::object_of_tag(f)) == nullptr)
          fail(where, "a feature record must be an Orv::FEATURE_RECORD");
        cm->features_.push_back(f);
      }
    }
    if (o.contains("of_part")) {
      if (!o["of_part"].is_boolean()) fail(where, "of_part must be true or false");
      if (!o["of_part"].get<bool>()) return;
      if (CM_find_cm_part(part_) != NULL_TAG) fail(where, "the part has a concept-model part already");
      zjhost::modeling::set_cm_part(part_, t);
    }
  }

  // A table record's fields, each [type] or [type, value] of its type.
  void table_fields(tag_t t, const json& list, const std::string& where) {
    if (dynamic_cast<Orv::TBL_record*>(zjhost::object_of_tag(t)) == nullptr)
      fail(where, "fields belong to an Orv::TBL_record");
    if (!list.is_array()) fail(where, "fields must be a list");
    for (const json& f : list) {
      if (!f.is_array() || f.empty()) fail(where, "a field is [type] or [type, value]");
      TBL_field_s field{need_int(f[0], where + " field type"), 0.0, 0, nullptr, NULL_TAG};
      const bool valued = field.type == 1 || field.type == 3 || field.type == 4 || field.type == 5;
      if (f.size() != (valued ? 2u : 1u)) fail(where, "a field of type " + std::to_string(field.type) + " has " +
                                                          (valued ? "one value" : "no value"));
      if (field.type == 1) {
        if (!f[1].is_number()) fail(where, "a field of type 1 holds a real");
        field.d = f[1].get<double>();
      } else if (field.type == 3) {
        field.i = need_int(f[1], where + " field");
      } else if (field.type == 5) {
        field.t = resolve(f[1], where + " field");
      }
      std::string value;
      if (field.type == 4) {
        value = need_text(f[1], where, "a field of type 4 holds a text");
        field.s = const_cast<char*>(value.c_str());
      }
      zjhost::routing::append_record_field(t, field);
    }
  }

  static constexpr const char* kInstanceClass = "KBL_instance";
  struct PendingInstance {
    tag_t tag;
    std::string chain, class_name;
    std::vector<std::pair<std::string, std::string>> rules;
  };

  tag_t part_ = NULL_TAG;
  std::map<int, tag_t> tags_;
  std::vector<tag_t> made_;
  std::vector<PendingInstance> instances_;
  std::set<std::string> chains_;
  std::vector<tag_t> links_;
  tag_t attribute_entity_ = NULL_TAG;
  std::vector<int> bodies_;  // kernel bodies made, deleted when the part is discarded
  struct PendingBodyFace {
    tag_t host, solid;
    int face;
    std::string where;
  };
  std::vector<PendingBodyFace> pending_body_faces_;  // body_face, until every body is read
};

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace

tag_t read(const std::string& text) {
  Reader reader;
  try {
    return reader.run(text);
  } catch (const Error&) {
    reader.discard();
    throw;
  } catch (const Orv::Error::Exception& e) {
    reader.discard();
    throw Error("the host refused the part: " + printable(e.what()));
  } catch (const nlohmann::json::exception& e) {
    reader.discard();
    throw Error("unreadable part: a member holds a value of the wrong kind", e.what());
  }
}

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
