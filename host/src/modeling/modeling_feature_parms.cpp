// Concept model: services of the modeling steps on feature parameters and sleepy
// elements (feature-record flags, instance sets, boundary, face and edge references,
// parameter constraints, snapshots and hierarchy transforms).
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "system/hand_out.h"
#include "modeling_internal.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace zjhost::modeling::detail {
// Answers and edits what the modeling steps need to know about feature records and the references
// around them. State lives in two places: side tables keyed by tag or face number, in the
// ParamStore and the steps store, and attributes on the objects themselves, reached through
// cm_att. Services commonly call an entry hook first, and a status from it ends the call early,
// with output parameters already preset. The setters at the end of the file fill the ParamStore
// tables that the queries read, and a registered reset hook puts back a default store.
ParamStore& params() {
  // Allocated on first use and never freed, so the store can be reached during static
  // initialisation and while other statics are being destroyed.
  static ParamStore* s = new ParamStore;
  return *s;
}
}  // namespace zjhost::modeling::detail

namespace {
using zjhost::modeling::detail::add_list_node;
using zjhost::modeling::detail::cm_att;
using zjhost::modeling::detail::identity;
using zjhost::modeling::detail::params;
using zjhost::modeling::detail::ParamStore;
using zjhost::modeling::detail::remove_tag;
using zjhost::modeling::detail::steps;

// The hook assigns a new value to the same store object, so the reference from params() stays
// valid across a reset, while references and iterators into its tables do not. The comma
// expression only gives the constant its value.
[[maybe_unused]] const bool kParamsRegistered =
    (zjhost::register_reset_hook("modeling-params", [] { params() = ParamStore{}; }), true);
// A status from the hook overrides the stored flags: 0 reads as false, anything else as true.
// Otherwise the flag is on when its name is in the record's set. Using find keeps a query from
// adding an entry for an unknown record.
bool flag(const char* service, Orv::FEATURE_RECORD* frec, const char* name) {
  if (auto st = zjhost::enter(service, frec ? frec->tag_ : 0u)) return *st != 0;
  if (frec == nullptr) return false;
  auto it = params().flags.find(frec->tag_);
  return it != params().flags.end() && it->second.count(name) != 0;
}
// Gives nullptr both for a null object and for one of another class, so lookup results can be
// passed in unchecked.
Orv::FEATURE_RECORD* as_frec(Orv::OM::Object* o) { return dynamic_cast<Orv::FEATURE_RECORD*>(o); }
// The two feature records and face indexes of an edge reference.
void edge_label(Orv::OM::Object* eref, Orv::OM::Object* frecs[2], int indexes[2]) {
  frecs[0] = frecs[1] = nullptr;
  indexes[0] = indexes[1] = 0;
  Orv::OM::AttributeId f = cm_att(eref, "feature_record"), i = cm_att(eref, "face_index");
  // The two arrays are read independently, and only when they hold at least two entries. A shorter
  // one leaves its half of the label at null records or zero indexes.
  if (OM_ask_array_length(eref, f) >= 2) OM_ask_pointers(eref, f, 0, 2, frecs);
  if (OM_ask_array_length(eref, i) >= 2) {
    auto* v = static_cast<int*>(OM_ask_array_data(eref, i));
    if (v != nullptr) indexes[0] = v[0], indexes[1] = v[1];
  }
}
}  // namespace

