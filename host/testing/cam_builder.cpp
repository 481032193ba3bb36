// Test-side builder of CAM parts.
#include "zjhost/testing/cam_builder.h"

#include <algorithm>
#include <cstring>

#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace zjhost::testing {

// Builds CAM data in one part for tests, in two styles. Operations, parameters and their values
// are made as objects through the setup and zjhost::cam, while the older forms are made as bare
// entities whose links and fields are written as records. Many calls return the builder so that
// they can be chained, and those that create something return its object or tag. Operations and
// the data made with them are remembered in data_ for later lookup.
Orv::SETUP* CamPartBuilder::setup() { return Orv::SETUPFactory::object(part_, false); }

Orv::PARAM* CamPartBuilder::root(int kind) { return setup()->AskRoot(kind); }

// A null parent leaves the object unattached. When creation fails, null is returned and nothing is
// added to the parent.
Orv::PARAM* CamPartBuilder::object(Orv::OM::ClassId cls, Orv::PARAM* parent, int subtype) {
  Orv::PARAM* o = zjhost::cam::create_object(part_, cls, subtype);
  if (o != nullptr && parent != nullptr) parent->Add(2, o);
  return o;
}

Orv::PARAM* CamPartBuilder::operation(Orv::OM::ClassId cls, Orv::OM::ClassId data_class, Orv::PARAM* parent) {
  Orv::PARAM* op = object(cls, parent);
  // Class 0 means the operation has no data object. The operation is also returned alone if its
  // data could not be created.
  if (op == nullptr || data_class == 0) return op;
  Orv::PARAM* data = object(data_class);
  if (data == nullptr) return op;
  // Remembers the pair for data_of; the link that the part itself holds is written by uses on the
  // next line.
  data_.emplace_back(op->GetTag(), data->GetTag());
  uses(data->GetTag(), op);
  return op;
}

// Knows only the pairs made by operation(); an operation linked through uses() alone gives
// NULL_TAG.
tag_t CamPartBuilder::data_of(const Orv::PARAM* operation) const {
  for (const auto& [op, data] : data_)
    if (op == operation->GetTag()) return data;
  return NULL_TAG;
}

// Adds a link from the data to an operation under the same index that oldData uses. Each call adds
// to what is there, so one data object can serve several operations. A null operation is linked as
// NULL_TAG.
CamPartBuilder& CamPartBuilder::uses(tag_t data, const Orv::PARAM* operation) {
  int code = zjhost::rm::rtc(zjhost::cam::kDataOperationsIndex), partner = 0, record = 0;
  tag_t op = operation != nullptr ? operation->GetTag() : NULL_TAG;
  rm208(&data, &code, &partner, &op, &record);
  return *this;
}

// The typed setters below fill in a kind with its matching field and end here, so this is the one
// place where a value reaches the object.
CamPartBuilder& CamPartBuilder::value(Orv::PARAM* object, int index, Orv::ParamValue value) {
  zjhost::cam::put_value(object, index, std::move(value));
  return *this;
}
CamPartBuilder& CamPartBuilder::intValue(Orv::PARAM* object, int index, int v) {
  Orv::ParamValue p;
  p.kind = Orv::ParamKind::Int;
  p.ints = {v};
  return value(object, index, std::move(p));
}
CamPartBuilder& CamPartBuilder::realValue(Orv::PARAM* object, int index, double v) {
  Orv::ParamValue p;
  p.kind = Orv::ParamKind::Real;
  p.reals = {v};
  return value(object, index, std::move(p));
}
CamPartBuilder& CamPartBuilder::lengthValue(Orv::PARAM* object, int index, double v, int unit) {
  Orv::ParamValue p;
  p.kind = Orv::ParamKind::Length;
  p.reals = {v};
  // A length carries its unit beside the number; v is stored as given, with no conversion.
  p.unit = unit;
  return value(object, index, std::move(p));
}
CamPartBuilder& CamPartBuilder::textValue(Orv::PARAM* object, int index, const std::string& v) {
  Orv::ParamValue p;
  p.kind = Orv::ParamKind::Text;
  p.text = v;
  return value(object, index, std::move(p));
}
CamPartBuilder& CamPartBuilder::supplier(Orv::PARAM* object, Orv::PARAM* supplier) {
  object->supplier_ = supplier != nullptr ? supplier->GetTag() : NULL_TAG;
  return *this;
}

