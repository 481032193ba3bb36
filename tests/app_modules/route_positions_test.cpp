// Ports, route control points and positions: the derive conversion into position
// parameters and its errors, the port loop (engagement, port types, rotate flag),
// the position loop's clean-up of parts without a part type, the RCP steps and the
// fixing of positions and segment ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_modules/route_positions.h"
#include "app_modules/route_records.h"
#include "varnel/app_modules.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using Orv::OM::Object;

// Each test gets a fresh work part. Objects are built through the zjhost helpers, one conversion
// is run for a chosen version, and the result is read back from attributes or from the journal of
// host calls.
class RoutePositions : public ::testing::Test {
 protected:
  void SetUp() override {
    part_ = zjhost::create_part("route.prt");
    CONTEXT_set_work_part(part_);
    rm_ = PART_ask_rm_part_of_part(part_);
  }

  tag_t make(int type) { return zjhost::routing::create_position(rm_, type); }
  static Object* obj(tag_t t) { return TAG_ask_pointer_of_tag(t); }
  // Gives the object old derive data and the derive data given.
  static void derive(tag_t t, int method, int index, tag_t tag, int revision = 0) {
    // The old pair and the current derive data are both written, because the conversion builds
    // parameters only where an old pair is present. Revision 0 marks the object as not yet
    // converted, so calling this again makes it eligible again.
    OM_set_int(obj(t), Orv::ROUTE_position::old_derive_methodAttId, method);
    OM_set_int(obj(t), Orv::ROUTE_position::old_derive_indexAttId, index);
    ES_ROUTE_derive_data_s d{static_cast<std::int16_t>(method), static_cast<std::int16_t>(index), tag};
    ES_ROUTE_set_rte_derive(t, &d);
    ES_ROUTE_set_rte_revision(t, revision);
  }
  static ES_ROUTE_derive_data_s derive_of(tag_t t) {
    ES_ROUTE_derive_data_s d{};
    ES_ROUTE_ask_rte_derive(t, &d);
    return d;
  }
  // Returns an empty string for an object without parameters, so a test can compare class names
  // without a null check first.
  static std::string parms_class(tag_t t) {
    Orv::SO_parms* p = SO_ask_parms(t);
    return p == nullptr ? "" : zjhost::class_name(p->GetClassId());
  }
  static int old_derive_links(tag_t t) {
    // The record type code goes in and the number of matching links comes back in n.
    int code = RM__record_type_codes[varnel::route::kIdxOldDerive];
    int n = 0;
    rm503(&t, &code, &n);
    return n;
  }
  static void write_old_derive_link(tag_t t, tag_t target) {
    ES_ROUTE__write_link_values(t, 1, &target, RM__record_type_codes[varnel::route::kIdxOldDerive],
                                RM__record_type_codes[varnel::route::kIdxOldDerive + 1]);
  }
  // Runs `f`, expecting host error `code` with `text`.
  template <class F>
  static void expect_error(F&& f, int code, const std::string& text) {
    // Only the host's exception type is caught. A call that returns normally is reported as a
    // failure, and an exception of another type leaves the helper and fails the test.
    try {
      f();
      ADD_FAILURE() << "no error " << code;
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), code);
      EXPECT_EQ(e.askText(), text);
    }
  }

  tag_t part_ = 0;
  tag_t rm_ = 0;
};

TEST_F(RoutePositions, EachDeriveMethodBecomesItsPositionParameters) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  // Pairs each derive method with the parameter class it must produce and the attribute that must
  // then hold the derive tag. Method 6 has its own test, since it makes a point first.
  struct Case {
    int method;
    const char* cls;
    const Orv::OM::AttributeId* cell;
  } cases[] = {
      {1, "ROUTE_pos_at_pt_parms", &Orv::ROUTE_pos_parms::pointAttId},
      {2, "ROUTE_pos_at_seg_end_parms", &Orv::ROUTE_pos_parms::segmentAttId},
      {3, "ROUTE_pos_on_axis_parms", &Orv::ROUTE_pos_parms::axisAttId},
      {4, "ROUTE_pos_at_xform_parms", &Orv::ROUTE_pos_parms::xformAttId},
      {5, "ROUTE_pos_at_port_parms", &Orv::ROUTE_pos_parms::proto_portAttId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    tag_t p = make(RM_TYPE_ROUTE_POSITION);
    // The link is written before the conversion so that the count of 0 further down shows its
    // removal and not merely its absence.
    write_old_derive_link(p, point);
    // Index 1 is passed for each method but is checked only for method 2, where it says which
    // segment end is meant.
    derive(p, c.method, 1, point);
    ROUTE_convert_positions(38, rm_);
    EXPECT_EQ(parms_class(p), c.cls);
    Orv::SO_parms* parms = SO_ask_parms(p);
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(OM_ask_tag(parms, *c.cell), point);
    EXPECT_EQ(OM_ask_int(parms, Orv::ROUTE_pos_parms::derive_methodAttId), c.method);
    if (c.method == 2) {
      EXPECT_EQ(OM_ask_int(parms, Orv::ROUTE_pos_parms::seg_endAttId), 1);  // the end kept
    }
    EXPECT_EQ(zjhost::so::update_option(p), 1);
    EXPECT_EQ(zjhost::so::visibility_option(p), 1);
    // Both old values go back to -1, the state of an object without old derive data, and the
    // revision rises from 0 to 1.
    EXPECT_EQ(OM_ask_int(obj(p), Orv::ROUTE_position::old_derive_methodAttId), -1);
    EXPECT_EQ(OM_ask_int(obj(p), Orv::ROUTE_position::old_derive_indexAttId), -1);
    EXPECT_EQ(old_derive_links(p), 0);
    EXPECT_EQ(ES_ROUTE_ask_rte_revision(p), 1);
  }
}

