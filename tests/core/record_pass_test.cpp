// The record pass and its per-type dispatcher on stand-in parts: what the selector
// dispatches at each version (journal), the per-type version boundaries, the record
// rewrites of types 209, 210, 211 and 233, the bounding-box rule, reference sets,
// sketches, and the cycles that must skip nothing while converters remove entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "varnel/core.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"
#include "zjhost/views.h"

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// The name that class checks and error locations are expected to report for the converting source.
// Later tests pair it with line numbers such as 645, 1140 and 1154, so both the name and the
// number have to agree.
constexpr const char* kFile = "varnel/no/ind/part_conversion";

// Replaces every "<label>" of the text with the tag of that label.
std::string expand(std::string text, const std::vector<std::pair<std::string, tag_t>>& tags) {
  // Labels are applied one after another in the order given. A label with no entry in the list
  // stays in the text as "<label>", so a forgotten tag shows up as a failed comparison instead of
  // passing unnoticed.
  for (const auto& [label, tag] : tags) {
    const std::string key = "<" + label + ">";
    // The search resumes at the start of the digits just inserted. Digits hold no "<", so the same
    // place cannot match twice and the loop ends. With view = 17, "f(<view>, <view>)" becomes
    // "f(17, 17)" in two rounds.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
      text.replace(at, key.size(), std::to_string(tag));
  }
  return text;
}

// The journal without the calls of the link repair, which the pass hands old parts to.
std::vector<std::string> journal_lines() {
  std::vector<std::string> out;
  // Calling rfind with position 0 tests for a prefix only, so a line is dropped when it begins
  // with the repair's name and kept when that name merely occurs later in it. The other lines keep
  // their order.
  for (const std::string& line : zjhost::journal().lines())
    if (line.rfind("RM_fixup_bad_iplinks_of_entity", 0) != 0) out.push_back(line);
  return out;
}

// Keeps the calls whose name is in the set, in journal order and with repeats. Tests using it
// check the relative order of the chosen calls, and a call outside the set goes unnoticed, unlike
// in tests that compare the full journal_lines().
std::vector<std::string> journal_of(const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (const zjhost::Call& call : zjhost::journal().calls())
    if (names.count(call.name) != 0) out.push_back(call.line());
  return out;
}

// The object is dereferenced at once, so the tag has to belong to an object that still exists.
// Callers use it on entities that a conversion has changed, never on ones it has removed.
std::string class_of(tag_t tag) { return zjhost::class_name(zjhost::object_of_tag(tag)->GetClassId()); }

// ---------------------------------------------------------------------------
// Selector and the order of the pass
// ---------------------------------------------------------------------------

TEST(RecordPassSelector, DispatcherUpTo45OnlyType219At46NothingAfter) {
  // An expected null means that the pass has no converter for that type at that version, so its
  // type loop dispatches nothing for it.
  struct Row {
    int type, v;
    PART_type_converter_t expected;
  };
  // The rows sit on both sides of each change. Type 219 goes from the general dispatcher at 45 to
  // its own converter at 46 and to nothing at 47, while types 218 and 60 already have nothing at
  // 46. Types 1 and 255 cover the two ends of the type range.
  const Row rows[] = {
      {1, 18, &PART__convert_entity_by_type},    {60, 45, &PART__convert_entity_by_type},
      {219, 45, &PART__convert_entity_by_type},  {255, 45, &PART__convert_entity_by_type},
      {219, 46, &PART__convert_smart_object_parms}, {218, 46, nullptr},
      {60, 46, nullptr},                         {219, 47, nullptr},
      {60, 48, nullptr},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PART__ask_type_converter(r.type, r.v), r.expected) << "type " << r.type << " v " << r.v;
}

// Each parameter is a part version and the journal lines expected for it. The lines carry labels
// such as <view> in place of tags, because tags are known only once the test body has built its
// part.
class RecordPassOrder : public ::testing::TestWithParam<std::pair<int, std::vector<std::string>>> {};

// One view, one reference set, one smart object of dynamic-offset parameters and one
// occurrence instance, with the automatic-component default on: the journal shows
// which steps of the pass ran and what the type loop dispatched.
TEST_P(RecordPassOrder, FollowsTheSelectorAndThePassSteps) {
  // The same part is built for every version, so a difference between two expected lists comes
  // from the version alone. Tags can be asked for only after build(), which is why the reference
  // set, the instance and the parameters are added afterwards.
  const auto& [v, expected] = GetParam();
  PartBuilder b;
  b.workPart().version(v);
  b.entity(RM_TYPE_VIEW, 0).as("view");
  b.entity(RM_TYPE_SMART_OBJECT, 0).as("so");
  tag_t part = b.build();
  tag_t set = zjhost::occ::create_reference_set(part, 5);
  Orv::PART_part* p = zjhost::find_part(part);
  tag_t instance = zjhost::occ::add_instance(p->occPart());
  Orv::OM::Object* parms = OM_create_object(Orv::XFORM_dynamic_offset_parmsClassId);
  // The parameters object is a separate object, tied to the smart object only here. The line
  // expected at version 46 names <parms> and not <so>, so without this tie that step would have
  // nothing to convert.
  zjhost::so::set_parms(b.tag("so"), parms->GetTag());
  // With the default off no reference set would get its automatic components, and the
  // applyAutoAddComponents lines would be missing at every version. The set has subtype 5, for
  // which the step applies whether lightweight loading is on or off.
  zjhost::set_refset_auto_add_default(true);

  // Cleared after the setup, so that calls made while building the part and its objects cannot mix
  // with those of the pass.
  zjhost::journal().clear();
  PART__convert_all_rm_data(p, v);

  const std::vector<std::pair<std::string, tag_t>> tags = {{"part", part},
                                                           {"view", b.tag("view")},
                                                           {"set", set},
                                                           {"inst", instance},
                                                           {"parms", parms->GetTag()}};
  std::vector<std::string> want;
  for (const std::string& line : expected) want.push_back(expand(line, tags));
  // Only the listed names are compared. The dispatcher makes further calls for the same entities,
  // such as ES_VIEW_ortho_normalize for the view, and these are left to the Dispatch rows. A new
  // step of the pass has to be added to this list before the test can see it.
  EXPECT_EQ(journal_of({"VIEW_migrate_dynamic_section", "Orv::Drawing::ViewMember::ConvertQJ5MemberView",
                        "Orv::Drawing::ViewMember::ConvertMemberViewVersion",
                        "Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data",
                        "Orv::ES_base_reference_set::applyAutoAddComponents", "OCC__convert_instance_name",
                        "OCC_convert_instance_pre_suppress_refset", "OCC_convert_instance_parts_list_inclusion",
                        "MASSPR_set_uos_from_defaults", "Orv::SI::SC_section_do_part_conversion"}),
            want);
}

