// The QJ3 release step of CAM data (parts of version 40 and older): regions of planar
// milling move into the data objects with their new names and pattern types, drive
// settings of surface contouring, parameters of new kinds, machine data of turning
// boundaries, bad tag parameters and empty NC features.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "varnel/cam_objects.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

constexpr char kSource[] = "varnel/no/ind/kqj3_cam";
using Orv::PARAM;
using Object = Orv::OM::Object;
constexpr int kOwn = Orv::PARAM_STATE_OWN;
constexpr int kNone = Orv::PARAM_STATE_NONE;
constexpr int kTypeNcFeature = 111;
constexpr int kSubtypeNcFeature = 14;
constexpr int kSubtypeTurnBoundary = 50;
constexpr int kGeomTurnBoundary = 5;
constexpr int kGeomType11 = 11;
// An index into RM__record_type_codes, not a record code itself; the code is looked up at run
// time.
constexpr int kBoundaryRecords = 1672;
constexpr int kNameSize = 134;  // "region_%d_level_%d": at most 133 characters

// The objects of a pointer array attribute (nulls kept), read in one call.
std::vector<Object*> pointers_of(const Object* object, const Orv::OM::AttributeId& att) {
  // A null object or a length of zero or less gives an empty vector, so callers can loop over the
  // result without a check of their own.
  const int n = object != nullptr ? OM_ask_array_length(object, att) : 0;
  std::vector<Object*> out(n > 0 ? static_cast<std::size_t>(n) : 0u, nullptr);
  if (n > 0) OM_ask_pointers(object, att, 0, n, out.data());
  return out;
}

// Appends the object at the end of a pointer array attribute.
void append_pointer(Object* holder, const Orv::OM::AttributeId& att, Object* object) {
  // The old length is also the index of the new slot: with 3 pointers the array grows to 4 and
  // slot 3 is written. The array has to grow before the pointer is stored.
  const int n = OM_ask_array_length(holder, att);
  OM_set_array_length(holder, att, n + 1, nullptr, nullptr);
  OM_set_pointers(holder, att, n, 1, &object);
}

// Sets each listed tag parameter afresh with the value it already has. The caller owns the index
// array and passes the same one for entity after entity, so it serves only as scratch space here.
void reset_bad_tag_params(tag_t entity, CARR_array_t indexes) {
  PARAM* object = kqj_param_of(entity);
  if (object == nullptr || indexes == nullptr) return;
  PARAM_set__find_bad_index(entity, indexes);
  const int count = CARR_ask_length(indexes);
  for (int i = 0; i < count; ++i) {
    const int* index = static_cast<const int*>(CARR_ask_element(indexes, i));
    if (index == nullptr) continue;
    // The tag must be read before Reset, which drops the setting it is read from.
    const tag_t value = object->AskTag(*index);
    object->Reset(*index);
    object->SetTag(*index, value);
  }
}

// The machine-data item of a geometry entity and member in the object's lists (null
// when either is missing); `list` gets the entity's list when there is one.
Object* find_machine_data_item(const Object* object, tag_t entity, tag_t member, Object** list) {
  *list = nullptr;
  for (Object* l : pointers_of(object, Orv::NCGEOM::list_machine_dataAttId)) {
    if (l == nullptr || OM_ask_tag(l, Orv::CGAP_list::entityAttId) != entity) continue;
    *list = l;
    for (Object* item : pointers_of(l, Orv::CGAP_list::itemsAttId))
      if (item != nullptr && OM_ask_tag(item, Orv::CGAP_item::memberAttId) == member) return item;
    // Only the first list of the entity is searched. `list` stays set although the item is
    // missing, so that add_machine_data_item can extend this list instead of starting a second one
    // for the same entity.
    return nullptr;
  }
  return nullptr;
}

// Returns a new item at the end of the entity's list, or null when a factory call fails. A missing
// list is created, tied to the entity and attached to the object first, so it stays attached even
// if the item then cannot be made. The item comes back without its member; the caller hands that
// to CGAP_item_set.
Object* add_machine_data_item(Object* object, tag_t entity, Object* list) {
  if (list == nullptr) {
    list = Orv::CGAP_listFactory::object(object->GetTag());
    if (list == nullptr) return nullptr;
    OM_set_tag(list, Orv::CGAP_list::entityAttId, entity);
    append_pointer(object, Orv::NCGEOM::list_machine_dataAttId, list);
  }
  Object* item = Orv::CGAP_itemFactory::object(OM_ask_root_object(list));
  if (item != nullptr) append_pointer(list, Orv::CGAP_list::itemsAttId, item);
  return item;
}

