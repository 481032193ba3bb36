// The modeling version steps on feature parameters and sleepy elements: V9 edge
// parameters, tool bodies, parameter constraints and face indexes; dead references,
// hollow and offset tolerances; sleeping faces and edges; curve snapshots;
// hierarchies; the through-surface record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/cm_part_convert.h"
#include "geometry/legacy_geometry.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

using Orv::OM::Object;
using varnel::cm::array_objects;
using varnel::cm::set_array_objects;

namespace {

// Looks the member up under the object's run-time class name, so the same call works for records,
// references and parameter objects whatever the static type. The name string is a temporary that
// lives until the lookup returns.
Orv::OM::AttributeId A(const Object* o, const char* member) {
  return zjhost::attribute_id(zjhost::class_name(o->GetClassId()).c_str(), member, true);
}
// The cast is unchecked: the member named must be a pointer attribute that holds an object. An
// unset pointer comes back as null, which many checks below rely on.
Object* P(const Object* o, const char* member) { return static_cast<Object*>(OM_ask_pointer(o, A(o, member))); }
void setP(Object* o, const char* member, void* v) { OM_set_pointer(o, A(o, member), v); }
// The dynamic cast yields null for a null pointer as well as for an object of another class, so
// both read as an empty vector. Tests can compare the result with expected tags without testing
// for null first.
std::vector<long long> nodes(Object* list) {
  auto* l = dynamic_cast<Orv::CM_LIST*>(list);
  return l == nullptr ? std::vector<long long>{} : l->nodes;
}

// Fixture that holds one work part and its modeling part. Tests that need entities declare them on
// `b`, call build() again and then create records, because build() replaces both `part` and `cm`.
struct Params : ::testing::Test {
  zjhost::testing::PartBuilder b;
  tag_t part = 0;
  Orv::CM_part* cm = nullptr;
  void SetUp() override {
    // No test sets another version, so the V104 steps run on a version 9 part too; they are called
    // directly, not chosen by version.
    b.workPart().version(9);
    build();
  }
  // Rebuilds the work part with the entities declared on `b` so far.
  void build() {
    part = b.build();
    CM__set_current_part_ptr(CM_ask_cm_part(part));
    cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(part));
  }
  // Creates a record in the current modeling part and sets its type string. Without a parameter
  // class the `parms` pointer stays as the host created it, which the slot case without parameters
  // depends on.
  Orv::FEATURE_RECORD* frec(const char* type, const char* parms_class = nullptr) {
    Orv::FEATURE_RECORD* f = FREC_create_frec(cm);
    OM_set_string(f, A(f, "type"), type);
    if (parms_class != nullptr) setP(f, "parms", CM_create_object(cm, parms_class));
    return f;
  }
  Object* make(const char* cls) { return CM_create_object(cm, cls); }
  // Makes a constant expression from a number by way of its text. The text belongs to the caller
  // and is freed once the expression exists.
  Object* exp(double v) {
    Object* e = nullptr;
    char* text = EXP_format_value(v);
    EXP_create_const(part, text, &e);
    SM_free(text);
    return e;
  }
  // Starts from a null list and lets the first append create it, so an empty vector gives a null
  // pointer and not an empty list. The order of the objects is kept.
  Orv::CM_LIST* list(std::vector<Object*> objects) {
    Orv::CM_LIST* l = nullptr;
    for (Object* o : objects) CM_add_node_to_tail(&l, o);
    return l;
  }
  // Sets the owner and index on the reference but does not enter it in the owner's
  // `face_reference_list`; tests that need that link set it themselves.
  Object* fref(Orv::FEATURE_RECORD* owner, int index) {
    Object* r = make("FACE_REFERENCE");
    setP(r, "feature_record", owner);
    OM_set_int(r, A(r, "face_index"), index);
    return r;
  }
  // Each index belongs to the record in the same position: `i1` is a face of `f1`, `i2` a face of
  // `f2`. The second record may be null, as the sleeping element test uses.
  Object* eref(Orv::FEATURE_RECORD* f1, Orv::FEATURE_RECORD* f2, int i1, int i2) {
    Object* r = make("EDGE_REFERENCE");
    EREF_reset_edge_label_of_eref(r, f1, f2, i1, i2);
    return r;
  }
  // Copies exactly two indexes without asking for the array's length, so it must be given an edge
  // reference. No array gives an empty vector.
  static std::vector<int> label(Object* eref) {
    auto* v = static_cast<int*>(OM_ask_array_data(eref, A(eref, "face_index")));
    return v == nullptr ? std::vector<int>{} : std::vector<int>{v[0], v[1]};
  }
  // Takes the 16 matrix elements and hangs them on the feature through a new matrix and transform.
  void transform(Orv::FEATURE_RECORD* f, std::vector<double> e) {
    Object* t = make("TRANSFORM");
    Object* m = make("CM_matrix");
    zjhost::set_object_attribute(m->GetTag(), A(m, "elements").id, e);
    setP(t, "matrix", m);
    setP(f, "transform", t);
  }
  // Row-major 4 by 4 identity with the shift in the last column, at positions 3, 7 and 11. With
  // three zeros it is the identity itself.
  static std::vector<double> translation(double x, double y, double z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
  }
  // Returns an empty vector if the transform, its matrix or the element array is absent, so a
  // comparison with an expected matrix fails cleanly instead of reading through null.
  static std::vector<double> elements(Orv::FEATURE_RECORD* f) {
    Object* t = P(f, "transform");
    Object* m = t == nullptr ? nullptr : P(t, "matrix");
    if (m == nullptr) return {};
    auto* v = static_cast<double*>(OM_ask_array_data(m, A(m, "elements")));
    return v == nullptr ? std::vector<double>{} : std::vector<double>(v, v + 16);
  }
};

