// The V16 in-path converters of operations and of generic operation data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// A dialog item with its text as a std::string, so that whole lists compare by value; the host's
// CAM_item_id_s keeps the text in a fixed-size array.
struct Item {
  int code;
  std::string text;
  bool operator==(const Item& o) const { return code == o.code && text == o.text; }
};
// GoogleTest prints the items through this operator when two lists differ.
std::ostream& operator<<(std::ostream& os, const Item& i) { return os << i.code << ":\"" << i.text << "\""; }

// The texts are copied out before SM_free releases the host's array. An entity without a list
// gives an empty vector.
std::vector<Item> items_of(tag_t entity) {
  int n = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(entity, &n, &items);
  std::vector<Item> out;
  for (int i = 0; i < n; ++i) out.push_back({items[i].code, items[i].text});
  SM_free(items);
  return out;
}

// A data object of the class and its old entity (an old operation of the code).
struct Pair {
  // Comes from a dynamic_cast in make(), so it is null when the class given there does not derive
  // from OPR_data.
  Orv::OPR_data* data = nullptr;
  tag_t old = NULL_TAG;
  tag_t part = NULL_TAG;
};
// Makes no parameter set. A test that needs one opens another CamPartBuilder on the returned part
// and links the set to the old operation; the part outlives the builders used here.
Pair make(Orv::OM::ClassId cls, int code) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  Pair p;
  p.part = b.part();
  p.old = cam.oldOperation(code);
  p.data = dynamic_cast<Orv::OPR_data*>(cam.object(cls));
  return p;
}

// (The group editing item's text "Group Editing" is not kept by the list records: 2024
// carries no text.)
TEST(K160CamConvertOprData, DialogItemListIsRebuiltAroundTheFirstGroupItem) {
  struct Case {
    std::vector<Item> old, want;
  };
  // In each row the first 2000 comes out as 2024, and items that stood before it can land behind
  // it: in the first row "b" stays ahead while "a" moves behind the following 1000. In the last
  // row the 1000 after the second 2000 is gone as well, so four items become two.
  const std::vector<Case> cases = {
      {{{1000, ""}, {1001, "a"}, {1001, "b"}, {2000, ""}, {1000, ""}, {5, ""}},
       {{1000, ""}, {1001, "b"}, {2024, ""}, {1000, ""}, {1001, "a"}, {5, ""}}},
      {{{1001, "a"}, {2000, ""}}, {{2024, ""}, {1001, "a"}}},
      {{{7, ""}, {2000, ""}}, {{2024, ""}, {7, ""}}},
      // A second group item is dropped: the list written is shorter than the old one.
      {{{2000, ""}, {5, ""}, {2000, ""}, {1000, ""}}, {{2024, ""}, {5, ""}}},
  };
  for (const Case& c : cases) {
    Pair p = make(Orv::PMOP_pm_dataClassId, 110);
    std::vector<CAM_item_id_s> raw;
    for (const Item& i : c.old) {
      CAM_item_id_s item{};
      item.code = i.code;
      std::snprintf(item.text, sizeof item.text, "%s", i.text.c_str());
      raw.push_back(item);
    }
    OPER_write_dialog_custom_data(p.old, static_cast<int>(raw.size()), raw.data());
    K160_cam_convert_opr_data(p.data, p.old);
    // The old list was written to the old entity and the new one is read from the data object, so
    // this also checks that the converter carries the list across.
    EXPECT_EQ(items_of(p.data->ask_tag()), c.want);
  }
}

