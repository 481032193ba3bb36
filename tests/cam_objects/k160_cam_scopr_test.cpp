// The V16 in-path converter of surface-contour operation data: the surface-contour
// record and its defaults, the old blocks, dialog items, geometry, the non-cutting-move
// entity, drive methods filled from old drive patterns, and flow cuts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "k160_cam_faults.h"
#include "varnel/cam_objects.h"
#include "varnel/conversion_root.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// Adds a record of the code index to the holder, with the target tag in element 1. Calling it
// again adds another record instead of replacing the first, which make uses to attach several
// non-cutting-move entities.
void link(tag_t holder, int index, tag_t target) {
  int code = zjhost::rm::rtc(index), partner = 0, one = 1, record = 0;
  rm241(&holder, &code, &partner, &one, &target, &record);
}

// A record of a code index with reals from element 1 and ints from `at`.
void put_record(tag_t entity, int index, const std::vector<double>& reals, int at, const std::vector<int>& ints) {
  int code = zjhost::rm::rtc(index), record = 0, first = 1, n = static_cast<int>(reals.size()),
      m = static_cast<int>(ints.size());
  // rm206 creates the record and returns its number, which both writes need, so it comes first. An
  // empty vector skips its write, which lets a test build a record with ints alone.
  rm206(&entity, &code, &record);
  if (n > 0) rm433(&entity, &code, &record, &first, &n, reals.data());
  if (m > 0) rm432(&entity, &code, &record, &at, &m, ints.data());
}

// data and mill point into host objects that this struct does not own. Since make resets the host,
// a Made from an earlier call must not be used after the next one.
struct Made {
  tag_t part = NULL_TAG, old = NULL_TAG, pset = NULL_TAG;
  Orv::SCOPR_data* data = nullptr;
  zjhost::GlobalBlock* mill = nullptr;
};

// A surface-contour data object, its old operation and the operation's parameter set,
// with an SCDATA record of the reals and the drive code and kind given, and its links to
// non-cutting-move entities.
Made make(std::vector<double> scdata, int drive_code = 0, int drive_kind = 0, int units = 0, int ncms = 1) {
  // The tests compare the complete list of notes, so notes from an earlier case must be gone
  // before the next one starts.
  zjhost::testing::reset();
  PartBuilder b;
  b.workPart().units(units);
  CamPartBuilder cam(b.part());
  Made m;
  m.part = b.part();
  m.old = cam.oldOperation(210);
  m.pset = cam.parameterSet();
  // This reference leads from the operation to the parameter set, and so to the blocks and records
  // placed on it below.
  cam.refersTo(m.old, m.pset);
  m.data = dynamic_cast<Orv::SCOPR_data*>(cam.object(Orv::SCOPR_dataClassId));
  m.mill = zjhost::cam::entity_block(m.pset, "millgp");
  // One link is the normal number; 0 or 2 makes the converter write its note about an invalid
  // number.
  for (int i = 0; i < ncms; ++i) link(m.pset, 592, cam.oldEntity(120, 10));
  // An empty vector means no SCDATA record at all, while {0.0} is padded to a record of twenty
  // zeros. make({}) and make({0.0}) therefore test different paths.
  if (!scdata.empty()) {
    scdata.resize(20, 0.0);
    // The ints fill elements 81 to 90: the drive code in 81, the drive kind in 82 and a 1 in 85.
    put_record(m.pset, 1686, scdata, 81, {drive_code, drive_kind, 0, 0, 1, 0, 0, 0, 0, 0});
  }
  return m;
}
// Ints and reals share one block: ints start at offset 1000 in steps of 4, reals at 0 in steps of
// 8. Int 23 is thus at 1092 and real 72 at 576.
void set_int(zjhost::GlobalBlock* b, int i, int v) { b->set_int(1000 + 4 * static_cast<std::size_t>(i), v); }
void set_real(zjhost::GlobalBlock* b, int i, double v) { b->set_real(8 * static_cast<std::size_t>(i), v); }

// Returns the texts in the order written. Comparing the whole list also catches a note that was
// not expected.
std::vector<std::string> note_texts() {
  std::vector<std::string> out;
  for (const auto& n : zjhost::notes()) out.push_back(n.text);
  return out;
}

// Record numbers start at 1, as in the loop that collects the links.
tag_t tag_at_592(tag_t entity, int record) {
  int code = zjhost::rm::rtc(592);
  tag_t t = NULL_TAG;
  rm424(&entity, &code, &record, &t);
  return t;
}

