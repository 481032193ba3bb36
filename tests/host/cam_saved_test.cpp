// What CAM objects keep beside their values goes with a saved part: an operation's
// path-update flag and the operation a copy is linked to, a feed value's display code,
// the slot settings of display objects and the old tool records of a converted tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/text_form.h"

namespace {

// The objects of a type (and of the class, when given), in the order made.
template <class T>
std::vector<T*> objects_of(Orv::OM::ClassId cls = 0) {
  std::vector<T*> out;
  for (tag_t t : zjhost::all_object_tags())
    if (auto* o = dynamic_cast<T*>(zjhost::object_of_tag(t)); o != nullptr && (cls == 0 || o->GetClassId() == cls))
      out.push_back(o);
  return out;
}

TEST(CamSaved, OperationFeedAndDisplayStateRoundTrips) {
  zjhost::testing::PartBuilder b;
  b.workPart();
  zjhost::testing::CamPartBuilder cam(b.part());
  Orv::PARAM* group = cam.group(Orv::MILL_mthdClassId, cam.root(Orv::CAM_GROUP_METHOD));
  Orv::PARAM* op = cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId, group);
  Orv::OM::UserObjectName::Set(op->GetTag(), "OP");
  op->SetPathUpdate(3);
  Orv::PARAM* copy = op->CopyOperation("OP_COPY");
  ASSERT_NE(copy, nullptr);
  copy->LinkTo(op);
  copy->SetPathUpdate(-1);

  auto* data = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(cam.data_of(op)));
  ASSERT_NE(data, nullptr);
  Orv::CPARAM_feed_value* feed = Orv::CPARAM_feed_valueFactory::object(b.part());
  feed->SetDisplayCode(data, 20, -7);
  data->SetObject(20, feed);
  Orv::CPARAM_feed_value* unset = Orv::CPARAM_feed_valueFactory::object(b.part());
  data->SetObject(21, unset);
  auto* pattern = dynamic_cast<Orv::CPARAM_display*>(OM_create_object(Orv::CPARAM_disp_patternClassId));
  ASSERT_NE(pattern, nullptr);
  pattern->SetSlotText(1, "NAME=A\x01");  // a text that holds '=' and a control byte
  pattern->SetSlotValue(2, 0.25);
  pattern->SetSlotText(1, "");  // a slot set again keeps both settings, in call order
  data->SetObject(7, pattern);
  const std::vector<std::string> slots = pattern->settings_;
  const std::string text = zjhost::text_form::write(b.part());

  zjhost::reset_all();
  const tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);

  auto named = [](const std::string& name) -> Orv::PARAM* {
    for (Orv::PARAM* p : objects_of<Orv::PARAM>())
      if (Orv::OM::UserObjectName::Get(p->GetTag()) == name) return p;
    return nullptr;
  };
  Orv::PARAM* op_read = named("OP");
  Orv::PARAM* copy_read = named("OP_COPY");
  ASSERT_NE(op_read, nullptr) << text;
  ASSERT_NE(copy_read, nullptr) << text;
  EXPECT_EQ(op_read->path_update_, 3);
  EXPECT_EQ(op_read->linked_to_, NULL_TAG);
  EXPECT_EQ(copy_read->path_update_, -1);
  EXPECT_EQ(copy_read->linked_to_, op_read->GetTag());

  const auto feeds = objects_of<Orv::CPARAM_feed_value>();
  ASSERT_EQ(feeds.size(), 2u) << text;
  std::vector<int> codes;
  for (const auto* f : feeds) codes.push_back(f->AskDisplayCode());
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{-7, 0}));

  const auto displays = objects_of<Orv::CPARAM_display>(Orv::CPARAM_disp_patternClassId);
  ASSERT_EQ(displays.size(), 1u) << text;
  EXPECT_EQ(displays[0]->settings_, slots);
  EXPECT_EQ(slots, (std::vector<std::string>{"1=NAME=A\x01", "2=" + zjhost::fmt_arg(0.25), "1="}));
}