// Chamfer pairs of face lists become the edge references between their faces; taper
// lists of lists are joined; blends move to the current blend data.
TEST_F(Params, V9EdgeParametersBecomeEdgeReferences) {
  Orv::FEATURE_RECORD* f1 = frec("BLOCK");
  Orv::FEATURE_RECORD* f2 = frec("CYLINDER");
  // The one edge reference between the two features. The chamfer's pairs must resolve to this
  // existing object, which is why the result is compared by tag.
  Object* edge = eref(f1, f2, 1, 2);
  ASSERT_EQ(label(edge), (std::vector<int>{1, 2}));
  Orv::FEATURE_RECORD* chamfer = frec("CHAMFER", "CHAMFER_PARMS");
  setP(chamfer, "face_reference_list", list({fref(f1, 1)}));
  // The parameter list is read two entries at a time. Here `a` with `b2` offers faces 1 and 3 of
  // `f1` against face 2 of `f2`; 1 and 2 match the edge, while 3 and 2 have no edge reference and
  // add nothing.
  Object* a = list({fref(f1, 1), fref(f1, 3)});
  Object* b2 = list({fref(f2, 2)});
  // The same edge twice (a second pair, and a list named again): once in the result.
  setP(P(chamfer, "parms"), "parms_list", list({a, b2, list({fref(f1, 1)}), list({fref(f2, 2)}), a, b2}));
  // Holds the same pair, 1 and 2, but has no `face_reference_list`. Its list is expected to end up
  // null although a matching edge exists.
  Orv::FEATURE_RECORD* no_faces = frec("CHAMFER", "CHAMFER_PARMS");
  setP(P(no_faces, "parms"), "parms_list", list({list({fref(f1, 1)}), list({fref(f2, 2)})}));
  Orv::FEATURE_RECORD* taper = frec("TAPER", "TAPER_PARMS");
  Object* t1 = fref(f1, 4);
  Object* t2 = fref(f1, 5);
  Object* t3 = fref(f2, 6);
  setP(P(taper, "parms"), "parms_list", list({list({t1, t2}), list({t3})}));
  Orv::FEATURE_RECORD* blend = frec("EDGE_BLEND", "BLEND_PARMS");

  // Starts at -1 so that the later check for 0 proves the step wrote the status.
  int error = -1;
  cm_convert_v9_edge_parms(&error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(nodes(P(P(chamfer, "parms"), "parms_list")), std::vector<long long>{edge->GetTag()});
  EXPECT_EQ(P(P(no_faces, "parms"), "parms_list"), nullptr);
  // The joined list must hold the original face references in their old order, not copies.
  EXPECT_EQ(nodes(P(P(taper, "parms"), "parms_list")),
            (std::vector<long long>{t1->GetTag(), t2->GetTag(), t3->GetTag()}));
  EXPECT_EQ(zjhost::class_name(P(blend, "parms")->GetClassId()), "Orv::BLEND_feature_parms");
}

// Simple primitives without instance sets lose their tool body; the others keep it.
TEST_F(Params, V9ToolBodiesOfSimplePrimitivesGo) {
  // One primitive with the conditions that decide whether its tool body goes.
  struct Case {
    const char* type;
    const char* parms;
    int path_type;  // for slot parameters
    int faces;      // face references
    bool instanced;
    bool loses_body;
  };
  // Neighbouring rows differ in a single condition: a block with and without an instance set, a
  // cone with three faces and with two, a rectangular slot with path type 1 and with 2. Each pair
  // shows that this condition alone changes the outcome.
  const Case cases[] = {
      {"BLOCK", "BLOCK_PARMS", 0, 0, false, true},
      {"BLOCK", "BLOCK_PARMS", 0, 0, true, false},
      {"CONE", "CONE_PARMS", 0, 3, false, true},
      {"CONE", "CONE_PARMS", 0, 2, false, false},
      {"RECT_SLOT", "RECT_SLOT_PARMS", 1, 0, false, true},
      {"RECT_SLOT", "RECT_SLOT_PARMS", 2, 0, false, false},
      {"USER_DEF_SLOT", nullptr, 0, 0, false, false},  // no slot parameters: kept, no internal error
      {"BLEND", "BLEND_PARMS", 0, 0, false, false},
      {"SIMPLE_HOLE", "SIMPLE_HOLE_PARMS", 0, 0, false, true},
  };
  std::vector<std::pair<Orv::FEATURE_RECORD*, int>> made;
  for (const Case& c : cases) {
    Orv::FEATURE_RECORD* f = frec(c.type, c.parms);
    // The path type exists for slot parameters, so it is written just for those classes. The null
    // test must come first, since a string cannot be built from a null pointer.
    if (c.parms != nullptr && std::string(c.parms).find("SLOT") != std::string::npos)
      OM_set_int(P(f, "parms"), A(P(f, "parms"), "path_type"), c.path_type);
    std::vector<Object*> faces;
    for (int i = 0; i < c.faces; ++i) faces.push_back(fref(f, i + 1));
    if (!faces.empty()) setP(f, "face_reference_list", list(faces));
    if (c.instanced) setP(f, "instance_set_list", list({fref(f, 9)}));
    int body = zjhost::kernel::add_body();
    zjhost::kernel::add_entity(body, 5007);
    FREC_set_tool_body(f, body);
    made.push_back({f, body});
  }
  int error = -1;
  cm_convert_v9_tool_bodies(&error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(zjhost::internal_errors().empty());
  // `made` was filled in table order, so one index serves both the records and their cases.
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].type) + " case " + std::to_string(i));
    EXPECT_EQ(FREC_ask_tool_body(made[i].first), cases[i].loses_body ? 0 : made[i].second);
    // Checks the kernel as well as the record: a body that goes must be deleted, not merely
    // unlinked, and one that stays must still exist.
    EXPECT_EQ(zjhost::kernel::exists(made[i].second), !cases[i].loses_body);
  }
  // Chamfers get subtype 2 and a zero angle, then the host's check, whose error ends the step.
  Orv::FEATURE_RECORD* chamfer = frec("CHAMFER", "CHAMFER_PARMS");
  zjhost::answers().push_int("MODL_check_chamfer_parms", 31);
  cm_convert_v9_tool_bodies(&error);
  EXPECT_EQ(error, 31);
  // Read after the call failed with 31, so the subtype and the angle must have been written before
  // the host's check ran.
  EXPECT_EQ(OM_ask_int(chamfer, A(chamfer, "subtype")), 2);
  ASSERT_NE(P(P(chamfer, "parms"), "theta"), nullptr);
  EXPECT_EQ(EXP_ask_value(P(P(chamfer, "parms"), "theta")), 0.0);
}