// Operations and turning boundaries take separate paths. For an operation the items already
// present get the operation's mode and no item is added. For a turning boundary the geometry's
// records are walked and items may be created. Objects of other classes are left alone.
void convert_machine_data(PARAM* object) {
  if (kqj_is_a(object, Orv::OPRClassId)) {
    const std::vector<Object*> lists = pointers_of(object, Orv::OPR_machine_data::list_machine_dataAttId);
    const int mode = OPR_ask_machine_data_mode(object);
    // Any mode other than 1, 4 or 5 leaves the items as they are.
    if (mode != 1 && mode != 4 && mode != 5) return;
    for (Object* list : lists) {
      if (list == nullptr) continue;
      for (Object* item : pointers_of(list, Orv::CGAP_list::itemsAttId))
        if (item != nullptr && !OM_is_stub(item) && !OM_is_tombstone(item)) CGAP_item_set(item, mode, NULL_TAG);
    }
    return;
  }
  if (!kqj_is_a(object, Orv::TURN_bndClassId)) return;
  tag_t geometry = NCGEOM_ask_geom_tag_of_type(object, kGeomTurnBoundary);
  if (geometry == NULL_TAG) return;
  const int records = OPER_ask_count_geom_list_recs(geometry);
  // Records, and the members below, are numbered from 1, so both loops include their upper bound.
  for (int r = 1; r <= records; ++r) {
    int flag = 0, kind = 0;
    tag_t entity = NULL_TAG;
    OPER_read_geom_list_record(geometry, r, &flag, &kind, &entity);
    // Only records of kind 1 that name an entity carry members to convert.
    if (kind != 1 || entity == NULL_TAG) continue;
    const int members = et11b0(&entity);
    for (int m = 1; m <= members; ++m) {
      const tag_t member = et0122(&entity, &m);
      if (member == NULL_TAG) continue;
      double offset = 0.0;
      // Whether the member has an offset decides if a missing item is created; an item that exists
      // is updated in either case.
      const bool has_offset = MGAP_read_offset(member, &offset);
      Object* list = nullptr;
      // The search is repeated for each member because the previous round may have created the
      // list. With two offset members and no list, the first round makes the list and one item,
      // and the second finds that list and appends to it.
      Object* item = find_machine_data_item(object, entity, member, &list);
      if (item == nullptr && has_offset) item = add_machine_data_item(object, entity, list);
      if (item != nullptr) CGAP_item_set(item, 0, member);
    }
  }
}

// The drive method's entity subtype (0 without one).
int drive_subtype(const PARAM* op, PARAM** dpm) {
  *dpm = SCOPR_ask_dpm(op);
  return *dpm != nullptr ? RM_ask_entity_subtype((*dpm)->ask_tag()) : 0;
}

// True for drive subtype 200, and for subtype 130 when integer 291 is 120.
// KQJ3_cam_copy_drive_data_type takes the other case of 130, so an operation gets either that step
// or the two steps guarded here, not both.
bool drive_condition(const PARAM* op) {
  PARAM* dpm = nullptr;
  const int subtype = drive_subtype(op, &dpm);
  return (subtype == 130 && op->AskInt(291) == 120) || subtype == 200;
}

// The pattern type a pattern gives (-1: it gives none and is passed over).
int pattern_type_of(const Object* pattern) {
  if (kqj_is_a(pattern, Orv::PMOP_pat_mnClassId)) return 8;
  if (kqj_is_a(pattern, Orv::PMOP_pat_zigClassId)) {
    // The cut type doubles as the pattern type, so only 1 to 3 are let through; another value
    // would collide with the numbers of the other classes.
    const int t = OM_ask_int(pattern, Orv::PMOP_pat_auto::zig_cut_typeAttId);
    return t >= 1 && t <= 3 ? t : -1;
  }
  if (kqj_is_a(pattern, Orv::PMOP_pat_folperClassId)) return 4;
  if (kqj_is_a(pattern, Orv::PMOP_pat_folpartClassId)) return 7;
  if (kqj_is_a(pattern, Orv::PMOP_pat_profClassId)) return 5;
  if (kqj_is_a(pattern, Orv::PMOP_pat_noneClassId)) return 0;
  return -1;
}

