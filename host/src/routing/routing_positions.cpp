// Routing library of the host stand-in: positions, ports, RCPs, old segments, their
// derive data, the old link sub-records and the position parameters.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "system/hand_out.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"
#include "routing_internal.h"

namespace {
Orv::OM::AttributeId att(const char* cls, const char* member) { return zjhost::attribute_id(cls, member, true); }
// These cells carry the data of ES_ROUTE_ask_rte_derive and ES_ROUTE_set_rte_derive. They are
// separate from the old_derive cells, which create_position sets to -1.
const Orv::OM::AttributeId kDeriveMethod = att("Orv::ROUTE_position", "derive_method");
const Orv::OM::AttributeId kDeriveIndex = att("Orv::ROUTE_position", "derive_index");
const Orv::OM::AttributeId kDeriveTag = att("Orv::ROUTE_position", "derive_tag");
const Orv::OM::AttributeId kRevision = att("Orv::ROUTE_position", "revision");
// create_old_segment writes the ends under this code and ES_ROUTE_ask_segment_end_objs reads them
// back, so both must use the same one.
constexpr int kEndRcpLink = 67180897;  // an old segment's two end RCPs
}  // namespace

namespace Orv {

// Parents are registered before the classes that name them. The parent given here is what
// IsSubClass goes by, so a port or a control point also passes as a position.
OM::ClassId ROUTE_positionClassId = zjhost::register_host_class("Orv::ROUTE_position", "Orv::RM_entity");
OM::ClassId ROUTE_portClassId = zjhost::register_host_class("Orv::ROUTE_port", "Orv::ROUTE_position");
OM::ClassId ROUTE_control_pointClassId = zjhost::register_host_class("Orv::ROUTE_control_point", "Orv::ROUTE_position");
OM::ClassId ROUTE_stockClassId = zjhost::register_host_class("Orv::ROUTE_stock", "Orv::RM_entity");
OM::ClassId ROUTE_segmentClassId = zjhost::register_host_class("Orv::ROUTE_segment", "Orv::RM_entity");
// The parameter classes below name this one as their parent, so it comes first.
OM::ClassId ROUTE_pos_parmsClassId = zjhost::register_host_class("ROUTE_pos_parms", "Orv::SO_parms");
OM::ClassId ROUTE_pos_at_pt_parmsClassId = zjhost::register_host_class("ROUTE_pos_at_pt_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_pos_at_seg_end_parmsClassId =
    zjhost::register_host_class("ROUTE_pos_at_seg_end_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_pos_on_axis_parmsClassId = zjhost::register_host_class("ROUTE_pos_on_axis_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_pos_at_xform_parmsClassId =
    zjhost::register_host_class("ROUTE_pos_at_xform_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_pos_at_port_parmsClassId = zjhost::register_host_class("ROUTE_pos_at_port_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_pos_at_route_parmsClassId =
    zjhost::register_host_class("ROUTE_pos_at_route_parms", "ROUTE_pos_parms");
OM::ClassId ROUTE_port_extract_parmsClassId =
    zjhost::register_host_class("ROUTE_port_extract_parms", "ROUTE_pos_parms");


// Holds the tag of the position's parameter object. The address of this id is handed to
// so::set_parms_cell below.
OM::AttributeId ROUTE_position::parmsAttId = att("Orv::ROUTE_position", "parms");
OM::AttributeId ROUTE_position::old_derive_methodAttId = att("Orv::ROUTE_position", "old_derive_method");
OM::AttributeId ROUTE_position::old_derive_indexAttId = att("Orv::ROUTE_position", "old_derive_index");
OM::AttributeId ROUTE_position::positionAttId = att("Orv::ROUTE_position", "position");
OM::AttributeId ROUTE_port::typeAttId = att("Orv::ROUTE_port", "type");
OM::AttributeId ROUTE_port::rotate_flagAttId = att("Orv::ROUTE_port", "rotate_flag");
OM::AttributeId ROUTE_port::second_flagAttId = att("Orv::ROUTE_port", "second_flag");
OM::AttributeId ROUTE_port::engagementAttId = att("Orv::ROUTE_port", "engagement");
OM::AttributeId ROUTE_port::rotate_vectorAttId = att("Orv::ROUTE_port", "rotate_vector");
// The end points of an old segment, three reals each; ES_ROUTE_ask_segment_end_pnts reads them.
OM::AttributeId ROUTE_segment::startAttId = att("Orv::ROUTE_segment", "start");
OM::AttributeId ROUTE_segment::endAttId = att("Orv::ROUTE_segment", "end");
OM::AttributeId ROUTE_pos_parms::derive_methodAttId = att("ROUTE_pos_parms", "derive_method");
OM::AttributeId ROUTE_pos_parms::pointAttId = att("ROUTE_pos_parms", "point");
OM::AttributeId ROUTE_pos_parms::segmentAttId = att("ROUTE_pos_parms", "segment");
OM::AttributeId ROUTE_pos_parms::seg_endAttId = att("ROUTE_pos_parms", "seg_end");
OM::AttributeId ROUTE_pos_parms::axisAttId = att("ROUTE_pos_parms", "axis");
OM::AttributeId ROUTE_pos_parms::xformAttId = att("ROUTE_pos_parms", "xform");
OM::AttributeId ROUTE_pos_parms::proto_portAttId = att("ROUTE_pos_parms", "proto_port");
OM::AttributeId ROUTE_pos_parms::routeAttId = att("ROUTE_pos_parms", "route");

namespace Routing {
OM::ClassId SegmentParmsClassId = zjhost::register_host_class("Orv::Routing::SegmentParms", "Orv::SO_parms");
OM::ClassId LineSegmentParmsClassId =
    zjhost::register_host_class("Orv::Routing::LineSegmentParms", "Orv::Routing::SegmentParms");
OM::ClassId ArcSegmentParmsClassId =
    zjhost::register_host_class("Orv::Routing::ArcSegmentParms", "Orv::Routing::SegmentParms");
OM::ClassId BCurveSegmentParmsClassId =
    zjhost::register_host_class("Orv::Routing::BCurveSegmentParms", "Orv::Routing::SegmentParms");
// An array cell with the two end RCP tags in order, start first; make_segment fills it.
OM::AttributeId SegmentParms::m_endRCPsAttId = att("Orv::Routing::SegmentParms", "m_endRCPs");
OM::AttributeId SegmentParms::startAttId = att("Orv::Routing::SegmentParms", "start");
OM::AttributeId SegmentParms::endAttId = att("Orv::Routing::SegmentParms", "end");
}  // namespace Routing

// Derive data and revision of a position object, kept in cells of their own.
namespace {

// Builds the object in storage the caller provides, so nothing is allocated here, and null storage
// gives null.
template <class T>
OM::Object* construct(void* memory, int, void*) {
  return memory == nullptr ? nullptr : new (memory) T;
}
// Runs the registrations during static initialisation and must stay below the class ids it reads.
// The closing true gives the comma chain its bool value. ROUTE_stock gets no constructor here,
// only its entity type mapping.
[[maybe_unused]] const bool kConstructors =
    (zjhost::set_host_class_constructor(ROUTE_positionClassId, &construct<ROUTE_position>, sizeof(ROUTE_position)),
     zjhost::set_host_class_constructor(ROUTE_portClassId, &construct<ROUTE_port>, sizeof(ROUTE_port)),
     zjhost::set_host_class_constructor(ROUTE_control_pointClassId, &construct<ROUTE_control_point>,
                                        sizeof(ROUTE_control_point)),
     zjhost::set_host_class_constructor(ROUTE_segmentClassId, &construct<ROUTE_segment>, sizeof(ROUTE_segment)),
     zjhost::set_host_class_constructor(ROUTE_pos_parmsClassId, &construct<ROUTE_pos_parms>, sizeof(ROUTE_pos_parms)),
     zjhost::set_host_class_constructor(Routing::SegmentParmsClassId, &construct<Routing::SegmentParms>,
                                        sizeof(Routing::SegmentParms)),
     zjhost::so::set_parms_cell(ROUTE_positionClassId, &ROUTE_position::parmsAttId),
     zjhost::rm::set_type_class(RM_TYPE_ROUTE_STOCK, ROUTE_stockClassId), true);
}  // namespace

// Counterpart of the rm::attach_entity call in create_position, made with the same tag.
ROUTE_position::~ROUTE_position() { zjhost::rm::forget_entity(GetTag()); }
ROUTE_port::~ROUTE_port() = default;
ROUTE_control_point::~ROUTE_control_point() = default;
ROUTE_segment::~ROUTE_segment() { zjhost::rm::forget_entity(GetTag()); }
ROUTE_pos_parms::~ROUTE_pos_parms() = default;
Routing::SegmentParms::~SegmentParms() = default;

// Writes all three coordinates into one cell, which ES_ROUTE_ask_rte_position reads back.
void ROUTE_position::SetPosition(const double xyz[3]) {
  if (zjhost::enter_j("Orv::ROUTE_position::SetPosition", GetTag(), xyz[0], xyz[1], xyz[2])) return;
  OM_set_reals(this, positionAttId, 0, 3, xyz);
}

void ROUTE_port::GetRotateVector(double vector[3]) const {
  vector[0] = vector[1] = vector[2] = 0;
  if (zjhost::enter("Orv::ROUTE_port::GetRotateVector", GetTag())) return;
  // Looks in the attribute map directly, so a vector that was never set simply leaves the zeros
  // written above.
  auto it = attributes_.find(rotate_vectorAttId.id);
  if (it == attributes_.end()) return;
  // A cell holding another kind of value gives null here and keeps the zeros. A shorter vector
  // fills only its part: {1, 2} is read as 1, 2, 0.
  if (const auto* v = std::get_if<std::vector<double>>(&it->second))
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) vector[i] = (*v)[i];
}

OM::AttributeId ROUTE_port::align_vectorAttId = att("Orv::ROUTE_port", "align_vector");

// Reads its cell by the same rules as GetRotateVector: zeros for a missing cell or one of another
// kind, and a short vector is filled up with zeros.
void ROUTE_port::GetAlignVector(double vector[3]) const {
  vector[0] = vector[1] = vector[2] = 0;
  if (zjhost::enter("Orv::ROUTE_port::GetAlignVector", GetTag())) return;
  auto it = attributes_.find(align_vectorAttId.id);
  if (it == attributes_.end()) return;
  if (const auto* v = std::get_if<std::vector<double>>(&it->second))
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) vector[i] = (*v)[i];
}

void ROUTE_port::SetRotateVector(const double vector[3]) {
  if (zjhost::enter("Orv::ROUTE_port::SetRotateVector", GetTag(), vector[0], vector[1], vector[2])) return;
  OM_set_reals(this, rotate_vectorAttId, 0, 3, vector);
}

// Neither set is read or filled. The result comes from the call log's enter_j value if there is
// one, else from the answers store under this method's name.
bool ROUTE_pos_parms::CheckParents(OM::TagSet* parents, OM::TagSet* extra) {
  if (auto st = zjhost::enter_j("Orv::ROUTE_pos_parms::CheckParents", GetTag())) return *st != 0;
  (void)parents;
  (void)extra;
  return zjhost::answers().pop_int("Orv::ROUTE_pos_parms::CheckParents", 1) != 0;
}

// Reports the call and changes no cell.
void ROUTE_pos_parms::Refresh(int flag) { zjhost::enter_j("Orv::ROUTE_pos_parms::Refresh", GetTag(), flag); }

// Gives the tag that ROUTE_port_create_extract stores in the parameters.
tag_t ROUTE_pos_parms::GetXform() const {
  zjhost::enter("Orv::ROUTE_pos_parms::GetXform", GetTag());
  return OM_ask_tag(this, xformAttId);
}

// The point becomes elements 0 to 2 of the answer of ES_ROUTE_ask_segment_end_pnts.
void Routing::SegmentParms::SetStartPoint(const double xyz[3]) {
  if (zjhost::enter_j("Orv::Routing::SegmentParms::SetStartPoint", GetTag(), xyz[0], xyz[1], xyz[2])) return;
  OM_set_reals(this, startAttId, 0, 3, xyz);
}
// The point becomes elements 3 to 5 of that same answer.
void Routing::SegmentParms::SetEndPoint(const double xyz[3]) {
  if (zjhost::enter_j("Orv::Routing::SegmentParms::SetEndPoint", GetTag(), xyz[0], xyz[1], xyz[2])) return;
  OM_set_reals(this, endAttId, 0, 3, xyz);
}

}  // namespace Orv

namespace {

// Answers that are told to this file and not worked out from objects. The set_ functions at the
// end write them, the ask functions read them, and a missing key gives false, 0, NULL_TAG or an
// empty list. The entries are keyed by tag and stay until the reset hook runs; destroying an
// object does not remove them here. The extracted map also has the mode in its key.
struct Facts {
  std::map<std::pair<tag_t, int>, bool> extracted;
  std::unordered_map<tag_t, tag_t> port_stock;
  std::unordered_map<tag_t, bool> stock_port, bend_seg_rcp;
  std::unordered_map<tag_t, std::pair<std::vector<tag_t>, std::vector<std::string>>> terminals;
  std::unordered_map<tag_t, tag_t> corner_info;
  std::unordered_map<tag_t, std::vector<tag_t>> rcp_segments, rcp_links, curve_segments;
  std::unordered_map<tag_t, int> part_type_type;
};
// Built on first use, so static initialisers of other sources can call it in any order. It is
// never deleted and so remains usable while static objects are destroyed at exit.
Facts& facts() {
  static auto* f = new Facts;
  return *f;
}
// The reset assigns a fresh Facts to the same object: the reference from facts() stays good, but
// iterators and references into its maps do not.
[[maybe_unused]] const bool kReset =
    (zjhost::register_reset_hook("routing positions", [] { facts() = Facts{}; }), true);

// Accepts subclasses, so a port passes where a position is wanted. A missing object or a wrong
// class is reported and gives null, which callers must test because misuse may return.
Orv::OM::Object* need(const char* fn, tag_t tag, Orv::OM::ClassId cls) {
  Orv::OM::Object* o = zjhost::object_of_tag(tag);
  if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), cls)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: tag %u is no %s", fn, tag, zjhost::class_name(cls).c_str());
    return nullptr;
  }
  return o;
}

}  // namespace