// The global block: only indexes of the data class are written; the direction rules
// write back into the block the integers that follow them.
TEST(K160CamConvertOprData, GlobalParametersFollowTheClassListAndTheDirectionRules) {
  // An index has to be declared for the data class before the conversion, or the converter leaves
  // it out. Index 20 is declared for PMOP_pm_data only, which is why the OLDOPR_data row expects
  // no value there.
  zjhost::cam::declare_index(Orv::PMOP_pm_dataClassId, 20, 16);
  for (int i : {10, 29, 36, 1215, 1216, 1205, 56}) zjhost::cam::declare_index(Orv::PMOP_pm_dataClassId, i, 3);
  struct Case {
    Orv::OM::ClassId cls;
    int mode556;
    double vz;
    bool has20, has1215;
    int want29;
    int display;  // the feed record's display code; one past 16 bits is held to the field
    std::string want_display;
  };
  // The first two rows change the mode and the vector's z together: mode 4 with z 1.0 gives a 1215
  // entity and 29 = 1, mode 1 with z 0.0 gives no entity and 29 = 0. The -1 of the third row is
  // not compared, since the checks on 29 run only where index 20 is expected.
  for (const Case& c : std::vector<Case>{{Orv::PMOP_pm_dataClassId, 4, 1.0, true, true, 1, 9, "9"},
                                         {Orv::PMOP_pm_dataClassId, 1, 0.0, true, false, 0, 70000, "32767"},
                                         {Orv::OLDOPR_dataClassId, 4, 1.0, false, false, -1, 9, "9"}}) {
    Pair p = make(c.cls, 110);
    CamPartBuilder cam(p.part);
    tag_t pset = cam.parameterSet();
    cam.refersTo(p.old, pset);
    zjhost::GlobalBlock* g = zjhost::cam::entity_block(pset, "globap");
    g->set_real(0, 12.5);
    g->set_real(8, 300.0);  // feed 10
    g->set_int(584, 2);
    g->set_real(264, c.vz);  // z of the 1215 vector
    g->set_int(556, c.mode556);
    g->set_int(560, 7);  // outside 1..5: no 1216 and 36 becomes 0
    g->set_int(504, 1);  // point 1205
    g->set_int(648, 77);
    zjhost::cam::set_feed_record(p.old, 1, 0, c.display);
    // Drops the calls made while the part was set up, so that the feed calls collected below come
    // from the conversion alone.
    zjhost::journal().clear();
    K160_cam_convert_opr_data(p.data, p.old);
    SCOPED_TRACE(c.mode556);
    EXPECT_EQ(p.data->AskState(20) == Orv::PARAM_STATE_OWN, c.has20);
    if (c.has20) {
      EXPECT_EQ(p.data->AskLength(20), 12.5);
      EXPECT_EQ(p.data->AskTag(1215) != NULL_TAG, c.has1215);
      EXPECT_EQ(p.data->AskInt(29), c.want29);
      EXPECT_EQ(p.data->AskInt(36), 0);
      EXPECT_EQ(p.data->AskTag(1216), NULL_TAG);
      EXPECT_NE(p.data->AskTag(1205), NULL_TAG);
      EXPECT_EQ(p.data->AskInt(56), 77);
      // The feed: its value, then its display code (16 bits), then the third value.
      std::vector<std::string> feed;
      // The prefix "CPARAM_feed_value::" is 19 characters long, so substr(19) leaves the method's
      // name. Only the last argument is kept, which is why SetFeedValue shows 2 and not the 300.0
      // set above.
      for (const auto& call : zjhost::journal().calls())
        if (call.name.rfind("CPARAM_feed_value::", 0) == 0) feed.push_back(call.name.substr(19) + " " + call.args.back());
      // 70000 does not fit a signed 16-bit field and is held at 32767; plain truncation would give
      // 70000 - 65536 = 4464.
      EXPECT_EQ(feed, (std::vector<std::string>{"SetFeedValue 2", "SetDisplayCode " + c.want_display, "SetThird 0"}));
    }
  }
}

