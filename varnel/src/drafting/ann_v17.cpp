// V17 conversion of annotations: appended texts of dimensions and the other text of
// drafting aids get text types and sub-object classes of their own, ID symbols
// become objects of their shape's class, and notes stop relating to views through
// their old note-to-view record.
#include <cstdint>
#include <optional>

#include "drafting/ann_convert.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// The main pass takes drafting aids first, then dimensions, then the annotation root. Changing the
// class of a text or an ID symbol means building a new object, moving records and members to it,
// and letting it replace the old one. The entity then has a new tag, so later steps must use the
// tag that the replacing function answers. Relating notes to views is a separate pass with its own
// version limits and bracket.
constexpr const char* kSourceFile = "varnel/no/ind/ann_convert_v17";

// Indexes for count_of(), link_of() and code(), not record codes.
enum : int { kTextLinks = 1202, kTextObjects = 1772, kNoteView = 1890 };
// Four values from different number spaces: two subtypes of drafting aids, a view type and a text
// type.
enum : int { kIdSymbol = 3, kNoteSubtype = 1, kDrawingView = 10, kIdSymbolText = 15 };

// Text types.
enum : int {
  // The names with Old are the types met in unconverted data, the others are what they turn into.
  // In a drafting aid type 6 does not mean a text before the dimension: there it becomes
  // kOtherText.
  kOldBefore = 6,
  kOldBefore2 = 42,
  kOldAfter = 30,
  kOldAfter2 = 43,
  kOldOther = 44,
  kOtherText = 18,
  kAbove = 50,
  kBelow = 51,
  kBefore = 52,
  kAfter = 53,
};

struct Target {
  int type;
  // Points at the class id instead of holding it, so the id is read when a text is converted and
  // not when the table is built.
  const Orv::OM::ClassId* cls;
};
// What an old appended text becomes by the dimension's old placement (1..6): the
// text of the before group (types 6, 42) and of the after group (30, 43).
struct Placement {
  Target before, after;
};
// Indexed by placement - 1. Only placements 5 and 6 tell the groups apart: under 5, type 6 becomes
// 52 and type 43 becomes 53, while under 2 both become 53.
const Placement kPlacements[] = {
    {{kBelow, &ANN_TEXT_app_text_below_c}, {kBelow, &ANN_TEXT_app_text_below_c}},      // 1
    {{kAfter, &ANN_TEXT_app_text_after_c}, {kAfter, &ANN_TEXT_app_text_after_c}},      // 2
    {{kAbove, &ANN_TEXT_app_text_above_c}, {kAbove, &ANN_TEXT_app_text_above_c}},      // 3
    {{kBefore, &ANN_TEXT_app_text_before_c}, {kBefore, &ANN_TEXT_app_text_before_c}},  // 4
    {{kBefore, &ANN_TEXT_app_text_before_c}, {kAfter, &ANN_TEXT_app_text_after_c}},    // 5
    {{kAbove, &ANN_TEXT_app_text_above_c}, {kBelow, &ANN_TEXT_app_text_below_c}},      // 6
};


using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;
using varnel::drafting::link_of;

bool skipped(tag_t entity) { return OCC_is_occurrence(entity) || UPDATE_is_entity_logged_to_delete(entity); }

// The text sub-object of block i: record i of [1202], or of [1772] without [1202] records.
tag_t text_object_tag(tag_t entity, int block) {
  // The choice is made for the entity as a whole: a single text link record means that every block
  // is looked up there. Blocks count from 1.
  return link_of(entity, count_of(entity, kTextLinks) > 0 ? kTextLinks : kTextObjects, block);
}

Orv::OM::Object* create(Orv::OM::ClassId cls) {
  Orv::OM::Object* o = OM_create_object(cls);
  // Callers use the result without a null test, so a failed creation has to end here.
  if (o == nullptr) varnel::no_storage(kSourceFile, __LINE__, "an annotation object");
  return o;
}