TEST_F(RoutePositions, AtRoutePositionMakesAPointAtTheRoute) {
  tag_t route = zjhost::rm::create_entity(rm_, 168, 1);
  tag_t p = make(RM_TYPE_ROUTE_POSITION);
  derive(p, 6, 0, route);
  ROUTE_convert_positions(38, rm_);
  // Method 6 has no parameter class of its own. The conversion creates a point at the route and
  // then places the position at that point, so the result looks like method 1 with a new point.
  ASSERT_EQ(parms_class(p), "ROUTE_pos_at_pt_parms");
  tag_t point = OM_ask_tag(SO_ask_parms(p), Orv::ROUTE_pos_parms::pointAttId);
  EXPECT_EQ(parms_class(point), "POINT_at_route_pos_parms");
  EXPECT_EQ(OM_ask_tag(SO_ask_parms(point), Orv::PointParms::routeAttId), route);
  EXPECT_EQ(zjhost::journal().count("POINT_create_at_route_pos"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("POINT_create_at_route_pos")[0].args,
            (std::vector<std::string>{std::to_string(p), "3", std::to_string(route), "0"}));
}

// A port of an occurrence is extracted into the work part after its parents are loaded.
TEST_F(RoutePositions, AtAPortOfAnOccurrenceUsesAnExtractOfThePrototypePort) {
  tag_t other = zjhost::create_part("fitting.prt");
  tag_t proto_port = zjhost::routing::create_position(other, RM_TYPE_ROUTE_PORT);
  // The port's prototype lives in the other part, and only its occurrence is in the work part. The
  // occurrence set as its parent below is the one whose loading and transform the test expects.
  tag_t part_occ = zjhost::occ::create_occurrence(zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0), rm_);
  tag_t port_occ = zjhost::occ::create_occurrence(proto_port, rm_);
  zjhost::occ::set_parent_occurrence(port_occ, part_occ);
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  derive(rcp, 5, 0, port_occ);
  CONTEXT_set_work_part(part_);
  // Clearing the journal after the set-up leaves just the calls made by set_rte_derive_so, which
  // is called directly here and not through a conversion.
  zjhost::journal().clear();
  ES_ROUTE_derive_data_s d = derive_of(rcp);
  set_rte_derive_so(rcp, &d);
  tag_t extract = OM_ask_tag(SO_ask_parms(rcp), Orv::ROUTE_pos_parms::proto_portAttId);
  // The parameters must name the extract, not the occurrence that was passed in.
  EXPECT_NE(extract, port_occ);
  EXPECT_TRUE(ROUTE_ask_port_is_extracted(extract, 3));
  std::vector<std::string> calls = zjhost::journal().lines();
  ASSERT_EQ(calls.size(), 3u);
  // The order matters: the parents are loaded first, then the transform is made from the parent
  // occurrence, and the extract comes last because it takes that transform.
  EXPECT_EQ(calls[0], "ASSY_ensure_parents_fully_loaded(" + std::to_string(part_) + ", 1, \"" +
                          std::to_string(part_occ) + "\")");
  EXPECT_EQ(calls[1], "XFORM_assy_context_parms_create(" + std::to_string(part_occ) + ", " +
                          std::to_string(part_occ) + ", 3)");
  // Searching from position 0 and expecting 0 is a prefix test. It leaves the remaining arguments,
  // among them the new transform, unchecked.
  EXPECT_EQ(calls[2].rfind("ROUTE_port_create_extract(" + std::to_string(rcp) + ", " + std::to_string(proto_port), 0),
            0u);
}

TEST_F(RoutePositions, DeriveNoneRemovesTheParametersAndLeavesTheOptions) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t p = make(RM_TYPE_ROUTE_POSITION);
  derive(p, 1, 0, point);
  ROUTE_convert_positions(38, rm_);
  // The tag is kept rather than the pointer, because the object is deleted by the second
  // conversion and only a tag can still be looked up.
  tag_t parms = SO_ask_parms(p)->GetTag();
  // The first conversion set the option to 1. Changing it to 2 makes it visible whether removing
  // the parameters touches it.
  zjhost::so::set_update_option(p, 2);
  derive(p, 0, 0, NULL_TAG);
  ROUTE_convert_positions(38, rm_);
  EXPECT_EQ(SO_ask_parms(p), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(parms), nullptr);  // deleted
  EXPECT_EQ(zjhost::so::update_option(p), 2);
}

