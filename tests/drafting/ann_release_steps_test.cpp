// Annotation release steps V18 to QJ6: spacing and trim attributes, ordinate
// origins, margins and doglegs, datum symbols, stack and zero-display preferences,
// associative origin caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// Returns the recorded lines in journal order, so comparing the result with a literal vector
// checks the number of calls, their order and their arguments at once. An empty vector means that
// no such call was recorded.
std::vector<std::string> calls(const char* name) {
  std::vector<std::string> out;
  for (const zjhost::Call& c : zjhost::journal().calls_of(name)) out.push_back(c.line());
  return out;
}
std::string t(tag_t tag) { return std::to_string(tag); }

// Appends and does not replace: a second call with the same title leaves two attributes on the
// entity, which the spacing test depends on.
void add_real(tag_t e, const char* title, double v) {
  zjhost::rm::EsAttribute a;
  a.title = title;
  a.type = ES_ATT_REAL;
  a.real_value = v;
  zjhost::rm::append_attribute(e, a);
}
void add_int(tag_t e, const char* title, int v) {
  zjhost::rm::EsAttribute a;
  a.title = title;
  a.type = ES_ATT_INTEGER;
  a.int_value = v;
  zjhost::rm::append_attribute(e, a);
}
// Prefixes the attribute's type number, so attributes that share a title but differ in type stay
// distinguishable: a real one reads "1:OTHER", an integer one starts with "0:".
std::vector<std::string> titles(tag_t e) {
  std::vector<std::string> out;
  for (const auto& a : zjhost::rm::attributes_of(e)) out.push_back(std::to_string(a.type) + ":" + a.title);
  return out;
}

TEST(AnnReleaseSteps, SpacingAttributesMoveForVersions38And39) {
  // 37 and 40 sit just outside the range in which the step acts, so a shift of either bound by one
  // release fails here.
  for (int version : {37, 38, 39, 40}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    b.entity(26, 1).as("dim");
    b.build();
    tag_t dim = b.tag("dim");
    add_real(dim, "ZJ_DRAFT_DIM_TOL_SPACING", 1.0);
    add_real(dim, "ZJ_DRAFT_DIM_TO_DIM_LINE_SPACING", 3.0);
    add_real(dim, "OTHER", 9.0);
    add_real(dim, "ZJ_DRAFT_DIM_TOL_SPACING", 2.0);  // a later one of the same title
    add_real(dim, "ZJ_DRAFT_DIM_APP_TEXT_SPACING", 4.0);
    // Has a spacing title but the wrong type. The step must pass over it, so it is expected among
    // the survivors below.
    add_int(dim, "ZJ_DRAFT_DIM_TOL_SPACING", 5);

    ann_convert_dim_spacing_attributes(version);

    bool acts = version == 38 || version == 39;
    if (!acts) {
      // Outside the range the six attributes appended above must still be there; removing them
      // without calling the setters would lose the spacing values.
      EXPECT_EQ(titles(dim).size(), 6u) << version;
      EXPECT_TRUE(calls("DIM_set_tolerance_spacing").empty()) << version;
      continue;
    }
    // Both attributes with this title are handed on in the order they were stored, 1 and then 2,
    // so the later one is the value that remains set.
    EXPECT_EQ(calls("DIM_set_tolerance_spacing"), (std::vector<std::string>{"DIM_set_tolerance_spacing(" + t(dim) + ", 1)",
                                                                             "DIM_set_tolerance_spacing(" + t(dim) + ", 2)"}));
    EXPECT_EQ(calls("DIM_set_appended_text_spacing"),
              std::vector<std::string>{"DIM_set_appended_text_spacing(" + t(dim) + ", 4)"});
    EXPECT_EQ(calls("DIM_set_dim_to_dim_line_spacing"),
              std::vector<std::string>{"DIM_set_dim_to_dim_line_spacing(" + t(dim) + ", 3)"});
    // Of the six attributes, the four real ones with spacing titles are used up. The unrelated
    // real and the integer stay, in their old order.
    EXPECT_EQ(titles(dim), (std::vector<std::string>{"1:OTHER", "0:ZJ_DRAFT_DIM_TOL_SPACING"})) << version;
  }
}

