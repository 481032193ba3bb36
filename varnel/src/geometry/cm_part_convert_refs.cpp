// Modeling version steps on references, slots, blends and rubber faces, with the
// shared helpers of the modeling steps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/cm_part_convert.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

using Orv::OM::Object;

namespace varnel::cm {

// Looks the member up through the object's run-time class name, so one member string can be used
// on objects of different classes. The object is dereferenced at once and must not be null.
Orv::OM::AttributeId att(const Object* object, const char* member) {
  return zjhost::attribute_id(zjhost::class_name(object->GetClassId()).c_str(), member, true);
}
// Null in gives null out, so lookups can be chained, as in reading "parms" and then a member of
// it, with one test at the end.
Object* ptr(const Object* object, const char* member) {
  if (object == nullptr) return nullptr;
  return static_cast<Object*>(OM_ask_pointer(object, att(object, member)));
}
void set_ptr(Object* object, const char* member, void* value) { OM_set_pointer(object, att(object, member), value); }
std::string type_name(const Object* frec) {
  if (frec == nullptr) return {};
  const char* s = OM_ask_string(frec, att(frec, "type"));
  return s == nullptr ? std::string() : std::string(s);
}
// The list nodes hold tags, not pointers. A tag that resolves to no object is skipped, so the
// result can be shorter than the list and its positions need not match the node positions. A
// missing list, or a member that is not a CM_LIST, gives an empty result.
std::vector<Object*> list_objects(const Object* object, const char* member) {
  std::vector<Object*> out;
  auto* list = dynamic_cast<Orv::CM_LIST*>(ptr(object, member));
  if (list == nullptr) return out;
  for (long long n : list->nodes)
    if (Object* o = TAG_ask_pointer_of_tag(static_cast<tag_t>(n))) out.push_back(o);
  return out;
}
// Null entries are kept, unlike in list_objects, so index i here is slot i of the attribute. The
// coordinate triples and the member numbering rely on that. A negative length counts as zero.
std::vector<Object*> array_objects(const Object* object, const char* member) {
  if (object == nullptr) return {};
  Orv::OM::AttributeId a = att(object, member);
  int n = OM_ask_array_length(object, a);
  std::vector<Object*> out(static_cast<std::size_t>(std::max(n, 0)), nullptr);
  if (n > 0) OM_ask_pointers(object, a, 0, n, out.data());
  return out;
}
// The length is set before the values are written, so the array has room for them. An empty vector
// just leaves an array of length zero.
void set_array_objects(Object* object, const char* member, const std::vector<Object*>& values) {
  Orv::OM::AttributeId a = att(object, member);
  OM_set_array_length(object, a, static_cast<int>(values.size()), nullptr, nullptr);
  if (!values.empty()) OM_set_pointers(object, a, 0, static_cast<int>(values.size()), values.data());
}
// The result can be null; the steps below that start from the current part test for it before they
// walk anything.
Orv::CM_part* current_cm_part() { return CM__ask_part_ptr_of_tag(CM__ask_current_part_ptr()); }
double scale_factor() { return zjhost::block("pxsfac")->get_real(8); }
double scale_first() { return zjhost::block("pxsfac")->get_real(0); }

// Matrices are row-major, with element (r, c) at 4 * r + c. The input is copied into the work
// array first and out is written only on success, so on false the caller's out is unchanged and
// must not be used.
bool invert(const double m[16], double out[16]) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[4 * r + c] : (c - 4 == r ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining entry of the column as pivot avoids dividing by zero or by a
    // needlessly small number when the diagonal entry is poor.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // Only a column that is practically zero counts as singular; a badly conditioned matrix still
    // passes.
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    // The pivot is copied because the loop overwrites a[c][c] with 1 on the way; dividing by the
    // array element itself would leave the later columns unscaled.
    const double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      // The factor is saved for the same reason: the loop turns a[r][c] into zero before the later
      // columns are reduced.
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[4 * r + c] = a[r][c + 4];
  return true;
}
// Translation sits in elements 3, 7 and 11, and the bottom row is ignored, so there is no
// perspective divide. p and out must be different arrays, since out[0] is written before the
// second row reads p[0].
void transform_point(const double m[16], const double p[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
}
// Leaves the translation out, because a direction has no position. The result is not normalised,
// and v and out must not overlap.
void transform_vector(const double m[16], const double v[3], double out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}
// Goes through text because the expression is edited by its right-hand string. Returns 0 on
// success, and 1 when no text could be made, so the result can be handed straight to failed().
int write_value(Object* expression, double value) {
  const varnel::HostArray<char> text(EXP_format_value(value));
  if (text.get() == nullptr) return 1;
  return EXP_edit_exp_no_update(CONTEXT_ask_work_part(), expression, text.get());
}

// A null reference counts as unused. The three class ids are looked up on the first call with a
// non-null reference and kept for later calls.
bool reference_in_use(Object* reference) {
  if (reference == nullptr) return false;
  static const Orv::OM::ClassId parm = Orv::CM_ask_class_id("PARM_CONSTRAINT");
  static const Orv::OM::ClassId transform = Orv::CM_ask_class_id("TRANSFORM");
  static const Orv::OM::ClassId frec = Orv::CM_ask_class_id("FEATURE_RECORD");
  const tag_t t = OM_ask_object_tag(reference);
  // Any one of the four kinds of use is enough, and the remaining tests are skipped once one
  // holds. A usedby list counts by being present, even if it has no nodes.
  return OM_count_referencing_top_objects(t, parm) > 0 || OM_count_referencing_top_objects(t, transform) > 0 ||
         CM_is_object_usedby_class(reference, frec) || ptr(reference, "usedby_fref_list") != nullptr;
}

}  // namespace varnel::cm

using namespace varnel::cm;

namespace {

// Sets a list attribute to null and deletes the list's nodes.
void drop_list(Object* object, const char* member) {
  auto* list = dynamic_cast<Orv::CM_LIST*>(ptr(object, member));
  if (list == nullptr) return;
  // The attribute is cleared before the nodes go, so the object never points at a deleted list.
  // The objects named by the nodes are not touched here.
  set_ptr(object, member, nullptr);
  CM_delete_node_list(list);
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Collects the constraints into a separate vector, so callers can change them without walking the
// part's own container. The class name must match exactly, and a null part gives an empty result.
std::vector<Object*> parm_constraints(Orv::CM_part* cm) {
  std::vector<Object*> out;
  if (cm == nullptr) return out;
  const std::string cls = "Orv::PARM_CONSTRAINT";
  for (Object* o : cm->Objects())
    if (zjhost::class_name(o->GetClassId()) == cls) out.push_back(o);
  return out;
}

// Host errors of a V9 step end it with the error in *error.
bool failed(int status, int* error) {
  if (status == 0) return false;
  *error = status;
  return true;
}

// Makes the record the global feature record, creates a tool-face transform of kind
// 6 and assigns it; the global feature record is reset on every path.
bool make_tool_face_transform(Orv::FEATURE_RECORD* frec, int* error) {
  FREC_set_global_feature_record(frec);
  int status = 0;
  create_transform(frec, 6, &status);
  if (status == 0) assign_tool_face_transform(frec, &status);
  FREC_set_global_feature_record(nullptr);
  return !failed(status, error);
}

void normalise(double v[3]) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector of practically zero length is left as it is instead of being divided by almost
  // nothing, so the result is not guaranteed to have unit length.
  if (n > 1e-10)
    for (int i = 0; i < 3; ++i) v[i] /= n;
}

}  // namespace

// Turns the reference lists of a constraint into single references. With faces A and B in the
// list, face_ref becomes A and B is no longer named by the constraint. An empty list is still
// dropped, but then face_ref keeps its value.
void cm_convert_parm_constraint_refs(Orv::CM_part* cm) {
  for (Object* pc : parm_constraints(cm)) {
    // The objects must be read before drop_list deletes the nodes that name them.
    std::vector<Object*> faces = list_objects(pc, "face_reference_list");
    if (!faces.empty()) set_ptr(pc, "face_ref", faces.front());
    drop_list(pc, "face_reference_list");
    if (ptr(pc, "edge_reference_list") != nullptr) {
      std::vector<Object*> edges = list_objects(pc, "edge_reference_list");
      if (!edges.empty()) set_ptr(pc, "edge_ref", edges.front());
      drop_list(pc, "edge_reference_list");
    }
  }
}

void cm_update_delete_stub_parms(Orv::CM_part* cm) {
  if (Orv::FEATURE_RECORD* stub = DELETE_CM_ask_delete_stub_frec(cm)) FEATURE_PARMS_update(ptr(stub, "parms"));
}

void cm_clear_delete_stub_faces(Orv::CM_part* cm) {
  Orv::FEATURE_RECORD* stub = DELETE_CM_ask_delete_stub_frec(cm);
  if (stub == nullptr) return;
  Orv::OM::TagSet* visited = OM_create_tag_set(nullptr);
  // Declared right after the set is created, so the set is deleted however the traversal ends,
  // including by an exception.
  struct Drop {
    Orv::OM::TagSet* set;
    ~Drop() { varnel::clean_up("OM_delete_object", [this] { OM_delete_object(set); }, false); }
  } drop{visited};
  FREC_traverse_frefs_of_frec(
      stub, visited,
      [](Object* fref, void*) {
        if (fref == nullptr || zjhost::class_name(fref->GetClassId()) != "Orv::FACE_REFERENCE") return;
        const tag_t eid = FREF_ask_zj_eid_of_fref(fref);
        if (eid == NULL_TAG || !RM_is_entity(eid)) return;
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(eid, &type, &subtype);
        // Only an entity of type 70 and subtype 2 with no parent body goes on; a face that still
        // belongs to a body keeps its reference and is not deleted.
        if (type != 70 || subtype != 2 || ES_solid_ask_parent_body(eid) != NULL_TAG) return;
        // The reference lets go of the entity before the entity is logged for deletion, so it is
        // not left naming something about to disappear.
        ASSO_set_zj_eid_of_fref(fref, NULL_TAG);
        UPDATE_log_entity_to_delete(eid);
      },
      nullptr);
}

// For each groove with a TRIM_LENGTH constraint, takes the axis of the constraint's face, brings
// it into the feature's own frame and writes it to the axis expressions, then rebuilds the
// tool-face transform from that face. Grooves that do not qualify are skipped, while a host error
// ends the whole step.
void cm_convert_v9_groove_axes(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    if (!contains(type_name(frec), "GROOVE")) continue;
    int count = 0;
    Object** exps = nullptr;
    int status = 0;
    FREC_ask_exps_of_frec(frec, &count, &exps, &status);
    std::vector<Object*> list(exps, exps + count);
    // Copied and freed before the status test, so the host's array is released on the error path
    // too.
    if (exps != nullptr) SM_free(exps);
    if (failed(status, error)) return;
    Object* trim = nullptr;
    for (Object* o : list)
      if (zjhost::class_name(o->GetClassId()) == "Orv::PARM_CONSTRAINT" && type_name(o) == "TRIM_LENGTH") {
        trim = o;
        break;
      }
    if (trim == nullptr) continue;
    Object* face_ref = ptr(trim, "face_ref");
    int kind = 0;
    double axis[3];
    get_face_ref_data(face_ref, &kind, axis, &status);
    if (status != 0) pxerr(status);
    if (kind != 4002 && kind != 4003) continue;
    double m[16], inverse[16], local[3];
    cm_eval_transform(frec, 1, 0, m);
    // The transform is inverted to go from the outer frame back to the feature's frame; a singular
    // one leaves the groove unchanged.
    if (!invert(m, inverse)) continue;
    transform_vector(inverse, axis, local);
    Object* axes[3];
    get_axis_tags(frec, axes);
    // A null axis entry is passed over, while a failed write ends the step with its status in
    // *error.
    for (int i = 0; i < 3; ++i)
      if (axes[i] != nullptr && failed(write_value(axes[i], local[i]), error)) return;
    const int token = 10001, one = 1;
    const int element = static_cast<int>(OM_ask_object_tag(face_ref));
    int link = 0, ifail = 0;
    KI_crlist(&token, &one, &element, &link, &ifail);
    if (failed(ifail, error)) return;
    CM_misc_set_link_fref_list(link);
    // An empty reference list counts as success and needs no transform. The outcome is held in ok
    // so that the list entity is deleted before the step can return.
    bool ok = CM_misc_ask_link_fref_list() == 0 || make_tool_face_transform(frec, error);
    KI_delent(&one, &link, &ifail);
    if (!ok) return;
  }
}