// The view conversion marked by the step it runs on every view.
const std::vector<std::string> kOldPart = {
    "VIEW_migrate_dynamic_section(<view>)",
    "Orv::Drawing::ViewMember::ConvertQJ5MemberView(<view>)",
    "Orv::Drawing::ViewMember::ConvertMemberViewVersion(<view>, V)",
    "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
    "OCC__convert_instance_name(<inst>)",
    "OCC_convert_instance_pre_suppress_refset(<inst>)",
    "OCC_convert_instance_parts_list_inclusion(<inst>)",
    "MASSPR_set_uos_from_defaults(<part>)",
    "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
    "Orv::SI::SC_section_do_part_conversion(<part>)",
};

// Takes the lines by value, so kOldPart itself keeps its placeholder and can serve several
// versions.
std::vector<std::string> with_version(std::vector<std::string> lines, int v) {
  for (std::string& line : lines) {
    // Searching for "V)" instead of a bare "V" spares the capitals inside names such as
    // ConvertMemberViewVersion. Only that one letter is replaced and the bracket stays, so
    // "(<view>, V)" with 18 becomes "(<view>, 18)".
    std::size_t at = line.find("V)");
    if (at != std::string::npos) line.replace(at, 1, std::to_string(v));
  }
  return lines;
}

// Steps drop out as the version rises: the section migration and instance names are gone at 31,
// the pre-suppress and mass-property steps at 45, the view steps at 46 and the parts-list step at
// 48. Up to 45 applyAutoAddComponents is expected twice, once from the type loop and once from a
// later step of the pass. From 46 the loop no longer dispatches reference sets, so one line
// remains.
INSTANTIATE_TEST_SUITE_P(
    Versions, RecordPassOrder,
    ::testing::Values(
        std::make_pair(18, with_version(kOldPart, 18)), std::make_pair(20, with_version(kOldPart, 20)),
        std::make_pair(31, std::vector<std::string>{
                               "Orv::Drawing::ViewMember::ConvertQJ5MemberView(<view>)",
                               "Orv::Drawing::ViewMember::ConvertMemberViewVersion(<view>, 31)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "OCC_convert_instance_pre_suppress_refset(<inst>)",
                               "OCC_convert_instance_parts_list_inclusion(<inst>)",
                               "MASSPR_set_uos_from_defaults(<part>)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "Orv::SI::SC_section_do_part_conversion(<part>)"}),
        std::make_pair(45, std::vector<std::string>{
                               "Orv::Drawing::ViewMember::ConvertQJ5MemberView(<view>)",
                               "Orv::Drawing::ViewMember::ConvertMemberViewVersion(<view>, 45)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "OCC_convert_instance_parts_list_inclusion(<inst>)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "Orv::SI::SC_section_do_part_conversion(<part>)"}),
        std::make_pair(46, std::vector<std::string>{
                               "Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data(<parms>)",
                               "OCC_convert_instance_parts_list_inclusion(<inst>)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "Orv::SI::SC_section_do_part_conversion(<part>)"}),
        std::make_pair(47, std::vector<std::string>{
                               "OCC_convert_instance_parts_list_inclusion(<inst>)",
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "Orv::SI::SC_section_do_part_conversion(<part>)"}),
        std::make_pair(48, std::vector<std::string>{
                               "Orv::ES_base_reference_set::applyAutoAddComponents(<set>, true)",
                               "Orv::SI::SC_section_do_part_conversion(<part>)"})),
    [](const auto& info) { return "v" + std::to_string(info.param.first); });

// The view handler's solid-display steps, marked by what they do to the record.
TEST(RecordPass, ViewHandlerCreatesAndFixesSolidDisplayRecordsByVersion) {
  struct Case {
    int v;
    std::vector<int> before;  // empty: no record
    std::vector<int> after;   // empty: none
  };
  // The values of one record, with words counted from 1. Raising word 8 turns 9 into 11 and
  // happens at 20 but not at 21. Setting word 3 turns 0 into 1 and happens at 20 and 21 but not at
  // 28. The record created at 19 has 11 in word 8 and still 0 in word 3.
  const Case cases[] = {
      {19, {}, {1, 1, 0, 1, 0, 2, -1, 11}},  // created (kind 3, p3 = 3), then word 8 raised
      {20, {1, 0, 0, 1, 0, 2, -1, 9}, {1, 0, 1, 1, 0, 2, -1, 11}},  // word 8 raised, word 3 set
      {21, {1, 0, 0, 1, 0, 2, -1, 9}, {1, 0, 1, 1, 0, 2, -1, 9}},   // only word 3
      {28, {1, 0, 0, 1, 0, 2, -1, 9}, {1, 0, 0, 1, 0, 2, -1, 9}},   // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // Each case starts from a clean host, so answers queued and settings made for one version
    // cannot leak into the next.
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.v).entity(60, 0);
    // The version 19 case has to start with no record at all, because it checks that one is
    // created. An empty list therefore adds nothing instead of adding an empty record.
    if (!c.before.empty()) b.ints(rtc(1572), c.before);
    b.build();
    tag_t view = b.last();
    // The queued answer and the display setting feed the creation of a record. They are supplied
    // in every case, but only the version 19 case starts without a record and so has one created.
    zjhost::answers().push_int("es6059", 3);
    zjhost::views::settings(view).es_display[2] = 3;
    PART__convert_single_object(view, c.v);
    // All elements of all records are joined into one list. A second record would make the list
    // longer than expected, so the comparison also shows that the conversion changed the existing
    // record instead of adding another.
    std::vector<int> after;
    for (const zjhost::rm::Record& r : zjhost::rm::records(view, rtc(1572)))
      for (const zjhost::rm::Element& e : r.elements) after.push_back(e.as_int());
    EXPECT_EQ(after, c.after);
  }
}

TEST(RecordPass, PartiallyLoadedPartConvertsViewsAtAnyVersion) {
  for (bool partial : {true, false}) {
    SCOPED_TRACE(partial);
    zjhost::testing::reset();
    PartBuilder b;
    // Version 40 lies beyond the versions at which the step runs in a fully loaded part: the order
    // test expects it at 18 and 20 but no longer at 31. A count of 1 here can therefore come only
    // from the partial load, and the second round, fully loaded, confirms this with 0.
    b.workPart().version(40).partiallyLoaded(partial).entity(60, 7).as("view");
    tag_t part = b.build();
    zjhost::journal().clear();
    PART__convert_all_rm_data(zjhost::find_part(part), 40);
    // The view conversion's mark: its step for every view.
    EXPECT_EQ(zjhost::journal().count("VIEW_migrate_dynamic_section"), partial ? 1u : 0u);
  }
}

TEST(RecordPass, ChecksThePartsClassesAtCheckingLevelAboveZero) {
  PartBuilder b;
  b.workPart();
  tag_t part = b.build();
  // This level is a global that all tests of the process share, so it goes back to 0 right after
  // the pass. Left at 1, it would switch on class checks in tests that expect none.
  MACH__checking_level = 1;
  zjhost::journal().watch("OM_check_tag_class");
  PART__convert_all_rm_data(zjhost::find_part(part), 48);
  MACH__checking_level = 0;
  std::vector<int> lines;
  // The journal keeps arguments as text. The file name is recorded inside quotation marks, which
  // is why the comparison adds them, and the line number has to be converted back to an integer.
  for (const zjhost::Call& c : zjhost::journal().calls_of("OM_check_tag_class")) {
    EXPECT_EQ(c.args[0], "\"" + std::string(kFile) + "\"");
    lines.push_back(std::stoi(c.args[1]));
  }
  // These are line numbers in the converting source, in the order in which the checks run. Moving
  // code there changes them even when the behaviour stays the same.
  EXPECT_EQ(lines, (std::vector<int>{1260, 1261, 1355}));
}

// ---------------------------------------------------------------------------
// The dispatcher's table by type and version
// ---------------------------------------------------------------------------

struct DispatchRow {
  // The type, subtype and version choose the steps, and some steps also depend on the load state:
  // type 26 at version 35 is converted in a partially loaded part and left alone in a fully loaded
  // one.
  int type, subtype, v;
  bool fully_loaded;
  std::vector<std::string> calls;  // "<t>" is the entity, "<p>" its part
};

class Dispatch : public ::testing::TestWithParam<DispatchRow> {};

// Compares the whole journal apart from the link repair, so a missing call, an extra call and a
// changed order all fail. It calls the single-object entry directly, which lets rows use versions
// such as 48, at which the pass's own selector would dispatch nothing.
TEST_P(Dispatch, CallsTheStepsOfItsVersions) {
  const DispatchRow& row = GetParam();
  PartBuilder b;
  // The builder takes the opposite flag, hence the negation: a row marked as fully loaded passes
  // false here.
  b.workPart().version(row.v).partiallyLoaded(!row.fully_loaded);
  b.entity(row.type, row.subtype);
  tag_t part = b.build();
  tag_t t = b.last();
  zjhost::journal().clear();
  PART__convert_single_object(t, row.v);
  std::vector<std::string> want;
  for (const std::string& line : row.calls) want.push_back(expand(line, {{"t", t}, {"p", part}}));
  EXPECT_EQ(journal_lines(), want);
}

// Rows for one type are meant to be read together, since each drop in the list marks a limit. Type
// 15 has four steps at 16, two at 21, one at 27 and none at 34. RM_fix_line_width is expected in
// rows up to version 20 and in none from 21 on. Adding a step to the dispatcher means extending
// every row whose version it covers.
INSTANTIATE_TEST_SUITE_P(
    Types, Dispatch,
    ::testing::Values(
        DispatchRow{6, 0, 20, true, {"RM_fix_line_width(<t>)", "ES_fix_conic_subtype(<t>)"}},
        DispatchRow{6, 0, 21, true, {}},
        DispatchRow{15, 0, 16, true,
                    {"RM_fix_line_width(<t>)", "ES_convert_group_v10_4(<t>)", "ES_move_layer_0_group(<t>)",
                     "GROUP_clean_group_member(<t>)"}},
        DispatchRow{15, 0, 21, true, {"ES_move_layer_0_group(<t>)", "GROUP_clean_group_member(<t>)"}},
        DispatchRow{15, 0, 27, true, {"GROUP_clean_group_member(<t>)"}},
        DispatchRow{15, 0, 34, true, {}},
        // A note without text gets its default text block from the text fix.
        DispatchRow{25, 1, 26, false,
                    {"ES_ask_creation_display_data()", "es2594(<t>, 0, 0, 0, 0)",
                     "ANN_SUBENT_convert(<t>, 26)"}},
        DispatchRow{25, 3, 34, false, {"ANN_SUBENT_convert(<t>, 34)"}},
        DispatchRow{25, 3, 26, true, {}},
        // The old dimension parameter record (none here) is converted silently.
        DispatchRow{26, 0, 18, false, {"RM_fix_line_width(<t>)", "ANN_SUBENT_convert(<t>, 18)"}},
        DispatchRow{26, 0, 35, false, {"ANN_SUBENT_convert(<t>, 35)"}},
        DispatchRow{26, 0, 35, true, {}},
        // The parts-list steps journal nothing; PartsListSteps checks their effect.
        DispatchRow{48, 0, 20, true, {"RM_fix_line_width(<t>)"}},
        DispatchRow{48, 0, 27, true, {}},
        DispatchRow{55, 0, 48, true, {"MATRIX_ortho_normalize_single(<t>, 48)"}},
        DispatchRow{60, 0, 19, true,
                    {"RM_fix_line_width(<t>)", "es6059(&<t>)", "ES_VIEW_ortho_normalize(<t>)",
                     "Orv::Drawing::ViewMember::ConvertQJ5MemberView(<t>)",
                     "Orv::Drawing::ViewMember::ConvertMemberViewVersion(<t>, 19)"}},
        DispatchRow{60, 0, 27, true,
                    {"ES_VIEW_ortho_normalize(<t>)",
                     "Orv::Drawing::ViewMember::ConvertQJ5MemberView(<t>)",
                     "Orv::Drawing::ViewMember::ConvertMemberViewVersion(<t>, 27)"}},
        DispatchRow{60, 0, 48, true, {"Orv::Drawing::ViewMember::ConvertMemberViewVersion(<t>, 48)"}},
        // The drawing-view names journal nothing; DrawingViewNames checks their effect.
        DispatchRow{62, 0, 20, true,
                    {"RM_fix_line_width(<t>)", "Orv::Drawing::SolidInView::ConvertDrawing(<t>)"}},
        DispatchRow{62, 0, 27, true, {}},
        DispatchRow{70, 0, 20, false,
                    {"RM_fix_line_width(<t>)", "Orv::Drawing::SolidInView::ConvertSolid(<t>)",
                     "ES_remove_display_attributes(<t>)", "PART__save_bounding_box(<p>, <t>)",
                     "ES_convert_translucency(<t>)", "ES_write_shaded(<t>, 1)", "ES_write_srfanl(<t>, 1)"}},
        DispatchRow{70, 0, 27, true, {"PART__save_bounding_box(<p>, <t>)", "ES_convert_translucency(<t>)"}},
        DispatchRow{70, 0, 48, false, {}},
        DispatchRow{70, 2, 32, false, {"ES_convert_translucency(<t>)", "ES_remove_reflectivity(<t>)"}},
        DispatchRow{70, 2, 36, true, {}},
        DispatchRow{139, 0, 32, true, {"ES_convert_translucency(<t>)"}},
        DispatchRow{139, 0, 33, true, {}},
        DispatchRow{191, 0, 17, true,
                    {"RM_fix_line_width(<t>)", "UDOBJ_convert_pre_v102_ge(<t>)", "UDOBJ_convert_ge_to_udo(<t>)"}},
        DispatchRow{191, 0, 29, true, {"UDOBJ_convert_ge_to_udo(<t>)"}},
        DispatchRow{191, 0, 30, true, {}},
        DispatchRow{2, 0, 21, true, {}}, DispatchRow{255, 0, 21, true, {}}),
    [](const ::testing::TestParamInfo<DispatchRow>& info) {
      // Test names have to be unique within the suite and may hold only letters, digits and
      // underscores. The row's index at the end keeps them apart even if two rows agree in
      // everything else.
      const DispatchRow& r = info.param;
      return "type" + std::to_string(r.type) + "_sub" + std::to_string(r.subtype) + "_v" + std::to_string(r.v) +
             (r.fully_loaded ? "_full" : "_partial") + "_" + std::to_string(info.index);
    });

// Parts lists: member records up to version 20 (the header record made), the
// callout title up to 27, at both load states.
TEST(Dispatch, PartsListStepsActUpToTheirVersions) {
  struct Case {
    int v;
    bool fully_loaded;
    bool header, renamed;
  };
  // Version 20 runs both steps, 27 only the renaming and 28 neither. Version 20 is tried at both
  // load states, to show that the member-record step does not depend on loading.
  for (const Case& c : {Case{20, true, true, true}, Case{20, false, true, true}, Case{27, false, false, true},
                        Case{28, true, false, false}}) {
    SCOPED_TRACE(c.v);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.v).partiallyLoaded(!c.fully_loaded);
    b.entity(48).complex(1776510, 0, 0);
    b.build();
    tag_t plist = b.last();
    // Fetched before the conversion and read again after it. The last check thus relies on the
    // title being changed in this same record, not in a replacement.
    Orv::RM_complex_record* column = RM_ask_complex_record(plist, 1776510, 1, 0, 0);
    OM_set_string(column, RPFLDS::atitleAttId, "CALLOUT-NUMBER");
    PART__convert_single_object(plist, c.v);
    // The builder adds no record of this code, so a count of 1 means that the conversion made the
    // header, and 0 that the step did not run.
    EXPECT_EQ(zjhost::rm::records(plist, rtc(1600)).size(), c.header ? 1u : 0u);
    EXPECT_EQ(std::string(OM_ask_string(column, RPFLDS::atitleAttId)), c.renamed ? "CALLOUT" : "CALLOUT-NUMBER");
  }
}

// Drawings up to version 27, at both load states, keep one link to their drawing
// view, which takes the drawing's name.
TEST(Dispatch, DrawingViewNamesUpToVersion27) {
  struct Case {
    int v;
    bool fully_loaded;
    bool fixed;
  };
  // Version 27 is the last that repairs the drawing, tried at both load states. At 28 both links
  // stay and the view stays without a name, so the two checks below change together.
  for (const Case& c : {Case{27, true, true}, Case{27, false, true}, Case{28, false, false}}) {
    SCOPED_TRACE(c.v);
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart().version(c.v).partiallyLoaded(!c.fully_loaded);
    b.entity(60).as("view");
    // The link to the same view is added twice on purpose. One of the two has to go at version 27,
    // and a drawing with a single link would give the conversion nothing to reduce.
    b.entity(62).as("drawing").name("SH1").link(rtc(178), rtc(179), "view").link(rtc(178), rtc(179), "view");
    b.build();
    PART__convert_single_object(b.tag("drawing"), c.v);
    EXPECT_EQ(zjhost::rm::records(b.tag("drawing"), rtc(178)).size(), c.fixed ? 1u : 2u);
    EXPECT_EQ(Orv::OM::UserObjectName::Get(b.tag("view")), c.fixed ? "SH1@0" : "");
  }
}

TEST(Dispatch, TypesOutsideTheTableGetNothing) {
  PartBuilder b;
  b.workPart();
  b.entity(60);
  b.build();
  zjhost::journal().clear();
  // The entity really is of type 60, which has steps at this version. If the dispatcher read the
  // type from the entity instead of the argument, or indexed its table without a range check,
  // calls would appear or the test would crash. The values 0 and 256 lie just outside the types 1
  // to 255, and -3 covers negative input.
  PART__convert_entity_by_type(b.last(), 0, 21, true);
  PART__convert_entity_by_type(b.last(), 256, 21, true);
  PART__convert_entity_by_type(b.last(), -3, 21, true);
  EXPECT_TRUE(journal_lines().empty());
}

TEST(Dispatch, SketchReferenceCurvesChangeClass) {
  struct Row {
    int type, subtype;
    const char* cls;  // null: left as it is
    bool reference;
  };
  // Subtype 101 gives types 3, 5 and 9 their own class and sets the reference bit. Type 9 of
  // subtype 1 also changes class but without the bit. The remaining rows use nearby subtypes,
  // which have to stay plain entities with their subtype kept.
  const Row rows[] = {
      {3, 101, "Orv::WireFrame::Line", true}, {5, 101, "Orv::ARC", true}, {9, 101, "Orv::BCURVE", true},
      {9, 1, "Orv::BCURVE", false},           {3, 1, nullptr, false},     {5, 0, nullptr, false},
      {9, 2, nullptr, false},
  };
  for (const Row& r : rows) {
    PartBuilder b;
    b.workPart();
    b.entity(r.type, r.subtype);
    b.build();
    tag_t t = b.last();
    zjhost::journal().clear();
    // Runs at version 48, where many other steps have ended, so this class change is shown not to
    // stop with the old versions.
    PART__convert_single_object(t, 48);
    SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.subtype));
    EXPECT_EQ(zjhost::journal().count("SKET_set_ref_bit_state"), r.reference ? 1u : 0u);
    if (r.cls != nullptr) {
      EXPECT_EQ(class_of(t), r.cls);
      // The subtype falls to 0 along with the change of class. Once converted, an entity can no
      // longer be recognised by 101, and the reference bit is what still sets it apart.
      EXPECT_EQ(RM_ask_entity_subtype(t), 0);
    } else {
      EXPECT_EQ(class_of(t), "Orv::RM_entity");
      EXPECT_EQ(RM_ask_entity_subtype(t), r.subtype);
    }
  }
}

