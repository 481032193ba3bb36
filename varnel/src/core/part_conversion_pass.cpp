// The record pass: converts a freshly loaded old part record by record. Every
// entity of record types 1 to 255 goes to the converter a selector chooses by type
// and part-file version; then come the occurrence instances, the mass-property
// units, the reference sets and the section objects of the part. The per-type
// dispatcher and the single-object entries share one table of handlers by record
// type; each handler applies its own version tests.
//
// Converting an entity may remove it (view-dependent geometry, stray sketch
// vertices), so every cycle takes the next entity before it converts the current one.
#include <cstring>
#include <exception>
#include <optional>

#include "core/part_conversion_pass.h"
#include "support/clean_up_check.h"
#include "support/support.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "varnel/geometry.h"
#include "varnel/views.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// The file name this module stamps on the errors it passes on.
constexpr const char* kFile = "varnel/no/ind/part_conversion";
constexpr int kLineBoundingBox = 645;
constexpr int kLineRmPartCheck = 1260;
constexpr int kLineOccPartCheck = 1261;
constexpr int kLinePartRecordCheck = 1355;
constexpr int kLineRefSetCheck = 1140;             // light-weight mode off
constexpr int kLineRefSetCheckLightWeight = 1154;  // light-weight mode on


// Subtypes.
constexpr int kSubtypeSketchReference = 101;
constexpr int kSubtypeBody = 0;
constexpr int kSubtypeFace = 2;

// Indexes into the host's record-code table.
constexpr int kCodeAidText = 1180;

const int* code_at(int index) { return &RM__record_type_codes[index]; }

// ---------------------------------------------------------------------------
// Cycles
// ---------------------------------------------------------------------------

// Calls f(tag) for every entity of the type in the record-manager part. The next
// entity is taken before f runs, and entities f removed meanwhile are passed over,
// so a converter that removes entities skips none.
template <class F>
void for_each_entity_of_type(tag_t rm_part, int type, F&& f) {
  RM_type_cursor_t cursor{};
  tag_t tag = NULL_TAG;
  RM_cycle_entities_by_type(rm_part, type, &tag, &cursor);
  while (tag != NULL_TAG) {
    tag_t next = NULL_TAG;
    RM_next_entity_of_type(&cursor, &next);
    f(tag);
    while (next != NULL_TAG && !TAG_ask_tag_loaded(next)) RM_next_entity_of_type(&cursor, &next);
    tag = next;
  }
}

// ---------------------------------------------------------------------------
// Handlers of the dispatcher
// ---------------------------------------------------------------------------

// Lines, arcs and B-curves of old sketches become reference curves of their class.
void PART__convert_sketch_ref_curve(tag_t tag, int type) {
  const int subtype = RM_ask_entity_subtype(tag);
  if (type == RM_TYPE_B_CURVE) {
    if (subtype == kSubtypeSketchReference) {
      SKET_set_ref_bit_state(tag, true);
      RM_change_entity_class(tag, Orv::BCURVEClassId, 0, nullptr);
    } else if (subtype == 1) {
      RM_change_entity_class(tag, Orv::BCURVEClassId, 0, nullptr);
    }
    return;
  }
  if (subtype != kSubtypeSketchReference) return;
  SKET_set_ref_bit_state(tag, true);
  RM_change_entity_class(tag, type == RM_TYPE_LINE ? Orv::WireFrame::LineClassId : Orv::ARCClassId, 0, nullptr);
}

void PART__fix_conic_subtype(tag_t tag, int v) {
  if (v <= 20) ES_fix_conic_subtype(tag);
}

void PART__convert_group(tag_t tag, int v) {
  if (v <= 20) ES_convert_group_v10_4(tag);
  if (v >= 16 && v <= 26) ES_move_layer_0_group(tag);
  if (v <= 33) GROUP_clean_group_member(tag);
}

