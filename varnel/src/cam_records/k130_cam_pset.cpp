// V13 parameter sets: pocket and cavity values, surface-contour tool data and drive
// patterns, the type-220 defaults, the wire-EDM block and the type-450 mode.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "cam_records/k106.h"
#include "cam_records/k130.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace {

// Converts parameter sets of type 107 in place, choosing the step by the type number in ints[2],
// and supplies the record and link helpers that the operation conversion shares. Most steps read a
// whole record into a local copy, change it by position number and write it back; the pocket and
// cavity step goes through global blocks instead. For surface contours the tool data is moved
// first and the drive pattern is replaced or given a direction afterwards. Type 450 has a pass of
// its own, and a type-220 set that is reset also marks its first operation.
constexpr const char* kSource = "varnel/no/ind/k130_cam_pset";
constexpr int kParameterSetType = 107;
constexpr int kOperationType = 100;
constexpr int kMachiningData = 1272;
constexpr int kScdata = 1686;
constexpr int kToolData = 266;
constexpr int kDriveLink = 1668;
constexpr int kGeometryLink = 592;
constexpr int kPointList = 1676;
constexpr int kPoints = 1584;
constexpr int kListItem = 1512;
constexpr int kItemGeometry = 1674;
constexpr int kWireEdm = 1230;

int code_at(int index) { return RM__record_type_codes[index]; }
// The name must be one that zjhost::block knows, since its result is dereferenced at once.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// Record 1272: 125 reals from position 1, 50 ints from position 501.
struct MachiningData {
  double reals[125] = {};
  int ints[50] = {};
  double& R(int n) { return reals[n - 1]; }
  int& I(int n) { return ints[n - 501]; }
};
void read_machining(tag_t pset, MachiningData* d) {
  varnel::cam::read_items(pset, kMachiningData, 1, 1, 125, d->reals);
  varnel::cam::read_items(pset, kMachiningData, 1, 501, 50, d->ints);
}
// Writes the full 125 reals and 50 ints, including positions that a short record did not have and
// that were read as 0.
void write_machining(tag_t pset, const MachiningData& d) {
  int code = code_at(kMachiningData), one = 1, nr = 125, ni = 50, first_int = 501;
  rm433(&pset, &code, &one, &one, &nr, d.reals);
  rm432(&pset, &code, &one, &first_int, &ni, d.ints);
}

// Record 1686 (SCDATA): R1..R20 and I81..I90.
struct Scdata {
  double reals[20] = {};
  int ints[10] = {};
  // Numbered like the record: R(12) is reals[11] and I(87) is ints[6]. Valid are R 1 to 20 and I
  // 81 to 90.
  double& R(int n) { return reals[n - 1]; }
  int& I(int n) { return ints[n - 81]; }
};
void read_scdata(tag_t pset, Scdata* d) {
  varnel::cam::read_items(pset, kScdata, 1, 1, 20, d->reals);
  varnel::cam::read_items(pset, kScdata, 1, 81, 10, d->ints);
}
void write_scdata(tag_t pset, const Scdata& d) {
  int code = code_at(kScdata), one = 1, nr = 20, ni = 10, first_int = 81;
  rm433(&pset, &code, &one, &one, &nr, d.reals);
  rm432(&pset, &code, &one, &first_int, &ni, d.ints);
}

void read_tool_data(tag_t entity, int ints[10], double reals[10]) {
  varnel::cam::read_items(entity, kToolData, 1, 1, 10, reals);
  varnel::cam::read_items(entity, kToolData, 1, 41, 10, ints);
}
void write_tool_data(tag_t entity, const int ints[10], const double reals[10]) {
  int code = code_at(kToolData), one = 1, ten = 10, first_int = 41;
  rm433(&entity, &code, &one, &one, &ten, reals);
  rm432(&entity, &code, &one, &first_int, &ten, ints);
}

// The drive-pattern class an entity of type 125 and its subtype must have.
Orv::OM::ClassId drive_class(int subtype) {
  switch (subtype) {
    case 10: return Orv::DPPT_omClassId;
    case 20: return Orv::DPCV_omClassId;
    default: return Orv::DP_omClassId;
  }
}

// With partnered set, the code at the next index is passed as the partner, otherwise 0. *record
// receives the occurrence of the new link, which callers need to write further items into the same
// record.
void add_link(tag_t from, int index, bool partnered, tag_t to, int* record) {
  int code = code_at(index), partner = partnered ? code_at(index + 1) : 0, one = 1;
  rm241(&from, &code, &partner, &one, &to, record);
}

}  // namespace

