// Splines: old defining data rewritten, repeated end slopes made automatic, and the
// spline check with its attribute, log lines and dialogs.
#include "geometry/spline_check.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/ui.h"

namespace {

using zjhost::rm::Element;
using zjhost::spline::Spline;

// Runs check_bad_splines and convert_spline_defining_data on small parts in the test host, then
// compares its records, log, dialogs and allocation counts with what is expected. Spline data is
// set through the spline, while the attribute, the deletion mark and the rewritten records are
// looked up on its prototype. Looping tests reset the host before they build each part, since log,
// dialogs and appended records would otherwise carry over. Faults and call counting are switched
// on only after the part is built, so that numbering begins with the step under test.
const std::vector<std::string> kWarning = {"Spline Check", "WARNING: Splines with Bad Data Detected.",
                                           "Look for splines with SUSPECT939 attribute."};
const std::vector<std::string> kDeleted = {"Spline Check", "ERROR: Splines with Invalid Data Deleted.",
                                           "Deleted splines were not visible or usable in QJ,",
                                           "so the integrity of the part file is not affected."};

// Ends each line with a newline; an empty list gives an empty string, so a case that found nothing
// expects no text after the spline lines.
std::string lines_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::string suspect_of(tag_t entity) {
  TEXT_t text = nullptr;
  if (!ES_read_att_by_title(entity, ES_ATT_STRING, "SUSPECT939", &text)) return "<none>";
  char* chars = TEXT_to_locale(text);
  std::string out = chars != nullptr ? chars : "";
  // The characters and the text object are released separately, and only after the characters were
  // copied into out.
  SM_free(chars);
  TEXT_free(text);
  return out;
}

// Splines s1.. of the work part with their prototypes p1.. (entities of a type the
// checks do not cycle).
constexpr int kPrototypeType = 100;
// Indices start at 1, as in the names s1 and p1. The constructor builds the part, so tags can be
// asked for as soon as the object exists.
struct Splines {
  zjhost::testing::PartBuilder pb;
  explicit Splines(int count) {
    pb.workPart();
    for (int i = 1; i <= count; ++i) {
      pb.entity(9).as("s" + std::to_string(i));
      pb.entity(kPrototypeType).as("p" + std::to_string(i));
    }
    pb.build();
  }
  tag_t spline(int i) { return pb.tag("s" + std::to_string(i)); }
  tag_t proto(int i) { return pb.tag("p" + std::to_string(i)); }
  // The spline is taken by value, so filling in the prototype leaves the caller's object as it
  // was.
  void set(int i, Spline s) {
    s.prototype = proto(i);
    zjhost::spline::set_spline(spline(i), s);
  }
};

// Answer 0 is a good spline, 1 a bad one that gets marked, 2 one whose prototype is logged for
// deletion.
Spline validated(int answer, int code = 0) {
  Spline s;
  s.validation = answer;
  s.error_code = code;
  return s;
}

TEST(SplineCheck, DialogsAndLogLinesByWhatWasFoundAndTheVariable) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // validation answer per spline
    const char* env;           // null: unset
    bool dialog;
    std::vector<std::string> lines;  // dialog and log lines after the per-spline lines
  };
  // Only an unset variable or "0" lets the warning dialog show; an empty value hides it just as
  // "1" does. The deletion dialog ignores the variable. With answers {2, 1} the deletion text
  // alone follows the spline lines, although the second spline is still marked and logged.
  const Case cases[] = {
      {"bad, unset", {1, 0}, nullptr, true, kWarning},
      {"bad, 0", {1}, "0", true, kWarning},
      {"bad, 1", {1}, "1", false, kWarning},
      {"bad, other", {1}, "yes", false, kWarning},
      {"bad, empty", {1}, "", false, kWarning},
      {"deleted and bad, 1", {2, 1}, "1", true, kDeleted},
      {"deleted, unset", {2}, nullptr, true, kDeleted},
      {"nothing", {0, 0}, nullptr, false, {}},
      {"no splines", {}, nullptr, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zjhost::testing::reset();
    zjhost::testing::ScopedEnv env("ZJII_NO_SUSPECT939_WARN_DIALOG", c.env);
    Splines s(static_cast<int>(c.answers.size()));
    // Every spline carries code 17, but the text may appear only for those with answer 1.
    zjhost::spline::set_error_message(17, "Knots not ascending");
    for (std::size_t i = 0; i < c.answers.size(); ++i) s.set(static_cast<int>(i + 1), validated(c.answers[i], 17));
    check_bad_splines();

    std::string log;
    // The expected log is built in spline order and names the prototype's tag, not the spline's.
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const tag_t p = s.proto(static_cast<int>(i + 1));
      if (c.answers[i] == 1) {
        log += "Spline [" + std::to_string(p) + "] has bad data: Knots not ascending\n";
        EXPECT_EQ(suspect_of(p), "Bad spline data:Knots not ascending");
      } else {
        EXPECT_EQ(suspect_of(p), "<none>");
      }
      EXPECT_EQ(UPDATE_is_entity_logged_to_delete(p), c.answers[i] == 2);
    }
    // The closing lines are in the log even when the dialog is hidden, so hiding it loses no
    // information.
    EXPECT_EQ(zjhost::system_log(), log + lines_of(c.lines));
    if (c.dialog) {
      ASSERT_EQ(zjhost::dialogs().size(), 1u);
      EXPECT_EQ(zjhost::dialogs()[0].lines, c.lines);
    } else {
      EXPECT_TRUE(zjhost::dialogs().empty());
    }
  }
}