// A constraint's point is moved into the feature's own frame by taking off the feature's position.
// With the hole at (1, 2, 3), the point (5, 5, 5) becomes (4, 3, 2) and (10, 10, 10) becomes (9,
// 8, 7).
TEST_F(Params, V9ParameterConstraintsMoveIntoTheFeatureFrame) {
  Orv::FEATURE_RECORD* hole = frec("CBORE_HOLE", "CBORE_HOLE_PARMS");
  transform(hole, translation(1, 2, 3));
  // Builds a constraint with its values and value count. The three reference point expressions
  // start at 0, so the coordinates checked later can come only from the step.
  auto constraint = [&](const char* type, std::vector<double> values, const char* parms_class) {
    Object* c = make("PARM_CONSTRAINT");
    OM_set_string(c, A(c, "type"), type);
    OM_set_int(c, A(c, "number_of_values"), static_cast<int>(values.size()));
    zjhost::set_object_attribute(c->GetTag(), A(c, "values").id, values);
    setP(c, "face_ref", make("FACE_REFERENCE"));
    if (parms_class != nullptr) {
      Object* p = make(parms_class);
      set_array_objects(p, "reference_point", {exp(0), exp(0), exp(0)});
      setP(c, "parms", p);
    }
    return c;
  };
  Object* point_face = constraint("POINT_FACE", {5, 5, 5}, "POINT_FACE_PARMS");
  Object* dir_face = constraint("DIR_FACE", {}, nullptr);
  Object* point_thru = constraint("POINT_THRU", {10, 10, 10}, "POINT_THRU_PARMS");
  // The tag is taken now because the object is deleted by the step; afterwards the pointer must
  // not be used, while the tag can still be looked up.
  const tag_t dir_tag = dir_face->GetTag();
  // Registers the constraints with the host as the hole's expressions; nothing else in the test
  // links them to the hole.
  zjhost::modeling::set_frec_expressions(hole->GetTag(), {point_face->GetTag(), dir_tag, point_thru->GetTag()});
  Orv::FEATURE_RECORD* swept = frec("SWEPT_PAD", "SWEPT_PAD_PARMS");
  OM_set_tag(swept, A(swept, "body_eid"), 4242);
  Object* point_face_parms = P(point_face, "parms");  // the constraint itself is deleted with the others

  int error = -1;
  cm_convert_v9_parm_constraints(&error);
  EXPECT_EQ(error, 0);
  auto point = [](Object* parms) {
    std::vector<double> out;
    for (Object* e : array_objects(parms, "reference_point")) out.push_back(EXP_ask_value(e));
    return out;
  };
  EXPECT_EQ(point(point_face_parms), (std::vector<double>{4, 3, 2}));
  EXPECT_EQ(point(P(point_thru, "parms")), (std::vector<double>{9, 8, 7}));  // a counterbored hole's through point
  EXPECT_EQ(TAG_ask_pointer_of_tag(dir_tag), nullptr);             // the direction constraint goes
  EXPECT_NE(TAG_ask_pointer_of_tag(point_thru->GetTag()), nullptr);  // the through point survives
  EXPECT_EQ(zjhost::journal().count("create_transform"), 1u);
  // 4242 is the `body_eid` set on the swept pad, so this ties the host call to that record.
  EXPECT_EQ(zjhost::journal().calls_of("es7077").at(0).args.at(0), "4242");
  EXPECT_EQ(zjhost::journal().count("convert_to_brep_feature"), 1u);
}