namespace {
// The count of positions from `item` that record `record` holds, at most `n`; the rest of
// `out` is zeroed.
template <class T>
int present_items(tag_t entity, int code, int record, int item, int n, T* out) {
  for (int k = 0; k < n; ++k) out[k] = T{};
  const int length = RM_ask_record_length(entity, code, record);
  // A record of 510 positions asked for 50 items from 501 gives min(50, 10) = 10, and the other 40
  // stay 0. A record that ends before item gives 0, and the callers then skip the read.
  return length < item ? 0 : std::min(n, length - item + 1);
}
}  // namespace

void varnel::cam::read_items(tag_t entity, int index, int record, int item, int n, int* out) {
  int code = code_at(index);
  int m = present_items(entity, code, record, item, n, out);
  if (m > 0) rm422(&entity, &code, &record, &item, &m, out);
}

void varnel::cam::read_items(tag_t entity, int index, int record, int item, int n, double* out) {
  int code = code_at(index);
  int m = present_items(entity, code, record, item, n, out);
  if (m > 0) rm423(&entity, &code, &record, &item, &m, out);
}

namespace {
// Innermost open FirstOperations scope, or null when none is open; the scopes form a stack through
// previous_.
varnel::cam::FirstOperations* current_first_operations = nullptr;
}  // namespace

struct varnel::cam::FirstOperations::Map {
  std::unordered_map<tag_t, tag_t> first;
};

varnel::cam::FirstOperations::FirstOperations() : previous_(current_first_operations) {
  current_first_operations = this;
}

// Restores the enclosing scope, so scopes must end in the reverse order of their creation, as
// local variables do.
varnel::cam::FirstOperations::~FirstOperations() {
  current_first_operations = previous_;
  delete map_;
}

tag_t varnel::cam::FirstOperations::of(tag_t pset) {
  const int type = kOperationType;
  tag_t op = NULL_TAG;
  FirstOperations* scope = current_first_operations;
  if (scope == nullptr) {
    // With no scope open each call walks the operations until one matches, which is costly when
    // asked for many sets.
    while (es0064(&type, &op) != NULL_TAG)
      if (pset_of(record_holder(op)) == pset) return op;
    return NULL_TAG;
  }
  if (scope->map_ == nullptr) {
    auto* map = new Map;
    try {
      while (es0064(&type, &op) != NULL_TAG) {
        const tag_t p = pset_of(record_holder(op));
        // emplace keeps an existing entry, so when several operations share a set the first one
        // visited stays, the same answer as the scan above gives.
        if (p != NULL_TAG) map->first.emplace(p, op);
      }
    } catch (...) {
      delete map;
      throw;
    }
    // Stored only once complete: if the scan throws, map_ stays null and the next call builds it
    // again. Operations added or relinked after this point are not seen by the scope.
    scope->map_ = map;
  }
  auto it = scope->map_->first.find(pset);
  return it == scope->map_->first.end() ? NULL_TAG : it->second;
}

tag_t varnel::cam::record_holder(tag_t operation) {
  if (um0815(&operation) <= 0) return operation;
  const tag_t holder = et014b(&operation);
  // The link may also name something other than an operation, such as a parameter set; the type
  // test then falls back to the operation itself.
  return holder != NULL_TAG && RM_ask_entity_type(holder) == kOperationType ? holder : operation;
}

tag_t varnel::cam::pset_of(tag_t holder) {
  const int one = 1;
  return et0136(&holder, &one);
}

tag_t varnel::cam::first_link_at(tag_t entity, int index) {
  int code = code_at(index), count = 0;
  rm503(&entity, &code, &count);
  // The count is checked first, so rm407 is never asked for an occurrence that does not exist.
  if (count <= 0) return NULL_TAG;
  int one = 1;
  tag_t t = NULL_TAG;
  rm407(&entity, &code, &one, &one, &t);
  return t;
}

bool varnel::cam::has_record_at(tag_t entity, int index) {
  int code = code_at(index), count = 0;
  rm503(&entity, &code, &count);
  return count > 0;
}

