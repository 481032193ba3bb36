// Modeling version steps on feature parameters and sleepy elements: the V9 steps on
// edge parameters, tool bodies, parameter constraints and rectangular face indexes,
// the V10.4 steps on dead references, tool bodies and hollow/offset tolerances,
// sleeping faces and edges into their bodies, curve snapshots, hierarchies folded
// into transforms, and the through-surface feature record.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/cm_part_convert.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using Orv::OM::Object;
using namespace varnel::cm;

namespace {

// This is a substring test, so one kind covers longer type names: BLEND also matches EDGE_BLEND,
// and SLOT matches any name with SLOT in it.
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
// A null object gives an empty name, which equals no class name, so callers can compare without a
// null test first.
std::string cls(const Object* o) { return o == nullptr ? std::string() : zjhost::class_name(o->GetClassId()); }
// Passes a nonzero host status on to the caller's error and returns true, so that a step can leave
// in the same statement. A zero status leaves *error as it was.
bool failed(int status, int* error) {
  if (status == 0) return false;
  *error = status;
  return true;
}
// Unhooks the list from the member before deleting it, so the object never points at a deleted
// list. A member that is null or holds something other than a CM_LIST is left alone.
void drop_list(Object* object, const char* member) {
  auto* list = dynamic_cast<Orv::CM_LIST*>(ptr(object, member));
  if (list == nullptr) return;
  set_ptr(object, member, nullptr);
  CM_delete_node_list(list);
}
Orv::FEATURE_RECORD* frec_of(Object* o) { return dynamic_cast<Orv::FEATURE_RECORD*>(o); }
// The objects of a list object.
std::vector<Object*> list_objects_of(Object* list_object) {
  // Tags that no longer resolve to an object are left out, and a null or non-list argument gives
  // an empty vector. The result can therefore be shorter than the node list.
  std::vector<Object*> out;
  if (auto* list = dynamic_cast<Orv::CM_LIST*>(list_object))
    for (long long n : list->nodes)
      if (Object* o = TAG_ask_pointer_of_tag(static_cast<tag_t>(n))) out.push_back(o);
  return out;
}

// Rebuilds an old chamfer or blend parameter list of face-reference list pairs as the
// list of the edge references between their faces.
void cm_convert_edge_parms_list(Orv::FEATURE_RECORD* frec) {
  Object* parms = ptr(frec, "parms");
  if (parms == nullptr) return;
  const std::string c = cls(parms);
  if (MACH__checking_level > 0 && c != "Orv::BLEND_PARMS" && c != "Orv::CHAMFER_PARMS")
    ERROR_assertion_failed(kStamp, __LINE__, "parms_listAtt != OM_null_attribute");
  auto* outer = dynamic_cast<Orv::CM_LIST*>(ptr(parms, "parms_list"));
  if (outer == nullptr) return;
  // The inner lists are taken by tag each time: a list named twice is gone after its
  // first pair and reads as empty then.
  const std::vector<long long> inner = outer->nodes;
  auto inner_list = [](long long t) { return dynamic_cast<Orv::CM_LIST*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(t))); };
  Orv::CM_LIST* result = nullptr;
  // Entries are taken two at a time, 0 with 1, then 2 with 3. Testing k + 1 rather than k keeps
  // the second index in range when the count is odd.
  for (std::size_t k = 0; k + 1 < inner.size(); k += 2) {
    std::vector<Object*> a = list_objects_of(inner_list(inner[k])), b = list_objects_of(inner_list(inner[k + 1]));
    // Each face of the first list is tried with each face of the second: two faces against three
    // make six lookups. A combination with no edge reference between its labels adds nothing.
    for (Object* fa : a)
      for (Object* fb : b) {
        Orv::FEATURE_RECORD *ra = nullptr, *rb = nullptr;
        int ia = 0, ib = 0;
        FREF_ask_face_label_of_fref(fa, &ra, &ia);
        FREF_ask_face_label_of_fref(fb, &rb, &ib);
        if (Object* e = EREF_ask_eref_of_edge_label(ra, rb, ia, ib)) CM_add_unique_node_to_tail(&result, e);
      }
    for (long long t : {inner[k], inner[k + 1]})
      if (Orv::CM_LIST* list = inner_list(t)) CM_delete_node_list(list);
  }
  // The member is cleared before the outer list is deleted, so the parameters do not point at a
  // dead list while the new one is still in hand.
  set_ptr(parms, "parms_list", nullptr);
  CM_delete_node_list(outer);
  // The new list is stored only for a record that has a face reference list. Otherwise the
  // parameters stay without a list, and the collected one is deleted here because nothing else
  // holds it.
  if (ptr(frec, "face_reference_list") != nullptr) {
    set_ptr(parms, "parms_list", result);
  } else if (result != nullptr) {
    CM_delete_node_list(result);
  }
}

// The slot path type of a slot's parameters; -1 for a record without slot parameters.
int slot_path_type(Orv::FEATURE_RECORD* frec) {
  Object* parms = ptr(frec, "parms");
  const std::string c = cls(parms);
  // The class must match one of these five names exactly before path_type is read. Missing
  // parameters have an empty class name and so also end at -1.
  for (const char* slot : {"RECT_SLOT_PARMS", "BALL_SLOT_PARMS", "U_SLOT_PARMS", "T_SLOT_PARMS", "DOVE_TAIL_SLOT_PARMS"})
    if (c == std::string("Orv::") + slot) return OM_ask_int(parms, att(parms, "path_type"));
  return -1;
}

// Decides from the type name whether cm_convert_v9_tool_bodies may remove the record's tool body.
// The first list of kinds has exceptions, which move on to the next kind rather than accept the
// record, so a name that matches several entries must get past them all. The second list has no
// exceptions.
bool is_simple_primitive(Orv::FEATURE_RECORD* frec) {
  const std::string s = type_name(frec);
  // Only a record of type INSTANCE gets past this test with an instance set list, and the first
  // list then rejects it by its name.
  if (s != "INSTANCE" && ptr(frec, "instance_set_list") != nullptr) return false;
  for (const char* kind : {"CONE", "BREP", "META", "SWEEP", "INSTANCE", "SWEPT_PAD", "SWEPT_POCKET", "SLOT"}) {
    if (!contains(s, kind)) continue;
    // A record typed exactly CONE with three face references gets past this entry; with two or
    // four it is not simple.
    if (s == "CONE" && list_objects(frec, "face_reference_list").size() == 3) continue;
    // A slot record without slot parameters (a user-defined slot) is not simple.
    if (contains(s, "SLOT")) {
      const int path = slot_path_type(frec);
      // Path type 0 or 1 lets the slot through, while 2 and -1 fall to the return below.
      if (path != -1 && path != 2) continue;
    }
    return false;
  }
  for (const char* kind : {"DATUM", "CHAMFER", "TAPER", "OFFSET", "BLEND", "SKETCH"})
    if (contains(s, kind)) return false;
  return true;
}

