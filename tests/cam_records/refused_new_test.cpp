// Storage the system refuses (a std::bad_alloc of a list or an object, the library's own
// or the stand-in's) while an on-part boundary is sampled: the step ends with the
// storage error and never goes on as if the sampling had merely failed.
//
// This program's operator new is replaced here: it counts and refuses only while a test
// arms it, and otherwise takes its storage from malloc (the sanitizer's, which goes on
// seeing a use after free or an overflow).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "cam_records/k106.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_objects_boundary.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/testing/reset.h"

namespace {

// The allocation to refuse (0: none) and the number made since arming.
long g_refuse_nth = 0;
long g_made = 0;
bool g_refused = false;

void* allocate(std::size_t size) {
  if (g_refuse_nth != 0 && ++g_made == g_refuse_nth) {
    g_refused = true;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zjhost::testing::PartBuilder;
using zjhost::testing::rtc;

// An operation linked to an old on-part boundary (type 3) of one ring with one member.
tag_t on_part_boundary(PartBuilder& b) {
  b.workPart();
  b.entity(100, 110).as("op").name("POCKET");
  b.entity(RM_TYPE_CAM_GEOMETRY, 1).as("old");
  b.entity(RM_TYPE_SOLID, 2).as("face");
  b.entity(3).as("c1");
  b.build();
  tag_t op = b.tag("op"), old = b.tag("old"), face = b.tag("face"), member = b.tag("c1");
  {
    int code = rtc(592), partner = 0, one = 1, record = 0, item = 2, kind = 1;
    rm241(&op, &code, &partner, &one, &old, &record);
    rm432(&op, &code, &record, &item, &one, &kind);
  }
  {
    int code = rtc(1550), partner = 0, one = 1, record = 0;
    rm241(&old, &code, &partner, &one, &face, &record);
    int ints[12] = {1}, twelve = 12, item2 = 2, item14 = 14;  // closed
    double reals[12] = {};
    rm432(&old, &code, &record, &item2, &twelve, ints);
    rm433(&old, &code, &record, &item14, &twelve, reals);
    int i5[5] = {3, 3, 0, 0, 0}, five = 5,  // boundary type 3: on the part
        item62 = 62, sixteen = 16, item67 = 67;
    double r16[16] = {};
    r16[71 - 67] = 0.1;
    r16[74 - 67] = 1.0;
    r16[78 - 67] = 1.0;
    rm432(&old, &code, &record, &item62, &five, i5);
    rm433(&old, &code, &record, &item67, &sixteen, r16);
  }
  {
    int kind = 0;
    tag_t ring = NULL_TAG;
    et1800(&kind, &ring);
    et0121(&old, &ring);
    int code = rtc(1262), record = 0, one = 1, partner = rtc(1263), twelve = 12, item2 = 2, item50 = 50;
    rm241(&ring, &code, &partner, &one, &member, &record);
    double reals[12] = {};
    int ints[12] = {0, 1};
    rm433(&ring, &code, &record, &item2, &twelve, reals);
    rm432(&ring, &code, &record, &item50, &twelve, ints);
    int two = 2, item62 = 62, v[2] = {5, 0};
    rm432(&ring, &code, &record, &item62, &two, v);
    double place[15] = {0.25, 0.75};
    int fifteen = 15, item64 = 64;
    rm433(&ring, &code, &record, &item64, &fifteen, place);
  }
  zjhost::cam::entity_block(op, "pockep")->set_int(248, 5);
  zjhost::cam::script_sample(true, 1, -1);
  return op;
}

TEST(BoundarySamplingRefusedNew, EveryRefusalEndsTheStepWithTheStorageError) {
  {
    PartBuilder b;
    K106_cam_convert_boundary(on_part_boundary(b), 110);
    ASSERT_EQ(zjhost::cam::last_sampled_items(), 1);  // the clean run samples the ring
  }
  int refusals = 0;
  for (long nth = 1; nth < 100000; ++nth) {
    SCOPED_TRACE(nth);
    zjhost::testing::reset();
    PartBuilder b;
    const tag_t op = on_part_boundary(b);
    const std::size_t logged = zjhost::system_log().size();
    g_made = 0;
    g_refused = false;
    g_refuse_nth = nth;
    int code = 0;
    try {
      K106_cam_convert_boundary(op, 110);
    } catch (const std::bad_alloc&) {
      code = SM_ERROR_NO_MEMORY;
    } catch (const Orv::Error::Exception& e) {
      code = e.askCode();
    } catch (...) {
      code = -1;
    }
    g_refuse_nth = 0;
    if (!g_refused) break;
    ++refusals;
    EXPECT_EQ(code, SM_ERROR_NO_MEMORY);
    EXPECT_EQ(zjhost::system_log().find("Boundary sampling failed", logged), std::string::npos);
  }
  EXPECT_GT(refusals, 0);
  std::printf("[ refused  ] %d allocations of the step refused in turn\n", refusals);
}

}  // namespace
