// Test-side builders of drafting data.
#include "zjhost/testing/drafting_builder.h"

#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace zjhost::testing::drafting {

namespace {

using zjhost::rm::Element;
using zjhost::rm::Record;

// Writes drafting data as records for tests. Lines, arcs and texts share one pattern: a sub-entity
// is created, its segments, symbols or text lines are added to it, and a record on the annotation
// then links to it. Arrows, associations and plain links go directly on the entity. Most records
// are shaped by make, which places values by field number.
int rtc(int index) { return zjhost::rm::rtc(index); }

// Placed in the same part as the entity, which must exist because its record is used without a
// check.
tag_t new_sub(tag_t entity) {
  const zjhost::rm::Entity* e = zjhost::rm::find_entity(entity);
  return zjhost::rm::create_entity(e->rm_part(), zjhost::annot::kSubEntityType, 0);
}

// A record of `size` elements: a link at element 1 (when given), ints and reals at
// the fields named, open elsewhere.
Record make(tag_t link, int size, const std::map<int, int>& ints, const std::map<int, double>& reals,
            int partner = 0) {
  // Field numbers count from 1, so field 4 is elements[3]. Every field named must lie within 1 to
  // size. Reals are written after ints and win if both name the same field.
  Record r;
  r.elements.resize(static_cast<std::size_t>(size));
  // With a partner, element 1 is a tag even when the link is null. Without either it stays open,
  // which lets callers put a number in field 1.
  if (link != NULL_TAG || partner != 0) r.elements[0] = Element::Tag(link);
  for (const auto& [field, v] : ints) r.elements[static_cast<std::size_t>(field - 1)] = Element::Int(v);
  for (const auto& [field, v] : reals) r.elements[static_cast<std::size_t>(field - 1)] = Element::Real(v);
  r.partner = partner;
  return r;
}

void add_symbols(tag_t sub, const std::vector<Symbol>& symbols) {
  for (const Symbol& s : symbols) {
    // Fields 1 to 4 are the link and three ints. The two reals go to 5 and 9, with zeros between
    // them.
    zjhost::rm::add_record(sub, rtc(1128),
                           make(s.link, 9, {{2, s.ints[0]}, {3, s.ints[1]}, {4, s.ints[2]}},
                                {{5, s.doubles[0]}, {6, 0.0}, {7, 0.0}, {8, 0.0}, {9, s.doubles[1]}}));
  }
}

}  // namespace

tag_t add_line(tag_t entity, int word2, int word3, const std::vector<std::array<double, 4>>& segments,
               const std::vector<Symbol>& symbols) {
  tag_t sub = new_sub(entity);
  for (const auto& s : segments)
    zjhost::rm::add_record(sub, rtc(100), make(NULL_TAG, 4, {}, {{1, s[0]}, {2, s[1]}, {3, s[2]}, {4, s[3]}}));
  add_symbols(sub, symbols);
  // The sub-entity is filled before this record makes it reachable from the annotation.
  zjhost::rm::add_record(entity, rtc(44), make(sub, 3, {{2, word2}, {3, word3}}, {}));
  return sub;
}

tag_t add_arc(tag_t entity, int word2, int word3, std::array<double, 2> centre, double radius,
              const std::vector<std::array<double, 2>>& segments, const std::vector<Symbol>& symbols) {
  tag_t sub = new_sub(entity);
  for (const auto& s : segments) zjhost::rm::add_record(sub, rtc(102), make(NULL_TAG, 2, {}, {{1, s[0]}, {2, s[1]}}));
  add_symbols(sub, symbols);
  std::map<int, double> reals;
  // Fields 4 to 12 must all be reals, so they are zeroed before the centre goes to 4 and 5 and the
  // radius to 12; 6 to 11 stay 0.0.
  for (int f = 4; f <= 12; ++f) reals[f] = 0.0;
  reals[4] = centre[0];
  reals[5] = centre[1];
  reals[12] = radius;
  zjhost::rm::add_record(entity, rtc(34), make(sub, 12, {{2, word2}, {3, word3}}, reals));
  return sub;
}