// Deletes the tool body's contained entities of class 5007 (last first), then the body.
void delete_tool_body_contents(int body) {
  const int token = 5007;
  int count = 0, ifail = 0;
  int* entities = nullptr;
  // Only the contained entities are deleted here. The body itself stays, and
  // cm_convert_v9_tool_bodies deletes it with a call of its own right afterwards.
  KI_idcoen(&body, &token, &count, &entities, &ifail);
  // The host's array is copied and freed before the deletions start, so nothing that happens in
  // the loop can leave it allocated. With a count of 0 and a null array the copy is simply empty.
  std::vector<int> list(entities, entities + count);
  if (entities != nullptr) SM_free(entities);
  const int one = 1;
  for (auto it = list.rbegin(); it != list.rend(); ++it) KI_delent(&one, &*it, &ifail);
}

// Face-index maps of rectangular features (entry k - 1 is the new index of old face k).
struct FaceIndexMap {
  const char* parms;
  // True for the row that applies when the corner_rad expression has a value above zero.
  bool corner;
  std::vector<int> map;
};
// Each map is a permutation, so different faces keep different indexes. It must be applied once
// only: in the rounded pocket old face 1 becomes 7, and a second pass would turn that 7 into 8.
// The pocket without a corner radius only exchanges 4 and 6. A pad without one has no row and
// keeps its labels.
const FaceIndexMap kFaceIndexMaps[] = {
    {"Orv::RECT_POCKET_PARMS", true, {7, 1, 10, 2, 9, 3, 8, 6, 5, 4}},
    {"Orv::RECT_POCKET_PARMS", false, {1, 2, 3, 6, 5, 4}},
    {"Orv::RECT_PAD_PARMS", true, {7, 1, 10, 2, 9, 3, 8, 4, 5, 6}},
};
// Picks the row by parameter class and by whether the corners are rounded. A null result means
// that the record needs no relabelling, not that something failed.
const std::vector<int>* face_index_map(Orv::FEATURE_RECORD* frec) {
  Object* parms = ptr(frec, "parms");
  if (parms == nullptr) return nullptr;
  const std::string c = cls(parms);
  Object* corner = ptr(parms, "corner_rad");
  // A missing corner_rad and one whose value is 0 both count as not rounded.
  const bool rounded = corner != nullptr && EXP_ask_value(corner) > 0;
  for (const FaceIndexMap& m : kFaceIndexMaps)
    if (c == m.parms && m.corner == rounded) return &m.map;
  return nullptr;
}
// Labels count from 1 while the vector counts from 0. An index outside the map comes back
// unchanged: with the six-entry map 4 gives 6, but 0 and 7 stay as they are.
int mapped(const std::vector<int>& map, int index) {
  return index >= 1 && static_cast<std::size_t>(index) <= map.size() ? map[static_cast<std::size_t>(index - 1)] : index;
}
// Rewrites the labels held by the record's edge and face references. An edge label is made of two
// record and index pairs, and only the sides that belong to this record are mapped, because a
// neighbour's face indexes do not follow this record's map.
void relabel_record(Orv::FEATURE_RECORD* frec, const std::vector<int>& map) {
  for (Object* eref : list_objects(frec, "edge_reference_list")) {
    Object* f[2] = {nullptr, nullptr};
    Orv::OM::AttributeId fa = att(eref, "feature_record");
    if (OM_ask_array_length(eref, fa) < 2) continue;
    OM_ask_pointers(eref, fa, 0, 2, f);
    auto* idx = static_cast<int*>(OM_ask_array_data(eref, att(eref, "face_index")));
    if (idx == nullptr || OM_ask_array_length(eref, att(eref, "face_index")) < 2) continue;
    // The two indexes are copied out of the object's array so that both new values are worked out
    // first and handed over in one call. An edge between faces 1 and 2 of a rounded pocket goes
    // from 1 and 2 to 7 and 1.
    int i[2] = {idx[0], idx[1]};
    bool changed = false;
    for (int k = 0; k < 2; ++k)
      if (f[k] == frec) {
        const int n = mapped(map, i[k]);
        changed = changed || n != i[k];
        i[k] = n;
      }
    // An edge whose indexes map to themselves is not reset, such as one between faces 1 and 2 of a
    // pocket without rounded corners.
    if (changed) EREF_reset_edge_label_of_eref(eref, frec_of(f[0]), frec_of(f[1]), i[0], i[1]);
  }
  for (Object* fref : list_objects(frec, "face_reference_list")) {
    Orv::FEATURE_RECORD* owner = nullptr;
    int index = 0;
    FREF_ask_face_label_of_fref(fref, &owner, &index);
    const int n = mapped(map, index);
    if (n != index) FREF_replace_face_label_of_fref(fref, owner, n);
  }
}
// Does for the labels on the tool body's own faces what relabel_record does for references. A face
// labelled with another record keeps its label, and a record without a tool body is passed over.
void relabel_tool_body(Orv::FEATURE_RECORD* frec, const std::vector<int>& map) {
  int body = FREC_ask_tool_body(frec);
  if (body == 0) return;
  const int face_class = KI_CLASS_FACE;
  int count = 0, ifail = 0;
  int* faces = nullptr;
  KI_idcoen(&body, &face_class, &count, &faces, &ifail);
  std::vector<int> list(faces, faces + count);
  if (faces != nullptr) SM_free(faces);
  for (int face : list) {
    Orv::FEATURE_RECORD* owner = nullptr;
    int index = 0;
    FREF_ask_face_label_of_face(face, &owner, &index);
    if (owner == frec) overwrite_face_label_attrs(face, frec, mapped(map, index));
  }
}

