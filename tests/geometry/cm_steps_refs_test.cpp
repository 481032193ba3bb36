// The modeling version steps on references, delete stubs, V9 rectangular features,
// grooves and cones, sweep tapers and feature-record bookkeeping, and the rubber-face,
// blend and body-topology services, on small concept models built here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/cm_part_convert.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/ui.h"

using Orv::OM::Object;

namespace {

// The id is looked up under the object's runtime class name, so one member name such as
// "parms_list" works on different classes. P and setP both go through here, as do the direct
// OM_ask and OM_set calls of the tests.
Orv::OM::AttributeId A(const Object* o, const char* member) {
  return zjhost::attribute_id(zjhost::class_name(o->GetClassId()).c_str(), member, true);
}
// The cast is unchecked, so the member must be a pointer attribute whose target is an Object. A
// cleared attribute comes back as null, which the tests use to see that a step dropped a list.
Object* P(const Object* o, const char* member) { return static_cast<Object*>(OM_ask_pointer(o, A(o, member))); }
void setP(Object* o, const char* member, void* v) { OM_set_pointer(o, A(o, member), v); }

// SetUp gives each test a version 9 part, and the helpers create their objects through cm. Tests
// that need another version build a second part and point cm at it before using the helpers.
struct Steps : ::testing::Test {
  // Only exp reads this. A test that moves cm to a second part leaves it on the first, so
  // expressions made there would land in the wrong part.
  tag_t part = 0;
  Orv::CM_part* cm = nullptr;
  void SetUp() override {
    zjhost::testing::PartBuilder b;
    b.workPart().version(9);
    part = b.build();
    // Several steps, such as cm_convert_v9_rect_origins and cm_remove_subtype1_tags, take no part
    // argument, so the current part has to be set before they run.
    CM__set_current_part_ptr(CM_ask_cm_part(part));
    cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(part));
  }
  // Without parms_class the record's "parms" stays unset, which is enough for steps that look only
  // at the type, the transform or the instance sets.
  Orv::FEATURE_RECORD* frec(const char* type, const char* parms_class = nullptr) {
    Orv::FEATURE_RECORD* f = FREC_create_frec(cm);
    OM_set_string(f, A(f, "type"), type);
    if (parms_class != nullptr) setP(f, "parms", CM_create_object(cm, parms_class));
    return f;
  }
  Object* make(const char* cls) { return CM_create_object(cm, cls); }
  // The constant is created from text, so the value passes through the formatter first. The text
  // belongs to the caller and is released with SM_free once the expression exists.
  Object* exp(double v) {
    Object* e = nullptr;
    char* text = EXP_format_value(v);
    EXP_create_const(part, text, &e);
    SM_free(text);
    return e;
  }
  std::vector<Object*> exps(std::vector<double> values) {
    std::vector<Object*> out;
    for (double v : values) out.push_back(exp(v));
    return out;
  }
  // The list object comes into being with the first node, so an empty vector gives null and not an
  // empty list. Tests that need a list without nodes build one with a node and then clear it.
  Orv::CM_LIST* list(std::vector<Object*> objects) {
    Orv::CM_LIST* l = nullptr;
    for (Object* o : objects) CM_add_node_to_tail(&l, o);
    return l;
  }
  // The index is stored as given. Under a record with face_index_is_tag set, callers pass a tag
  // here instead of a face number.
  Object* fref(Orv::FEATURE_RECORD* owner, int index) {
    Object* r = make("FACE_REFERENCE");
    setP(r, "feature_record", owner);
    OM_set_int(r, A(r, "face_index"), index);
    return r;
  }
  // A null slot is reported as -999, so an array with a hole fails the comparison with a readable
  // number instead of asking a null expression for its value.
  static std::vector<double> values(Object* o, const char* member) {
    std::vector<double> out;
    for (Object* e : varnel::cm::array_objects(o, member)) out.push_back(e == nullptr ? -999 : EXP_ask_value(e));
    return out;
  }
  // The rotation part is the identity, so only points are affected by this transform and
  // directions keep their values. Tests use that difference to tell whether a step treats a vector
  // as a point or as a direction.
  void translate(Orv::FEATURE_RECORD* f, double x, double y, double z) {
    Object* t = make("TRANSFORM");
    Object* m = make("CM_matrix");
    // The sixteen elements run row by row with the translation in the last column, at positions 3,
    // 7 and 11.
    std::vector<double> e = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    zjhost::set_object_attribute(m->GetTag(), A(m, "elements").id, e);
    setP(t, "matrix", m);
    setP(f, "transform", t);
  }
};