TEST(K160CamConvertOprData, DisplayObjectsAreFilledInSlotOrder) {
  // The display objects go to indexes 5, 6 and 7, so the class has to declare these first.
  zjhost::cam::declare_index(Orv::OLDOPR_dataClassId, 5, 9);
  zjhost::cam::declare_index(Orv::OLDOPR_dataClassId, 6, 9);
  zjhost::cam::declare_index(Orv::OLDOPR_dataClassId, 7, 9);
  Pair p = make(Orv::OLDOPR_dataClassId, 450);
  // Word: bits 1..2 = 3, bit 3 = 1, bit 0 = 0, bit 4 = 1, bits 5..8 = 9, bits 9..10 = 2.
  const int word = (3 << 1) | (1 << 3) | (1 << 4) | (9 << 5) | (2 << 9);
  // The word adds up to 6 + 8 + 16 + 288 + 1024 = 1342. The reals all differ, so a value put in
  // the wrong slot shows up in the lists below.
  const int ints[8] = {word, 4, 3, 0, 0, 0, 2, 6};
  const double reals[8] = {0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  zjhost::cam::set_display_record(p.old, ints, reals, std::string(250, 'n'));
  K160_cam_convert_opr_data(p.data, p.old);
  // A missing object, or one of another class, gives an empty list, so the comparison fails
  // instead of reading through a null pointer.
  auto settings = [&](int index) {
    auto* d = dynamic_cast<Orv::CPARAM_display*>(p.data->AskObject(index));
    return d == nullptr ? std::vector<std::string>{} : d->settings_;
  };
  // The 250-character text is cut to 200. Reals 5 to 7 fill slots 2 to 4, and the last integer, 6,
  // fills slot 5.
  EXPECT_EQ(settings(7), (std::vector<std::string>{"1=" + std::string(200, 'n'), "2=5.5", "3=6.5", "4=7.5", "5=6",
                                                   "6=0"}));
  // Slot 2 is the 9 from bits 5..8 of the word; real 1 goes to slot 3 and reals 2 to 4 to slots 7
  // to 9.
  EXPECT_EQ(settings(5), (std::vector<std::string>{"1=3", "2=9", "3=1.5", "4=1", "5=0", "6=1", "7=2.5", "8=3.5",
                                                   "9=4.5", "10=2"}));
  EXPECT_EQ(settings(6), (std::vector<std::string>{"1=1", "2=4"}));
}

TEST(K160CamConvertOprData, EventListsSmartReferencesAndAttributes) {
  Pair p = make(Orv::PMOP_pm_dataClassId, 110);
  CamPartBuilder cam(p.part);
  tag_t pset = cam.parameterSet();
  cam.refersTo(p.old, pset);
  zjhost::cam::set_event_list(pset, 1, 42, {5, 6, 7});
  zjhost::cam::set_event_list(pset, 2, 3, {});  // reads empty: no entity
  int code = zjhost::rm::rtc(1882), partner = 0, one = 1, two = 2, rec = 0;
  // Three references to the same entity differ only in their key. Key 1203 is stored under that
  // index, 1202 stays unset, and the three together leave a single note.
  for (auto [tag, key] : std::vector<std::pair<tag_t, int>>{{pset, 1203}, {pset, 1202}, {pset, 9999}}) {
    rm241(&p.old, &code, &partner, &one, &tag, &rec);
    rm432(&p.old, &code, &rec, &two, &one, &key);
  }
  K160_cam_convert_opr_data(p.data, p.old);
  auto* events = dynamic_cast<Orv::PATH_ud_entity*>(CSO_ask_object_of_tag(p.data->AskTag(114)));
  // List 1 becomes an entity at 114 that keeps its number, the extra value 42 and the commands in
  // order. List 2 has no commands, so 115 stays null.
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->commands_, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(events->extra_, 42);
  EXPECT_EQ(events->kind_, 1);
  EXPECT_EQ(p.data->AskTag(115), NULL_TAG);
  EXPECT_EQ(p.data->AskTag(1203), pset);
  EXPECT_EQ(p.data->AskState(1202), Orv::PARAM_STATE_NONE);
  ASSERT_EQ(zjhost::notes().size(), 1u);
  EXPECT_EQ(zjhost::notes()[0].text, "Invalid smart object type");
}

// A member record that holds no link (the boundary work leaves one for each member it
// appends) is no event list and no ring: nothing reads an element it lacks (a misuse,
// an error in the tests' strict mode).
TEST(K160CamConvertOpr, EmptyMemberRecordsAreNoEventListsAndNoRings) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  for (int subtype : {1, 7}) {
    SCOPED_TRACE(subtype);
    tag_t geometry = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, subtype);
    int code = zjhost::rm::rtc(1512), record = 0, first = 1;
    // rm206 adds a record without linking a target, unlike rm241, which takes one. Both the event
    // conversion and the ring query et0122 have to cope with such a record.
    rm206(&geometry, &code, &record);
    EXPECT_NO_THROW(varnel::cam::K160_cam_convert_geometry_events(110, geometry));
    EXPECT_EQ(et0122(&geometry, &first), NULL_TAG);
  }
}