// Old faces of rectangular pockets and pads get the current face numbers.
TEST_F(Params, V9RectFaceIndexesAreRemapped) {
  Orv::FEATURE_RECORD* pocket = frec("RECT_POCKET", "RECT_POCKET_PARMS");
  // The corner radius separates the two set-ups: 0 for this pocket and 1 for the pad below. The
  // same old index can therefore map differently: face 2 stays 2 here but becomes 1 on the pad.
  setP(P(pocket, "parms"), "corner_rad", exp(0));
  std::vector<Object*> faces;
  for (int k = 1; k <= 6; ++k) faces.push_back(fref(pocket, k));
  setP(pocket, "face_reference_list", list(faces));
  Orv::FEATURE_RECORD* other = frec("BLOCK");
  Object* edge = eref(pocket, other, 4, 2);
  setP(pocket, "edge_reference_list", list({edge}));
  Orv::FEATURE_RECORD* pad = frec("RECT_PAD", "RECT_PAD_PARMS");
  setP(P(pad, "parms"), "corner_rad", exp(1));
  Orv::FEATURE_RECORD* instance = frec("RECT_PAD");
  // The reference names the pad as its owner but sits in the instance's face list, so it is
  // reached by way of the pad's instances. Its index 8 becomes 4.
  Object* inst_face = fref(pad, 8);
  setP(instance, "face_reference_list", list({inst_face}));
  setP(pad, "instance_set_list", list({instance}));
  zjhost::modeling::set_instances(pad->GetTag(), {instance->GetTag()});
  int tool = zjhost::kernel::add_body();
  // Labels live on kernel faces as well as on reference objects. This tool body face carries the
  // pad's label 2 and must be renumbered along with the references.
  int tool_face = zjhost::kernel::add_entity(tool, KI_CLASS_FACE);
  FREC_set_tool_body(pad, tool);
  zjhost::modeling::set_face_label(tool_face, pad->GetTag(), 2);

  cm_remap_v9_rect_face_indexes(cm);

  std::vector<int> got;
  for (Object* f : faces) got.push_back(OM_ask_int(f, A(f, "face_index")));
  // Only 4 and 6 change places; 1, 2, 3 and 5 keep their numbers.
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 6, 5, 4}));
  EXPECT_EQ(label(edge), (std::vector<int>{6, 2}));  // only the pocket's side
  EXPECT_EQ(OM_ask_int(inst_face, A(inst_face, "face_index")), 4);
  Orv::FEATURE_RECORD* owner = nullptr;
  int index = 0;
  FREF_ask_face_label_of_face(tool_face, &owner, &index);
  EXPECT_EQ(index, 1);
}