// The tolerance fix of hollow and offset features.
void fix_tolerance(Object* parms, const char* value_member) {
  Object* value = ptr(parms, value_member);
  // The bounds follow the size of the feature: one ten-thousandth of the scaled value, without its
  // sign. For a value of 2 and a scale of 1 this is 0.0002.
  const double v = std::fabs(EXP_ask_value(value) * scale_first() * 0.0001);
  double model = 0.0;
  int one = 1, ifail = 0;
  KI_oumodp(&one, &model, &ifail);
  // The lower bound is never under the model value reported by KI_oumodp. With v at 0.0002 and a
  // model value of 0.00001 the range is 0.0002 to 0.2, so a tolerance of 0.0001 is raised to
  // 0.0002, 0.5 is cut to 0.2 and 0.01 stays.
  const double low = std::max(v, model), high = 1000 * v;
  const Orv::OM::AttributeId t = att(parms, "tolerance");
  const double tolerance = OM_ask_real(parms, t);
  if (tolerance < low) OM_set_real(parms, t, low);
  else if (tolerance > high) OM_set_real(parms, t, high);
}

// A missing record counts as stamp 0, so it does not pass for later than a record whose stamp is 0
// or more.
int time_stamp(Object* frec) { return frec == nullptr ? 0 : OM_ask_int(frec, att(frec, "time_stamp")); }

// The feature record of the face reference a face label names by its index.
Object* labelled_frec(Object* fref) {
  Orv::FEATURE_RECORD* owner = nullptr;
  int index = 0;
  FREF_ask_face_label_of_fref(fref, &owner, &index);
  // The index of such a label is not a face number but the integer form of a tag, so it is turned
  // back into a tag and resolved. If that does not lead to a FACE_REFERENCE, the function returns
  // null and the caller skips the reference.
  Object* labelled = TAG_ask_pointer_of_tag(CM_convert_int_to_tag(index));
  if (labelled == nullptr || cls(labelled) != "Orv::FACE_REFERENCE") return nullptr;
  return ptr(labelled, "feature_record");
}

// Removes references of a hollow whose labels point at a face reference of a record with a later
// time stamp. Edges are handled first, then faces. A reference still in use is kept in both
// passes, and a face is also kept when an edge in use names its label.
void delete_later_references(Orv::FEATURE_RECORD* hollow) {
  const int stamp = time_stamp(hollow);
  for (Object* eref : list_objects(hollow, "edge_reference_list")) {
    if (reference_in_use(eref)) continue;
    Object* f[2] = {nullptr, nullptr};
    Orv::OM::AttributeId fa = att(eref, "feature_record");
    if (OM_ask_array_length(eref, fa) >= 2) OM_ask_pointers(eref, fa, 0, 2, f);
    auto* idx = static_cast<int*>(OM_ask_array_data(eref, att(eref, "face_index")));
    bool later = false;
    for (int k = 0; k < 2 && idx != nullptr; ++k) {
      // Only the sides that belong to the hollow itself are looked at; the neighbour's index
      // cannot mark the edge as later.
      if (f[k] != hollow) continue;
      Object* labelled = TAG_ask_pointer_of_tag(CM_convert_int_to_tag(idx[k]));
      if (labelled != nullptr && cls(labelled) == "Orv::FACE_REFERENCE" &&
          stamp < time_stamp(ptr(labelled, "feature_record")))
        later = true;
    }
    if (later) EREF_delete_eref(eref);
  }
  for (Object* fref : list_objects(hollow, "face_reference_list")) {
    Object* owner_of_label = labelled_frec(fref);
    // Later means strictly later: for a hollow stamped 12, a label leading to a record stamped 15
    // qualifies and one stamped 12 does not.
    if (owner_of_label == nullptr || time_stamp(owner_of_label) <= stamp || reference_in_use(fref)) continue;
    Orv::FEATURE_RECORD* own = nullptr;
    int index = 0;
    FREF_ask_face_label_of_fref(fref, &own, &index);
    // An edge in use may name this face by the same record and index. Deleting the face reference
    // would leave that edge label without its face, so the reference stays and a note asks for the
    // feature to be recreated.
    bool named = false;
    for (Object* eref : list_objects(own, "edge_reference_list")) {
      if (!reference_in_use(eref)) continue;
      Object* f[2] = {nullptr, nullptr};
      Orv::OM::AttributeId fa = att(eref, "feature_record");
      if (OM_ask_array_length(eref, fa) >= 2) OM_ask_pointers(eref, fa, 0, 2, f);
      auto* idx = static_cast<int*>(OM_ask_array_data(eref, att(eref, "face_index")));
      for (int k = 0; k < 2 && idx != nullptr; ++k)
        if (f[k] == own && idx[k] == index) named = true;
    }
    if (named) {
      const std::string name = get_proper_feature_name(own);
      ERROR_note(kStamp, __LINE__, "%s should be deleted and recreated", name.c_str());
      continue;
    }
    // This is the index labelled_frec resolved above, so the object is there. Its used-by list
    // holds the tags of the references that use it, and this one's tag is taken out before the
    // deletion so that the list does not keep a dead tag.
    Object* labelled = TAG_ask_pointer_of_tag(CM_convert_int_to_tag(index));
    if (auto* used = dynamic_cast<Orv::CM_LIST*>(ptr(labelled, "usedby_fref_list"))) {
      used->nodes.erase(std::remove(used->nodes.begin(), used->nodes.end(),
                                    static_cast<long long>(OM_ask_object_tag(fref))),
                        used->nodes.end());
    }
    FREF_delete_fref(fref);
  }
}

}  // namespace

// Turns the nested parameter lists of old chamfers, blends and tapers into flat ones. A failing
// blend migration ends the step at once, with the records before it already converted.
void cm_convert_v9_edge_parms(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const std::string type = type_name(frec);
    // The list is rebuilt before the migration below, so migrate_blends_to_new_ds meets edge
    // references and not the old pairs of face lists.
    if (type == "CHAMFER" || type == "BLEND" || type == "EDGE_BLEND") cm_convert_edge_parms_list(frec);
    if (type == "BLEND" || type == "EDGE_BLEND") {
      migrate_blends_to_new_ds(frec, true, error);
      if (*error != 0) return;
    }
    if (type == "TAPER") {
      Object* parms = ptr(frec, "parms");
      auto* outer = dynamic_cast<Orv::CM_LIST*>(ptr(parms, "parms_list"));
      if (outer == nullptr) continue;
      Orv::CM_LIST* all = nullptr;
      // The tags are copied because the loop deletes the inner lists as it goes, before the outer
      // list itself is deleted.
      const std::vector<long long> inner = outer->nodes;
      for (long long t : inner) {
        // By tag: an inner list named twice is deleted once.
        auto* list = dynamic_cast<Orv::CM_LIST*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(t)));
        if (list == nullptr) continue;
        // The joined list replaces the one built so far, which is then deleted along with the
        // inner list just taken in. For A, B and C the running list is A, then A with B, then all
        // three.
        Orv::CM_LIST* joined = CM_concat_node_lists(all, list);
        if (all != nullptr) CM_delete_node_list(all);
        all = joined;
        CM_delete_node_list(list);
      }
      CM_delete_node_list(outer);
      // If no inner list could be resolved, this stores null and the taper ends without a list.
      set_ptr(parms, "parms_list", all);
    }
  }
}