void copy_int(Orv::OM::Object* from, Orv::OM::Object* to, const Orv::OM::AttributeId& att) {
  OM_set_int(to, att, OM_ask_int(from, att));
}
void copy_real(Orv::OM::Object* from, Orv::OM::Object* to, const Orv::OM::AttributeId& att) {
  OM_set_real(to, att, OM_ask_real(from, att));
}
// Copies `n` reals and zeros them on the old object when `clear`.
void move_reals(Orv::OM::Object* from, Orv::OM::Object* to, const Orv::OM::AttributeId& att, int n, bool clear) {
  double values[4] = {0, 0, 0, 0};
  OM_ask_reals(from, att, 0, n, values);
  OM_set_reals(to, att, 0, n, values);
  if (clear) {
    const double zeros[4] = {0, 0, 0, 0};
    OM_set_reals(from, att, 0, n, zeros);
  }
}
void move_tag(Orv::OM::Object* from, Orv::OM::Object* to, const Orv::OM::AttributeId& att, bool clear) {
  OM_set_tag(to, att, OM_ask_tag(from, att));
  if (clear) OM_set_tag(from, att, NULL_TAG);
}

// Both objects must still exist. The origin is moved, leaving zeros on the old object, while all
// other members are copied and stay on it.
void ann_copy_subent_text_attributes(Orv::OM::Object* old_object, Orv::OM::Object* new_object) {
  for (const Orv::OM::AttributeId* att :
       {&ANN_SUBENT::colorAttId, &ANN_SUBENT::fontAttId, &ANN_SUBENT::line_widthAttId,
        &ANN_SUBENT_text::horiz_justAttId, &ANN_SUBENT_text::vert_justAttId})
    copy_int(old_object, new_object, *att);
  move_reals(old_object, new_object, ANN_SUBENT_text::originAttId, 3, true);
  for (const Orv::OM::AttributeId* att :
       {&ANN_SUBENT_text::angleAttId, &ANN_SUBENT_text::lengthAttId, &ANN_SUBENT_text::heightAttId,
        &ANN_SUBENT_text::dist_to_topAttId, &ANN_SUBENT_text::aspect_ratioAttId, &ANN_SUBENT_text::gap_factorAttId,
        &ANN_SUBENT_text::line_spacing_factorAttId})
    copy_real(old_object, new_object, *att);
  copy_int(old_object, new_object, ANN_SUBENT_text::header_word1AttId);
  copy_int(old_object, new_object, ANN_SUBENT_text::header_word2AttId);
}

// Replaces text sub-object `block` of the entity by the new object.
void ann_replace_text_object(Orv::OM::Object* old_object, tag_t old_tag, Orv::OM::Object* new_object, tag_t entity,
                             int block) {
  // The new object gets its own tag, initialised from the old entity. Everything up to
  // OM_replace_object works with both tags alive.
  tag_t new_tag = RM_init_entity(new_object, old_tag);
  OCC_delete_occurrences(new_tag);
  RM_move_all_records(old_tag, new_tag);
  // A text found through its link record has that record pointed at the new tag. An entity without
  // such records has no link rewritten here.
  if (count_of(entity, kTextLinks) > 0) {
    int c = code(kTextLinks);
    int none = 0;
    rm434(&entity, &c, &none, &block, &new_tag);
  }
  // Members are copied before the old object is prepared for replacement and deleted, as the copy
  // reads from it.
  ann_copy_subent_text_attributes(old_object, new_object);
  ANN_BASE_prepare_for_replace(old_object);
  OM_replace_object(old_object, new_object);
  OM_delete_object(old_object);
}

// Gives text block i the type and, when its sub-object is of another class, a new
// sub-object of `cls`.
void retype_text(tag_t entity, int block, int type, Orv::OM::ClassId cls) {
  // Looked up before the type changes, so the tag belongs to the block as it was found.
  tag_t text = text_object_tag(entity, block);
  ANN_TEXT_set_type(entity, block, type);
  Orv::OM::Object* old_object = TAG_ask_pointer_of_tag(text);
  // A text that already has the wanted class keeps its object and tag, and only its type is set;
  // calling this again therefore builds no second object.
  if (old_object != nullptr && old_object->GetClassId() != cls)
    ann_replace_text_object(old_object, text, create(cls), entity, block);
}

// Type 6 becomes the other text with a class of its own. For dimensions, types 42, 43 and 44 get
// the new type too but keep their object. The dimension case is reached only for subtype 15, from
// dim_convert_appended_text_v17.
void ann_convert_aid_text_types_v17(tag_t entity, int entity_type) {
  int blocks = ANN_TEXT_ask_text_block_count(entity);
  for (int i = 1; i <= blocks; ++i) {
    int type = ANN_TEXT_ask_type(entity, i);
    if (type == kOldBefore)
      retype_text(entity, i, kOtherText, ANN_TEXT_other_text_c);
    else if (entity_type == RM_TYPE_DIMENSION && (type == kOldBefore2 || type == kOldAfter2 || type == kOldOther))
      ANN_TEXT_set_type(entity, i, kOtherText);
  }
}