TEST_F(RoutePositions, NothingIsBuiltWithoutOldDataOrWithoutADeriveTag) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t no_old = make(RM_TYPE_ROUTE_POSITION);
  ES_ROUTE_derive_data_s d{1, 0, point};
  ES_ROUTE_set_rte_derive(no_old, &d);  // the old pair stays -1
  tag_t no_tag = make(RM_TYPE_ROUTE_POSITION);
  // The old pair is present here, but a null tag leaves nothing to place the position at.
  derive(no_tag, 3, 0, NULL_TAG);
  ROUTE_convert_positions(38, rm_);
  for (tag_t t : {no_old, no_tag}) {
    EXPECT_EQ(SO_ask_parms(t), nullptr);
    // Revision 0 shows that a skipped object is not marked as converted.
    EXPECT_EQ(ES_ROUTE_ask_rte_revision(t), 0);
  }
}

TEST_F(RoutePositions, PortsAreConvertedUpToVersion37WhateverTheirRevision) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  for (int v : {37, 38}) {
    SCOPED_TRACE(v);
    tag_t port = make(RM_TYPE_ROUTE_PORT);
    // With revision 1 the port looks already converted. Version 37 builds the parameters all the
    // same, while 38 lies past the limit and leaves the port without any.
    derive(port, 1, 0, point, /*revision=*/1);
    ROUTE_convert_ports(v, rm_);
    EXPECT_EQ(parms_class(port), v == 37 ? "ROUTE_pos_at_pt_parms" : "");
    // The port is logged and deleted so that the next round's pass over the same part does not
    // meet it again.
    UPDATE_log_entity_to_delete(port);
    zjhost::rm::delete_entity(port);
  }
}

TEST_F(RoutePositions, DeriveErrorsNameTheObject) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t p = make(RM_TYPE_ROUTE_POSITION);
  ES_ROUTE_derive_data_s seven{7, 0, point};
  // The old pair 3 and 2 differs from the refused method 7 and from the cleared state -1, so any
  // write to it would show.
  derive(p, 3, 2, point);
  zjhost::journal().watch("RM_set_modified");
  expect_error([&] { set_rte_derive_so(p, &seven); }, 1525001, "Unknown derive method 7 for object " + std::to_string(p));
  // Refused before anything changed: the old derive pair stays and the entity is not
  // marked modified.
  EXPECT_EQ(SO_ask_parms(p), nullptr);
  EXPECT_EQ(OM_ask_int(obj(p), Orv::ROUTE_position::old_derive_methodAttId), 3);
  EXPECT_EQ(OM_ask_int(obj(p), Orv::ROUTE_position::old_derive_indexAttId), 2);
  EXPECT_EQ(zjhost::journal().count("RM_set_modified"), 0u);

  // An object of another class is refused at checking level 0 too, and the record
  // pass ends with the error.
  tag_t stray = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_POSITION, 0);
  ASSERT_EQ(MACH__checking_level, 0);
  expect_error([&] { ROUTE_convert_positions(38, rm_); }, 1525003,
               "Object " + std::to_string(stray) + " is not an Routing object");
  ES_ROUTE_derive_data_s one{1, 0, point};
  // The occurrence is refused although its prototype p is a proper position; callers must resolve
  // occurrences first.
  tag_t occ = zjhost::occ::create_occurrence(p, rm_);
  expect_error([&] { set_rte_derive_so(occ, &one); }, 1525002,
               "set_rte_derive_so was passed an occurrence " + std::to_string(occ));
  tag_t extracted = make(RM_TYPE_ROUTE_PORT);
  // An extracted port gets the same error code as an object of the wrong class, so only the text
  // tells the two apart.
  zjhost::routing::set_extracted(extracted, 3, true);
  expect_error([&] { set_rte_derive_so(extracted, &one); }, 1525003,
               "Cannot modify the derive method for extracted object " + std::to_string(extracted));
}