// Does two separate jobs for each record: it removes the tool bodies of simple primitives, and it
// gives chamfers subtype 2 and an angle expression. The two never meet in one record, since
// is_simple_primitive refuses a CHAMFER.
void cm_convert_v9_tool_bodies(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const int body = FREC_ask_tool_body(frec);
    if (body != 0 && ptr(frec, "instance_set_list") == nullptr && is_simple_primitive(frec)) {
      // Contents go first, then the body, and then the record's tool body is set to 0 so that
      // later steps do not take up the deleted one.
      delete_tool_body_contents(body);
      int one = 1, ifail = 0;
      KI_delent(&one, &body, &ifail);
      FREC_set_tool_body(frec, 0);
    }
    if (type_name(frec) == "CHAMFER") {
      Object* parms = ptr(frec, "parms");
      if (parms == nullptr) continue;
      OM_set_int(frec, att(frec, "subtype"), 2);
      // The host formats the zero, and HostArray releases the text on each way out. A null text is
      // reported as a lack of memory.
      const varnel::HostArray<char> text(EXP_format_value(0.0));
      if (failed(text.get() == nullptr ? SM_ERROR_NO_MEMORY : 0, error)) return;
      Object* theta = nullptr;
      const int status = EXP_create_const(CONTEXT_ask_work_part(), text.get(), &theta);
      // The expression is attached before the status is tested, so whatever the call produced
      // hangs on the parameters even when it also reports an error.
      set_ptr(parms, "theta", theta);
      if (failed(status, error)) return;
      if ((parms->stateFlags & 4u) == 0) OM__log(parms);
      MODL_check_chamfer_parms(0, 2, parms, error);
      if (*error != 0) return;
    }
  }
}

// Takes V9 positioning constraints off the records and writes their points into the parameter
// expressions, in the feature's own coordinates. Slots with path type 2 and swept pads and pockets
// become brep features instead, and grooves are left out. The first error ends the step, with
// earlier records already changed.
void cm_convert_v9_parm_constraints(int* error) {
  *error = 0;
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    if (ptr(frec, "parms") == nullptr) continue;
    const std::string type = type_name(frec);
    // These are kinds that is_simple_primitive refuses, so the tool body step that the driver runs
    // earlier has not removed their bodies.
    if ((contains(type, "SLOT") && slot_path_type(frec) == 2) || type == "SWEPT_PAD" || type == "SWEPT_POCKET") {
      es7077(FREC_ask_body_entity(frec));
      int status = 0;
      convert_to_brep_feature(frec, &status);
      if (failed(status, error)) return;
      continue;
    }
    if (contains(type, "GROOVE")) continue;
    // True for a record that has an instance set list but is not of type INSTANCE itself. Its
    // constraints are treated differently below: it gets a fresh tool body, and no new transform.
    const bool instance = type != "INSTANCE" && ptr(frec, "instance_set_list") != nullptr;
    int count = 0, status = 0;
    Object** exps = nullptr;
    FREC_ask_exps_of_frec(frec, &count, &exps, &status);
    // Copied and freed before the status is tested, so the array is released on the error path
    // too.
    std::vector<Object*> list(exps, exps + count);
    if (exps != nullptr) SM_free(exps);
    if (failed(status, error)) return;
    Object *point_face = nullptr, *dir_face = nullptr, *point_thru = nullptr, *trim = nullptr;
    // These positions in the expression list are needed later to take the constraint out and put
    // it back in the same slot; -1 means there is none. If a kind occurs twice, the last one
    // counts.
    int thru_at = -1, trim_at = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
      Object* o = list[i];
      if (o == nullptr || cls(o) != "Orv::PARM_CONSTRAINT") continue;
      const std::string t = type_name(o);
      if (t == "POINT_FACE") point_face = o;
      if (t == "DIR_FACE") dir_face = o;
      if (t == "POINT_THRU") point_thru = o, thru_at = static_cast<int>(i);
      if (t == "TRIM_LENGTH") trim = o, trim_at = static_cast<int>(i);
    }
    // The lambda below reads this by reference, and both branches on dir_face fill it. Calling
    // write_point before one of them has run would use uninitialised numbers.
    double inverse[16];
    auto write_point = [&](Object* constraint, const char* parms_member) {
      // At most three values are used, and values that are absent or cannot be read count as 0.
      const int n = std::min(OM_ask_int(constraint, att(constraint, "number_of_values")), 3);
      auto* v = static_cast<double*>(nullptr);
      std::vector<double> values(3, 0.0);
      Orv::OM::AttributeId va = att(constraint, "values");
      if (OM_ask_array_length(constraint, va) >= std::max(n, 0) && n > 0) {
        v = static_cast<double*>(OM_ask_array_data(constraint, va));
        if (v != nullptr) std::copy(v, v + n, values.begin());
      }
      double out[3];
      // The point goes back through the record's transform and is then scaled. With a transform
      // that only moves by 10 along the first axis, the point 12, 5, 0 becomes 2, 5, 0, and a
      // scale factor of 2 makes it 4, 10, 0.
      transform_point(inverse, values.data(), out);
      for (int i = 0; i < n; ++i) out[i] *= scale_factor();
      std::vector<Object*> point = array_objects(ptr(constraint, parms_member), "reference_point");
      for (std::size_t i = 0; i < 3 && i < point.size(); ++i)
        if (failed(write_value(point[i], out[i]), error)) return false;
      return true;
    };
    auto make_tool_body = [&] {
      int status = 0;
      // The new body is recorded only when the host reports success, so a failure leaves the
      // record's present tool body entry alone.
      const int body = FMI_invoke_create_body(frec, 0, &status);
      if (failed(status, error)) return false;
      FREC_set_tool_body(frec, body);
      return true;
    };
    if (dir_face != nullptr) {
      // One link list per record with a DIR_FACE constraint, deleted when the record
      // is done: the host sees the same single-element link list as with one list
      // for the whole step, and none outlives it.
      const int token = 10001, one = 1;
      const int element = static_cast<int>(OM_ask_object_tag(ptr(dir_face, "face_ref")));
      int link = 0, ifail = 0;
      KI_crlist(&token, &one, &element, &link, &ifail);
      if (failed(ifail, error)) return;
      // A destructor does the deletion because the code below has several error returns and each
      // must release the link list.
      struct DropList {
        int list;
        ~DropList() {
          varnel::clean_up("KI_delent", [this] {
            int one = 1, ifail = 0;
            KI_delent(&one, &list, &ifail);
          });
        }
      } drop{link};
      CM_misc_set_link_fref_list(link);
      double m[16];
      cm_eval_transform(frec, 1, 1, m);
      if (!invert(m, inverse)) std::copy(m, m + 16, inverse);
      // The values are read out of the constraint here because delete_parm_constraint runs further
      // down.
      if (point_face != nullptr && !write_point(point_face, "parms")) return;
      if (point_thru != nullptr) {
        // The through point and the trim length must outlive the deletion. Their slots are emptied
        // so that delete_parm_constraint does not find them there, and they are put back at the
        // same positions afterwards.
        FEATURE_set_parms(frec, thru_at, nullptr);
        if (trim_at >= 0) FEATURE_set_parms(frec, trim_at, nullptr);
      }
      delete_parm_constraint(frec, 1, &status);
      if (failed(status, error)) return;
      if (point_thru != nullptr) {
        FEATURE_set_parms(frec, thru_at, point_thru);
        if (trim_at >= 0) FEATURE_set_parms(frec, trim_at, trim);
      }
      if (CM_misc_ask_link_fref_list() != 0 && !instance) {
        // The global record is set for these two calls only and cleared before the status is
        // tested, so an error return does not leave it pointing at this record.
        FREC_set_global_feature_record(frec);
        status = 0;
        create_transform(frec, 6, &status);
        if (status == 0) assign_tool_face_transform(frec, &status);
        FREC_set_global_feature_record(nullptr);
        if (failed(status, error)) return;
      }
    } else {
      double m[16];
      cm_eval_transform(frec, 1, 1, m);
      if (!invert(m, inverse)) std::copy(m, m + 16, inverse);
    }
    if (point_thru != nullptr && (type == "CBORE_HOLE" || type == "CSUNK_HOLE" || instance)) {
      if (!write_point(point_thru, "parms")) return;
      if (instance && !make_tool_body()) return;
    }
    if (trim != nullptr && instance && !make_tool_body()) return;
  }
}

