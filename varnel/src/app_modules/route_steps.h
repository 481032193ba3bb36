// Helpers the routing steps of corners, stocks, connections and fix-ups share:
// entity lists by type, link sub-records, and the steps below the drivers.
#pragma once

#include <string>
#include <vector>

#include "app_modules/route_records.h"
#include "support/support.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace varnel::route {

// The entities of the type in the record part, in cycle order.
inline std::vector<tag_t> entities_of(tag_t rm_part, int type) {
  std::vector<tag_t> out;
  RM_type_cursor_t cursor;
  for (tag_t t = RM_start_type_cycle_in_part(rm_part, type, &cursor); t != NULL_TAG;
       t = RM_next_entity_by_type(&cursor))
    out.push_back(t);
  return out;
}

inline int subtype_of(tag_t entity) {
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  return subtype;
}

// The code at an index of the host's record-code table.
inline int table_code(int index) { return RM__record_type_codes[index]; }

// The entries of a link sub-record.
inline std::vector<tag_t> link_refs(tag_t entity, int code) {
  HostArray<tag_t> a;
  ES_ROUTE__ask_refs_of_proto(entity, code, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}
inline std::vector<tag_t> occ_refs(tag_t entity, int code) {
  HostArray<tag_t> a;
  ES_ROUTE__ask_occ_refs_l(entity, code, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}
inline std::vector<tag_t> occ_forward_refs(tag_t entity, int code) {
  HostArray<tag_t> a;
  ES_ROUTE__ask_occ_forward_refs(entity, code, a.count_out(), a.out());
  return std::vector<tag_t>(a.get(), a.get() + a.count());
}

// Writes the link pair (first code, partner).
inline void write_link(tag_t entity, const std::vector<tag_t>& tags, int code, int partner) {
  ES_ROUTE__write_link_values(entity, static_cast<int>(tags.size()), tags.empty() ? nullptr : tags.data(), code,
                              partner);
}
// Clears a literal pair and a pair of the table (index N and N + 1).
inline void clear_literal_link(tag_t entity, int code) {
  ES_ROUTE__write_link_values(entity, 0, nullptr, code, partner_of(code));
}
inline void clear_table_link(tag_t entity, int index) {
  ES_ROUTE__write_link_values(entity, 0, nullptr, table_code(index), table_code(index + 1));
}

inline bool logged_for_delete(tag_t t) { return UPDATE_is_entity_logged_to_delete(t); }

// Continuous paths of segments, destroyed on every path.
class Paths {
 public:
  Paths(int count, const tag_t* segments) { ROUTE_build_continuous_paths_from_segs(count, segments, &n_, &paths_); }
  ~Paths() {
    if (paths_ != nullptr) clean_up("ROUTE_destroy_path_array", [this] { ROUTE_destroy_path_array(n_, paths_); });
  }
  Paths(const Paths&) = delete;
  Paths& operator=(const Paths&) = delete;
  int count() const { return n_; }
  const ROUTE_path_def_s& operator[](int i) const { return paths_[i]; }

 private:
  int n_ = 0;
  ROUTE_path_def_s* paths_ = nullptr;
};

// The object of a tag as the class expected: an object of another class is the
// host's cast error 580014 at every checking level, so no field of a foreign object
// is ever read or written.
template <class T>
T* checked_object(const char* file, int line, tag_t tag, Orv::OM::ClassId cls, const char* class_name) {
  OM_check_tag_class(file, line, tag, cls);
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  T* t = o != nullptr && OM_IsSubClass(o->GetClassId(), cls) ? dynamic_cast<T*>(o) : nullptr;
  if (t == nullptr) {
    Orv::Error::Exception e(OM_ERROR_WRONG_CLASS, "tag " + std::to_string(tag) + " is not of type " + class_name);
    e.AddFileAndLine(file, line);
    throw e;
  }
  return t;
}

}  // namespace varnel::route

// Corners.
void ROUTE_convert_old_bend_corner(int version, tag_t corner);
void ROUTE_convert_miter_corner(int version, tag_t corner);
void ROUTE_convert_cope_corner(tag_t corner);
void ROUTE_convert_discontinuity_corner(int version, tag_t corner);
void ROUTE_update_bend_radius(tag_t segment, Orv::Routing::OldBendCorner* corner);
void ROUTE_clear_bend_corner_link(tag_t corner);
void ROUTE_convert_cope_corner_features(tag_t corner);

// Connections.
void ROUTE_convert_connection_ports(tag_t connection);

// Stocks and cross sections.
void ROUTE_link_stock_data_users(tag_t stock_data);
void ROUTE_condemn_cross_curve_extracts(tag_t curve);
void ROUTE_extract_stock_profiles(tag_t stock);
void ROUTE_set_stock_port_rotate_vectors(tag_t stock);
void ROUTE_link_stock_sweep(tag_t stock);
void ROUTE_link_stock_data(tag_t stock);
void ROUTE_convert_stock_prev19(tag_t stock);
void ROUTE_delete_stock_with_null_sweep(tag_t stock);
void ROUTE_sync_stock_sweep(tag_t stock);
void ROUTE_merge_stocks(tag_t stock);
void ROUTE_delete_flagged_stock(tag_t stock);
void ROUTE_fix_sweep_parms(tag_t stock);
void ROUTE_set_stock_original_length(tag_t stock);
void ROUTE_update_stock_device(tag_t stock);
void ROUTE_update_component_overstock(tag_t stock);
void ROUTE_convert_overstock_wrapped_length(int version, tag_t stock);
void ROUTE_clear_stock_update_flag(tag_t stock);
bool ROUTE_check_stock_segments(tag_t stock);
bool ROUTE_check_stock_sweeps(tag_t stock);
void ROUTE_find_stock_junction(tag_t stock1, tag_t stock2, tag_t* rcp, tag_t* segment1, tag_t* segment2);