namespace zjhost::routing {
// The extern declaration in routing_internal.h gives this const external linkage; a const at
// namespace scope would otherwise be private to its source file.
const Orv::OM::AttributeId kGuideCurve = zjhost::attribute_id("Orv::ROUTE_segment", "guide_curve", true);


std::vector<tag_t> link_entries(tag_t entity, int code) {
  std::vector<tag_t> out;
  // An unknown entity gives an empty vector without a report; a caller that wants one must check
  // first, as ES_ROUTE__write_link_values does.
  if (zjhost::rm::find_entity(entity) == nullptr) return out;
  int n = 0;
  rm503(&entity, &code, &n);
  // Record numbers start at 1, so the loop includes n.
  for (int r = 1; r <= n; ++r) {
    int len = RM_ask_record_length(entity, code, r);
    if (len <= 0) continue;
    const std::size_t at = out.size();
    // Each record is placed behind the entries read so far. Records of 2 and 3 entries start at 0
    // and 2 and give 5 entries in all.
    out.resize(at + static_cast<std::size_t>(len));
    // The target address is taken after the resize, which may have moved the storage.
    rm407(&entity, &code, &r, &len, out.data() + at);
  }
  return out;
}

}  // namespace zjhost::routing

using zjhost::routing::link_entries;

// The answer is cleared first and filled only after both values pass the range test, so a refused
// cell leaves method 0, index 0 and NULL_TAG.
void ES_ROUTE_ask_rte_derive(tag_t object, ES_ROUTE_derive_data_s* data) {
  *data = {0, 0, NULL_TAG};
  if (zjhost::enter("ES_ROUTE_ask_rte_derive", object)) return;
  Orv::OM::Object* o = need("ES_ROUTE_ask_rte_derive", object, Orv::ROUTE_positionClassId);
  if (o == nullptr) return;
  // Both are read as full ints so that the test sees the real value: 40000 is above 32767 and
  // raises, where a plain cast to 16 bits would give -25536.
  const int method = OM_ask_int(o, kDeriveMethod), index = OM_ask_int(o, kDeriveIndex);
  // The host's fields are 16 bits wide: a cell holding more is refused, as a cell of
  // another kind is, rather than cut to a method or index it never held.
  for (const auto& [what, value] : {std::pair<const char*, int>{"method", method}, {"index", index}})
    if (value < INT16_MIN || value > INT16_MAX)
      throw Orv::Error::Exception(zjhost::kStrictWrongKind, "ES_ROUTE_ask_rte_derive: derive " + std::string(what) +
                                                                " " + std::to_string(value) + " of object " +
                                                                std::to_string(object) + " leaves the 16-bit field");
  // The casts lose nothing here, because values outside the 16-bit range have already raised.
  data->method = static_cast<std::int16_t>(method);
  data->index = static_cast<std::int16_t>(index);
  data->tag = OM_ask_tag(o, kDeriveTag);
}