void PART__convert_drafting_aid(tag_t tag, int v, bool fully_loaded) {
  if (fully_loaded) return;
  const int subtype = RM_ask_entity_subtype(tag);
  if (v <= 27 && subtype == 6) rm221(&tag, code_at(kCodeAidText));
  if (v <= 27 && subtype == 0) RM_change_entity_class(tag, Orv::Annot::DraftPointClassId, -1, nullptr);
  if (v < 27) DRAFT_AID_fix_text(v, tag);
  if (v <= 33) ann_set_vertical_note(tag);
  if (v <= 35) ann_convert_drafting_aid_v16(tag, v, true);
}

void PART__convert_dimension(tag_t tag, int v, bool fully_loaded) {
  if (fully_loaded) return;
  if (v < 19) ann_convert_dimension_parm_record(tag);
  if (v <= 35) ann_convert_dimension_v16(tag, v, true);
}

// A condemned entity of type 45, subtype 1, is brought back to life.
void PART__convert_type45(tag_t tag) {
  if (RM_ask_entity_subtype(tag) == 1 && RM_ask_entity_state(tag) == RM_STATE_CONDEMNED) RM_uncondemn_entity(tag);
}

void PART__convert_parts_list(tag_t tag, int v) {
  if (v <= 20) plist_convert_member_records(tag);
  if (v <= 27) plist_convert_callout_title(tag);
}

}  // namespace

void PART__convert_view_boundary_segments(tag_t view) {
  if (!VIEW_is_drafting_member(view)) return;
  Orv::Drawing::ViewMember* member = Orv::Drawing::ViewMember::GetViewMemberObject(view);
  if (member == nullptr) return;
  Orv::Drawing::ViewBoundary* boundary = member->GetBoundary();
  if (boundary == nullptr) return;
  for (Orv::Drawing::ViewBoundarySegment* segment : boundary->GetSegments())
    if (segment != nullptr) Orv::Drawing::ViewBoundarySegment::ConvertBoundarySegmentToQJ75(segment);
}

