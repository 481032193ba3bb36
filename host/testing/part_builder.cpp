// Fixture parts for tests, and read-back helpers for records.
#include "zjhost/testing/part_builder.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "zjhost/om.h"
#include "zjhost/system.h"

namespace zjhost::testing {

// Returns the code of the error the call raised, or 0 if it raised none. Exceptions of other types
// pass through to the test.
int error_code(const std::function<void()>& call) {
  try {
    call();
  } catch (const Orv::Error::Exception& e) {
    return e.askCode();
  }
  return 0;
}

// Like error_code(), but also gives the first entry of the error's first location, or an empty
// string if it has no locations. Without an error the result is a default RaisedError.
RaisedError raised_error(const std::function<void()>& call) {
  try {
    call();
  } catch (const Orv::Error::Exception& e) {
    return {e.askCode(), e.Locations().empty() ? std::string() : e.Locations()[0].first};
  }
  return {};
}

// Registers a code with up to five layout values. Further values are ignored, and places not given
// keep the defaults of CodeSpec.
int register_layout(int code, std::initializer_list<int> layout) {
  zjhost::rm::CodeSpec spec;
  int k = 0;
  for (int v : layout)
    if (k < 5) spec.layout[k++] = v;
  return zjhost::rm::register_code(code, spec);
}

using zjhost::rm::Element;
using zjhost::rm::Kind;
using zjhost::rm::Record;

PartBuilder::PartBuilder() : part_(zjhost::create_part()) {}

// Switching it off sets the work part to NULL_TAG, even if another part had been made the work
// part since.
PartBuilder& PartBuilder::workPart(bool on) {
  CONTEXT_set_work_part(on ? part_ : NULL_TAG);
  return *this;
}
PartBuilder& PartBuilder::version(int v) {
  zjhost::set_part_version(part_, v);
  return *this;
}
PartBuilder& PartBuilder::units(int u) {
  zjhost::set_part_units(part_, u);
  return *this;
}
PartBuilder& PartBuilder::partiallyLoaded(bool on) {
  zjhost::set_partially_loaded(part_, on);
  return *this;
}
PartBuilder& PartBuilder::fileName(const std::string& name) {
  zjhost::set_part_file_name(part_, name);
  return *this;
}
PartBuilder& PartBuilder::history(std::vector<std::string> program_texts) {
  zjhost::set_save_history(part_, std::move(program_texts));
  return *this;
}

// Creates the entity and makes it current. The calls that set a state, a name or records act on
// the current entity until the next one is created.
PartBuilder& PartBuilder::entity(int type, int subtype) {
  current_ = zjhost::rm::create_entity(rmPart(), type, subtype);
  return *this;
}
// Labels the current entity for link() and tag(). Reusing a label moves it to the new entity,
// while links already made keep their old target.
PartBuilder& PartBuilder::as(const std::string& label) {
  labels_[label] = current_;
  return *this;
}
PartBuilder& PartBuilder::state(int state) {
  zjhost::rm::set_state(current_, state);
  return *this;
}
PartBuilder& PartBuilder::sleeping(bool on) {
  RM_set_sleep_state(current_, on);
  return *this;
}
PartBuilder& PartBuilder::name(const std::string& name) {
  Orv::OM::UserObjectName::Set(current_, name);
  return *this;
}
// rmwdsp takes its arguments by address, hence the pointers to the parameters.
PartBuilder& PartBuilder::display(int word, int value) {
  rmwdsp(&current_, &word, &value);
  return *this;
}

// Puts all the values into one record, whereas simpleInts() makes one record per value: {1, 2, 3}
// gives one record of three elements here and three records there.
PartBuilder& PartBuilder::ints(int code, std::vector<int> values) {
  Record r;
  for (int v : values) r.elements.push_back(Element::Int(v));
  zjhost::rm::add_record(current_, code, std::move(r));
  return *this;
}
PartBuilder& PartBuilder::reals(int code, std::vector<double> values) {
  Record r;
  for (double v : values) r.elements.push_back(Element::Real(v));
  zjhost::rm::add_record(current_, code, std::move(r));
  return *this;
}
PartBuilder& PartBuilder::text(int code, const std::string& text) {
  Record r;
  r.elements.push_back(Element::Chars(text));
  zjhost::rm::add_record(current_, code, std::move(r));
  return *this;
}
PartBuilder& PartBuilder::record(int code, std::vector<Element> elements) {
  Record r;
  r.elements = std::move(elements);
  zjhost::rm::add_record(current_, code, std::move(r));
  return *this;
}
PartBuilder& PartBuilder::simpleInts(int code, std::vector<int> values) {
  for (int v : values) ints(code, {v});
  return *this;
}
PartBuilder& PartBuilder::simpleReals(int code, std::vector<double> values) {
  for (double v : values) reals(code, {v});
  return *this;
}
PartBuilder& PartBuilder::simpleTags(int code, std::vector<tag_t> values) {
  for (tag_t v : values) record(code, {Element::Tag(v)});
  return *this;
}
// Starts a new entity, which stays current afterwards, so further records can be chained onto it.
PartBuilder& PartBuilder::oldTool(std::vector<double> values) {
  return entity(41).simpleReals(202639744, std::move(values));
}
PartBuilder& PartBuilder::oldParameterEntity(int subtype, std::vector<int> int_values, std::vector<double> real_values) {
  return entity(53, subtype).simpleInts(65600, std::move(int_values)).simpleReals(201588768, std::move(real_values));
}
// Links the current entity to a labelled one. An unknown label is remembered with the current
// entity as its source and resolved in build(), so links may point forward. Such a record is added
// only then, after the others made in the meantime, which matters if a test checks record order.
PartBuilder& PartBuilder::link(int code, int partner, const std::string& label) {
  auto it = labels_.find(label);
  if (it == labels_.end()) {
    pending_.push_back(Pending{current_, code, partner, label});
    return *this;
  }
  return linkTag(code, partner, it->second);
}
PartBuilder& PartBuilder::linkTag(int code, int partner, tag_t target) {
  Record r;
  r.elements.push_back(Element::Tag(target));
  r.partner = partner;
  zjhost::rm::add_record(current_, code, std::move(r));
  return *this;
}

// Links to a stub made for the named file instead of an entity of this part.
PartBuilder& PartBuilder::stubLink(int code, int partner, const std::string& file) {
  return linkTag(code, partner, zjhost::make_stub(file));
}
// The record must exist before its complex part can be asked for, so an empty one is added first
// and its number passed on. If no complex part comes back, the empty record stays.
PartBuilder& PartBuilder::complex(int code, int cls, int value, tag_t link) {
  int n = zjhost::rm::add_record(current_, code, Record{});
  if (Orv::RM_complex_record* c = RM_ask_complex_record(current_, code, n, cls, 0)) {
    c->value = value;
    c->link = link == NULL_TAG ? nullptr : zjhost::object_of_tag(link);
  }
  return *this;
}
// Adds one link record per member with partner 0, then sets the kinds for the code as a whole.
PartBuilder& PartBuilder::relationship(int code, int kind1, int kind2, std::vector<tag_t> members) {
  for (tag_t m : members) linkTag(code, 0, m);
  zjhost::rm::set_relationship_kind(current_, code, kind1, kind2);
  return *this;
}

// Resolves the links that waited for a label and returns the part. A label that is still unknown
// is reported as misuse.
tag_t PartBuilder::build() {
  std::vector<Pending> pending;
  // Emptying the list first keeps a second build() from adding the same links again.
  pending.swap(pending_);
  // linkTag() works on the current entity, so each link's source is made current in turn and the
  // caller's entity is put back afterwards.
  tag_t keep = current_;
  for (const Pending& p : pending) {
    current_ = p.source;
    auto it = labels_.find(p.label);
    if (it == labels_.end()) {
      zjhost::misuse(zjhost::kStrictBadArgument, "PartBuilder: no entity labelled \"%s\"", p.label.c_str());
      continue;
    }
    linkTag(p.code, p.partner, it->second);
  }
  current_ = keep;
  return part_;
}

tag_t PartBuilder::rmPart() const { return zjhost::rm_part_of(part_); }

// Gives NULL_TAG for an unknown label, without reporting it.
tag_t PartBuilder::tag(const std::string& label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? NULL_TAG : it->second;
}

// Returns the first element of each record under the code. A record without elements yields 0
// instead of being skipped, so index i still belongs to record i + 1; the real and tag versions do
// the same.
std::vector<int> simple_ints(tag_t entity, int code) {
  std::vector<int> out;
  for (const Record& r : zjhost::rm::records(entity, code))
    out.push_back(r.elements.empty() ? 0 : r.elements[0].as_int());
  return out;
}
std::vector<double> simple_reals(tag_t entity, int code) {
  std::vector<double> out;
  for (const Record& r : zjhost::rm::records(entity, code))
    out.push_back(r.elements.empty() ? 0.0 : r.elements[0].as_real());
  return out;
}
std::vector<tag_t> simple_tags(tag_t entity, int code) {
  std::vector<tag_t> out;
  for (const Record& r : zjhost::rm::records(entity, code))
    out.push_back(r.elements.empty() ? NULL_TAG : r.elements[0].as_tag());
  return out;
}

namespace {
// The prefix shows the element's kind, so the integer 2 ("i:2") and the real 2 ("r:2") differ in a
// dump. Reals are printed with six significant digits.
std::string element_text(const Element& e) {
  char buf[64];
  switch (e.kind()) {
    case Kind::Int: return "i:" + std::to_string(e.as_int());
    case Kind::Real:
      std::snprintf(buf, sizeof buf, "r:%g", e.as_real());
      return buf;
    case Kind::Tag: return "t:" + std::to_string(e.as_tag());
    case Kind::Chars: return "c:\"" + e.as_chars() + "\"";
    case Kind::None: break;
  }
  return "-";
}
std::string record_line(const Record& r) {
  std::string out;
  for (const Element& e : r.elements) {
    if (!out.empty()) out += ' ';
    out += element_text(e);
  }
  if (r.partner != 0) out += " (partner " + std::to_string(r.partner) + ")";
  return out;
}
}  // namespace

// Records are numbered from 1. A number out of range gives an empty string, the same as a record
// with no elements and no partner.
std::string record_text(tag_t entity, int code, int record) {
  std::vector<Record> rs = zjhost::rm::records(entity, code);
  if (record < 1 || static_cast<std::size_t>(record) > rs.size()) return {};
  return record_line(rs[static_cast<std::size_t>(record - 1)]);
}

// Writes one line per record, with the numbering restarting at 1 for each code, as in "65600#1:
// i:5". An entity that is not found gives an empty string.
std::string dump_entity(tag_t entity) {
  std::ostringstream out;
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  if (e == nullptr) return {};
  for (const auto& a : e->codes()) {
    int n = 0;
    for (const Record& r : a.records) out << a.code << '#' << ++n << ": " << record_line(r) << '\n';
  }
  return out.str();
}

}  // namespace zjhost::testing