// Reads the pointer attribute directly; a null result means that no drive method was attached.
Orv::PARAM* dpm_of(const Orv::PARAM* data) {
  return static_cast<Orv::PARAM*>(OM_ask_pointer(data, Orv::SCOPR_data::dpmAttId));
}

TEST(K160CamConvertScopr, SurfaceContourRecordValuesAndTheirDefaults) {
  // s3, s4 and s16 are positions in the vector. The record is written from element 1, so they land
  // in elements 4, 5 and 17.
  struct Case {
    double s3, s4, s16;
    int units;
    double want292, want268;
    int want372;
  };
  // A zero s3 becomes 0.02 with units 1 and 0.6 with units 0, while 1.0001e-6 is kept. An s4 of
  // 0.05 becomes 6.0, but 0.0572957..., which is 0.001 radian in degrees, is kept. For s16, 2.95
  // gives 3, -0.15 gives 0, and 1e300 ends at the largest int instead of overflowing.
  for (const Case& c : std::vector<Case>{{0.0, 0.05, 2.95, 1, 0.02, 6.0, 3},
                                         {0.0, 0.5, -0.15, 0, 0.6, 0.5, 0},
                                         {1.0001e-6, 0.057295779613082354, 1e300, 0, 1.0001e-6,
                                          0.057295779613082354, 2147483647}}) {
    std::vector<double> s(20, 0.0);
    s[3] = c.s3;
    s[4] = c.s4;
    s[16] = c.s16;
    s[10] = 4.5;  // length 42, read back as 374
    Made m = make(s, 40, 0, c.units);
    K160_cam_convert_scopr(m.data, m.old);
    // The comparison is exact, so a value that is kept must arrive without any rounding.
    EXPECT_EQ(m.data->AskLength(292), c.want292);
    EXPECT_EQ(m.data->AskReal(268), c.want268);
    EXPECT_EQ(m.data->AskInt(372), c.want372);
    // The drive code from element 81 is stored as it is.
    EXPECT_EQ(m.data->AskInt(291), 40);
    EXPECT_TRUE(m.data->AskLogical(371));
    EXPECT_EQ(m.data->AskLength(374), 4.5);
  }
}

