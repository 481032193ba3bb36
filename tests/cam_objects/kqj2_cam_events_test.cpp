// The QJ2 conversion of spindle, tool-change and compensation events of an operation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "item_lists.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Orv::PATH_ude_param;
using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;
using Strings = std::vector<std::string>;

// Builds an option parameter, whose value goes into text. The toggle matters to the conversion: a
// speed built with toggle 0 is not written even under an ACTIVE status, while one left at the
// default of -1 is.
PATH_ude_param opt(const std::string& name, const std::string& value, int toggle = -1) {
  PATH_ude_param p;
  p.name = name;
  p.type = 'o';
  p.text = value;
  p.toggle = toggle;
  return p;
}
// The type letter is passed in because the events mix kinds: 'd' for speeds and offsets, 'i' for
// tool numbers and registers, 'b' for flags. In each case the value is held in number, never in
// text.
PATH_ude_param num(char type, const std::string& name, double value, int toggle = -1) {
  PATH_ude_param p;
  p.name = name;
  p.type = type;
  p.number = value;
  p.toggle = toggle;
  return p;
}
PATH_ude_param str(const std::string& name, const std::string& value) {
  PATH_ude_param p;
  p.name = name;
  p.type = 's';
  p.text = value;
  return p;
}

// What a test needs to drive one conversion. The pointers are plain and own nothing; cam points
// into the fixture's cam_, so it stays usable only until the next make().
struct Op {
  Orv::PARAM* op = nullptr;
  Orv::PATH_ud_entity* start = nullptr;
  Orv::PATH_ud_entity* end = nullptr;
  CamPartBuilder* cam = nullptr;
};

// An operation of the type code with a start and an end list (tag parameters 114, 115).
class Events : public ::testing::Test {
 protected:
  // Type code 110 serves as the milling case and 510 as the turning case in these tests. Units 0
  // is the metric part on which the surface speed test relies. The lists are tied to the operation
  // only through their tags, so both must exist before parameters 114 and 115 are set.
  Op make(int type_code, int units = 0, Orv::OM::ClassId cls = Orv::OPRClassId) {
    PartBuilder b;
    b.workPart().version(39).units(units);
    cam_ = std::make_unique<CamPartBuilder>(b.part());
    Op o;
    o.op = cam_->operation(cls, Orv::OPR_dataClassId, cam_->root(Orv::CAM_GROUP_PROGRAM));
    o.op->type_code_ = type_code;
    // Values the operation inherits from its group, so that it may take its own.
    Orv::PARAM* program = cam_->root(Orv::CAM_GROUP_PROGRAM);
    for (int i : {4008, 4011, 4013, 4014, 4100, 4101, 1042}) cam_->intValue(program, i, 0);
    for (int i : {4003, 4005, 4012}) cam_->realValue(program, i, 0.0);
    for (int i : {4009, 4010}) cam_->textValue(program, i, "");
    o.start = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(b.part(), Orv::PATH_ud_entityClassId));
    o.end = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(b.part(), Orv::PATH_ud_entityClassId));
    tag(o.op, 114, o.start->GetTag());
    tag(o.op, 115, o.end->GetTag());
    o.cam = cam_.get();
    b.build();
    return o;
  }
  void tag(Orv::PARAM* object, int index, tag_t value) {
    Orv::ParamValue v;
    v.kind = Orv::ParamKind::Tag;
    v.tags = {value};
    cam_->value(object, index, v);
  }
  // The parameter writes of the object as "index=value".
  static Strings sets(const Orv::PARAM* object) { return cam_test::param_sets(object); }
  // Kept in the fixture because tests go on adding values through Op::cam after make() has
  // returned; a second make() replaces it.
  std::unique_ptr<CamPartBuilder> cam_;
};