// The host keeps a derive method and index in 16 bits: a part whose cell holds more is
// refused as it stands rather than read as another method (65541 as 5, at a port) or
// index (2147483647 as -1).
TEST_F(RoutePositions, ADeriveValueBeyondSixteenBitsIsRefusedNotCut) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  struct Case {
    const char* member;
    int value;
  };
  // 65541 is 65536 + 5, so its low 16 bits read 5. 2147483647 has all low 16 bits set, which reads
  // as -1. -32769 is one below the smallest 16-bit value.
  for (const Case& c : {Case{"derive_method", 65541}, Case{"derive_index", 2147483647},
                        Case{"derive_method", -32769}}) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.value));
    tag_t p = make(RM_TYPE_ROUTE_POSITION);
    derive(p, 1, 0, point);
    // The attribute is written directly, because the derive helper casts to 16 bits and would cut
    // the value before the code under test saw it.
    OM_set_int(obj(p), zjhost::attribute_id("Orv::ROUTE_position", c.member, true), c.value);
    const std::string what = std::string(c.member) == "derive_method" ? "method" : "index";
    expect_error([&] { derive_of(p); }, zjhost::kStrictWrongKind,
                 "ES_ROUTE_ask_rte_derive: derive " + what + " " + std::to_string(c.value) + " of object " +
                     std::to_string(p) + " leaves the 16-bit field");
    // The full conversion must stop with the error as well, before parameters are built.
    EXPECT_THROW(ROUTE_convert_positions(38, rm_), Orv::Error::Exception);
    EXPECT_EQ(SO_ask_parms(p), nullptr);
    // Without this, the next round's conversion could stop at this object and not at its own.
    zjhost::rm::delete_entity(p);
  }
  // The field's own bounds are read as they stand.
  tag_t p = make(RM_TYPE_ROUTE_POSITION);
  // The smallest 16-bit value still fits, so the check must accept the bound itself.
  OM_set_int(obj(p), zjhost::attribute_id("Orv::ROUTE_position", "derive_index", true), -32768);
  EXPECT_EQ(derive_of(p).index, -32768);
}

TEST_F(RoutePositions, PortTypes) {
  tag_t stock = zjhost::rm::create_entity(rm_, RM_TYPE_ROUTE_STOCK, 0);
  tag_t terminal = make(RM_TYPE_ROUTE_PORT);
  tag_t multiport = make(RM_TYPE_ROUTE_PORT);
  // A multiport can be known by terminal ports, as here, or by terminal names alone, as with the
  // port called named; both must end as type 4.
  zjhost::routing::set_multiport_terminals(multiport, {terminal}, {});
  // The multiport refers to its terminal (it is placed at it).
  ES_ROUTE_derive_data_s at{5, 0, terminal};
  ES_ROUTE_set_rte_derive(multiport, &at);
  tag_t named = make(RM_TYPE_ROUTE_PORT);
  zjhost::routing::set_multiport_terminals(named, {}, {"A1"});
  tag_t flagged = make(RM_TYPE_ROUTE_PORT);
  OM_set_int(obj(flagged), Orv::ROUTE_port::second_flagAttId, 1);
  tag_t stocked = make(RM_TYPE_ROUTE_PORT);
  zjhost::routing::set_port_stock(stocked, stock);
  tag_t plain = make(RM_TYPE_ROUTE_PORT);
  // An extracted port that a stock uses becomes a stock port (up to version 45).
  tag_t extract = make(RM_TYPE_ROUTE_PORT);
  zjhost::routing::set_extracted(extract, 1, true);
  // The extract has no stock of its own. It is found from the other side, through the stock that
  // names it as its port.
  OM_set_tag(obj(stock), zjhost::attribute_id("Orv::ROUTE_stock", "port", true), extract);

  ROUTE_convert_ports(42, rm_);
  struct Case {
    tag_t port;
    int type;
  } cases[] = {{multiport, 4}, {named, 4}, {terminal, 8}, {flagged, 2}, {stocked, 16}, {plain, 1}, {extract, 16}};
  // The types are single bits, 1, 2, 4, 8 and 16, and each port here ends with exactly one of
  // them. Plain, with none of the marks, gets 1.
  for (const Case& c : cases) EXPECT_EQ(OM_ask_int(obj(c.port), Orv::ROUTE_port::typeAttId), c.type) << c.port;
  // A stocked port of version 36 or older loses its engagement.
  OM_set_real(obj(stocked), Orv::ROUTE_port::engagementAttId, 2.5);
  ROUTE_convert_ports(37, rm_);
  // Version 37 is just past the limit, so 2.5 survives; the next call with 36 sets it to 0.
  EXPECT_EQ(OM_ask_real(obj(stocked), Orv::ROUTE_port::engagementAttId), 2.5);
  ROUTE_convert_ports(36, rm_);
  EXPECT_EQ(OM_ask_real(obj(stocked), Orv::ROUTE_port::engagementAttId), 0.0);
}

