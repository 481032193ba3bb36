// What CAM objects keep beside their values goes with a saved part: an operation's
// path-update flag and the operation a copy is linked to, a feed value's display code
// and the slot settings of display objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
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
