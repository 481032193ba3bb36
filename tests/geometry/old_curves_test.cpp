// Records held on an old curve move to its replacement, and the curve parameters
// stored through them are rescaled onto [0, 1].
#include <gtest/gtest.h>

#include <vector>

#include "core/pre_v10.h"
#include "geometry/old_curves.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {
using zjhost::rm::Element;
using zjhost::rm::Record;

// Moves the records of an old curve to a new one and checks where each record ends up and how the
// parameters behind it change. A reference record on the curve names another entity, and the
// parameters lie in a record on that entity, so one move touches both the curves and the entities
// they refer to. Curves builds this arrangement for a given range, and each test runs one of the
// two movers over it. The deletion log, the tag map and the mgeom block are host state, so
// reset_all must come before Curves is built.
constexpr int kStays = 1836770;
constexpr int kParameterReference = -1275000063;
constexpr int kStartEndReference = 872500929;
constexpr int kSecondStartEndReference = 872500961;
constexpr int kStartEnd = 342249155;
constexpr int kSecondStartEnd = 343625443;
constexpr int kBackReference = 536938401;

// An old curve over a range with one record of each kind a mover meets, the entities
// it refers to, and a new curve.
struct Curves {
  zjhost::testing::PartBuilder pb;
  tag_t old_curve = NULL_TAG, new_curve = NULL_TAG, target = NULL_TAG, holder = NULL_TAG;
  // State 3 gives an old curve that is alive and state 2 one that is not, which decides whether
  // the new curve is logged for deletion too.
  Curves(double t0, double t1, int state = 3) {
    pb.workPart().entity(8).as("old").state(state).entity(9).as("new").entity(3).as("target").entity(70).as("holder");
    pb.build();
    old_curve = pb.tag("old");
    new_curve = pb.tag("new");
    target = pb.tag("target");
    holder = pb.tag("holder");
    zjhost::geo::OldEntity range;
    range.range[0] = t0;
    range.range[1] = t1;
    zjhost::geo::set_old_entity(old_curve, range);
    zjhost::rm::add_record(old_curve, kStays, Record{{Element::Int(1)}});
    // The integer after the tag is the number of the record on the referenced entity, counted from
    // 1.
    zjhost::rm::add_record(old_curve, kParameterReference, Record{{Element::Tag(target), Element::Int(1)}});
    zjhost::rm::add_record(old_curve, kStartEndReference, Record{{Element::Tag(holder), Element::Int(1)}});
    zjhost::rm::add_record(old_curve, kSecondStartEndReference, Record{{Element::Tag(holder), Element::Int(1)}});
    // A record index past the holder's records is left alone.
    zjhost::rm::add_record(old_curve, kSecondStartEndReference, Record{{Element::Tag(holder), Element::Int(2)}});
    zjhost::rm::add_record(old_curve, kBackReference, Record{{Element::Int(7)}});
    // The first two items are the parameters. The rest hold 5 as well, so rescaling too many items
    // over the range 2 to 6 would turn item 3 into 0.75.
    zjhost::rm::add_record(target, ES_CURVE_PARAMETER_CODE, reals({3, 5, 5, 5, 5, 5, 5, 5, 5}));
    std::vector<double> first(57, 9.0), second(65, 9.0);
    // Vector indexes start at 0 but record items at 1: indexes 42 and 43 are read back as items 43
    // and 44, and indexes 63 and 64 as items 64 and 65.
    first[42] = 3;
    first[43] = 5;
    second[63] = 3;
    second[64] = 5;
    zjhost::rm::add_record(holder, kStartEnd, reals(first));
    zjhost::rm::add_record(holder, kSecondStartEnd, reals(second));
  }
  static Record reals(const std::vector<double>& values) {
    Record r;
    for (double v : values) r.elements.push_back(Element::Real(v));
    return r;
  }
  double real(tag_t entity, int code, int item) const {
    double value = 0.0;
    const int record = 1, count = 1;
    rm423(&entity, &code, &record, &item, &count, &value);
    return value;
  }
  int count(tag_t entity, int code) const { return rm503(&entity, &code, nullptr); }
};