// Dead references are deleted if nothing uses them and cleared if something does. The second half
// runs the tool body step on a freshly built part.
TEST_F(Params, V104DeadReferencesAndToolBodies) {
  b.entity(70, 2).as("dead");
  build();
  Orv::FEATURE_RECORD* f = frec("BLOCK");
  Object* lost = fref(f, 1);
  // A kernel tag of -1 marks this reference as dead, and its own `usedby_fref_list` is left unset,
  // so it is the one to be deleted.
  OM_set_int(lost, A(lost, "krnx_tag"), -1);
  Object* kept = fref(f, 2);
  OM_set_int(kept, A(kept, "krnx_tag"), -1);
  setP(kept, "usedby_fref_list", list({lost}));
  Object* fine = fref(f, 3);
  OM_set_int(fine, A(fine, "krnx_tag"), 77);
  OM_set_tag(fine, A(fine, "zj_eid"), b.tag("dead"));
  setP(fine, "usedby_fref_list", list({kept}));
  const tag_t lost_tag = lost->GetTag();
  // The host's answer for the entity behind `fine`. With -1 the entity is logged for deletion,
  // although the reference itself carries the ordinary tag 77.
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", -1);
  // A record without a feature that nothing gives one is deleted.
  Orv::FEATURE_RECORD* orphan = frec("BLOCK");
  OM_set_int(orphan, A(orphan, "feature_tag"), -1);
  const tag_t orphan_tag = orphan->GetTag();
  // One whose face's body has features keeps them.
  Orv::FEATURE_RECORD* found = frec("BLOCK");
  OM_set_int(found, A(found, "feature_tag"), -1);
  int body = zjhost::kernel::add_body();
  Object* face = fref(found, 1);
  // A real face in a real kernel body, which gives the step a way from the record to the body's
  // features.
  OM_set_int(face, A(face, "krnx_tag"), zjhost::kernel::add_entity(body, KI_CLASS_FACE));
  setP(found, "face_reference_list", list({face}));
  // A single answer is queued, and `found` is the record expected to take it: its feature tag ends
  // as 555, while `orphan`, with no face to start from, is deleted.
  zjhost::answers().push_int("FREC_set_frec_feats_of_target", 555);

  cm_delete_dead_v104_references();

  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("dead")));
  EXPECT_EQ(TAG_ask_pointer_of_tag(lost_tag), nullptr);
  EXPECT_EQ(OM_ask_int(kept, A(kept, "krnx_tag")), 0);  // in use: kept, cleared
  EXPECT_EQ(OM_ask_tag(fine, A(fine, "zj_eid")), 0u);    // its entity is logged for deletion, it is in use
  EXPECT_EQ(OM_ask_int(fine, A(fine, "krnx_tag")), 0);
  EXPECT_EQ(TAG_ask_pointer_of_tag(orphan_tag), nullptr);
  EXPECT_EQ(OM_ask_int(found, A(found, "feature_tag")), 555);

  // BREP records of subtype-1 bodies hand the entity over and drop the tool body.
  b.entity(70, 1).as("brep");
  build();
  Orv::FEATURE_RECORD* brep = frec("BREP");
  OM_set_tag(brep, A(brep, "body_eid"), b.tag("brep"));
  FREC_set_tool_body(brep, 61);
  // The journal still holds calls from the step above; clearing it makes the counts below cover
  // this step alone.
  zjhost::journal().clear();
  cm_convert_v104_tool_bodies(cm);
  EXPECT_EQ(zjhost::journal().count("es7070"), 1u);
  EXPECT_EQ(zjhost::journal().count("delete_zj_body"), 1u);
  EXPECT_EQ(OM_ask_tag(brep, A(brep, "body_eid")), 0u);
}

// Each row gives a unit scale, a feature size and an old tolerance, and expects the tolerance
// brought within limits that follow from the size.
TEST_F(Params, V104HollowAndOffsetTolerances) {
  struct Case {
    const char* type;
    double scale, value, tolerance, expected;
  };
  // The lower limit is scale times the size's magnitude times 0.0001: 2 gives 0.0002, -2 gives the
  // same, and 2 at scale 25.4 gives 0.00508. So 0 and 1e-7 are raised. For the hollow, 1 is cut to
  // a tenth of the thickness, 0.2, while 0.01 lies between the limits and stays.
  const Case cases[] = {
      {"HOLLOW", 1, 2, 0, 0.0002},  {"HOLLOW", 1, 2, 1, 0.2},      {"HOLLOW", 1, 2, 0.01, 0.01},
      {"OFFSET", 1, -2, 0, 0.0002}, {"OFFSET", 25.4, 2, 0, 0.00508}, {"OFFSET", 1, 2, 1e-7, 0.0002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.tolerance));
    // The scale sits in a shared block that keeps its value between rows, so each row must set it.
    zjhost::block("pxsfac")->set_real(0, c.scale);
    const bool hollow = std::string(c.type) == "HOLLOW";
    Orv::FEATURE_RECORD* f = frec(c.type, hollow ? "HOLLOW_PARMS" : "OFFSET_PARMS");
    Object* parms = P(f, "parms");
    setP(parms, hollow ? "thickness" : "value", exp(c.value));
    OM_set_real(parms, A(parms, "tolerance"), c.tolerance);
    cm_convert_v104_hollow_offset(cm);
    EXPECT_NEAR(OM_ask_real(parms, A(parms, "tolerance")), c.expected, 1e-12);
    // The step works on the whole modeling part. Without the removal, later rows would convert
    // this record again, possibly under another scale.
    cm->RemoveFeatureRecord(f);
  }
}

