// The V18 to V19 CAM step: drive-method parameters moved onto surface-contour
// operations, flow cuts, cut angles, hole-making items, turning and teach-mode fixes,
// wire-EDM points, event parameters, stock offsets, tools and path unloading.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../plugin/convert_runner.h"
#include "cam_objects/k180_cam.h"
#include "varnel/cam_objects.h"
#include "varnel/core.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/testing/cam_builder.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

using Orv::PARAM;
using zjhost::testing::CamPartBuilder;
using zjhost::testing::PartBuilder;

// The CAM builder is made from the work part of b, so the order of these two members must not be
// swapped.
struct Part {
  PartBuilder b;
  CamPartBuilder cam{b.workPart().part()};
};

// A surface-contour operation whose data object has a drive method of the subtype.
struct Contour {
  // The three pointers are borrowed from the host's part, so a Contour can be copied freely and
  // has nothing to free.
  PARAM* op;
  PARAM* data;
  PARAM* dpm;
};
// Links operation, data object and drive method by pointers, the path by which the conversion gets
// from the operation to the drive method's values. The default class is DPM; a test that needs
// another drive class passes it.
Contour contour(Part& p, int subtype, Orv::OM::ClassId dpm_class = Orv::DPMClassId) {
  PARAM* op = p.cam.operation(Orv::SCOPRClassId, Orv::SCOPR_dataClassId);
  auto* data = dynamic_cast<PARAM*>(CSO_ask_object_of_tag(p.cam.data_of(op)));
  PARAM* dpm = p.cam.object(dpm_class, nullptr, subtype);
  OM_set_pointer(op, Orv::OPR::oper_dataAttId, data);
  OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
  op->type_code_ = 210;
  return {op, data, dpm};
}

// Shorthand for a parameter value of a given kind: numbers go into reals and object tags into
// tags, and the list that does not fit the kind is left empty.
Orv::ParamValue value_of(Orv::ParamKind kind, std::vector<double> reals, std::vector<tag_t> tags = {}) {
  Orv::ParamValue v;
  v.kind = kind;
  v.reals = std::move(reals);
  v.tags = std::move(tags);
  return v;
}

// Returns the values set for one object and index in call order, so a test can check each
// intermediate value and not just the last one.
std::vector<std::string> sets_of(tag_t object, int index) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of("PARAM::Set"))
    if (c.args.at(0) == std::to_string(object) && c.args.at(1) == std::to_string(index)) {
      std::string v = c.args.at(3);
      // Strips the quotes the journal puts around text, so that a text 2 followed by a number 7
      // compares as 2 and 7. The size check keeps a lone quote character from being cut.
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      out.push_back(v);
    }
  return out;
}

// Both 20 and 25 become 4, so the old number cannot be told from the new one afterwards. The
// length at 272 keeps its 2.5 and its percent unit. Five indexes have to leave the drive method,
// and 109 is the one that must not turn up on the operation.
TEST(K190CamCleanupScoprParams, TheStepoverTypeIsMappedAndTheCommonValuesMove) {
  const int table[][2] = {{0, 0}, {10, 1}, {20, 4}, {25, 4}, {30, 2}, {40, 3}, {50, 5}, {60, 6}};
  for (const auto& row : table) {
    zjhost::testing::reset();
    Part p;
    Contour c = contour(p, 160);
    p.cam.intValue(c.dpm, 270, row[0]).lengthValue(c.dpm, 272, 2.5, 4).intValue(c.dpm, 1752, 1);
    p.cam.value(c.dpm, 109, value_of(Orv::ParamKind::Pair2, {1, 2})).lengthValue(c.dpm, 265, 1, 0);
    K190_cam_cleanup_scopr_params(c.op);
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(c.op->AskInt(270), row[1]);
    EXPECT_EQ(c.op->AskLength(272), 2.5);
    EXPECT_EQ(c.op->AskLengthUnit(272), Orv::PARAM_UNIT_PERCENT);
    EXPECT_EQ(c.op->AskInt(405), 2);  // 1752 was 1
    // The drive method must hold none of these any more; a value left behind would exist twice.
    for (int index : {270, 272, 1752, 109, 265}) EXPECT_EQ(c.dpm->AskState(index), Orv::PARAM_STATE_NONE) << index;
    EXPECT_EQ(c.op->AskState(109), Orv::PARAM_STATE_NONE);  // dropped, not moved
  }
}