tag_t add_text(tag_t entity, const TextSpec& text) {
  tag_t sub = new_sub(entity);
  for (const std::string& line : text.lines) {
    Record r;
    // The text is element 1 and the line's word is element 7; elements 2 to 6 stay open.
    r.elements.resize(7);
    r.elements[0] = Element::Chars(line);
    r.elements[6] = Element::Int(text.line_word);
    zjhost::rm::add_record(sub, rtc(104), std::move(r));
  }
  std::map<int, int> ints;
  // The five ints fill fields 2 to 6, so ints[0] lands in field 2 and ints[4] in field 6.
  for (int f = 2; f <= 6; ++f) ints[f] = text.ints[static_cast<std::size_t>(f - 2)];
  std::map<int, double> reals;
  for (int f = 7; f <= 43; ++f) reals[f] = 0.0;
  // Overrides single zeros by field number, so a test names only the fields it cares about. Keys
  // must not exceed 43.
  for (const auto& [f, v] : text.reals) reals[f] = v;
  zjhost::rm::add_record(entity, rtc(1202), make(sub, 43, ints, reals));
  return sub;
}

// Each line becomes an entity of its own, and the sub-entity links to it, where add_text stores
// the characters in the record. The record on the annotation has the same 43 fields as there, with
// zeros throughout.
tag_t add_pmtext_block(tag_t entity, const std::vector<std::string>& lines) {
  tag_t sub = new_sub(entity);
  for (const std::string& line : lines)
    zjhost::rm::add_record(sub, rtc(1774), make(zjhost::annot::create_pmtext(line), 1, {}, {}));
  std::map<int, double> reals;
  for (int f = 7; f <= 43; ++f) reals[f] = 0.0;
  zjhost::rm::add_record(entity, rtc(1202), make(sub, 43, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, reals));
  return sub;
}

void add_arrow(tag_t entity, std::array<int, 3> ints, std::array<double, 6> doubles) {
  std::map<int, double> reals;
  // Zeroes fields 4 to 24 and then spreads the six values over 4, 5, 12, 16, 20 and 24.
  for (int f = 4; f <= 24; ++f) reals[f] = 0.0;
  reals[4] = doubles[0];
  reals[5] = doubles[1];
  reals[12] = doubles[2];
  reals[16] = doubles[3];
  reals[20] = doubles[4];
  reals[24] = doubles[5];
  zjhost::rm::add_record(entity, rtc(1116), make(NULL_TAG, 24, {{1, ints[0]}, {2, ints[1]}, {3, ints[2]}}, reals));
}

// The partner is the next index, so 1726 pairs with 1727. With 1726 the fields are those the
// SX_ASSOC_ calls read: object, type, modifier.
void add_assoc(tag_t entity, int index, tag_t object, int type, int modifier) {
  zjhost::rm::add_record(entity, rtc(index), make(object, 3, {{2, type}, {3, modifier}}, {}, rtc(index + 1)));
}

void add_link(tag_t entity, int index, tag_t object) {
  zjhost::rm::add_record(entity, rtc(index), make(object, 1, {}, {}, rtc(index + 1)));
}

tag_t add_draft_point(tag_t part_or_rm_part, const std::vector<int>& ints, const std::vector<double>& doubles,
                      const std::vector<tag_t>& links) {
  tag_t point = zjhost::rm::create_entity(zjhost::rm_part_of(part_or_rm_part), 25, 0);
  // The entity is created by type number first and then given its class, before any records are
  // added.
  RM_change_entity_class(point, Orv::Annot::DraftPointClassId, -1, nullptr);
  // One record per value, so the order of the lists is the order of the records.
  for (int v : ints) zjhost::rm::add_record(point, rtc(4), make(NULL_TAG, 1, {{1, v}}, {}));
  for (double v : doubles) zjhost::rm::add_record(point, rtc(2), make(NULL_TAG, 1, {}, {{1, v}}));
  for (tag_t l : links) add_link(point, 38, l);
  return point;
}

tag_t add_occurrence(tag_t prototype, tag_t part_or_rm_part, const zjhost::occ::Transform& transform) {
  return zjhost::occ::create_occurrence(prototype, part_or_rm_part, transform);
}

}  // namespace zjhost::testing::drafting