// The limit itself counts as near, so equal values match even at tolerance 0. A NaN compares false
// and so never matches.
bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Compares the stepover kind first and then only the values that this kind uses, since the
// operation keeps a separate setting for each kind.
bool stepover_matches(const PARAM* op, const Object* pattern) {
  const double tol = EQ_ask_length_tolerance();
  HostArray<double> values;
  HostArray<int> counts;
  int count = 0;
  const int kind = PMOP_pat_ask_stepover(pattern, &count, values.out(), counts.out());
  if (kind != PMOP_ask_stpfl(op)) return false;
  // A pattern without values is compared as 0.0, so it matches an operation whose setting is zero
  // within tolerance.
  const double first = count > 0 && values.get() != nullptr ? values[0] : 0.0;
  switch (kind) {
    case 1:
      return near(first, PMOP_ask_step(op), tol);
    case 2:
      return near(first, PMOP_ask_scalp(op), tol);
    // Kind 3 is a list of stepovers, each with a count. For the zig class one call gives both
    // lists under a single length; for the others they come from two calls, and both lengths must
    // equal the pattern's.
    case 3: {
      HostArray<double> op_values;
      HostArray<int> op_counts;
      int op_count = 0, op_count2 = 0;
      if (kqj_is_a(pattern, Orv::PMOP_pat_zigClassId)) {
        PMOP_ask_stpsz(op, &op_count, op_values.out(), op_counts.out());
        op_count2 = op_count;
      } else {
        PMOP_ask_vstep(op, &op_count, op_values.out());
        PMOP_ask_vrep(op, &op_count2, op_counts.out());
      }
      if (op_count != count || op_count2 != count) return false;
      for (int i = 0; i < count; ++i) {
        // The null test sits inside the loop so that two empty lists still match, while a missing
        // array with a count above zero is a mismatch.
        if (values.get() == nullptr || counts.get() == nullptr || op_values.get() == nullptr ||
            op_counts.get() == nullptr)
          return false;
        if (counts[i] != op_counts[i] || !near(values[i], op_values[i], tol)) return false;
      }
      return true;
    }
    default:
      return near(first, PMOP_ask_stpper(op), tol);
  }
}

int att_int(const Object* pattern, const Orv::OM::AttributeId& att) { return OM_ask_int(pattern, att); }

// Tells whether a pattern holds the same settings as the operation. `type` is the region's pattern
// type, and the pattern's class must agree with it: a folper pattern in a region of type 5 falls
// through to false.
bool pattern_matches(const PARAM* op, const Object* pattern, int type) {
  namespace A = Orv::PMOP_pat_auto;
  const double tol = EQ_ask_length_tolerance();
  if (!stepover_matches(op, pattern)) return false;
  if (kqj_is_a(pattern, Orv::PMOP_pat_zigClassId) && type >= 1 && type <= 3) {
    if (att_int(pattern, A::zig_cut_typeAttId) != type) return false;
    const int angle_type = PMOP_ask_optan(op);
    if (att_int(pattern, A::cut_angle_typeAttId) != angle_type) return false;
    // Angle and direction are compared only for angle type 0; for other types equal angle types
    // are enough. Of the direction only the first two components count.
    if (angle_type == 0) {
      if (!near(OM_ask_real(pattern, A::cut_angle_valueAttId), PMOP_ask_cutan(op), EQ_ask_number_tolerance()))
        return false;
      double direction[3] = {0.0, 0.0, 0.0}, zigcut[3] = {0.0, 0.0, 0.0};
      OM_ask_reals(pattern, A::cut_angle_directionAttId, 0, 3, direction);
      PMOP_ask_zigcut(op, zigcut);
      if (!near(direction[0], zigcut[0], tol) || !near(direction[1], zigcut[1], tol)) return false;
    }
    return att_int(pattern, A::wall_cleanupAttId) == PMOP_ask_sclrmv(op) &&
           att_int(pattern, A::across_voidsAttId) == PMOP_ask_across_voids_method(op) &&
           near(OM_ask_real(pattern, A::min_traverse_distanceAttId), PMOP_ask_min_traversal_distance(op), tol);
  }
  // These two settings are shared by the three non-zig classes below, each of which adds its own.
  const bool common = [&] {
    return att_int(pattern, A::region_connectionAttId) == PMOP_ask_analy(op) &&
           att_int(pattern, A::boundary_approximationAttId) == PMOP_ask_bnd_approximation(op);
  }();
  if (kqj_is_a(pattern, Orv::PMOP_pat_folperClassId) && type == 4)
    return common && att_int(pattern, A::island_cleanupAttId) == PMOP_ask_islcln(op) &&
           att_int(pattern, A::progressionAttId) == PMOP_ask_faceml(op) &&
           att_int(pattern, A::wall_cleanupAttId) == PMOP_ask_sclrmv(op);
  if (kqj_is_a(pattern, Orv::PMOP_pat_folpartClassId) && type == 7)
    return common && att_int(pattern, A::follow_check_geomAttId) == PMOP_ask_follow_check_geom(op) &&
           att_int(pattern, A::traverse_patternAttId) == PMOP_ask_cut_traverse(op);
  if (kqj_is_a(pattern, Orv::PMOP_pat_profClassId) && type == 5)
    return common && att_int(pattern, A::island_cleanupAttId) == PMOP_ask_islcln(op) &&
           att_int(pattern, A::additional_passesAttId) == PMOP_ask_npass(op);
  return false;
}