TEST(Dispatch, OldDraftingAidsOfAPartiallyLoadedPart) {
  PartBuilder b;
  b.workPart().partiallyLoaded();
  // Two records of code 1180 show that all of them are removed and not just the first. The record
  // of code 300 has to survive, so the step may not clear the entity as a whole.
  b.entity(RM_TYPE_DRAFTING_AID, 6).as("six").ints(rtc(1180), {1}).ints(rtc(1180), {2}).ints(rtc(300), {3});
  b.entity(RM_TYPE_DRAFTING_AID, 0).as("zero");
  b.entity(RM_TYPE_DRAFTING_AID, 6).as("late").ints(rtc(1180), {1});
  b.build();
  PART__convert_single_object(b.tag("six"), 27);
  PART__convert_single_object(b.tag("zero"), 27);
  PART__convert_single_object(b.tag("late"), 36);  // past the V16 step, which also drops [1180]
  EXPECT_TRUE(zjhost::rm::records(b.tag("six"), rtc(1180)).empty());
  EXPECT_EQ(zjhost::rm::records(b.tag("six"), rtc(300)).size(), 1u);
  EXPECT_EQ(class_of(b.tag("zero")), "Orv::Annot::DraftPoint");
  EXPECT_EQ(RM_ask_entity_subtype(b.tag("zero")), 0);
  EXPECT_EQ(zjhost::rm::records(b.tag("late"), rtc(1180)).size(), 1u);
}