::testing::AssertionResult Near(const std::vector<double>& got, const std::vector<double>& expected) {
  // Sizes are compared first so that the loop never indexes past the shorter vector. The tolerance
  // is absolute: at 1e-9 it still separates the -0.5e-7 expected in the rectangle test from 0, and
  // a NaN counts as a difference.
  bool same = got.size() == expected.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = std::abs(got[i] - expected[i]) <= 1e-9;
  if (same) return ::testing::AssertionSuccess();
  auto text = [](const std::vector<double>& v) {
    std::string s;
    for (double d : v) s += std::to_string(d) + " ";
    return s;
  };
  return ::testing::AssertionFailure() << "got " << text(got) << "expected " << text(expected);
}

// A list collapses to its first node: {a, b} leaves face_ref at a, and b is no longer reached from
// the constraint. The list attributes are emptied in either case.
TEST_F(Steps, ParmConstraintListsBecomeSingleReferences) {
  Object* a = make("FACE_REFERENCE");
  Object* b = make("FACE_REFERENCE");
  Object* e = make("EDGE_REFERENCE");
  Object* full = make("PARM_CONSTRAINT");
  setP(full, "face_reference_list", list({a, b}));
  setP(full, "edge_reference_list", list({e}));
  Object* empty = make("PARM_CONSTRAINT");
  Orv::CM_LIST* none = list({a});
  // Clearing the nodes keeps the list object itself alive, so the test can check both the missing
  // reference and the deletion of the list.
  none->nodes.clear();
  setP(empty, "face_reference_list", none);
  // The tag is read before the step runs, because the pointer may not be used once the list has
  // been deleted.
  const tag_t none_tag = none->GetTag();

  cm_convert_parm_constraint_refs(cm);

  EXPECT_EQ(P(full, "face_ref"), a);
  EXPECT_EQ(P(full, "edge_ref"), e);
  EXPECT_EQ(P(full, "face_reference_list"), nullptr);
  EXPECT_EQ(P(full, "edge_reference_list"), nullptr);
  EXPECT_EQ(P(empty, "face_ref"), nullptr);  // an empty list gives no reference
  EXPECT_EQ(P(empty, "face_reference_list"), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(none_tag), nullptr);  // the list is deleted
  EXPECT_NE(TAG_ask_pointer_of_tag(a->GetTag()), nullptr);     // its nodes' objects stay
}