// Sleeping faces and edges go into the first body of their feature's body references.
TEST_F(Params, SleepyElementsJoinTheirFeaturesBody) {
  // `sleeping()` applies to the entity declared just before it, so the two bodies stay awake.
  b.entity(70, 0).as("body1").entity(70, 0).as("body2").entity(70, 2).as("face").sleeping()
      .entity(70, 2).as("home").sleeping().entity(70, 3).as("edge").sleeping().entity(8).as("curve").sleeping()
      .entity(70, 3).as("lone").sleeping();
  build();
  Orv::FEATURE_RECORD* f = frec("BLOCK");
  Orv::FEATURE_RECORD* g = frec("CYLINDER");
  for (auto* r : {f, g}) zjhost::modeling::set_frec_flag(r->GetTag(), "feat", true);
  // The order matters: `body1` comes first and receives elements that have no parent in the set.
  // `body2` is shared with `g`, so an element already in it can be recognized and left there.
  zjhost::modeling::set_top_brefs(f->GetTag(), {b.tag("body1"), b.tag("body2")});
  zjhost::modeling::set_top_brefs(g->GetTag(), {b.tag("body2")});
  zjhost::modeling::set_parent_body(b.tag("home"), b.tag("body2"));
  zjhost::modeling::set_parent_body(b.tag("edge"), b.tag("body2"));
  ASSO_set_zj_eid_of_fref(fref(f, 1), b.tag("face"));
  ASSO_set_zj_eid_of_fref(fref(f, 2), b.tag("home"));
  // Not a face or edge but an entity of another type, included to reach the log message about a
  // bad eid checked at the end.
  ASSO_set_zj_eid_of_fref(fref(f, 3), b.tag("curve"));
  Object* e = eref(f, g, 1, 1);
  OM_set_tag(e, A(e, "zj_eid"), b.tag("edge"));
  // An edge reference whose second record is null: the lookup reports it, finds
  // nothing there, and the edge goes to its first record's body.
  Object* lone = eref(f, nullptr, 2, 0);
  OM_set_tag(lone, A(lone, "zj_eid"), b.tag("lone"));

  // A feature owning features without a body reference stops the step before any change.
  Orv::FEATURE_RECORD* bare = frec("BLOCK");
  zjhost::modeling::set_frec_flag(bare->GetTag(), "feat", true);
  CM_add_sleepy_elements_to_sets(cm);
  // The face would be the first candidate to gain a parent, so 0 shows that the early stop left it
  // alone.
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("face")), 0u);
  // Takes away the record that stopped the step, so the second call can go through.
  cm->RemoveFeatureRecord(bare);

  zjhost::set_strict(false);  // as varnel-convert runs: the assertion report is recorded
  CM_add_sleepy_elements_to_sets(cm);
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("face")), b.tag("body1"));  // the first member
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("home")), b.tag("body2"));  // already in the set
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("edge")), b.tag("body2"));  // found in the second record's set
  EXPECT_EQ(ES_solid_ask_parent_body(b.tag("lone")), b.tag("body1"));
  // Exactly one report is expected, from the edge reference with the null second record; the other
  // elements must not add any.
  ASSERT_EQ(zjhost::assertions().size(), 1u);
  EXPECT_EQ(zjhost::assertions()[0].text, "NULL frec encountered while asking for top body");
  EXPECT_NE(zjhost::system_log().find("got bad eid " + std::to_string(b.tag("curve")) + " from fref"),
            std::string::npos);
}

// The snapshot chain is cleaned first and then decides which sleeping curves are still needed.
// Curves are kept if a snapshot names them, if they are awake or if they have links.
TEST_F(Params, CurveSnapshotsAndSleepingCurves) {
  b.entity(3).as("used").sleeping().entity(3).as("free").sleeping().entity(5).as("awake").entity(9).as("linked")
      .sleeping();
  build();
  Object* edge = make("EDGE_REFERENCE");
  Object* stale = make("EREF_curve_snapshot");
  Object* current = make("EREF_curve_snapshot");
  Object* unset = make("EREF_curve_snapshot");
  Orv::FEATURE_RECORD* f = frec("BLOCK");
  // A transform is not a feature record, so this snapshot refers to no valid feature. It heads the
  // chain, which makes the step move the edge's pointer on to the next one.
  setP(stale, "referencing_feature", make("TRANSFORM"));
  setP(current, "referencing_feature", f);
  OM_set_tag(current, A(current, "curve"), b.tag("used"));
  setP(unset, "referencing_feature", f);
  // Marked up to date but without a curve, a combination the step must correct by clearing the
  // mark.
  OM_set_logical(unset, A(unset, "up_to_date"), true);
  setP(edge, "snapshot", stale);
  setP(stale, "next_snapshot", current);
  setP(current, "next_snapshot", unset);
  const tag_t stale_tag = stale->GetTag();
  // Queued answers are handed out in call order. The link count 0 is meant for `free` and 2 for
  // `linked`, so a change in the order in which the step visits curves would alter which one
  // survives.
  for (int i = 0; i < 3; ++i) zjhost::answers().push_int("rm504", 0);
  zjhost::answers().push_int("es_dcurve_ask_num_links", 0);
  zjhost::answers().push_int("es_dcurve_ask_num_links", 2);

  unsigned p = part;
  cm_convert_curve_snapshots(&p);

  EXPECT_EQ(TAG_ask_pointer_of_tag(stale_tag), nullptr);
  EXPECT_EQ(P(edge, "snapshot"), current);
  EXPECT_FALSE(OM_ask_logical(unset, A(unset, "up_to_date")));
  EXPECT_TRUE(RM_is_entity(b.tag("used")));   // a snapshot's curve
  EXPECT_FALSE(RM_is_entity(b.tag("free")));  // sleeping and unreferenced
  EXPECT_TRUE(RM_is_entity(b.tag("awake")));
  EXPECT_TRUE(RM_is_entity(b.tag("linked")));  // dcurve links

  // A deletion that throws leaves the part's mark as it was and passes the error on.
  b.entity(6).as("doomed").sleeping();
  build();
  zjhost::answers().push_int("rm504", 0);
  // Makes the deletion itself throw, after the sleeping curve has been found to be unreferenced.
  zjhost::faults().raise("UPDATE_delete_objects_immediately", 640010);
  p = part;
  EXPECT_THROW(cm_convert_curve_snapshots(&p), Orv::Error::Exception);
  EXPECT_FALSE(PART_set_transient_mod(part));  // was not left set
}

