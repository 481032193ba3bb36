// Annotation release steps V18 to QJ6: settings of dimensions, ordinate dimensions,
// datum symbols and all annotations move from attributes and old records into the
// annotation preferences, and out-of-date associative origins are recomputed.
#include <cmath>
#include <string>
#include <vector>

#include "drafting/ann_convert.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Each converter gathers its entities into a vector through entities() before changing anything,
// so later edits cannot disturb the walk. The four functions that take a version are independent
// of one another and hold a transient modification bracket on the work part while they run. An
// exception inside them goes to stamp_and_rethrow with this file's name. ann_refresh_origin_cache
// stands apart: it handles one annotation object, has no version test and opens no bracket of its
// own.
constexpr const char* kSourceFile = "varnel/no/ind/ann_release_steps";

constexpr const char* kTrimTitle = "ZJ_DRAFT_DIM_TRIM_DIM_LINE";
constexpr double kTan30 = 0.5773502691896257;  // tan(0.5235987755982988)
// An index into RM__record_type_codes, not a record code itself; dim_set_zero_display_prefs looks
// the code up before counting records.
constexpr int kDimensionPrefs = 1576;

// The spacing attributes of a dimension and the setters they go to, in the order
// the attributes are removed afterwards.
struct Spacing {
  const char* title;
  void (*setter)(tag_t, double);
};
// dim_move_spacing_attributes has the row count 3 written into its array and its loop, so a row
// added here needs both changed.
const Spacing kSpacings[] = {
    {"ZJ_DRAFT_DIM_TOL_SPACING", &DIM_set_tolerance_spacing},
    {"ZJ_DRAFT_DIM_APP_TEXT_SPACING", &DIM_set_appended_text_spacing},
    {"ZJ_DRAFT_DIM_TO_DIM_LINE_SPACING", &DIM_set_dim_to_dim_line_spacing},
};

// Positive direction and axis flip of an ordinate origin by its old code (1..5;
// any other code as 1).
struct OriginCode {
  bool positive;
  int flip;
};
// Indexed by code - 1. The flips are not in code order: code 3 gives flip 3 and code 4 gives flip
// 2. Only code 5 has a negative direction.
const OriginCode kOriginCodes[] = {{true, 0}, {true, 1}, {true, 3}, {true, 2}, {false, 0}};

// Annotation types that carry a stack preference (dimensions come last, with the
// zero-display preferences).
const int kStackTypes[] = {25, 158, 247, 248, 254};

// Types and subtypes are mixed here: kMarginType is an entity type and kOrdinateMargin its
// subtype, while kDatumSymbol is a subtype of drafting aids and kOrdinateOrigin one of dimensions.
enum : int { kDatumSymbol = 4, kOrdinateOrigin = 18, kMarginType = 135, kOrdinateMargin = 14 };