// Moves the origin of a rectangular pad or pocket by half of the first two lengths along x and y,
// from a corner to the middle of the rectangle. With point (0,0,0), lengths 4 and 2, x (1,0,0) and
// direction (0,0,1), y is (0,1,0) and the new point is (2,1,0).
void cm_convert_v9_rect_origins(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const std::string type = type_name(frec);
    if (type != "RECT_PAD" && type != "RECT_POCKET") continue;
    Object* parms = ptr(frec, "parms");
    if (parms == nullptr) continue;
    std::vector<Object*> x_dir = array_objects(parms, "x_dir");
    std::vector<Object*> point = array_objects(parms, "point");
    // The two feature types keep the same three lengths under different member names.
    std::vector<Object*> size = array_objects(parms, type == "RECT_PAD" ? "size" : "length");
    std::vector<Object*> direction = array_objects(parms, "direction");
    // Features with incomplete triples are skipped here, which makes the fixed indexes 0 to 2
    // below valid.
    if (x_dir.size() < 3 || point.size() < 3 || size.size() < 3 || direction.size() < 3) continue;
    double x[3], p[3], l[3], d[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = EXP_ask_value(x_dir[static_cast<std::size_t>(i)]);
      p[i] = EXP_ask_value(point[static_cast<std::size_t>(i)]);
      int status = 0;
      get_length_value(size[static_cast<std::size_t>(i)], &l[i], &status);
      if (failed(status, error)) return;
      l[i] *= scale_factor();
    }
    Object* const dirs[3] = {direction[0], direction[1], direction[2]};
    get_direction_values(dirs, d);
    normalise(x);
    // y is direction cross x. It is computed before any sign change, so reversing x below does not
    // reverse y as well.
    double y[3] = {d[1] * x[2] - d[2] * x[1], d[2] * x[0] - d[0] * x[2], d[0] * x[1] - d[1] * x[0]};
    normalise(y);
    // Writes all three lengths, and runs only when a sign was changed; otherwise the size
    // expressions keep their old text.
    auto rewrite_sizes = [&] {
      for (int i = 0; i < 3; ++i)
        if (failed(write_value(size[static_cast<std::size_t>(i)], l[i]), error)) return false;
      return true;
    };
    // A negative length becomes positive and its axis is reversed, which leaves the shift
    // unchanged: -4 along (1,0,0) and 4 along (-1,0,0) both move the point by -2 in x. The
    // tolerance leaves rounding noise such as -1e-8 alone. The reversed axis is used only for the
    // shift and is not written back to x_dir.
    if (l[0] < -1e-7) {
      for (double& v : x) v = -v;
      l[0] = -l[0];
      if (!rewrite_sizes()) return;
    }
    if (l[1] < -1e-7) {
      for (double& v : y) v = -v;
      l[1] = -l[1];
      if (!rewrite_sizes()) return;
    }
    for (int i = 0; i < 3; ++i) {
      p[i] += l[0] / 2 * x[i] + l[1] / 2 * y[i];
      if (failed(write_value(point[static_cast<std::size_t>(i)], p[i]), error)) return;
    }
  }
}

