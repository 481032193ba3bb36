// Fixture parts of the part-merge tests: a target and a source part with the
// settings the tests vary, and small helpers to read the host's record of a merge.
#pragma once
#include <string>
#include <vector>

#include "varnel/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/testing/part_builder.h"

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

}  // namespace merge_test
