// The V9 face conversion over growing parts: cost per face of kc7170 over 10^2 to
// 10^4 old faces of mixed types (cones, spheres, extrusions, planes, faces of a type
// without converter, faces without a surface), every face with a few records to move,
// next to the floor of one plain copy of the part's records, and their ratio. The
// cost per face must stay flat as the part grows (at most 1.5 times from 10^2 to 10^4).
#include <benchmark/benchmark.h>

#include "v9_faces_support.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using zjhost::rm::Element;

tag_t faces_part(int n) {
  const tag_t part = varnel_bench::fresh_work_part("v9_faces_bench.prt");
  zjhost::set_part_version(part, 12);
  const tag_t rm = PART_ask_rm_part_of_part(part);
  const int types[6] = {17, 18, 20, 22, 30, 0};
  for (int k = 0; k < n; ++k) {
    const int type = types[k % 6];
    const tag_t face = zjhost::rm::create_entity(rm, 71, type == 0 ? 22 : type);
    zjhost::rm::add_record(face, 202388928, zjhost::rm::Record{{Element::Real(0.0)}});
    zjhost::rm::add_record(face, 855334, zjhost::rm::Record{{Element::Int(k)}});
    if (type == 0) continue;  // no surface: the face goes silently
    varnel_bench::put_face_on_surface(face, zjhost::rm::create_entity(rm, type, 0));
  }
  return part;
}

[[maybe_unused]] const bool kRegistered =
    varnel_bench::register_face_sizes<faces_part>("BM_V9Faces", {{100, 30}, {1000, 10}, {10000, 3}});

}  // namespace

BENCHMARK_MAIN();