void cm_convert_v9_cones(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    // A cone without an instance set is left as it is; the walk goes on.
    if (type_name(frec) != "CONE" || ptr(frec, "instance_set_list") == nullptr) continue;
    int status = 0;
    // The first failure ends the step, and cones converted before it stay converted.
    convert_to_brep_feature(frec, &status);
    if (failed(status, error)) return;
  }
}

// Re-expresses the reference point and direction of a taper in the frame of the sweep it acts on,
// by applying the inverse of the sweep's motion. All tests that can skip a taper come before its
// first change, so a skipped taper is left whole.
void cm_convert_v104_sweep_tapers(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    if (type_name(frec) != "TAPER") continue;
    Object* parms = ptr(frec, "parms");
    std::vector<Object*> refs = list_objects(parms, "parms_list");
    if (refs.empty()) continue;
    Orv::FEATURE_RECORD* sweep = nullptr;
    bool same = true;
    for (Object* r : refs) {
      Orv::FEATURE_RECORD* owner = nullptr;
      int index = 0;
      FREF_ask_face_label_of_fref(r, &owner, &index);
      // One motion has to serve for the whole taper, so all references must lie on faces of the
      // same SWEEP record; a reference with no owner also rules the taper out.
      if (owner == nullptr || type_name(owner) != "SWEEP" || (sweep != nullptr && owner != sweep)) {
        same = false;
        break;
      }
      sweep = owner;
    }
    if (!same) continue;
    Orv::FEATURE_RECORD* owner = nullptr;
    int index = 0;
    // The motion comes from the face label of the last reference in the list.
    FREF_ask_face_label_of_fref(refs.back(), &owner, &index);
    double m[16], inverse[16];
    CM_ask_motion_of_face_label(owner, index, m);
    if (!invert(m, inverse)) continue;
    std::vector<Object*> point = array_objects(parms, "reference_point");
    std::vector<Object*> direction = array_objects(parms, "direction");
    if (point.size() < 3 || direction.size() < 3) continue;
    double p[3], d[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = EXP_ask_value(point[static_cast<std::size_t>(i)]);
      d[i] = EXP_ask_value(direction[static_cast<std::size_t>(i)]);
    }
    // The values have been read and the arrays are emptied before the expressions are deleted, so
    // the parms never hold pointers to deleted expressions.
    set_array_objects(parms, "reference_point", {nullptr, nullptr, nullptr});
    set_array_objects(parms, "direction", {nullptr, nullptr, nullptr});
    for (int i = 0; i < 3; ++i) {
      EXP_delete_exp(point[static_cast<std::size_t>(i)]);
      EXP_delete_exp(direction[static_cast<std::size_t>(i)]);
    }
    double np[3], nd[3];
    // The point takes the translation as well as the rotation; the direction takes no translation.
    transform_point(inverse, p, np);
    transform_vector(inverse, d, nd);
    std::vector<Object*> new_point, new_direction;
    const tag_t part = CONTEXT_ask_work_part();
    // Indexes 0 to 2 make the point and 3 to 5 the direction, so i = 4 writes nd[1] and its
    // expression goes to new_direction.
    for (int i = 0; i < 6; ++i) {
      const varnel::HostArray<char> text(EXP_format_value(i < 3 ? np[i] : nd[i - 3]));
      if (text.get() == nullptr) varnel::no_storage(kStamp, __LINE__, "the text of a taper expression");
      Object* e = nullptr;
      const int status = EXP_create_const(part, text.get(), &e);
      if (status != 0) ERROR_raise(kStamp, __LINE__, status, "Cannot create a taper expression");
      (i < 3 ? new_point : new_direction).push_back(e);
    }
    set_array_objects(parms, "reference_point", new_point);
    set_array_objects(parms, "direction", new_direction);
  }
}

