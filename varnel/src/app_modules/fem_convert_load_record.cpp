// Old loads into GFEM loads: the new load-set records of the FEM master, the work
// set of old loads, one old load's GFEM load with its records, its application
// cells and direction, and the local coordinate system it refers to.
#include <cmath>
#include <vector>

#include "app_modules/fem_legacy.h"
#include "zjhost/evaluators.h"
#include "zjhost/fem.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vf = varnel::fem;

// The stored component that means "unconstrained", and what it becomes.
constexpr double kOldFreeComponent = -32760.3276;
constexpr double kFreeComponent = -32766.32766;
// Options of the FEM module: the cell count, then per axis the box bounds.
constexpr int kOptionCellCount = 55;

// Number of items of record `record` of the code (0 when the entity has no such record).
int record_length(tag_t entity, int code, int record) {
  int records = 0;
  if (record < 1 || rm503(&entity, &code, &records) < record) return 0;
  return RM_ask_record_length(entity, code, record);
}

int read_int(tag_t entity, int code, int record, int item, int fallback) {
  if (record_length(entity, code, record) < item) return fallback;
  int v = fallback;
  const int one = 1;
  rm422(&entity, &code, &record, &item, &one, &v);
  return v;
}

double read_real(tag_t entity, int code, int record, int item, double fallback) {
  if (record_length(entity, code, record) < item) return fallback;
  double v = fallback;
  const int one = 1;
  rm423(&entity, &code, &record, &item, &one, &v);
  return v;
}

tag_t read_first_tag(tag_t entity, int code) {
  if (record_length(entity, code, 1) < 1) return NULL_TAG;
  tag_t t = NULL_TAG;
  const int record = 1, one = 1;
  rm407(&entity, &code, &record, &one, &t);
  return t;
}

double option(int number) {
  const int current = 1;
  return fe012(&number, &current);
}

// A record of the code with `count` doubles from item 1.
void append_reals(tag_t entity, int code, int count, const double* values) {
  int record = 0;
  rm206(&entity, &code, &record);
  const int first = 1;
  rm433(&entity, &code, &record, &first, &count, values);
}

// A link record of a pair of codes to one tag.
void append_link(tag_t entity, int code, int partner, tag_t target) {
  int record = 0;
  rm208(&entity, &code, &partner, &target, &record);
}

// What an old subtype becomes.
struct LoadMapping {
  int gfem_subtype;
  std::vector<int> application_codes;
  bool pressure;  // loaded elements, a face or edge number and a value record
};

LoadMapping mapping_of(int old_subtype) {
  if (old_subtype >= 1 && old_subtype <= 4) return {old_subtype, {1}, false};
  if (old_subtype >= 5 && old_subtype <= 9) return {5, {1}, false};
  if (old_subtype == 10) return {6, {4, 2}, true};
  if (old_subtype == 11) return {7, {3, 2}, true};
  return {1, {1}, false};
}

}  // namespace

void FEM_find_local_csys(const int* identifier, int* found, tag_t* csys) {
  *found = 0;
  *csys = NULL_TAG;
  const int type = vf::kTypeLocalCsys;
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG) {
    if (record_length(t, vf::kCodeCsysIdentifier, 1) >= 1 &&
        read_int(t, vf::kCodeCsysIdentifier, 1, 1, 0) == *identifier) {
      *found = 1;
      *csys = t;
      return;
    }
  }
}

void FEM_position_cells(const double* position, int* cells) {
  // A cell count no int holds (or not a number) counts as 0.
  double count = option(kOptionCellCount);
  int n = count > -1e9 && count < 1e9 ? static_cast<int>(count) : 0;
  int result[3] = {0, 0, 0};
  for (int axis = 1; axis <= 3; ++axis) {
    double lo = option(54 + 2 * axis), hi = option(55 + 2 * axis);
    double x = position[axis - 1];
    if (!(x >= lo && x <= hi)) {
      for (int i = 0; i < 3; ++i) cells[i] = n + 2;
      return;
    }
    double mid = (lo + hi) / 2.0, half = hi - mid;
    double cell = (x - mid) / half * n;
    result[axis - 1] = eqz(&half) != 0 || !(std::fabs(cell) <= std::fabs(static_cast<double>(n))) ? n
                                                                                                  : static_cast<int>(cell);
  }
  for (int i = 0; i < 3; ++i) cells[i] = result[i];
}