TEST(AnnReleaseSteps, OrdinateOriginsMarginsDoglegsAndTrim) {
  for (int version : {40, 41, 42}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(version);
    for (int code : {1, 2, 3, 4, 5, 9}) b.entity(26, 18).as("origin" + std::to_string(code));
    b.entity(135, 14).as("both_positive").entity(135, 14).as("both_negative");
    b.entity(135, 14).as("opposite").entity(135, 14).as("tiny").entity(135, 3).as("other_margin");
    b.entity(26, 13).as("dog13").entity(26, 14).as("dog14").entity(26, 12).as("dim12");
    b.entity(26, 1).as("trim1").entity(26, 1).as("trim2");
    b.build();
    // Answers are queued, one for each origin, so they must be pushed in the order in which the
    // step visits the origins. The expected lines below use that same creation order.
    for (int code : {1, 2, 3, 4, 5, 9}) zjhost::answers().push_int("DIM_OORIG_ask_parameter_record", code);
    // The signs of the third and fourth values decide whether the offset is set, and the fifth is
    // the distance. Both positive with 7 gives -7; both negative with -7 gives 7.
    zjhost::annot::set_margin_data(b.tag("both_positive"), {0, 0, 1.0, 2.0, 7.0});
    zjhost::annot::set_margin_data(b.tag("both_negative"), {0, 0, -1.0, -2.0, -7.0});
    // Opposite signs give no offset call. Nor does the next margin, whose 1e-12 is too close to
    // zero to count as positive, although its other value is 2.
    zjhost::annot::set_margin_data(b.tag("opposite"), {0, 0, 1.0, -2.0, 7.0});
    zjhost::annot::set_margin_data(b.tag("tiny"), {0, 0, 1e-12, 2.0, 7.0});
    // The same data as the first margin, but on subtype 3, so a missing call shows that the
    // subtype is checked and not just the numbers.
    zjhost::annot::set_margin_data(b.tag("other_margin"), {0, 0, 1.0, 2.0, 7.0});
    add_int(b.tag("trim1"), "ZJ_DRAFT_DIM_TRIM_DIM_LINE", 1);
    add_int(b.tag("trim2"), "ZJ_DRAFT_DIM_TRIM_DIM_LINE", 2);
    zjhost::journal().clear();

    ann_convert_ordinate_dimensions(version);

    std::vector<std::string> want_dir, want_flip;
    // Pairs of positive direction and axis flip, in the order of the codes 1, 2, 3, 4, 5, 9. Codes
    // 3 and 4 swap to flips 3 and 2, code 5 alone gives a negative direction, and the unlisted
    // code 9 gets the same result as code 1.
    const std::pair<bool, int> expect[] = {{true, 0}, {true, 1}, {true, 3}, {true, 2}, {false, 0}, {true, 0}};
    int i = 0;
    for (int code : {1, 2, 3, 4, 5, 9}) {
      tag_t o = b.tag("origin" + std::to_string(code));
      want_dir.push_back("DIM_OORIG_set_positive_direction(" + t(o) + ", " + (expect[i].first ? "true" : "false") + ")");
      want_flip.push_back("DIM_OORIG_set_axis_flip(" + t(o) + ", " + std::to_string(expect[i].second) + ")");
      ++i;
    }
    EXPECT_EQ(calls("DIM_OORIG_set_positive_direction"), want_dir) << version;
    EXPECT_EQ(calls("DIM_OORIG_set_axis_flip"), want_flip) << version;
    EXPECT_EQ(calls("ORD_MARGIN_set_offset_distance"),
              (std::vector<std::string>{"ORD_MARGIN_set_offset_distance(" + t(b.tag("both_positive")) + ", -7)",
                                        "ORD_MARGIN_set_offset_distance(" + t(b.tag("both_negative")) + ", 7)"}))
        << version;
    // Subtypes 13 and 14 are converted; the subtype 12 dimension must not show up here.
    EXPECT_EQ(calls("DIM_ORD_convert_old_dogleg"),
              (std::vector<std::string>{"DIM_ORD_convert_old_dogleg(" + t(b.tag("dog13")) + ")",
                                        "DIM_ORD_convert_old_dogleg(" + t(b.tag("dog14")) + ")"}));
    // The trim step starts at 41, while the origin, margin and dogleg expectations above hold for
    // the three versions alike.
    bool trims = version != 40;
    EXPECT_EQ(calls("DIM_set_trim_dim_line_style"),
              trims ? std::vector<std::string>{"DIM_set_trim_dim_line_style(" + t(b.tag("trim1")) + ", 1)"}
                    : std::vector<std::string>{})
        << version;
    // The attribute goes only when its value was applied. The value 2 on the other dimension leads
    // to no call, and its attribute stays at each version.
    EXPECT_EQ(titles(b.tag("trim1")).size(), trims ? 0u : 1u) << version;
    EXPECT_EQ(titles(b.tag("trim2")).size(), 1u) << version;
  }
}

