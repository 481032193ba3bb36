// Display grids of old parts: the old grid entity and the grid settings of the
// part's display data become grid objects with parameters per grid context, and the
// grid objects of QJ1-era parts get their context words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/legacy_geometry.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr const char* kStamp = "varnel/no/ind/skeleton_conversion";
constexpr int kGridType = 52, kGridSubtype = 1, kConvertedSubtype = 4;
constexpr int kInts = 65600;
constexpr int kReals = 201588768;

// Fields of the grid-parameter record this step sets, by where their value comes from.
enum class Width { kByte, kInt, kReal };
enum class Source {
  kConstant,      // `value`
  kIntIsOne,      // int record `record` of the display data equals 1
  kIntIsNotOne,   // int record `record` is not 1
  kReal,          // real record `record`
};
struct GridField {
  std::size_t offset;
  Width width;
  Source source;
  int record;
  double value;
};
constexpr GridField kGridFields[] = {
    {0, Width::kByte, Source::kIntIsOne, 93, 0},     {2, Width::kByte, Source::kIntIsOne, 92, 0},
    {8, Width::kInt, Source::kIntIsNotOne, 91, 0},   {40, Width::kByte, Source::kConstant, 0, 0},
    {48, Width::kReal, Source::kReal, 43, 0},        {56, Width::kReal, Source::kReal, 44, 0},
    {64, Width::kInt, Source::kConstant, 0, 1},      {68, Width::kInt, Source::kConstant, 0, 1},
    {80, Width::kByte, Source::kConstant, 0, 0},     {88, Width::kReal, Source::kReal, 54, 0},
    {96, Width::kReal, Source::kReal, 53, 0},        {104, Width::kInt, Source::kConstant, 0, 1},
    {108, Width::kInt, Source::kConstant, 0, 1},
};
constexpr std::size_t kContextWordOffset = 4;
constexpr std::size_t kShownOffset = 0;
constexpr int kFirstInt = 91, kLastInt = 93, kFirstReal = 43, kLastReal = 54;

void put(SKEL_grid_s* r, std::size_t offset, Width width, double v) {
  switch (width) {
    case Width::kByte: r->bytes[offset] = static_cast<unsigned char>(v); break;
    case Width::kInt: {
      const int i = static_cast<int>(v);
      std::memcpy(r->bytes + offset, &i, sizeof i);
      break;
    }
    case Width::kReal: std::memcpy(r->bytes + offset, &v, sizeof v); break;
  }
}

int record_count(tag_t entity, int code) {
  int n = 0;
  return rm503(&entity, &code, &n);
}

// The grid settings of the display data entity into the record; each record is read
// only when the entity has it (a missing one keeps the host's value), and the records
// read are removed.
void take_display_settings(tag_t display, SKEL_grid_s* r) {
  const int n_ints = record_count(display, kInts), n_reals = record_count(display, kReals);
  const bool ints = n_ints >= kFirstInt, reals = n_reals >= kFirstReal;
  for (const GridField& f : kGridFields) {
    if (f.source == Source::kConstant) continue;
    const bool is_int = f.source != Source::kReal;
    if (is_int ? !ints || f.record > n_ints : !reals || f.record > n_reals) continue;
    const int one = 1;
    if (is_int) {
      int v = 0;
      rm402(&display, &kInts, &f.record, &one, &v);
      put(r, f.offset, f.width, f.source == Source::kIntIsOne ? (v == 1) : (v != 1));
    } else {
      double v = 0.0;
      rm403(&display, &kReals, &f.record, &one, &v);
      put(r, f.offset, f.width, v);
    }
  }
  if (ints) {
    const int n = std::min(kLastInt, n_ints) - kFirstInt + 1;
    rm222(&display, &kInts, &kFirstInt, &n);
  }
  if (reals) {
    const int n = std::min(kLastReal, n_reals) - kFirstReal + 1;
    rm222(&display, &kReals, &kFirstReal, &n);
  }
}

bool is_grid_object(tag_t tag, std::int16_t* context) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  if (o == nullptr) return false;
  const Orv::OM::ClassId c = o->GetClassId();
  *context = c == Orv::SKELETON_grid_modelingClassId  ? 4
             : c == Orv::SKELETON_grid_drawingClassId ? 5
             : c == Orv::SKELETON_grid_sketcherClassId ? 6
                                                       : 0;
  return *context != 0;
}