tag_t varnel::cam::checked_drive_pattern(tag_t pset, const char* source, int line, bool* linked) {
  *linked = has_record_at(pset, kDriveLink);
  if (!*linked) return NULL_TAG;
  tag_t d = first_link_at(pset, kDriveLink);
  int type = 0, subtype = 0;
  if (d != NULL_TAG) rm515(&d, &type, &subtype);
  Orv::OM::Object* object = d != NULL_TAG ? TAG_ask_pointer_of_tag(d) : nullptr;
  // A record with a null link leaves type at 0 and is therefore noted as a mismatch as well. The
  // null test on object must stay ahead of GetClassId.
  if (type != Orv::RM_TYPE_DRIVE_PATTERN || object == nullptr ||
      !OM_IsSubClass(object->GetClassId(), drive_class(subtype))) {
    ERROR_note(source, line, "DP type mismatch");
    return NULL_TAG;
  }
  return d;
}

void K130_cam_convert_psets() {
  // Opened for the whole pass so that K130__mark_pset_operation looks up a map instead of scanning
  // the operations for each type-220 set that it marks.
  varnel::cam::FirstOperations first_operations;
  const int type = kParameterSetType;
  tag_t pset = NULL_TAG;
  while (es0064(&type, &pset) != NULL_TAG) {
    int one = 1, ints[4] = {}, error = 0;
    et0731(&pset, &one, ints, &error);
    // ints starts at zero, so a set for which no type number is delivered falls through to default
    // and stays unchanged.
    switch (ints[2]) {
      case 110:
      case 260: K130__clear_pocket_cavity_values(pset, ints[2]); break;
      case 210:
      case 211: K130__convert_surface_contour_pset(pset); break;
      case 220: K130__fix_pset_220(pset); break;
      case 700: K130__fix_wire_edm_pset(pset); break;
      default: break;
    }
  }
}

void K130_cam_convert_psets_450() {
  const int type = kParameterSetType;
  tag_t pset = NULL_TAG;
  while (es0064(&type, &pset) != NULL_TAG) {
    int one = 1, ints[4] = {}, error = 0;
    et0731(&pset, &one, ints, &error);
    if (ints[2] == 450) K130__remap_pset_450(pset);
  }
}

// pe3000 brings the set into the global block of its type, the values are changed there and pe4000
// stores them back. The block is shared by all sets of that type, so the three steps must stay
// together for one set.
void K130__clear_pocket_cavity_values(tag_t pset, int type_code) {
  int t = type_code, four = 4, two = 2, zero = 0;
  pe3000(&t, &four, &pset, &two);
  if (t == 110) {
    zjhost::GlobalBlock& p = blk("pockep");
    p.set_int(352, 0);
    p.set_real(136, 0.0);
    p.set_real(144, 0.0);
    p.set_int(356, 1);
  } else if (t == 260) {
    zjhost::GlobalBlock& c = blk("cavitp");
    c.set_int(432, 0);
    c.set_real(280, 0.0);
    c.set_real(288, 0.0);
  }
  pe4000(&t, &four, &pset, &zero);
}

// K130__move_scdata_to_tool_data must see the old drive: it changes I81 only while the link still
// leads to a point drive, and K130__replace_point_drive removes that link. The first two steps run
// even when no usable drive pattern is found.
void K130__convert_surface_contour_pset(tag_t pset) {
  K130__set_machining_defaults(pset);
  K130__move_scdata_to_tool_data(pset);
  bool linked = false;
  tag_t d = varnel::cam::checked_drive_pattern(pset, kSource, __LINE__, &linked);
  if (d == NULL_TAG) return;
  const int subtype = RM_ask_entity_subtype(d);
  if (subtype == 10) {
    K130__replace_point_drive(pset, d);
  } else if (subtype == 20) {
    K130__set_drive_curve_cut_dir(d);
  }
}

void K130__set_machining_defaults(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kMachiningData)) return;
  MachiningData d;
  read_machining(pset, &d);
  // Zero counts as not set; any other value is kept together with its R73.
  if (d.I(524) == 0) {
    d.I(524) = 2;
    d.R(73) = 1.0e10;
  }
  write_machining(pset, d);
}