TEST(AnnReleaseSteps, DatumSymbolsAndTheLegLength) {
  struct Row {
    int version;
    bool root;
    // Whether a leg length call is expected, which needs both an annotation root and a version
    // below 43.
    bool leg;
  };
  // The first row meets both conditions. The second has a root but is too new; the third is old
  // enough but has no root. Each of the two therefore fails for a single reason.
  for (const Row& r : {Row{42, true, true}, Row{43, true, false}, Row{40, false, false}}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(r.version);
    // The unlabelled subtype 1 entity between the two symbols must be skipped, so the conversion
    // has to carry on past it to reach the second one.
    b.entity(25, 4).as("d1").entity(25, 1).entity(25, 4).as("d2");
    tag_t part = b.build();
    // The two settings from which the leg length is computed. They are set before the journal is
    // cleared, so that only the step's own calls are compared.
    zjhost::annot::settings(part)["symbol_arrow_size"] = 2.0;
    zjhost::annot::settings(part)["line_past_arrow_dis"] = 0.25;
    if (r.root) zjhost::annot::make_root();
    zjhost::journal().clear();
    ann_convert_datum_symbols(r.version);
    std::string v = std::to_string(r.version);
    // The symbols are converted in each row, with or without a root, and the part version is
    // passed on unchanged.
    EXPECT_EQ(calls("ANN_DATUM_convert"), (std::vector<std::string>{"ANN_DATUM_convert(" + t(b.tag("d1")) + ", " + v + ")",
                                                                     "ANN_DATUM_convert(" + t(b.tag("d2")) + ", " + v + ")"}));
    auto legs = zjhost::journal().calls_of("ANNOT_root_set_datum_leg_length");
    // Must stop the test on a mismatch, because the next check reads the first element.
    ASSERT_EQ(legs.size(), r.leg ? 1u : 0u) << v;
    if (r.leg) {
      // The factor is 1/sqrt(3), the tangent of 30 degrees. With an arrow size of 2.0 and 0.25
      // past the arrow the length is about 1.4047. Journal arguments are text, hence the
      // conversion back to a double.
      EXPECT_DOUBLE_EQ(std::stod(legs[0].args[1]), 0.5773502691896257 * 2.0 + 0.25);
    }
  }
}

TEST(AnnReleaseSteps, StackAndZeroDisplayPreferences) {
  struct Dim {
    const char* label;
    int subtype;
    int prefs;   // first value of its [1576] preferences, 0: no record
    int format;  // first value of its units-format preferences
    // Expected leading zero for linear dimensions. For subtypes 6 and 7 the loop below ignores
    // this field and decides by the part's units.
    bool leading;
    // Expected style while leading zeros are on; without them the expectation is 1 whatever stands
    // here.
    int style;
  };
  // For linear rows, formats 1 and 2 turn leading zeros on, 0 and 3 turn them off. Preferences 6
  // and 7 ask for style 2. "linear3" combines preference 6 with format 3 and so falls back to
  // style 1.
  const Dim dims[] = {
      {"angular", 6, 6, 0, true, 2},   {"angular7", 7, 0, 2, true, 1}, {"linear2", 1, 7, 2, true, 2},
      {"linear1", 1, 3, 1, true, 1},   {"linear3", 1, 6, 3, false, 1}, {"linear0", 1, 0, 0, false, 1},
  };
  for (int units : {0, 1}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(44).units(units);
    for (const Dim& d : dims) {
      b.entity(26, d.subtype).as(d.label);
      if (d.prefs != 0) b.simpleInts(rtc(1576), {1});
    }
    b.entity(25, 1).as("note").entity(247, 0).as("plain").entity(254, 0).as("annotation");
    tag_t part = b.build();
    // Class, not entity type, selects who gets the stack preference: two of the six dimensions are
    // changed here and the others are not, and "plain" keeps its class as well.
    for (const char* l : {"note", "annotation", "angular", "linear1"})
      RM_change_entity_class(b.tag(l), ANNOT_annotationClassId, -1, nullptr);
    for (const Dim& d : dims) {
      zjhost::annot::set_dimension_prefs(b.tag(d.label), d.prefs);
      zjhost::annot::set_units_format_prefs(b.tag(d.label), d.format);
    }
    zjhost::annot::settings(part)["stack_preference_default"] = 3;
    // Taken after the setup, so that the comparison after the step counts only blocks which the
    // step itself allocated.
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::journal().clear();

    ann_apply_stack_and_zero_prefs(44);

    for (const Dim& d : dims) {
      tag_t dim = b.tag(d.label);
      // For angular dimensions units 0 means leading zeros and units 1 means none. "angular" thus
      // expects style 2 in the first pass and 1 in the second.
      bool leading = d.subtype == 6 || d.subtype == 7 ? units == 0 : d.leading;
      int style = leading ? d.style : 1;
      std::string on = leading ? "true" : "false";
      std::string row = std::string(d.label) + "/" + std::to_string(units);
      // Looks for one exact line anywhere in the journal. The order of the dimension calls is
      // therefore not tested, only that each one was made.
      auto has = [&](const std::string& line) {
        for (const std::string& l : zjhost::journal().lines())
          if (l == line) return true;
        return false;
      };
      EXPECT_TRUE(has("Orv::Annot::Dimension::DimSetLeadingZeroForDimension(" + t(dim) + ", " + on + ")")) << row;
      EXPECT_TRUE(has("Orv::Annot::Dimension::DimSetLeadingZeroForTolerance(" + t(dim) + ", " + on + ")")) << row;
      EXPECT_TRUE(has("Orv::Annot::Dimension::DimSetZeroToleranceDisplayStyle(" + t(dim) + ", " + std::to_string(style) + ")"))
          << row;
    }
    // The expected order is not creation order: the dimensions were built first, yet the note and
    // the type 254 entity come before them.
    EXPECT_EQ(calls("ANNOT_annotation_set_stack_preference"),
              (std::vector<std::string>{"ANNOT_annotation_set_stack_preference(" + t(b.tag("note")) + ", 3)",
                                        "ANNOT_annotation_set_stack_preference(" + t(b.tag("annotation")) + ", 3)",
                                        "ANNOT_annotation_set_stack_preference(" + t(b.tag("angular")) + ", 3)",
                                        "ANNOT_annotation_set_stack_preference(" + t(b.tag("linear1")) + ", 3)"}));
    EXPECT_EQ(zjhost::live_blocks(), blocks);  // preference sets freed
    // One version later the step must do nothing, so even a single recorded call is a failure.
    zjhost::journal().clear();
    ann_apply_stack_and_zero_prefs(45);
    EXPECT_TRUE(zjhost::journal().lines().empty());
  }
}