TEST_F(RoutePositions, ARotateVectorOfAtMostTheToleranceClearsTheRotateFlag) {
  struct Case {
    // The bound is inclusive: a length of 1e-10 still clears the flag, while 2e-10 keeps it.
    double length;
    int flag;
  } cases[] = {{0.0, 0}, {1e-10, 0}, {2e-10, 1}, {1.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    tag_t port = make(RM_TYPE_ROUTE_PORT);
    // The flag starts at 1 in each case, so a 0 afterwards can only come from the conversion.
    OM_set_int(obj(port), Orv::ROUTE_port::rotate_flagAttId, 1);
    double v[3] = {0, c.length, 0};
    OM_set_reals(obj(port), Orv::ROUTE_port::rotate_vectorAttId, 0, 3, v);
    ROUTE_convert_ports(48, rm_);
    EXPECT_EQ(OM_ask_int(obj(port), Orv::ROUTE_port::rotate_flagAttId), c.flag);
    zjhost::rm::delete_entity(port);
  }
}

TEST_F(RoutePositions, PositionsOfOldPartsWithoutAPartTypeAreCondemnedWhenDeletable) {
  // A position is condemned only when three things hold: the version is 35 or older, the part has
  // no part type, and at least one of the two delete questions is answered with 1. The last two
  // rows break one condition each while both answers allow deletion.
  struct Case {
    int can_delete, allow_delete, version;
    bool has_part_type, condemned;
  } cases[] = {
      {0, 0, 35, false, false}, {1, 0, 35, false, true}, {0, 1, 35, false, true},
      {1, 1, 36, false, false}, {1, 1, 35, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.can_delete << c.allow_delete << c.version << c.has_part_type);
    // Each case needs its own part, because a part type made for one case would still be there for
    // the next.
    tag_t part = zjhost::create_part("pos.prt");
    CONTEXT_set_work_part(part);
    tag_t rm = PART_ask_rm_part_of_part(part);
    if (c.has_part_type) zjhost::routing::create_part_type(part);
    tag_t p = zjhost::routing::create_position(rm, RM_TYPE_ROUTE_POSITION);
    // A case stopped by the version or the part type may leave its answers unused, so they are
    // dropped before new ones are queued.
    zjhost::answers().clear();
    zjhost::answers().push_int("Orv::ROUTE_position::can_delete", c.can_delete);
    zjhost::answers().push_int("UPDATE_allow_delete", c.allow_delete);
    ROUTE_convert_positions(c.version, rm);
    EXPECT_EQ(static_cast<bool>(RM_ask_condemned_state(p)), c.condemned);
  }
}

TEST_F(RoutePositions, AnRcpDerivedFromAPortAtASegmentEndKeepsOnlyItsIndex) {
  tag_t segment = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  tag_t port = make(RM_TYPE_ROUTE_PORT);
  ES_ROUTE_derive_data_s at_end{2, 1, segment};
  // The chain is RCP to port to segment end: the port uses method 2 on the segment, and the RCP
  // uses method 5 on the port.
  ES_ROUTE_set_rte_derive(port, &at_end);
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  ES_ROUTE_derive_data_s at_port{5, 3, port};
  ES_ROUTE_set_rte_derive(rcp, &at_port);
  ES_ROUTE_set_rte_revision(rcp, 1);
  ROUTE_convert_rcps(45, rm_);
  ES_ROUTE_derive_data_s d = derive_of(rcp);
  EXPECT_EQ(d.method, 0);
  EXPECT_EQ(d.tag, NULL_TAG);
  // The RCP's own index 3 stays, not the port's 1, while method and tag are cleared.
  EXPECT_EQ(d.index, 3);
}

// An RCP placed at a smart object keeps its derive data when the host allows it
// and loses it otherwise; the corner fix does the same for corner RCPs only.
TEST_F(RoutePositions, RcpDerivedFromASmartObjectIsValidated) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  Object* parms = OM_create_object(Orv::SO_parmsClassId);
  // Having parameters is what makes this point a smart object and so brings the RCPs placed at it
  // under the check.
  zjhost::so::set_parms(point, parms->GetTag());
  tag_t kept = make(RM_TYPE_ROUTE_CONTROL_POINT);
  tag_t dropped = make(RM_TYPE_ROUTE_CONTROL_POINT);
  tag_t plain = make(RM_TYPE_ROUTE_CONTROL_POINT);  // no corner: the corner fix passes it by
  for (tag_t t : {kept, dropped, plain}) {
    ES_ROUTE_derive_data_s d{1, 0, point};
    ES_ROUTE_set_rte_derive(t, &d);
  }
  // The two corner RCPs qualify in different ways, one through a bend segment and the other
  // through corner info.
  zjhost::routing::set_bend_seg_rcp(kept, true);
  zjhost::routing::set_corner_info(dropped, NULL_TAG);
  // Answers are used up in the order in which the question is asked: kept gets 1 and dropped gets
  // 0. No third answer is queued, since plain must not be asked about.
  zjhost::answers().push_int("ROUTE_rcp_can_be_derived_from_so", 1);
  zjhost::answers().push_int("ROUTE_rcp_can_be_derived_from_so", 0);
  zjhost::journal().clear();
  // Version 45 must do nothing at all. If it asked the host, it would use up the answers meant for
  // the call with 44.
  ROUTE_fix_corner_rcps(45, rm_);
  EXPECT_EQ(zjhost::journal().count("ROUTE_rcp_update_timestamp_order"), 0u);  // gate 31..44
  ROUTE_fix_corner_rcps(44, rm_);
  // Only the RCP that keeps its derive data has its timestamp order updated.
  EXPECT_EQ(zjhost::journal().lines(),
            std::vector<std::string>{"ROUTE_rcp_update_timestamp_order(" + std::to_string(kept) + ")"});
  EXPECT_EQ(derive_of(kept).tag, point);
  EXPECT_EQ(derive_of(dropped).method, 0);
  EXPECT_EQ(derive_of(dropped).tag, NULL_TAG);
  EXPECT_EQ(derive_of(plain).tag, point);
}