// A feature's transform takes in that of its hierarchy, after which the hierarchies and the
// pointers to them go. Shifts of (1, 0, 0) and (0, 0, 5) combine to (1, 0, 5).
TEST_F(Params, HierarchiesFoldIntoTransforms) {
  Object* bref = make("BODY_REFERENCE");
  Object* top = make("HIERARCHY");
  Object* shift = make("TRANSFORM");
  Object* m = make("CM_matrix");
  zjhost::set_object_attribute(m->GetTag(), A(m, "elements").id, translation(0, 0, 5));
  setP(shift, "matrix", m);
  setP(top, "transform", shift);
  // The body reference points at the same hierarchy as the `moved` feature, so it must be cleared
  // too or it would be left pointing at a deleted object.
  BREF_set_hobj_of_bref(bref, top);
  // A hierarchy without a transform: it adds nothing, so the feature's identity transform remains
  // the identity and can be dropped.
  Object* flat = make("HIERARCHY");
  Orv::FEATURE_RECORD* moved = frec("BLOCK", "BLOCK_PARMS");
  setP(moved, "hierarchy", top);
  transform(moved, translation(1, 0, 0));
  Orv::FEATURE_RECORD* same = frec("SWEEP", "SWEEP_PARMS");
  setP(same, "hierarchy", flat);
  transform(same, translation(0, 0, 0));
  const tag_t top_tag = top->GetTag();

  cm_flatten_hierarchies(cm);

  EXPECT_EQ(elements(moved), translation(1, 0, 5));
  EXPECT_EQ(P(same, "transform"), nullptr);  // the identity: its transform goes
  EXPECT_EQ(OM_ask_int(P(same, "parms"), A(P(same, "parms"), "sense")), 0x40000);
  EXPECT_EQ(P(moved, "hierarchy"), nullptr);
  EXPECT_EQ(BREF_ask_hobj_of_bref(bref), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(top_tag), nullptr);

  // A transform the host cannot delete is a serious modeling error.
  BREF_set_hobj_of_bref(bref, make("HIERARCHY"));
  Orv::FEATURE_RECORD* meta = frec("META");
  zjhost::modeling::set_frec_flag(meta->GetTag(), "meta", true);
  transform(meta, translation(1, 1, 1));
  zjhost::answers().push_int("delete_transform", 93);
  try {
    cm_flatten_hierarchies(cm);
    // Reached only if the call returns normally; without it the test would pass when nothing is
    // thrown.
    ADD_FAILURE() << "no error";
  } catch (const Orv::Error::Exception& e) {
    EXPECT_EQ(e.askCode(), 93);
    EXPECT_EQ(e.askText(), "Serious modeling error");
  }
}