void K130__move_scdata_to_tool_data(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kScdata)) return;
  Scdata s;
  read_scdata(pset, &s);
  int bi[10] = {};
  double br[10] = {};
  // The old values I87 to I90, R12 and R15 to R20 are saved before the lines below reuse those
  // positions. For example, old R15 goes to br[0], and then R15 gets a constant and R16 the old
  // R2.
  for (int k = 0; k < 4; ++k) bi[k] = s.I(87 + k);
  bi[4] = varnel::saturating_int(s.R(12));
  for (int k = 0; k < 4; ++k) s.I(87 + k) = 0;
  for (int k = 0; k < 6; ++k) br[k] = s.R(15 + k);
  const double old_r2 = s.R(2), old_r3 = s.R(3);
  s.R(12) = 2.356194490192343;
  s.R(15) = 0.7853981633974477;
  s.R(16) = old_r2;
  s.R(17) = old_r3;
  s.R(18) = s.R(19) = s.R(20) = 0.0;
  tag_t d = varnel::cam::first_link_at(pset, kDriveLink);
  if (d != NULL_TAG && s.I(81) == 10) {
    int type = 0, subtype = 0;
    rm515(&d, &type, &subtype);
    // Matches the coming replacement of the point drive by a curve drive. With a drive of another
    // subtype, or without one, I81 keeps its value.
    if (type == Orv::RM_TYPE_DRIVE_PATTERN && subtype == 10) s.I(81) = 20;
  }
  write_scdata(pset, s);
  // Whether the saved values are used is decided there: an existing tool data record takes
  // precedence, and I82 other than 10 replaces both by defaults.
  K130__fill_tool_data(pset, bi, br);
}