// The tool records an old tool holds when the tool conversion runs (a text that is no
// plain text, open elements, reals and ints; codes of several records) go to its CUTTER,
// its link records do not; the part's text form writes and reads them back.
TEST(CamSaved, AConvertedToolKeepsTheOldToolRecords) {
  using zjhost::rm::Element;
  zjhost::testing::PartBuilder b;
  b.workPart();
  zjhost::testing::CamPartBuilder cam(b.part());
  const tag_t pset = cam.parameterSet("P");
  const tag_t old = cam.oldTool({pset});
  Orv::OM::UserObjectName::Set(old, "LATHE5");
  zjhost::rm::Record tool;
  tool.elements = {Element::Chars("DRILL\x01 6"), Element(), Element::Real(2.0), Element::Real(-939.0),
                   Element::Int(7)};
  zjhost::rm::add_record(old, 5328966, tool);
  zjhost::rm::register_part_code(1330663988);  // the update record a part brings
  zjhost::rm::Record status;
  status.elements = {Element::Int(1), Element::Int(0), Element::Int(0)};
  zjhost::rm::add_record(old, 1330663988, status);
  status.elements = {Element::Int(-2)};
  zjhost::rm::add_record(old, 1330663988, status);

  CUTTER_convert_tools();
  const auto tools = objects_of<Orv::CUTTER>();
  ASSERT_EQ(tools.size(), 1u);
  const auto taken = tools[0]->old_records_;
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].first, 5328966);
  ASSERT_EQ(taken[0].second.size(), 1u);
  EXPECT_EQ(taken[0].second[0], tool.elements);
  EXPECT_EQ(taken[1].first, 1330663988);
  EXPECT_EQ(taken[1].second.size(), 2u);
  zjhost::rm::delete_entity(old);  // as the conversion's later step does

  const std::string text = zjhost::text_form::write(b.part());
  zjhost::reset_all();
  const tag_t part = zjhost::text_form::read(text);
  EXPECT_EQ(zjhost::text_form::write(part), text);
  const auto read = objects_of<Orv::CUTTER>();
  ASSERT_EQ(read.size(), 1u) << text;
  EXPECT_EQ(read[0]->old_records_, taken) << text;
}