// Renames the region, fills in a missing pattern type from its patterns, and updates the region
// once if a pattern agrees with the operation. The type has to be settled before the comparison,
// which depends on it.
void convert_region(const PARAM* op, Object* region) {
  {
    std::string name = OM_ask_string(region, Orv::PMOP_region::nameAttId);
    // The upper-case copy serves only the prefix test, so "reg_1" and "Reg_1" both qualify and
    // other names keep their spelling. The cast to unsigned char is needed because toupper is
    // undefined for negative characters.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.compare(0, 4, "REG_") == 0) {
      char renamed[kNameSize];
      // Number 3 on level 1 becomes "region_3_level_1"; the rest of the old name is dropped.
      std::snprintf(renamed, sizeof renamed, "region_%d_level_%d", OM_ask_int(region, Orv::PMOP_region::numberAttId),
                    OM_ask_int(region, Orv::PMOP_region::levelAttId));
      OM_set_string(region, Orv::PMOP_region::nameAttId, renamed);
    }
  }
  std::vector<Object*> patterns = pointers_of(region, Orv::PMOP_region::pattern_listAttId);
  // Type 0 with patterns present means the type is still to be found. The first pattern that gives
  // one decides, and later ones are not looked at.
  if (OM_ask_int(region, Orv::PMOP_region::pattern_typeAttId) == 0 && !patterns.empty()) {
    for (Object* pattern : patterns) {
      const int type = pattern != nullptr ? pattern_type_of(pattern) : -1;
      if (type < 0) continue;
      OM_set_int(region, Orv::PMOP_region::pattern_typeAttId, type);
      // A none pattern leaves the region at type 0 with an empty list: all its patterns are logged
      // for deletion, not just this one. Clearing the local vector ends the function at the test
      // below, and the break must follow because the loop runs over that vector.
      if (kqj_is_a(pattern, Orv::PMOP_pat_noneClassId)) {
        for (Object* p : patterns)
          if (p != nullptr) UPDATE_log_object_to_delete(p->GetTag());
        OM_set_array_length(region, Orv::PMOP_region::pattern_listAttId, 0, nullptr, nullptr);
        patterns.clear();
      }
      break;
    }
  }
  // Read again, since the loop above may have just set it.
  const int type = OM_ask_int(region, Orv::PMOP_region::pattern_typeAttId);
  if (type == 0 || type == 8 || patterns.empty()) return;
  for (Object* pattern : patterns) {
    if (pattern != nullptr && pattern_matches(op, pattern, type)) {
      PMOP_region_update(region);
      break;
    }
  }
}

}  // namespace

void KQJ3_cam_delete_meops(tag_t part) {
  tag_t entity = NULL_TAG;
  cam_cycle_live_entities(part, kTypeOperation, &entity);
  while (entity != NULL_TAG) {
    // The next operation is fetched before the current one may be deleted, because the cycle
    // continues from the entity it is given.
    tag_t next = entity;
    cam_cycle_live_entities(part, kTypeOperation, &next);
    PARAM* object = kqj_param_of(entity);
    // The exact class is required, so objects of derived classes survive.
    if (kqj_is_exactly(object, Orv::MEOPClassId)) object->Delete();
    entity = next;
  }
}

void KQJ3_cam_set_faceml(PARAM* op) {
  if (PMOP_ask_cutty(op) == 9) PMOP_set_faceml(op, 1);
}