TEST_F(RoutePositions, FixingAnRcpMovesTheEndsOfItsSegments) {
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  tag_t other = make(RM_TYPE_ROUTE_CONTROL_POINT);
  const double xyz[3] = {1, 2, 3};
  OM_set_reals(obj(rcp), Orv::ROUTE_position::positionAttId, 0, 3, xyz);
  // An old segment that ends at the RCP, with a line as guide curve.
  tag_t line = zjhost::rm::create_entity(rm_, RM_TYPE_LINE, 0);
  // The RCP is the second end here, so only the segment's end point may move; the stored start 7,
  // 8, 9 has to survive.
  tag_t old_segment = zjhost::routing::create_old_segment(rm_, line, other, rcp);
  const double start[3] = {7, 8, 9};
  OM_set_reals(obj(old_segment), Orv::ROUTE_segment::startAttId, 0, 3, start);
  // A new segment (a curve with segment parameters) that starts there.
  tag_t arc = zjhost::rm::create_entity(rm_, RM_TYPE_ARC, 0);
  // Here the RCP is the first end. The other end is an RCP that was given no position, which is
  // why zeros show up for it below.
  tag_t segment_parms = zjhost::routing::make_segment(arc, rcp, other);
  zjhost::routing::set_rcp_segments(rcp, {old_segment, arc});
  zjhost::journal().clear();
  ROUTE_convert_rcps(48, rm_);
  double points[6];
  ES_ROUTE_ask_segment_end_pnts(old_segment, points);
  // The six numbers are the start followed by the end: the start is unchanged and the end is now
  // the RCP's 1, 2, 3.
  EXPECT_EQ(std::vector<double>(points, points + 6), (std::vector<double>{7, 8, 9, 1, 2, 3}));
  ES_ROUTE_ask_segment_end_pnts(arc, points);
  EXPECT_EQ(std::vector<double>(points, points + 3), (std::vector<double>{1, 2, 3}));
  const std::string r = std::to_string(rcp);
  // The calls follow the order of the RCP's segment list: first the old segment's line, then both
  // ends of the new segment, and after them the positions of the RCPs at its two ends.
  std::vector<std::string> want{
      "LINE_set_end_points(" + std::to_string(line) + ", 7, 8, 9, 1, 2, 3)",
      "Orv::Routing::SegmentParms::SetStartPoint(" + std::to_string(segment_parms) + ", 1, 2, 3)",
      "Orv::Routing::SegmentParms::SetEndPoint(" + std::to_string(segment_parms) + ", 0, 0, 0)",
      "Orv::ROUTE_position::SetPosition(" + r + ", 1, 2, 3)",
      "Orv::ROUTE_position::SetPosition(" + std::to_string(other) + ", 0, 0, 0)",
  };
  EXPECT_EQ(zjhost::journal().lines(), want);
  // A position the host rejects is left where it is, and so are the segments.
  const double far[3] = {1e12, 0, 0};
  OM_set_reals(obj(rcp), Orv::ROUTE_position::positionAttId, 0, 3, far);
  zjhost::journal().clear();
  ROUTE_fix_position(rcp);
  EXPECT_EQ(zjhost::journal().lines(), std::vector<std::string>{});
}

TEST_F(RoutePositions, RcpParametersNamingAForeignPointAreDeletedElseRefreshed) {
  tag_t other_part = zjhost::create_part("other.prt");
  tag_t foreign_point = zjhost::rm::create_entity(PART_ask_rm_part_of_part(other_part), RM_TYPE_POINT, 0);
  tag_t local_point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  CONTEXT_set_work_part(part_);
  tag_t foreign_rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  tag_t local_rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  derive(foreign_rcp, 1, 0, foreign_point);
  derive(local_rcp, 1, 0, local_point);
  // One call runs both steps. The parameters have to exist before the position fix can look at the
  // point they name.
  ROUTE_convert_rcps(38, rm_);  // builds the parameters, then fixes the positions
  EXPECT_EQ(SO_ask_parms(foreign_rcp), nullptr);
  ASSERT_NE(SO_ask_parms(local_rcp), nullptr);
  // The single refresh belongs to the local RCP; the foreign one lost its parameters instead of
  // being refreshed.
  EXPECT_EQ(zjhost::journal().count("Orv::ROUTE_pos_parms::Refresh"), 1u);
  // Parents out of date (status bit 2): no refresh.
  zjhost::journal().clear();
  // The queued status replaces the host's answer for one question, so the same RCP that was
  // refreshed before is now passed over.
  zjhost::answers().push_int("SO__ask_current_status_of_parents", 2);
  ROUTE_fix_position(local_rcp);
  EXPECT_EQ(zjhost::journal().count("Orv::ROUTE_pos_parms::Refresh"), 0u);
}