// Where the old labels sit depends on the record: for one with an instance set they are on the
// references of each instance and on the faces of the master's tool body, otherwise on the
// record's own references.
void cm_remap_v9_rect_face_indexes(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const std::vector<int>* map = face_index_map(frec);
    if (map == nullptr) continue;
    if (ptr(frec, "instance_set_list") != nullptr) {
      for (Orv::FEATURE_RECORD* instance : ISET_ask_instances_of_master(frec)) relabel_record(instance, *map);
      relabel_tool_body(frec, *map);
    } else {
      relabel_record(frec, *map);
    }
  }
}

// Works in three passes whose order matters: log solids without a kernel body for deletion, clear
// or delete references that depend on them, then find a body for records without a feature or
// delete the record. The later passes rely on the marks and cleared tags left by the earlier ones.
void cm_delete_dead_v104_references() {
  Orv::CM_part* cm = current_cm_part();
  if (cm == nullptr) return;
  const int solid = 70;
  tag_t entity = NULL_TAG;
  // The host moves entity on with each call, starting from NULL_TAG, and hands back NULL_TAG at
  // the end.
  while (es0064(&solid, &entity) != NULL_TAG)
    if (!OCC_is_occurrence(entity) && ES_ask_entity_subtype(entity) != 4 && ES_solid_ask_kernix_tag(entity) == -1)
      UPDATE_log_entity_to_delete(entity);
  auto dead = [](Object* reference) {
    const int krnx = OM_ask_int(reference, att(reference, "krnx_tag"));
    const tag_t eid = OM_ask_tag(reference, att(reference, "zj_eid"));
    // A kernel tag of -1 counts as dead but 0 does not. Since 0 is what the code below writes into
    // references it keeps, a cleaned reference is not picked up again.
    return krnx == -1 || (eid != NULL_TAG && UPDATE_is_entity_logged_to_delete(eid));
  };
  for (Object* fref : cm->FaceReferences()) {
    if (!dead(fref)) continue;
    if (reference_in_use(fref)) {
      // Something still refers to this object, so it stays, but without the tags of the entity
      // that is going away.
      OM_set_tag(fref, att(fref, "zj_eid"), NULL_TAG);
      OM_set_int(fref, att(fref, "krnx_tag"), 0);
    } else {
      FREF_delete_fref(fref);
    }
  }
  for (Object* eref : cm->EdgeReferences()) {
    if (!dead(eref)) continue;
    if (reference_in_use(eref)) {
      OM_set_tag(eref, att(eref, "zj_eid"), NULL_TAG);
      OM_set_int(eref, att(eref, "krnx_tag"), 0);
    } else {
      EREF_delete_eref(eref);
    }
  }
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const Orv::OM::AttributeId feature = att(frec, "feature_tag");
    if (OM_ask_int(frec, feature) != -1) continue;
    // The attribute is read afresh on each call because FREC_set_frec_feats_of_target is expected
    // to fill it in between. Both 0 and -1 mean that there is no feature yet.
    auto has_feature = [&] { return OM_ask_int(frec, feature) != -1 && OM_ask_int(frec, feature) != 0; };
    // Tries the bodies of the record's live faces first and its top body references second, and
    // stops at the first one that yields a feature.
    for (Object* fref : list_objects(frec, "face_reference_list")) {
      if (has_feature()) break;
      int face = OM_ask_int(fref, att(fref, "krnx_tag"));
      if (face == 0 || face == -1) continue;
      int body = 0, ifail = 0;
      KI_enbyfa(&face, &body, &ifail);
      if (ifail == 0 && body != 0) FREC_set_frec_feats_of_target(frec, body);
    }
    int count = 0;
    tag_t* brefs = nullptr;
    BREF_ask_top_brefs_of_frec(frec, &count, &brefs);
    std::vector<tag_t> top(brefs, brefs + count);
    if (brefs != nullptr) SM_free(brefs);
    for (tag_t bref : top) {
      if (has_feature()) break;
      Object* b = TAG_ask_pointer_of_tag(bref);
      const int body = b == nullptr ? 0 : OM_ask_int(b, att(b, "krnx_tag"));
      if (body != 0 && body != -1) FREC_set_frec_feats_of_target(frec, body);
    }
    if (has_feature()) continue;
    OM_set_int(frec, feature, 0);
    if (const int tool = FREC_ask_tool_body(frec)) delete_tool_body_contents(tool);
    // The body entity has to be asked for before the record is deleted; its tag is then taken out
    // of the part's body list.
    const tag_t body_eid = FREC_ask_body_entity(frec);
    delete_feature_record(frec);
    if (auto* list = dynamic_cast<Orv::CM_LIST*>(ptr(cm, "body_eid_list")))
      list->nodes.erase(std::remove(list->nodes.begin(), list->nodes.end(), static_cast<long long>(body_eid)),
                        list->nodes.end());
  }
}

