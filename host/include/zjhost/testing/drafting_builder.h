// Test-side builders of drafting data: the objects of a drafting entity (lines,
// arcs, texts, arrows) with their sub-entities and symbols, associativities, draft
// points and occurrences. They add records to an entity a PartBuilder made:
//
//   PartBuilder b;
//   b.workPart().version(20);
//   b.entity(25, 2).as("label");
//   drafting::TextSpec t;
//   t.lines = {"AB", "CD"};
//   drafting::add_text(b.last(), t);
//   drafting::add_assoc(b.last(), 1330, b.tag("point"), 1, 0);
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "zjhost/occurrences.h"
#include "zjhost/types.h"

namespace zjhost::testing::drafting {

// A symbol record 1128 of a line's or arc's sub-entity: link, ints 2-4, doubles 5 and 9.
struct Symbol {
  tag_t link = NULL_TAG;
  std::array<int, 3> ints{};
  std::array<double, 2> doubles{};
};

// A line (record 44) and its sub-entity: segment records 100 and symbols.
// Returns the sub-entity.
tag_t add_line(tag_t entity, int word2, int word3, const std::vector<std::array<double, 4>>& segments,
               const std::vector<Symbol>& symbols = {});
// An arc (record 34: ints 2, 3, centre doubles 4-5, radius double 12) and its
// sub-entity: segment records 102 (start and end angle) and symbols.
tag_t add_arc(tag_t entity, int word2, int word3, std::array<double, 2> centre, double radius,
              const std::vector<std::array<double, 2>>& segments, const std::vector<Symbol>& symbols = {});

// A text (record 1202) and its sub-entity with one record 104 per line.
struct TextSpec {
  std::array<int, 5> ints{};          // fields 2-6: draft type, font, attribute, justification, word 6
  std::map<int, double> reals;        // fields 7 .. 43 by field number
  std::vector<std::string> lines;
  int line_word = 0;                  // int 7 of every record 104
};
tag_t add_text(tag_t entity, const TextSpec& text);
// A text block whose lines are PMTEXT objects (records 1774 of its sub-entity).
tag_t add_pmtext_block(tag_t entity, const std::vector<std::string>& lines);

// An arrow (record 1116): ints 1-3, doubles 4-5, 12, 16, 20, 24.
void add_arrow(tag_t entity, std::array<int, 3> ints, std::array<double, 6> doubles);

// An associativity: a link record of code index `index` to the object (with its
// back-reference under index + 1), type in int 2 and modifier in int 3.
void add_assoc(tag_t entity, int index, tag_t object, int type, int modifier);
// A plain link record of code index `index` (back-reference under index + 1).
void add_link(tag_t entity, int index, tag_t object);

// A draft point (class Orv::Annot::DraftPoint, type 25 subtype 0) in the part with
// records 4 (ints), 2 (doubles) and its links (records 38).
tag_t add_draft_point(tag_t part_or_rm_part, const std::vector<int>& ints, const std::vector<double>& doubles,
                      const std::vector<tag_t>& links);

// An occurrence of a drafting entity with a transform.
tag_t add_occurrence(tag_t prototype, tag_t part_or_rm_part, const zjhost::occ::Transform& transform);

}  // namespace zjhost::testing::drafting