TEST(Dispatch, CondemnedType45OfSubtype1IsUncondemnedAtAnyVersion) {
  PartBuilder b;
  b.workPart();
  // Both entities start condemned and differ only in subtype. The second one guards against a step
  // that would revive every coordinate system.
  b.entity(RM_TYPE_COORDINATE_SYSTEM, 1).as("one").state(RM_STATE_CONDEMNED);
  b.entity(RM_TYPE_COORDINATE_SYSTEM, 0).as("zero").state(RM_STATE_CONDEMNED);
  b.build();
  PART__convert_single_object(b.tag("one"), 48);
  PART__convert_single_object(b.tag("zero"), 48);
  EXPECT_EQ(RM_ask_entity_state(b.tag("one")), RM_STATE_ALIVE);
  EXPECT_EQ(RM_ask_entity_state(b.tag("zero")), RM_STATE_CONDEMNED);
}

TEST(Dispatch, BoundarySegmentsOfDraftingMemberViews) {
  PartBuilder b;
  b.workPart();
  b.entity(60).as("member");
  b.entity(60).as("plain");
  b.entity(60).as("bare");
  b.build();
  zjhost::views::set_drafting_member(b.tag("member"), true);
  // The 0 among the segments is an empty entry that has to be skipped, so of 5, 0 and 7 only 5 and
  // 7 are converted.
  zjhost::views::set_view_member(b.tag("member"), true, {5, 0, 7});
  zjhost::views::set_view_member(b.tag("plain"), true, {9});  // not a drafting member
  zjhost::views::set_drafting_member(b.tag("bare"), true);
  zjhost::views::set_view_member(b.tag("bare"), false);       // no boundary
  zjhost::journal().clear();
  // Each of the three views tests one condition. "member" meets them all, "plain" has a segment 9
  // but is no drafting member, and "bare" is a drafting member without a boundary. The expected
  // list names only 5 and 7, so a call for 9, or a repeat from the run at version 48, would fail
  // it.
  for (const char* view : {"member", "plain", "bare"}) PART__convert_single_object(b.tag(view), 47);
  PART__convert_single_object(b.tag("member"), 48);  // from 48 on the segments are current
  EXPECT_EQ(journal_of({"Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75"}),
            (std::vector<std::string>{"Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75(5)",
                                      "Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75(7)"}));
}