TEST_F(RoutePositions, BadRcpLinksAreRemoved) {
  tag_t other_part = zjhost::create_part("other.prt");
  tag_t foreign = zjhost::rm::create_entity(PART_ask_rm_part_of_part(other_part), RM_TYPE_POINT, 0);
  CONTEXT_set_work_part(part_);
  tag_t stub = zjhost::make_stub("missing.prt");
  tag_t stock_port = make(RM_TYPE_ROUTE_PORT);
  zjhost::routing::set_stock_port(stock_port, true);
  tag_t good = make(RM_TYPE_ROUTE_PORT);
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  // Three links are bad for different reasons: an object of another part, a stub of a part that is
  // missing, and a port marked as a stock port. Only the ordinary port stays.
  zjhost::routing::set_rcp_link_objs(rcp, {foreign, stub, stock_port, good});
  ROUTE_convert_rcps(48, rm_);
  EXPECT_EQ(zjhost::routing::rcp_link_objs(rcp), std::vector<tag_t>{good});
}

TEST_F(RoutePositions, RcpPointsOfOldPartsAreRebuiltOnTheirCurve) {
  tag_t base = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t curve = zjhost::rm::create_entity(rm_, 215, 0);
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t old_parms = OM_create_object(Orv::SO_parmsClassId)->GetTag();
  zjhost::so::set_parms(point, old_parms);
  // The curve is the second parent, after a point. The rebuild has to pick the curve out of the
  // parents, as the check on the new parameters shows.
  zjhost::so::set_parents(point, 4, {base, curve});
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  ES_ROUTE_derive_data_s d{1, 0, point};
  ES_ROUTE_set_rte_derive(rcp, &d);
  // Version 34 is just past the limit, so the point must still hold the very same parameters.
  ROUTE_convert_rcp_points(34, rm_);
  EXPECT_EQ(SO_ask_parms(point)->GetTag(), old_parms);  // gate: version 33 and older
  zjhost::journal().clear();
  ROUTE_convert_rcp_points(33, rm_);
  EXPECT_EQ(parms_class(point), "POINT_on_curve_parms");
  EXPECT_EQ(OM_ask_tag(SO_ask_parms(point), Orv::PointParms::curveAttId), curve);
  // The replaced parameters are deleted and not left behind without an owner.
  EXPECT_EQ(TAG_ask_pointer_of_tag(old_parms), nullptr);
  EXPECT_EQ(zjhost::journal().count("ROUTE_set_pnt_curve_parms_fixed_t"), 1u);
  // Already on a curve: left alone.
  zjhost::journal().clear();
  // A repeated run at the same version finds the point already on its curve, so the conversion can
  // be run twice without creating parameters again.
  ROUTE_convert_rcp_points(33, rm_);
  EXPECT_EQ(zjhost::journal().count("POINT_create_on_curve"), 0u);
}

// An extracted port whose transform lies in another part loses it and goes; the
// directions aligned with it are unflipped on the fixed-length curves using them.
TEST_F(RoutePositions, PortExtractsWithAForeignOrDumbTransformAreDeleted) {
  tag_t other = zjhost::create_part("fitting.prt");
  CONTEXT_set_work_part(other);
  // The transform is created while the other part is the work part, which places it there. The
  // work part is switched back before the port is extracted.
  tag_t foreign_xform = XFORM_assy_context_parms_create(0, 0, 3);
  CONTEXT_set_work_part(part_);
  tag_t port = ROUTE_port_create_extract(0, 0, foreign_xform);
  // A flipped direction aligned with the port, used as end direction 1 of a curve.
  Object* dirr = OM_create_object(Orv::DIRR_ClassId);
  Object* align = OM_create_object(Orv::DIRR_from_port_align_parmsClassId);
  OM_set_tag(align, Orv::DirrParms::portAttId, port);
  OM_set_int(align, Orv::DirrParms::flipAttId, 1);
  zjhost::so::set_parms(dirr->GetTag(), align->GetTag());
  auto* curve = static_cast<Orv::BCURVE_fixed_length_parms*>(OM_create_object(Orv::BCURVE_fixed_length_parmsClassId));
  tag_t points[2] = {1, 2};
  OM_set_tags(curve, Orv::BCURVE_fixed_length_parms::pointsAttId, 0, 2, points);
  // The values 5 and 6 differ so that an exchange of the two can be seen.
  curve->SetEndDirection(1, dirr->GetTag(), 5, 6);
  // A port extract of this part whose transform is dumb, condemned and out of date.
  tag_t local_xform = XFORM_assy_context_parms_create(0, 0, 3);
  tag_t dumb = ROUTE_port_create_extract(0, 0, local_xform);
  zjhost::so::set_xform_state(local_xform, true, true);
  RM_condemn_entity(dumb);
  RM_set_out_of_date_state(dumb, 1);
  // It shares the transform with the port called dumb, so the transform alone does not decide.
  // What differs is that dumb is condemned and out of date.
  tag_t kept = ROUTE_port_create_extract(0, 0, local_xform);  // alive: stays

  ROUTE_convert_ports(48, rm_);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(port));
  EXPECT_EQ(OM_ask_tag(SO_ask_parms(port), Orv::ROUTE_pos_parms::xformAttId), NULL_TAG);
  // The flipped direction loses its alignment to the port that is going away, but the curve still
  // uses the direction itself.
  EXPECT_EQ(SO_ask_parms(dirr->GetTag()), nullptr);
  tag_t d = 0;
  int second = 0, third = 0;
  curve->AskEndDirection(1, &d, &second, &third);
  EXPECT_EQ(d, dirr->GetTag());
  // Unflipping exchanges the two values on the curve: 5, 6 becomes 6, 5, with the direction in its
  // place.
  EXPECT_EQ(second, 6);
  EXPECT_EQ(third, 5);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(dumb));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(kept));
}