// Rectangular pads and pockets get their origin at the corner: negative sizes flip
// the axis they belong to; the point moves by half the sizes along the axes.
TEST_F(Steps, RectOriginsMoveToTheCorner) {
  // size holds the three lengths before the step, sizes_after the same three afterwards, and
  // point_after the moved origin, which starts at (0, 0, 0) in each case.
  struct Case {
    const char* type;
    double scale;
    std::vector<double> size, sizes_after, point_after;
  };
  // First case: the x length -20 turns into 20 and its axis flips to -x, so the point moves 20/2
  // along -x and 10/2 along y, to (-10, 5, 0). The third length does not move the point.
  const Case cases[] = {
      {"RECT_PAD", 1, {-20, 10, 5}, {20, 10, 5}, {-10, 5, 0}},
      {"RECT_PAD", 1, {-1e-7, 10, 5}, {-1e-7, 10, 5}, {-0.5e-7, 5, 0}},  // exactly -1e-7: not flipped
      {"RECT_POCKET", 1, {-20, -10, 5}, {20, 10, 5}, {-10, -5, 0}},
      {"RECT_POCKET", 1, {8, 6, 5}, {8, 6, 5}, {4, 3, 0}},
      {"RECT_PAD", 2, {-20, 10, 5}, {40, 20, 10}, {-20, 10, 0}},  // lengths in kernel units at scale 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.size[0]) + " scale " + std::to_string(c.scale));
    // At scale 2 the lengths -20, 10, 5 come back as 40, 20, 10, and the half steps are taken from
    // those scaled lengths, giving (-20, 10, 0).
    zjhost::block("pxsfac")->set_real(8, c.scale);
    Orv::FEATURE_RECORD* f = frec(c.type, std::string(c.type) == "RECT_PAD" ? "RECT_PAD_PARMS" : "RECT_POCKET_PARMS");
    Object* parms = P(f, "parms");
    // Pads keep their lengths under "size" and pockets under "length"; the other arrays have the
    // same names in both classes.
    const char* size_name = std::string(c.type) == "RECT_PAD" ? "size" : "length";
    // The direction has length 2 on purpose. Used without normalizing, it would move the point by
    // 20 instead of 10 in the first case. The stored array must still read (2, 0, 0) afterwards,
    // even when the axis was flipped.
    varnel::cm::set_array_objects(parms, "x_dir", exps({2, 0, 0}));
    varnel::cm::set_array_objects(parms, "point", exps({0, 0, 0}));
    varnel::cm::set_array_objects(parms, size_name, exps(c.size));
    varnel::cm::set_array_objects(parms, "direction", exps({0, 0, 1}));
    // Starting from -1 shows that the step itself writes the 0.
    int error = -1;
    cm_convert_v9_rect_origins(&error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Near(values(parms, size_name), c.sizes_after));
    EXPECT_TRUE(Near(values(parms, "point"), c.point_after));
    EXPECT_TRUE(Near(values(parms, "x_dir"), std::vector<double>{2, 0, 0}));
    // The step takes no feature argument, so a record left behind would be converted again on the
    // next pass.
    cm->RemoveFeatureRecord(f);
  }
  // A length the host cannot give ends the step with its error.
  Orv::FEATURE_RECORD* f = frec("RECT_PAD", "RECT_PAD_PARMS");
  Object* parms = P(f, "parms");
  // One filling serves all four arrays, because only the returned status is checked here.
  for (const char* name : {"x_dir", "point", "size", "direction"}) varnel::cm::set_array_objects(parms, name, exps({1, 0, 0}));
  // The fault has to be set before the call. With error starting at 0, the 77 can only have come
  // from the failed length query.
  zjhost::faults().status("get_length_value", 77);
  int error = 0;
  cm_convert_v9_rect_origins(&error);
  EXPECT_EQ(error, 77);
}

