// Curve entities made from old geometry: lines, arcs and conics with their reals and
// coordinate-system records.
#include <utility>

#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

using Orv::OM::ClassId;

namespace {

// Creates line, arc and conic entities along one shared path. Each public call first runs its
// entry hook and stops if that reports a status; otherwise it hands a type number, a class, its
// reals and an optional matrix to make_curve. There the tag is resolved to an rm part, the entity
// is created and reclassed, and the reals are attached as one record. A tag that resolves to no
// part is reported as misuse and gives NULL_TAG.
tag_t make_curve(tag_t part, int type, ClassId cls, const double* reals, int count, tag_t matrix) {
  tag_t rm_part = zjhost::rm_part_of(part);
  if (rm_part == NULL_TAG) {
    zjhost::misuse(zjhost::kStrictBadArgument, "curve of type %d: %u is no part", type, part);
    return NULL_TAG;
  }
  tag_t curve = zjhost::rm::create_entity(rm_part, type, 0);
  RM_change_entity_class(curve, cls, -1, nullptr);
  zjhost::rm::Record r;
  for (int i = 0; i < count; ++i) r.elements.push_back(zjhost::rm::Element::Real(reals[i]));
  zjhost::rm::add_record(curve, zjhost::rm::rtc(2), std::move(r));
  // Lines pass NULL_TAG and so carry the reals record alone; arcs and conics with a matrix get a
  // second record.
  if (matrix != NULL_TAG) {
    zjhost::rm::Record m;
    m.elements.push_back(zjhost::rm::Element::Tag(matrix));
    zjhost::rm::add_record(curve, ES_CSYS_RECORD_CODE, std::move(m), false);
  }
  return curve;
}

}  // namespace

tag_t ES_create_line_in_part(tag_t part, const double points[6]) {
  if (zjhost::enter_j("ES_create_line_in_part", part)) return NULL_TAG;
  return make_curve(part, 3, Orv::WireFrame::LineClassId, points, 6, NULL_TAG);
}
tag_t ES_create_arc(tag_t part, const double reals[6], tag_t matrix) {
  if (zjhost::enter_j("ES_create_arc", part, matrix)) return NULL_TAG;
  return make_curve(part, 5, Orv::ARCClassId, reals, 6, matrix);
}
void es0600(const tag_t* part, const int* kind, const double reals[13], const tag_t* matrix, tag_t* conic) {
  *conic = NULL_TAG;
  // The result is preset to NULL_TAG, so leaving here still gives the caller a defined value.
  if (zjhost::enter_j("es0600", part, kind, matrix)) return;
  *conic = make_curve(*part, 6, zjhost::register_host_class("Orv::CONIC", "Orv::RM_entity"), reals, 13, *matrix);
}