// Owns one host text handle and frees it on destruction. Copying is deleted because two owners
// would free the same handle twice. get() only lends the handle, while str() answers a copy that
// outlives it.
class Text {
 public:
  explicit Text(TEXT_t t) : t_(t) {}
  ~Text() {
    TEXT_t t = t_;
    varnel::clean_up("TEXT_free", [t] { TEXT_free(t); });
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  TEXT_t get() const { return t_; }
  std::string str() const { return TEXT_ask_chars(t_); }

 private:
  TEXT_t t_;
};

bool skipped(tag_t entity) { return OCC_is_occurrence(entity) || UPDATE_is_entity_logged_to_delete(entity); }

// The live entities of a type (and subtype, -1 any) of the rm part, in array order.
std::vector<tag_t> entities(tag_t rm_part, int type, int subtype = -1) {
  varnel::HostArray<tag_t> all;
  RM_ask_all_entities_by_type(rm_part, type, all.count_out(), all.out());
  std::vector<tag_t> out;
  for (int i = 0; i < all.count(); ++i)
    if (!skipped(all[i]) && (subtype < 0 || RM_ask_entity_subtype(all[i]) == subtype)) out.push_back(all[i]);
  return out;
}

tag_t work_rm_part() { return PART_ask_rm_part_of_part(CONTEXT_ask_work_part()); }

// Removes every attribute of the type and title (a part may hold several side by
// side); bounded by the number the entity has.
void remove_all(tag_t entity, int type, const std::string& title) {
  Text t(TEXT_init_string(title.c_str()));
  // The bound counts attributes of this type under any title. With five reals of which two match,
  // two passes remove them and the third lookup answers 0, which ends the loop early.
  for (int n = ES_find_attribute_count(entity, type); n > 0 && ES_find_att_seq_number(entity, type, t.get()) != 0; --n)
    ES_remove_attribute(entity, type, t.get());
}

// Works in two passes: values are read by sequence number and handed to their setters, and only
// then are the titles that were met removed. Removing inside the first loop would change the set
// that count and seq refer to. When a title occurs twice, its setter is called for both, the
// higher sequence number last.
void dim_move_spacing_attributes(tag_t dimension) {
  std::string found[3];
  int count = ES_find_attribute_count(dimension, ES_ATT_REAL);
  for (int seq = 1; seq <= count; ++seq) {
    Text title(ES_read_attribute_title(dimension, ES_ATT_REAL, seq));
    std::string name = title.str();
    for (int k = 0; k < 3; ++k) {
      if (name != kSpacings[k].title) continue;
      double value = 0.0;
      ES_read_attribute_value(dimension, ES_ATT_REAL, seq, &value);
      kSpacings[k].setter(dimension, value);
      found[k] = name;
    }
  }
  for (const std::string& title : found)
    if (!title.empty()) remove_all(dimension, ES_ATT_REAL, title);
}

// A missing attribute and a value other than 1 both answer false, so dim_convert_trim_attribute
// leaves an attribute with another value on the dimension.
bool dim_ask_trim_attribute(tag_t dimension) {
  Text title(TEXT_init_string(kTrimTitle));
  int seq = ES_find_att_seq_number(dimension, ES_ATT_INTEGER, title.get());
  if (seq == 0) return false;
  int value = 0;
  ES_read_attribute_value(dimension, ES_ATT_INTEGER, seq, &value);
  return value == 1;
}

void dim_remove_trim_attribute(tag_t dimension) {
  Text title(TEXT_init_string(kTrimTitle));
  ES_remove_attribute(dimension, ES_ATT_INTEGER, title.get());
}

void dim_convert_trim_attribute(tag_t rm_part) {
  for (tag_t dim : entities(rm_part, RM_TYPE_DIMENSION)) {
    if (!dim_ask_trim_attribute(dim)) continue;
    // The style is set first, so the attribute is still there if the setter throws.
    DIM_set_trim_dim_line_style(dim, 1);
    dim_remove_trim_attribute(dim);
  }
}

void dim_convert_ordinate_origins(tag_t rm_part) {
  for (tag_t origin : entities(rm_part, RM_TYPE_DIMENSION, kOrdinateOrigin)) {
    int code = 0, second = 0;
    double third = 0.0;
    // Only the code decides the result; second and third are there because the call fills them.
    DIM_OORIG_ask_parameter_record(origin, &code, &second, &third);
    const OriginCode& c = code >= 1 && code <= 5 ? kOriginCodes[code - 1] : kOriginCodes[0];
    DIM_OORIG_set_positive_direction(origin, c.positive);
    DIM_OORIG_set_axis_flip(origin, c.flip);
  }
}

// Negates the offset data[4] when data[2] and data[3] lie on the same side of zero, both by more
// than the length tolerance. With a tolerance of 0.001, values 5 and 3 and offset 2 give -2;
// values 5 and -3, or 5 and 0, leave the offset alone.
void ord_margin_fix_offset_sign(tag_t rm_part) {
  for (tag_t margin : entities(rm_part, kMarginType, kOrdinateMargin)) {
    double t = EQ_ask_length_tolerance();
    double data[ORD_MARGIN_DATA_SIZE];
    ORD_MARGIN_ask_margin_data(margin, data);
    if ((data[2] > t && data[3] > t) || (data[2] < -t && data[3] < -t)) ORD_MARGIN_set_offset_distance(margin, -data[4]);
  }
}

void dim_convert_old_doglegs(tag_t rm_part) {
  for (tag_t dim : entities(rm_part, RM_TYPE_DIMENSION)) {
    int subtype = RM_ask_entity_subtype(dim);
    if (subtype == 13 || subtype == 14) DIM_ORD_convert_old_dogleg(dim);
  }
}

// The default is read once for the whole list. Tags without an object, or whose object is not an
// annotation, are passed over, and a count of 0 does nothing.
void ann_apply_stack_default(const tag_t* tags, int count) {
  int preference = Orv::Annot::GlobalPreference::AskStackPreferenceDefault();
  for (int i = 0; i < count; ++i) {
    Orv::OM::Object* o = TAG_ask_pointer_of_tag(tags[i]);
    if (o != nullptr && OM_IsSubClass(o->GetClassId(), ANNOT_annotationClassId))
      ANNOT_annotation_set_stack_preference(o, preference);
  }
}

// Sets leading zeros and the zero tolerance style from two inputs: the part units or the
// dimension's own format, and the first preference value k. For subtype 6 with units 0 and k = 6,
// leading is true and the style is 2; with k = 1, or with other units, the style is 1.
void dim_set_zero_display_prefs(int, tag_t rm_part) {
  int units = PART_ask_units(CONTEXT_ask_work_part());
  std::vector<tag_t> dims = entities(rm_part, RM_TYPE_DIMENSION);
  for (tag_t dim : dims) {
    // Stays 1 when the dimension has no preference record or the host answers null, which leads to
    // style 1 below.
    int k = 1;
    int c = RM__record_type_codes[kDimensionPrefs];
    int n = 0;
    rm503(&dim, &c, &n);
    if (n > 0) {
      ANN_dimension_prefs_s* prefs = ANN_ask_object_dimension_preferences(dim);
      // The guard frees prefs when this block ends, so k takes a copy of the value needed later.
      varnel::ModeGuard free_prefs([prefs] { ANN_GBL_free_dimensions_prefs(prefs); });
      if (prefs != nullptr) k = prefs->values[0];
    }
    int subtype = RM_ask_entity_subtype(dim);
    bool leading;
    // These two subtypes, which the V16 and V17 conversions treat as angular, follow the units of
    // the work part; other subtypes follow their own units format.
    if (subtype == 6 || subtype == 7) {
      leading = units == 0;
    } else {
      ANN_units_format_prefs_s format;
      ANN_ask_object_units_format_preferences(dim, &format);
      leading = format.values[0] == 1 || format.values[0] == 2;
    }
    Orv::Annot::Dimension::DimSetLeadingZeroForDimension(dim, leading);
    Orv::Annot::Dimension::DimSetLeadingZeroForTolerance(dim, leading);
    // The conditional binds last: style 2 needs leading and k of 6 or 7 together, and everything
    // else gives 1.
    Orv::Annot::Dimension::DimSetZeroToleranceDisplayStyle(dim, leading && (k == 6 || k == 7) ? 2 : 1);
  }
  ann_apply_stack_default(dims.data(), static_cast<int>(dims.size()));
}

}  // namespace