TEST(SplineCheck, TheVariableIsReadOncePerProcessAndSplinesLoggedForDeletionAreSkipped) {
  Splines s(2);
  s.set(1, validated(1));
  s.set(2, validated(2));
  // The prototype is logged before the check runs. Were it still validated, its answer 2 would
  // bring up the deletion dialog, which the variable cannot hide.
  UPDATE_log_entity_to_delete(s.proto(2));
  zjhost::journal().watch("BC_validate_bcurve_entity");
  {
    zjhost::testing::ScopedEnv env("ZJII_NO_SUSPECT939_WARN_DIALOG", "1");
    check_bad_splines();
  }
  // Only the first was validated; the warning was hidden.
  const auto calls = zjhost::journal().calls_of("BC_validate_bcurve_entity");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], std::to_string(s.proto(1)));
  EXPECT_TRUE(zjhost::dialogs().empty());
  // The variable is gone now, but the value read first still holds.
  check_bad_splines();
  EXPECT_TRUE(zjhost::dialogs().empty());
}

TEST(SplineDefiningData, IncompleteDataGoesAndOldPointsAreRewritten) {
  Splines s(3);
  // Completeness picks the treatment: 2 deletes the dimensions and data, 1 rewrites the old form,
  // and the default leaves everything alone.
  Spline incomplete;
  incomplete.completeness = 2;
  s.set(1, incomplete);
  Spline old_form;
  old_form.completeness = 1;
  s.set(2, old_form);
  s.set(3, Spline{});  // complete: nothing
  const int old_points = zjhost::rm::rtc(218);
  // The second and third splines get the same old records, so only their completeness can account
  // for the different outcome.
  for (tag_t p : {s.proto(2), s.proto(3)}) {
    zjhost::rm::add_record(
        p, old_points, zjhost::rm::Record{{Element::Real(1), Element::Real(2), Element::Real(3), Element::Int(11)}});
    zjhost::rm::add_record(
        p, old_points, zjhost::rm::Record{{Element::Real(4), Element::Real(5), Element::Real(6), Element::Int(12)}});
  }
  convert_spline_defining_data();

  const Spline* first = zjhost::spline::find(s.proto(1));
  EXPECT_TRUE(first->dims_deleted);
  EXPECT_TRUE(first->data_deleted);
  EXPECT_TRUE(RM_is_rm_entity(s.spline(1)));  // the spline stays

  const auto& written = zjhost::spline::appended(s.proto(2));
  ASSERT_EQ(written.size(), 2u);
  // Each old record of three reals and an integer becomes one appended record, in the old order:
  // (1, 2, 3, 11) gives reals {1, 2, 3} and ints {11}.
  EXPECT_EQ(written[0].ints, std::vector<int>{11});
  EXPECT_EQ(written[0].reals, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(written[1].ints, std::vector<int>{12});
  EXPECT_EQ(written[1].reals, (std::vector<double>{4, 5, 6}));
  for (const auto& w : written) EXPECT_EQ(w.flags, std::vector<int>{1});
  const tag_t second = s.proto(2), third = s.proto(3);
  // rm503 counts the old records: none remain on the rewritten spline, both remain on the complete
  // one.
  EXPECT_EQ(rm503(&second, &old_points, nullptr), 0);
  EXPECT_EQ(rm503(&third, &old_points, nullptr), 2);
  EXPECT_TRUE(zjhost::spline::appended(third).empty());
}

// A spline with slopes at its first and last points (kind word 2 is 4).
Spline sloped(double last_delta) {
  Spline s;
  s.completeness = 1;
  s.kinds[1] = 4;
  s.points = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  s.slopes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  s.slope_points = {0, 1, 2};
  s.slope_types = {1, 1, 1};
  // The first automatic slope is 0.5e-10 off the given one in x and the last is last_delta off in
  // z. The middle one is far off.
  s.auto_slopes = {1 + 0.5e-10, 0, 0, 9, 9, 9, 0, 0, 1 + last_delta};
  return s;
}

TEST(SplineDefiningData, RepeatedEndSlopesBecomeAutomatic) {
  struct Case {
    double last_delta;
    std::vector<int> types;  // written slope types
  };
  // Type 0 is an automatic slope, 1 a given one. The first end, 0.5e-10 off, always turns
  // automatic. The last does so at 0 but not at 1e-10, since 1 + 1e-10 in doubles lies slightly
  // more than 1e-10 above 1. The case of -2e-10 shows that the size of the difference counts, not
  // its sign.
  const Case cases[] = {{0.0, {0, 1, 0}}, {1e-10, {0, 1, 1}}, {-2e-10, {0, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_delta);
    zjhost::testing::reset();
    Splines s(1);
    s.set(1, sloped(c.last_delta));
    const int slope_code = zjhost::rm::rtc(128);
    const tag_t p = s.proto(1);
    // This old slope record must be gone afterwards; the new one is looked up through appended
    // instead.
    zjhost::rm::add_record(p, slope_code, zjhost::rm::Record{{Element::Int(1)}});
    convert_spline_defining_data();
    EXPECT_EQ(rm503(&p, &slope_code, nullptr), 0);
    const auto& written = zjhost::spline::appended(p);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].count, 3);
    // Points and slopes are written back in full even for automatic ends; only the types change.
    EXPECT_EQ(written[0].ints, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(written[0].reals, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(written[0].flags, c.types);
    EXPECT_EQ(zjhost::spline::live_structures(), 0);
  }
  // Neither end repeats its automatic slope: nothing is written again.
  zjhost::testing::reset();
  Splines s(1);
  // The last automatic slope is now 2 against 1 and the first 3 against 1, both far outside the
  // tolerance.
  Spline kept = sloped(1.0);
  kept.auto_slopes[0] = 3.0;
  s.set(1, kept);
  spline_clear_auto_end_slopes(s.proto(1));
  EXPECT_TRUE(zjhost::spline::appended(s.proto(1)).empty());
  EXPECT_EQ(zjhost::spline::live_structures(), 0);
}

// A host error at each call of the defining-data step in turn: the error reaches the
// caller and the structure and the position array are given back.
TEST(SplineDefiningData, AHostErrorAtAnyCallFreesTheStructureAndReachesTheCaller) {
  // The counting run and the fault runs share this setup, so the nth call of a name is the same
  // call in both.
  auto setup = [] {
    auto s = std::make_unique<Splines>(1);
    s->set(1, sloped(0.0));
    return s;
  };
  std::map<std::string, int, std::less<>> calls;
  {
    auto s = setup();
    zjhost::faults().count_calls(true);
    convert_spline_defining_data();
    calls = zjhost::faults().call_counts();
    zjhost::faults().clear();
  }
  // Proves that the clean run got as far as the position array, whose release the fault runs are
  // meant to cover.
  ASSERT_GT(calls.count("BCDF_create_slope_pos_array"), 0u);
  int raised = 0;
  for (const auto& [name, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      zjhost::testing::reset();
      auto s = setup();
      // Taken after the setup, so blocks held by the part itself do not count as leaked.
      const std::size_t blocks = zjhost::live_blocks();
      zjhost::faults().raise(name, 555, nth);
      try {
        convert_spline_defining_data();
      } catch (const Orv::Error::Exception& e) {
        ++raised;
        EXPECT_EQ(e.askCode(), 555) << name << " #" << nth;
      }
      zjhost::faults().clear();
      EXPECT_EQ(zjhost::spline::live_structures(), 0) << name << " #" << nth;
      EXPECT_EQ(zjhost::live_blocks(), blocks) << name << " #" << nth;
    }
  }
  // Guards against a loop that passes merely because hardly any fault came out as an exception.
  EXPECT_GT(raised, 5);
}

// Each allocation of the step refused in turn: the clean run rewrites the slopes, so
// every refusal is the storage error, never a step that ends as if the spline had no
// defining data.
TEST(SplineDefiningData, RefusedStorageIsTheStorageError) {
  int allocations = 0;
  {
    zjhost::testing::reset();
    Splines s(1);
    s.set(1, sloped(0.0));
    zjhost::faults().count_calls(true);
    convert_spline_defining_data();
    allocations = zjhost::faults().allocation_count();
    zjhost::faults().clear();
  }
  // With no allocations counted the loop below would check nothing.
  ASSERT_GT(allocations, 1);
  for (int nth = 1; nth <= allocations; ++nth) {
    zjhost::testing::reset();
    Splines s(1);
    s.set(1, sloped(0.0));
    zjhost::faults().fail_allocation(nth);
    EXPECT_EQ(zjhost::testing::error_code([] { convert_spline_defining_data(); }), SM_ERROR_NO_MEMORY) << nth;
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::spline::live_structures(), 0) << nth;
  }
}

}  // namespace