// Strips three named attributes from the tool bodies of records that are not meta records, and
// removes the body of BREP records whose entity is of type 70 and subtype 1.
void cm_convert_v104_tool_bodies(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const int tool = FREC_ask_tool_body(frec);
    if (tool != 0 && !FREC_is_a_meta_frec(frec)) {
      del_attrs(tool, "root");
      del_attrs(tool, "meta");
      del_attrs(tool, "hobj");
    }
    tag_t entity = FREC_ask_body_entity(frec);
    // When the record names no body entity, the part's tag pairs are searched for the one that
    // belongs to the tool body. The loop runs to the end, so the last match counts.
    if (entity == NULL_TAG && tool != 0)
      for (const Orv::CM_tag_pair& pair : Orv::CM_part_tag_pairs(cm))
        if (pair.ki_tag == tool) entity = pair.entity;
    if (type_name(frec) != "BREP" || entity == NULL_TAG || !RM_is_entity(entity)) continue;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(entity, &type, &subtype);
    if (type != 70 || subtype != 1) continue;
    es7070(entity);
    delete_zj_body(tool);
    // The body has just been deleted, so the record must not go on naming its entity.
    OM_set_tag(frec, att(frec, "body_eid"), NULL_TAG);
  }
}

// Both types have their tolerance bounded, a hollow by its thickness and an offset by its value;
// only a hollow also loses references to later records.
void cm_convert_v104_hollow_offset(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    const std::string type = type_name(frec);
    Object* parms = ptr(frec, "parms");
    if (parms == nullptr) continue;
    if (type == "HOLLOW") {
      fix_tolerance(parms, "thickness");
      delete_later_references(frec);
    } else if (type == "OFFSET") {
      fix_tolerance(parms, "value");
    }
  }
}

// Gives sleeping faces and edges a parent body from their record's top bodies when the present
// parent is not one of them. Entities of an unexpected type are noted and skipped, and protected
// records are left alone.
void CM_add_sleepy_elements_to_sets(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  // Both maps live for the step only.
  std::map<Orv::FEATURE_RECORD*, bool> owns_features;
  std::map<Orv::FEATURE_RECORD*, std::vector<tag_t>> body_sets;
  // Many references share a record, so the host's answer is kept per record and asked for once.
  auto owns = [&](Orv::FEATURE_RECORD* frec) {
    auto it = owns_features.find(frec);
    if (it == owns_features.end()) it = owns_features.emplace(frec, FREC_is_a_feat_frec(frec)).first;
    return it->second;
  };
  // The body references of a record in the order found (the first member is the
  // candidate parent body).
  auto set_of = [&](Orv::FEATURE_RECORD* frec) -> const std::vector<tag_t>& {
    // The function returns a reference, so the empty answer must outlive the call.
    static const std::vector<tag_t> none;
    if (frec == nullptr) {
      ERROR_assertion_failed(kStamp, __LINE__, "NULL frec encountered while asking for top body");
      return none;
    }
    auto it = body_sets.find(frec);
    if (it != body_sets.end()) return it->second;
    std::vector<tag_t> members;
    int count = 0;
    tag_t* brefs = nullptr;
    BREF_ask_top_brefs_of_frec(frec, &count, &brefs);
    std::vector<tag_t> top(brefs, brefs + count);
    if (brefs != nullptr) SM_free(brefs);
    for (tag_t b : top) {
      const tag_t eid = BREF_ask_zjeid_of_bref(b);
      // Repeats are dropped but the order is kept, because move_to takes the first member as the
      // new parent.
      if (eid != NULL_TAG && std::find(members.begin(), members.end(), eid) == members.end()) members.push_back(eid);
    }
    // Entries of a std::map do not move when others are added, so a reference returned earlier
    // stays valid while further records are looked up.
    return body_sets.emplace(frec, std::move(members)).first->second;
  };
  auto in = [](const std::vector<tag_t>& set, tag_t body) {
    return std::find(set.begin(), set.end(), body) != set.end();
  };
  // This runs before anything is moved: a single feature-owning record without a body reference
  // ends the step with all parents unchanged.
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords())
    if (owns(frec) && FREC_ask_bref(frec) == NULL_TAG) return;

  // The order of the tests matters: the sleep state is asked only for a tag that is set and names
  // an entity.
  auto sleeping = [](tag_t eid) { return eid != NULL_TAG && RM_is_entity(eid) && RM_ask_sleep_state(eid); };
  auto move_to = [](tag_t eid, const std::vector<tag_t>& candidates) {
    if (candidates.empty()) return;
    const tag_t first = candidates.front();
    // Only the first body is considered. If it is due for deletion, the element stays where it is
    // rather than going to the second.
    if (!UPDATE_is_entity_logged_to_delete(first)) ES_solid_set_parent_body(eid, first, 0);
  };
  for (Object* fref : cm->FaceReferences()) {
    const tag_t eid = FREF_ask_zj_eid_of_fref(fref);
    if (!sleeping(eid)) continue;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(eid, &type, &subtype);
    if (!((type == 70 && subtype == 2) || type == 197)) {
      ERROR_note(kStamp, __LINE__, "got bad eid %u from fref &%p - type %d/%d", eid, static_cast<void*>(fref), type,
                 subtype);
      continue;
    }
    Orv::FEATURE_RECORD* frec = frec_of(ptr(fref, "feature_record"));
    if (frec == nullptr || !owns(frec) || CM_is_a_protected_frec(frec)) continue;
    const std::vector<tag_t>& set = set_of(frec);
    if (!in(set, ES_solid_ask_parent_body(eid))) move_to(eid, set);
  }
  for (Object* eref : cm->EdgeReferences()) {
    const tag_t eid = OM_ask_tag(eref, att(eref, "zj_eid"));
    if (!sleeping(eid)) continue;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(eid, &type, &subtype);
    if (!((type == 70 && subtype == 3) || type == 196)) {
      ERROR_note(kStamp, __LINE__, "got bad eid %u from eref &%p - type %d/%d", eid, static_cast<void*>(eref), type,
                 subtype);
      continue;
    }
    Orv::FEATURE_RECORD *first = nullptr, *second = nullptr;
    EREF_ask_frecs_of_eref(eref, &first, &second);
    // Only the first record has to own features and be unprotected. The second merely helps to
    // decide whether the present parent is acceptable.
    if (first == nullptr || !owns(first) || CM_is_a_protected_frec(first)) continue;
    // With two records the second's set is searched first (a null one is reported by
    // the lookup and has no members).
    const tag_t parent = ES_solid_ask_parent_body(eid);
    const bool found = second != first ? in(set_of(second), parent) || in(set_of(first), parent)
                                       : in(set_of(first), parent);
    // An edge whose parent is in either record's set stays put; otherwise it goes to the first
    // body of the first record, even when the second has bodies too.
    if (!found) move_to(eid, set_of(first));
  }
}

