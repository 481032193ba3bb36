// Sections of drive curves: edges made from parent curves, their reversal, the
// section's loop ordering and occurrence flag, and the direction queries on them.
#include <algorithm>

#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {
namespace {
// Builds a section in storage the caller provides, sized by the sizeof registered in
// section_class. Null storage gives null back, because placement new must not run on a null
// address.
OM::Object* construct_section(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) SC_section;
}
// Runs while SC_sectionClassId is initialised, so the class has its constructor before the factory
// passes that id to OM_create_object.
OM::ClassId section_class() {
  OM::ClassId id = zjhost::register_host_class("Orv::SC_section", "Orv::OM::TaggedObject");
  zjhost::set_host_class_constructor(id, construct_section, sizeof(SC_section));
  return id;
}
// The root is left out because Add merely compares two of these values, and squares keep the order
// of the distances.
double distance2(const double a[3], const double b[3]) {
  double d = 0.0;
  for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}
}  // namespace

OM::ClassId SC_sectionClassId = section_class();

SC_edge::~SC_edge() = default;
void SC_edge::Reverse() {
  // A result from enter_j ends the call before the flag flips, so the edge keeps its direction.
  if (zjhost::enter_j("Orv::SC_edge::Reverse", parent_)) return;
  reversed_ = !reversed_;
}
int SC_edge::AskCurveCount() const { return curve_ != NULL_TAG ? 1 : 0; }
tag_t SC_edge::AskCurve(int n) const { return n == 0 ? curve_ : NULL_TAG; }

// The section owns its edges: Add allocates them and they are freed here, so a pointer obtained
// from AskEdge must not outlive the section.
SC_section::~SC_section() {
  for (SC_edge* edge : edges_) delete edge;
}
void SC_section::SetOccurrenceFlag(bool flag) {
  if (zjhost::enter_j("Orv::SC_section::SetOccurrenceFlag", GetTag(), flag ? 1 : 0)) return;
  occurrence_ = flag;
}
void SC_section::OrderLoops() { zjhost::enter_j("Orv::SC_section::OrderLoops", GetTag()); }
void SC_section::Add(tag_t curve, const double seed[3], int kind) {
  if (zjhost::enter_j("Orv::SC_section::Add", GetTag(), curve, seed[0], seed[1], seed[2], kind)) return;
  const zjhost::evc::CurveGeometry g = zjhost::evc::curve(curve);
  auto* edge = new SC_edge;
  edge->parent_ = curve;
  edge->kind_ = kind;
  // The nearer end wins: with the seed at (1,0,0), start (0,0,0) and end (10,0,0), 1 <= 81 gives
  // true. A tie, as on a closed curve whose ends coincide, counts as the start.
  edge->seeded_at_start_ = distance2(seed, g.start) <= distance2(seed, g.end);
  // A section without a part uses the work part. If that gives no rm part either, the edge is
  // still appended, but without a curve entity of its own.
  const tag_t rm_part = zjhost::rm_part_of(part_ != NULL_TAG ? part_ : CONTEXT_ask_work_part());
  if (rm_part != NULL_TAG) {
    edge->curve_ = zjhost::rm::create_entity(rm_part, 3, 0);
    zjhost::evc::set_curve(edge->curve_, g);
  }
  edges_.push_back(edge);
}
void SC_section::Reverse() {
  if (zjhost::enter_j("Orv::SC_section::Reverse", GetTag())) return;
  // The edges keep their own flags; AskSectionAlignedWithZjOriented combines both levels when it
  // works out the direction.
  reversed_ = !reversed_;
}
int SC_section::AskEdgeCount() const { return static_cast<int>(edges_.size()); }
// An index below zero or past the last edge gives null, so callers can step until null.
SC_edge* SC_section::AskEdge(int n) const {
  return n >= 0 && n < AskEdgeCount() ? edges_[static_cast<std::size_t>(n)] : nullptr;
}

SC_section* SC_sectionFactory::object(tag_t part, double distance1, double distance2, double angular) {
  if (zjhost::enter_j("Orv::SC_sectionFactory::object", part, distance1, distance2, angular)) return nullptr;
  auto* section = dynamic_cast<SC_section*>(OM_create_object(SC_sectionClassId));
  if (section == nullptr) return nullptr;
  section->part_ = part;
  section->tolerances_[0] = distance1;
  section->tolerances_[1] = distance2;
  section->tolerances_[2] = angular;
  return section;
}

}  // namespace Orv

namespace {
// Whether an edge, with its reversal, runs the way its parent curve does.
bool runs_with_parent(const Orv::SC_edge* edge) { return edge->seeded_at_start_ != edge->reversed_; }
}  // namespace

void ResetQjTagEdge(QjTagEdge* query, const Orv::SC_edge* edge) {
  if (zjhost::enter("ResetQjTagEdge")) return;
  if (query != nullptr) query->edge = edge;
}

bool GeomEval::AskIsGeomWithQjTag(tag_t geometry, const QjTagEdge& query) {
  if (zjhost::enter("GeomEval::AskIsGeomWithQjTag", geometry)) return false;
  return query.edge != nullptr && query.edge->parent_ == geometry && runs_with_parent(query.edge);
}

tag_t SectionUtils::SectionAskParent(const Orv::SC_edge* edge) {
  if (zjhost::enter("SectionUtils::SectionAskParent")) return NULL_TAG;
  return edge != nullptr ? edge->parent_ : NULL_TAG;
}

// The return value says whether the question could be answered, and the answer itself goes to
// aligned. A null section, one without edges or an empty curve list returns false with aligned
// false.
bool SectionUtils::AskSectionAlignedWithZjOriented(const Orv::SC_section* section,
                                                   const std::vector<ZjOrientedCurve>& curves, bool* aligned) {
  *aligned = false;
  if (zjhost::enter("SectionUtils::AskSectionAlignedWithZjOriented")) return false;
  if (section == nullptr || section->edges_.empty() || curves.empty()) return false;
  // The first edge stands for the whole section, and two reversals cancel. An edge seeded at the
  // start and not reversed runs with its parent; in a reversed section forward becomes false,
  // which matches a first curve whose orientation_ is false.
  const bool forward = runs_with_parent(section->edges_.front()) != section->reversed_;
  *aligned = forward == curves.front().orientation_;
  return true;
}