void dim_convert_appended_text_v17(tag_t dimension) {
  // This subtype has its texts treated like those of a drafting aid, without regard to the old
  // placement.
  if (RM_ask_entity_subtype(dimension) == 15) {
    ann_convert_aid_text_types_v17(dimension, RM_TYPE_DIMENSION);
    return;
  }
  int blocks = ANN_TEXT_ask_text_block_count(dimension);
  for (int i = 1; i <= blocks; ++i) {
    int type = ANN_TEXT_ask_type(dimension, i);
    if (type == kOldOther) {
      ANN_TEXT_set_type(dimension, i, kOtherText);
      continue;
    }
    bool before = type == kOldBefore || type == kOldBefore2;
    bool after = type == kOldAfter || type == kOldAfter2;
    // Types that are already new, such as 50 to 53, fall through here, so a converted dimension is
    // not changed again.
    if (!before && !after) continue;
    int p = DIM_ask_old_appended_text_placement(dimension);
    // A placement outside the table leaves the text with its old type and class; the check also
    // guards the index below.
    if (p < 1 || p > 6) continue;
    const Target& t = before ? kPlacements[p - 1].before : kPlacements[p - 1].after;
    retype_text(dimension, i, t.type, *t.cls);
  }
}

// Hands the members of an annotation to its replacement. Most tags and the cached reals are
// cleared on the old object as they move, while plain integers are only copied. The old object is
// deleted soon after by ann_replace_idsym_object.
void ann_move_annotation_members(Orv::OM::Object* from, Orv::OM::Object* to) {
  using M = ANNOT_annotation_members;
  OM_set_pointer(to, Orv::Annot::AnnotationObject::parmsAttId,
                 OM_ask_pointer(from, Orv::Annot::AnnotationObject::parmsAttId));
  // Cleared so that the parameter object has one holder when the old annotation is deleted.
  OM_set_pointer(from, Orv::Annot::AnnotationObject::parmsAttId, nullptr);
  move_reals(from, to, M::boxAttId, 4, true);
  move_reals(from, to, M::origin_cacheAttId, 3, true);
  // The one tag moved here that stays set on the old object as well.
  move_tag(from, to, ANN_BASE::feature_assocAttId, false);
  for (const Orv::OM::AttributeId* att : {&M::flag1AttId, &M::flag2AttId, &M::byteAttId, &M::word1AttId})
    copy_int(from, to, *att);
  int leaders = OM_ask_array_length(from, M::leadersAttId);
  // The array is sized before it is filled. The leaders are read as tags but set as object
  // pointers, and the old array is not cleared.
  OM_set_array_length(to, M::leadersAttId, leaders, nullptr, nullptr);
  for (int i = 0; i < leaders; ++i) {
    tag_t leader = NULL_TAG;
    OM_ask_tags(from, M::leadersAttId, i, 1, &leader);
    Orv::OM::SetOneWayPointerValue(to, M::leadersAttId, i, TAG_ask_pointer_of_tag(leader));
  }
  move_tag(from, to, ANNOT_annotation::originAttId, true);
  copy_int(from, to, M::word2AttId);
  copy_int(from, to, M::word3AttId);
  for (const Orv::OM::AttributeId* att : {&M::parentAttId, &M::symbol_display_dataAttId, &M::text_display_dataAttId,
                                          &M::cond_drawAttId, &M::tool_notify_dataAttId})
    move_tag(from, to, *att, true);
}