// First collects the curves that valid snapshots of edge references still name, then deletes
// sleeping curves that nothing refers to. The set must be complete before the second part starts,
// or curves in use would look free.
void cm_convert_curve_snapshots(unsigned* part) {
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(CM_ask_cm_part(*part));
  Orv::OM::TagSet* curves = OM_create_tag_set(nullptr);
  // Deletes the tag set on each way out, including a host exception in either pass.
  struct Drop {
    Orv::OM::TagSet* set;
    ~Drop() { varnel::clean_up("OM_delete_object", [this] { OM_delete_object(set); }); }
  } drop{curves};
  static const Orv::OM::ClassId frec_class = Orv::CM_ask_class_id("FEATURE_RECORD");
  if (cm != nullptr)
    for (Object* eref : cm->EdgeReferences()) {
      // Guards against a chain that leads back into itself: with A, B and A again, the walk stops
      // at the second A.
      std::vector<tag_t> seen;
      for (Object* snap = ptr(eref, "snapshot"); snap != nullptr;) {
        if (std::find(seen.begin(), seen.end(), OM_ask_object_tag(snap)) != seen.end()) break;
        seen.push_back(OM_ask_object_tag(snap));
        // The next link is read first because the snapshot may be deleted a few lines down.
        Object* next = ptr(snap, "next_snapshot");
        Object* feature = ptr(snap, "referencing_feature");
        // A snapshot needs a referencing feature of the FEATURE_RECORD class. One without it is
        // deleted and its curve is not added to the set, so the second part may remove that curve
        // as well.
        if (feature == nullptr || !Orv::OM::IsSubClass(feature->GetClassId(), frec_class)) {
          EREF_delete_snapshot(eref, snap);
        } else if (const tag_t curve = OM_ask_tag(snap, att(snap, "curve")); curve != NULL_TAG) {
          OM_insert_into_tag_set(curves, curve);
        } else if (OM_ask_logical(snap, att(snap, "up_to_date"))) {
          OM_set_logical(snap, att(snap, "up_to_date"), false);
        }
        snap = next;
      }
    }
  for (int type : {3, 5, 6, 9}) {
    // Deletion waits until the cycle is finished, because each call continues from the entity e
    // and needs it to exist still.
    std::vector<tag_t> doomed;
    for (tag_t e = ES_cycle_entities_by_type(*part, type, NULL_TAG); e != NULL_TAG;
         e = ES_cycle_entities_by_type(*part, type, e)) {
      if (!RM_ask_sleep_state(e) || OM_is_in_tag_set(curves, e)) continue;
      int codes = 0, relationships = 0, uses = 0;
      rm517(&e, &codes, &relationships);
      rm504(&e, &uses);
      const int refs = OM_count_referencing_top_objects(e, 0);
      const int links = es_dcurve_ask_num_links(e);
      // All four counts must be 0; one relationship, use, reference or link is enough to keep the
      // curve.
      if (relationships + uses + refs + links == 0) doomed.push_back(e);
    }
    for (tag_t e : doomed) {
      varnel::TransientModBracket mark(*part);
      UPDATE_delete_objects_immediately(1, &e);
    }
  }
}