// The step gets from a groove to its face through a TRIM_LENGTH constraint among the record's
// expressions, then that constraint's face_ref. The axis is replaced by the direction stored with
// the face, (0, 1, 0) for the first groove.
TEST_F(Steps, GrooveAxesAndConesOfV9) {
  Orv::FEATURE_RECORD* groove = frec("RECT_GROOVE", "RECT_GROOVE_PARMS");
  translate(groove, 5, 5, 5);
  varnel::cm::set_array_objects(P(groove, "parms"), "axis", exps({0, 0, 0}));
  Object* face = make("FACE_REFERENCE");
  Object* trim = make("PARM_CONSTRAINT");
  OM_set_string(trim, A(trim, "type"), "TRIM_LENGTH");
  setP(trim, "face_ref", face);
  // The constraint is not stored in the groove's parameters; it is reachable only as one of the
  // record's expressions, so without this call the step would find no face.
  zjhost::modeling::set_frec_expressions(groove->GetTag(), {trim->GetTag()});
  zjhost::modeling::set_face_ref_data(face->GetTag(), 4002, 0, 1, 0);
  // A planar groove face changes nothing.
  Orv::FEATURE_RECORD* flat = frec("U_GROOVE", "U_GROOVE_PARMS");
  // The starting axis (7, 7, 7) differs from the face's direction (1, 0, 0), so any write to it
  // would show.
  varnel::cm::set_array_objects(P(flat, "parms"), "axis", exps({7, 7, 7}));
  Object* flat_face = make("FACE_REFERENCE");
  Object* flat_trim = make("PARM_CONSTRAINT");
  OM_set_string(flat_trim, A(flat_trim, "type"), "TRIM_LENGTH");
  setP(flat_trim, "face_ref", flat_face);
  zjhost::modeling::set_frec_expressions(flat->GetTag(), {flat_trim->GetTag()});
  zjhost::modeling::set_face_ref_data(flat_face->GetTag(), 4001, 1, 0, 0);

  int error = -1;
  cm_convert_v9_groove_axes(&error);
  EXPECT_EQ(error, 0);
  // The axis is a direction: the transform's translation does not move it.
  EXPECT_TRUE(Near(values(P(groove, "parms"), "axis"), std::vector<double>{0, 1, 0}));
  EXPECT_TRUE(Near(values(P(flat, "parms"), "axis"), std::vector<double>{7, 7, 7}));
  // Two grooves but one transform: the flat one is passed over before create_transform is reached.
  EXPECT_EQ(zjhost::journal().count("create_transform"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("create_transform")[0].args.at(1), "6");
  // The global feature record must be null again after a successful run as well as after the
  // failing one below.
  EXPECT_EQ(FREC_ask_global_feature_record(), nullptr);

  // A failing transform ends the step with its error, the global record reset.
  zjhost::answers().push_int("create_transform", 12);
  // The first groove is still in the part and still qualifies, so the second run reaches
  // create_transform again and takes the queued 12.
  cm_convert_v9_groove_axes(&error);
  EXPECT_EQ(error, 12);
  EXPECT_EQ(FREC_ask_global_feature_record(), nullptr);

  // Cones: one with an instance set becomes a B-rep feature; one without stays and
  // the walk goes on to the next.
  Orv::FEATURE_RECORD* plain = frec("CONE");
  Orv::FEATURE_RECORD* instanced = frec("CONE");
  setP(instanced, "instance_set_list", list({make("FACE_REFERENCE")}));
  // Clearing the journal limits the counts below to the cone step.
  zjhost::journal().clear();
  cm_convert_v9_cones(&error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(zjhost::journal().count("convert_to_brep_feature"), 1u);
  EXPECT_EQ(zjhost::journal().calls_of("convert_to_brep_feature")[0].args.at(0), std::to_string(instanced->GetTag()));
  (void)plain;
  zjhost::answers().push_int("convert_to_brep_feature", 5);
  // The instanced cone is still picked up on a second run, so the queued 5 reaches the conversion
  // call and comes back as the step's error.
  cm_convert_v9_cones(&error);
  EXPECT_EQ(error, 5);
}

// A taper whose faces all belong to one sweep gets its point and direction in the
// sweep's own frame, as new constants; any other taper is left as it is.
TEST_F(Steps, SweepTapersTakeTheSweepsFrame) {
  Orv::FEATURE_RECORD* sweep = frec("SWEEP");
  Orv::FEATURE_RECORD* other_sweep = frec("SWEEP");
  Orv::FEATURE_RECORD* block = frec("BLOCK");
  // Only this sweep gets a transform, with offsets 1, 2 and 3 that differ so that mixed-up axes
  // would show in the result.
  translate(sweep, 1, 2, 3);
  struct Case {
    std::vector<Object*> faces;
    bool converted;
  };
  // The rows cover one shared sweep, two different sweeps, a sweep mixed with a block, and no
  // faces at all. The last must not count as "all faces in one sweep".
  const Case cases[] = {
      {{fref(sweep, 1), fref(sweep, 2)}, true},
      {{fref(sweep, 1), fref(other_sweep, 2)}, false},
      {{fref(sweep, 1), fref(block, 2)}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    Orv::FEATURE_RECORD* taper = frec("TAPER", "TAPER_PARMS");
    Object* parms = P(taper, "parms");
    Orv::CM_LIST* faces = list(c.faces);
    // list returns null for no objects, while this case needs a list that exists but has no nodes.
    if (faces == nullptr) {
      faces = list({make("FACE_REFERENCE")});
      faces->nodes.clear();
    }
    setP(parms, "parms_list", faces);
    std::vector<Object*> point = exps({10, 10, 10}), direction = exps({0, 0, 1});
    // Taken before the step, since the old expression may be gone afterwards and its pointer
    // unusable.
    const tag_t old_point = point[0]->GetTag();
    varnel::cm::set_array_objects(parms, "reference_point", point);
    varnel::cm::set_array_objects(parms, "direction", direction);
    cm_convert_v104_sweep_tapers(cm);
    if (c.converted) {
      // Going into the sweep's frame applies the inverse of its transform: (10, 10, 10) minus (1,
      // 2, 3) gives (9, 8, 7). The direction has no translation part and keeps its value.
      EXPECT_TRUE(Near(values(parms, "reference_point"), std::vector<double>{9, 8, 7}));
      EXPECT_TRUE(Near(values(parms, "direction"), std::vector<double>{0, 0, 1}));
      EXPECT_EQ(TAG_ask_pointer_of_tag(old_point), nullptr);  // the old ones are deleted
    } else {
      // This compares the expression objects and not their values, so replacing them with equal
      // new constants would also fail.
      EXPECT_EQ(varnel::cm::array_objects(parms, "reference_point"), point);
      EXPECT_EQ(varnel::cm::array_objects(parms, "direction"), direction);
    }
    cm->RemoveFeatureRecord(taper);
  }
}

TEST_F(Steps, DeleteStubFacesWithoutBodyLoseTheirEntity) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(40).entity(70, 2).as("loose").entity(70, 2).as("held");
  b.build();
  CM__set_current_part_ptr(CM_ask_cm_part(CONTEXT_ask_work_part()));
  // From here on the helpers create objects in the new version 40 part instead of the one SetUp
  // built.
  cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(CONTEXT_ask_work_part()));
  Orv::FEATURE_RECORD* stub = frec("DELETE_STUB", "BLOCK_PARMS");
  Object* loose = make("FACE_REFERENCE");
  Object* held = make("FACE_REFERENCE");
  ASSO_set_zj_eid_of_fref(loose, b.tag("loose"));
  ASSO_set_zj_eid_of_fref(held, b.tag("held"));
  // The parent body is the only difference between the two faces. It makes the step keep the
  // entity of held, while loose loses its entity and has it logged for deletion.
  zjhost::modeling::set_parent_body(b.tag("held"), 4711);
  // Listing loose twice makes the step meet a reference whose entity it has already cleared.
  setP(stub, "face_reference_list", list({loose, held, loose}));
  // The stub is registered with the concept model; both steps below receive only cm and find the
  // record through it.
  zjhost::modeling::set_delete_stub(cm->GetTag(), stub->GetTag());

  cm_update_delete_stub_parms(cm);
  cm_clear_delete_stub_faces(cm);

  EXPECT_EQ(zjhost::journal().count("FEATURE_PARMS_update"), 1u);
  EXPECT_EQ(FREF_ask_zj_eid_of_fref(loose), 0u);
  EXPECT_EQ(FREF_ask_zj_eid_of_fref(held), b.tag("held"));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("loose")));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b.tag("held")));
}