// ---------------------------------------------------------------------------
// The bounding-box rule
// ---------------------------------------------------------------------------

TEST(BoundingBox, KernelFailuresInENBXENWithinTheWindowAreSwallowed) {
  struct Row {
    int code;
    const char* routine;
    bool swallowed;
  };
  // A failure is swallowed only when its code lies from 820001 to 824999, is not one of the
  // excluded codes and comes from exactly this routine. So 821077 passes and 821078 does not,
  // while 820500 is inside the window and fails on the routine name alone. The longer names rule
  // out a prefix comparison.
  const Row rows[] = {
      {820001, "ENBXEN", true},   {824999, "ENBXEN", true},   {821077, "ENBXEN", true},
      {820010, "ENBXEN", false},  {820096, "ENBXEN", false},  {820901, "ENBXEN", false},
      {820912, "ENBXEN", false},  {821078, "ENBXEN", false},  {820000, "ENBXEN", false},
      {825000, "ENBXEN", false},  {820500, "ENBXEX", false},  {820500, "ENBXENS", false},
      {820500, "ENBXENXY", false}, {820500, "", false},
  };
  for (const Row& r : rows) {
    // This loop does not reset the whole host, so the faults and answers of the previous row are
    // cleared here. A leftover answer would otherwise be read as the routine of the next row.
    zjhost::faults().clear();
    zjhost::answers().clear();
    PartBuilder b;
    b.workPart();
    b.entity(RM_TYPE_SOLID, 0);
    b.build();
    tag_t body = b.last();
    zjhost::faults().raise("PART__save_bounding_box", r.code);
    zjhost::answers().push_text("KI_oulerr", r.routine);
    zjhost::journal().clear();
    SCOPED_TRACE(std::to_string(r.code) + " " + r.routine);
    if (r.swallowed) {
      EXPECT_NO_THROW(PART__convert_single_object(body, 27));
      // Swallowing the failure must not end the conversion of the body. The translucency step
      // comes after the box, so one call shows that the entity's remaining steps still ran.
      EXPECT_EQ(zjhost::journal().count("ES_convert_translucency"), 1u);
    } else {
      try {
        PART__convert_single_object(body, 27);
        ADD_FAILURE() << "no exception";
      } catch (const Orv::Error::Exception& e) {
        // The exception has to arrive with its original code, with the rethrowing place added as
        // the last location. The translucency step is then expected not to run, because the
        // exception leaves the entity's conversion at the box.
        EXPECT_EQ(e.askCode(), r.code);
        ASSERT_FALSE(e.Locations().empty());
        EXPECT_EQ(e.Locations().back(), std::make_pair(std::string(kFile), 645));
      }
      EXPECT_EQ(zjhost::journal().count("ES_convert_translucency"), 0u);
    }
    // The routine is asked for exactly once in every row, including codes outside the window such
    // as 825000. Testing the code first and skipping the question would therefore break this
    // check.
    const auto ask = zjhost::journal().calls_of("KI_oulerr");
    ASSERT_EQ(ask.size(), 1u);
    EXPECT_EQ(ask[0].args[0], "&13101");
  }
}

TEST(BoundingBox, AFailingBoxEndsTheRecordPass) {
  PartBuilder b;
  b.workPart();
  b.entity(RM_TYPE_SOLID, 0);
  b.entity(RM_TYPE_SOLID, 0);
  tag_t part = b.build();
  zjhost::faults().raise("PART__save_bounding_box", 820010);
  zjhost::answers().push_text("KI_oulerr", "ENBXEN");
  zjhost::journal().clear();
  // There are two bodies but only one box call is expected, so the exception leaves the type loop
  // at the first body. The section step at the end of the pass is not reached either.
  EXPECT_THROW(PART__convert_all_rm_data(zjhost::find_part(part), 25), Orv::Error::Exception);
  EXPECT_EQ(zjhost::journal().count("PART__save_bounding_box"), 1u);
  EXPECT_EQ(zjhost::journal().count("Orv::SI::SC_section_do_part_conversion"), 0u);
}

// ---------------------------------------------------------------------------
// Record rewrites of types 209, 210, 211 and 233
// ---------------------------------------------------------------------------

class RecordRewrite : public ::testing::Test {
 protected:
  // Version 45 is the last at which the pass hands every type to the dispatcher, so tests here can
  // go through the whole pass. The targets "a" and "b" are declared before build(), and each test
  // adds its own entities and then builds once.
  void SetUp() override {
    b_.workPart().version(45);
    b_.entity(1).as("a");
    b_.entity(1).as("b");
  }
  // Adds a link record of the code to the labelled target, with a complex record of
  // the class (none when cls is 0); returns the complex record.
  Orv::RM_complex_record* add(tag_t entity, int code, const char* target, int cls) {
    // Needs a built part, because the target's label has to resolve to a tag. The index returned
    // by add_record is what finds the complex record of this very link when an entity has several
    // of the same code.
    zjhost::rm::Record r;
    r.elements.push_back(zjhost::rm::Element::Tag(b_.tag(target)));
    int index = zjhost::rm::add_record(entity, code, r, false);
    return cls == 0 ? nullptr : RM_ask_complex_record(entity, code, index, cls, 0);
  }
  std::vector<tag_t> links(tag_t entity, int code) { return zjhost::testing::simple_tags(entity, code); }
  PartBuilder b_;
};

