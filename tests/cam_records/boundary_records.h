// Old boundary records of CAM geometry entities as the boundary tests build them, and
// the geometry items the boundary pass writes, read back.
#pragma once
#include <vector>

#include "zjhost/rm.h"
#include "zjhost/testing/part_builder.h"

namespace boundary_records {

constexpr int kMillMember = 343625443;
constexpr int kLatheMember = 342249155;
constexpr int kHeader = 4536514;
constexpr int kUserBoundary = 338382595;
constexpr int kConverted = 402742913;

inline int count_of(tag_t e, int code) { return rm503(&e, &code, nullptr); }
inline int item_code() { return zjhost::testing::rtc(1278); }
inline int items(tag_t g) { return count_of(g, item_code()); }
inline std::vector<int> item_ints(tag_t g, int record) {
  int code = item_code(), fifty = 50, twelve = 12;
  std::vector<int> v(12);
  rm422(&g, &code, &record, &fifty, &twelve, v.data());
  return v;
}
inline tag_t item_entity(tag_t g, int record) {
  int code = item_code();
  tag_t t = NULL_TAG;
  rm424(&g, &code, &record, &t);
  return t;
}
// The item kind (int 440 of the image) of every item.
inline std::vector<int> item_kinds(tag_t g) {
  std::vector<int> kinds;
  for (int r = 1; r <= items(g); ++r) kinds.push_back(item_ints(g, r)[0]);
  return kinds;
}

// An old member record (milling or lathe layout) of the curve: item kind 9, the boundary
// number, flags word 8 and the boundary reals (a, b, 2, 3, ...).
inline void old_member(tag_t g, bool mill, tag_t curve, int number, double a = 0.0, double b = 1.0) {
  int code = mill ? kMillMember : kLatheMember, partner = 0, one = 1, record = 0;
  rm241(&g, &code, &partner, &one, &curve, &record);
  int ints[2] = {9, number}, two = 2, item = mill ? 50 : 34, fifteen = 15, real_item = mill ? 64 : 43;
  int flag_item = mill ? 62 : 42, flags = 8;
  rm432(&g, &code, &record, &item, &two, ints);
  rm432(&g, &code, &record, &flag_item, &one, &flags);
  double boundary[15] = {a, b};
  for (int k = 2; k < 15; ++k) boundary[k] = k;
  rm433(&g, &code, &record, &real_item, &fifteen, boundary);
}
// An old boundary header: five ints (value, plane type 3, ...) and 16 reals.
inline void old_header(tag_t g, int value) {
  int code = kHeader, record = 0, one = 1, five = 5, six = 6, sixteen = 16;
  rm206(&g, &code, &record);
  const int ints[5] = {value, 3, 0, 0, 0};
  double reals[16] = {};
  reals[5] = 1.0;
  rm432(&g, &code, &record, &one, &five, ints);
  rm433(&g, &code, &record, &six, &sixteen, reals);
}
// An old user-boundary record of the curve with its boundary number.
inline void user_item(tag_t g, tag_t curve, int number) {
  int code = kUserBoundary, partner = 0, one = 1, record = 0, two = 2, item42 = 42, item2 = 2, ten = 10;
  rm241(&g, &code, &partner, &one, &curve, &record);
  const int ints[2] = {1, number};
  const double reals[10] = {1.0 * number, 2, 3, 4};
  rm432(&g, &code, &record, &item42, &two, ints);
  rm433(&g, &code, &record, &item2, &ten, reals);
}

}  // namespace boundary_records
