// V13 operations: names without trailing blanks, surface-contour tool value and drive
// curve limits, machine-control events of wire-EDM data as links.
#include <cmath>
#include <string>

#include "cam_records/k130.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Walks the operations of type 100, strips trailing blanks from their names, then branches on the
// type number in header[2]: 210 and 211 get their tool value and drive curve limits corrected, 700
// gets its machine-control events moved into links. The operation leads to its parameter set, and
// from there to the drive pattern or the geometry list where the data sits. The surface-contour
// steps overwrite values that the parameter-set conversion reads or writes, so they belong after
// it.
constexpr const char* kSource = "varnel/no/ind/k130_cam_oper";
constexpr int kOperationType = 100;
constexpr int kScdata = 1686;
constexpr int kToolData = 266;
constexpr int kGeometryLink = 592;
constexpr int kListLink = 1512;
constexpr int kOldEventLink = 1508;
constexpr int kPsetEventLink = 1630;
constexpr int kEventRecord = 1608;

// The constants above are indexes into this table, not record codes; the rm calls need the code
// looked up here.
int code_at(int index) { return RM__record_type_codes[index]; }

// A name of "MILL  " becomes "MILL"; one made up of blanks becomes empty, because npos + 1 wraps
// to 0. The set is renamed only when the operation holds its own records, so an operation that
// borrows another's records leaves that one's set alone.
void trim_names(tag_t op) {
  const std::string name = Orv::OM::UserObjectName::Get(op);
  if (name.empty() || name.back() != ' ') return;
  const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
  Orv::Attr::UserName::Set(op, trimmed);
  if (const tag_t templ = OPER_ask_template_tag(op)) Orv::Attr::UserName::Set(templ, trimmed);
  if (varnel::cam::record_holder(op) == op) {
    if (const tag_t pset = varnel::cam::pset_of(op)) Orv::Attr::UserName::Set(pset, trimmed);
  }
}

int occurrences(tag_t entity, int index) {
  int code = code_at(index), count = 0;
  rm503(&entity, &code, &count);
  return count;
}

tag_t link_of_occurrence(tag_t entity, int index, int occurrence) {
  int code = code_at(index), one = 1;
  tag_t t = NULL_TAG;
  rm407(&entity, &code, &occurrence, &one, &t);
  return t;
}

}  // namespace

void K130_cam_convert_opers() {
  const int type = kOperationType;
  tag_t op = NULL_TAG;
  while (es0064(&type, &op) != NULL_TAG) {
    trim_names(op);
    int one = 1, header[kOperationHeaderInts] = {}, error = 0;
    et0132(&op, &one, header, &error);
    // Trimming comes before this check, so an operation whose header cannot be read still gets its
    // name corrected.
    if (error != 0) continue;
    if (header[2] == 210 || header[2] == 211) {
      K130__convert_surface_contour_oper(op);
    } else if (header[2] == 700) {
      K130__convert_wire_edm_oper(op);
    }
  }
}

void K130__convert_surface_contour_oper(tag_t operation) {
  const tag_t pset = varnel::cam::pset_of(operation);
  if (pset == NULL_TAG) return;
  K130__fix_contour_tool_data(operation, pset);
  const int subtype = RM_ask_entity_subtype(pset);
  if (subtype != 210 && subtype != 211) return;
  bool linked = false;
  const tag_t d = varnel::cam::checked_drive_pattern(pset, kSource, __LINE__, &linked);
  if (d != NULL_TAG && RM_ask_entity_subtype(d) == 20) K130__check_drive_curve_limits(operation, d);
}

void K130__fix_contour_tool_data(tag_t operation, tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kScdata)) return;
  int scdata[10];
  varnel::cam::read_items(pset, kScdata, 1, 81, 10, scdata);
  // scdata[1] is I82. With 10 the tool data stays as it is, the same test by which
  // K130__fill_tool_data keeps values instead of writing defaults.
  if (scdata[1] == 10) return;
  if (!varnel::cam::has_record_at(pset, kToolData)) return;
  double reals[10];
  int ints[10];
  varnel::cam::read_items(pset, kToolData, 1, 1, 10, reals);
  varnel::cam::read_items(pset, kToolData, 1, 41, 10, ints);
  int one = 1, error = 0;
  tag_t tool = NULL_TAG;
  et0145(&operation, &one, &tool, &error);
  if (error == 0 && tool != NULL_TAG) {
    double a[kToolDataSize], b[kToolDataSize];
    int ti[kToolDataSize];
    et0932(&tool, &one, &one, a, b, ti, &error);
    // Replaces the fixed 1.0 that K130__fill_tool_data stores at this position; b[0] = 10 gives
    // 15. Running that function later would put 1.0 back. Without a tool the value read is written
    // back unchanged.
    if (error == 0) reals[4] = 1.5 * b[0];
  }
  int code = code_at(kToolData), ten = 10, first_int = 41;
  rm433(&pset, &code, &one, &one, &ten, reals);
  rm432(&pset, &code, &one, &first_int, &ten, ints);
}