// Settles the tool data in three stages: an existing record overwrites the arrays passed in, a
// missing one is created to take them, and finally I82 decides whether defaults replace the
// result. The arrays are the caller's and are changed in place.
void K130__fill_tool_data(tag_t pset, int ints[10], double reals[10]) {
  if (varnel::cam::has_record_at(pset, kToolData)) {
    read_tool_data(pset, ints, reals);
    // Zero here marks the layout in which this number still sits in reals[0]. Reals 20, 5, 6 with
    // ints[4] = 0 become ints[4] = 20 and reals 5, 6, with the following ones moved down by one up
    // to reals[6], which is cleared.
    if (ints[4] == 0) {
      ints[4] = varnel::saturating_int(reals[0]);
      for (int k = 0; k < 6; ++k) reals[k] = reals[k + 1];
      reals[6] = 0.0;
    }
  } else {
    int code = code_at(kToolData), record = 0;
    // Creates the record so that write_tool_data finds an occurrence 1 to write to.
    rm206(&pset, &code, &record);
  }
  Scdata s;
  read_scdata(pset, &s);
  if (s.I(82) != 10) {
    // Only reals[3] depends on the unit of the work part: 0.1 for unit code 1, otherwise 1.0.
    const double d = PART_ask_units(CONTEXT_ask_work_part()) == 1 ? 0.1 : 1.0;
    const double r[10] = {179.0, 0.0, 0.0, d, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const int i[10] = {0, 1, 3, 0, 2, 0, 0, 0, 0, 0};
    for (int k = 0; k < 10; ++k) {
      reals[k] = r[k];
      ints[k] = i[k];
    }
  }
  write_tool_data(pset, ints, reals);
}

// Builds a curve drive that takes over the point drive's settings and points, and returns its tag.
// The old drive's attributes and point list are read along the way, so K130__release_old_drive has
// to come last.
tag_t K130__replace_point_drive(tag_t pset, tag_t old_drive) {
  const tag_t g = varnel::cam::first_link_at(old_drive, kGeometryLink);
  int code = code_at(kDriveLink), one = 1;
  // The old link goes before the new one is added, so that the new drive becomes the first link,
  // the one first_link_at returns.
  rm310(&pset, &code, &one);

  Orv::OM::Object* object = OM_create_object(Orv::DPCV_omClassId);
  // The code below uses object without another test and so relies on no_storage not returning; the
  // same holds for the list and the items.
  if (object == nullptr) varnel::no_storage(kSource, __LINE__, "a drive method");
  RM_init_entity(object, CONTEXT_ask_work_part());
  const tag_t n = object->GetTag();
  int record = 0;
  {
    int partner = code_at(kDriveLink + 1);
    // Third and fourth arguments 1: the drive pattern refers back to the set.
    int c = code_at(kDriveLink);
    rm241(&pset, &c, &partner, &one, &n, &record);
  }
  int kind = 9, mode = 0, error = 0;
  tag_t geometry = NULL_TAG;
  gmib00(&kind, &mode, &geometry, &error);
  if (geometry != NULL_TAG) {
    add_link(n, kGeometryLink, false, geometry, &record);
    int gcode = code_at(kGeometryLink), two = 2, zero = 0;
    // record still holds the occurrence add_link has just returned; position 2 of that link is set
    // to 0. Another add_link in between would redirect this write.
    rm432(&n, &gcode, &record, &two, &one, &zero);
  }

  OM_set_real(object, Orv::DPCV_om::start_percAttId, 0.0);
  OM_set_real(object, Orv::DPCV_om::end_percAttId, 100.0);
  OM_set_int(object, Orv::DPCV_om::step_typeAttId, 20);
  OM_set_real(object, Orv::DPCV_om::step_tolAttId, 0.001);
  if (const Orv::OM::Object* old = TAG_ask_pointer_of_tag(old_drive)) {
    OM_set_int(object, Orv::DP_om::cut_patternAttId, OM_ask_int(old, Orv::DP_om::cut_patternAttId));
    OM_set_int(object, Orv::DP_om::proj_typeAttId, OM_ask_int(old, Orv::DP_om::proj_typeAttId));
    for (const Orv::OM::AttributeId* att :
         {&Orv::DP_om::proj_vectorAttId, &Orv::DP_om::proj_pointAttId, &Orv::DP_om::proj_directionAttId}) {
      double v[3] = {};
      OM_ask_reals(old, *att, 0, 3, v);
      OM_set_reals(object, *att, 0, 3, v);
    }
    OM_set_int(object, Orv::DP_om::stepover_typeAttId, OM_ask_int(old, Orv::DP_om::stepover_typeAttId));
    for (const Orv::OM::AttributeId* att :
         {&Orv::DP_om::stepover_sizeAttId, &Orv::DP_om::stepover_maximumAttId, &Orv::DP_om::stepover_minimumAttId,
          &Orv::DP_om::stepover_percentAttId, &Orv::DP_om::stepover_scallopAttId})
      OM_set_real(object, *att, OM_ask_real(old, *att));
    OM_set_int(object, Orv::DP_om::stepover_numberAttId, OM_ask_int(old, Orv::DP_om::stepover_numberAttId));
  }

  if (g != NULL_TAG) {
    Orv::OM::Object* list_object = OM_create_object(Orv::CAMGM_listClassId);
    if (list_object == nullptr) varnel::no_storage(kSource, __LINE__, "a geometry list");
    {
      RM_init_entity_with_subtype(list_object, CONTEXT_ask_work_part(), 9);
      const tag_t list = list_object->GetTag();
      // A geometry without point list gives an empty list.
      const tag_t x = varnel::cam::first_link_at(g, kPointList);
      int pcode = code_at(kPoints), count = 0;
      if (x != NULL_TAG) rm503(&x, &pcode, &count);
      for (int i = 1; i <= count; ++i) {
        double entry[kCurveEntryReals] = {};
        int perror = 0;
        et1134(&x, &i, entry, &perror);
        // Each item gets a newly created point, so the new list does not hang on the entries of
        // the old one. The first three reals of entry are also stored at positions 2 to 4 of the
        // item's link.
        const tag_t point = ES_create_point(entry);
        Orv::OM::Object* item_object = OM_create_object(Orv::CAMGM_itemClassId);
        if (item_object == nullptr) varnel::no_storage(kSource, __LINE__, "a geometry item");
        RM_init_entity_with_subtype(item_object, CONTEXT_ask_work_part(), 9);
        const tag_t item = item_object->GetTag();
        add_link(list, kListItem, true, item, &record);
        add_link(item, kItemGeometry, true, point, &record);
        int icode = code_at(kItemGeometry), three = 3, fourteen = 14, two = 2;
        const int zeros[3] = {0, 0, 0};
        rm432(&item, &icode, &record, &fourteen, &three, zeros);
        rm433(&item, &icode, &record, &two, &three, entry);
      }
      if (geometry != NULL_TAG) add_link(geometry, kPointList, true, list, &record);
    }
  }
  K130__release_old_drive(old_drive);
  return n;
}

// Cuts the drive's link to its geometry and logs the drive for deletion. The geometry is logged
// too only if its state was 3, which is asked before the link is cut. With neither exactly one 592
// link nor exactly one 1676 link a note is written, and the drive is logged all the same.
void K130__release_old_drive(tag_t old_drive) {
  const tag_t g = varnel::cam::first_link_at(old_drive, kGeometryLink);
  if (g == NULL_TAG) {
    UPDATE_log_entity_to_delete(old_drive);
    return;
  }
  int state = 0;
  rm510(&g, &state);
  int c592 = code_at(kGeometryLink), c1676 = code_at(kPointList), n592 = 0, n1676 = 0, one = 1;
  rm503(&old_drive, &c592, &n592);
  rm503(&old_drive, &c1676, &n1676);
  if (n592 == 1) {
    rm311(&old_drive, &c592, &one);
  } else if (n1676 == 1) {
    rm311(&old_drive, &c1676, &one);
  } else {
    ERROR_note(kSource, __LINE__, "Invalid link to geometry");
  }
  if (state == 3) UPDATE_log_entity_to_delete(g);
  UPDATE_log_entity_to_delete(old_drive);
}

void K130__set_drive_curve_cut_dir(tag_t drive) {
  const Orv::OM::Object* object = TAG_ask_pointer_of_tag(drive);
  if (object == nullptr) return;
  const double s = OM_ask_real(object, Orv::DPCV_om::start_percAttId);
  const double e = OM_ask_real(object, Orv::DPCV_om::end_percAttId);
  const int dir = OM_ask_int(object, Orv::DPCV_om::dirAttId);
  // The flag is 1 when exactly one of the two conditions holds. Limits 0 to 100 with dir 20 give
  // 1, 100 to 0 with dir 20 give 0, and 100 to 0 with another dir gives 1. It goes to the first
  // item of the list only.
  const int f = (s > e) != (dir == 20) ? 1 : 0;
  const tag_t g = varnel::cam::first_link_at(drive, kGeometryLink);
  if (g == NULL_TAG || !varnel::cam::has_record_at(g, kPointList)) return;
  const tag_t list = varnel::cam::first_link_at(g, kPointList);
  if (list == NULL_TAG) return;
  const tag_t item = varnel::cam::first_link_at(list, kListItem);
  if (item != NULL_TAG) MGAP_write_cut_dir(item, f);
}

void K130__fix_pset_220(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kMachiningData)) return;
  MachiningData d;
  read_machining(pset, &d);
  // One value out of range resets the whole group: I518 = 2 sets I517 to I520 to 0, I521 to 1 and
  // R35 to R40 to defaults. A short record read as zeros passes and stays unchanged.
  bool valid = d.I(521) >= 0;
  for (int n = 517; n <= 520; ++n) valid = valid && d.I(n) >= 0 && d.I(n) <= 1;
  if (valid) return;
  for (int n = 517; n <= 520; ++n) d.I(n) = 0;
  d.I(521) = 1;
  const bool metric = blk("acom").get_int(4988) == 1;
  d.R(35) = 5.0;
  d.R(36) = 175.0;
  d.R(37) = metric ? 0.5 : 0.02;
  d.R(38) = metric ? 25.0 : 1.0;
  d.R(39) = 110.0;
  d.R(40) = 12.5;
  write_machining(pset, d);
  K130__mark_pset_operation(pset);
}