// A tag set and its flattened array, given back on every path.
struct GridSet {
  Orv::OM::TagSet* set = nullptr;
  tag_t* tags = nullptr;
  GridSet() = default;
  GridSet(const GridSet&) = delete;
  GridSet& operator=(const GridSet&) = delete;
  ~GridSet() {
    if (tags != nullptr) varnel::clean_up("SM_free", [this] { SM_free(tags); });
    if (set != nullptr)
      varnel::clean_up("OM_delete_object", [this] { OM_delete_object(reinterpret_cast<Orv::OM::Object*>(set)); });
  }
};

void create_grid_objects(tag_t part) {
  varnel::TransientModBracket mark(part);
  SKELETON_create_grid_objects(PART_ask_rm_part_of_part(part));
}
}  // namespace

void SKELETON_convert_v19(int /*version*/) {
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG) return;
  GridSet grids;
  // Every grid entity still in the part, whatever its class: in a part whose grid is
  // still of the old form, grid objects beside it are old data too. They are condemned
  // with it and the host makes the grid objects anew; the grid parameters are kept per
  // context, not in the objects, so nothing of them goes.
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(part, kGridType, kGridSubtype, &t) != NULL_TAG;) {
    if (UPDATE_is_entity_logged_to_delete(t)) continue;
    if (grids.set == nullptr) grids.set = OM_create_tag_set(TAG_ask_pointer_of_tag(t));
    OM_insert_into_tag_set(grids.set, t);
  }
  if (grids.set == nullptr) return;
  int n = 0;
  OM_flatten_tag_set(grids.set, &n, &grids.tags);
  for (int i = 0; i < n; ++i) {
    RM_set_dont_mark_as_modified(grids.tags[i]);
    RM_condemn_entity(grids.tags[i]);
  }
  varnel::TransientModBracket mark(part);
  SKELETON_create_grid_objects(PART_ask_rm_part_of_part(part));
  SKEL_grid_s r, first;
  SKELETON_GRID_ask_grid_parameters(2, &r);
  SKELETON_GRID_ask_grid_parameters(1, &first);
  tag_t display = NULL_TAG;
  ES_cycle_entities_by_subtype(part, 53, 20, &display);
  if (display != NULL_TAG) take_display_settings(display, &r);
  for (const GridField& f : kGridFields)
    if (f.source == Source::kConstant) put(&r, f.offset, f.width, f.value);
  SKELETON_GRID_set_grid_parameters(2, &r);
  std::memcpy(r.bytes + kContextWordOffset, first.bytes + kContextWordOffset, sizeof(int));
  r.bytes[kShownOffset] = 0;
  SKELETON_GRID_set_grid_parameters(1, &r);
}

void skeleton_set_grid_contexts(tag_t part) {
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(part, kGridType, kGridSubtype, &t) != NULL_TAG;) {
    std::int16_t context = 0;
    if (!is_grid_object(t, &context)) continue;
    if (MACH__checking_level >= 1) OM_check_tag_class(kStamp, __LINE__, t, TAG_ask_pointer_of_tag(t)->GetClassId());
    auto* grid = static_cast<Orv::SKELETON_grid*>(TAG_ask_pointer_of_tag(t));
    if ((grid->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(grid);
    grid->grid_context = context;
  }
}

void skeleton_delete_grid_objects(tag_t part) {
  for (tag_t t = NULL_TAG; ES_cycle_entities_by_subtype(part, kGridType, kGridSubtype, &t) != NULL_TAG;) {
    std::int16_t context = 0;
    if (is_grid_object(t, &context)) UPDATE_log_entity_to_delete(t);
  }
}

void SKELETON_convert_v20(int version) {
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG) return;
  tag_t first = NULL_TAG;
  ES_cycle_entities_by_subtype(part, kGridType, kGridSubtype, &first);
  if (first == NULL_TAG || UPDATE_is_entity_logged_to_delete(first)) return;
  std::int16_t context = 0;
  if (!is_grid_object(first, &context)) {
    if (MACH__checking_level >= 1) ERROR_note(kStamp, __LINE__, "SKELETON conversion of pre-QJ1 grid object.");
    SKELETON_convert_v19(version);
    return;
  }
  tag_t converted = NULL_TAG;
  ES_cycle_entities_by_subtype(part, kGridType, kConvertedSubtype, &converted);
  if (converted != NULL_TAG)
    skeleton_delete_grid_objects(part);
  else
    skeleton_set_grid_contexts(part);
}

void SKELETON_convert_to_qj6(int /*revision*/) {
  const tag_t part = CONTEXT_ask_work_part();
  if (part != NULL_TAG) create_grid_objects(part);
}