TEST(AnnReleaseSteps, OriginCacheRecomputedOnlyWhenOutOfDate) {
  PartBuilder b;
  b.workPart().version(45);
  b.entity(25, 1).as("note").entity(3).as("edge").entity(45).as("plane");
  b.build();
  const double origin[3] = {0, 0, 0};
  const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // rows: the plane's X, Y and Z axes
  zjhost::views::set_csys(b.tag("plane"), origin, matrix);
  Orv::OM::Object* note = zjhost::object_of_tag(b.tag("note"));
  zjhost::annot::OriginData d;
  d.associated = b.tag("edge");
  d.origin[0] = 2.0;
  d.origin[1] = 3.0;
  d.matrix = b.tag("plane");
  // A refresh needs an origin, associative type 1 and a stale cache. The first row has the three;
  // each later row takes away exactly one.
  struct Row {
    bool has_origin;
    int type;
    bool out_of_date;
    bool refreshed;
  };
  for (const Row& r : {Row{true, 1, true, true}, Row{false, 1, true, false}, Row{true, 2, true, false},
                       Row{true, 1, false, false}}) {
    d.has_origin = r.has_origin;
    d.associative_type = r.type;
    d.out_of_date = r.out_of_date;
    // Written anew for each row, because a successful refresh clears the out-of-date flag, as the
    // last check in the loop shows.
    zjhost::annot::set_origin_data(b.tag("note"), d);
    zjhost::journal().clear();
    ann_refresh_origin_cache(note);
    if (!r.refreshed) {
      EXPECT_TRUE(zjhost::journal().lines().empty());
      continue;
    }
    // The stored origin (2, 3) is in the plane's axes: 2 times X (0, 1, 0) plus 3 times Y (-1, 0,
    // 0) gives (-3, 2, 0). The origin must be updated before the cache is refreshed.
    EXPECT_EQ(zjhost::journal().lines(),
              (std::vector<std::string>{"ANN_ORIGIN_update_origin(" + t(b.tag("note")) + ", -3, 2, 0, " + t(b.tag("edge")) + ")",
                                        "ANN_BASE_refresh_origin_cache(" + t(b.tag("note")) + ")"}));
    EXPECT_FALSE(Orv::Annot::Base::IsOriginCacheOutOfDate(note));
  }
  // A null object must be tolerated; there is nothing to compare, the call just has to return.
  ann_refresh_origin_cache(nullptr);
}

TEST(AnnReleaseSteps, HostErrorLeavesTheMarkAsFound) {
  // One failure for each of the three origins, so the error strikes before, between and after
  // successful conversions.
  for (int nth : {1, 2, 3}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(41);
    b.entity(26, 18).entity(26, 18).entity(26, 18);
    b.build();
    zjhost::faults().raise("DIM_OORIG_set_axis_flip", 31, nth);
    try {
      ann_convert_ordinate_dimensions(41);
      ADD_FAILURE() << nth;
    } catch (const Orv::Error::Exception& e) {
      // The last location is the one added by the step, which shows that the error passed through
      // its handler on the way out.
      EXPECT_EQ(e.Locations().back().first, "varnel/no/ind/ann_release_steps");
    }
    // The step must put the part's transient mark back on the error path too, not only when it
    // runs to its end.
    EXPECT_FALSE(zjhost::part_transient(b.part())) << nth;
  }
}

}  // namespace