// Five operations share one run of the journal. The first has subtype 100, the next two have
// subtypes whose values move, and the last two are stopped by a value the operation holds: 337 in
// one, 373 in the other.
TEST(K190CamCleanupScoprParams, EachSubtypeMovesItsOwnValuesAndStopsWhereTheOperationHasThem) {
  Part p;
  // 100: everything stays on the drive method.
  Contour keep = contour(p, 100);
  p.cam.intValue(keep.dpm, 270, 10).intValue(keep.dpm, 1700, 3);
  // 110: 1780 after its placeholders, 609 written 0 when the drive method has none.
  Contour area = contour(p, 110, Orv::DPMAMClassId);
  // The drive method holds no 609, which is why the operation's 609 is expected as 0.0 below.
  p.cam.intValue(area.dpm, 1780, 7).intValue(area.dpm, 24, 3).value(area.dpm, 261, value_of(Orv::ParamKind::Vector, {0, 0, 1}));
  // 140: 1716 gives 337, 1715 moves in the second pair form.
  Contour axis = contour(p, 140);
  // The second number of this pair is 0.5 and not zero, and the last value written to 337 is 1.
  p.cam.value(axis.dpm, 1716, value_of(Orv::ParamKind::Pair, {0, 0.5}));
  // Pair2 is a kind of its own, so the moved value has to be read with AskPair2 and not with
  // AskPair.
  p.cam.value(axis.dpm, 1715, value_of(Orv::ParamKind::Pair2, {3, 4})).lengthValue(axis.dpm, 334, 2.5, 0);
  // An operation that holds 337 already, and one whose 373 is set: nothing moves.
  Contour done = contour(p, 140);
  p.cam.intValue(done.op, 337, 0).lengthValue(done.dpm, 334, 2.5, 0);
  Contour other = contour(p, 110);
  p.cam.intValue(other.op, 373, 10).intValue(other.dpm, 1780, 7);
  // Cleared after the five fixtures, so that the lists of written values below start with the
  // step's own first write.
  zjhost::journal().clear();
  for (const Contour* c : {&keep, &area, &axis, &done, &other}) K190_cam_cleanup_scopr_params(c->op);

  EXPECT_EQ(keep.dpm->AskState(270), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(keep.dpm->AskState(1700), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(keep.op->AskState(1700), Orv::PARAM_STATE_NONE);

  // Three writes in this order: 2, then 0, then the 7 taken from the drive method. Checking the
  // end value alone would miss the first two.
  EXPECT_EQ(sets_of(area.op->GetTag(), 1780), (std::vector<std::string>{"2", "0", "7"}));
  EXPECT_EQ(area.op->AskReal(609), 0.0);
  EXPECT_EQ(area.op->AskInt(24), 3);
  double v[3];
  area.op->AskVector(261, v);
  EXPECT_EQ(v[2], 1.0);

  EXPECT_EQ(sets_of(axis.op->GetTag(), 337), (std::vector<std::string>{"1", "0", "1"}));
  double pair[2];
  axis.op->AskPair2(1715, pair);
  EXPECT_EQ(pair[1], 4.0);
  EXPECT_EQ(axis.dpm->AskState(1716), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(axis.op->AskLength(334), 2.5);  // the side stock is a length

  // The two stopped operations leave their drive methods untouched: the length 334 and the value
  // 1780 are still held there.
  EXPECT_EQ(done.dpm->AskState(334), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(other.dpm->AskState(1780), Orv::PARAM_STATE_OWN);
}

// Drive methods of subtype 130 are read in two ways, chosen by 291 on the operation. With 120 the
// DPMCM attributes are used and 1786 and 1788 are filled; with 30 the DPMSA attributes are used
// and 1756, 54 and 1781 are filled.
TEST(K190CamCleanupScoprParams, SurfaceAreaDrivesByCode120TakeTheContourAreaBranch) {
  Part p;
  PartBuilder foreign_builder;
  const tag_t foreign = foreign_builder.part();
  Contour by_area = contour(p, 130);
  p.cam.intValue(by_area.op, 291, 120);
  OM_set_int(by_area.dpm, Orv::DPMCM::drive_is_specifiedAttId, 1);
  OM_set_int(by_area.dpm, Orv::DPMCM::cut_directionAttId, 10);
  const double uv[2] = {0.25, 0.75};
  OM_set_reals(by_area.dpm, Orv::DPMCM::start_cut_uvAttId, 0, 2, uv);
  Contour surface = contour(p, 130);
  p.cam.intValue(surface.op, 291, 30);
  OM_set_int(surface.dpm, Orv::DPMSA::boundary_methodAttId, 3);
  OM_set_real(surface.dpm, Orv::DPMSA::drive_stockAttId, 0.5);
  // The null tag in second place does not count as a face of another part, since 1781 is still
  // written for this operation.
  const tag_t own[2] = {p.cam.oldEntity(70, 2), NULL_TAG};
  OM_set_tags(surface.dpm, Orv::DPMSA::eidAttId, 0, 2, own);
  Contour mixed = contour(p, 130);
  // One face of this part and one of the foreign part: a single foreign face is enough to leave
  // 1781 unwritten.
  const tag_t faces[2] = {p.cam.oldEntity(70, 2), CamPartBuilder(foreign).oldEntity(70, 2)};
  // The foreign part was built after p, so the work part is set to p's part before the step runs.
  CONTEXT_set_work_part(p.cam.part());
  OM_set_tags(mixed.dpm, Orv::DPMSA::eidAttId, 0, 2, faces);
  zjhost::journal().clear();
  for (const Contour* c : {&by_area, &surface, &mixed}) K190_cam_cleanup_scopr_params(c->op);

  EXPECT_EQ(sets_of(by_area.op->GetTag(), 1786), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(by_area.op->AskInt(405), 2);
  double pair[2];
  // The start point given as (0.25, 0.75) arrives as a pair at 1788; the second number is checked
  // so that a swap would show.
  by_area.op->AskPair(1788, pair);
  EXPECT_EQ(pair[1], 0.75);
  // 1756 belongs to the other way of reading the drive method, so it must be missing here.
  EXPECT_EQ(by_area.op->AskState(1756), Orv::PARAM_STATE_NONE);

  // Two writes, 10 and then 3, the latter being the boundary method stored on the drive method.
  EXPECT_EQ(sets_of(surface.op->GetTag(), 1756), (std::vector<std::string>{"10", "3"}));
  EXPECT_EQ(surface.op->AskLength(54), 0.5);
  EXPECT_EQ(surface.op->AskState(1781), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(mixed.op->AskState(1781), Orv::PARAM_STATE_NONE);  // a face of another part
}

// The 60 characters of the variable name are cut to 44, and ENTRYPOINT with its 10 characters is
// cut to the 6 of ENTRYP.
TEST(K190CamCleanupScoprParams, UserDriveNamesAreCutToTheirSizes) {
  Part p;
  Contour c = contour(p, 180);
  const std::string env(60, 'E');
  OM_set_string(c.dpm, Orv::DPMUD::env_var_nameAttId, env.c_str());
  OM_set_string(c.dpm, Orv::DPMUD::entry_pt_nameAttId, "ENTRYPOINT");
  // An older text at the same index of the drive method. It must lose against the entry_pt_name
  // attribute and be removed from the drive method.
  p.cam.textValue(c.dpm, 1793, "OLD");
  K190_cam_cleanup_scopr_params(c.op);
  char text[CAM_ITEM_TEXT_SIZE];
  c.op->AskText(1792, text);
  EXPECT_EQ(std::string(text), std::string(44, 'E'));
  c.op->AskText(1793, text);
  EXPECT_EQ(std::string(text), "ENTRYP");
  EXPECT_EQ(c.dpm->AskState(1793), Orv::PARAM_STATE_NONE);
}

// The flow cut's attributes land on the operation: steep_contain 5 at 424 after a first value of
// 2, travmode 3 translated to 7 at 1713, and stepdist 1.5 as a length at 272. The drive code 10 at
// 373 is what selects this conversion.
TEST(K190CamConvertFlowcut, FlowCutsOfDriveCode10FillTheOperation) {
  Part p;
  Contour c = contour(p, 100);
  PARAM* fcut = p.cam.object(Orv::FCUTClassId);
  OM_set_pointer(c.data, Orv::SCOPR_data::fcutAttId, fcut);
  OM_set_int(fcut, Orv::FCUT::steep_containAttId, 5);
  OM_set_int(fcut, Orv::FCUT::travmodeAttId, 3);
  OM_set_real(fcut, Orv::FCUT::stepdistAttId, 1.5);
  p.cam.intValue(c.op, 373, 10);
  zjhost::journal().clear();
  K190_cam_convert_flowcut(c.op);
  EXPECT_EQ(sets_of(c.op->GetTag(), 424), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(c.op->AskInt(1713), 7);
  EXPECT_EQ(c.op->AskLength(272), 1.5);
  // Done once: the operation holds 424 now.
  zjhost::journal().clear();
  K190_cam_convert_flowcut(c.op);
  EXPECT_TRUE(sets_of(c.op->GetTag(), 424).empty());
}

// The set holds objects of outdated classes: an integer object at 1728, which has to be readable
// as a logical afterwards, and a parameter-set object at 281, whose value has to disappear.
TEST(K190CamFixParamSetTypes, OldValueObjectsOfTheSetAreRetyped) {
  Part p;
  PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
  Orv::OM::Object* set = PARAM_create_hash_set();
  // The set has to be attached to the operation, since the step is given the operation and finds
  // the set through this pointer.
  OM_set_pointer(op, Orv::PARAM::param_setAttId, set);
  Orv::OM::Object* flag = OM_create_object(Orv::PARAM_intClassId);
  OM_set_int(flag, Orv::PARAM_int::valueAttId, 1);
  zjhost::cam::put_in_set(set, 1728, flag);
  zjhost::cam::put_in_set(set, 281, OM_create_object(Orv::CAM_param_setClassId));
  p.cam.intValue(op, 1728, 1).intValue(op, 281, 4);
  K190_cam_fix_param_set_types(op);
  EXPECT_TRUE(op->AskLogical(1728));
  EXPECT_EQ(op->AskState(281), Orv::PARAM_STATE_NONE);
  K190_cam_fix_param_set_types(p.cam.operation(Orv::PMOP_pmClassId));  // no set: nothing
}

// The geometry points up along +z. With version 1 or 5 the face is examined, which makes two face
// points, and a face normal of -z leads to the rebuild. Versions 2 and 3 are left alone before a
// point is made, even though their face looks the other way.
TEST(K190CamFixFaceOrientation, AGeometryFacingAwayFromItsFaceIsRebuiltOnIt) {
  struct Case {
    int version;
    double face_z;
    bool rebuilt;
    bool made;  // face points made at all
  };
  const Case cases[] = {{1, -1.0, true, true}, {1, 1.0, false, true}, {5, -1.0, true, true}, {3, -1.0, false, false},
                        {2, -1.0, false, false}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1}, face_normal[3] = {0, 0, c.face_z};
    const tag_t geometry = DIRR_create_doubles(p.cam.part(), 2, origin, up);
    Orv::OM::Object* parms = OM_create_object(Orv::SO_parmsClassId);
    // The version is stored on the parameter object, which is attached to the geometry right
    // after.
    OM_set_int(parms, Orv::SO_parms::algorithm_versionAttId, c.version);
    zjhost::so::set_parms(geometry, parms->GetTag());
    const tag_t face = p.cam.oldEntity(70, 2);
    // The face that matters is the second parent, of type 70 and subtype 2; the first one, of
    // subtype 3, gets no normal here.
    zjhost::so::set_parents(geometry, 24, {p.cam.oldEntity(70, 3), face});
    zjhost::so::set_direction_vector(face, face_normal);
    PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
    p.cam.value(op, 3007, value_of(Orv::ParamKind::Tag, {}, {geometry}));
    zjhost::journal().clear();
    K190_cam_fix_face_orientation(op);
    SCOPED_TRACE(c.version * 10 + static_cast<int>(c.face_z));
    EXPECT_EQ(zjhost::journal().calls_of("POINT_create_on_surface").size(), c.made ? 2u : 0u);
    EXPECT_EQ(zjhost::journal().calls_of("SO_replace_parms").size(), c.rebuilt ? 1u : 0u);
    // A rebuilt geometry leaves the operation with status 2; otherwise the status stays 0.
    EXPECT_EQ(op->AskStatus(), c.rebuilt ? 2 : 0);
  }
}

// The angle is 100 less the stepover as a percentage of the tool length. A stepover of 3.0 on a
// tool of length 10 is 30 percent and gives 70, and an overhang pair of 0.1 takes off another 10
// and gives 60. A stepover of 6.0 would leave 40 but yields 55, and so does 277 set to 2.
TEST(K190CamSetCutAngle, TheAngleFollowsTheStepoverAndTheOverhang) {
  struct Case {
    int stepover_type;
    double stepover;  // 272 (type 1), 273 (type 4) or the second of 323 (type 3)
    int i277;
    bool overhang;    // 318 equal to 265, pair 109 (pair, pair)
    // With a length of 0 or of 1e-12 there is nothing sensible to divide by, so 267 is expected to
    // stay unwritten.
    double tool_length;
    double expected;  // -1: 267 unwritten
    // Placed last with a default, so that the rows that do not care about the pair can leave it
    // out.
    double pair = 0.1;
  };
  const Case cases[] = {
      {1, 3.0, 0, false, 10, 70},  {1, 6.0, 0, false, 10, 55},  {4, 30, 0, false, 10, 70},
      {3, 1.0, 0, false, 10, 90},  {1, 3.0, 2, false, 10, 55},  {1, 3.0, 0, true, 10, 60},
      {9, 3.0, 0, false, 10, 100}, {1, 3.0, 0, false, 0, -1},   {1, 3.0, 0, false, 1e-12, -1},
      {1, -1e308, 0, false, 10, DBL_MAX},  // a percentage past the double range: the largest real
      // A stepover and an overhang each held to the largest real: their difference too.
      {1, -1e308, 0, true, 10, DBL_MAX, -1e308},
  };
  // The stepover 272 as the V16 step writes it, a length, and as a plain real.
  for (const Orv::ParamKind kind : {Orv::ParamKind::Length, Orv::ParamKind::Real})
    for (const Case& c : cases) {
      zjhost::testing::reset();
      Part p;
      PARAM* tool = p.cam.object(Orv::CUTTERClassId, nullptr, 1);
      p.cam.lengthValue(tool, 1000, c.tool_length, 0);
      PARAM* op = p.cam.operation(Orv::PMOP_cvClassId);
      op->tool_ = tool->GetTag();
      p.cam.intValue(op, 300, 4).intValue(op, 270, c.stepover_type).intValue(op, 277, c.i277);
      // The same number is put at 272, at 273 and, below, into 323, so the type at 270 alone
      // decides how it is read. Type 4 takes 30 as a percentage already, while type 3 turns 1.0
      // into 10 percent.
      p.cam.value(op, 272, value_of(kind, {c.stepover})).realValue(op, 273, c.stepover);
      p.cam.value(op, 323, value_of(Orv::ParamKind::Pair2, {0, c.stepover}));
      // The overhang counts when 318 and 265 are equal; 1.0 against 2.0 switches it off.
      p.cam.lengthValue(op, 318, 1.0, 0).lengthValue(op, 265, c.overhang ? 1.0 : 2.0, 0);
      p.cam.value(op, 109, value_of(Orv::ParamKind::Pair2, {c.pair, c.pair}));
      K190_cam_set_cut_angle(op);
      SCOPED_TRACE(testing::Message() << zjhost::cam::kind_name(kind) << " " << c.stepover_type << " " << c.stepover
                                      << " " << c.tool_length);
      // No real expectation in the table is below zero, so a negative number is free to mean that
      // nothing is written.
      if (c.expected < 0)
        EXPECT_EQ(op->AskState(267), Orv::PARAM_STATE_NONE);
      else
        EXPECT_NEAR(op->AskReal(267), c.expected, 1e-9);
    }
}

// A stepover past the double range over the tool's length: the percentage is the largest
// real of its sign, whichever stepover the type picks.
TEST(K190CamSetCutAngle, AStepoverPercentPastTheDoubleRangeIsTheLargestReal) {
  // On a tool of length 10 a stepover of 1e308 is 1e309 percent, more than a double can hold. For
  // type 2 the value is first taken from 98 percent of the tool, so -1e308 turns positive and the
  // result is +DBL_MAX.
  struct Case {
    int type;
    int index;  // 272 (type 1), 271 (type 2, less than 98 % of the tool) or 323 (type 3, its second)
    double stepover;
    double expected;
  };
  const Case cases[] = {{1, 272, -1e308, -DBL_MAX}, {2, 271, -1e308, DBL_MAX}, {3, 323, 1e308, DBL_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    zjhost::testing::reset();
    Part p;
    PARAM* tool = p.cam.object(Orv::CUTTERClassId, nullptr, 1);
    p.cam.lengthValue(tool, 1000, 10, 0);
    PARAM* op = p.cam.operation(Orv::PMOP_cvClassId);
    op->tool_ = tool->GetTag();
    p.cam.intValue(op, 270, c.type);
    // Type 3 reads the second number of a pair, whereas the other two types read a single length.
    if (c.index == 323)
      p.cam.value(op, 323, value_of(Orv::ParamKind::Pair2, {0, c.stepover}));
    else
      p.cam.value(op, c.index, value_of(Orv::ParamKind::Length, {c.stepover}));
    EXPECT_EQ(K190_cam_stepover_percent(op), c.expected);
  }
}

// For type 2 the stepover is 98 percent of the tool length less the value at 271: 9.8 - 6.8 = 3.0.
// That is 30 percent of 10, so the angle is 70 again, as for type 1 with a stepover of 3.0.
TEST(K190CamSetCutAngle, TheBlankOverhangStepoverComesFromTheToolShape) {
  Part p;
  PARAM* tool = p.cam.object(Orv::CUTTERClassId, nullptr, 1);
  p.cam.lengthValue(tool, 1000, 10, 0);
  PARAM* op = p.cam.operation(Orv::PMOP_cvClassId);
  op->tool_ = tool->GetTag();
  p.cam.intValue(op, 300, 4).intValue(op, 270, 2);
  // The stepover 271 as the V16 step writes it, a length, and as a plain real.
  for (const Orv::ParamKind kind : {Orv::ParamKind::Length, Orv::ParamKind::Real}) {
    SCOPED_TRACE(zjhost::cam::kind_name(kind));
    // Overwrites the value of the previous round on the same operation, first as a length and then
    // as a plain real.
    p.cam.value(op, 271, value_of(kind, {6.8}));
    EXPECT_NEAR(K190_cam_blank_overhang_stepover(op), 3.0, 1e-12);  // 98 % of 10, less 6.8
    K190_cam_set_cut_angle(op);
    EXPECT_NEAR(op->AskReal(267), 70.0, 1e-9);
  }
  // A host error there carries the place of the stepover and leaves no pool.
  zjhost::faults().raise("TOOL_get_stepover_on_plane", 3131, 1);
  try {
    K190_cam_blank_overhang_stepover(op);
    // Reached only if the call returns, which would mean the host error was swallowed.
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 3131);
    // Asserted, because back() on an empty list is undefined.
    ASSERT_FALSE(e.Locations().empty());
    EXPECT_EQ(e.Locations().back(), (std::pair<std::string, int>{"varnel/no/ind/k190_cam", 2644}));
  }
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// Both data objects get the same list. On the hole-making one 0, 2, 3, 4, 6 and 7 are renumbered,
// for example 0 to 4167 and 7 to 4161, while 1001 and 5 stay. The order of the items is kept.
TEST(K190CamRemapUiEvents, HoleMakingListsAreRenumberedAndOthersAreNotWritten) {
  Part p;
  PARAM* holes = p.cam.operation(Orv::HMOPClassId, Orv::HMOP_dataClassId);
  PARAM* other = p.cam.operation(Orv::PMOP_pmClassId, Orv::PMOP_pm_dataClassId);
  for (const PARAM* op : {holes, other}) p.cam.storedItems(p.cam.data_of(op), {0, 1001, 7, 2, 3, 4, 6, 5}, {"N"});
  zjhost::faults().count_calls(true);
  // The other operation has to go first: the counts add up, and the hole-making list that follows
  // is written.
  K190_cam_remap_ui_events(p.cam.data_of(other));
  EXPECT_EQ(zjhost::faults().call_counts().count("rm202"), 0u);
  K190_cam_remap_ui_events(p.cam.data_of(holes));
  zjhost::faults().clear();
  int count = 0;
  CAM_item_id_s* items = nullptr;
  OPER_read_dialog_custom_data(p.cam.data_of(holes), &count, &items);
  std::vector<int> codes;
  for (int i = 0; i < count; ++i) codes.push_back(items[i].code);
  SM_free(items);
  EXPECT_EQ(codes, (std::vector<int>{4167, 1001, 4161, 4170, 4169, 4168, 4158, 5}));
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// Type 510 takes its lengths from 2653 to 2655 and type 520 from 2650 onwards, and both deliver to
// 265. The lengths meant for the other type stay where they were.
TEST(K190CamMoveTurningLengths, LengthsMoveByTheOperationType) {
  Part p;
  PARAM* rough = p.cam.operation(Orv::TROPRClassId);
  PARAM* finish = p.cam.operation(Orv::TFOPRClassId);
  for (int index : {2650, 2651, 2652, 2653, 2654, 2655}) {
    // Each length holds its own index as its value, so a result of 2653 at 265 names the index it
    // came from.
    p.cam.lengthValue(rough, index, index, 0);
    p.cam.lengthValue(finish, index, index, 0);
  }
  K190_cam_move_turning_lengths(rough, 510);
  K190_cam_move_turning_lengths(finish, 520);
  EXPECT_EQ(rough->AskLength(265), 2653);
  EXPECT_EQ(rough->AskLength(503), 2655);
  EXPECT_EQ(rough->AskState(2654), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(rough->AskState(2650), Orv::PARAM_STATE_OWN);
  EXPECT_EQ(finish->AskLength(265), 2650);
  EXPECT_EQ(finish->AskLength(502), 2651);
  EXPECT_EQ(finish->AskState(2653), Orv::PARAM_STATE_OWN);
}

// Sub-operations are handled in member order until one has 3265 equal to 2 already. Before that
// point, those with a closed profile get 3265 set to 2. The work is started through
// K190_cam_move_turning_lengths with type 530.
TEST(K190CamFixTeachmode, ClosedProfilesMarkTheirSubOperationsUpToAMarkedOne) {
  Part p;
  PARAM* op = p.cam.operation(Orv::TTMOPRClassId);
  op->type_code_ = 530;
  const tag_t closed = p.cam.oldEntity(3), open = p.cam.oldEntity(3);
  zjhost::cam::set_closed_profile(closed, true);
  // 3252 comes from elsewhere: a sub-operation that holds it is left alone.
  PARAM* source = p.cam.object(Orv::OPRClassId);
  p.cam.intValue(source, 3252, 1);
  // Builds one sub-operation and appends it to the operation, so the order of the calls below is
  // the order of the walk. In the cases that get marked, 3250 selects the profile list: 0 goes
  // with 9120, 1 with 9121 and 2 with 9122.
  auto subop = [&](int i3250, int list_index, tag_t geometry, int i3265 = 1) {
    PARAM* s = p.cam.object(Orv::OPRClassId);
    p.cam.supplier(s, source).intValue(s, 3210, 6).intValue(s, 3265, i3265).intValue(s, 3250, i3250);
    // The first entry varies and the second is open in each list, so a closed profile in first
    // place is enough for the mark.
    p.cam.value(s, list_index, value_of(Orv::ParamKind::TagList, {}, {geometry, open}));
    op->members_.push_back(s->GetTag());
    return s;
  };
  PARAM* previous = subop(0, 9120, closed);
  PARAM* previous_second = subop(1, 9121, closed);
  PARAM* boundary = subop(2, 9122, closed);
  // From here on come the cases that must keep a 1: an open profile, a list at an index that does
  // not match 3250, and a sub-operation that holds 3252 itself.
  PARAM* not_closed = subop(0, 9120, open);
  PARAM* no_list = subop(1, 9120, closed);
  PARAM* holding = subop(0, 9120, closed);
  p.cam.intValue(holding, 3252, 1);
  // Has the mark from the start and so ends the walk; the one made after it has a closed profile
  // and must still keep its 1.
  PARAM* stop = subop(0, 9120, closed, 2);
  PARAM* after = subop(0, 9120, closed);
  K190_cam_move_turning_lengths(op, 530);
  for (PARAM* s : {previous, previous_second, boundary}) EXPECT_EQ(s->AskInt(3265), 2);
  for (PARAM* s : {not_closed, no_list, holding, after}) EXPECT_EQ(s->AskInt(3265), 1);
  EXPECT_EQ(stop->AskInt(3265), 2);
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// A single null tag among the tabs makes the whole list go, and the count with it. Without one, a
// plain point is replaced by an extract, while a point that already has a parameter object stays
// as it is.
TEST(K190CamFixWedmPoints, ALostTabEmptiesTheListAndPointsAreExtracted) {
  Part p;
  // Type 9 goes with a single tag and type 15 with a list of tags, matching the values stored
  // below.
  zjhost::cam::declare_index(Orv::WEOPClassId, 952, 9);
  zjhost::cam::declare_index(Orv::WEOPClassId, 953, 9);
  zjhost::cam::declare_index(Orv::WEOPClassId, 1203, 9);
  zjhost::cam::declare_index(Orv::WEOPClassId, 954, 15);
  const double xyz[3] = {1, 2, 3};
  // The count is taken from the list itself, so null tags are counted as tabs too.
  auto wire = [&](std::vector<tag_t> tabs) {
    PARAM* op = p.cam.operation(Orv::WEOPClassId, Orv::WEOP_dataClassId);
    p.cam.intValue(op, zjhost::cam::kWedmTabsIndex, static_cast<int>(tabs.size()));
    p.cam.value(op, 954, value_of(Orv::ParamKind::TagList, {}, tabs));
    return op;
  };
  PARAM* lost = wire({ES_create_point(xyz), NULL_TAG, ES_create_point(xyz)});
  const tag_t smart = ES_create_point(xyz);
  zjhost::so::set_parms(smart, OM_create_object(Orv::SO_parmsClassId)->GetTag());
  PARAM* kept = wire({ES_create_point(xyz), smart});
  // Points the operation takes from its group: one alive, one a stub loaded on demand,
  // and one missing.
  PARAM* group = p.cam.group(Orv::WEDM_extClassId, p.cam.root(Orv::CAM_GROUP_GEOMETRY));
  // Membership in the group is what lets kept inherit 952 and 953, since it holds neither itself.
  group->Add(2, kept);
  const tag_t stub = zjhost::make_stub("other.prt");
  zjhost::set_loaded_on_demand(stub);
  p.cam.value(group, 952, value_of(Orv::ParamKind::Tag, {}, {ES_create_point(xyz)}));
  p.cam.value(group, 953, value_of(Orv::ParamKind::Tag, {}, {stub}));
  p.cam.intValue(kept, 935, 1).intValue(kept, 936, 1).intValue(kept, 47, 1);
  p.cam.intValue(lost, 47, 0);

  K190_cam_fix_wedm_points(lost, lost->GetTag());
  EXPECT_EQ(lost->AskState(954), Orv::PARAM_STATE_NONE);
  EXPECT_EQ(WEOP__ask_num_tabs(lost), 0);
  // Both operations get conversion attribute 160 and status 2, whether the tabs were lost or
  // replaced.
  EXPECT_EQ(zjhost::cam::conversion_attributes(lost->GetTag()), std::vector<int>{160});
  EXPECT_EQ(lost->AskStatus(), 2);

  // Cleared between the two operations, so that the load and extract counts below belong to the
  // second one.
  zjhost::journal().clear();
  K190_cam_fix_wedm_points(kept, kept->GetTag());
  int count = 0;
  tag_t* tabs = nullptr;
  kept->AskTagList(954, &count, &tabs);
  ASSERT_EQ(count, 2);
  // A parameter object on the tab tells the extract from the plain point that was stored.
  EXPECT_NE(SO_ask_parms(tabs[0]), nullptr);  // an extract of the old point
  EXPECT_EQ(tabs[1], smart);
  SM_free(tabs);
  EXPECT_EQ(kept->AskState(952), Orv::PARAM_STATE_OWN);  // its own extract now
  EXPECT_EQ(zjhost::journal().calls_of("PART_load_on_demand").size(), 1u);
  // Two extracts: one for the first tab and one for the point inherited at 952. The smart tab and
  // the stub at 953 add none.
  EXPECT_EQ(zjhost::journal().calls_of("POINT_create_extract").size(), 2u);
  EXPECT_EQ(kept->AskState(953), Orv::PARAM_STATE_INHERITED);  // a loaded stub that is no point
  EXPECT_EQ(kept->AskStatus(), 2);
  EXPECT_EQ(zjhost::cam::conversion_attributes(kept->GetTag()), std::vector<int>{160});
}

// A parameter of type p has to name a point and one of type v a direction. A tag of the wrong sort
// is replaced by a null tag, and the operation's status is raised: from 0 to 1 for type 110 and
// from 0 to 2 for type 1200. A status of 2 stays.
TEST(K190CamCheckEvents, BothListsAreCleanedAndTheStatusFollows) {
  Part p;
  const double xyz[3] = {0, 0, 0};
  const tag_t point = ES_create_point(xyz), direction = DIRR_create_doubles(p.cam.part(), 2, xyz, xyz);
  // Makes a list with one event of two parameters, a point slot and a direction slot. The tags can
  // be swapped on purpose, and a marked event is one the check has to leave alone.
  auto list_with = [&](tag_t p_tag, tag_t v_tag, bool marked = false) {
    auto* list = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::cam::create_object(p.cam.part(), Orv::PATH_ud_entityClassId));
    Orv::PATH_ude_param a, b;
    a.type = 'p';
    a.tag = p_tag;
    b.type = 'v';
    b.tag = v_tag;
    Orv::PATH_ude* e = zjhost::cam::add_event(list, "user", "user", {a, b});
    zjhost::cam::set_event_marked(e, marked);
    return list;
  };
  // Creates an operation with the given type code and starting status and hangs the lists at their
  // indexes: 114 and 115 for type 110, 1600 and 114 for type 1200.
  auto op_with = [&](int type_code, std::vector<std::pair<int, Orv::PATH_ud_entity*>> lists, int status) {
    PARAM* op = p.cam.operation(Orv::OPRClassId);
    op->type_code_ = type_code;
    op->status_ = status;
    for (auto& [index, list] : lists) p.cam.value(op, index, value_of(Orv::ParamKind::Tag, {}, {list->GetTag()}));
    return op;
  };
  Orv::PATH_ud_entity* start = list_with(direction, point);  // both wrong
  Orv::PATH_ud_entity* end = list_with(point, point);        // the direction is wrong
  PARAM* both = op_with(110, {{114, start}, {115, end}}, 0);
  PARAM* right = op_with(110, {{114, list_with(point, direction)}}, 0);
  PARAM* marked = op_with(110, {{114, list_with(direction, point, true)}}, 0);
  PARAM* generated = op_with(110, {{115, list_with(direction, NULL_TAG)}}, 2);
  PARAM* machine = op_with(1200, {{1600, list_with(direction, NULL_TAG)}, {114, list_with(direction, NULL_TAG)}}, 0);
  for (PARAM* op : {both, right, marked, generated, machine}) K190_cam_check_events(op, op->type_code_);

  auto tags_of = [](const Orv::PATH_ud_entity* list) {
    const auto* e = dynamic_cast<const Orv::PATH_ude*>(PATH_ud_ask_first_event(list));
    return std::vector<tag_t>{e->AskParam(0)->tag, e->AskParam(1)->tag};
  };
  // Both tags of the first list were wrong and are cleared; in the second list the point is right
  // and stays, and just the direction is cleared.
  EXPECT_EQ(tags_of(start), (std::vector<tag_t>{NULL_TAG, NULL_TAG}));
  EXPECT_EQ(tags_of(end), (std::vector<tag_t>{point, NULL_TAG}));
  EXPECT_EQ(both->AskStatus(), 1);
  EXPECT_EQ(right->AskStatus(), 0);
  EXPECT_EQ(marked->AskStatus(), 0);
  EXPECT_EQ(generated->AskStatus(), 2);
  EXPECT_EQ(machine->AskStatus(), 2);
}

// The chain is group, geometry at 3005, listed entity, and the member hung on that entity. Entity
// and member have stocks of their own, 0.5 and 0.25, and each offset text has to show its own
// number, not the other's.
TEST(K190CamResetStockOffsets, OffsetsOfListEntitiesAndTheirMembersBecomeTheStock) {
  Part p;
  PARAM* group = p.cam.object(Orv::MILL_orientClassId, nullptr, 20);
  const tag_t geometry = p.cam.oldEntity(111, 3), entity = p.cam.oldEntity(111, 1), member = p.cam.oldEntity(111, 0);
  // The record makes entity part of the geometry's list; the step is given the group alone and has
  // to find it from there.
  zjhost::cam::add_geom_list_record(geometry, entity, 1, 0);
  et0121(&entity, &member);
  MGAP_write_stock(entity, 0.5);
  MGAP_write_stock(member, 0.25);
  p.cam.value(group, 3005, value_of(Orv::ParamKind::Tag, {}, {geometry}));
  K190_cam_reset_stock_offsets(group->GetTag());
  EXPECT_NE(zjhost::cam::app_data_text(entity).find("offset(0.5)"), std::string::npos);
  EXPECT_NE(zjhost::cam::app_data_text(member).find("offset(0.25)"), std::string::npos);
}

// A value of 1 or 2 is kept. A value of 0 is decided by the grid: 2 with grid 1, and 1 with grid
// 0. Without an in-process object the result is 0. In each case the path is unloaded exactly once.
TEST(K190CamUnloadPath, TheInProcessValueFollowsTheGridAndThePath) {
  struct Case {
    int grid;  // -1: no in-process object
    int value;
    int expected;
  };
  const Case cases[] = {{-1, 2, 0}, {1, 1, 1}, {1, 2, 2}, {1, 0, 2}, {0, 2, 2}, {0, 1, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
    Orv::PATH_entity* path = zjhost::cam::make_path(op->GetTag(), c.value, c.grid);
    zjhost::journal().clear();
    K190_cam_unload_path(OPR_ask_path_tag(op->GetTag()));
    SCOPED_TRACE(c.grid * 10 + c.value);
    EXPECT_EQ(path->AskIpwValue(), c.expected);
    EXPECT_EQ(zjhost::journal().calls_of("PATH_unload_path").size(), 1u);
  }
  // A path without a head is left alone.
  Part p;
  PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
  Orv::PATH_entity* path = zjhost::cam::make_path(op->GetTag(), 1, -1);
  OM_set_pointer(path, Orv::PATH_entity::path_headAttId, nullptr);
  zjhost::journal().clear();
  K190_cam_unload_path(path->GetTag());
  EXPECT_TRUE(zjhost::journal().calls_of("PATH_unload_path").empty());
}

// Index 1183 goes from every tool in the table. The workspace is set for types 3, 5 and 9,
// provided the object is exactly a CUTTER and does not hold 1050; the first row fails on 1050 and
// the last one on its class.
TEST(K190CamConvert, ToolsLoseIndex1183AndTurningToolsTakeTheWorkspace) {
  struct Case {
    int type;
    bool holds1050;
    bool exact;
    bool workspace;
  };
  const Case cases[] = {{5, true, true, false}, {5, false, true, true}, {3, false, true, true}, {9, false, true, true},
                        {1, false, true, false}, {4, false, false, false}};
  for (const Case& c : cases) {
    zjhost::testing::reset();
    Part p;
    PARAM* tool = p.cam.object(c.exact ? Orv::CUTTERClassId : Orv::HOLDERClassId, nullptr, c.type);
    p.cam.intValue(tool, 1183, 1);
    if (c.holds1050) p.cam.intValue(tool, 1050, 1);
    // Cleared so that the workspace calls counted below come from the step and not from building
    // the tool.
    zjhost::journal().clear();
    K190_cam_convert();
    SCOPED_TRACE(c.type);
    EXPECT_EQ(tool->AskState(1183), Orv::PARAM_STATE_NONE);
    EXPECT_EQ(zjhost::journal().calls_of("CUTTER_set_tool_workspace").size(), c.workspace ? 1u : 0u);
  }
}

// Two event entities with the same owner differ in one record of code 1508, and just the one that
// has it may be refreshed.
TEST(K190CamConvert, EventEntitiesWithEventRecordsAreRefreshed) {
  Part p;
  PARAM* owner = p.cam.operation(Orv::PMOP_pmClassId);
  Orv::PATH_ud_entity* with = Orv::PATH_ud_entityFactory::object(owner->GetTag(), 1, 0);
  Orv::PATH_ud_entity* without = Orv::PATH_ud_entityFactory::object(owner->GetTag(), 1, 0);
  zjhost::rm::add_record(with->GetTag(), zjhost::rm::rtc(1508), zjhost::rm::Record{});
  zjhost::journal().clear();
  K190_cam_convert();
  const auto calls = zjhost::journal().calls_of("PATH_ud_entity_refresh");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args.at(0), std::to_string(with->GetTag()));
  (void)without;
}

// A host error while a path is unloaded reaches the ladder's caller with the step's
// place, after the operation's clean-up, with update on and the map's flag restored.
TEST(K190CamConvert, AnUnloadErrorReachesTheLaddersCallerWithItsPlace) {
  Part p;
  // The part is given version 38, the same number the ladder is started with below.
  p.b.version(38);
  p.b.build();
  PARAM* op = p.cam.operation(Orv::PMOP_pmClassId);
  // The operation needs a path, or the unloading that is made to fail would not be reached.
  zjhost::cam::make_path(op->GetTag(), 1, -1);
  // Put to false beforehand and demanded as false after the error, so a step that left mapping
  // switched on would be noticed.
  CAM_session_ask_ParamMap()->SetAllowMapping(false);
  zjhost::faults().raise("PATH_unload_path", 4911, 1);
  zjhost::journal().clear();
  try {
    f3509(38);
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 4911);
    ASSERT_FALSE(e.Locations().empty());
    // The front entry of the error's places is compared here, so the step's own place has to be
    // the first one recorded.
    EXPECT_EQ(e.Locations().front(), (std::pair<std::string, int>{"varnel/no/ind/k190_cam", 491}));
  }
  zjhost::faults().clear();
  // The clean-up of the operation has to run once even though the unloading before it failed.
  EXPECT_EQ(zjhost::journal().calls_of("OPR_clean_up_path").size(), 1u);
  EXPECT_TRUE(zjhost::cam::need_update());
  EXPECT_FALSE(CAM_session_ask_ParamMap()->GetAllowMapping());
  EXPECT_EQ(zjhost::cmem_live_pools(), 0);
}

// The stepovers and cut angles of CAM parts through the whole ladder, stored as the V16
// step writes them (lengths 271 and 272, a real 273, a length list 274) or as later steps
// write them (a real 267 and 5702 that a group hands down, a tool's real 1049): each part
// converts without asking the host for a value as a kind it refuses, and each value
// keeps its number, with the unit kind its last step gives it.
TEST(K190CamSetCutAngle, TheWholeLadderKeepsStepoversAndCutAngles) {
  struct Case {
    const char* part;
    const char* object;  // by name
    int index;
    // Compared with the kind in the converted output: 267 arrives as a length with a percent unit
    // here, while 273 and 276 stay plain reals.
    const char* kind;
    double value;
    int unit;  // -1: a real
  };
  const Case cases[] = {
      // A contour operation of 30 percent stepover: 272 = 3 with a tool of length 10.
      {"cam-contour-stepover-length", "CONTOUR_AREA", 267, "length", 70.0, Orv::PARAM_UNIT_PERCENT},
      // The same by a blank-overhang stepover of 6.8 (type 2), by 273 = 30 (type 4) and by 272.
      {"cam-stepovers-v37", "CONTOUR_TYPE2", 267, "length", 70.0, Orv::PARAM_UNIT_PERCENT},
      {"cam-stepovers-v37", "CONTOUR_TYPE4", 267, "length", 70.0, Orv::PARAM_UNIT_PERCENT},
      {"cam-stepovers-v37", "CONTOUR_TYPE1", 267, "length", 70.0, Orv::PARAM_UNIT_PERCENT},
      {"cam-stepovers-v37", "CONTOUR_INHERITS", 267, "length", 60.0, Orv::PARAM_UNIT_PERCENT},
      {"cam-stepovers-v37", "CONTOUR_INHERITS", 5702, "length", 40.0, Orv::PARAM_UNIT_PERCENT},
      // Moved from a drive method onto its surface contour.
      {"cam-stepovers-v37", "AREA_STEPOVERS", 271, "length", 0.4, Orv::PARAM_UNIT_ABSOLUTE},
      {"cam-stepovers-v37", "AREA_STEPOVERS", 272, "length", 1.5, Orv::PARAM_UNIT_ABSOLUTE},
      {"cam-stepovers-v37", "AREA_STEPOVERS", 273, "real", 20.0, -1},
      {"cam-stepovers-v37", "AREA_STEPOVERS", 1690, "length_list", 1.0, Orv::PARAM_UNIT_ABSOLUTE},
      {"cam-stepovers-v37", "AREA_20", 273, "real", 25.0, -1},
      {"cam-stepovers-v37", "AREA_60", 276, "real", 25.0, -1},
      {"cam-stepovers-v37", "PLANAR_PROFILE", 273, "real", 50.0, -1},
      {"cam-stepovers-v37", "TOOL", 1049, "length", 2.5, Orv::PARAM_UNIT_ABSOLUTE},
  };
  // Keeps the parsed output by part name, so a part that serves many rows is converted once and
  // not again for each row.
  std::map<std::string, nlohmann::json> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.part << " " << c.object << " " << c.index);
    if (written.count(c.part) == 0) {
      // The log's name is built from out, which is declared just before it in the same statement,
      // so the two must not change places.
      const std::string out = varnel_test::scratch(std::string(c.part) + ".json"), log = out + ".log";
      const varnel_test::Outcome r =
          varnel_test::convert(std::string(VARNEL_FIXTURES) + "/" + c.part + ".json -o " + out + " --log " + log);
      // Asserted with the tool's error text as the message, because without an output there is
      // nothing to parse.
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string log_text = varnel_test::slurp(log);
      // The log carries this phrase when a value is asked for as the wrong kind, so a part that
      // converts with right numbers can still fail here.
      EXPECT_EQ(log_text.find("host misuse"), std::string::npos) << log_text;
      written[c.part] = nlohmann::json::parse(varnel_test::slurp(out));
    }
    // Counts the matches, because a value that is missing would otherwise pass without a single
    // comparison.
    int found = 0;
    for (const auto& e : written[c.part].at("entities")) {
      if (e.value("name", "") != c.object || !e.contains("cam")) continue;
      for (const auto& v : e["cam"].value("values", nlohmann::json::array()))
        if (v.at("index") == c.index) {
          ++found;
          EXPECT_EQ(v.at("kind"), c.kind);
          // Compares the first number alone, which for the length list at 1690 means its first
          // entry.
          EXPECT_NEAR(v.at("value").at(0).get<double>(), c.value, 1e-9);
          // A value without a unit reads as -1, which is how the table writes a plain real.
          EXPECT_EQ(v.value("unit", -1), c.unit);
        }
    }
    EXPECT_EQ(found, 1);
  }
}

}  // namespace