// The record is turned into type SS with its own copy of the given parameters, while the old
// parameters and the transform are removed. The caller keeps its object, which is why the second
// call can pass `ss` again.
TEST_F(Params, ThroughSurfaceRecord) {
  Orv::FEATURE_RECORD* f = frec("BLOCK", "BLOCK_PARMS");
  transform(f, translation(1, 1, 1));
  Object* ss = make("SS_PARMS");
  OM_set_real(ss, A(ss, "tolerance"), 7);
  const tag_t old = P(f, "parms")->GetTag();
  int error = -1;
  cm_make_ss_frec(f, ss, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(varnel::cm::type_name(f), "SS");
  ASSERT_NE(P(f, "parms"), nullptr);
  EXPECT_NE(P(f, "parms"), ss);
  // The attribute id is looked up on `ss` but used on the copy, which works because both are of
  // the same class.
  EXPECT_EQ(OM_ask_real(P(f, "parms"), A(ss, "tolerance")), 7);
  EXPECT_EQ(TAG_ask_pointer_of_tag(old), nullptr);
  EXPECT_EQ(P(f, "transform"), nullptr);
  zjhost::answers().push_int("delete_parm_constraint", 8);
  cm_make_ss_frec(f, ss, &error);
  EXPECT_EQ(error, 8);
}

// Both entry points fill a temporary parameter object, hand it to the host and leave a copy on the
// created record. The journal gives the arguments as text, strings in quotes.
TEST_F(Params, SheetSurfaceFeaturesFromMeshAndOffset) {
  Orv::FEATURE_RECORD* f = frec("BLOCK", "BLOCK_PARMS");
  // Chooses the record the host will report as the one just created, so the test can inspect it
  // afterwards.
  zjhost::modeling::set_created_frec(f);
  const int body = 41, n_u = 2, n_v = 1, kind = 3;
  const tag_t u_curves[2] = {7, 8}, v_curves[1] = {9};
  const double values[3] = {0.5, 0.0, 1e-5};
  int status = -1;
  es_mesh_face_from_curves(&body, &n_u, u_curves, &n_v, v_curves, &kind, values, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(varnel::cm::type_name(f), "SS");
  ASSERT_EQ(zjhost::journal().count("set_ssmesh_data"), 1u);
  const auto mesh = zjhost::journal().calls_of("set_ssmesh_data")[0].args;
  EXPECT_EQ(mesh.at(1), "41");
  EXPECT_EQ(mesh.at(2), "\"7 8\"");
  EXPECT_EQ(mesh.at(3), "\"9\"");
  EXPECT_EQ(mesh.at(4), "3");
  // The record holds a copy; the filled object itself is gone.
  const tag_t filled = static_cast<tag_t>(std::stoul(mesh.at(0)));
  EXPECT_EQ(TAG_ask_pointer_of_tag(filled), nullptr);
  ASSERT_NE(P(f, "parms"), nullptr);
  EXPECT_NE(P(f, "parms")->GetTag(), filled);

  const tag_t face = 77;
  const double offset[2] = {2.5, 0.001};
  es_offset_face_from_primary(&body, &face, offset, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(zjhost::journal().count("set_ssoffset_data"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("set_ssoffset_data")[0].args.at(2), "77");

  // A failing registration ends the call; a failing constant deletes the object.
  zjhost::journal().clear();
  zjhost::answers().push_int("ui_add_cmod_data", 12);
  es_offset_face_from_primary(&body, &face, offset, &status);
  EXPECT_EQ(status, 12);
  EXPECT_EQ(zjhost::journal().count("set_ssoffset_data"), 0u);
  // The second constant fails with a returned status rather than an exception. By then the
  // parameter object exists and is partly filled, so the call has to delete it before returning 6.
  zjhost::faults().status("EXP_create_const", 6, 2);
  es_mesh_face_from_curves(&body, &n_u, u_curves, &n_v, v_curves, &kind, values, &status);
  zjhost::faults().clear();
  EXPECT_EQ(status, 6);
  EXPECT_EQ(zjhost::journal().count("set_ssmesh_data"), 0u);
  // Searches the whole host for parameter objects of this class. The one on the record is
  // legitimate; any other was left by one of the failed calls.
  for (tag_t t : zjhost::all_object_tags()) {
    Object* o = zjhost::object_of_tag(t);
    if (o != nullptr && zjhost::class_name(o->GetClassId()) == "Orv::SS_PARMS") {
      EXPECT_TRUE(o == P(f, "parms")) << "SS_PARMS object " << t << " left behind";
    }
  }
}

// A host error while an offset face's constants are made passes out and leaves no
// value's text behind.
TEST_F(Params, HostErrorMakingAConstantLeavesNoText) {
  // Names a host service and which of its calls is to throw.
  struct Row {
    const char* service;
    int nth;
  };
  // The rows fail at successive points: before a constant is made, at the first constant and at
  // the second, when the first one has already been completed.
  for (const Row& row : {Row{"ESS_ask_part_of_part", 1}, Row{"EXP_create_const", 1}, Row{"EXP_create_const", 2}}) {
    SCOPED_TRACE(std::string(row.service) + " call " + std::to_string(row.nth));
    zjhost::modeling::set_created_frec(frec("BLOCK", "BLOCK_PARMS"));
    const int body = 41;
    const tag_t face = 77;
    const double offset[2] = {2.5, 0.001};
    int status = -1;
    // Counted after the record is created, so the record's own memory does not enter the
    // comparison.
    const std::size_t before = zjhost::live_blocks();
    zjhost::faults().raise(row.service, 4711, row.nth);
    EXPECT_EQ(zjhost::testing::error_code([&] { es_offset_face_from_primary(&body, &face, offset, &status); }), 4711);
    zjhost::faults().clear();
    EXPECT_EQ(zjhost::live_blocks(), before);
    EXPECT_EQ(zjhost::journal().count("set_ssoffset_data"), 0u);
  }
}

// A host error while a chamfer's zero angle is made passes out and leaves no text behind.
TEST_F(Params, HostErrorMakingAChamferAngleLeavesNoText) {
  frec("CHAMFER", "CHAMFER_PARMS");
  // Taken after the chamfer exists, so a difference afterwards can come only from the failed step,
  // chiefly the angle's formatted text.
  const std::size_t before = zjhost::live_blocks();
  zjhost::faults().raise("EXP_create_const", 4712, 1);
  int error = 0;
  EXPECT_EQ(zjhost::testing::error_code([&] { cm_convert_v9_tool_bodies(&error); }), 4712);
  zjhost::faults().clear();
  EXPECT_EQ(zjhost::live_blocks(), before);
}

}  // namespace