// Unreferenced solids, subtype-1 tags, parent and child lists, old profiles, the
// dimension list and the usedby lists of face labels.
TEST_F(Steps, BookkeepingSteps) {
  zjhost::testing::PartBuilder b;
  b.workPart().version(20).entity(70, 2).as("face").entity(70, 3).as("edge").entity(70, 2).as("owned")
      .entity(70, 1).as("sub1").entity(70, 0).as("body");
  b.build();
  tag_t cm_tag = CM_ask_cm_part(CONTEXT_ask_work_part());
  CM__set_current_part_ptr(cm_tag);
  cm = CM__ask_part_ptr_of_tag(cm_tag);
  Object* f1 = make("FACE_REFERENCE");
  Object* e1 = make("EDGE_REFERENCE");
  Object* f2 = make("FACE_REFERENCE");
  OM_set_tag(f1, A(f1, "zj_eid"), b.tag("face"));
  OM_set_tag(e1, A(e1, "zj_eid"), b.tag("edge"));
  OM_set_tag(f2, A(f2, "zj_eid"), b.tag("owned"));
  // With a parent body, f2 keeps its entity; f1 and e1 have none, so theirs are reset to 0.
  zjhost::modeling::set_parent_body(b.tag("owned"), b.tag("body"));
  cm_note_unreferenced_solids(cm);
  EXPECT_EQ(OM_ask_tag(f1, A(f1, "zj_eid")), 0u);
  EXPECT_EQ(OM_ask_tag(e1, A(e1, "zj_eid")), 0u);
  EXPECT_EQ(OM_ask_tag(f2, A(f2, "zj_eid")), b.tag("owned"));
  EXPECT_NE(zjhost::system_log().find("note: removing unreferenced solid " + std::to_string(b.tag("face")) + "\n"),
            std::string::npos);

  // Both entities get a pair, so the check can show that only the pair of the subtype 1 entity
  // goes and that the other, with 32, survives.
  zjhost::modeling::add_tag_pair(cm_tag, b.tag("sub1"), 31);
  zjhost::modeling::add_tag_pair(cm_tag, b.tag("body"), 32);
  cm_remove_subtype1_tags();
  ASSERT_EQ(Orv::CM_part_tag_pairs(cm).size(), 1u);
  EXPECT_EQ(Orv::CM_part_tag_pairs(cm)[0].ki_tag, 32);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("sub1")));

  Orv::FEATURE_RECORD* f = frec("EXTRUDED", "BLOCK_PARMS");
  setP(f, "parent_list", list({f1}));
  setP(f, "child_list", list({f2}));
  cm_drop_parent_child_lists();
  EXPECT_EQ(P(f, "parent_list"), nullptr);
  EXPECT_EQ(P(f, "child_list"), nullptr);

  // Profiles are found at any depth of the parameters, each once, also when shared.
  Object* inner = make("PARM_CONSTRAINT");
  Object* profile = make("CM_profile");
  // The profile hangs under "section" directly and under "origin" through inner, and inner points
  // back to the parameters. A walk that does not remember visited objects would convert the
  // profile twice or never end.
  setP(P(f, "parms"), "origin", inner);
  setP(P(f, "parms"), "section", profile);
  setP(inner, "face_ref", profile);
  setP(inner, "edge_ref", P(f, "parms"));  // a cycle back to the parameters
  cm_convert_v15_profiles();
  ASSERT_EQ(zjhost::journal().count("CMP_convert_to_v15_profile"), 1u);

  Orv::CM_LIST* dims = nullptr;
  CM_add_eid_node_to_tail(&dims, 5);
  setP(cm, "rpo_dim_eid_list", dims);
  const tag_t dims_tag = dims->GetTag();
  cm_remove_rpo_dim_eid_list(cm);
  // The attribute must be absent, not merely null, and the list it pointed to must be deleted as
  // well.
  EXPECT_FALSE(OM_is_opt_att_present(cm, A(cm, "rpo_dim_eid_list")));
  EXPECT_EQ(TAG_ask_pointer_of_tag(dims_tag), nullptr);

  // Face references labelled by tags join the used-by list of the labelled reference
  // once; a label naming something else is logged.
  Orv::FEATURE_RECORD* by_tags = frec("BLOCK");
  // With this flag set, the face_index values of the record's references are read as tags of other
  // objects.
  OM_set_int(by_tags, A(by_tags, "face_index_is_tag"), 1);
  Object* target = make("EDGE_REFERENCE");
  Object* user = fref(by_tags, static_cast<int>(target->GetTag()));
  // This label is the tag of a feature record, not of a reference, so it yields the "bad
  // face_index" line in the log and no used-by entry.
  fref(by_tags, static_cast<int>(f->GetTag()));
  cm_link_fref_usedby_lists(cm);
  // The second run checks that linking can be repeated: the list of target must still hold user
  // once.
  cm_link_fref_usedby_lists(cm);
  // The dynamic_cast gives null if the attribute is unset or holds something other than a list,
  // and the assertion then stops the test before nodes is read.
  auto* used = dynamic_cast<Orv::CM_LIST*>(P(target, "usedby_fref_list"));
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->nodes, std::vector<long long>{user->GetTag()});
  EXPECT_NE(zjhost::system_log().find("bad face_index "), std::string::npos);
  // A host error inside ends the step and is dropped.
  zjhost::faults().raise("FREF_ask_face_label_of_fref", 640001);
  EXPECT_NO_THROW(cm_link_fref_usedby_lists(cm));
}