TEST(K160CamConvertOpr, WireEdmMainLinksItsSubOperationsInOrder) {
  PartBuilder b;
  b.workPart();
  CamPartBuilder cam(b.part());
  tag_t main = cam.oldOperation(700, "MAIN");
  std::vector<tag_t> subs;
  int code = zjhost::rm::rtc(1646), partner = 0, one = 1, two = 2, rec = 0;
  for (int i = 0; i < 3; ++i) {
    subs.push_back(cam.oldOperation(700));
    // Each link carries its own type, 10, 11 or 12, so the expected calls show both the order and
    // which type belongs to which sub-operation.
    int type = 10 + i;
    rm241(&main, &code, &partner, &one, &subs.back(), &rec);
    rm432(&main, &code, &rec, &two, &one, &type);
  }
  // The values 5, 6 and 7 sit at elements 12 to 14; a transposed copy would move them to 3, 7 and
  // 11 and fail the comparison at the end.
  const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  zjhost::cam::set_old_transformation(main, m);
  zjhost::cam::set_path_update(main, 1);
  auto* op = dynamic_cast<Orv::OPR*>(cam.object(Orv::WEOPClassId));
  zjhost::journal().clear();
  K160_cam_convert_opr(op, main);
  std::vector<std::string> links;
  for (const auto& c : zjhost::journal().calls_of("WE_link_main_and_sub")) links.push_back(c.line());
  const std::string t = std::to_string(op->ask_tag());
  // The main operation appears under the new object's tag, while the sub-operations keep the tags
  // they had before the conversion.
  EXPECT_EQ(links, (std::vector<std::string>{"WE_link_main_and_sub(" + t + ", " + std::to_string(subs[0]) + ", 10)",
                                             "WE_link_main_and_sub(" + t + ", " + std::to_string(subs[1]) + ", 11)",
                                             "WE_link_main_and_sub(" + t + ", " + std::to_string(subs[2]) + ", 12)"}));
  // After the conversion no link record of code 1646 may remain on the old operation; the links
  // now exist only through the calls above.
  EXPECT_EQ(rm503(&main, &code, nullptr), 0);
  EXPECT_EQ(Orv::OM::UserObjectName::Get(op->ask_tag()), "MAIN");
  EXPECT_EQ(op->path_update_, 1);
  auto* matrix = static_cast<Orv::OM::Object*>(OM_ask_pointer(op, Orv::OPR::transformationAttId));
  ASSERT_NE(matrix, nullptr);
  std::vector<double> got;
  // The matrix is read through its stored attributes. If none is called "elements", the vector
  // stays empty and the comparison fails; std::get throws if the attribute holds another type.
  for (const auto& [info, value] : zjhost::object_attributes(matrix->GetTag()))
    if (info->member == "elements") got = std::get<std::vector<double>>(value);
  EXPECT_EQ(got, std::vector<double>(m, m + 16));
}

}  // namespace