TEST(OldCurveRecords, MoveToTheNewCurveAndParametersMapOntoTheUnitRange) {
  zjhost::reset_all();
  Curves c(2.0, 6.0);
  int v9_id = 321;
  TEXT_t title = TEXT_init_string("KVB_V9_EID");
  // The identifier is put on the old curve only; after the move, looking up 321 must lead to the
  // new curve.
  ES_add_attribute(c.old_curve, title, ES_ATT_INTEGER, &v9_id);
  TEXT_free(title);
  curve_move_dependent_records(c.old_curve, c.new_curve);
  EXPECT_EQ(c.count(c.old_curve, kStays), 1);
  for (int code : {kParameterReference, kStartEndReference, kBackReference}) {
    EXPECT_EQ(c.count(c.old_curve, code), 0) << code;
    EXPECT_EQ(c.count(c.new_curve, code), 1) << code;
  }
  // Both references move, even the one whose record number 2 does not exist on the holder.
  EXPECT_EQ(c.count(c.new_curve, kSecondStartEndReference), 2);
  // (t - 2) / 4: 3 -> 0.25, 5 -> 0.75; the other fields stay.
  EXPECT_DOUBLE_EQ(c.real(c.target, ES_CURVE_PARAMETER_CODE, 1), 0.25);
  EXPECT_DOUBLE_EQ(c.real(c.target, ES_CURVE_PARAMETER_CODE, 2), 0.75);
  EXPECT_DOUBLE_EQ(c.real(c.target, ES_CURVE_PARAMETER_CODE, 3), 5.0);
  EXPECT_DOUBLE_EQ(c.real(c.holder, kStartEnd, 43), 0.25);
  EXPECT_DOUBLE_EQ(c.real(c.holder, kStartEnd, 44), 0.75);
  EXPECT_DOUBLE_EQ(c.real(c.holder, kStartEnd, 45), 9.0);
  // Two references name this holder, yet its record must be mapped just once: a second pass would
  // turn 0.25 into (0.25 - 2) / 4 = -0.4375.
  EXPECT_DOUBLE_EQ(c.real(c.holder, kSecondStartEnd, 64), 0.25);
  EXPECT_DOUBLE_EQ(c.real(c.holder, kSecondStartEnd, 65), 0.75);
  EXPECT_EQ(zjhost::block("mgeom")->get_tag(496), c.holder);
  EXPECT_EQ(zjhost::rm::v9_tag_map_target(v9_id), c.new_curve);
  // This mover deletes nothing itself, and with the old curve alive the new one is not logged
  // either.
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(c.new_curve));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(c.old_curve));
}

TEST(OldCurveRecords, TheDeletingMoverKeepsBackReferencesAndAPointCurveMapsToZero) {
  zjhost::reset_all();
  // With both ends at 4, the usual mapping of the stored 3 would be (3 - 4) / 0.
  Curves c(4.0, 4.0, /*state=*/2);
  curve_move_dependent_records_and_delete(c.old_curve, c.new_curve);
  // The other mover takes this record along to the new curve; here it must stay behind while the
  // parameter reference still moves.
  EXPECT_EQ(c.count(c.old_curve, kBackReference), 1);
  EXPECT_EQ(c.count(c.new_curve, kBackReference), 0);
  EXPECT_EQ(c.count(c.new_curve, kParameterReference), 1);
  // A range of zero length sends every stored parameter to 0 (no division by it).
  EXPECT_EQ(c.real(c.target, ES_CURVE_PARAMETER_CODE, 1), 0.0);
  EXPECT_EQ(c.real(c.target, ES_CURVE_PARAMETER_CODE, 2), 0.0);
  EXPECT_EQ(c.real(c.holder, kStartEnd, 43), 0.0);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c.old_curve));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c.new_curve));  // its old curve was not alive
}

}  // namespace