void ann_convert_dim_spacing_attributes(int version) {
  // Tested before the bracket is opened, so other versions leave the part untouched.
  if (version != 38 && version != 39) return;
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    for (tag_t dim : entities(work_rm_part(), RM_TYPE_DIMENSION)) dim_move_spacing_attributes(dim);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// The version gates only the trim attribute; the origin, margin and dogleg steps run for whatever
// version is passed in.
void ann_convert_ordinate_dimensions(int version) {
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    tag_t rm_part = work_rm_part();
    if (version == 41 || version == 42) dim_convert_trim_attribute(rm_part);
    dim_convert_ordinate_origins(rm_part);
    ord_margin_fix_offset_sign(rm_part);
    dim_convert_old_doglegs(rm_part);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_convert_datum_symbols(int version) {
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    for (tag_t symbol : entities(work_rm_part(), RM_TYPE_DRAFTING_AID, kDatumSymbol)) ANN_DATUM_convert(symbol, version);
    if (version <= 42) {
      double size = ANN_GBL_ask_symbol_arrow_size();
      double past = ANN_GBL_ask_line_past_arrow_dis();
      // The leg length is the arrow size times tan 30 degrees plus the line's run past the arrow:
      // size 3 and run 1.5 give about 3.232. Without an annotation root nothing is stored.
      if (Orv::OM::Object* root = ANNOT_ask_root()) ANNOT_root_set_datum_leg_length(root, kTan30 * size + past);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void ann_apply_stack_and_zero_prefs(int version) {
  if (version > 44) return;
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  try {
    tag_t rm_part = work_rm_part();
    for (int type : kStackTypes) {
      std::vector<tag_t> tags = entities(rm_part, type);
      ann_apply_stack_default(tags.data(), static_cast<int>(tags.size()));
    }
    // Dimensions get their stack default at the end of this call, which is why their type is not
    // in kStackTypes.
    dim_set_zero_display_prefs(version, rm_part);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Does nothing unless the annotation exists, has an origin, has associative origin type 1 and its
// cache is out of date. An annotation that fails one of these is not logged for update either.
void ann_refresh_origin_cache(Orv::OM::Object* annotation) {
  if (annotation == nullptr || !ANN_BASE_has_origin(annotation)) return;
  tag_t tag = OM_ask_object_tag(annotation);
  if (ANN_ORIGIN_ask_associative_origin_type(tag) != 1 || !Orv::Annot::Base::IsOriginCacheOutOfDate(annotation)) return;
  tag_t associated = NULL_TAG;
  double origin[2] = {0, 0};
  ANN_ORIGIN_ask_associated_origin(tag, &associated, origin);
  double m[9];
  ES_ask_matrix_values_of_entity(ANN_ask_matrix_entity(tag), m);
  const double z = 0.0;
  double point[3];
  // The rows of m are the axes, so the planar origin becomes origin[0] times the first row plus
  // origin[1] times the second. With rows (0,1,0), (-1,0,0), (0,0,1), origin (2,3) becomes
  // (-3,2,0). The zero z adds nothing along the third axis.
  for (int i = 0; i < 3; ++i) point[i] = origin[0] * m[i] + origin[1] * m[3 + i] + z * m[6 + i];
  // The new origin is stored before the cache is refreshed, and the associated tag goes back as it
  // was read, so the association is kept.
  ANN_ORIGIN_update_origin(annotation, point, associated);
  ANN_BASE_refresh_origin_cache(annotation);
  UPDATE_log_object_to_update(tag);
}
