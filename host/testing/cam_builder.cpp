// Test-side builder of CAM parts.
#include "zjhost/testing/cam_builder.h"

#include <algorithm>
#include <cstring>

#include "zjhost/rm.h"

namespace zjhost::testing {

Orv::SETUP* CamPartBuilder::setup() { return Orv::SETUPFactory::object(part_, false); }

Orv::PARAM* CamPartBuilder::root(int kind) { return setup()->AskRoot(kind); }

Orv::PARAM* CamPartBuilder::object(Orv::OM::ClassId cls, Orv::PARAM* parent, int subtype) {
  Orv::PARAM* o = zjhost::cam::create_object(part_, cls, subtype);
  if (o != nullptr && parent != nullptr) parent->Add(2, o);
  return o;
}

Orv::PARAM* CamPartBuilder::operation(Orv::OM::ClassId cls, Orv::OM::ClassId data_class, Orv::PARAM* parent) {
  Orv::PARAM* op = object(cls, parent);
  if (op == nullptr || data_class == 0) return op;
  Orv::PARAM* data = object(data_class);
  if (data == nullptr) return op;
  data_.emplace_back(op->GetTag(), data->GetTag());
  uses(data->GetTag(), op);
  return op;
}

tag_t CamPartBuilder::data_of(const Orv::PARAM* operation) const {
  for (const auto& [op, data] : data_)
    if (op == operation->GetTag()) return data;
  return NULL_TAG;
}

CamPartBuilder& CamPartBuilder::uses(tag_t data, const Orv::PARAM* operation) {
  int code = zjhost::rm::rtc(zjhost::cam::kDataOperationsIndex), partner = 0, record = 0;
  tag_t op = operation != nullptr ? operation->GetTag() : NULL_TAG;
  rm208(&data, &code, &partner, &op, &record);
  return *this;
}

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
    std::memset(raw[i].text, 0, sizeof raw[i].text);
    std::memcpy(raw[i].text, items[i].second.data(), std::min<std::size_t>(items[i].second.size(), CAM_ITEM_TEXT_SIZE - 1));
  }
  OPER_write_dialog_custom_data(object->GetTag(), static_cast<int>(raw.size()), raw.data());
  return *this;
}

CamPartBuilder& CamPartBuilder::storedItems(tag_t entity, const std::vector<int>& codes,
                                            const std::vector<std::string>& texts) {
  int codes_code = zjhost::rm::rtc(zjhost::cam::kItemCodesIndex);
  int texts_code = zjhost::rm::rtc(zjhost::cam::kItemTextsIndex);
  rm221(&entity, &codes_code);
  rm221(&entity, &texts_code);
  int n = static_cast<int>(codes.size());
  if (n > 0) rm202(&entity, &codes_code, &n, codes.data());
  for (const std::string& t : texts) {
    int length = static_cast<int>(t.size());
    rm205(&entity, &texts_code, &length, t.data());
  }
  return *this;
}

}  // namespace zjhost::testing
