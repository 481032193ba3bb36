// Sheet-metal flat-pattern data: every object of a part that carries flat-pattern data
// (preferences, drawing templates, flat-pattern features, flat-pattern views of
// drawings, auto-populate callouts) is asked to convert itself.
#include "varnel/views.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/views.h"

namespace {

namespace AP = Orv::SheetMetal::AutoPopulate;

constexpr int kPreferenceContexts[] = {0, 1};
constexpr int kViewType = 60;
constexpr int kDraftingAidType = 25;
constexpr int kVisibilityRevisions[] = {45, 46};

// Exact match, not a threshold: revisions 45 and 46 give true, while 44 and 47 both give false.
bool converts_visibility(int revision) {
  for (int r : kVisibilityRevisions)
    if (r == revision) return true;
  return false;
}

// The flat-pattern views of a specialties list converted, with their visibility data
// when asked.
void convert_fp_views_of(const Orv::Drawing::ViewSpecialties& specialties, bool visibility) {
  for (int i = 0; i < specialties.AskCount(); ++i) {
    auto* fp_view = dynamic_cast<AP::DrawingFPView*>(specialties.AskNth(i));
    // The list may hold specialties of other kinds; the cast gives null for those, and for a null
    // entry, so both are passed over.
    if (fp_view == nullptr) continue;
    fp_view->PartConvertFPData();
    if (visibility) fp_view->ConvertVisibilityData();
  }
}

}  // namespace

void SHEET_METAL__convert_fp_prefs(unsigned part) {
  // Each context is asked once with a null start, so at most one preference object per context is
  // converted.
  for (int context : kPreferenceContexts)
    if (Orv::SBSM_PREF* pref = SBSM_PREF_cycle_thru_type(part, context, nullptr)) pref->PartConvertFPPrefData();
}

// Works from the top down: the head's own types list first, then each prototype of each
// application. A part without a template head is left untouched, and a head without applications
// has only its own list converted.
void TEMPLATE__convert_auto_populate_templates(unsigned part) {
  AP::TemplateHead* head = AP::TemplateHead::FindTemplateHead(part);
  if (head == nullptr) return;
  head->ConvertTypesList();
  AP::TemplateAppMap* apps = head->GetApplications();
  if (apps == nullptr) return;
  for (int i = 0; i < apps->Count(); ++i) {
    AP::TemplateApp* app = apps->Nth(i);
    if (app == nullptr) continue;
    // Null asks for the first prototype, and each later call passes the previous one back, so the
    // conversion in the body must leave proto usable as the iteration position.
    for (AP::TemplateProto* proto = app->IteratePrototypes(nullptr); proto != nullptr;
         proto = app->IteratePrototypes(proto))
      proto->ConvertTypesList(app);
  }
}

namespace {
// The walk over feature records goes on after every record.
bool SHEET_METAL__convert_fp_feature_fn(Orv::FEATURE_RECORD* frec) {
  if (FEAT_ask_class_of_feature(frec) != Orv::SheetMetal::FlatPatternClassId) return false;
  if (auto* parms = dynamic_cast<Orv::SheetMetal::FlatPattern*>(FREC_ask_parms(frec))) parms->PartConvertFPData();
  return false;
}
}  // namespace

void SHEET_METAL__convert_fp_features(unsigned part) {
  Orv::CM_part* cm_part = PART_ask_cm_part_of_part_p(part);
  if (cm_part == nullptr) return;
  FREC_cycle_frecs(cm_part, SHEET_METAL__convert_fp_feature_fn);
}

void SHEET_METAL__convert_fp_views(unsigned part, int revision) {
  DRAWINGS_root* root = DRAWINGS_ask_root_of_specific_part(part);
  if (root == nullptr) return;
  if (Orv::Drawing::ViewSpecialties* specialties = root->GetSpecialtiesObject()) {
    // HasList is tested first, so the count is asked only when a list exists. A specialties object
    // with nothing in it is logged for deletion instead of being converted.
    if (!specialties->HasList() || specialties->AskCount() == 0)
      UPDATE_log_object_to_delete(specialties->GetTag());
    else
      convert_fp_views_of(*specialties, false);
  }
  // The revision affects only the lists held by the views below; the root's list above is
  // converted without visibility data at every revision.
  const bool visibility = converts_visibility(revision);
  tag_t view = NULL_TAG;
  // The tag is both result and cursor: it starts at NULL_TAG and must not be changed in the body,
  // or the cycle loses its place.
  while (ES_cycle_entities_by_type(part, kViewType, &view) != NULL_TAG) {
    if (!VIEW_is_specialty_view(view)) continue;
    VIEW_parametrics* parametrics = VIEW_ask_parametrics_object(view);
    Orv::Drawing::ViewSpecialties* specialties = parametrics != nullptr ? parametrics->GetSpecialtiesObject() : nullptr;
    if (specialties != nullptr) convert_fp_views_of(*specialties, visibility);
  }
}

void CALLOUT__remember_leader_ends(unsigned part) {
  tag_t aid = NULL_TAG;
  while (ES_cycle_entities_by_type(part, kDraftingAidType, &aid) != NULL_TAG) {
    const Orv::OM::Object* object = TAG_ask_pointer_of_tag(aid);
    // The class id is compared for equality, so an object of a class derived from the callout
    // class is not taken.
    if (object != nullptr && object->GetClassId() == AP::CalloutClassId) AP::Callout::RememberLeaderEnd(aid);
  }
}

void SHEET_METAL_convert_fp_data(unsigned part, int revision) {
  SHEET_METAL__convert_fp_prefs(part);
  TEMPLATE__convert_auto_populate_templates(part);
  SHEET_METAL__convert_fp_features(part);
  SHEET_METAL__convert_fp_views(part, revision);
  CALLOUT__remember_leader_ends(part);
}