void cm_note_unreferenced_solids(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  auto note = [](Object* reference, int wanted_subtype) {
    const tag_t eid = OM_ask_tag(reference, att(reference, "zj_eid"));
    if (eid == NULL_TAG || !RM_is_entity(eid)) return;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(eid, &type, &subtype);
    // Face references look for subtype 2 and edge references for subtype 3. A solid that has a
    // parent body is left alone.
    if (type != 70 || subtype != wanted_subtype || ES_solid_ask_parent_body(eid) != NULL_TAG) return;
    // The tag check runs only at a raised checking level; the removal below does not depend on its
    // outcome.
    if (MACH__checking_level > 0) {
      const int krnx_tag = OM_ask_int(reference, att(reference, "krnx_tag"));
      if (!(krnx_tag == 0 || krnx_tag == -1))
        ERROR_assertion_failed(kStamp, __LINE__, "krnx_tag == null_tag || krnx_tag == -1");
    }
    ERROR_lprintf("note: removing unreferenced solid %u\n", eid);
    UPDATE_log_object_to_delete(eid);
    // Cleared so the reference no longer names the solid just logged for deletion.
    OM_set_tag(reference, att(reference, "zj_eid"), NULL_TAG);
  };
  for (Object* f : cm->FaceReferences()) note(f, 2);
  for (Object* e : cm->EdgeReferences()) note(e, 3);
}