// Writes the three cells together and leaves the revision alone; a caller that wants a new
// revision must set it with ES_ROUTE_set_rte_revision.
void ES_ROUTE_set_rte_derive(tag_t object, const ES_ROUTE_derive_data_s* data) {
  if (zjhost::enter("ES_ROUTE_set_rte_derive", object, data->method, data->index, data->tag)) return;
  Orv::OM::Object* o = need("ES_ROUTE_set_rte_derive", object, Orv::ROUTE_positionClassId);
  if (o == nullptr) return;
  OM_set_int(o, kDeriveMethod, data->method);
  OM_set_int(o, kDeriveIndex, data->index);
  OM_set_tag(o, kDeriveTag, data->tag);
}

// Gives the stored number as it is. An object that is no position is reported and gives 0.
int ES_ROUTE_ask_rte_revision(tag_t object) {
  if (auto st = zjhost::enter("ES_ROUTE_ask_rte_revision", object)) return *st;
  Orv::OM::Object* o = need("ES_ROUTE_ask_rte_revision", object, Orv::ROUTE_positionClassId);
  return o == nullptr ? 0 : OM_ask_int(o, kRevision);
}

void ES_ROUTE_set_rte_revision(tag_t object, int revision) {
  if (zjhost::enter("ES_ROUTE_set_rte_revision", object, revision)) return;
  if (Orv::OM::Object* o = need("ES_ROUTE_set_rte_revision", object, Orv::ROUTE_positionClassId))
    OM_set_int(o, kRevision, revision);
}