// The speeds 100, 200 and 300 show which event is used. The last gives 4005=300 and turns into the
// marker, the one before gives 4011=200 and stays in the list, and the first writes nothing. The
// last event is named "spindle_on", so both names count as spindle events, and "ACTIVE" and
// "Active" both count as active.
TEST_F(Events, OfThreeSpindleEventsTheLastIsWrittenAndMarkedTheOneBeforeFeedsTheApproach) {
  Op o = make(510);
  zjhost::cam::add_event(o.start, "spindle", "Spindle On", {num('d', "spindle_speed", 100)});
  zjhost::cam::add_event(o.start, "spindle", "Spindle",
                         {opt("command_status", "ACTIVE"), num('d', "spindle_speed", 200)});
  zjhost::cam::add_event(o.start, "spindle_on", "Spindle On",
                         {opt("command_status", "Active"), num('d', "spindle_speed", 300),
                          opt("spindle_direction", "cclw", 0)});
  // Clearing after the setup leaves only the calls of the conversion itself to be counted.
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
  EXPECT_EQ(zjhost::cam::event_names(o.start), (Strings{"spindle", "spindle", "[Spindle_Marker]"}));
  // Two of the three events carry the title "Spindle On", and two title conversions are expected.
  EXPECT_EQ(zjhost::journal().calls_of("PATH_ude_convert_spindle_tlchange_uiname").size(), 2u);
  // The comparison covers order as well as values. Several parameters are written twice, a first
  // value and then the final one, as in 4008=3 followed by 4008=0; both writes are part of the
  // expected result.
  EXPECT_EQ(sets(o.op), (Strings{"4011=200", "4014=1", "4008=3", "4008=0", "4005=300", "4100=3", "4100=0", "4101=2",
                                 "4013=1"}));
}