void FEM_convert_load_record(const int* old_subtype, const int* old_integer, const tag_t* old_load,
                             const tag_t* loaded_entity, const tag_t* pressure_entity, const int* second_integer,
                             const double* value, const double* direction) {
  LoadMapping m = mapping_of(*old_subtype);
  const int first = 0, no_cells[3] = {0, 0, 0};
  tag_t load = NULL_TAG;
  es3170(&first, old_integer, no_cells, &m.gfem_subtype, &load);
  if (load == NULL_TAG) return;

  const int application_code = vf::kCodeApplication;
  const int count = static_cast<int>(m.application_codes.size());
  rm202(&load, &application_code, &count, m.application_codes.data());

  if (m.pressure) {
    append_link(load, vf::kCodeLoadElements, vf::kCodeLoadElementsPartner, *pressure_entity);
    const int number_code = vf::kCodeLoadFaceNumber, one = 1;
    rm202(&load, &number_code, &one, second_integer);
  } else {
    append_link(load, vf::kCodeLoadNodes, vf::kCodeLoadNodesPartner, *loaded_entity);
  }

  switch (m.gfem_subtype) {
    case 1:
    case 2:
    case 3:
    case 4: {
      int found = 0;
      tag_t csys = NULL_TAG;
      const int identifier = 1;
      FEM_find_local_csys(&identifier, &found, &csys);
      append_link(load, vf::kCodeLoadCsys, vf::kCodeLoadCsysPartner, csys);
      double group[4] = {*value, direction[0], direction[1], direction[2]};
      if (m.gfem_subtype >= 3) {
        group[0] = 0.0;
        const int tolerance = 0;
        for (int i = 0; i < 3; ++i) {
          const double free_component = kOldFreeComponent;
          group[i + 1] = h805(&direction[i], &free_component, &tolerance) != 0 ? kFreeComponent : direction[i] * *value;
        }
      }
      append_reals(load, vf::kCodeLoadVectors, 4, group);
      break;
    }
    default: {
      const int real_code = vf::kCodeLoadReals, one = 1;
      rm203(&load, &real_code, &one, value);
      break;
    }
  }

  // Application cells and direction.
  double position[3] = {0, 0, 0}, d[3] = {1, 0, 0};
  int cells[3] = {0, 0, 0};
  FEM_load_position(&load, position);
  FEM_position_cells(position, cells);
  const int main_code = vf::kCodeLoadMain, record = 1, cells_item = 3, direction_item = 6, three = 3;
  rm432(&load, &main_code, &record, &cells_item, &three, cells);
  FEM_load_direction(&load, d);
  rm433(&load, &main_code, &record, &direction_item, &three, d);

  UPDATE_log_entity_to_delete(*old_load);
  UPDATE_do_update();
}

void FEM_convert_old_loads() {
  const char* name = "LOADSC";
  const int kind = 1, flags = 0;
  wf100(name, &kind, &flags);
  int set = 0;
  wf120(name, &set);
  wf242(&set);
  // The old loads that the listing cursor yields over layers 1 to 256. Loads already
  // logged for deletion are left out: they must not become GFEM loads.
  const auto mask = vf::all_layers();
  int count = 0;
  for (tag_t load = NULL_TAG;;) {
    FEM_next_listed_entity(&load, vf::kTypeOldLoad, mask.data());
    if (load == NULL_TAG) break;
    if (UPDATE_is_entity_logged_to_delete(load)) continue;
    wf225(&set, &load);
    ++count;
  }
  wf241(&set);

  for (int i = 1; i <= count; ++i) {
    tag_t old = NULL_TAG;
    wf215(&set, &i, &old);
    if (old == NULL_TAG || !RM_is_entity(old)) continue;
    int subtype = RM_ask_entity_subtype(old);
    int integer = 0, second = 0;
    double value = 0.0, direction[3] = {0, 0, 0};
    tag_t loaded = NULL_TAG, pressure = NULL_TAG;
    if (subtype == 10 || subtype == 11) {
      const int code = vf::kCodeOldPressureLoad;
      pressure = read_first_tag(old, code);
      integer = read_int(old, code, 1, 2, 0);
      second = read_int(old, code, 1, 6, 0);
      value = read_real(old, code, 1, 7, 0.0);
    } else {
      const int code = vf::kCodeOldLoad;
      loaded = read_first_tag(old, code);
      integer = read_int(old, code, 1, 2, 0);
      value = read_real(old, code, 1, 6, 0.0);
      if (subtype < 5 || subtype > 9)
        for (int i = 0; i < 3; ++i) direction[i] = read_real(old, code, 1, 10 + i, 0.0);
    }
    FEM_convert_load_record(&subtype, &integer, &old, &loaded, &pressure, &second, &value, direction);
  }
}