void ES_ROUTE_ask_rte_position(tag_t object, double xyz[3]) {
  xyz[0] = xyz[1] = xyz[2] = 0;
  if (zjhost::enter("ES_ROUTE_ask_rte_position", object)) return;
  Orv::OM::Object* o = need("ES_ROUTE_ask_rte_position", object, Orv::ROUTE_positionClassId);
  if (o == nullptr) return;
  // Read from the attribute map, so a position whose cell was never set answers the origin without
  // a report.
  auto it = o->attributes_.find(Orv::ROUTE_position::positionAttId.id);
  if (it == o->attributes_.end()) return;
  if (const auto* v = std::get_if<std::vector<double>>(&it->second))
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) xyz[i] = (*v)[i];
}

// The limit itself is accepted: 1e9 and -1e9 pass, anything beyond fails. The isfinite test is
// needed for NaN, which compares false with every limit and would otherwise pass. One bad
// coordinate is enough to fail the point.
bool ROUTE_ensure_pos_is_valid(const double xyz[3]) {
  if (auto st = zjhost::enter("ROUTE_ensure_pos_is_valid", xyz[0], xyz[1], xyz[2])) return *st != 0;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(xyz[i]) || std::fabs(xyz[i]) > 1e9) return false;
  return true;
}

// Reads the same link entries as the two functions after it, and also tells whether there were
// any. An unknown entity gives false and no tags.
bool ES_ROUTE__ask_refs_of_proto(tag_t entity, int code, int* count, tag_t** tags) {
  *count = 0;
  *tags = nullptr;
  if (zjhost::enter("ES_ROUTE__ask_refs_of_proto", entity, code)) return false;
  zjhost::detail::hand_out(link_entries(entity, code), count, tags);
  return *count > 0;
}