CamPartBuilder& CamPartBuilder::items(const Orv::PARAM* object, const std::vector<std::pair<int, std::string>>& items) {
  std::vector<CAM_item_id_s> raw(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    raw[i].code = items[i].first;
    // Zeroing the whole field first guarantees a terminator, since at most CAM_ITEM_TEXT_SIZE - 1
    // bytes are copied over it. A longer text is cut to that size.
    std::memset(raw[i].text, 0, sizeof raw[i].text);
    std::memcpy(raw[i].text, items[i].second.data(), std::min<std::size_t>(items[i].second.size(), CAM_ITEM_TEXT_SIZE - 1));
  }
  OPER_write_dialog_custom_data(object->GetTag(), static_cast<int>(raw.size()), raw.data());
  return *this;
}

// Writes the codes and texts directly as records, unlike items(). The two lists are independent
// and may differ in length.
CamPartBuilder& CamPartBuilder::storedItems(tag_t entity, const std::vector<int>& codes,
                                            const std::vector<std::string>& texts) {
  int codes_code = zjhost::rm::rtc(zjhost::cam::kItemCodesIndex);
  int texts_code = zjhost::rm::rtc(zjhost::cam::kItemTextsIndex);
  // Called for both codes before any write, also when the new lists are empty.
  rm221(&entity, &codes_code);
  rm221(&entity, &texts_code);
  int n = static_cast<int>(codes.size());
  // All codes go in one call, whereas each text gets a call of its own. With no codes the call is
  // skipped.
  if (n > 0) rm202(&entity, &codes_code, &n, codes.data());
  for (const std::string& t : texts) {
    int length = static_cast<int>(t.size());
    rm205(&entity, &texts_code, &length, t.data());
  }
  return *this;
}

tag_t CamPartBuilder::oldEntity(int type, int subtype) {
  return zjhost::rm::create_entity(PART_ask_rm_part_of_part(part_), type, subtype);
}

// The header carries the type code, so it is added before the operation is used further. An empty
// name leaves the entity unnamed.
tag_t CamPartBuilder::oldOperation(int type_code, const std::string& name, int subtype) {
  tag_t op = oldEntity(Orv::RM_TYPE_CAM_OPERATION, subtype);
  zjhost::cam::add_operation_header(op, type_code);
  if (!name.empty()) Orv::OM::UserObjectName::Set(op, name);
  return op;
}

tag_t CamPartBuilder::oldData(int type_code, const std::vector<tag_t>& operations) {
  tag_t data = oldEntity(Orv::RM_TYPE_CAM_OPERATION_DATA, 0);
  zjhost::cam::add_operation_header(data, type_code);
  int code = zjhost::rm::rtc(zjhost::cam::kDataOperationsIndex), partner = 0, record = 0;
  // One link per operation, in the order given; an empty list makes data that no operation uses.
  for (tag_t op : operations) rm208(&data, &code, &partner, &op, &record);
  return data;
}

tag_t CamPartBuilder::parameterSet(const std::string& name) {
  tag_t pset = oldEntity(107, 0);
  if (!name.empty()) Orv::OM::UserObjectName::Set(pset, name);
  return pset;
}

// Links the entity to a parameter set under index 596; oldTool uses 1004 for its own sets.
CamPartBuilder& CamPartBuilder::refersTo(tag_t entity, tag_t pset) {
  int code = zjhost::rm::rtc(596), partner = 0, record = 0;
  rm208(&entity, &code, &partner, &pset, &record);
  return *this;
}

tag_t CamPartBuilder::oldTool(const std::vector<tag_t>& psets) {
  tag_t tool = oldEntity(Orv::RM_TYPE_CAM_TOOL, 0);
  int code = zjhost::rm::rtc(1004), partner = 0, record = 0;
  for (tag_t pset : psets) rm208(&tool, &code, &partner, &pset, &record);
  return tool;
}