TEST_F(RoutePositions, UpdateOptionsOfOldPartsWithATypedPartType) {
  tag_t point = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  zjhost::so::set_parms(point, OM_create_object(Orv::SO_parmsClassId)->GetTag());
  tag_t loaded = zjhost::rm::create_entity(rm_, RM_TYPE_POINT, 0);
  tag_t stub = zjhost::make_stub("missing.prt");
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  derive(rcp, 1, 0, point);
  // The parents are one loaded point and one stub, both set to option 2, so the difference after
  // the run comes only from whether the prototype is loaded.
  zjhost::so::set_parents(rcp, 18, {loaded, stub});
  for (tag_t t : {loaded, stub}) zjhost::so::set_update_option(t, 2);
  ROUTE_convert_rcps(38, rm_);  // no part type: nothing
  EXPECT_EQ(zjhost::so::update_option(loaded), 2);
  tag_t part_type = zjhost::routing::create_part_type(part_);
  // The part type is given a type here; before it existed, the pass at version 38 left the options
  // alone.
  zjhost::routing::set_part_type_type(part_type, 3);
  ROUTE_convert_rcps(39, rm_);  // gate: version 38 and older
  EXPECT_EQ(zjhost::so::update_option(loaded), 2);
  ROUTE_convert_rcps(38, rm_);
  // The point is not in the parent list; it is reached through the RCP's derive data.
  EXPECT_EQ(zjhost::so::update_option(point), 1);
  EXPECT_EQ(zjhost::so::update_option(loaded), 1);
  EXPECT_EQ(zjhost::so::update_option(stub), 2);  // its prototype is not loaded
}

// An RCP at a point at a route of another part loses its derive data (up to
// version 40); a condemned follow curve on layer 258 that no segment uses goes.
TEST_F(RoutePositions, RcpDeriveOfForeignRoutesAndOrphanCurves) {
  tag_t other = zjhost::create_part("other.prt");
  tag_t foreign_route = zjhost::rm::create_entity(PART_ask_rm_part_of_part(other), 168, 1);
  CONTEXT_set_work_part(part_);
  tag_t rcp = make(RM_TYPE_ROUTE_CONTROL_POINT);
  derive(rcp, 6, 0, foreign_route);
  ROUTE_convert_rcps(40, rm_);
  EXPECT_EQ(derive_of(rcp).method, 0);
  // Here the index is reset to -1 along with the method, unlike an RCP at a port at a segment end,
  // which keeps its index.
  EXPECT_EQ(derive_of(rcp).index, -1);

  tag_t curve = zjhost::rm::create_entity(rm_, RM_TYPE_ARC, 0);
  tag_t used = zjhost::rm::create_entity(rm_, RM_TYPE_ARC, 0);
  // Both curves are condemned and on layer 258, so having a segment is the only thing that tells
  // them apart.
  for (tag_t c : {curve, used}) {
    RM_condemn_entity(c);
    ES_set_layer(c, 258);
  }
  zjhost::routing::set_curve_segments(used, {used});
  for (tag_t c : {curve, used}) {
    // Each curve is reached through an RCP placed at a point on that curve; without such an RCP
    // the pass would have no way to it.
    tag_t on_curve = POINT_create_on_curve(c, 1, c, 0);
    tag_t r = make(RM_TYPE_ROUTE_CONTROL_POINT);
    ES_ROUTE_derive_data_s d{1, 0, on_curve};
    ES_ROUTE_set_rte_derive(r, &d);
  }
  // Version 44 is within the range of the corner fix, so the curve survives only because these
  // RCPs belong to no corner.
  ROUTE_fix_corner_rcps(44, rm_);  // only RCPs of corners
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(curve));
  ROUTE_convert_rcps(48, rm_);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(curve));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(used));
}

}  // namespace