// The entries come joined over all records of the code, so the borders between records are not
// visible to the caller.
void ES_ROUTE__ask_occ_refs_l(tag_t entity, int code, int* count, tag_t** tags) {
  *count = 0;
  *tags = nullptr;
  if (zjhost::enter("ES_ROUTE__ask_occ_refs_l", entity, code)) return;
  zjhost::detail::hand_out(link_entries(entity, code), count, tags);
}

void ES_ROUTE__ask_occ_forward_refs(tag_t entity, int code, int* count, tag_t** tags) {
  *count = 0;
  *tags = nullptr;
  if (zjhost::enter("ES_ROUTE__ask_occ_forward_refs", entity, code)) return;
  zjhost::detail::hand_out(link_entries(entity, code), count, tags);
}

// The checks come before the first rm call, so a call with an unknown entity or a bad count
// changes no link record.
void ES_ROUTE__write_link_values(tag_t entity, int count, const tag_t* tags, int code, int partner) {
  if (zjhost::enter("ES_ROUTE__write_link_values", entity, count, code, partner)) return;
  if (zjhost::rm::find_entity(entity) == nullptr) {
    zjhost::misuse(zjhost::kStrictUnknownTag, "ES_ROUTE__write_link_values: tag %u is no entity", entity);
    return;
  }
  // A null tags pointer is accepted only together with count 0.
  if (count < 0 || (count > 0 && tags == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ES_ROUTE__write_link_values: bad count %d", count);
    return;
  }
  // Called whatever the count is, and before the new record is written. With count 0 it is the
  // only step, and rm204 adds nothing.
  rm221(&entity, &code);
  if (count > 0) rm204(&entity, &code, &partner, &count, tags);
}

tag_t ES_ROUTE_ask_port_stock(tag_t port) {
  if (zjhost::enter("ES_ROUTE_ask_port_stock", port)) return NULL_TAG;
  // Looks up with find, because operator[] would add an entry for each port that is merely asked
  // about.
  auto it = facts().port_stock.find(port);
  return it == facts().port_stock.end() ? NULL_TAG : it->second;
}

// The mode is part of the key: a port noted for modes 1 and 3 answers false for mode 2.
bool ROUTE_ask_port_is_extracted(tag_t object, int mode) {
  if (auto st = zjhost::enter("ROUTE_ask_port_is_extracted", object, mode)) return *st != 0;
  auto it = facts().extracted.find({object, mode});
  return it != facts().extracted.end() && it->second;
}

// Builds a port in the work part and a parameter object with the transform, then ties the two
// together through the port's parms cell. The prototype port is not stored in either of them.
tag_t ROUTE_port_create_extract(tag_t object, tag_t prototype_port, tag_t xform) {
  if (zjhost::enter_j("ROUTE_port_create_extract", object, prototype_port, xform)) return NULL_TAG;
  tag_t port = zjhost::routing::create_position(CONTEXT_ask_work_part(), RM_TYPE_ROUTE_PORT);
  Orv::OM::Object* parms = OM_create_object(Orv::ROUTE_port_extract_parmsClassId);
  if (port == NULL_TAG || parms == nullptr) return NULL_TAG;
  OM_set_tag(parms, Orv::ROUTE_pos_parms::xformAttId, xform);
  OM_set_tag(zjhost::object_of_tag(port), Orv::ROUTE_position::parmsAttId, parms->GetTag());
  // Notes the new port as extracted for modes 1 and 3. Both map references stay valid in the
  // chained assignment, since inserting into a std::map does not move its entries.
  facts().extracted[{port, 1}] = facts().extracted[{port, 3}] = true;
  return port;
}

// An unknown port leaves both counts 0 and both pointers null. Tags and names come from one
// set_multiport_terminals call, and their counts are handed out separately, as they need not be
// equal.
void ROUTE_ask_multiport_terminals(tag_t port, int* terminal_count, tag_t** terminals, int* name_count,
                                   char*** names) {
  *terminal_count = *name_count = 0;
  *terminals = nullptr;
  *names = nullptr;
  if (zjhost::enter("ROUTE_ask_multiport_terminals", port)) return;
  auto it = facts().terminals.find(port);
  if (it == facts().terminals.end()) return;
  zjhost::detail::hand_out(it->second.first, terminal_count, terminals);
  const auto& n = it->second.second;
  // The tags have already been handed out at this point, so a failure with the names has to
  // release them before it goes on to the caller.
  try {
    zjhost::detail::hand_out_texts(n, name_count, names);
  } catch (...) {
    SM_free(*terminals);  // both lists or neither
    *terminals = nullptr;
    *terminal_count = 0;
    throw;
  }
}

// A port that was never noted with set_stock_port counts as no stock port.
bool ROUTE_is_port_stock_port(tag_t port) {
  if (auto st = zjhost::enter("ROUTE_is_port_stock_port", port)) return *st != 0;
  auto it = facts().stock_port.find(port);
  return it != facts().stock_port.end() && it->second;
}

void ROUTE_dcm3_fixup_SOP_port_placement(tag_t port) { zjhost::enter_j("ROUTE_dcm3_fixup_SOP_port_placement", port); }

bool ROUTE_is_rcp_bend_seg_rcp(tag_t rcp) {
  if (auto st = zjhost::enter("ROUTE_is_rcp_bend_seg_rcp", rcp)) return *st != 0;
  auto it = facts().bend_seg_rcp.find(rcp);
  return it != facts().bend_seg_rcp.end() && it->second;
}

// The corner pointer may be null when only the yes or no is wanted. If the enter call supplies the
// result, the corner stays NULL_TAG even for true.
bool ROUTE_ask_tag_corner_info(tag_t rcp, tag_t* corner) {
  if (corner != nullptr) *corner = NULL_TAG;
  if (auto st = zjhost::enter("ROUTE_ask_tag_corner_info", rcp)) return *st != 0;
  auto it = facts().corner_info.find(rcp);
  if (it == facts().corner_info.end()) return false;
  if (corner != nullptr) *corner = it->second;
  return true;
}

// The answer does not depend on the two tags; it comes from enter or from the answers store, and
// any value but 0 means true.
bool ROUTE_rcp_can_be_derived_from_so(tag_t rcp, tag_t smart_object) {
  if (auto st = zjhost::enter("ROUTE_rcp_can_be_derived_from_so", rcp, smart_object)) return *st != 0;
  return zjhost::answers().pop_int("ROUTE_rcp_can_be_derived_from_so", 1) != 0;
}

void ROUTE_rcp_update_timestamp_order(tag_t rcp) { zjhost::enter_j("ROUTE_rcp_update_timestamp_order", rcp); }

// Answers from the list given to set_rcp_segments. Creating a segment with this RCP as an end does
// not extend that list.
void ES_ROUTE_ask_rcp_segments(tag_t rcp, int* count, tag_t** segments) {
  *count = 0;
  *segments = nullptr;
  if (zjhost::enter("ES_ROUTE_ask_rcp_segments", rcp)) return;
  auto it = facts().rcp_segments.find(rcp);
  if (it != facts().rcp_segments.end()) zjhost::detail::hand_out(it->second, count, segments);
}

// The caller gets its own list, so a later ES_ROUTE_del_rcp_link_obj does not change it.
void ES_ROUTE_ask_rcp_link_objs(tag_t rcp, int* count, tag_t** objects) {
  *count = 0;
  *objects = nullptr;
  if (zjhost::enter("ES_ROUTE_ask_rcp_link_objs", rcp)) return;
  auto it = facts().rcp_links.find(rcp);
  if (it != facts().rcp_links.end()) zjhost::detail::hand_out(it->second, count, objects);
}

// Removes the first equal entry and leaves any further one. An object that is not linked is passed
// over without a report.
void ES_ROUTE_del_rcp_link_obj(tag_t rcp, tag_t object) {
  if (zjhost::enter_j("ES_ROUTE_del_rcp_link_obj", rcp, object)) return;
  auto& v = facts().rcp_links[rcp];
  for (auto it = v.begin(); it != v.end(); ++it)
    if (*it == object) {
      v.erase(it);
      // Must leave the loop at once, because erase has invalidated the iterator.
      return;
    }
}

// Answers from the list given to set_curve_segments; make_segment does not add to it.
void ES_ROUTE_ask_curve_segments(tag_t curve, int* count, tag_t** segments) {
  *count = 0;
  *segments = nullptr;
  if (zjhost::enter("ES_ROUTE_ask_curve_segments", curve)) return;
  auto it = facts().curve_segments.find(curve);
  if (it != facts().curve_segments.end()) zjhost::detail::hand_out(it->second, count, segments);
}

// Handles two forms of segment: an old segment object keeps its ends in link records, any other
// object keeps them in its segment parameters. Both ends stay NULL_TAG for an unknown tag.
void ES_ROUTE_ask_segment_end_objs(tag_t segment, tag_t ends[2]) {
  ends[0] = ends[1] = NULL_TAG;
  if (zjhost::enter("ES_ROUTE_ask_segment_end_objs", segment)) return;
  Orv::OM::Object* o = zjhost::object_of_tag(segment);
  if (o == nullptr) return;
  if (Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_segmentClassId)) {
    std::vector<tag_t> links = link_entries(segment, kEndRcpLink);
    // Takes at most the first two entries. With a single entry the second end stays NULL_TAG.
    for (std::size_t i = 0; i < 2 && i < links.size(); ++i) ends[i] = links[i];
    return;
  }
  Orv::SO_parms* parms = SO_ask_parms(segment);
  // Parameters of another class, or fewer than two stored tags, leave both ends NULL_TAG; one end
  // alone is not reported.
  if (parms != nullptr && Orv::OM::IsSubClass(parms->GetClassId(), Orv::Routing::SegmentParmsClassId) &&
      OM_ask_array_length(parms, Orv::Routing::SegmentParms::m_endRCPsAttId) >= 2)
    OM_ask_tags(parms, Orv::Routing::SegmentParms::m_endRCPsAttId, 0, 2, ends);
}