TEST_F(Steps, RenumberFrecMembersUpToVersion46) {
  Orv::FEATURE_RECORD* f = frec("BLOCK");
  Object* a = make("FACE_REFERENCE");
  Object* b = make("FACE_REFERENCE");
  Object* c = make("EDGE_REFERENCE");
  varnel::cm::set_array_objects(f, "member_list", {a, b});
  varnel::cm::set_array_objects(f, "secondary_member_list", {c});
  // 47 is the first version left alone, so no member may have gained an index; 46 is the last one
  // renumbered.
  cm_renumber_frec_members(47);
  EXPECT_FALSE(OM_is_opt_att_present(a, A(a, "member_index")));
  cm_renumber_frec_members(46);
  // Numbering starts in the secondary list, so c gets 1 and then a and b get 2 and 3, each with
  // the top bit set. That bit makes the stored int negative, hence the cast to unsigned.
  EXPECT_EQ(static_cast<unsigned>(OM_ask_int(a, A(a, "member_index"))), 0x80000002u);
  EXPECT_EQ(static_cast<unsigned>(OM_ask_int(b, A(b, "member_index"))), 0x80000003u);
  EXPECT_EQ(static_cast<unsigned>(OM_ask_int(c, A(c, "member_index"))), 0x80000001u);
}