// The quoted names in these queries are the keys that set_frec_flag stores. If only one side is
// renamed, the query silently reads false.
bool FREC_is_a_feat_frec(Orv::FEATURE_RECORD* frec) { return flag("FREC_is_a_feat_frec", frec, "feat"); }
bool CM_is_a_protected_frec(Orv::FEATURE_RECORD* frec) { return flag("CM_is_a_protected_frec", frec, "protected"); }
bool FREC_is_a_meta_frec(Orv::FEATURE_RECORD* frec) { return flag("FREC_is_a_meta_frec", frec, "meta"); }
bool UDF_frec_is_a_udf(Orv::FEATURE_RECORD* frec) { return flag("UDF_frec_is_a_udf", frec, "udf"); }
bool ISET_is_an_instance_frec(Orv::FEATURE_RECORD* frec) { return flag("ISET_is_an_instance_frec", frec, "instance"); }
bool ISET_is_an_initial_master_frec(Orv::FEATURE_RECORD* frec) {
  return flag("ISET_is_an_initial_master_frec", frec, "initial_master");
}
Orv::FEATURE_RECORD* ISET_ask_iset_of_instance(Orv::FEATURE_RECORD* frec) {
  // The hook stands left of the null test, so it also sees calls with a null record, as tag 0. The
  // same order is used throughout these services.
  if (zjhost::enter("ISET_ask_iset_of_instance", frec ? frec->tag_ : 0u) || frec == nullptr) return nullptr;
  return as_frec(static_cast<Orv::OM::Object*>(OM_ask_pointer(frec, cm_att(frec, "master_feature_record"))));
}
std::vector<Orv::FEATURE_RECORD*> ISET_ask_instances_of_master(Orv::FEATURE_RECORD* master) {
  std::vector<Orv::FEATURE_RECORD*> out;
  if (zjhost::enter("ISET_ask_instances_of_master", master ? master->tag_ : 0u) || master == nullptr) return out;
  // Stored order is kept, but tags that do not resolve to a FEATURE_RECORD are dropped, so the
  // result can be shorter than the stored list.
  for (tag_t t : params().instances[master->tag_])
    if (auto* f = as_frec(zjhost::object_of_tag(t))) out.push_back(f);
  return out;
}
void BREF_ask_top_brefs_of_frec(Orv::FEATURE_RECORD* frec, int* count, tag_t** brefs) {
  *count = 0;
  *brefs = nullptr;
  if (zjhost::enter("BREF_ask_top_brefs_of_frec", frec ? frec->tag_ : 0u) || frec == nullptr) return;
  const auto& list = params().top_brefs[frec->tag_];
  if (list.empty()) return;
  // A temporary copy is handed out, so the caller's array does not alias the stored list. An empty
  // list has already returned with count 0 and a null array.
  zjhost::detail::hand_out(std::vector<tag_t>(list.begin(), list.end()), count, brefs);
}
tag_t FREC_ask_bref(Orv::FEATURE_RECORD* frec) {
  // Here the hook's status is itself the answer, returned as a tag. Without one, the first top
  // bref counts as the record's bref, so the order given to set_top_brefs matters.
  if (auto st = zjhost::enter("FREC_ask_bref", frec ? frec->tag_ : 0u)) return static_cast<tag_t>(*st);
  if (frec == nullptr) return NULL_TAG;
  const auto& list = params().top_brefs[frec->tag_];
  return list.empty() ? NULL_TAG : list.front();
}
Orv::OM::Object* BREF_ask_hobj_of_bref(Orv::OM::Object* bref) {
  if (zjhost::enter("BREF_ask_hobj_of_bref", bref ? bref->tag_ : 0u) || bref == nullptr) return nullptr;
  return static_cast<Orv::OM::Object*>(OM_ask_pointer(bref, cm_att(bref, "hierarchy")));
}
void BREF_set_hobj_of_bref(Orv::OM::Object* bref, Orv::OM::Object* hierarchy) {
  if (zjhost::enter("BREF_set_hobj_of_bref", bref ? bref->tag_ : 0u) || bref == nullptr) return;
  OM_set_pointer(bref, cm_att(bref, "hierarchy"), hierarchy);
}
// Builds a separate list node by node, first list before second, and only reads the inputs. Each
// node is added with the kind of the list it came from. If neither input has nodes the result is
// nullptr.
Orv::CM_LIST* CM_concat_node_lists(Orv::CM_LIST* first, Orv::CM_LIST* second) {
  if (zjhost::enter("CM_concat_node_lists", first ? first->tag_ : 0u, second ? second->tag_ : 0u)) return nullptr;
  Orv::CM_LIST* out = nullptr;
  for (Orv::CM_LIST* l : {first, second})
    if (l != nullptr)
      for (long long n : l->nodes) add_list_node(&out, l->kind, n);
  return out;
}
void CM_add_unique_node_to_tail(Orv::CM_LIST** list, Orv::OM::Object* object) {
  if (zjhost::enter("CM_add_unique_node_to_tail", object ? object->tag_ : 0u) || object == nullptr) return;
  // This search is what keeps duplicates out, so it has to come before the append. The object is
  // stored by tag, not by address.
  if (list != nullptr && CM_search_node_list(*list, object)) return;
  add_list_node(list, Orv::CM_LIST::kObjects, object->tag_);
}
Orv::OM::Object* EREF_ask_eref_of_edge_label(Orv::FEATURE_RECORD* frec1, Orv::FEATURE_RECORD* frec2, int index1,
                                            int index2) {
  if (zjhost::enter("EREF_ask_eref_of_edge_label", frec1 ? frec1->tag_ : 0u, frec2 ? frec2->tag_ : 0u, index1, index2))
    return nullptr;
  // Only edge references of the current part are searched, and the first match wins.
  Orv::CM_part* cm = CM__ask_part_ptr_of_tag(CM__ask_current_part_ptr());
  if (cm == nullptr) return nullptr;
  for (Orv::OM::Object* e : cm->EdgeReferences()) {
    Orv::OM::Object* f[2];
    int i[2];
    edge_label(e, f, i);
    // A label has no fixed order, so both orders are tried, each index staying with its own
    // record. A stored label of A with 3 and B with 5 matches the queries (A, B, 3, 5) and (B, A,
    // 5, 3), but not (A, B, 5, 3).
    if ((f[0] == frec1 && f[1] == frec2 && i[0] == index1 && i[1] == index2) ||
        (f[0] == frec2 && f[1] == frec1 && i[0] == index2 && i[1] == index1))
      return e;
  }
  return nullptr;
}
void EREF_ask_frecs_of_eref(Orv::OM::Object* eref, Orv::FEATURE_RECORD** frec1, Orv::FEATURE_RECORD** frec2) {
  *frec1 = *frec2 = nullptr;
  if (zjhost::enter("EREF_ask_frecs_of_eref", eref ? eref->tag_ : 0u) || eref == nullptr) return;
  Orv::OM::Object* f[2];
  int i[2];
  edge_label(eref, f, i);
  *frec1 = as_frec(f[0]);
  *frec2 = as_frec(f[1]);
}
void EREF_reset_edge_label_of_eref(Orv::OM::Object* eref, Orv::FEATURE_RECORD* frec1, Orv::FEATURE_RECORD* frec2,
                                   int index1, int index2) {
  if (zjhost::enter("EREF_reset_edge_label_of_eref", eref ? eref->tag_ : 0u, index1, index2) || eref == nullptr) return;
  Orv::OM::Object* f[2] = {frec1, frec2};
  Orv::OM::AttributeId fa = cm_att(eref, "feature_record"), ia = cm_att(eref, "face_index");
  // The array gets its length before the pointers are written, because the next call fills entries
  // 0 and 1.
  OM_set_array_length(eref, fa, 2, nullptr, nullptr);
  OM_set_pointers(eref, fa, 0, 2, f);
  const int i[2] = {index1, index2};
  // The indexes are replaced as one whole vector, so unlike the pointers they need no separate
  // length step.
  zjhost::set_object_attribute(eref->tag_, zjhost::attribute_info(ia.id) ? ia.id : 0, std::vector<int>(i, i + 2));
}
void FREF_replace_face_label_of_fref(Orv::OM::Object* fref, Orv::FEATURE_RECORD* frec, int index) {
  if (zjhost::enter("FREF_replace_face_label_of_fref", fref ? fref->tag_ : 0u, index) || fref == nullptr) return;
  // Only the reference's own attributes change; the label stored for a face in face_labels is a
  // separate record and stays as it is.
  OM_set_pointer(fref, cm_att(fref, "feature_record"), frec);
  OM_set_int(fref, cm_att(fref, "face_index"), index);
}
void FREF_ask_face_label_of_face(int face, Orv::FEATURE_RECORD** frec, int* index) {
  *frec = nullptr;
  *index = 0;
  if (zjhost::enter("FREF_ask_face_label_of_face", face)) return;
  // An unlabelled face returns a null record and index 0. If the label exists but its tag gives no
  // FEATURE_RECORD, the record is null while the stored index is still returned.
  auto it = params().face_labels.find(face);
  if (it == params().face_labels.end()) return;
  *frec = as_frec(zjhost::object_of_tag(it->second.first));
  *index = it->second.second;
}
void overwrite_face_label_attrs(int face, Orv::FEATURE_RECORD* frec, int index) {
  if (zjhost::enter("overwrite_face_label_attrs", face, index)) return;
  // Replaces any earlier label of the face. The record is kept by tag, with 0 for null, and is
  // resolved again on each query.
  params().face_labels[face] = {frec ? frec->tag_ : 0u, index};
}
void FREC_set_tool_body(Orv::FEATURE_RECORD* frec, int body) {
  if (zjhost::enter("FREC_set_tool_body", frec ? frec->tag_ : 0u, body) || frec == nullptr) return;
  OM_set_int(frec, cm_att(frec, "tool_body"), body);
}
tag_t FREC_ask_body_entity(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter("FREC_ask_body_entity", frec ? frec->tag_ : 0u) || frec == nullptr) return NULL_TAG;
  return OM_ask_tag(frec, cm_att(frec, "body_eid"));
}
void FEATURE_set_parms(Orv::FEATURE_RECORD* frec, int index, Orv::OM::Object* value) {
  if (zjhost::enter("FEATURE_set_parms", frec ? frec->tag_ : 0u, index) || frec == nullptr) return;
  auto& list = steps().frec_exps[frec->tag_];
  // Only existing slots are written: with three entries, indexes 0 to 2 are replaced, while -1 and
  // 3 change nothing. The sign is tested before the cast because a negative int would become a
  // huge size_t. A null value stores 0.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) list[static_cast<std::size_t>(index)] = value ? value->tag_ : 0u;
}
void delete_parm_constraint(Orv::FEATURE_RECORD* frec, int option, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("delete_parm_constraint", 0, frec ? frec->tag_ : 0u, option));
  // A nonzero answer is reported through error and leaves the list and its objects untouched.
  if (*error != 0 || frec == nullptr) return;
  const Orv::OM::ClassId pc = Orv::CM_ask_class_id("PARM_CONSTRAINT");
  auto& list = steps().frec_exps[frec->tag_];
  std::vector<tag_t> kept;
  // Objects whose class is exactly PARM_CONSTRAINT are deleted and their tags dropped. The other
  // tags, including those that resolve to no object, are kept in order.
  for (tag_t t : list) {
    Orv::OM::Object* o = zjhost::object_of_tag(t);
    if (o != nullptr && o->class_id_ == pc) OM_delete_object(o);
    else kept.push_back(t);
  }
  list = kept;
}
void MODL_check_chamfer_parms(int option, int subtype, Orv::OM::Object* parms, int* error) {
  *error = static_cast<int>(zjhost::recorded_answer("MODL_check_chamfer_parms", 0, option, subtype, parms ? parms->tag_ : 0u));
}
int FMI_invoke_create_body(Orv::FEATURE_RECORD* frec, int option, int* error) {
  *error = 0;
  // A status from the hook becomes the error, and the returned body is 0.
  if (auto st = zjhost::enter_j("FMI_invoke_create_body", frec ? frec->tag_ : 0u, option)) {
    *error = *st;
    return 0;
  }
  // add_body is evaluated as an argument, so the kernel gets a new body whatever value pop_int
  // returns.
  return static_cast<int>(zjhost::answers().pop_int("FMI_invoke_create_body", zjhost::kernel::add_body()));
}
void FREC_set_frec_feats_of_target(Orv::FEATURE_RECORD* frec, int body) {
  long long feature = zjhost::recorded_answer("FREC_set_frec_feats_of_target", 0, frec ? frec->tag_ : 0u, body);
  // An answer of 0 means there is no feature to record, and the existing feature_tag is left
  // alone.
  if (frec != nullptr && feature != 0) OM_set_int(frec, cm_att(frec, "feature_tag"), static_cast<int>(feature));
}
void delete_feature_record(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter_j("delete_feature_record", frec ? frec->tag_ : 0u) || frec == nullptr) return;
  // The record is taken out of the feature list of each CM_part before it is deleted, since an
  // entry left behind would refer to a dead object. All tags are scanned because the record is not
  // asked for its owner.
  for (tag_t t : zjhost::all_object_tags())
    if (auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(t))) remove_tag(cm->features_, frec);
  OM_delete_object(frec);
}
void FREF_delete_fref(Orv::OM::Object* fref) {
  if (zjhost::enter_j("FREF_delete_fref", fref ? fref->tag_ : 0u) || fref == nullptr) return;
  // Unlinking comes before deletion here for the same reason as in delete_feature_record, this
  // time through face_refs_.
  for (tag_t t : zjhost::all_object_tags())
    if (auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(t))) remove_tag(cm->face_refs_, fref);
  OM_delete_object(fref);
}
void EREF_delete_eref(Orv::OM::Object* eref) {
  if (zjhost::enter_j("EREF_delete_eref", eref ? eref->tag_ : 0u) || eref == nullptr) return;
  for (tag_t t : zjhost::all_object_tags())
    if (auto* cm = dynamic_cast<Orv::CM_part*>(zjhost::object_of_tag(t))) remove_tag(cm->edge_refs_, eref);
  OM_delete_object(eref);
}
void delete_zj_body(int body) { zjhost::enter_j("delete_zj_body", body); }
void es7070(tag_t solid) { zjhost::enter_j("es7070", solid); }
tag_t CM_convert_int_to_tag(int value) { return static_cast<tag_t>(value); }
std::string get_proper_feature_name(Orv::FEATURE_RECORD* frec) {
  if (frec == nullptr) return "(none)";
  // A type of BLOCK on tag 42 gives "BLOCK (42)"; with no type string the result is " (42)",
  // leading space included.
  const char* type = OM_ask_string(frec, cm_att(frec, "type"));
  return std::string(type ? type : "") + " (" + std::to_string(frec->tag_) + ")";
}
void EREF_delete_snapshot(Orv::OM::Object* eref, Orv::OM::Object* snapshot) {
  if (zjhost::enter_j("EREF_delete_snapshot", eref ? eref->tag_ : 0u, snapshot ? snapshot->tag_ : 0u)) return;
  if (eref == nullptr || snapshot == nullptr) return;
  // The successor is read first because it must replace the snapshot in the chain, and the
  // snapshot is gone after the deletion below.
  Orv::OM::Object* next = static_cast<Orv::OM::Object*>(OM_ask_pointer(snapshot, cm_att(snapshot, "next_snapshot")));
  Orv::OM::Object* holder = eref;
  const char* member = "snapshot";
  // Walks the singly linked chain with a holder and the name of the member that points onward.
  // That member is "snapshot" on the edge reference and "next_snapshot" on later links, so
  // removing the head and removing a middle link share one path. For eref, S1, S2, deleting S1
  // makes eref point to S2, and deleting S2 gives S1 the successor of S2.
  for (;;) {
    auto* cur = static_cast<Orv::OM::Object*>(OM_ask_pointer(holder, cm_att(holder, member)));
    if (cur == nullptr) break;
    if (cur == snapshot) {
      OM_set_pointer(holder, cm_att(holder, member), next);
      break;
    }
    holder = cur;
    member = "next_snapshot";
  }
  OM_delete_object(snapshot);
}
int delete_transform(Orv::OM::Object* transform) {
  long long st = zjhost::recorded_answer("delete_transform", 0, transform ? transform->tag_ : 0u);
  // The transform is deleted only on status 0; with any other status it survives and the status
  // goes back to the caller.
  if (st == 0 && transform != nullptr) OM_delete_object(transform);
  return static_cast<int>(st);
}
void MTX4_multiply(const double a[16], const double b[16], double out[16]) {
  // The product is built in a local array, so out may be the same array as a or b.
  // CM_eval_trans_use_hier depends on this when it multiplies in place.
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r[4 * i + j] = 0;
      // Storage is row by row, with row i, column j at 4 * i + j; for example, row 1, column 2 is
      // element 6.
      for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    }
  std::copy(r, r + 16, out);
}
bool MTX4_is_identity(const double m[16], double tolerance) {
  for (int i = 0; i < 16; ++i)
    if (std::abs(m[i] - (i % 5 == 0 ? 1.0 : 0.0)) > tolerance) return false;
  return true;
}
void CM_eval_trans_use_hier(Orv::FEATURE_RECORD* frec, int a, int b, int c, double matrix[16]) {
  // Set before the hook, so that every early return leaves a usable matrix.
  identity(matrix);
  if (zjhost::enter("CM_eval_trans_use_hier", frec ? frec->tag_ : 0u, a, b, c) || frec == nullptr) return;
  cm_eval_transform(frec, 1, 0, matrix);
  std::vector<tag_t> seen;
  // Climbs from the record's hierarchy through its parents, multiplying each level's matrix on the
  // left. With a start matrix T, nearest level H1 and parent H2, the result is H2 * H1 * T.
  for (auto* h = static_cast<Orv::OM::Object*>(OM_ask_pointer(frec, cm_att(frec, "hierarchy"))); h != nullptr;
       h = static_cast<Orv::OM::Object*>(OM_ask_pointer(h, cm_att(h, "parent")))) {
    // Ends the walk if the parent links form a loop, which would otherwise never reach null.
    if (std::find(seen.begin(), seen.end(), h->tag_) != seen.end()) break;
    seen.push_back(h->tag_);
    auto* t = static_cast<Orv::OM::Object*>(OM_ask_pointer(h, cm_att(h, "transform")));
    auto* m = t == nullptr ? nullptr : static_cast<Orv::OM::Object*>(OM_ask_pointer(t, cm_att(t, "matrix")));
    // A level without a transform or matrix contributes nothing, but continue still runs the
    // loop's step, so its parents are visited.
    if (m == nullptr) continue;
    double hm[16];
    // Starting from identity covers missing or short element lists: 12 values fill the first three
    // rows and the last stays 0, 0, 0, 1. Values past the sixteenth are ignored.
    identity(hm);
    for (auto& [info, value] : zjhost::object_attributes(m->tag_))
      if (info->member == "elements")
        if (auto* v = std::get_if<std::vector<double>>(&value))
          for (std::size_t i = 0; i < 16 && i < v->size(); ++i) hm[i] = (*v)[i];
    MTX4_multiply(hm, matrix, matrix);
  }
}
void CM_delete_hier_from_frec(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter("CM_delete_hier_from_frec", frec ? frec->tag_ : 0u) || frec == nullptr) return;
  // Only the link is cleared; the hierarchy object itself is not deleted here.
  OM_set_pointer(frec, cm_att(frec, "hierarchy"), nullptr);
}
void destroy_exp_refs(Orv::FEATURE_RECORD* frec) { zjhost::enter_j("destroy_exp_refs", frec ? frec->tag_ : 0u); }
Orv::OM::Object* OM_deep_copy_object(const Orv::OM::Object* object, Orv::OM::Object* owner) {
  if (zjhost::enter("OM_deep_copy_object", object ? object->tag_ : 0u, owner ? owner->tag_ : 0u) || object == nullptr)
    return nullptr;
  // The copy has the source's class id, but its C++ type is plain TaggedObject, so code should not
  // expect it to cast to the source's type. It is adopted first because the attributes are set
  // through its tag.
  tag_t t = zjhost::adopt_object(std::make_unique<Orv::OM::TaggedObject>(), object->class_id_);
  for (auto& [info, value] : zjhost::object_attributes(object->tag_)) zjhost::set_object_attribute(t, info->id, value);
  return zjhost::object_of_tag(t);
}
int es_dcurve_ask_num_links(tag_t entity) {
  return static_cast<int>(zjhost::recorded_answer("es_dcurve_ask_num_links", 0, entity));
}
void UPDATE_delete_objects_immediately(int count, const tag_t* objects) {
  // The count test keeps objects[0] from being read for an empty list, so a null array is
  // acceptable when count is 0.
  if (zjhost::enter_j("UPDATE_delete_objects_immediately", count, count > 0 ? objects[0] : 0u)) return;
  for (int i = 0; i < count; ++i) zjhost::rm::delete_entity(objects[i]);
}
namespace zjhost::modeling {
// Setting a flag twice has no further effect, and clearing one that was never set is harmless: the
// empty set left behind reads as false in flag.
void set_frec_flag(tag_t frec, const std::string& name, bool on) {
  if (on) params().flags[frec].insert(name);
  else params().flags[frec].erase(name);
}
// Replaces the whole list; its first entry is what FREC_ask_bref returns.
void set_top_brefs(tag_t frec, std::vector<tag_t> brefs) { params().top_brefs[frec] = std::move(brefs); }
void set_instances(tag_t master, std::vector<tag_t> instances) { params().instances[master] = std::move(instances); }
// Writes the same slot as overwrite_face_label_attrs, but takes a tag and runs no entry hook.
void set_face_label(int face, tag_t frec, int index) { params().face_labels[face] = {frec, index}; }
}  // namespace zjhost::modeling