void KQJ3_cam_copy_drive_data_type(PARAM* op) {
  if (op->AskState(1778) == kOwn) return;
  PARAM* dpm = nullptr;
  // Subtype 130 also guarantees that dpm is not null, as drive_subtype gives 0 without a drive
  // method.
  if (drive_subtype(op, &dpm) != 130 || op->AskInt(291) == 120) return;
  op->SetInt(1778, OM_ask_int(dpm, Orv::DPMSA::data_typeAttId));
  op->SetInt(1779, OM_ask_int(dpm, Orv::DPMSA::interpolation_methodAttId));
}

// Turns parameter 1833 from an integer into a logical: 0 becomes false, any other value true. The
// integer is read before the index is deleted, and the deletion makes room for the other kind of
// value.
void KQJ3_cam_convert_flag_1833(PARAM* op) {
  if (!drive_condition(op) || op->AskState(1833) != kOwn) return;
  const int value = op->AskInt(1833);
  PARAM_delete_index(op, 1833);
  op->SetLogical(1833, value != 0);
}

// Splits one off each count: 1834 = 3 becomes 1839 = 1 and 1834 = 2, while 1834 = 0 stays and
// gives 1839 = 0. The same holds for 1836 and 1840. If either target is already set on the
// operation nothing is done, which keeps a second run from subtracting again.
void KQJ3_cam_convert_pass_counts(PARAM* op) {
  if (!drive_condition(op) || op->AskState(1839) == kOwn || op->AskState(1840) == kOwn) return;
  static constexpr int kPairs[][2] = {{1834, 1839}, {1836, 1840}};
  for (const auto& pair : kPairs) {
    if (op->AskState(pair[0]) != kOwn) continue;
    op->SetInt(pair[1], 1);
    const int count = op->AskInt(pair[0]);
    if (count != 0)
      op->SetInt(pair[0], varnel::saturating_sub(count, 1));
    else
      op->SetInt(pair[1], 0);
  }
}

void KQJ3_cam_sync_geometry_real_342(PARAM* op) {
  tag_t geometry = NCGEOM_ask_geom_tag_of_type(op, kGeomType11);
  if (geometry == NULL_TAG) return;
  const int code = RM__record_type_codes[kBoundaryRecords];
  // Record 2 is the one changed below, so at least two must exist, and parameter 342 must have a
  // value to copy.
  if (rm503(&geometry, &code, nullptr) < 2 || op->AskState(342) == kNone) return;
  const int record = 2, item = 2, count = 4;
  double reals[4] = {0.0, 0.0, 0.0, 0.0};
  rm423(&geometry, &code, &record, &item, &count, reals);
  const double length = op->AskLength(342);
  // The operation's length wins over the geometry. All four reals are written back together, so
  // the first three return as read; within tolerance the geometry is not touched.
  if (std::fabs(reals[3] - length) <= EQ_ask_length_tolerance()) return;
  reals[3] = length;
  rm433(&geometry, &code, &record, &item, &count, reals);
}

// With logical 375 set and true, length 42 is brought to the value of length 258. When integer 221
// is 4 or 5 the length is kept and the entity gets attribute 2000 instead.
void KQJ3_cam_fix_length_42(PARAM* op) {
  if (op->AskState(375) != kOwn || !op->AskLogical(375)) return;
  const double length = op->AskLength(258);
  if (std::fabs(length - op->AskLength(42)) <= 1e-10) return;
  const int method = op->AskInt(221);
  if (method == 4 || method == 5)
    CAM_add_attr(op->ask_tag(), 2000);
  else
    op->SetLength(42, length);
}

void KQJ3_cam_convert_regions(PARAM* op) {
  Object* data = OM_is_opt_att_present(op, Orv::OPR::oper_dataAttId)
                     ? static_cast<Object*>(OM_ask_pointer(op, Orv::OPR::oper_dataAttId))
                     : nullptr;
  const int count = OM_ask_array_length(op, Orv::PMOP::region_listAttId);
  if (count < 1) return;
  // storage_or_raise raises when the allocation fails, so the array is not null from here on.
  HostArray<Object*> regions(
      storage_or_raise(static_cast<Object**>(SM_alloc(static_cast<std::size_t>(count) * sizeof(Object*))), kSource,
                       __LINE__, "the regions of an operation"),
      count);
  OM_ask_pointers(op, Orv::PMOP::region_listAttId, 0, count, regions.get());
  // Regions are converted even when there is no data object to move them to.
  for (int i = 0; i < count; ++i)
    if (regions[i] != nullptr) convert_region(op, regions[i]);
  // Without a data object the regions stay where they are rather than be lost.
  if (data == nullptr) return;
  OM_set_pointers(data, Orv::PMOP_data::db_region_listAttId, 0, count, regions.get());
  // The operation gives up its regions only after the data object has received the pointers.
  OM_remove_elems(op, Orv::PMOP::region_listAttId, 0, count, nullptr, nullptr);
  OM_set_array_length(op, Orv::PMOP::region_listAttId, 0, nullptr, nullptr);
}