// Marks one operation, even if several use the set; a set that no operation uses gets no mark.
void K130__mark_pset_operation(tag_t pset) {
  const tag_t op = varnel::cam::FirstOperations::of(pset);
  if (op != NULL_TAG) CAM_add_attr(op, 140);
}

void K130__fix_wire_edm_pset(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kWireEdm)) return;
  int ints[kOldBlockInts] = {};
  double reals[kOldBlockReals] = {};
  int error = 0;
  et0741(&pset, ints, reals, &error);
  if (ints[1] == 1 || ints[1] == 3) ints[16] = 0;
  ints[32] = 1;
  // Copies reals[9] to reals[13] into reals[24] to reals[28]; the source positions keep their
  // values.
  for (int k = 0; k < 5; ++k) reals[24 + k] = reals[9 + k];
  int code = code_at(kWireEdm);
  // The old record is removed only after et0741 has read it, and et0711 then writes the block anew
  // from the changed arrays.
  rm221(&pset, &code);
  et0711(&pset, ints, reals);
}

// Renumbers I525 in a cycle: 1 to 4, 2 to 1, 3 to 2, 4 to 3; other values stay. It must run once
// per set, since old and new numbers look alike: a second run would turn an original 1, now 4,
// into 3.
void K130__remap_pset_450(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kMachiningData)) return;
  MachiningData d;
  read_machining(pset, &d);
  switch (d.I(525)) {
    case 1: d.I(525) = 4; break;
    case 2: d.I(525) = 1; break;
    case 3: d.I(525) = 2; break;
    case 4: d.I(525) = 3; break;
    default: break;
  }
  write_machining(pset, d);
}