namespace {
// Leaves the target untouched when the cell is missing or of another kind, so the caller must set
// it to zero beforehand.
void read_point(const Orv::OM::Object* o, const Orv::OM::AttributeId& cell, double* xyz) {
  auto it = o->attributes_.find(cell.id);
  if (it == o->attributes_.end()) return;
  if (const auto* v = std::get_if<std::vector<double>>(&it->second))
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) xyz[i] = (*v)[i];
}
}  // namespace

// Makes the same choice between the two forms as ES_ROUTE_ask_segment_end_objs. The start goes to
// elements 0 to 2 and the end to 3 to 5.
void ES_ROUTE_ask_segment_end_pnts(tag_t segment, double points[6]) {
  for (int i = 0; i < 6; ++i) points[i] = 0;
  if (zjhost::enter("ES_ROUTE_ask_segment_end_pnts", segment)) return;
  Orv::OM::Object* o = zjhost::object_of_tag(segment);
  if (o == nullptr) return;
  if (!Orv::OM::IsSubClass(o->GetClassId(), Orv::ROUTE_segmentClassId)) {
    // From here on the pointer stands for the parameter object and no longer for the segment.
    o = SO_ask_parms(segment);
    if (o == nullptr || !Orv::OM::IsSubClass(o->GetClassId(), Orv::Routing::SegmentParmsClassId)) return;
    read_point(o, Orv::Routing::SegmentParms::startAttId, points);
    read_point(o, Orv::Routing::SegmentParms::endAttId, points + 3);
    return;
  }
  read_point(o, Orv::ROUTE_segment::startAttId, points);
  read_point(o, Orv::ROUTE_segment::endAttId, points + 3);
}

