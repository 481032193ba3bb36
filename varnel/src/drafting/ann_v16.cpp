// V16 conversion of drafting aids and dimensions: old per-subtype records are
// folded into the annotation objects or removed, old parameter objects go to the
// objects' own setters, and the host's sub-entity conversion finishes each entity.
// The ladder and the record pass both reach the per-entity steps; an entity the
// host reports converted is left alone, so each entity is converted once.
#include <cstdint>

#include "drafting/ann_convert.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Control runs from the part walk to one function per entity, which applies the skip test, the
// common step, a step chosen by subtype and last ANN_SUBENT_convert. The steps check the version
// themselves, because their limits differ: parameter objects are read for 34 and 35 only, most
// records go up to 35, and angular units are set up to 36. Old data is read and stored in its new
// place before its record or object is removed.
constexpr const char* kSourceFile = "varnel/no/ind/ann_convert_v16";

// Record-code indexes.
enum : int {
  // These are indexes, not record codes: count_of() and delete_all() take them directly, while the
  // rm calls need the result of code().
  kNoteRecords = 40,
  kGeneralData = 42,
  kLength = 108,
  kLabelRecords = 796,
  kCrosshatchCfw = 1180,
  kForceRetain = 1728,
};

enum : int { kNote = 1, kLabel = 2, kCrosshatch = 6, kLengthAid = 7, kDraftPoint = 37 };

constexpr const char* kDatumSymbolClass = "ANN Datum Symbol";
constexpr const char* kDatumSymbolDefinitions[] = {"Symbol Type", "Parameter Percent", "Ext Line Associativity"};

using varnel::drafting::code;
using varnel::drafting::count_of;

void delete_all(tag_t entity, int index) {
  if (count_of(entity, index) == 0) return;
  int c = code(index);
  rm221(&entity, &c);
}

Orv::OM::Object* object_of(tag_t tag) { return TAG_ask_pointer_of_tag(tag); }

// The last test makes a repeated call harmless to an entity that is already converted, whichever
// pass reaches it.
bool skipped(tag_t entity) {
  return OCC_is_occurrence(entity) || UPDATE_is_entity_logged_to_delete(entity) ||
         ANN_BASE_is_converted_to_v16(entity);
}

// An entity without an object counts as having no origin.
bool has_origin(tag_t entity) {
  Orv::OM::Object* o = object_of(entity);
  return o != nullptr && OM_ask_tag(o, ANNOT_annotation::originAttId) != NULL_TAG;
}

// The old parameter object still attached through the member, null when none.
Orv::OM::Object* old_parameters(tag_t entity, const Orv::OM::AttributeId& att) {
  Orv::OM::Object* o = object_of(entity);
  return o == nullptr ? nullptr : static_cast<Orv::OM::Object*>(OM_ask_pointer(o, att));
}

// The object must not be null; callers test old_parameters() first. Each caller narrows the
// integer in its own way: to a byte, to 16 bits, or to a flag from the low byte.
int first_value(Orv::OM::Object* parameters) { return OM_ask_int(parameters, Orv::Annot::OldParameters::firstAttId); }

// An annotation that already has an origin object is left alone, as is one from a version above
// 35. With partial set, the general data record stays in place and only the retain record is
// handled.
void ann_convert_common_v16(tag_t entity, int version, bool partial) {
  if (OCC_is_occurrence(entity) || has_origin(entity) || version > 35) return;
  if (!partial && count_of(entity, kGeneralData) > 0)
    ANN_BASE__convert_away_GENDAT_record(object_of(entity), entity, true);
  if (count_of(entity, kForceRetain) > 0) {
    // The record that carried the retain state is replaced by the state set through
    // ANN_RETAIN_force_retain.
    delete_all(entity, kForceRetain);
    ANN_RETAIN_force_retain(entity);
  }
}

void ann_convert_note_v16(tag_t note, int version) {
  if (version == 34 || version == 35) {
    if (Orv::OM::Object* parms = old_parameters(note, Orv::Annot::AnnotationObject::parmsAttId)) {
      // The value must be read before DRF_AID_remove_parms takes the parameter object away. The
      // cast keeps the low byte, so 0x101 is passed on as 1.
      ANN_NOTE_set_old_parameter(note, static_cast<std::uint8_t>(first_value(parms)));
      DRF_AID_remove_parms(object_of(note));
    }
  }
  if (version <= 35) delete_all(note, kNoteRecords);
}

void ann_convert_label_v16(tag_t label, int version) {
  if (version == 34 || version == 35) {
    if (Orv::OM::Object* parms = old_parameters(label, Orv::Annot::AnnotationObject::parmsAttId)) {
      ANN_LABEL_set_text_above_leader(label, static_cast<std::int16_t>(first_value(parms)));
      DRF_AID_remove_parms(object_of(label));
    }
  }
  if (version > 35) return;
  int c = code(kLabelRecords);
  // Records are removed from the last to the first, so the numbers of those still to go do not
  // shift: three records go as 3, 2, 1.
  for (int record = count_of(label, kLabelRecords); record >= 1; --record) rm310(&label, &c, &record);
}

// The real of the old length record of an aid goes to the object's own length member.
void ann_move_length_record_v16(tag_t entity, int version) {
  if (version > 35 || count_of(entity, kLength) == 0) return;
  int c = code(kLength);
  int first = 1, count = 1;
  double value = 0.0;
  rm403(&entity, &c, &first, &count, &value);
  Orv::OM::Object* o = object_of(entity);
  // The object is logged before its member changes, unless its flags show that this was done.
  if ((o->stateFlags & Orv::OM::Object::kLogged) == 0) OM__log(o);
  OM_set_real(o, ANNOT_annotation::lengthAttId, value);
  // Once this record is gone, ann_ask_length_record answers 0.0 for the entity, and the value is
  // found only in the length member.
  delete_all(entity, kLength);
}