// The ID symbol as the new object; answers the tag that now holds it.
tag_t ann_replace_idsym_object(Orv::OM::Object* old_object, tag_t id_symbol, Orv::OM::Object* new_object) {
  // Follows the same order as ann_replace_text_object, with the display data carried over in
  // addition. Callers must go on with the answered tag.
  tag_t new_tag = RM_init_entity(new_object, id_symbol);
  OCC_delete_occurrences(new_tag);
  RM_move_all_records(id_symbol, new_tag);
  RM_display_data_t old_data{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(id_symbol, false, &old_data);
  RM_display_data_t new_data{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(new_tag, false, &new_data);
  // Only width, font and colour come from the old symbol. Values 2 and 4 stay as the new entity
  // reports them, which is why its data is read first and not simply overwritten.
  new_data.values[0] = old_data.values[0];  // width
  new_data.values[1] = old_data.values[1];  // font
  new_data.values[3] = old_data.values[3];  // colour
  RM_set_display_data(new_tag, &new_data);
  ann_move_annotation_members(old_object, new_object);
  ANN_BASE_prepare_for_replace(old_object);
  OM_replace_object(old_object, new_object);
  OM_delete_object(old_object);
  return new_tag;
}

// Looks up the class for an element's text subtype and stores it through data only if it belongs
// to the ID symbol family. The caller's class therefore stays 0 when no element qualifies.
bool find_idsym_class(tag_t, const ANN_element_s* element, void* data) {
  Orv::OM::ClassId cls = ANN_IDSYM_ask_class_of_text_subtype(element->text_subtype);
  if (cls == 0 || !OM_IsSubClass(cls, Orv::Annot::IdSymbolClassId)) return false;
  *static_cast<Orv::OM::ClassId*>(data) = cls;
  return true;
}

// Answers the tag that holds the symbol afterwards (null when it was logged for deletion).
tag_t ann_idsym_convert_to_v17(tag_t id_symbol) {
  Orv::OM::ClassId cls = 0;
  ANN_for_all_elements_of_type(id_symbol, 3, &find_idsym_class, &cls);
  // A class of the host's own ID symbol family beyond the ten shapes keeps the
  // user's symbol as well: every subclass of the ID symbol class is taken.
  if (cls != 0) return ann_replace_idsym_object(TAG_ask_pointer_of_tag(id_symbol), id_symbol, create(cls));
  // The checking level decides only whether a message appears; a symbol without a usable class is
  // logged for deletion either way.
  if (MACH__checking_level > 0)
    ERROR_internal(kSourceFile, __LINE__, "Unable to properly convert ID Symbol %u to V17!", id_symbol);
  UPDATE_log_entity_to_delete(id_symbol);
  return NULL_TAG;
}

void ann_idsym_keep_first_text_line(tag_t id_symbol) {
  int count = 0;
  char** lines = nullptr;
  ANN_TEXT_params_s params;
  tag_t text = NULL_TAG;
  // Captures by reference because count and lines are filled after the guard is made. It is set up
  // before the host call so that the early return below frees the lines as well: each line first,
  // then the array.
  varnel::ModeGuard free_lines([&] {
    for (int i = 0; i < count; ++i)
      if (lines != nullptr && lines[i] != nullptr) SM_free(lines[i]);
    if (lines != nullptr) SM_free(lines);
  });
  text = ANN_TEXT_ask_text_of_type(id_symbol, kIdSymbolText, &count, &lines, &params);
  if (text == NULL_TAG || count <= 1) return;
  // A count of 1 with the same array keeps lines[0] and drops the rest. A symbol with one line or
  // none never gets here and is not logged for update.
  ANN_TEXT_replace_text(id_symbol, text, 1, lines, &params);
  UPDATE_log_entity_to_update(id_symbol);
}

// Answers the tag to go on with: the same one above version 38, the new one after a conversion,
// null after a deletion. The cut to one line applies to version 36 alone. Versions 37 and 38 can
// come only through ann_idsym_convert_by_version, as the part conversion stops at 36.
tag_t idsym_convert_by_version(tag_t id_symbol, int version) {
  if (version > 38) return id_symbol;
  tag_t now = ann_idsym_convert_to_v17(id_symbol);
  if (version == 36 && now != NULL_TAG) ann_idsym_keep_first_text_line(now);
  return now;
}

void dim_convert_dimensions_v17(tag_t rm_part, int version) {
  varnel::HostArray<tag_t> dims;
  RM_ask_all_entities_by_type(rm_part, RM_TYPE_DIMENSION, dims.count_out(), dims.out());
  for (int i = 0; i < dims.count(); ++i) {
    tag_t dim = dims[i];
    if (skipped(dim)) continue;
    dim_convert_appended_text_v17(dim);
    int subtype = RM_ask_entity_subtype(dim);
    // Has an effect for each version that gets here: 34 and 35 may still have a parameter object,
    // and up to 36 the angular units are set again.
    if (subtype == 6 || subtype == 7) ann_convert_angular_dimension_v16(dim, version);
  }
}

}  // namespace

// Drops the resulting tag, so a caller must not assume that id_symbol still names the symbol
// afterwards.
void ann_idsym_convert_by_version(tag_t id_symbol, int version) { idsym_convert_by_version(id_symbol, version); }

// Reads the setting from wherever the version keeps it, without converting the label. Below 34 the
// answer is 0. For 34 and 35 an attached parameter object wins, cut to 16 bits as in
// ann_convert_label_v16; once that object is removed, or for later versions, the label's own value
// is used.
int ann_label_ask_text_above_leader(tag_t label, int version) {
  if (version < 34) return 0;
  if (version <= 35) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(label);
    auto* parms = o == nullptr ? nullptr
                               : static_cast<Orv::OM::Object*>(
                                     OM_ask_pointer(o, Orv::Annot::AnnotationObject::parmsAttId));
    if (parms != nullptr)
      return static_cast<std::int16_t>(OM_ask_int(parms, Orv::Annot::OldParameters::firstAttId));
  }
  return ANN_LABEL_ask_text_above_leader(label);
}