namespace {

void PART__convert_view(tag_t tag, int v) {
  if (v <= 19) VIEW_convert_solid_display_record(tag, false);
  if (v <= 20) VIEW_fix_solid_display_record_v20(tag);
  if (v >= 20 && v <= 27) VIEW_fix_solid_display_flags_v27(tag);
  if (v <= 27) ES_VIEW_ortho_normalize(tag);
  if (v <= 45) Orv::Drawing::ViewMember::ConvertQJ5MemberView(tag);
  if (v <= 47) PART__convert_view_boundary_segments(tag);
  Orv::Drawing::ViewMember::ConvertMemberViewVersion(tag, v);
}

void PART__convert_drawing(tag_t tag, int v) {
  if (v <= 20) Orv::Drawing::SolidInView::ConvertDrawing(tag);
  if (v <= 27) DRF_CONV_fix_drawing_view_names(tag);
}

// The host applies its automatic-component default to reference sets of subtype 5
// and 6, or of subtype 5 only in the light-weight mode of QJ7.5.
void PART__convert_reference_set(tag_t set) {
  const bool light_weight = cdUIQJ75LightWeightEnabled();
  if (!REFSET_auto_add_comps_default()) return;
  const int subtype = RM_ask_entity_subtype(set);
  const bool applies = light_weight ? subtype == 5 : (subtype == 5 || subtype == 6);
  if (!applies) return;
  if (MACH__checking_level > 0)
    OM_check_tag_class(kFile, light_weight ? kLineRefSetCheckLightWeight : kLineRefSetCheck, set,
                       Orv::ES_base_reference_setClassId);
  auto* object = dynamic_cast<Orv::ES_base_reference_set*>(TAG_ask_pointer_of_tag(set));
  if (object == nullptr) {
    ERROR_internal(kFile, __LINE__, "reference set %u has no reference-set object", set);
    return;
  }
  object->applyAutoAddComponents(true);
}

// Kernel errors of a failed bounding box that the body conversion carries on after:
// a failure in the kernel routine "ENBXEN" with a code in the kernel range, except
// the codes listed.
constexpr int kKernelCodeFirst = 820001;
constexpr int kKernelCodeLast = 824999;
constexpr int kFatalKernelCodes[] = {820010, 820096, 820901, 820912, 821078};
constexpr char kBoxRoutine[] = "ENBXEN";  // seven bytes with its terminating zero

bool bounding_box_failure_is_tolerated(int code, const char* routine) {
  if (std::memcmp(routine, kBoxRoutine, sizeof kBoxRoutine) != 0) return false;
  if (code < kKernelCodeFirst || code > kKernelCodeLast) return false;
  for (int fatal : kFatalKernelCodes)
    if (code == fatal) return false;
  return true;
}

// Saves the body's bounding box with its part; swallows the tolerated kernel
// failures and re-throws every other error stamped with this file.
void save_bounding_box(tag_t body) {
  try {
    PART__save_bounding_box(PART_ask_part_of_object(body), body);
  } catch (...) {
    Orv::Error::Exception error = Orv::Error::Severe::Convert(std::current_exception());
    error.AddFileAndLine(kFile, kLineBoundingBox);
    const int code = error.askCode();
    // The kernel interface may fill the buffer without a terminating zero.
    char routine[KI_ROUTINE_NAME_BYTES + 1] = {};
    int request = KI_REQUEST_FAILED_ROUTINE;
    int number = 0;
    int ifail = 0;
    KI_oulerr(&request, &number, routine, &ifail);
    if (bounding_box_failure_is_tolerated(code, routine)) return;
    error.reThrow();
  }
}

void PART__convert_solid_body(tag_t tag, int v, bool fully_loaded) {
  const int subtype = RM_ask_entity_subtype(tag);
  const bool body = subtype == kSubtypeBody;
  const bool face = subtype == kSubtypeFace;
  if (body && v <= 20) Orv::Drawing::SolidInView::ConvertSolid(tag);
  if (body && v <= 22) ES_remove_display_attributes(tag);
  if (body && v <= 27) save_bounding_box(tag);
  if ((body || face) && v <= 32) ES_convert_translucency(tag);
  if (face && v <= 35) ES_remove_reflectivity(tag);
  if (body && !fully_loaded) MODL_convert_body_disp_props(v, tag);
}

void PART__convert_sketch(tag_t tag, int v, bool fully_loaded) {
  if (v <= 36 && RM_ask_sleep_state(tag)) RM_set_sleep_state(tag, false);
  if (RM_ask_entity_subtype(tag) != 1 || v > 45 || !fully_loaded) return;
  const bool drafting = Orv::Sketch::IsDraftingSketch(tag);
  const int behavior_before = sket_ask_dim_display_behavior(tag);
  if (!drafting) return;
  sket_set_dim_display_behavior(tag, 1);
  varnel::HostArray<tag_t> dimensions;
  ES_read_sketch_dim_members(tag, dimensions.count_out(), dimensions.out());
  for (int k = 0; k < dimensions.count(); ++k) {
    const tag_t dimension = dimensions[k];
    DIM_set_skdim_disp_behavior(dimension, 2);
    Orv::Sketch::SetAndPropagateSleepState(dimension, false);
    if (behavior_before == 0) {
      ES_set_object_blank_status(dimension, 1);
      UPDATE_log_entity_to_update(dimension);
    }
  }
}

void PART__convert_translucency(tag_t tag, int v) {
  if (v <= 32) ES_convert_translucency(tag);
}

void PART__convert_udo(tag_t tag, int v) {
  if (v < 18) UDOBJ_convert_pre_v102_ge(tag);
  if (v < 30) UDOBJ_convert_ge_to_udo(tag);
}

// Old link records whose complex records move to a new record pair and class.
struct ComplexRecordMove {
  int old_index;      // code index of the old records
  int old_class;      // complex-record class of the old records
  int new_index;      // code index of the new records; its partner follows it
  int new_partner_index;
  int new_class;
  bool mesh_geometry;  // the new object takes the usage of the old one, mesh direction 0
};
constexpr ComplexRecordMove kType209Move{1750, 268594531, 1796, 1797, 67268675, false};
constexpr ComplexRecordMove kType233Move{1790, 469921763, 1888, 1889, 469988867, true};

// Moves every old record of the entity to a new record with a new complex record,
// always working on the first old record. A missing complex record is reported and
// stops the entity's conversion with its remaining old records in place.
void move_complex_records(tag_t tag, const ComplexRecordMove& move) {
  const int* old_code = code_at(move.old_index);
  const int* new_code = code_at(move.new_index);
  const int* new_partner = code_at(move.new_partner_index);
  const int first = 1;
  int n = 0;
  rm503(&tag, old_code, &n);
  for (int k = 0; k < n; ++k) {
    tag_t link = NULL_TAG;
    rm424(&tag, old_code, &first, &link);
    Orv::RM_complex_record* old_record = RM_ask_complex_record(tag, *old_code, first, move.old_class, 1);
    if (old_record == nullptr) {
      ERROR_internal(kFile, __LINE__, "entity %u: record 1 of %s has no complex record of class %d", tag,
                     RM_ask_rtc_name(*old_code), move.old_class);
      return;
    }
    int new_index = 0;
    rm208(&tag, new_code, new_partner, &link, &new_index);
    Orv::RM_complex_record* new_record = RM_ask_complex_record(tag, *new_code, new_index, move.new_class, 0);
    if (new_record == nullptr) {
      ERROR_internal(kFile, __LINE__, "entity %u: no complex record of class %d for record %d of %s", tag,
                     move.new_class, new_index, RM_ask_rtc_name(*new_code));
      rm311(&tag, new_code, &new_index);  // the entity keeps its old record alone
      return;
    }
    if ((new_record->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(new_record);
    if (move.mesh_geometry) {
      OM_set_int(new_record, Orv::MRMGY::usageAttId, OM_ask_int(old_record, Orv::MRMGY::usageAttId));
      OM_set_int(new_record, Orv::MRMGY::meshdirAttId, 0);
    } else {
      new_record->value = old_record->value;
    }
    rm311(&tag, old_code, &first);
  }
}

// Rewrites every record of the back-reference code of a link pair as a record of
// the pair's link code, always working on the first record.
void rewrite_as_link_pair(tag_t tag, int code_index, int partner_index) {
  const int* back_code = code_at(partner_index);
  const int* link_code = code_at(code_index);
  const int one = 1;
  int n = 0;
  rm503(&tag, back_code, &n);
  for (int k = 0; k < n; ++k) {
    tag_t link = NULL_TAG;
    rm424(&tag, back_code, &one, &link);
    rm204(&tag, link_code, back_code, &one, &link);
    rm311(&tag, back_code, &one);
  }
}

void PART__convert_type209_records(tag_t tag) { move_complex_records(tag, kType209Move); }
void PART__convert_type210_records(tag_t tag) { rewrite_as_link_pair(tag, 1752, 1753); }
void PART__convert_type211_records(tag_t tag) { rewrite_as_link_pair(tag, 1742, 1743); }
void PART__convert_type233_records(tag_t tag) { move_complex_records(tag, kType233Move); }

// A sketch vertex linked to exactly one geometry that belongs to no sketch is removed,
// without marking the part as modified.
void PART__convert_sketch_vertex(tag_t vertex) {
  if (CS2_ask_geom_blcount_of_vertex(vertex) != 1) return;
  const tag_t geometry = CS2_ask_geom_blink_of_vertex(vertex, 1);
  if (SKET_ask_sketch_of_anything(geometry) != NULL_TAG) return;
  RM_set_dont_mark_as_modified(vertex);
  CS2_remove_vertex(vertex);
}

// ---------------------------------------------------------------------------
// The dispatch table: one handler per record type, each with its own version tests.
// ---------------------------------------------------------------------------
using Handler = void (*)(tag_t tag, int type, int v, bool fully_loaded);

struct TypeRow {
  int type;
  Handler handler;
};

const TypeRow kTypeTable[] = {
    {RM_TYPE_LINE, [](tag_t t, int type, int, bool) { PART__convert_sketch_ref_curve(t, type); }},
    {RM_TYPE_ARC, [](tag_t t, int type, int, bool) { PART__convert_sketch_ref_curve(t, type); }},
    {RM_TYPE_CONIC, [](tag_t t, int, int v, bool) { PART__fix_conic_subtype(t, v); }},
    {RM_TYPE_B_CURVE, [](tag_t t, int type, int, bool) { PART__convert_sketch_ref_curve(t, type); }},
    {RM_TYPE_GROUP, [](tag_t t, int, int v, bool) { PART__convert_group(t, v); }},
    {RM_TYPE_DRAFTING_AID, [](tag_t t, int, int v, bool full) { PART__convert_drafting_aid(t, v, full); }},
    {RM_TYPE_DIMENSION, [](tag_t t, int, int v, bool full) { PART__convert_dimension(t, v, full); }},
    {RM_TYPE_COORDINATE_SYSTEM, [](tag_t t, int, int, bool) { PART__convert_type45(t); }},
    {RM_TYPE_PARTS_LIST, [](tag_t t, int, int v, bool) { PART__convert_parts_list(t, v); }},
    {RM_TYPE_52, [](tag_t t, int, int, bool) { if (RM_ask_entity_subtype(t) == 6) ES_VDG_remove(t, 0); }},
    {RM_TYPE_MATRIX, [](tag_t t, int, int v, bool) { MATRIX_ortho_normalize_single(t, v); }},
    {RM_TYPE_VIEW, [](tag_t t, int, int v, bool) { PART__convert_view(t, v); }},
    {RM_TYPE_DRAWING, [](tag_t t, int, int v, bool) { PART__convert_drawing(t, v); }},
    {RM_TYPE_REFERENCE_SET, [](tag_t t, int, int, bool) { PART__convert_reference_set(t); }},
    {RM_TYPE_SOLID, [](tag_t t, int, int v, bool full) { PART__convert_solid_body(t, v, full); }},
    {RM_TYPE_SKETCH, [](tag_t t, int, int v, bool full) { PART__convert_sketch(t, v, full); }},
    {RM_TYPE_TRANSLUCENCY, [](tag_t t, int, int v, bool) { PART__convert_translucency(t, v); }},
    {RM_TYPE_UDO, [](tag_t t, int, int v, bool) { PART__convert_udo(t, v); }},
    {RM_TYPE_209, [](tag_t t, int, int, bool) { PART__convert_type209_records(t); }},
    {RM_TYPE_210, [](tag_t t, int, int, bool) { PART__convert_type210_records(t); }},
    {RM_TYPE_211, [](tag_t t, int, int, bool) { PART__convert_type211_records(t); }},
    {RM_TYPE_233, [](tag_t t, int, int v, bool) { if (v <= 32) PART__convert_type233_records(t); }},
    {RM_TYPE_SKETCH_VERTEX, [](tag_t t, int, int, bool) { PART__convert_sketch_vertex(t); }},
};

// The table by type, for a lookup in constant time.
struct HandlerIndex {
  Handler by_type[RM_TYPE_LAST + 1] = {};
  HandlerIndex() {
    for (const TypeRow& row : kTypeTable) by_type[row.type] = row.handler;
  }
};

Handler handler_of(int type) {
  static const HandlerIndex index;
  if (type < RM_TYPE_FIRST || type > RM_TYPE_LAST) return nullptr;
  return index.by_type[type];
}

bool part_fully_loaded(tag_t part) { return !PART_partially_loaded(part); }

}  // namespace

// ---------------------------------------------------------------------------
// Selector, dispatcher and entry points
// ---------------------------------------------------------------------------

void PART__convert_entity_by_type(unsigned tag, int type, int version, bool fully_loaded) {
  if (version < 19 && !OCC_is_occurrence(tag)) RM_fixup_bad_iplinks_of_entity(tag);
  if (version <= 20) RM_fix_line_width(tag);
  if (Handler handler = handler_of(type)) handler(tag, type, version, fully_loaded);
}

void PART__convert_smart_object_parms(unsigned tag, int, int, bool) {
  Orv::SO_parms* parms = SO_ask_parms(tag);
  if (parms == nullptr || !Orv::OM::IsSubClass(parms->GetClassId(), Orv::XFORM_dynamic_offset_parmsClassId))
    return;
  // An object of the class built as another C++ type cannot take the call.
  if (auto* offset = dynamic_cast<Orv::XFORM_dynamic_offset_parms*>(parms)) offset->ConvertQJ6Data();
}

PART_type_converter_t PART__ask_type_converter(int type, int version) {
  if (version <= 45) return &PART__convert_entity_by_type;
  if (version == 46 && type == RM_TYPE_SMART_OBJECT) return &PART__convert_smart_object_parms;
  return nullptr;
}

void PART__convert_occ_instance(unsigned instance, int version) {
  if (version <= 29) OCC__convert_instance_name(instance);
  if (version <= 40) OCC_convert_instance_pre_suppress_refset(instance);
  if (version <= 47) OCC_convert_instance_parts_list_inclusion(instance);
}

void PART__convert_all_rm_data(Orv::PART_part* part, int version) {
  if (part == nullptr) {
    ERROR_internal(kFile, __LINE__, "PART__convert_all_rm_data: no part");
    return;
  }
  varnel::CleanUpsChecked clean_ups;
  const tag_t rm_part = part->rmPart();
  const tag_t occ_part = part->occPart();
  const tag_t part_record = part->partRecord();
  if (MACH__checking_level > 0) {
    OM_check_tag_class(kFile, kLineRmPartCheck, rm_part, Orv::RM_partClassId);
    OM_check_tag_class(kFile, kLineOccPartCheck, occ_part, Orv::OCC_partClassId);
    OM_check_tag_class(kFile, kLinePartRecordCheck, part_record, Orv::PART_partClassId);
  }
  const bool fully_loaded = part_fully_loaded(part->GetTag());

  if (version <= 29 || !fully_loaded) VIEW_convert_views(version);

  for (int type = RM_TYPE_FIRST; type <= RM_TYPE_LAST; ++type) {
    PART_type_converter_t converter = PART__ask_type_converter(type, version);
    if (converter == nullptr) continue;
    // The views share one set of the work part's drawing views.
    std::optional<VIEW_solid_display_run> run;
    if (type == RM_TYPE_VIEW) run.emplace();
    for_each_entity_of_type(rm_part, type, [&](tag_t tag) { converter(tag, type, version, fully_loaded); });
  }

  if (version <= 47) {
    tag_t instance = OCC_cycle_instances_of_part(occ_part, 1, NULL_TAG);
    while (instance != NULL_TAG) {
      const tag_t next = OCC_cycle_instances_of_part(occ_part, 1, instance);
      PART__convert_occ_instance(instance, version);
      instance = next;
    }
  }

  if (version <= 31) MASSPR_set_uos_from_defaults(part_record);

  for_each_entity_of_type(rm_part, RM_TYPE_REFERENCE_SET, [&](tag_t set) {
    PART__convert_entity_by_type(set, RM_TYPE_REFERENCE_SET, version, fully_loaded);
  });

  Orv::SI::SC_section_do_part_conversion(part->GetTag());
  clean_ups.finish();
}

void PART__convert_single_object(unsigned entity, int version) {
  const bool fully_loaded = part_fully_loaded(PART_ask_part_of_object(entity));
  PART__convert_entity_by_type(entity, RM_ask_entity_type(entity), version, fully_loaded);
}

void PART__convert_ref_set_contents(unsigned set, int version) {
  const bool fully_loaded = part_fully_loaded(PART_ask_part_of_object(set));
  if (version < 19) RM_fixup_bad_iplinks_of_entity(set);
  varnel::HostArray<tag_t> members;
  ES_ask_members_of_reference_set(set, members.count_out(), members.out());
  for (int k = 0; k < members.count(); ++k) {
    const tag_t member = members[k];
    if (member == NULL_TAG || !TAG_ask_tag_loaded(member)) continue;
    const int type = RM_ask_entity_type(member);
    if (type == RM_TYPE_68) continue;
    PART__convert_entity_by_type(member, type, version, fully_loaded);
  }
}