// Rubber faces get surface geometry and the RUBBER939 attribute, with the warning;
// a face whose geometry cannot be made removes its body, with the error dialog.
TEST_F(Steps, RubberFacesGetGeometryOrTheirBodyGoes) {
  struct Case {
    int status;
    bool removed;
  };
  for (const Case& c : {Case{0, false}, Case{13403, true}}) {
    SCOPED_TRACE(c.status);
    // Each pass needs an empty log, error table and journal. The reset comes after SetUp, so this
    // test works on its own part and leaves cm and the helpers alone.
    zjhost::reset_all();
    zjhost::testing::PartBuilder b;
    b.workPart().version(9).entity(70, 0).as("body").entity(70, 2).as("face");
    b.build();
    int body = zjhost::kernel::add_body();
    int face = zjhost::kernel::add_entity(body, KI_CLASS_FACE);
    // This ties the kernel face to the host's face entity, on which the attribute is looked up
    // later.
    zjhost::kernel::set_body_solid(face, b.tag("face"));
    zjhost::modeling::set_rubber_face(face, true);
    const double box[6] = {0, 0, 0, 1, 2, 3};
    zjhost::kernel::set_box(face, box);
    zjhost::kernel::set_box(body, box);
    zjhost::answers().push_int("ES_solid_ask_kernix_tag", body);
    // The status decides the branch: 0 lets the surface geometry be made, 13403 makes it fail and
    // costs the body.
    zjhost::answers().push_int("KI_crfasu status", c.status);
    int error = -1;
    zjsolid_to_zjcncpt(&error);
    // Failing to make the geometry is not an error for the caller: both cases return 0 and differ
    // only in the log, the dialog and what happens to the body.
    EXPECT_EQ(error, 0);
    const std::string& log = zjhost::system_log();
    EXPECT_NE(log.find("Solid body " + std::to_string(body) + " has rubber face " + std::to_string(face) + ".\n"),
              std::string::npos);
    ASSERT_EQ(zjhost::error_table().size(), 1u);
    if (c.removed) {
      EXPECT_NE(log.find("Deleted rubber faced solid body within bounding box:\n    ( 0.000000, 0.000000, 0.000000 ), "
                         "( 1.000000, 2.000000, 3.000000 ).\n"),
                std::string::npos);
      EXPECT_EQ(zjhost::error_table()[0].messages.at(0), "Solid Conversion Error");
      EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(b.tag("body")));
      // A removed body must not be added to the concept model; in the other case it is added
      // exactly once.
      EXPECT_EQ(zjhost::journal().count("ui_add_cmod_data"), 0u);
      EXPECT_TRUE(zjhost::rm::attributes_of(b.tag("face")).empty());
    } else {
      EXPECT_NE(log.find("Added geometry and attribute RUBBER939 to rubber face within bounding box:\n"),
                std::string::npos);
      EXPECT_EQ(zjhost::error_table()[0].messages,
                (std::vector<std::string>{"Solid Conversion Warning",
                                          "Added Geometry to Rubber Face(S) on Solid(S).  Please See Syslog."}));
      auto atts = zjhost::rm::attributes_of(b.tag("face"));
      ASSERT_EQ(atts.size(), 1u);
      EXPECT_EQ(atts[0].title, "RUBBER939");
      EXPECT_EQ(atts[0].text, "Added geometry to rubber face(s) on solid body");
      EXPECT_EQ(zjhost::journal().count("ui_add_cmod_data"), 1u);
    }
  }
  // An error adding a body to the concept model is returned, with no dialog.
  zjhost::reset_all();
  zjhost::testing::PartBuilder b;
  b.workPart().version(9).entity(70, 0).as("body");
  b.build();
  // This kernel body has no faces, so the rubber-face handling has nothing to do and the 33 can
  // only come from adding the body.
  zjhost::answers().push_int("ES_solid_ask_kernix_tag", zjhost::kernel::add_body());
  zjhost::answers().push_int("ui_add_cmod_data", 33);
  int error = 0;
  zjsolid_to_zjcncpt(&error);
  EXPECT_EQ(error, 33);
  EXPECT_TRUE(zjhost::error_table().empty());
}