// A dimension keeps its old length in the same record and the same member as an aid.
void dim_move_length_record_v16(tag_t dimension, int version) { ann_move_length_record_v16(dimension, version); }

void ann_remove_datum_symbol_attribute_defs() {
  for (const char* title : kDatumSymbolDefinitions)
    if (ATTR_ask_def_exist(title, kDatumSymbolClass)) ATTR_delete_attr(kDatumSymbolClass, title);
}

}  // namespace

// Reads the old record without changing it. Records are looked up on the prototype, so an
// occurrence is resolved first and the length is then transformed for that occurrence. A missing
// prototype or record gives 0.0, which looks the same as a stored zero.
double ann_ask_length_record(tag_t entity) {
  tag_t source = entity;
  bool occurrence = OCC_is_occurrence(entity);
  if (occurrence) source = OCC_ask_prototype_of_occ(entity);
  if (source == NULL_TAG || count_of(source, kLength) == 0) return 0.0;
  int c = code(kLength);
  int first = 1, count = 1;
  double value = 0.0;
  rm403(&source, &c, &first, &count, &value);
  if (occurrence) OCC_transform_length(value, entity, &value);
  return value;
}

void ann_convert_angular_dimension_v16(tag_t dimension, int version) {
  if (version == 34 || version == 35) {
    if (Orv::OM::Object* parms = old_parameters(dimension, Orv::Annot::BaseDimension::parmsAttId)) {
      // Only the low byte counts: 0x100 gives false and 0x101 gives true.
      DIM_ANG_set_old_parameter_flag(dimension, (first_value(parms) & 0xff) != 0);
      // The member is cleared before the object is deleted, so the dimension does not keep a
      // pointer to a deleted object.
      OM_set_pointer(object_of(dimension), Orv::Annot::BaseDimension::parmsAttId, nullptr);
      OM_delete_object(parms);
    }
  }
  // Stores through the setter the units that the host answers for this dimension. The limit is 36
  // because the V17 conversion calls this function too.
  if (version <= 36) DIM_ANG_set_angular_units(dimension, DIM_ANG_ask_angular_units(dimension));
}

void ann_convert_drafting_aid_v16(unsigned aid, int version, bool partial) {
  if (skipped(aid)) return;
  int subtype = RM_ask_entity_subtype(aid);
  // Draft points skip the common step but still reach ANN_SUBENT_convert below.
  if (subtype != kDraftPoint) ann_convert_common_v16(aid, version, partial);
  switch (subtype) {
    case kNote: ann_convert_note_v16(aid, version); break;
    case kLabel: ann_convert_label_v16(aid, version); break;
    // The one record removal here that does not depend on the version.
    case kCrosshatch: delete_all(aid, kCrosshatchCfw); break;
    case kLengthAid: ann_move_length_record_v16(aid, version); break;
    default: break;
  }
  ANN_SUBENT_convert(aid, version);
}

void ann_convert_dimension_v16(unsigned dimension, int version, bool partial) {
  if (skipped(dimension)) return;
  ann_convert_common_v16(dimension, version, partial);
  int subtype = RM_ask_entity_subtype(dimension);
  if (subtype == 6 || subtype == 7) ann_convert_angular_dimension_v16(dimension, version);
  else if (subtype == 15) dim_move_length_record_v16(dimension, version);
  ANN_SUBENT_convert(dimension, version);
}

void ann_convert_drafting_to_v16(int version) {
  tag_t part = CONTEXT_ask_work_part();
  tag_t rm_part = PART_ask_rm_part_of_part(part);
  varnel::TransientModBracket mark(part);
  try {
    bool datum_met = false;
    {
      varnel::HostArray<tag_t> aids;
      RM_ask_all_entities_by_type(rm_part, RM_TYPE_DRAFTING_AID, aids.count_out(), aids.out());
      for (int i = 0; i < aids.count(); ++i) {
        // Tested before the conversion and also for aids that the conversion skips, so one datum
        // identifier of any state is enough.
        if (ANN_DATUM_is_datum_identifier(aids[i])) datum_met = true;
        ann_convert_drafting_aid_v16(aids[i], version, false);
      }
    }
    // Waits until the loop is over, so the definitions still exist while the aids are being
    // converted.
    if (datum_met) ann_remove_datum_symbol_attribute_defs();
    varnel::HostArray<tag_t> dims;
    RM_ask_all_entities_by_type(rm_part, RM_TYPE_DIMENSION, dims.count_out(), dims.out());
    for (int i = 0; i < dims.count(); ++i) ann_convert_dimension_v16(dims[i], version, false);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_set_angular_defaults_v16() {
  // The angle for drafting aids is taken from the dimension text angle of the work part; the other
  // defaults are fixed values.
  ANN_GBL_set_drafting_aid_angle(ANN_GBL_ask_dimension_text_angle(CONTEXT_ask_work_part()));
  ANN_GBL_set_angular_dim_precision(1);
  ANN_GBL_set_angular_tol_precision(1);
  ANN_GBL_set_upper_angular_tolerance(0.5);
  ANN_GBL_set_lower_angular_tolerance(-0.5);
}

void ann_set_vertical_note(unsigned note) {
  // Only the existence of the attribute counts; its value is not read.
  if (ATTR_ask_user_exist(note, "ZJ$ ANN Drafting Note", "Vertical Orientation")) ANN_NOTE_set_vertical_note(note, true);
}