void cm_remove_subtype1_tags() {
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  // The pairs are taken first, so a removal never disturbs the walk.
  for (const Orv::CM_tag_pair& pair : Orv::CM_part_tag_pairs(cm)) {
    if (ES_ask_entity_subtype(pair.entity) != 1) continue;
    UPDATE_log_entity_to_delete(pair.entity);
    // The pair is removed together with the entity, so the part's tag table does not keep an entry
    // for it.
    Orv::CM_part_remove_tag(cm, pair.entity, pair.ki_tag);
  }
}

void cm_drop_parent_child_lists() {
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    drop_list(frec, "parent_list");
    drop_list(frec, "child_list");
  }
}

// Searches everything reachable from each record's parms for profiles and converts them. The
// traversal hands over sub-objects, and visit calls it again on those that are not profiles.
void cm_convert_v15_profiles() {
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  struct Walk {
    Orv::FEATURE_RECORD* frec;
    std::vector<tag_t> seen;  // objects met, so shared or cyclic references are examined once
  };
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    Object* parms = ptr(frec, "parms");
    if (parms == nullptr) continue;
    // The parms object counts as met from the start, so a reference leading back to it does not
    // begin the walk again. The seen list is fresh for each record.
    Walk walk{frec, {OM_ask_object_tag(parms)}};
    // A static pointer can be named inside the lambda without a capture, which lets the visitor
    // pass itself on while remaining a plain function pointer. Its state travels through the
    // context argument.
    static void (*visit)(Object*, void*) = [](Object* sub, void* context) {
      auto* w = static_cast<Walk*>(context);
      const tag_t t = OM_ask_object_tag(sub);
      if (std::find(w->seen.begin(), w->seen.end(), t) != w->seen.end()) return;
      w->seen.push_back(t);
      // A profile is converted and not descended into; other objects are searched further.
      if (zjhost::class_name(sub->GetClassId()) == "Orv::CM_profile") CMP_convert_to_v15_profile(w->frec, sub);
      else CM_traverse_object(sub, visit, context);
    };
    CM_traverse_object(parms, visit, &walk);
  }
}