TEST_F(RecordRewrite, Type209MovesItsComplexRecordsToTheNewPair) {
  b_.entity(209).as("e");
  tag_t part = b_.build();
  tag_t e = b_.tag("e");
  // Different values are stored so that the final check can tell the records apart. If both held
  // the same number, a swap during the move would go unseen.
  add(e, rtc(1750), "a", 268594531)->value = 11;
  add(e, rtc(1750), "b", 268594531)->value = 22;
  PART__convert_all_rm_data(zjhost::find_part(part), 45);
  EXPECT_TRUE(links(e, rtc(1750)).empty());
  // Besides the links of the entity, the pair includes a link back: "a" now holds a record of code
  // 1797 that names the entity. The order of the targets is kept as well.
  EXPECT_EQ(links(e, rtc(1796)), (std::vector<tag_t>{b_.tag("a"), b_.tag("b")}));
  EXPECT_EQ(links(b_.tag("a"), rtc(1797)), std::vector<tag_t>{e});
  std::vector<int> values;
  // Record indexes start at 1 here. Each new complex record is fetched by its position, so 11 and
  // then 22 proves that every value followed its own link. The logged flag shows that the change
  // was also registered on the new object.
  for (int k = 1; k <= 2; ++k) {
    Orv::RM_complex_record* c = RM_ask_complex_record(e, rtc(1796), k, 67268675, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->complexClass, 67268675);
    EXPECT_NE(c->stateFlags & Orv::OM::Object::kLogged, 0u);
    values.push_back(c->value);
  }
  EXPECT_EQ(values, (std::vector<int>{11, 22}));
}

TEST_F(RecordRewrite, Types210And211RewriteTheirBackReferencesAsLinks) {
  b_.entity(210).as("e210");
  b_.entity(211).as("e211");
  tag_t part = b_.build();
  tag_t e210 = b_.tag("e210"), e211 = b_.tag("e211");
  add(e210, rtc(1753), "a", 0);
  add(e210, rtc(1753), "b", 0);
  add(e211, rtc(1743), "b", 0);
  PART__convert_all_rm_data(zjhost::find_part(part), 45);
  EXPECT_TRUE(links(e210, rtc(1753)).empty());
  // Code 1753 changes sides. Before the pass it sits on the entity and names the targets;
  // afterwards the entity links to them with 1752, and each target should hold 1753 naming the
  // entity, as checked for "a". Type 211 does the same from 1743 to 1742.
  EXPECT_EQ(links(e210, rtc(1752)), (std::vector<tag_t>{b_.tag("a"), b_.tag("b")}));
  EXPECT_EQ(links(b_.tag("a"), rtc(1753)), std::vector<tag_t>{e210});
  EXPECT_TRUE(links(e211, rtc(1743)).empty());
  EXPECT_EQ(links(e211, rtc(1742)), std::vector<tag_t>{b_.tag("b")});
}

TEST_F(RecordRewrite, Type233CarriesTheUsageUpToVersion32Only) {
  b_.entity(233).as("e");
  b_.entity(233).as("late");
  b_.build();
  tag_t e = b_.tag("e"), late = b_.tag("late");
  // The two entities hold different usage values and are converted one version apart. At 32 the
  // value 7 moves to the new record; at 33 the old link has to remain and no new one may appear.
  OM_set_int(add(e, rtc(1790), "a", 469921763), Orv::MRMGY::usageAttId, 7);
  OM_set_int(add(late, rtc(1790), "a", 469921763), Orv::MRMGY::usageAttId, 8);
  PART__convert_single_object(e, 32);
  PART__convert_single_object(late, 33);
  EXPECT_TRUE(links(e, rtc(1790)).empty());
  EXPECT_EQ(links(e, rtc(1888)), std::vector<tag_t>{b_.tag("a")});
  Orv::RM_complex_record* c = RM_ask_complex_record(e, rtc(1888), 1, 469988867, 1);
  ASSERT_NE(c, nullptr);
  // The usage is carried over from the old record, whereas the mesh direction is expected to be 0.
  EXPECT_EQ(OM_ask_int(c, Orv::MRMGY::usageAttId), 7);
  EXPECT_EQ(OM_ask_int(c, Orv::MRMGY::meshdirAttId), 0);
  EXPECT_EQ(links(late, rtc(1790)), std::vector<tag_t>{b_.tag("a")});
  EXPECT_TRUE(links(late, rtc(1888)).empty());
}

TEST_F(RecordRewrite, AMissingComplexRecordStopsTheEntityAndLosesNoOldRecord) {
  b_.entity(209).as("e");
  b_.entity(209).as("f");
  b_.build();
  tag_t e = b_.tag("e"), f = b_.tag("f");
  // Three records with the gap in the middle show how far the entity gets. The first is moved, the
  // second has no complex record and stops the work, and the third is never tried although it is
  // complete. The old code thus still holds "b" and "a", while the new code holds only "a".
  add(e, rtc(1750), "a", 268594531)->value = 11;
  add(e, rtc(1750), "b", 0);  // no complex record
  add(e, rtc(1750), "a", 268594531);
  PART__convert_single_object(e, 48);
  // An old record disappears only once its replacement is complete, so stopping halfway leaves
  // each link in exactly one of the two codes.
  EXPECT_EQ(links(e, rtc(1750)), (std::vector<tag_t>{b_.tag("b"), b_.tag("a")}));
  EXPECT_EQ(links(e, rtc(1796)), std::vector<tag_t>{b_.tag("a")});
  EXPECT_EQ(zjhost::internal_errors().size(), 1u);

  // The new complex record cannot be had: the entity keeps its old record alone.
  add(f, rtc(1750), "a", 268594531);
  zjhost::faults().status("RM_ask_complex_record", 0, 2);
  PART__convert_single_object(f, 48);
  // The old link is still there and no half-made link of the new code remains. The error count
  // runs on from the first entity, so 2 means one more error was reported.
  EXPECT_EQ(links(f, rtc(1750)), std::vector<tag_t>{b_.tag("a")});
  EXPECT_TRUE(links(f, rtc(1796)).empty());
  EXPECT_EQ(zjhost::internal_errors().size(), 2u);
}

// ---------------------------------------------------------------------------
// Reference sets
// ---------------------------------------------------------------------------