TEST(K160CamConvertScopr, OldBlocksAreCopiedAndMissingScdataStopsAfterThem) {
  // No SCDATA record is made, so what the converter stores here comes from the old blocks.
  Made m = make({});
  set_int(m.mill, 23, 2);  // I23 2: 283 takes R72, 1755 is 0
  set_real(m.mill, 72, 1.25);
  set_int(m.mill, 48, 7);
  set_real(m.mill, 121, 9.0);
  // This real is in the globap block, not in millgp, and must arrive at 57.
  zjhost::cam::entity_block(m.pset, "globap")->set_real(8 * 42, 3.5);
  std::vector<int> planar(40, 0);
  planar[34] = 5;
  // Every real is 0.25, so the check at 402 shows that the block was read but not which element
  // was used.
  zjhost::cam::set_old_block(m.pset, 741, planar, std::vector<double>(40, 0.25));
  K160_cam_convert_scopr(m.data, m.old);
  EXPECT_EQ(m.data->AskLength(57), 3.5);
  EXPECT_EQ(m.data->AskLength(283), 1.25);
  EXPECT_EQ(m.data->AskReal(1755), 0.0);
  EXPECT_EQ(m.data->AskInt(24), 7);
  int n = 0;
  double* list = nullptr;
  m.data->AskRealList(290, &n, &list);
  // Stops the test here if the list is shorter, because the next check reads its fourth element.
  ASSERT_EQ(n, 6);
  EXPECT_EQ(list[3], 9.0);
  SM_free(list);
  EXPECT_EQ(m.data->AskInt(409), 5);
  EXPECT_EQ(m.data->AskReal(402), 0.25);
  // No SCDATA: the note, and nothing of the record, the moves or the drive.
  EXPECT_EQ(note_texts(), std::vector<std::string>{"SCDATA record doesn't exist"});
  EXPECT_EQ(m.data->AskState(366), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(dpm_of(m.data), nullptr);
}

// Returns the text with each code, since the text tells which old item an entry was copied from.
std::vector<std::pair<int, std::string>> items_of(tag_t entity) {
  int n = 0;
  CAM_item_id_s* got = nullptr;
  OPER_read_dialog_custom_data(entity, &n, &got);
  std::vector<std::pair<int, std::string>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(got[i].code, got[i].text);
  SM_free(got);
  return out;
}

TEST(K160CamConvertScopr, DialogItemsAreRegrouped) {
  struct Case {
    std::vector<int> old;
    std::vector<std::pair<int, std::string>> want;
  };
  // In the first case 2024 moves to the front and loses its text, while the 1001 keeps t0. In the
  // second, t1 stays within the leading run, and the later 1001s come out in reverse, t5 before
  // t3. The final 5 has no text although its old item had t10.
  const std::vector<Case> cases = {
      {{1001, 1, 63, 2024},
       {{2024, ""}, {1001, "t0"}, {4088, ""}, {4090, ""}, {4093, ""}, {4099, ""}, {4089, ""},
        {93, ""}, {1004, ""}, {94, ""}, {95, ""}, {1005, ""}}},
      // A leading run kept up to its last 1000; the 60 before the 1 gives 4092 first; the
      // 1000 after the 2024 is added, the old one copied once.
      {{1000, 1001, 1000, 1001, 60, 1001, 1, 2024, 1000, 1000, 5},
       {{1000, ""}, {1001, "t1"}, {1000, ""}, {2024, ""}, {1000, ""}, {1001, "t5"}, {1001, "t3"}, {4088, ""},
        {4092, ""}, {4090, ""}, {4093, ""}, {4099, ""}, {4089, ""}, {1000, ""}, {5, ""}}},
  };
  for (const Case& c : cases) {
    Made m = make({});
    std::vector<CAM_item_id_s> items;
    for (std::size_t i = 0; i < c.old.size(); ++i) {
      CAM_item_id_s item{};
      item.code = c.old[i];
      // The text is the item's position in the old list, so an entry with text is a copy and one
      // without is new.
      std::snprintf(item.text, sizeof item.text, "t%zu", i);
      items.push_back(item);
    }
    OPER_write_dialog_custom_data(m.data->ask_tag(), static_cast<int>(items.size()), items.data());
    // Calls the item step alone, so no other part of the conversion can affect the list.
    varnel::cam::K160_cam_convert_scopr_items(m.data);
    EXPECT_EQ(items_of(m.data->ask_tag()), c.want);
  }
}

TEST(K160CamConvertScopr, GeometryTagsOnlyWhereTheIndexIsInherited) {
  Made m = make({});
  CamPartBuilder cam(m.part);
  Orv::PARAM* group = cam.object(Orv::MILL_orientClassId);
  // The group supplies 3000 and 3001 (state 1); 3002 has no value anywhere.
  group->SetTag(3000, NULL_TAG);
  group->SetTag(3001, NULL_TAG);
  // The parent must be set before the step runs, because the step decides by what the data object
  // inherits.
  m.data->SetParent(group);
  tag_t self = m.data->ask_tag();
  tag_t geometry = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 9);
  int nine = 9;
  // Attaches the list with kind 9, the same number as the entity's subtype.
  et0103(&self, &geometry, &nine);
  zjhost::cam::add_geom_list_record(geometry, NULL_TAG, 1, 1);
  zjhost::cam::add_geom_list_record(geometry, NULL_TAG, 2, 1);
  zjhost::cam::add_geom_list_record(geometry, NULL_TAG, 3, 0);
  varnel::cam::K160_cam_convert_scopr_geometry(m.data);
  EXPECT_EQ(m.data->AskTag(3000), geometry);
  // Both inherited indices become the object's own values, 3000 with the geometry and 3001 with a
  // null tag. 3002 has nothing to inherit and stays without a value, although the list has three
  // records.
  EXPECT_EQ(m.data->AskState(3001), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(m.data->AskTag(3001), NULL_TAG);
  EXPECT_EQ(m.data->AskState(3002), Orv::PARAM_STATE_NONE);
}

TEST(K160CamConvertScopr, TheNonCuttingMoveEntityMovesAsACopy) {
  for (int links : {0, 1, 2}) {
    Made m = make({0.0}, 0, 0, 0, links);
    std::vector<tag_t> ncms;
    // The tags are read before the conversion, which removes the first link and deletes its
    // entity.
    for (int i = 1; i <= links; ++i) ncms.push_back(tag_at_592(m.pset, i));
    K160_cam_convert_scopr(m.data, m.old);
    // With two links the note is written and the move still takes place; with none there is just
    // the note.
    EXPECT_EQ(note_texts(), links == 1 ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Invalid number of NCM, database corrupted"})
        << links;
    tag_t self = m.data->ask_tag();
    // On the data object the copy is held under code index 620, not 592 as on the parameter set.
    int code = zjhost::rm::rtc(620);
    EXPECT_EQ(rm503(&self, &code, nullptr), links == 0 ? 0 : 1);
    if (links == 0) continue;
    tag_t copy = NULL_TAG;
    int one = 1;
    rm424(&self, &code, &one, &copy);
    EXPECT_NE(copy, ncms[0]);
    EXPECT_EQ(RM_ask_entity_type(copy), 120);
    EXPECT_FALSE(RM_is_rm_entity(ncms[0]));
    // Just the first link leaves the parameter set: of two, one remains.
    EXPECT_EQ(gmi138(&m.pset), links - 1);
  }
}

// An old drive pattern of the class, an entity of the work part named by the parameter
// set's drive-pattern record.
Orv::OM::Object* drive_pattern(const Made& m, Orv::OM::ClassId cls) {
  Orv::OM::Object* dp = OM_create_object(cls);
  // The pattern is made an entity of the part first, because the link needs its tag.
  RM_init_entity(dp, m.part);
  link(m.pset, 1668, dp->GetTag());
  return dp;
}

TEST(K160CamConvertScopr, BoundaryDriveIsFilledFromTheOldPattern) {
  Made m = make({0.0}, 40);
  // This value goes with the 4 expected at 280 at the end of the test.
  set_int(m.mill, 25, 13);
  Orv::OM::Object* dp = drive_pattern(m, Orv::DPBD_omClassId);
  using namespace Orv::DPBD_om;
  const double vector[3] = {0, 0, 2}, sizes[6] = {1, 2, 3, 4, 5, 6}, starts[4] = {0.5, 1.5, 2.5, 3.5};
  OM_set_reals(dp, Orv::DP_om::proj_vectorAttId, 0, 3, vector);
  OM_set_reals(dp, Orv::DP_om::stepover_var_sizesAttId, 0, 6, sizes);
  // The 3 must reach the drive method unchanged, at 1713.
  OM_set_int(dp, Orv::DP_om::cut_patternAttId, 3);
  OM_set_logical(dp, island_cleanAttId, true);
  OM_set_logical(dp, reverse_dirAttId, true);
  // Four different values, so the list at 1735 proves both the length and the order of the copy.
  OM_set_reals(dp, start_listAttId, 0, 4, starts);
  // Its single link moves to the drive method.
  CamPartBuilder cam(m.part);
  tag_t linked = cam.oldEntity(111, 3);
  // Uses the same code index as the parameter set's links, but on the pattern. After the
  // conversion the pattern must have no link and the drive method one.
  link(dp->GetTag(), 592, linked);
  K160_cam_convert_scopr(m.data, m.old);

  Orv::PARAM* dpm = dpm_of(m.data);
  ASSERT_NE(dpm, nullptr);
  EXPECT_EQ(dpm->GetClassId(), Orv::DPMBDClassId);
  // The drive method must be a child of the data object, besides being held by its pointer
  // attribute.
  EXPECT_EQ(dpm->AskParent(), m.data);
  EXPECT_NE(dpm->AskTag(1213), NULL_TAG);
  EXPECT_EQ(dpm->AskInt(1713), 3);
  EXPECT_EQ(dpm->AskInt(1725), 1);
  EXPECT_TRUE(dpm->AskLogical(1723));
  int n = 0;
  double* list = nullptr;
  dpm->AskLengthList(1735, &n, &list);
  EXPECT_EQ(std::vector<double>(list, list + n), std::vector<double>(starts, starts + 4));
  SM_free(list);
  // gmi138 takes the address of a tag, so both tags are put into variables first.
  tag_t old_pattern = dp->GetTag(), d = dpm->GetTag();
  EXPECT_EQ(gmi138(&old_pattern), 0);
  EXPECT_EQ(gmi138(&d), 1);
  EXPECT_EQ(m.data->AskInt(280), 4);
  EXPECT_TRUE(note_texts().empty());
}

TEST(K160CamConvertScopr, SurfaceAreaAndCurveDrivesCopyTheirDrivePoints) {
  {
    Made m = make({0.0}, 30);
    set_int(m.mill, 25, 13);
    // Supplies the third coordinate of point 289, 7.0, since the step points give just the first
    // two.
    set_real(m.mill, 79, 7.0);
    Orv::OM::Object* dp = drive_pattern(m, Orv::DPSA_omClassId);
    // 40 and 50 stand out from 1, 2, 3, so the point check shows which two entries were taken.
    const int points[5] = {1, 2, 3, 40, 50};
    const tag_t eid[2] = {11, 12};
    const double uv[4] = {0.1, 0.2, 0.3, 0.4};
    OM_set_ints(dp, Orv::DPSA_om::step_pointsAttId, 0, 5, points);
    OM_set_tags(dp, Orv::DPSA_om::eidAttId, 0, 2, eid);
    OM_set_reals(dp, Orv::DPSA_om::uvAttId, 0, 4, uv);
    OM_set_real(dp, Orv::DPSA_om::drive_stockAttId, 0.75);
    K160_cam_convert_scopr(m.data, m.old);
    Orv::PARAM* dpm = dpm_of(m.data);
    ASSERT_NE(dpm, nullptr);
    EXPECT_EQ(OM_ask_real(dpm, Orv::DPMSA::drive_stockAttId), 0.75);
    EXPECT_EQ(OM_ask_array_length(dpm, Orv::DPMSA::uvAttId), 4);
    // Three reals for each eid tag: two tags give 6 here, and three tags give 9 in the curve case
    // below.
    EXPECT_EQ(OM_ask_array_length(dpm, Orv::DPMSA::axisAttId), 6);
    // I25 13: the step points 4 and 5 become the first coordinates of point 289.
    double point[3];
    m.data->AskPoint(289, point);
    EXPECT_EQ(point[0], 40.0);
    EXPECT_EQ(point[1], 50.0);
    EXPECT_EQ(point[2], 7.0);
  }
  {
    Made m = make({0.0}, 20);
    Orv::OM::Object* dp = drive_pattern(m, Orv::DPCV_omClassId);
    const tag_t eid[3] = {21, 22, 23};
    OM_set_tags(dp, Orv::DPCV_om::eidAttId, 0, 3, eid);
    // Differs from the number of tags, so the 9 at 1740 must come from this attribute and not from
    // counting them.
    OM_set_int(dp, Orv::DPCV_om::num_segsAttId, 9);
    K160_cam_convert_scopr(m.data, m.old);
    Orv::PARAM* dpm = dpm_of(m.data);
    ASSERT_NE(dpm, nullptr);
    EXPECT_EQ(dpm->AskInt(1740), 9);
    EXPECT_EQ(OM_ask_array_length(dpm, Orv::DPMCV::cv_axisAttId), 9);
    EXPECT_EQ(OM_ask_array_length(dpm, Orv::DPMCV::default_pointAttId), 3);
  }
}

TEST(K160CamConvertScopr, DriveFaultsWriteTheirNotesAndGoOn) {
  struct Case {
    int code;
    Orv::OM::ClassId pattern;  // 0: an entity of another type
    std::vector<std::string> notes;
    bool has_dpm;
  };
  // Code 80 gives no drive method, even with a valid boundary pattern. Code 0 with a plain pattern
  // is accepted without a note. Code 70 with an entity that is no pattern gets a note, yet the
  // drive method is still made.
  for (const Case& c : std::vector<Case>{{80, Orv::DPBD_omClassId, {"Invalid DPM type"}, false},
                                         {0, Orv::DP_omClassId, {}, true},
                                         {70, 0, {"DP type mismatch"}, true}}) {
    Made m = make({0.0}, c.code);
    set_int(m.mill, 25, 13);
    if (c.pattern != 0) {
      drive_pattern(m, c.pattern);
    } else {
      CamPartBuilder cam(m.part);
      link(m.pset, 1668, cam.oldEntity(111, 70));
    }
    K160_cam_convert_scopr(m.data, m.old);
    EXPECT_EQ(note_texts(), c.notes) << c.code;
    EXPECT_EQ(dpm_of(m.data) != nullptr, c.has_dpm);
    // The value at 280 is the same in all three cases, which shows that a fault does not end the
    // conversion.
    EXPECT_EQ(m.data->AskInt(280), 4);
  }
  // A pattern of subtype 0 is none.
  Made m = make({0.0}, 0);
  Orv::OM::Object* dp = OM_create_object(Orv::DP_omClassId);
  RM_init_entity(dp, m.part);
  tag_t t = dp->GetTag();
  // The subtype is changed after RM_init_entity, since the call needs the entity's tag.
  RM_change_entity_class(t, Orv::DP_omClassId, 0, nullptr);
  link(m.pset, 1668, t);
  K160_cam_convert_scopr(m.data, m.old);
  EXPECT_EQ(note_texts(), std::vector<std::string>{"Unknown DP_om tag found"});
}

TEST(K160CamConvertScopr, UserDefinedDriveNamesAreStoredOrRefusedWhenTooLong) {
  struct Case {
    std::string env, entry;
    int code;
  };
  // The limits are 44 characters for the first name and 6 for the second. 45 gives 1370001 and the
  // 7 of ENTRY12 give 1370002. In each refused case the other name is short enough, so the code
  // identifies the name at fault.
  for (const Case& c : std::vector<Case>{{std::string(44, 'E'), "ENTRY1", 0},
                                         {std::string(45, 'E'), "E", 1370001},
                                         {"ENV", "ENTRY12", 1370002}}) {
    Made m = make({0.0}, 90);
    Orv::OM::Object* dp = drive_pattern(m, Orv::DPUD_omClassId);
    OM_set_string(dp, Orv::DPUD_om::env_varAttId, c.env.c_str());
    OM_set_string(dp, Orv::DPUD_om::entry_ptAttId, c.entry.c_str());
    int code = 0;
    // The exception is caught here so that the state it leaves behind can be checked; a code of 0
    // means that none was thrown.
    try {
      K160_cam_convert_scopr(m.data, m.old);
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    }
    EXPECT_EQ(code, c.code);
    Orv::PARAM* dpm = dpm_of(m.data);
    // The drive method is already attached when a name is refused, so it exists in all three
    // cases.
    ASSERT_NE(dpm, nullptr);
    // In the third case the first name is valid, yet 1792 stays empty: both lengths are checked
    // before either name is written.
    if (c.code != 0) {
      EXPECT_EQ(dpm->AskState(1700), Orv::PARAM_STATE_NONE);  // nothing written
      EXPECT_EQ(dpm->AskState(1792), Orv::PARAM_STATE_NONE);
      continue;
    }
    char text[CAM_ITEM_TEXT_SIZE];
    dpm->AskText(1792, text);
    EXPECT_EQ(text, c.env);
    EXPECT_STREQ(OM_ask_string(dpm, Orv::DPMUD::entry_pt_nameAttId), "ENTRY1");
  }
}

TEST(K160CamConvertScopr, FlowCutWithItsBoundaryOrItsNote) {
  {
    Made m = make({0.0}, 0, 10);
    // Drive kind 10 asks for a flow cut, but the parameter set has no record of index 266. The
    // kind is still stored at 373, while no flow cut object is made.
    K160_cam_convert_scopr(m.data, m.old);
    EXPECT_EQ(note_texts(), std::vector<std::string>{"FLOWCT record doesn't exist"});
    EXPECT_EQ(m.data->AskInt(373), 10);
    EXPECT_EQ(OM_ask_pointer(m.data, Orv::SCOPR_data::fcutAttId), nullptr);
  }
  Made m = make({0.0}, 0, 10);
  // Ten reals from element 1 and ten ints from element 41 form the record whose absence gave the
  // note above.
  put_record(m.pset, 266, std::vector<double>(10, 0.5), 41, std::vector<int>(10, 3));
  CamPartBuilder cam(m.part);
  tag_t self = m.data->ask_tag();
  // Two lists of kinds 9 and 3. The second is stored at 3006 and detached, the first stays
  // attached.
  tag_t other = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 9), boundary = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 3);
  int nine = 9, three = 3;
  et0103(&self, &other, &nine);
  et0103(&self, &boundary, &three);
  // member gets a record of index 1580 and bare gets none, so the boundary holds one element of
  // each sort.
  tag_t member = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 0), bare = cam.oldEntity(RM_TYPE_CAM_GEOMETRY, 0);
  put_record(member, 1580, {}, 2, {7, 8, 9, 10});
  zjhost::cam::add_geom_list_record(boundary, member, 1, 1);
  zjhost::cam::add_geom_list_record(boundary, bare, 1, 1);
  K160_cam_convert_scopr(m.data, m.old);
  EXPECT_TRUE(note_texts().empty());
  auto* fcut = static_cast<Orv::PARAM*>(OM_ask_pointer(m.data, Orv::SCOPR_data::fcutAttId));
  ASSERT_NE(fcut, nullptr);
  EXPECT_EQ(fcut->GetClassId(), Orv::FCUTClassId);
  EXPECT_EQ(fcut->AskParent(), m.data);
  EXPECT_EQ(m.data->AskTag(3006), boundary);
  EXPECT_EQ(gmi138(&self), 1);  // the boundary's list is gone
  int flag = 0, kind = 0;
  tag_t read = NULL_TAG;
  OPER_read_geom_list_record(boundary, 2, &flag, &kind, &read);
  // The second record, which names the entity without a 1580 record, now has kind 5.
  EXPECT_EQ(kind, 5);
  int ints[4], status = 0;
  double reals[4];
  et1850(&member, ints, reals, &status);
  // The ints were 7, 8, 9, 10; the third alone has changed, from 9 to 2.
  EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{7, 8, 2, 10}));
}

