// Datum feature symbols of the drafting fix-up pass: which symbols qualify, the
// parameters they are given, the kind a disagreeing modifier changes, and the
// offset, parameter, stub and text box set from the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "drafting/draft_fixup.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/annotation_tolerance.h"
#include "zjhost/testing/drafting_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
namespace drafting = zjhost::testing::drafting;
namespace vd = varnel::drafting;

void set_class(tag_t entity, Orv::OM::ClassId cls) { RM_change_entity_class(entity, cls, -1, nullptr); }

// A datum arrow (drafting aid of subtype 2, class GdtSymbol) with its arrow at
// (ox, oy), associated to the object `target` makes (a dimension, a curve, a linear
// constraint or a plain entity), dependent on a drawing view.
struct Datum {
  struct Reset {
    Reset() { zjhost::testing::reset(); }
  } reset_first;
  PartBuilder b;
  tag_t symbol = NULL_TAG, target = NULL_TAG, view = NULL_TAG;
  Datum(int target_type, Orv::OM::ClassId target_class, double ox = 0.0, double oy = 0.0, int modifier = 0) {
    b.workPart();
    b.entity(60, 10).as("sheet");
    b.entity(60, 1).as("model");
    b.entity(target_type, 1).as("target");
    b.entity(25, 2).as("datum");
    b.build();
    symbol = b.tag("datum");
    target = b.tag("target");
    view = b.tag("sheet");
    set_class(symbol, GdtSymbolClassId);
    if (target_class != 0) set_class(target, target_class);
    drafting::add_arrow(symbol, {1, 0, 0}, {ox, oy, 0, 0, 0, 0});
    drafting::add_assoc(symbol, 38, target, 1, modifier);
    zjhost::views::set_dependent_view(symbol, view);
    state().datum_arrow = true;
  }
  zjhost::annot::DatumSymbol& state() { return zjhost::annot::datum_symbol(symbol); }
  Orv::OM::Object* parms() { return ANN_DATUM_ask_any_parms(symbol); }
  void give_parms(Orv::OM::Object* p) {
    OM_set_pointer(TAG_ask_pointer_of_tag(symbol), Orv::Annot::AnnotationObject::parmsAttId, p);
  }
};

bool is_of(const Orv::OM::Object* o, Orv::OM::ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }

TEST(DraftFixupDatum, SymbolsThatDoNotQualifyAreLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(Datum&)> spoil;
  };
  const Case cases[] = {
      {"a plain label", [](Datum& d) { set_class(d.symbol, ANNOT_labelClassId); }},
      {"old datum display", [](Datum& d) { zjhost::annot::set_datum_display(d.b.part(), 1); }},
      {"not a datum arrow", [](Datum& d) { d.state().datum_arrow = false; }},
      {"retained for no reason, not fixable", [](Datum& d) { d.state().retained = true; }},
      {"associativity invalid", [](Datum& d) { d.state().assoc_validity = 1; }},
      {"associativity status of the first object", [](Datum& d) { zjhost::annot::set_associativity_status(d.target, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Datum d(3, Orv::WireFrame::CurveClassId);
    c.spoil(d);
    zjhost::journal().clear();
    EXPECT_NO_THROW(vd::fixup_datum_symbol(d.symbol, 44));
    EXPECT_NO_THROW(vd::fixup_datum_symbol(d.symbol, 30));
    EXPECT_EQ(zjhost::journal().count("ANN_DATUM_convert"), 0u);
    EXPECT_EQ(d.parms(), nullptr);
  }
  // A retain that can be fixed lets the symbol through.
  Datum d(3, Orv::WireFrame::CurveClassId);
  d.state().retained = true;
  d.state().retain_fixable = true;
  vd::fixup_datum_symbol(d.symbol, 44);
  EXPECT_TRUE(is_of(d.parms(), Orv::Annot::DatumOnFeatureParmsClassId));
}

TEST(DraftFixupDatum, NewParametersFollowTheFirstObject) {
  // A curve: on the feature, half way.
  {
    Datum d(3, Orv::WireFrame::CurveClassId);
    vd::fixup_datum_symbol(d.symbol, 48);
    ASSERT_TRUE(is_of(d.parms(), Orv::Annot::DatumOnFeatureParmsClassId));
    EXPECT_DOUBLE_EQ(OM_ask_real(d.parms(), Orv::Annot::DatumParms::parameterAttId), 0.5);
  }
  // A plain entity: nothing.
  {
    Datum d(3, 0);
    vd::fixup_datum_symbol(d.symbol, 48);
    EXPECT_EQ(d.parms(), nullptr);
  }
  // A dimension: the extension line whose direction the arrow lies along.
  {
    Datum d(26, 0, 5.0, 0.0);
    const double lines[2][6] = {{0, 0, 0, 10, 0, 0}, {0, 5, 0, 0, 15, 0}};
    zjhost::annot::set_extension_lines(d.target, lines);
    vd::fixup_datum_symbol(d.symbol, 48);
    ASSERT_TRUE(is_of(d.parms(), Orv::Annot::DatumOnDimensionParmsClassId));
    EXPECT_EQ(OM_ask_int(d.parms(), Orv::Annot::DatumOnDimensionParms::extension_lineAttId), 1);
  }
  {
    Datum d(26, 0, 0.0, 3.0);
    const double lines[2][6] = {{0, 0, 0, 10, 0, 0}, {0, 5, 0, 0, 15, 0}};
    zjhost::annot::set_extension_lines(d.target, lines);
    vd::fixup_datum_symbol(d.symbol, 48);
    EXPECT_EQ(OM_ask_int(d.parms(), Orv::Annot::DatumOnDimensionParms::extension_lineAttId), 2);
  }
  // A linear constraint: on the feature when the arrow lies on its line, else on an
  // extension line.
  for (double oy : {0.0, 2.0}) {
    Datum d(3, LinearConstraintClassId, 4.0, oy);
    zjhost::ev::set_old_data(d.target, {0, 0, 0, 10, 0, 0});
    vd::fixup_datum_symbol(d.symbol, 48);
    EXPECT_TRUE(is_of(d.parms(), oy == 0.0 ? Orv::Annot::DatumOnFeatureParmsClassId
                                           : Orv::Annot::DatumOnExtensionLineParmsClassId));
  }
}

TEST(DraftFixupDatum, AModifierOutsideThePercentRangeMakesAnExtensionLineDatum) {
  struct Case {
    int modifier;
    double percent;
    bool on_feature_before;
    const char* change;  // null: none
  };
  const Case cases[] = {
      {150, 50.0, true, "ANN_DATUM_change_to_extension_line_datum"},
      {50, 50.4, true, nullptr},
      {50, 150.0, false, "ANN_DATUM_change_to_on_feature_datum"},
      {150, 250.0, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifier);
    Datum d(3, Orv::WireFrame::CurveClassId, 0, 0, c.modifier);
    d.give_parms(c.on_feature_before ? Orv::Annot::DatumOnFeatureParmsFactory::object(0.5)
                                     : Orv::Annot::DatumOnExtensionLineParmsFactory::object(0.5));
    zjhost::tol::object(d.symbol).param_percent = c.percent;
    zjhost::answers().push_real("ANN_BASE_ASSOC_ask_nearest_point_and_parameter", 0.25);
    zjhost::journal().clear();
    vd::fixup_datum_symbol(d.symbol, 48);
    if (c.change == nullptr) {
      EXPECT_EQ(zjhost::journal().count("ANN_BASE_ASSOC_ask_nearest_point_and_parameter"), 0u);
      continue;
    }
    EXPECT_EQ(zjhost::journal().count(c.change), 1u);
    EXPECT_DOUBLE_EQ(OM_ask_real(d.parms(), Orv::Annot::DatumParms::parameterAttId), 0.25);
  }
}

TEST(DraftFixupDatum, OldSymbolsOnDrawingsAreConvertedAndPlaced) {
  // Version 44 gets parameters but is not moved; version 30 is converted and moved.
  for (int version : {44, 30}) {
    SCOPED_TRACE(version);
    Datum d(3, Orv::WireFrame::CurveClassId);
    d.state().leader_orientation = 1;
    d.state().box_width = 4.0;
    d.state().box_height = 2.0;
    d.state().alignment = 1;
    d.state().anchor[0] = 10.0;
    zjhost::journal().clear();
    vd::fixup_datum_symbol(d.symbol, version);
    double origin[3];
    ANN_ask_origin(d.symbol, origin);
    EXPECT_NE(d.parms(), nullptr);
    EXPECT_EQ(zjhost::journal().count("ANN_DATUM_convert"), version < 43 ? 1u : 0u);
    // Anchor + (w/2, 0) for orientation 1 + (-w/2, h/2) for alignment 1.
    EXPECT_DOUBLE_EQ(origin[0], version < 43 ? 10.0 : 0.0);
    EXPECT_DOUBLE_EQ(origin[1], version < 43 ? 1.0 : 0.0);
  }
  // A view that is neither a drafting member nor a drawing view: nothing.
  Datum d(3, Orv::WireFrame::CurveClassId);
  zjhost::views::set_dependent_view(d.symbol, d.b.tag("model"));
  vd::fixup_datum_symbol(d.symbol, 30);
  EXPECT_EQ(d.parms(), nullptr);
}

TEST(DraftFixupDatum, OffsetOnADimensionTakesTheSideOfTheArrow) {
  // The origin beyond the end point gives +d, inside the line -d.
  for (double ox : {14.0, 6.0}) {
    SCOPED_TRACE(ox);
    Datum d(26, 0, ox, 0.0);
    d.give_parms(Orv::Annot::DatumOnDimensionParmsFactory::object(1.0, 1, 0.0));
    d.state().has_endpoints = true;
    d.state().end[0] = 10.0;
    d.state().extline = 1;
    vd::fixup_datum_symbol(d.symbol, 30);
    EXPECT_DOUBLE_EQ(OM_ask_real(d.parms(), Orv::Annot::DatumOnDimensionParms::offsetAttId), ox > 10 ? 4.0 : -4.0);
  }
  // Extension line 3 is none: the offset stays. Line 0 still takes the datum's own
  // end points, but has no dimension extension line to fall back on.
  struct Case {
    int extline;
    bool has_endpoints;
    double offset;
  };
  const Case cases[] = {{3, true, 0.0}, {0, true, 4.0}, {0, false, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extline);
    Datum d(26, 0, 14.0, 0.0);
    d.give_parms(Orv::Annot::DatumOnDimensionParmsFactory::object(1.0, 1, 0.0));
    d.state().has_endpoints = c.has_endpoints;
    d.state().end[0] = 10.0;
    d.state().extline = c.extline;
    vd::fixup_datum_symbol(d.symbol, 30);
    EXPECT_DOUBLE_EQ(OM_ask_real(d.parms(), Orv::Annot::DatumOnDimensionParms::offsetAttId), c.offset);
  }
}

TEST(DraftFixupDatum, ParameterOnALinearFeatureAndTheStubFlip) {
  // Arrow at x = 2.5 on a line from 0 to 10: 0.25; before the start: negative.
  for (double ox : {2.5, -5.0}) {
    SCOPED_TRACE(ox);
    Datum d(3, LinearConstraintClassId, ox, 0.0);
    zjhost::ev::set_old_data(d.target, {0, 0, 0, 10, 0, 0});
    d.give_parms(Orv::Annot::DatumOnFeatureParmsFactory::object(0.5));
    d.state().stub[0][1] = 1.0;  // stub (0,1) -> (0,0): across the line
    vd::fixup_datum_symbol(d.symbol, 30);
    EXPECT_DOUBLE_EQ(OM_ask_real(d.parms(), Orv::Annot::DatumParms::parameterAttId), ox > 0 ? 0.25 : -0.5);
    // The stub's second point (the origin of the axes) does not lie along the stub
    // seen from the arrow, so it is flipped.
    EXPECT_EQ(d.state().stub_flip, 1);
  }
}

}  // namespace