void cm_remove_rpo_dim_eid_list(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  Orv::OM::AttributeId a = att(cm, "rpo_dim_eid_list");
  if (!OM_is_opt_att_present(cm, a)) return;
  // The list pointer is fetched before the attribute is removed, because afterwards there is no
  // way to reach the nodes for deletion.
  auto* list = dynamic_cast<Orv::CM_LIST*>(static_cast<Object*>(OM_ask_pointer(cm, a)));
  OM_remove_opt_att(cm, a);
  if (list != nullptr) CM_delete_eid_node_list(list);
}

// Builds the back links from a labelled edge or face reference to the face references that use it.
// These lists are what reference_in_use looks at.
void cm_link_fref_usedby_lists(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  try {
    for (Object* fref : cm->FaceReferences()) {
      Orv::FEATURE_RECORD* frec = nullptr;
      int index = 0;
      FREF_ask_face_label_of_fref(fref, &frec, &index);
      // The face index can be read as a tag only for records that pass this test; for others it is
      // an ordinary number and must not be resolved.
      if (frec == nullptr || !CM__face_index_is_tag(frec)) continue;
      Object* labelled = TAG_ask_pointer_of_tag(static_cast<tag_t>(index));
      const std::string cls = labelled == nullptr ? std::string() : zjhost::class_name(labelled->GetClassId());
      // A tag that resolves to nothing has an empty class name and is reported here too. The
      // reference is then skipped and the walk goes on.
      if (cls != "Orv::EDGE_REFERENCE" && cls != "Orv::FACE_REFERENCE") {
        if (MACH__checking_level > 0) {
          OM_error_print_object(labelled);
          ERROR_note(kStamp, __LINE__, "Bad face index");
        } else {
          ERROR_lprintf("bad face_index %p\n", static_cast<void*>(labelled));
        }
        continue;
      }
      auto* list = dynamic_cast<Orv::CM_LIST*>(ptr(labelled, "usedby_fref_list"));
      // A link already present is not added twice, so running the step again does not lengthen the
      // lists.
      if (CM_search_node_list(list, fref)) continue;
      CM_add_node_to_tail(&list, fref);
      // The add call takes the address of the list pointer and may change it, as when there was no
      // list yet, so the pointer is stored back.
      set_ptr(labelled, "usedby_fref_list", list);
    }
  } catch (const Orv::Error::Exception& e) {
    // The step ends; the error, given this place, goes no further, unless it is storage
    // the host could not give: that ends the run rather than leave the lists unlinked.
    Orv::Error::Exception dropped = e;
    dropped.AddFileAndLine(kStamp, __LINE__);
    varnel::pass_on_no_storage(dropped);
  }
}