// A V15 part with two surface contours in a task: a drive method from a boundary pattern
// with a non-cutting-move entity whose event chain holds events, and a flow cut with its
// boundary.
void surface_contour_part() {
  PartBuilder b;
  b.workPart().version(35);
  LIBVARNEL_init_zjufun();
  CamPartBuilder cam(b.part());
  tag_t drive = cam.oldOperation(210, "DRIVE"), flow = cam.oldOperation(211, "FLOW");
  cam.oldTask({drive, flow});
  for (tag_t op : {drive, flow}) {
    tag_t pset = cam.parameterSet();
    cam.refersTo(op, pset);
    // Both operations have drive code 40, but just the flow operation has drive kind 10, so one
    // part covers the boundary drive and the flow cut.
    put_record(pset, 1686, std::vector<double>(20, 0.0), 81, {40, op == flow ? 10 : 0, 0, 0, 0, 0, 0, 0, 0, 0});
    tag_t ncm = cam.oldEntity(120, 10);
    link(pset, 592, ncm);
    if (op == drive) {
      Orv::OM::Object* dp = OM_create_object(Orv::DPBD_omClassId);
      RM_init_entity(dp, b.part());
      link(pset, 1668, dp->GetTag());
      // Event slot 13 of the NCM entity: a chain of one entity whose events convert.
      tag_t chain = cam.oldEntity(120, 20), events = cam.oldEntity(116, 0);
      // Records are numbered in the order they are added, so twelve null links must come first to
      // make the chain record 13.
      for (int r = 1; r <= 13; ++r) link(ncm, 1508, r == 13 ? chain : NULL_TAG);
      int code = zjhost::rm::rtc(1508), thirteen = 13, two = 2, one = 1, kind = 100;
      // Sets element 2 of record 13, the kind that goes with the chain, to 100.
      rm432(&ncm, &code, &thirteen, &two, &one, &kind);
      link(chain, 1278, events);
      int events_code = zjhost::rm::rtc(1278), three = 3, value = 4;
      const double real = 2.5;
      // link has made record 1 of the chain with the events in element 1; the int 4 and the real
      // 2.5 follow in elements 2 and 3.
      rm432(&chain, &events_code, &one, &two, &one, &value);
      rm433(&chain, &events_code, &one, &three, &one, &real);
      zjhost::rm::Record command;
      // One command, so that the holder is not empty and the event conversion expected below has
      // something to work on.
      command.elements.push_back(zjhost::rm::Element::Int(7));
      zjhost::rm::add_record(events, zjhost::cam::mce_code(), std::move(command));
    } else {
      // Without this record the flow operation would end in the note and no flow cut would be
      // created.
      put_record(pset, 266, std::vector<double>(10, 0.5), 41, std::vector<int>(10, 1));
    }
  }
}

TEST(K160CamConvertScopr, AHostErrorAtAnyCallOfTheStepReachesTheCallerWithTheModesRestored) {
  // Receives the builder itself, not a finished part, so the helper can build the part when it
  // needs one. The result is looked up by call name.
  const auto counts = expect_host_errors_reach_the_caller(surface_contour_part);
  // Checks that the part really reaches these calls. Without it, a part that skipped them could
  // pass with their errors untested.
  for (const char* call : {"NCM_duplicate_tag", "ncm_ftn_remove", "Orv::FCUTFactory::create_fcut",
                           "Orv::DPMBDFactory::object", "PATH_ude_convert_list", "PART_ask_units"})
    EXPECT_GT(counts.count(call), 0u) << call;
}

}  // namespace