// The number stays the same and only its kind changes from real to length, so it is read before
// Reset and set again after.
void KQJ3_cam_convert_tool_length_1049(PARAM* tool) {
  if (tool->AskState(1049) != kOwn) return;
  const double value = tool->AskReal(1049);
  tool->Reset(1049);
  tool->SetLength(1049, value);
}

void KQJ3_cam_delete_empty_nc_features(tag_t part) {
  // Entities are collected first and logged for deletion after the cycle, so the cycle never
  // continues from one that is being deleted.
  std::vector<tag_t> empty;
  tag_t entity = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeNcFeature, &entity); entity != NULL_TAG;
       cam_cycle_live_entities(part, kTypeNcFeature, &entity)) {
    if (RM_ask_entity_subtype(entity) != kSubtypeNcFeature) continue;
    const Object* object = CSO_ask_object_of_tag(entity);
    // Feature lists of exactly this class are kept even without geometry groups.
    if (object == nullptr || kqj_is_exactly(object, Orv::NCFEAT_LISTClassId)) continue;
    HostArray<tag_t> groups;
    MFM_ask_list_of_geometry_groups(entity, groups.count_out(), groups.out());
    if (groups.count() == 0) empty.push_back(entity);
  }
  for (tag_t e : empty) UPDATE_log_entity_to_delete(e);
}

}  // namespace varnel::cam

void KQJ3_cam_convert() {
  using namespace varnel::cam;
  tag_t part = CONTEXT_ask_work_part();
  Orv::SETUP* setup = SETUP_ask_current_setup();
  Orv::OM::Object* root = setup != nullptr ? OM_ask_root_object(setup) : nullptr;
  // Declared ahead of the steps so that it lives until the function returns, after the last of
  // them.
  CamStepFrame frame(FrameOrder::MappingThenUpdate);

  // Runs first so that the later pass over operations does not spend its steps on objects about to
  // go.
  KQJ3_cam_delete_meops(part);

  KqjIndexArray indexes;
  tag_t group = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeGroup, &group); group != NULL_TAG;
       cam_cycle_live_entities(part, kTypeGroup, &group)) {
    if (RM_ask_entity_subtype(group) == kSubtypeTurnBoundary)
      if (Orv::PARAM* object = kqj_param_of(group)) convert_machine_data(object);
    // Done for groups of every subtype, and after the machine data has been converted.
    reset_bad_tag_params(group, indexes.get());
  }

  // An operation's data may come without an object; the type steps are then skipped, but the tag
  // is still passed on for the bad tag parameters.
  kqj_for_each_operation(part, [&](tag_t data, Orv::PARAM* op) {
    if (op != nullptr) {
      convert_machine_data(op);
      switch (op->AskTypeCode()) {
        case 110:
          KQJ3_cam_set_faceml(op);
          break;
        case 211:
          KQJ3_cam_copy_drive_data_type(op);
          KQJ3_cam_convert_flag_1833(op);
          KQJ3_cam_convert_pass_counts(op);
          break;
        case 260:
          KQJ3_cam_sync_geometry_real_342(op);
          KQJ3_cam_set_faceml(op);
          break;
        case 261:
          // Regions go before faceml: pattern_matches compares a pattern's progression with the
          // operation's faceml, which the next call may overwrite with 1.
          KQJ3_cam_convert_regions(op);
          KQJ3_cam_set_faceml(op);
          break;
        case 263:
          KQJ3_cam_fix_length_42(op);
          KQJ3_cam_sync_geometry_real_342(op);
          break;
        default:
          break;
      }
    }
    reset_bad_tag_params(data, indexes.get());
  });

  tag_t tool = NULL_TAG;
  for (cam_cycle_live_entities(part, kTypeTool, &tool); tool != NULL_TAG; cam_cycle_live_entities(part, kTypeTool, &tool))
    if (Orv::PARAM* cutter = kqj_param_of(tool)) KQJ3_cam_convert_tool_length_1049(cutter);

  KQJ3_cam_delete_empty_nc_features(part);
  // Without a current setup there is no root object, and this last step is left out while all
  // others still run.
  if (root != nullptr) OM_fixup_reals_in_file(root);
}