// Folds the effect of hierarchies into the records' own transforms and then removes the
// hierarchies. The first loop over the records evaluates transforms through the hierarchies, so
// nothing may be detached until that loop has finished; only then are records and body references
// unhooked and the objects deleted.
void cm_flatten_hierarchies(Orv::CM_part* cm) {
  if (cm == nullptr) return;
  bool any = false;
  for (Object* bref : cm->BodyReferences()) any = any || BREF_ask_hobj_of_bref(bref) != nullptr;
  // A part in which no body reference has a hierarchy is left wholly untouched, including the
  // sense flag set on sweeps below.
  if (!any) return;
  auto remove_transform = [](Orv::FEATURE_RECORD* frec) {
    Object* t = ptr(frec, "transform");
    if (t == nullptr) return;
    set_ptr(frec, "transform", nullptr);
    if (const int status = delete_transform(t)) ERROR_raise(kStamp, __LINE__, status, "Serious modeling error");
  };
  auto matrix_of = [](Object* transform, double m[16]) {
    Object* cmm = ptr(transform, "matrix");
    // Indexes 0, 5, 10 and 15 form the diagonal, so the result starts as the identity. It remains
    // so when the matrix is missing or has fewer than 16 elements.
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
    if (cmm == nullptr) return;
    auto* v = static_cast<double*>(OM_ask_array_data(cmm, att(cmm, "elements")));
    if (v != nullptr && OM_ask_array_length(cmm, att(cmm, "elements")) >= 16) std::copy(v, v + 16, m);
  };
  // Reuses the record's transform and matrix when they exist and creates only what is missing. If
  // create_transform reports success but leaves the member empty, a TRANSFORM is made and attached
  // directly.
  auto store = [&](Orv::FEATURE_RECORD* frec, const double m[16]) {
    Object* t = ptr(frec, "transform");
    if (t == nullptr) {
      int status = 0;
      create_transform(frec, 0, &status);
      if (status != 0) ERROR_raise(kStamp, __LINE__, status, "Serious modeling error");
      t = ptr(frec, "transform");
      if (t == nullptr) {
        t = CM_create_object(CM__ask_part_ptr_of_tag(CM__ask_current_part_ptr()), "TRANSFORM");
        set_ptr(frec, "transform", t);
      }
    }
    Object* cmm = ptr(t, "matrix");
    if (cmm == nullptr) {
      cmm = CM_create_object(nullptr, "CM_matrix");
      set_ptr(t, "matrix", cmm);
    }
    // The array gets its length before the 16 values are written into it.
    OM_set_array_length(cmm, att(cmm, "elements"), 16, nullptr, nullptr);
    OM_set_reals(cmm, att(cmm, "elements"), 0, 16, m);
  };
  static const Orv::OM::ClassId curve_parms = Orv::CM_ask_class_id("FEATURE_CURVE_PARMS");
  // Picks out sweeps that belong to a udf with an algorithm_version of 0 or less. The loop below
  // leaves the transforms of these records as they are.
  auto sweep_of_old_udf = [](Orv::FEATURE_RECORD* frec) {
    if (type_name(frec) != "SWEEP") return false;
    Object* udf = ptr(frec, "udf");
    Object* uparms = ptr(udf, "parms");
    return udf != nullptr && uparms != nullptr && OM_ask_int(uparms, att(uparms, "algorithm_version")) <= 0;
  };
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    Object* parms = ptr(frec, "parms");
    const bool curve = parms != nullptr && curve_parms != 0 && Orv::OM::IsSubClass(parms->GetClassId(), curve_parms);
    if (curve || UDF_frec_is_a_udf(frec) || FREC_is_a_meta_frec(frec)) {
      remove_transform(frec);
    } else if (ISET_is_an_instance_frec(frec)) {
      if (!array_objects(frec, "rpo_transforms").empty() || ptr(frec, "transform") == nullptr) continue;
      double m[16];
      // The matrix is copied out before the transform that holds it is deleted.
      matrix_of(ptr(frec, "transform"), m);
      remove_transform(frec);
      Orv::FEATURE_RECORD* iset = ISET_ask_iset_of_instance(frec);
      if (iset == nullptr) continue;
      if (Object* t = ptr(iset, "transform")) {
        double own[16];
        matrix_of(t, own);
        // The array own is both a factor and the result, so this relies on MTX4_multiply allowing
        // the two to overlap.
        MTX4_multiply(own, m, own);
        store(iset, own);
      } else {
        store(iset, m);
      }
    } else if (!sweep_of_old_udf(frec)) {
      if (ISET_is_an_initial_master_frec(frec) && type_name(frec) == "SWEEP" && ptr(frec, "transform") != nullptr) {
        double m[16], inv[16];
        matrix_of(ptr(frec, "transform"), m);
        // For these sweeps the inverse replaces the stored transform first, so the evaluation
        // below starts from the inverse. A matrix that cannot be inverted is left as stored.
        if (invert(m, inv)) store(frec, inv);
      }
      double full[16];
      CM_eval_trans_use_hier(frec, 1, 0, 1, full);
      // A result that equals the identity within 1e-10 is stored as no transform at all, which
      // also removes one that was there before.
      if (!MTX4_is_identity(full, 1e-10)) store(frec, full);
      else remove_transform(frec);
    }
    if (FREC_is_a_meta_frec(frec) && UDF_frec_is_a_udf(frec)) {
      Object* uparms = ptr(frec, "parms");
      bool has_sweep = false;
      for (Object* c : list_objects(uparms, "components")) has_sweep = has_sweep || type_name(c) == "SWEEP";
      // For an old meta record with a sweep among its components, the evaluated transform goes to
      // the record its udf member names, since its own was removed above.
      if (uparms != nullptr && OM_ask_int(uparms, att(uparms, "algorithm_version")) <= 0 && has_sweep) {
        double full[16];
        CM_eval_trans_use_hier(frec, 1, 0, 1, full);
        if (!MTX4_is_identity(full, 1e-10))
          if (auto* udf = frec_of(ptr(frec, "udf"))) store(udf, full);
      }
    }
  }
  for (Orv::FEATURE_RECORD* frec : cm->FeatureRecords()) {
    CM_delete_hier_from_frec(frec);
    set_ptr(frec, "hierarchy_terminator", nullptr);
    // The flag is combined with OR, so the other bits of sense survive and setting it again
    // changes nothing: 1 becomes 0x40001 and stays so.
    if (type_name(frec) == "SWEEP")
      if (Object* parms = ptr(frec, "parms"))
        OM_set_int(parms, att(parms, "sense"), OM_ask_int(parms, att(parms, "sense")) | 0x40000);
  }
  // Several body references may share one hierarchy, so each is collected once and deleted once.
  // The part's objects are searched as well, to catch hierarchies that no body reference names.
  std::vector<Object*> hierarchies;
  for (Object* bref : cm->BodyReferences()) {
    if (Object* h = BREF_ask_hobj_of_bref(bref))
      if (std::find(hierarchies.begin(), hierarchies.end(), h) == hierarchies.end()) hierarchies.push_back(h);
    BREF_set_hobj_of_bref(bref, nullptr);
  }
  for (Object* o : cm->Objects())
    if (cls(o) == "Orv::HIERARCHY" && std::find(hierarchies.begin(), hierarchies.end(), o) == hierarchies.end())
      hierarchies.push_back(o);
  for (Object* h : hierarchies) {
    // The lists go while their owner still exists; the hierarchy is then taken out of the part
    // before it is deleted, so the part does not keep a pointer to it.
    drop_list(h, "subobject_list");
    drop_list(h, "feature_list");
    cm->RemoveObject(h);
    OM_delete_object(h);
  }
}

// Turns an existing record into one of type SS that owns a deep copy of the given parameters and
// has no constraints, expression references or transform from its former type. A null record is
// accepted and leaves the error at 0.
void cm_make_ss_frec(Orv::FEATURE_RECORD* frec, const Object* parms, int* error) {
  *error = 0;
  if (frec == nullptr) return;
  OM_set_string(frec, att(frec, "type"), "SS");
  delete_parm_constraint(frec, 0, error);
  if (*error != 0) return;
  destroy_exp_refs(frec);
  Object* old = ptr(frec, "parms");
  // The copy is made and attached before the old parameters are deleted, so the record does not
  // point at a deleted object, and the call also works when parms is the record's present
  // parameter object.
  set_ptr(frec, "parms", OM_deep_copy_object(parms, frec));
  if (old != nullptr) CM_delete_sub_object(old);
  if (Object* t = ptr(frec, "transform")) {
    // Detached first, for the same reason as in the flattening step: the record must not name a
    // transform that is being deleted.
    set_ptr(frec, "transform", nullptr);
    delete_transform(t);
  }
}