tag_t CamPartBuilder::oldTask(const std::vector<tag_t>& operations) {
  tag_t task = oldEntity(Orv::RM_TYPE_CAM_TASK, 0);
  // The task stores only its first operation, or NULL_TAG for an empty list; the others are
  // reached by following the links from one to the next.
  if (Orv::OM::Object* object = TAG_ask_pointer_of_tag(task))
    OM_set_tag(object, Orv::TASK_om::first_oper_tagAttId, operations.empty() ? NULL_TAG : operations.front());
  // Operations a, b, c give a to b and b to c, and the last one's link is not touched. Writing i +
  // 1 < size keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < operations.size(); ++i) zjhost::cam::set_next_oper(operations[i], operations[i + 1]);
  return task;
}

}  // namespace zjhost::testing

namespace zjhost::testing {

tag_t CamPartBuilder::moveRecord(const std::vector<int>& ints, const std::vector<double>& reals, tag_t t) {
  const tag_t entity = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part_), 120, 50);
  zjhost::rm::Record r;
  r.elements.push_back(zjhost::rm::Element::Tag(t));
  // Fields sit at fixed places: the tag is element 1 and the reals are 2 to 13. Missing reals
  // become 0.0 and those past the twelfth are dropped.
  for (std::size_t i = 0; i < 12; ++i) r.elements.push_back(zjhost::rm::Element::Real(i < reals.size() ? reals[i] : 0.0));
  while (r.elements.size() < 49) r.elements.push_back(zjhost::rm::Element::Int(0));
  // The zero filling above ends at element 49, so the ints take 50 to 61 whatever was passed in.
  // Changing the number of reals or the filling would shift them.
  for (std::size_t i = 0; i < 12; ++i) r.elements.push_back(zjhost::rm::Element::Int(i < ints.size() ? ints[i] : 0));
  zjhost::rm::add_record(entity, zjhost::rm::rtc(1278), std::move(r), false);
  return entity;
}

// Each pair becomes its own record of tag and kind on the new entity. The data is then given a
// link to that entity under index 620, so it must exist already.
tag_t CamPartBuilder::oldNcm(tag_t data, const std::vector<std::pair<tag_t, int>>& elements) {
  const tag_t entity = zjhost::rm::create_entity(PART_ask_rm_part_of_part(part_), 120, 20);
  for (const auto& [tag, kind] : elements) {
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Tag(tag));
    r.elements.push_back(zjhost::rm::Element::Int(kind));
    zjhost::rm::add_record(entity, zjhost::rm::rtc(1508), std::move(r), false);
  }
  zjhost::rm::Record link;
  link.elements.push_back(zjhost::rm::Element::Tag(entity));
  zjhost::rm::add_record(data, zjhost::rm::rtc(620), std::move(link), false);
  return entity;
}

// Uses the same record form as the elements of oldNcm, with the next record as the tag and 0 as
// the kind.
CamPartBuilder& CamPartBuilder::chain(tag_t record, tag_t next) {
  zjhost::rm::Record r;
  r.elements.push_back(zjhost::rm::Element::Tag(next));
  r.elements.push_back(zjhost::rm::Element::Int(0));
  zjhost::rm::add_record(record, zjhost::rm::rtc(1508), std::move(r), false);
  return *this;
}

CamPartBuilder& CamPartBuilder::startPoint(tag_t geometry, tag_t point, const double xyz[3], int kind) {
  zjhost::rm::Record r;
  r.elements.push_back(zjhost::rm::Element::Tag(point));
  for (int i = 0; i < 3; ++i) r.elements.push_back(zjhost::rm::Element::Real(xyz[i]));
  while (r.elements.size() < 41) r.elements.push_back(zjhost::rm::Element::Int(0));
  // The point is element 1, the coordinates are 2 to 4, and zeros fill up to 41, which puts the
  // kind at element 42.
  r.elements.push_back(zjhost::rm::Element::Int(kind));
  // Names 1585 as the other side of the link, matching the record's own index 1584.
  r.partner = zjhost::rm::rtc(1585);
  zjhost::rm::add_record(geometry, zjhost::rm::rtc(1584), std::move(r), false);
  return *this;
}

}  // namespace zjhost::testing
