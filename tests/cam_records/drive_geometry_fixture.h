// Solid faces whose parameter space is swapped or reversed against their old face, and
// CAM geometry items on them, for the drive-geometry and re-orientation tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "cam_records/cam_accessors.h"
#include "cam_records/mgeom_item.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

namespace drive_fixture {

namespace mg = varnel::cam::mgeom;
constexpr double kTwoPi = 6.283185307179586;

inline zjhost::GlobalBlock& image() { return *zjhost::block("mgeom"); }

// A solid face (type 70, subtype 2) made from an old face. With a reference, the map
// goes through the old face and gives the orientation asked for; without, it maps
// fractions of the kernel box `box` linearly (the identity orientation on a plane).
inline tag_t make_face(zjhost::testing::PartBuilder& pb, const std::string& label, int swap, int u_rev, int v_rev,
                       bool with_reference = true, const double box[4] = nullptr) {
  zjhost::block("pxsfac")->set_real(0, 1.0);
  pb.entity(18).as(label + "_s").entity(71, 22).as(label + "_f").link(73665, 536944577, label + "_s");
  pb.entity(70, 2).as(label);
  pb.build();
  const tag_t face = pb.tag(label), old_face = pb.tag(label + "_f");
  zjhost::kernel::SurfaceShape k;
  if (swap != 0) {
    // A cylinder about Z: kernel u runs along the axis, v round it.
    k.class_token = KI_CLASS_CONE;
    k.radius = 1.0;
    k.range[2] = 0.0;
    k.range[3] = kTwoPi;
    k.bounds[2] = k.bounds[3] = KI_BOUND_PERIODIC;
  }
  const double unit[4] = {0.0, 1.0, 0.0, 1.0};
  const int surface = zjhost::kernel::add_surface(k);
  zjhost::kernel::set_kernel_tag(face, zjhost::kernel::add_face(0, surface, box != nullptr ? box : unit));
  if (with_reference) {
    zjhost::ev::OldFaceShape o;
    o.shape = k;
    o.swap = swap;
    o.su = u_rev != 0 ? -1.0 : 1.0;
    o.ou = u_rev != 0 ? 1.0 : 0.0;
    o.sv = v_rev != 0 ? -1.0 : 1.0;
    o.ov = v_rev != 0 ? 1.0 : 0.0;
    zjhost::ev::set_old_face(old_face, o);
    zjhost::geo::set_old_entity(old_face, zjhost::geo::OldEntity{});
    zjhost::geo::set_old_entity(pb.tag(label + "_s"), zjhost::geo::OldEntity{});
    zjhost::rm::add_record(face, varnel::cam::kRefTagRealCode,
                           zjhost::rm::Record{{zjhost::rm::Element::Tag(old_face), zjhost::rm::Element::Real(0.0)}});
  }
  return face;
}

struct Item {
  Item(tag_t e, std::vector<int> i = {}, std::vector<double> r = {})
      : entity(e), ints(std::move(i)), reals(std::move(r)) {}
  tag_t entity;
  std::vector<int> ints;      // from byte 440
  std::vector<double> reals;  // from byte 248
};

// Appends an item of the class to the geometry entity.
inline void add_item(tag_t geometry, int item_class, const Item& item) {
  zjhost::GlobalBlock& m = image();
  m.clear();
  m.set_tag(mg::kGeometry, geometry);
  m.set_tag(mg::kEntity, item.entity);
  for (std::size_t k = 0; k < item.ints.size(); ++k) m.set_int(mg::kInts + 4 * k, item.ints[k]);
  for (std::size_t k = 0; k < item.reals.size(); ++k) m.set_real(mg::kReals + 8 * k, item.reals[k]);
  int error = 0;
  gmib01(&item_class, &error);
}

// Item `i` of the class read back into the image; false when absent.
inline bool read_item(tag_t geometry, int item_class, int i) {
  image().set_tag(mg::kGeometry, geometry);
  int error = 0;
  gmib31(&item_class, &i, &error);
  return error == 0;
}

inline int item_count(tag_t geometry, int item_class) {
  const int code = RM__record_type_codes[item_class == 8 ? 1298 : 1278];
  return rm503(&geometry, &code, nullptr);
}

}  // namespace drive_fixture
