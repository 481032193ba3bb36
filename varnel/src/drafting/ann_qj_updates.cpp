// QJ6 and QJ7.5 updates of annotations: every annotation entity of the work part
// gets the release conversion method of the annotation class; basic notes then have
// an out-of-date associative origin recomputed (QJ6), and the annotation root is
// converted before the annotations (QJ7.5).
#include <cstdio>
#include <vector>

#include "drafting/ann_convert.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/ann_qj_updates";

// Record types of annotation entities, in the order they are visited.
const int kAnnotationTypes[] = {25, 26, 177, 247, 254, 148, 158, 165, 248, 154};

void ann_collect_annotation_entities(std::vector<tag_t>& list) {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  for (int type : kAnnotationTypes) {
    varnel::HostArray<tag_t> tags;
    RM_ask_all_entities_by_type(rm_part, type, tags.count_out(), tags.out());
    list.insert(list.end(), tags.get(), tags.get() + tags.count());
  }
}

// The object of a tag; at checking levels above 0 a tag that names no object is an error.
Orv::OM::Object* object_of(tag_t tag) {
  if (tag == NULL_TAG) return nullptr;
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  if (o == nullptr && MACH__checking_level > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "tag %u is not of type %s", tag, "Orv::OM::Object");
    Orv::Error::Exception e(OM_ERROR_WRONG_CLASS, text);
    e.AddFileAndLine(kSourceFile, __LINE__);
    throw e;
  }
  return o;
}

bool is_a(const Orv::OM::Object* o, Orv::OM::ClassId cls) { return o != nullptr && OM_IsSubClass(o->GetClassId(), cls); }

}  // namespace

// A conversion method that fails leaves the step with its error; the transient mark
// is still put back as it was found (like every step that switches it), not left set.
void ann_update_annotations_to_qj6() {
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    std::vector<tag_t> list;
    ann_collect_annotation_entities(list);
    for (tag_t tag : list) {
      Orv::OM::Object* o = object_of(tag);
      if (is_a(o, ANNOT_annotationClassId)) ANNOT_annotation_convert_to_qj6(o);
      if (is_a(o, Orv::Annot::BasicNoteClassId)) ann_refresh_origin_cache(o);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_update_annotations_to_qj75() {
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    if (Orv::OM::Object* root = ANNOT_ask_root()) ANNOT_root_convert_to_qj75(root);
    std::vector<tag_t> list;
    ann_collect_annotation_entities(list);
    for (tag_t tag : list) {
      Orv::OM::Object* o = object_of(tag);
      if (is_a(o, ANNOT_annotationClassId)) ANNOT_annotation_convert_to_qj75(o);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