// The tool records of many codes read in time linear in the codes, and a code given
// twice is found however far apart the two are.
TEST(CamSaved, ToolRecordsOfManyCodesReadInLinearTime) {
  using zjhost::saved::json;
  // Codes and integers only: no link or text to translate.
  struct PlainCodec : zjhost::saved::Codec {
    json link(tag_t t) const override { return json{{"tag", t}}; }
    tag_t tag(const json&) const override { return NULL_TAG; }
    json text(const std::string& s) const override { return s; }
    std::string text(const json& j) const override { return j.get<std::string>(); }
  } codec;
  constexpr int kCodes = 60000;
  zjhost::text_form::read(R"({"version": 48, "entities": [{"id": 1, "type": 109, "class": "Orv::CUTTER"}]})");
  const auto tools = objects_of<Orv::CUTTER>();
  ASSERT_EQ(tools.size(), 1u);
  const zjhost::saved::Member* member = zjhost::saved::find_member(zjhost::saved::Scope::item, "cam_tool_records");
  ASSERT_NE(member, nullptr);
  json codes = json::array();
  for (int i = 0; i < kCodes; ++i) codes.push_back(json{{"code", i}, {"records", json::array({json::array({i})})}});
  const auto start = std::chrono::steady_clock::now();
  member->read(tools[0]->GetTag(), codes, codec);
  ASSERT_EQ(tools[0]->old_records_.size(), static_cast<std::size_t>(kCodes));
  EXPECT_EQ(tools[0]->old_records_.back().first, kCodes - 1);
  codes.push_back(json{{"code", 0}, {"records", json::array({json::array({1})})}});
  try {
    member->read(tools[0]->GetTag(), codes, codec);
    ADD_FAILURE() << "accepted";
  } catch (const zjhost::saved::BadValue& e) {
    EXPECT_STREQ(e.what(), "record code 0 is given twice");
  }
  // Under the sanitizers a search of the codes read for each code takes minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// A value on an object of the wrong kind, of the wrong form or linking to the wrong
// thing is refused, naming the item and the member.
TEST(CamSaved, MalformedValuesAreRefusedWithTheirPlace) {
  const std::pair<const char*, const char*> refused[] = {
      {R"({"id": 1, "type": 2, "cam_path_update": 1})", "entity 1 cam_path_update: belongs to a CAM object"},
      {R"({"id": 3, "class": "Orv::CPARAM_feed_value", "cam_path_update": "1"})",
       "object 1 cam_path_update: a path-update flag must be an integer"},
      {R"({"id": 3, "class": "Orv::CPARAM_feed_value", "cam_linked_to": {"tag": 1}})",
       "object 1 cam_linked_to: links to a CAM object"},
      {R"({"id": 3, "class": "Orv::CPARAM_feed_value", "cam_linked_to": {"tag": 9}})",
       "link to id 9, which is not in the part"},
      {R"({"id": 3, "class": "Orv::CPARAM_disp_path", "cam_feed_display_code": 1})",
       "object 1 cam_feed_display_code: belongs to a feed value"},
      {R"({"id": 3, "class": "Orv::CPARAM_feed_value", "cam_feed_display_code": 40000})",
       "a display code must lie within -32768..32767"},
      {R"({"id": 3, "class": "Orv::CPARAM_feed_value", "cam_display_slots": ["1=A"]})",
       "object 1 cam_display_slots: belongs to a display object"},
      {R"({"id": 3, "class": "Orv::CPARAM_disp_tool", "cam_display_slots": "1=A"})", "display slots must be a list"},
      {R"({"id": 3, "class": "Orv::CPARAM_disp_tool", "cam_display_slots": [1]})", "object 1 cam_display_slots"},
      {R"({"id": 1, "type": 2, "cam_tool_records": []})", "entity 1 cam_tool_records: belongs to a tool"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": {"code": 1}})",
       "tool records must be a list"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": [{"code": 1, "records": [[1]], "n": 1}]})",
       "has an unknown member \"n\""},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": [{"code": 1.5, "records": [[1]]}]})",
       "a code must be an integer"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": [{"code": 1, "records": []}]})",
       "record code 1 has no records"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER",
           "cam_tool_records": [{"code": 1, "records": [[1]]}, {"code": 1, "records": [[2]]}]})",
       "record code 1 is given twice"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": [{"code": 1, "records": [1]}]})",
       "a tool record must be a list"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER",
           "cam_tool_records": [{"code": 1, "records": [[{"tag": 1}]]}]})",
       "an element of a tool record is an integer, a real, a text or null"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER", "cam_tool_records": [{"code": 1, "records": [[true]]}]})",
       "an element of a tool record is an integer, a real, a text or null"},
      {R"({"id": 1, "type": 109, "class": "Orv::CUTTER",
           "cam_tool_records": [{"code": 1, "records": [[3000000000]]}]})",
       "an element must be an integer of the int range"},
  };
  for (const auto& [item, message] : refused) {
    SCOPED_TRACE(item);
    const bool entity = std::string(item).find("\"type\"") != std::string::npos;
    const std::string bad = std::string(R"({"version": 48, "entities": [)") +
                            (entity ? item : R"({"id": 1, "type": 2})") + R"(], "objects": [)" + (entity ? "" : item) +
                            "]}";
    try {
      zjhost::text_form::read(bad);
      ADD_FAILURE() << "accepted";
    } catch (const zjhost::text_form::Error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