void ann_convert_drafting_to_v17(int version) {
  // Returns before the bracket is opened, so later versions cause no modification at all.
  if (version > 36) return;
  tag_t part = CONTEXT_ask_work_part();
  tag_t rm_part = PART_ask_rm_part_of_part(part);
  Orv::OM::Object* root = ANNOT_ask_root();
  varnel::TransientModBracket mark(part);
  try {
    {
      varnel::HostArray<tag_t> aids;
      RM_ask_all_entities_by_type(rm_part, RM_TYPE_DRAFTING_AID, aids.count_out(), aids.out());
      for (int i = 0; i < aids.count(); ++i) {
        tag_t aid = aids[i];
        if (skipped(aid)) continue;
        if (RM_ask_entity_subtype(aid) == kIdSymbol) {
          // A re-classed symbol lives on under its new tag; a deleted one is done.
          aid = idsym_convert_by_version(aid, version);
          // The symbol was logged for deletion, so there is no text left to convert.
          if (aid == NULL_TAG) continue;
        }
        ann_convert_aid_text_types_v17(aid, RM_TYPE_DRAFTING_AID);
      }
    }
    dim_convert_dimensions_v17(rm_part, version);
    // The root may be null; the entities are converted all the same and only these settings are
    // left out.
    if (root != nullptr) {
      OM_set_int(root, ANNOT_root::angular_tolerance_formatAttId, ANN_GBL_ask_angular_units());
      OM_set_int(root, ANNOT_root::angular_suppress_zerosAttId, OM_ask_int(root, ANNOT_root::angular_suppress_zerosAttId));
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_relate_notes_to_views_v17(int version) {
  tag_t part = CONTEXT_ask_work_part();
  // Optional, so that a bracket opened under a condition lives until the function returns.
  // Versions below 21 run without one, and versions above 36 open and close it without doing any
  // work.
  std::optional<varnel::TransientModBracket> mark;
  if (version >= 21) mark.emplace(part);
  if (version > 36) return;
  try {
    int c = code(kNoteView);
    // The note just handled is passed in to find the next one; null both starts and ends the
    // cycle.
    for (tag_t note = NULL_TAG; (note = ES_cycle_entities_by_subtype(part, RM_TYPE_DRAFTING_AID, kNoteSubtype, note)) != NULL_TAG;) {
      // Notes with no such record, or with several, keep what they have.
      if (count_of(note, kNoteView) != 1) continue;
      // The view must be read before rm310 removes the record. The record goes even when it names
      // no view.
      tag_t view = entity_link_of(note, kNoteView, 1);
      int first = 1;
      rm310(&note, &c, &first);
      if (view == NULL_TAG) continue;
      // Worked out before the retained state is touched. It needs a drafting member view and a
      // dependent note whose first view is of the drawing type.
      bool on_member = VIEW_is_drafting_member(view) && ES_VDG_is_dependent(note) &&
                       VIEW_ask_type(ES_VDG_ask_first_view(note)) == kDrawingView;
      if (ANN_RETAIN_is_retained(note)) ANN_RETAIN_remove_force_retain(note);
      // Asked again because a note may still be retained after the forced state is lifted; such a
      // note is not related to the view.
      if (!ANN_RETAIN_is_retained(note) && on_member) ANN_ORIGIN_relate_to_view(note, view);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