// Accepts 0 to 100 and 100 to 0 within 1e-10; limits such as 80 to 20 become 0 to 100 and the
// operation gets attribute 130. K130__set_drive_curve_cut_dir derives a direction from the old
// limits, so it has to run before this reset.
void K130__check_drive_curve_limits(tag_t operation, tag_t drive) {
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(drive);
  if (object == nullptr) return;
  const double s = OM_ask_real(object, Orv::DPCV_om::start_percAttId);
  const double e = OM_ask_real(object, Orv::DPCV_om::end_percAttId);
  const bool valid = (std::fabs(s) <= 1e-10 && std::fabs(e - 100.0) <= 1e-10) ||
                     (std::fabs(s - 100.0) <= 1e-10 && std::fabs(e) <= 1e-10);
  if (valid) return;
  CAM_add_attr(operation, 130);
  OM_set_real(object, Orv::DPCV_om::start_percAttId, 0.0);
  OM_set_real(object, Orv::DPCV_om::end_percAttId, 100.0);
}

void K130__convert_wire_edm_oper(tag_t operation) {
  const tag_t holder = varnel::cam::record_holder(operation);
  // The geometry is linked from the operation or, in this host, from its parameter set.
  tag_t g = varnel::cam::has_record_at(holder, kGeometryLink) ? varnel::cam::first_link_at(holder, kGeometryLink)
                                                              : NULL_TAG;
  const tag_t pset = varnel::cam::pset_of(holder);
  if (g == NULL_TAG && pset != NULL_TAG && varnel::cam::has_record_at(pset, kGeometryLink))
    g = varnel::cam::first_link_at(pset, kGeometryLink);
  if (g == NULL_TAG) return;
  const int subtype = RM_ask_entity_subtype(g);
  if (subtype != 5 && subtype != 7) return;
  if (!varnel::cam::has_record_at(g, kListLink)) return;
  const tag_t list = varnel::cam::first_link_at(g, kListLink);
  if (list == NULL_TAG) return;
  // Events below the list's items are converted whatever the set is; those on the list itself only
  // when there is a set of subtype 700 to receive them.
  K130__convert_event_links(list);
  if (pset != NULL_TAG && RM_ask_entity_subtype(pset) == 700) K130__convert_pset_event_links(pset, list);
}

void K130__convert_event_links(tag_t list_holder) {
  const int n = occurrences(list_holder, kListLink);
  for (int i = 1; i <= n; ++i) {
    const tag_t q = link_of_occurrence(list_holder, kListLink, i);
    if (q == NULL_TAG) continue;
    int code = code_at(kOldEventLink), one = 1, two = 2;
    // Occurrence 1 is read and then removed on each pass, so the next one moves up to take its
    // place; counting an index upwards would skip records. A record with a null event is removed
    // too, without a replacement.
    for (int k = occurrences(q, kOldEventLink); k > 0; --k) {
      const tag_t event = link_of_occurrence(q, kOldEventLink, 1);
      if (event != NULL_TAG) {
        int v = 0;
        varnel::cam::read_items(q, kOldEventLink, 1, two, 1, &v);
        const int values[3] = {v, 0, -1};
        MGAP_write_mce_links(q, event, values, v == 1 ? 0.0 : 1.0);
      }
      rm310(&q, &code, &one);
    }
  }
}

// Moves the links from the list to the parameter set. Position 1 of each record holds the event,
// position 2 a real and positions 6 to 8 three ints; they are read before rm310 drops the record.
void K130__convert_pset_event_links(tag_t pset, tag_t list_holder) {
  int code = code_at(kPsetEventLink), one = 1;
  for (int k = occurrences(list_holder, kPsetEventLink); k > 0; --k) {
    tag_t event = link_of_occurrence(list_holder, kPsetEventLink, 1);
    if (event != NULL_TAG) {
      int ints[3];
      double real = 0.0;
      varnel::cam::read_items(list_holder, kPsetEventLink, 1, 6, 3, ints);
      varnel::cam::read_items(list_holder, kPsetEventLink, 1, 2, 1, &real);
      if (varnel::cam::has_record_at(event, kEventRecord)) {
        int ecode = code_at(kEventRecord);
        rm221(&event, &ecode);
      }
      MCE_write_mce003(event, 1, ints[0]);
      MGAP_write_mce_links(pset, event, ints, real);
    }
    rm310(&list_holder, &code, &one);
  }
}
