// Fixture parts of the part-merge tests: a target and a source part with the
// settings the tests vary, and small helpers to read the host's record of a merge.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "varnel/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"
#include "zjhost/views.h"

namespace merge_test {

inline const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
inline const double kZero[3] = {0, 0, 0};

inline PART_import_modes_s default_modes() {
  PART_import_modes_s m{};
  m.layer_mode = 1;
  m.group_mode = 0;
  m.parts_list_mode = 2;
  m.import_views = 1;
  m.layer = 1;
  return m;
}

struct Parts {
  tag_t target = NULL_TAG;
  tag_t source = NULL_TAG;
};

// A target (the work part) and a source of the units given; the source holds a
// line, and a component when asked.
inline Parts make_parts(int target_units = 0, int source_units = 0, bool source_component = false) {
  Parts p;
  zjhost::testing::PartBuilder t;
  t.workPart().units(target_units).fileName("target.prt");
  t.entity(RM_TYPE_LINE);
  p.target = t.build();
  zjhost::testing::PartBuilder s;
  s.units(source_units).fileName("source.prt");
  s.entity(RM_TYPE_LINE);
  p.source = s.build();
  if (source_component) zjhost::occ::add_instance(PART_ask_occ_part_of_part(p.source));
  return p;
}

inline int merge(const Parts& p, const PART_import_modes_s& modes, double scale = 1.0, unsigned* group = nullptr,
                 const double* matrix = kIdentity, const double* origin = kZero, bool messages = true,
                 bool warn = true) {
  unsigned g = 0;
  return PART_merge_part(p.target, p.source, "/data/source.prt", &modes, group != nullptr ? group : &g, matrix,
                         origin, scale, EXP_DECLASH_DEFAULT, messages, warn);
}

// The arguments of every journaled call of the name, one string per call.
inline std::vector<std::string> calls(const char* name) {
  std::vector<std::string> out;
  for (const auto& c : zjhost::journal().calls_of(name)) out.push_back(c.line());
  return out;
}

// Position of the first journaled call of the name (npos when none).
inline std::size_t position_of(const std::string& line) {
  auto lines = zjhost::journal().lines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return std::string::npos;
}


// A target and a source with something of every kind: views (one equal to a target
// view, one drafting member view), a sketch, an ordinate set, a camera, a layout, a
// duplicate matrix, a light, a solid, parts lists, types 180 and 181, a pattern entry,
// a line on layer 3 dependent on the imported view, and a component.
struct RichFixture {
  std::unique_ptr<zjhost::testing::PartBuilder> t = std::make_unique<zjhost::testing::PartBuilder>();
  std::unique_ptr<zjhost::testing::PartBuilder> s = std::make_unique<zjhost::testing::PartBuilder>();
  tag_t target = NULL_TAG;
  tag_t source = NULL_TAG;
};
inline RichFixture rich_fixture() {
  using zjhost::testing::PartBuilder;
  using zjhost::testing::rtc;
  RichFixture f;
  PartBuilder& t = *f.t;
  PartBuilder& s = *f.s;
  t.workPart().fileName("target.prt");
  t.entity(RM_TYPE_VIEW, 1).as("top").name("TOP").entity(RM_TYPE_SKETCH).name("SK").entity(182).name("SUN");
  t.entity(RM_TYPE_DIMENSION, 18).name("ORD").entity(61).name("L1").entity(RM_TYPE_MATRIX).as("matrix");
  t.entity(165, 11).as("plist");
  f.target = t.build();
  s.fileName("source.prt");
  s.entity(RM_TYPE_VIEW, 1).as("top").name("TOP").entity(RM_TYPE_VIEW, 1).as("member").name("DETAIL");
  s.entity(RM_TYPE_SKETCH).as("sketch").name("SK").entity(RM_TYPE_DIMENSION, 18).as("ord").name("ORD");
  s.entity(59).as("camera").name("CAM 1").entity(61).as("layout").name("L1").entity(RM_TYPE_MATRIX).as("dup");
  s.entity(182).as("light").name("SUN").entity(RM_TYPE_SOLID, 0).as("body").entity(165, 11).as("plist");
  s.entity(180).as("t180").entity(181).as("t181").entity(10, 1).as("pattern").link(rtc(88), 0, "top");
  s.entity(RM_TYPE_LINE).as("line");
  f.source = s.build();
  zjhost::occ::add_instance(PART_ask_occ_part_of_part(f.source));
  zjhost::views::view_data(t.tag("top")).type = 1;
  zjhost::views::view_data(s.tag("top")).type = 1;
  zjhost::views::view_data(s.tag("member")).type = 2;
  zjhost::views::set_drafting_member(s.tag("member"), true);
  zjhost::views::layout_data(s.tag("layout")).views = {s.tag("top")};
  zjhost::views::set_duplicate_matrix(s.tag("dup"), t.tag("matrix"));
  zjhost::views::set_matrix_of(s.tag("line"), s.tag("dup"));
  zjhost::views::set_dependent_view(s.tag("line"), s.tag("top"));
  ES_set_layer(s.tag("line"), 3);
  zjhost::GlobalBlock* patern = zjhost::block("patern");
  patern->set_int(zjhost::kPaternCountOffset, 1);
  patern->set_tag(zjhost::kPaternFirstEntryOffset, s.tag("pattern"));

  return f;
}

}  // namespace merge_test