// For old segments only. A curve that carries segment parameters fails the class test and is
// reported as misuse.
tag_t ES_ROUTE_ask_segment_guide_crv(tag_t segment) {
  if (zjhost::enter("ES_ROUTE_ask_segment_guide_crv", segment)) return NULL_TAG;
  Orv::OM::Object* o = need("ES_ROUTE_ask_segment_guide_crv", segment, Orv::ROUTE_segmentClassId);
  return o == nullptr ? NULL_TAG : OM_ask_tag(o, zjhost::routing::kGuideCurve);
}

bool ES_ROUTE__is_proto_loaded(tag_t object) {
  if (auto st = zjhost::enter("ES_ROUTE__is_proto_loaded", object)) return *st != 0;
  // An occurrence is judged by its prototype, every other object by itself. An occurrence whose
  // prototype is NULL_TAG answers false.
  tag_t proto = OCC_is_occurrence(object) ? OCC_ask_prototype_of_occ(object) : object;
  return proto != NULL_TAG && TAG_ask_tag_loaded(proto);
}

int ES_ROUTE_ask_part_type_type(tag_t part_type) {
  if (auto st = zjhost::enter("ES_ROUTE_ask_part_type_type", part_type)) return *st;
  auto it = facts().part_type_type.find(part_type);
  return it == facts().part_type_type.end() ? 0 : it->second;
}

void ROUTE_set_pnt_curve_parms_fixed_t(tag_t point) { zjhost::enter_j("ROUTE_set_pnt_curve_parms_fixed_t", point); }

int ROUTE_position_can_delete(tag_t position) {
  // Reports under the name of the class method, not of this function, so a prepared answer must be
  // stored under that name as well.
  if (auto st = zjhost::enter("Orv::ROUTE_position::can_delete", position)) return *st;
  return static_cast<int>(zjhost::answers().pop_int("Orv::ROUTE_position::can_delete", 1));
}