// Numbers members by slot, starting at 2 in member_list and at 1 in secondary_member_list, and
// sets the top bit. The third slot of member_list (i = 2) gets 4, stored as 0x80000004. Null slots
// are skipped but still use up their number.
void cm_renumber_frec_members(int version) {
  if (version > 46) return;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const char* arrays[2] = {"member_list", "secondary_member_list"};
    for (int which = 0; which < 2; ++which) {
      std::vector<Object*> members = array_objects(frec, arrays[which]);
      for (std::size_t i = 0; i < members.size(); ++i) {
        Object* m = members[i];
        if (m == nullptr) continue;
        if ((m->stateFlags & 4u) == 0) OM__log(m);
        const int index = static_cast<int>(i) + (which == 0 ? 2 : 1);
        OM_set_int(m, att(m, "member_index"), static_cast<int>(static_cast<unsigned>(index) | 0x80000000u));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Exports and services
// ---------------------------------------------------------------------------
void zjsolid_to_zjcncpt(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  auto* part_list = cm == nullptr ? nullptr : dynamic_cast<Orv::CM_LIST*>(ptr(cm, "part_list"));
  bool added = false, removed_any = false;
  const int solid_type = 70;
  auto log_box = [](int entity, const char* title) {
    double box[6];
    int ifail = 0;
    KI_enbxen(&entity, box, &ifail);
    const double s = scale_factor();
    ERROR_lprintf("%s", title);
    ERROR_lprintf("    ( %f, %f, %f ), ( %f, %f, %f ).\n", box[0] * s, box[1] * s, box[2] * s, box[3] * s, box[4] * s,
                  box[5] * s);
  };
  tag_t entity = NULL_TAG;
  // The entity is both input and output of the call: NULL_TAG starts the walk, and each result is
  // the place to continue from.
  while (es0064(&solid_type, &entity) != NULL_TAG) {
    const int subtype = ES_ask_entity_subtype(entity);
    if (subtype == 3) {
      int edge = ES_solid_ask_kernix_tag(entity), ifail = 0;
      KI_blerem(&edge, &ifail);
      continue;
    }
    if (subtype != 0) continue;
    int body = ES_solid_ask_kernix_tag(entity);
    int type = 0, ifail = 0;
    KI_enbyty(&body, &type, &ifail);
    bool removed = false;
    if (ifail == 0 && type == 5601) {
      const int face_class = KI_CLASS_FACE;
      int count = 0;
      int* faces = nullptr;
      KI_idcoen(&body, &face_class, &count, &faces, &ifail);
      std::vector<int> list(faces, faces + count);
      if (faces != nullptr) SM_free(faces);
      for (int face : list) {
        if (!CM_is_a_rubber_face(face)) continue;
        debugf("Solid body %d has rubber face %d.\n", body, face);
        int partition = 0;
        UNDO_KRNX_cre_partition(&partition);
        const int hit = 77;
        KI_error_vset_hit_list(&hit);
        int status = 0;
        KI_crfasu(&face, &status, &ifail);
        // Both the call's error code and the returned status must be good for the face to count as
        // repaired; otherwise the whole body is given up.
        if (ifail == 0 && status != 13403) {
          log_box(face, "Added geometry and attribute RUBBER939 to rubber face within bounding box:\n");
          struct Title {
            TEXT_t text = TEXT_init_string("RUBBER939");
            ~Title() { varnel::clean_up("TEXT_free", [this] { TEXT_free(text); }); }
          } title;
          ES_add_attribute(pxlook(face), title.text, ES_ATT_STRING, "Added geometry to rubber face(s) on solid body");
          added = true;
        } else {
          log_box(body, "Deleted rubber faced solid body within bounding box:\n");
          PX_remove_solid_from_collection(entity);
          UPDATE_log_entity_to_delete(entity);
          removed = removed_any = true;
          // The remaining faces belong to the body just logged for deletion, so they are not
          // examined.
          break;
        }
      }
    }
    // Skips bodies deleted above and bodies the part already lists, so a body is not added a
    // second time.
    if (removed || CM_search_ki_node_list(part_list, body)) continue;
    int status = 0;
    ui_add_cmod_data(entity, &status);
    if (status != 0) {
      *error = status;
      return;
    }
  }
  if (added) {
    const char* lines[2] = {"Solid Conversion Warning",
                            "Added Geometry to Rubber Face(S) on Solid(S).  Please See Syslog."};
    TSERR_report_error(1, 2, lines);
  }
  if (removed_any) {
    const char* lines[2] = {"Solid Conversion Error", "Unable to Add Geometry to All Rubber Faces.  Please See Syslog."};
    TSERR_report_error(1, 2, lines);
  }
}

// Replaces the record's old parms with a BLEND_feature_parms object: one edge definition for each
// edge in the old list, and a single chain set that takes over the old radius. The new object is
// complete before the record is pointed at it, and the old one is deleted last.
void migrate_blends_to_new_ds(Orv::FEATURE_RECORD* frec, bool single_chain, int* error) {
  *error = 0;
  if (frec == nullptr) return;
  Object* old_parms = ptr(frec, "parms");
  Object* parms = CM_create_object(nullptr, "BLEND_feature_parms");
  auto* old_list = dynamic_cast<Orv::CM_LIST*>(ptr(old_parms, "parms_list"));
  if (old_list != nullptr) {
    std::vector<Object*> defs;
    for (Object* edge : list_objects(old_parms, "parms_list")) {
      Object* def = CM_create_object(nullptr, "BLEND_edge_def");
      set_ptr(def, "edge", edge);
      OM_set_real(def, att(def, "tolerance"), zjhost::block("srfc1")->get_real(0));
      // The edge definition carries no radius of its own; the radius is held once, in
      // chain_set_radii.
      set_ptr(def, "radius", nullptr);
      defs.push_back(def);
    }
    set_array_objects(parms, "blend_def", defs);
    OM_set_logical(parms, att(parms, "blend_set"), !single_chain);
  }
  set_array_objects(parms, "chain_set_radii", {ptr(old_parms, "radius")});
  // One null collector keeps this array the same length as chain_set_radii.
  set_array_objects(parms, "chain_set_collectors", {nullptr});
  set_ptr(frec, "parms", parms);
  if (old_list != nullptr) {
    // The list is detached and its nodes deleted before the old parms go; the edges themselves are
    // now named by the new definitions.
    set_ptr(old_parms, "parms_list", nullptr);
    CM_delete_node_list(old_list);
  }
  if (old_parms != nullptr) CM_delete_sub_object(old_parms);
}

void cm_merge_body_topology(int* body) {
  const tag_t bref = BREF_ask_bref_of_target(*body);
  // A body with no bref, or with a nested one, is left unmerged.
  if (bref == NULL_TAG || BREF_is_a_nested_bref(bref)) return;
  pxebul();
  const int hit = 48;
  KI_error_vset_hit_list(&hit);
  int ifail = 0;
  KI_mergen(body, &ifail);
  update_zj_board(0);
  process_zj_board();
}