// Only the inactive event leaves the list without a trace; the others are replaced by the marker.
// The speed of 50 reaches no parameter in any case: the status is missing, inactive or user
// defined, or the speed itself is toggled off.
TEST_F(Events, TheLastSpindleEventByItsCommandStatus) {
  struct Case {
    const char* what;
    std::vector<PATH_ude_param> params;
    Strings list;
    Strings writes;
  } cases[] = {
      {"inactive: removed, defaults written", {opt("command_status", "INACTIVE"), num('d', "spindle_speed", 50)},
       {}, {"4008=3", "4008=0"}},
      {"no status: defaults and a marker", {num('d', "spindle_speed", 50)}, {"[Spindle_Marker]"}, {"4008=3", "4008=0"}},
      {"user defined: text only, direction none",
       {opt("command_status", "user defined"), num('d', "spindle_speed", 50), str("spindle_text", "S50")},
       {"[Spindle_Marker]"}, {"4008=3", "4008=0", "4010=S50"}},
      {"toggled off speed", {opt("command_status", "ACTIVE"), num('d', "spindle_speed", 50, 0)},
       {"[Spindle_Marker]"}, {"4008=3", "4008=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh state, so that objects and writes of the case before cannot
    // leak into its result.
    zjhost::testing::reset();
    Op o = make(110);
    zjhost::cam::add_event(o.start, "spindle", "Spindle", c.params);
    zjhost::journal().clear();
    varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
    EXPECT_EQ(zjhost::cam::event_names(o.start), c.list);
    EXPECT_EQ(sets(o.op), c.writes);
  }
}

// 100 feet per minute are 100 * 0.3048 = 30.48 metres per minute, written to 4003. With a diameter
// of 10 mm the revolutions are 30480 / (pi * 10), about 970.2, written to 4005. The blank range
// yields no write of 4009, and the text of 200 characters is cut to 131.
TEST_F(Events, SurfaceSpeedInAMetricPartIsStoredInMetresWithRevolutionsFromMillimetres) {
  Op o = make(110, 0);
  o.cam->lengthValue(o.op, 1000, 10.0, Orv::PARAM_UNIT_ABSOLUTE);
  zjhost::cam::add_event(o.start, "spindle", "Spindle",
                         {opt("command_status", "ACTIVE"), num('d', "spindle_speed", 100), opt("spindle_mode", "SFM"),
                          str("spindle_range", " "), str("spindle_text", std::string(200, 'x'))});
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
  // The speeds are compared as printed text, so 30.479999999999997 also pins the rounding;
  // reordering the multiplications in the conversion could change the last digits.
  EXPECT_EQ(sets(o.op), (Strings{"4008=1", "4003=5", "4003=30.479999999999997", "4005=10", "4005=970.20853308819403",
                                 "4013=1", "4010=" + std::string(131, 'x')}));
}

// A surface speed or revolutions past the double range are written as the largest real.
TEST_F(Events, SpindleValuesPastTheDoubleRangeStayNumbers) {
  struct Case {
    const char* mode;
    double diameter;
  };
  // Each pair overflows the derived value. With RPM the surface speed grows with the diameter, so
  // 1e308 times 1e300 is out of range; with SFM and SMM the revolutions are divided by the
  // diameter, so 1e-9 pushes them past the limit.
  for (const Case& c : {Case{"RPM", 1e300}, Case{"SFM", 1e-9}, Case{"SMM", 1e-9}}) {
    SCOPED_TRACE(c.mode);
    zjhost::testing::reset();
    Op o = make(110, 0);
    o.cam->lengthValue(o.op, 1000, c.diameter, Orv::PARAM_UNIT_ABSOLUTE);
    zjhost::cam::add_event(o.start, "spindle", "Spindle",
                           {opt("command_status", "ACTIVE"), num('d', "spindle_speed", 1e308), opt("spindle_mode", c.mode)});
    zjhost::journal().clear();
    varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
    const Strings writes = sets(o.op);
    bool saturated = false;
    // Looks for the text of infinity and NaN in every write, and for at least one write of the
    // largest double, so that dropping the overflowing value altogether would fail as well.
    for (const std::string& w : writes) {
      EXPECT_EQ(w.find("inf"), std::string::npos) << w;
      EXPECT_EQ(w.find("nan"), std::string::npos) << w;
      saturated = saturated || w.find("1.7976931348623157e+308") != std::string::npos;
    }
    EXPECT_TRUE(saturated) << ::testing::PrintToString(writes);
  }
}

TEST_F(Events, WithTheFeedsFlagAnOwnSpindleSpeedKeepsEverythingButTheTexts) {
  Op o = make(110);
  // Gives the operation its own speed of 77. With the last argument true this suppresses mode,
  // speed and the other spindle writes, leaving just the range and the text.
  o.cam->realValue(o.op, 4005, 77.0);
  zjhost::cam::add_event(o.start, "spindle", "Spindle",
                         {opt("command_status", "ACTIVE"), num('d', "spindle_speed", 100), str("spindle_range", "HIGH"),
                          str("spindle_text", "T")});
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_path_events(o.op, false, true);
  EXPECT_EQ(sets(o.op), (Strings{"4009=HIGH", "4010=T"}));
}

// With full set, parameters that the event lacks are reset too; without it, an inactive event
// touches only 1155. The pairs start with a fixed value even if it equals the final one, as 1035=2
// followed by 1035=2 shows for an offset of 2.
TEST_F(Events, TheLastToolChangeInBothForms) {
  struct Case {
    const char* what;
    int type_code;
    bool full;
    std::vector<PATH_ude_param> params;
    Strings list, writes;
  } cases[] = {
      {"inactive, full form: presences cleared", 110, true, {opt("command_status", "INACTIVE")}, {},
       {"1159=2", "1159=0", "1038=2", "1038=0", "1162=2", "1162=0", "1158= ", "1158=", "1155=1", "1155=0",
        "1107=2", "1107=0", "1040=2", "1040=0", "1161=2", "1161=0", "1156=2", "1156=0", "1160=2", "1160=0",
        "1034=2", "1034=0"}},
      {"inactive, present form", 110, false, {opt("command_status", "INACTIVE")}, {}, {"1155=1", "1155=0"}},
      {"active milling, present form", 110, false,
       {num('i', "tool_number", 5), str("tool_text", "T5"), num('i', "tool_adjust_register", 0),
        num('d', "tool_z_offset", 1.5), num('b', "tool_change_type", 1)},
       {"[Tool_Change_Marker]"},
       {"117=1", "1038=2", "1038=5", "1158= ", "1158=T5", "1155=1", "1155=0", "1040=2", "1040=0", "1034=2",
        "1034=1.5"}},
      {"active turning, present form: a zero angle beside a radius", 510, false,
       {num('d', "tool_angle", 0), num('d', "tool_radius", 0.4), opt("head_type", "rear"),
        num('d', "tool_x_offset", 2)},
       {"[Tool_Change_Marker]"},
       {"117=1", "1155=1", "1155=0", "2764=1", "2764=0", "2766=2", "2766=0.40000000000000002", "1157=2",
        "1157=2", "1035=2", "1035=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zjhost::testing::reset();
    Op o = make(c.type_code);
    // An earlier tool change of the other kind, which must stay untouched: the last tool change is
    // picked across both names, whatever the type code of the operation.
    zjhost::cam::add_event(o.start, "mill_tool_change", "Tool Change", {});
    zjhost::cam::add_event(o.start, "lathe_tool_change", "Tool Change", c.params);
    zjhost::journal().clear();
    varnel::cam::KQJ2_cam_convert_path_events(o.op, c.full, false);
    Strings list = c.list;
    list.insert(list.begin(), "mill_tool_change");
    EXPECT_EQ(zjhost::cam::event_names(o.start), list);
    EXPECT_EQ(sets(o.op), c.writes);
  }
}

// The register 7 lands in 1149, while 1140, 1139, 1142 and 1141 are reset to 0. The choice is set
// up by 1132 on the tool and 2683 on the operation.
TEST_F(Events, ATypeFourToolChoosesItsOffsetSetByTheOperation) {
  Op o = make(510);
  Orv::PARAM* tool = o.cam->object(Orv::CUTTERClassId, nullptr, 4);
  o.op->tool_ = tool->GetTag();
  o.cam->intValue(tool, 1132, 1).intValue(o.op, 2683, 1);
  zjhost::cam::add_event(o.start, "lathe_tool_change", "Tool Change", {num('i', "tool_adjust_register", 7)});
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_path_events(o.op, true, false);
  Strings writes = sets(o.op);
  // Must stop the test on failure, since stepping back 11 places in a shorter vector would be
  // undefined. Only the tail is compared; the writes before it are not checked here.
  ASSERT_GE(writes.size(), 11u);
  EXPECT_EQ(Strings(writes.end() - 11, writes.end()), (Strings{"1150=1", "1149=2", "1149=7", "1140=2", "1140=0", "1139=2",
                                                              "1139=0", "1142=2", "1142=0", "1141=2", "1141=0"}));
}

// Events of the end list get their titles converted but are neither replaced by markers nor
// written to the operation.
TEST_F(Events, EndListsAndEventsWithoutAMap) {
  Op o = make(110);
  zjhost::cam::add_event(o.start, "spindle", "Spindle", {}, false);  // no map: dropped
  zjhost::cam::add_event(o.start, "user", "User", {});
  zjhost::cam::add_event(o.end, "spindle", "Spindle On", {});
  zjhost::cam::add_event(o.end, "mill_tool_change", "Tool Change", {});
  zjhost::cam::add_event(o.end, "mill_tool_change", "Change", {});
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
  EXPECT_EQ(zjhost::cam::event_names(o.start), Strings{"user"});
  EXPECT_EQ(zjhost::cam::event_names(o.end), (Strings{"spindle", "mill_tool_change", "mill_tool_change"}));
  // "Spindle On" and "Tool Change" account for the two calls; the event already titled "Change"
  // needs none.
  EXPECT_EQ(zjhost::journal().calls_of("PATH_ude_convert_spindle_tlchange_uiname").size(), 2u);
  EXPECT_TRUE(sets(o.op).empty());
}

// The inactive cutcom is removed even though it carries the override flag, while the active one
// with the same flag stays. Of the events left, only one goes through the compensation conversion.
TEST_F(Events, CompensationEvents) {
  Op o = make(110);
  PATH_ude_param overide = num('b', "Overide_operation_param", 1);
  zjhost::cam::add_event(o.start, "cutcom", "Cutcom", {overide});
  zjhost::cam::add_event(o.start, "cutcom", "Cutcom", {opt("command_status", "INACTIVE"), overide});
  zjhost::cam::add_event(o.start, "length_compensation", "Length", {});
  zjhost::cam::add_event(o.start, "other", "Other", {});
  zjhost::journal().clear();
  varnel::cam::KQJ2_cam_convert_cutcom_events(o.op);
  EXPECT_EQ(zjhost::cam::event_names(o.start), (Strings{"cutcom", "length_compensation", "other"}));
  EXPECT_EQ(zjhost::journal().calls_of("PATH_ude_convert_cutcom_and_tlcomp").size(), 1u);
}

TEST_F(Events, ACorruptListEndsAndBrokenPreviousLinksAreRepaired) {
  Op o = make(110);
  Orv::PATH_ude* a = zjhost::cam::add_event(o.start, "spindle", "Spindle", {});
  Orv::PATH_ude* b = zjhost::cam::add_event(o.start, "user", "User", {});
  Orv::PATH_ude* c = zjhost::cam::add_event(o.start, "spindle", "Spindle", {});
  // Breaks the backward links of the second and third event while the forward chain stays whole,
  // so the order can still be recovered from it.
  OM_set_pointer(b, Orv::PATH_event::prevAttId, nullptr);
  OM_set_pointer(c, Orv::PATH_event::prevAttId, nullptr);
  varnel::cam::KQJ2_cam_convert_cutcom_events(o.op);
  EXPECT_EQ(OM_ask_pointer(c, Orv::PATH_event::prevAttId), b);
  EXPECT_EQ(OM_ask_pointer(b, Orv::PATH_event::prevAttId), a);
  // The last event now leads back to the first, so a walk that waits for a null next pointer would
  // never finish. The conversion must stop after c and still treat it as the last spindle event,
  // which is why the marker stands third.
  OM_set_pointer(c, Orv::PATH_event::nextAttId, a);  // a cycle
  varnel::cam::KQJ2_cam_convert_path_events(o.op, false, false);
  EXPECT_EQ(zjhost::cam::event_names(o.start), (Strings{"spindle", "user", "[Spindle_Marker]"}));
}

}  // namespace