namespace zjhost::routing {

// Two types have classes of their own; each other type becomes a plain position but is still
// attached with the type number given. The part is checked before the object is created, so a bad
// part leaves no object behind.
tag_t create_position(tag_t part_or_rm_part, int type) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  Orv::OM::ClassId cls = type == RM_TYPE_ROUTE_PORT  ? Orv::ROUTE_portClassId
                         : type == RM_TYPE_ROUTE_CONTROL_POINT ? Orv::ROUTE_control_pointClassId
                                                     : Orv::ROUTE_positionClassId;
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_position: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  Orv::OM::Object* o = OM_create_object(cls);
  if (o == nullptr) return NULL_TAG;
  tag_t tag = o->GetTag();
  rm::attach_entity(tag, rm_part, type, 0);
  // Both old derive cells start at -1, whereas the cells of ES_ROUTE_ask_rte_derive are not set
  // here.
  OM_set_int(o, Orv::ROUTE_position::old_derive_methodAttId, -1);
  OM_set_int(o, Orv::ROUTE_position::old_derive_indexAttId, -1);
  // Clears this one flag and keeps the other state bits.
  o->stateFlags &= ~Orv::OM::Object::kLogged;
  return tag;
}

// Stores the guide curve in a cell and the two ends in a link record. The start and end point
// cells are not filled here, so the ends' positions are not copied.
tag_t create_old_segment(tag_t part_or_rm_part, tag_t guide_curve, tag_t end0, tag_t end1) {
  tag_t rm_part = zjhost::rm_part_of(part_or_rm_part);
  if (rm_part == NULL_TAG) {
    misuse(kStrictUnknownTag, "create_old_segment: tag %u is no part", part_or_rm_part);
    return NULL_TAG;
  }
  Orv::OM::Object* o = OM_create_object(Orv::ROUTE_segmentClassId);
  if (o == nullptr) return NULL_TAG;
  tag_t tag = o->GetTag();
  rm::attach_entity(tag, rm_part, RM_TYPE_ROUTE_OLD_SEGMENT, 0);
  OM_set_tag(o, zjhost::routing::kGuideCurve, guide_curve);
  tag_t ends[2] = {end0, end1};
  // The partner code is the link code plus 536870912, which makes 604051809. The values are named
  // variables because rm204 takes their addresses.
  int code = kEndRcpLink, partner = kEndRcpLink + 536870912, count = 2;
  // Writes both tags even if one is NULL_TAG, which keeps end0 first and end1 second for
  // ES_ROUTE_ask_segment_end_objs.
  rm204(&tag, &code, &partner, &count, ends);
  o->stateFlags &= ~Orv::OM::Object::kLogged;
  return tag;
}

// These setters replace the earlier value for the key and do not check that the tag belongs to an
// object.
void set_extracted(tag_t object, int mode, bool on) { facts().extracted[{object, mode}] = on; }
void set_port_stock(tag_t port, tag_t stock) { facts().port_stock[port] = stock; }
void set_stock_port(tag_t port, bool on) { facts().stock_port[port] = on; }
void set_multiport_terminals(tag_t port, std::vector<tag_t> terminals, std::vector<std::string> names) {
  facts().terminals[port] = {std::move(terminals), std::move(names)};
}
void set_bend_seg_rcp(tag_t rcp, bool on) { facts().bend_seg_rcp[rcp] = on; }
void set_corner_info(tag_t rcp, tag_t corner) { facts().corner_info[rcp] = corner; }
void set_rcp_segments(tag_t rcp, std::vector<tag_t> segments) { facts().rcp_segments[rcp] = std::move(segments); }
void set_rcp_link_objs(tag_t rcp, std::vector<tag_t> objects) { facts().rcp_links[rcp] = std::move(objects); }
// Returns a copy, so changing it leaves the stored list as it is. An unknown RCP gives an empty
// vector and no new entry.
std::vector<tag_t> rcp_link_objs(tag_t rcp) {
  auto it = facts().rcp_links.find(rcp);
  return it == facts().rcp_links.end() ? std::vector<tag_t>{} : it->second;
}
void set_curve_segments(tag_t curve, std::vector<tag_t> segments) {
  facts().curve_segments[curve] = std::move(segments);
}
void set_part_type_type(tag_t part_type, int type) { facts().part_type_type[part_type] = type; }

// Turns a curve into a segment by giving it segment parameters. The result is the tag of the
// parameters, while ES_ROUTE_ask_segment_end_objs and ES_ROUTE_ask_segment_end_pnts take the tag
// of the curve.
tag_t make_segment(tag_t curve, tag_t end0, tag_t end1) {
  int type = RM_ask_entity_type(curve);
  // Entity type 5 gets arc parameters and type 9 those of a b-curve; every other type is treated
  // as a line.
  Orv::OM::ClassId cls = type == 5   ? Orv::Routing::ArcSegmentParmsClassId
                         : type == 9 ? Orv::Routing::BCurveSegmentParmsClassId
                                     : Orv::Routing::LineSegmentParmsClassId;
  Orv::OM::Object* parms = OM_create_object(cls);
  if (parms == nullptr) return NULL_TAG;
  tag_t ends[2] = {end0, end1};
  OM_set_tags(parms, Orv::Routing::SegmentParms::m_endRCPsAttId, 0, 2, ends);
  // Without this link SO_ask_parms on the curve would not lead to the new parameters. The end
  // points are not set here; SetStartPoint and SetEndPoint write them.
  so::set_parms(curve, parms->GetTag());
  return parms->GetTag();
}

}  // namespace zjhost::routing