TEST_F(Steps, BlendParametersBecomeEdgeDefinitions) {
  // The value set here turns up as the tolerance of the new edge definitions.
  zjhost::block("srfc1")->set_real(0, 0.25);
  Orv::FEATURE_RECORD* f = frec("BLEND", "BLEND_PARMS");
  Object* old_parms = P(f, "parms");
  const tag_t old_tag = old_parms->GetTag();
  // The same expression object is carried over into chain_set_radii. The single definitions keep a
  // null radius, so the value is held once for the whole chain.
  Object* radius = exp(3);
  Object* e1 = make("EDGE_REFERENCE");
  Object* e2 = make("EDGE_REFERENCE");
  setP(old_parms, "radius", radius);
  setP(old_parms, "parms_list", list({e1, e2}));
  int error = -1;
  migrate_blends_to_new_ds(f, false, &error);
  EXPECT_EQ(error, 0);
  // The step replaces the parameter object, so it has to be fetched again; old_parms must not be
  // used from here on.
  Object* parms = P(f, "parms");
  EXPECT_EQ(zjhost::class_name(parms->GetClassId()), "Orv::BLEND_feature_parms");
  // Each edge of the old parms_list gives one definition in the same order, so index 1 belongs to
  // e2.
  std::vector<Object*> defs = varnel::cm::array_objects(parms, "blend_def");
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(P(defs[1], "edge"), e2);
  EXPECT_EQ(OM_ask_real(defs[0], A(defs[0], "tolerance")), 0.25);
  EXPECT_EQ(P(defs[0], "radius"), nullptr);
  EXPECT_TRUE(OM_ask_logical(parms, A(parms, "blend_set")));
  EXPECT_EQ(varnel::cm::array_objects(parms, "chain_set_radii"), std::vector<Object*>{radius});
  // The collectors run parallel to the radii: one radius, so one slot, which stays null.
  EXPECT_EQ(varnel::cm::array_objects(parms, "chain_set_collectors"), std::vector<Object*>{nullptr});
  EXPECT_EQ(TAG_ask_pointer_of_tag(old_tag), nullptr);
}

// Body 11 has a reference with the flag false, 12 one with the flag true, and 13 has none. Only 11
// may be merged; the other two must leave no trace in the journal.
TEST_F(Steps, BodyTopologyMergesOnlyForTopBodyReferences) {
  int top = 11, nested = 12, none = 13;
  zjhost::modeling::set_bref_of_target(top, 901, false);
  zjhost::modeling::set_bref_of_target(nested, 902, true);
  // The whole journal is compared below, so entries from the setup have to go first.
  zjhost::journal().clear();
  for (int* body : {&top, &nested, &none}) cm_merge_body_topology(body);
  // Comparing the full list fixes the order of the calls as well as their number: the merge comes
  // before the update is queued and processed.
  EXPECT_EQ(zjhost::journal().lines(),
            (std::vector<std::string>{"pxebul()", "KI_error_vset_hit_list(48)", "KI_mergen(11)", "update_zj_board(0)",
                                      "process_zj_board()"}));
}

}  // namespace