TEST(ReferenceSets, TheAutomaticComponentRule) {
  struct Row {
    bool light_weight, auto_add;
    int subtype;
    bool applied;
  };
  // The default has to be on in every case. Subtype 5 then always qualifies, subtype 6 only while
  // lightweight loading is off, and subtype 4 not at all.
  const Row rows[] = {
      {false, true, 5, true},  {false, true, 6, true},  {false, true, 4, false}, {true, true, 5, true},
      {true, true, 6, false},  {false, false, 5, false}, {true, false, 5, false},
  };
  for (const Row& r : rows) {
    zjhost::testing::reset();
    tag_t part = zjhost::create_part("p.prt");
    zjhost::set_lightweight_enabled(r.light_weight);
    zjhost::set_refset_auto_add_default(r.auto_add);
    tag_t set = zjhost::occ::create_reference_set(part, r.subtype);
    PART__convert_single_object(set, 48);
    // Reads the flag on the set itself rather than the journal, so the row checks the outcome and
    // not merely that a call was made.
    EXPECT_EQ(zjhost::occ::find_reference_set(set)->auto_add_components_, r.applied)
        << r.light_weight << r.auto_add << r.subtype;
  }
}

TEST(ReferenceSets, ClassCheckNamesItsLine) {
  // The two settings lead through different branches, each with its own class check. The line
  // number in the error, 1140 or 1154, tells which branch was taken.
  for (bool light_weight : {false, true}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.entity(RM_TYPE_REFERENCE_SET, 5);  // a plain entity, not a reference-set object
    b.build();
    zjhost::set_refset_auto_add_default(true);
    zjhost::set_lightweight_enabled(light_weight);
    MACH__checking_level = 1;
    try {
      PART__convert_single_object(b.last(), 48);
      ADD_FAILURE() << "no class error";
    } catch (const Orv::Error::Exception& e) {
      EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
      ASSERT_FALSE(e.Locations().empty());
      // Uses the first location, which is where the error was raised, whereas the bounding-box
      // test reads the last one, added on rethrowing.
      EXPECT_EQ(e.Locations().front(), std::make_pair(std::string(kFile), light_weight ? 1154 : 1140));
    }
    MACH__checking_level = 0;
  }
  // Unchecked, the object that is no reference set is reported, not used.
  PART__convert_single_object(zjhost::rm::entities_of_part(zjhost::rm::rm_parts().back()).front(), 48);
  EXPECT_EQ(zjhost::internal_errors().size(), 1u);
}

TEST(ReferenceSets, ContentsSkipNullUnloadedAndType68Members) {
  PartBuilder b;
  b.workPart();
  b.entity(60).as("view").ints(rtc(1572), {1, 0, 0, 1, 0, 2, -1, 11});
  b.entity(68).as("t68");
  b.entity(62).as("drawing").link(rtc(178), rtc(179), "view").link(rtc(178), rtc(179), "view");
  tag_t part = b.build();
  tag_t stub = zjhost::make_stub("other.prt");
  // The members mix what has to be skipped (a null tag, a stub of a part that is not loaded, an
  // entity of type 68) with two that are converted. The null comes first and the drawing last, so
  // stopping at a skipped member instead of passing over it would show.
  tag_t set = zjhost::occ::create_reference_set(part, 0, {0, b.tag("view"), stub, b.tag("t68"), b.tag("drawing")});
  // Counts the live memory blocks before the conversion. Getting the same number back, after the
  // normal run and again after the exception, proves that the member array was released on both
  // paths.
  const std::size_t blocks = zjhost::live_blocks();
  zjhost::journal().clear();
  PART__convert_ref_set_contents(set, 27);
  // Only the view appears, although the drawing is converted too. Its steps at version 27 write
  // nothing to the journal, and its conversion is proved by the exception provoked further down.
  EXPECT_EQ(journal_lines(), (std::vector<std::string>{
                                 expand("ES_VIEW_ortho_normalize(<v>)", {{"v", b.tag("view")}}),
                                 expand("Orv::Drawing::ViewMember::ConvertQJ5MemberView(<v>)", {{"v", b.tag("view")}}),
                                 expand("Orv::Drawing::ViewMember::ConvertMemberViewVersion(<v>, 27)",
                                        {{"v", b.tag("view")}}),
                             }));
  EXPECT_EQ(zjhost::live_blocks(), blocks);
  // The view's solid-display flags were fixed (word 3 set).
  EXPECT_EQ(zjhost::rm::records(b.tag("view"), rtc(1572))[0].elements[2].as_int(), 1);

  // The member array is freed when a member's conversion throws.
  // A second link again, so that the drawing's conversion reaches the drawing view.
  zjhost::rm::add_record(b.tag("drawing"), rtc(178), zjhost::rm::Record{{zjhost::rm::Element::Tag(b.tag("view"))}},
                         false);
  // The fault is raised only when the drawing's conversion asks for its view. By then the member
  // array is in use, so the exception passes through the code that has to free it.
  zjhost::faults().raise("DWG_ask_drawing_view", 4711);
  EXPECT_THROW(PART__convert_ref_set_contents(set, 27), Orv::Error::Exception);
  EXPECT_EQ(zjhost::live_blocks(), blocks);
}

// ---------------------------------------------------------------------------
// Sketches
// ---------------------------------------------------------------------------

TEST(Sketches, DraftingSketchDimensionsGetTheirDisplayBehaviour) {
  // Covers a sketch with no behaviour set and one that already has behaviour 1. In both cases the
  // behaviour is written and the dimensions are updated, but only the first case blanks the
  // dimensions.
  for (int before : {0, 1}) {
    zjhost::testing::reset();
    PartBuilder b;
    b.workPart();
    b.entity(RM_TYPE_SKETCH, 1).as("sk");
    b.entity(26).as("d1");
    b.entity(26).as("d2");
    b.build();
    tag_t sk = b.tag("sk");
    zjhost::modeling::set_drafting_sketch(sk, true);
    zjhost::modeling::set_sketch_dimensions(sk, {b.tag("d1"), b.tag("d2")});
    // The journal is cleared after this call, so the setting made here is not mistaken for the one
    // the conversion makes.
    if (before != 0) sket_set_dim_display_behavior(sk, before);
    const std::size_t blocks = zjhost::live_blocks();
    zjhost::journal().clear();
    PART__convert_single_object(sk, 45);
    // The order matters: the sketch is set first, then each dimension in full before the next. For
    // a sketch without a behaviour that makes 1 + 2 * 3 = 7 lines, otherwise 1 + 2 * 2 = 5.
    std::vector<std::string> want = {"sket_set_dim_display_behavior(<sk>, 1)"};
    for (const char* d : {"<d1>", "<d2>"}) {
      want.push_back(std::string("DIM_set_skdim_disp_behavior(") + d + ", 2)");
      want.push_back(std::string("Orv::Sketch::SetAndPropagateSleepState(") + d + ", false)");
      if (before == 0) want.push_back(std::string("ES_set_object_blank_status(") + d + ", 1)");
    }
    for (std::string& line : want) line = expand(line, {{"sk", sk}, {"d1", b.tag("d1")}, {"d2", b.tag("d2")}});
    EXPECT_EQ(journal_lines(), want) << "behaviour before " << before;
    // Dimensions are logged for update only when they were blanked. A sketch that already had its
    // behaviour must leave the update list empty, or every load would cause needless work.
    EXPECT_EQ(zjhost::logged_to_update(),
              before == 0 ? (std::vector<tag_t>{b.tag("d1"), b.tag("d2")}) : std::vector<tag_t>{});
    EXPECT_EQ(zjhost::live_blocks(), blocks);
  }
}

TEST(Sketches, OnlyFullyLoadedDraftingSketchesOfSubtype1AreTouchedButSleepersWakeUpTo36) {
  PartBuilder b;
  b.workPart().partiallyLoaded();
  b.entity(RM_TYPE_SKETCH, 1).as("asleep").sleeping();
  b.entity(RM_TYPE_SKETCH, 1).as("late").sleeping();
  tag_t part = b.build();
  // This sketch meets the other conditions for the behaviour steps, so the empty journal below can
  // only be due to the partial load. Waking it does not depend on the load state and is checked
  // apart, at 36 against 37.
  zjhost::modeling::set_drafting_sketch(b.tag("asleep"), true);
  zjhost::journal().clear();
  PART__convert_single_object(b.tag("asleep"), 36);
  PART__convert_single_object(b.tag("late"), 37);
  EXPECT_FALSE(RM_ask_sleep_state(b.tag("asleep")));
  EXPECT_TRUE(RM_ask_sleep_state(b.tag("late")));
  EXPECT_TRUE(journal_lines().empty());  // a partially loaded part: no behaviour steps

  zjhost::set_partially_loaded(part, false);
  PART__convert_single_object(b.tag("late"), 46);  // above 45: nothing
  EXPECT_TRUE(journal_lines().empty());
}

// ---------------------------------------------------------------------------
// Cycles that remove entities, smart objects
// ---------------------------------------------------------------------------

TEST(RecordPass, RemovingConvertersSkipNoEntity) {
  // Removing an entity while cycling over its type can make the cycle lose its place. The entities
  // to be removed therefore stand next to each other: a cycle that stepped past the successor of a
  // removed one would leave some behind.
  PartBuilder b;
  b.workPart();
  // View-dependent geometry of subtype 6 goes; vertices on geometry of no sketch go.
  for (int k = 0; k < 6; ++k) b.entity(52, k % 3 == 2 ? 0 : 6);
  for (int k = 0; k < 6; ++k) b.entity(242).as("v" + std::to_string(k));
  b.entity(1).as("free");
  b.entity(1).as("sketched");
  tag_t part = b.build();
  zjhost::modeling::set_sketch_of(b.tag("sketched"), 4242);
  std::vector<tag_t> expected_removed;
  for (int k = 0; k < 6; ++k) {
    tag_t v = b.tag("v" + std::to_string(k));
    // Only "v2" lies on geometry that belongs to a sketch. It splits the vertices into the runs 0,
    // 1 and 3, 4, 5, so removal is tested before and after an entity that stays.
    const bool removable = k != 2;
    zjhost::modeling::set_vertex_geometry(v, {b.tag(removable ? "free" : "sketched")});
    if (removable) expected_removed.push_back(v);
  }
  tag_t rm = zjhost::find_part(part)->rmPart();
  zjhost::journal().clear();
  zjhost::journal().watch("CS2_ask_geom_blcount_of_vertex");
  zjhost::journal().watch("RM_set_dont_mark_as_modified");
  PART__convert_all_rm_data(zjhost::find_part(part), 45);

  // Of the six entities, those with k = 2 and k = 5 have subtype 0 and stay. The other four have
  // subtype 6 and have to be removed, each exactly once.
  EXPECT_EQ(zjhost::journal().count("ES_VDG_remove"), 4u);
  for (tag_t t : zjhost::rm::entities_of_type(rm, 52)) EXPECT_EQ(RM_ask_entity_subtype(t), 0);
  EXPECT_EQ(zjhost::rm::entities_of_type(rm, 52).size(), 2u);
  // Six questions for six vertices: each was visited once, so the cycle neither skipped a vertex
  // nor started again after a removal.
  EXPECT_EQ(zjhost::journal().count("CS2_ask_geom_blcount_of_vertex"), 6u);
  std::vector<tag_t> removed;
  std::vector<std::string> order;
  for (const zjhost::Call& c : zjhost::journal().calls()) {
    if (c.name == "CS2_remove_vertex") removed.push_back(static_cast<tag_t>(std::stoul(c.args[0])));
    if (c.name == "CS2_remove_vertex" || c.name == "RM_set_dont_mark_as_modified") order.push_back(c.name);
  }
  EXPECT_EQ(removed, expected_removed);
  // The order list should alternate, with one call that keeps the part from being marked as
  // modified before every removal. Making that call once for the whole cycle would not satisfy
  // this check.
  for (std::size_t k = 0; k < order.size(); k += 2) {
    EXPECT_EQ(order[k], "RM_set_dont_mark_as_modified");
    EXPECT_EQ(order[k + 1], "CS2_remove_vertex");
  }
  EXPECT_EQ(zjhost::rm::entities_of_type(rm, 242), std::vector<tag_t>{b.tag("v2")});
}

TEST(RecordPass, SmartObjectParametersOfTheDynamicOffsetClassOrASubclass) {
  // A class derived from the dynamic-offset parameters shows that the converter accepts
  // subclasses. A test for the exact class would miss it and give one line instead of two.
  const Orv::OM::ClassId sub =
      zjhost::register_host_class("Orv::XFORM_dynamic_offset_parms_sub", "Orv::XFORM_dynamic_offset_parms");
  PartBuilder b;
  b.workPart();
  b.entity(219).as("offset");
  b.entity(219).as("sub");
  b.entity(219).as("other");
  // This smart object never gets any parameters, so the converter meets an empty reference and has
  // to pass over it without a call.
  b.entity(219).as("none");
  tag_t part = b.build();
  tag_t p1 = OM_create_object(Orv::XFORM_dynamic_offset_parmsClassId)->GetTag();
  tag_t p2 = OM_create_object(sub)->GetTag();
  tag_t p3 = OM_create_object(Orv::SO_parmsClassId)->GetTag();
  zjhost::so::set_parms(b.tag("offset"), p1);
  zjhost::so::set_parms(b.tag("sub"), p2);
  zjhost::so::set_parms(b.tag("other"), p3);
  zjhost::journal().clear();
  PART__convert_all_rm_data(zjhost::find_part(part), 46);
  // Expects the first two parameter objects in the order of their smart objects. The third has a
  // class outside the dynamic-offset family and has to be left out.
  EXPECT_EQ(journal_of({"Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data"}),
            (std::vector<std::string>{"Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data(" + std::to_string(p1) + ")",
                                      "Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data(" + std::to_string(p2) + ")"}));
  // The single-object entry never reaches the smart-object converter.
  zjhost::journal().clear();
  PART__convert_single_object(b.tag("offset"), 46);
  EXPECT_EQ(zjhost::journal().count("Orv::XFORM_dynamic_offset_parms::ConvertQJ6Data"), 0u);
}

}  // namespace
