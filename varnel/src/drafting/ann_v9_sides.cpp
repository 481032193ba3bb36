// V9 arrow and line sides: to which side of the annotation (its first or second
// associated object) each line object and arrow of a V9 drafting aid or dimension
// belongs, written into the second byte of the object's type word.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "drafting/ann_convert.h"
#include "drafting/ann_data_access.h"
#include "drafting/ann_v9.h"
#include "drafting/record_access.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using varnel::drafting::code;
using varnel::drafting::count_of;

// Works out a side number for each arrow and for line objects of kinds 3, 4 and 5, and stores it
// with with_side, which leaves the other bytes of the word alone. describe gathers what the rules
// depend on: dimension or not, subtype, and the placement from the V10 dimension parameters, so
// that record has to exist before the sides are set. Lines take their side from the placement, the
// nearer association or the arrow origins; arrows take theirs from the placement and the
// associated objects. A line object that spans both sides is replaced by two.
constexpr int kLineObjects = 0x4c0302c3;
constexpr int kSegments = 0xc100640;
constexpr int kLineEnds = 0x400c4683;
constexpr int kNewDimensionParms = 5788962;
enum : int { kArrows = 1116 };
constexpr int kPlacement = 27;  // int of the dimension parameters

using Point = std::array<double, 3>;

int literal_count(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

// Replaces bits 8 to 15 only: with_side(0x0104, 2) gives 0x0204. The unsigned casts keep the
// masking free of sign trouble, and a side above 255 loses its upper bits.
int with_side(int word, int side) {
  return static_cast<int>((static_cast<unsigned>(word) & ~0xff00u) | ((static_cast<unsigned>(side) & 0xffu) << 8));
}

// What the side rules read of the entity.
struct Entity {
  tag_t tag = NULL_TAG;
  bool dimension = false;
  int subtype = 0;
  int placement = 0;  // W
};

Entity describe(tag_t tag) {
  Entity e;
  e.tag = tag;
  e.dimension = RM_ask_entity_type(tag) == RM_TYPE_DIMENSION;
  e.subtype = RM_ask_entity_subtype(tag);
  if (e.dimension) {
    int ints[32] = {};
    double reals[14] = {};
    ann_read_v10_dimension_parms(&tag, ints, reals);
    e.placement = ints[kPlacement - 1];
    // Subtype 5 counts its placements the other way round: 2 becomes 3, 3 becomes 2 and 4 becomes
    // 1, while 1 stays. A missing parameter record gives 0, here turned into 5; the side rules
    // treat 0 and 5 alike.
    if (e.subtype == 5 && e.placement != 1) e.placement = 5 - e.placement;
  }
  return e;
}

// The segments (x1, y1, x2, y2) of a line sub-entity.
std::array<double, 4> segment(tag_t sub, int s) {
  std::array<double, 4> v{};
  // A null sub-entity or a segment past the last one gives four zeros, so first_point then returns
  // the origin.
  if (sub == NULL_TAG || s > literal_count(sub, kSegments)) return v;
  int c = kSegments;
  int item = 1;
  int four = 4;
  rm423(&sub, &c, &s, &item, &four, v.data());
  return v;
}
Point first_point(tag_t sub) {
  const std::array<double, 4> s = segment(sub, 1);
  return {s[0], s[1], 0.0};
}

// Arrow origins: A of the first arrow whose second int is 1, B of the first other
// one; the second int of the last arrow read (none read: 1).
struct ArrowOrigins {
  std::optional<Point> a, b;
  int last_side = 1;
};
ArrowOrigins arrow_origins(tag_t entity) {
  ArrowOrigins o;
  int kind = 4;
  int n = 0;
  es2682(&entity, &kind, &n);
  // Stops as soon as both origins are known, so last_side may come from an arrow before the last.
  // With second ints 2, 1, 1 the loop ends after arrow 2 and last_side is 1.
  for (int i = 1; i <= n && !(o.a && o.b); ++i) {
    int ints[2] = {};
    double reals[2] = {};
    ANN_ARROW_ask_arrow_data(entity, i, ints, reals);
    o.last_side = ints[1];
    const Point p{reals[0], reals[1], 0.0};
    if (ints[1] == 1 && !o.a)
      o.a = p;
    else if (ints[1] != 1 && !o.b)
      o.b = p;
  }
  return o;
}

// Replaces a two-segment line object by two one-segment ones.
void split_line(const Entity& e, int index, tag_t sub, int kind, int attribute) {
  // Both segments are read before anything is created or removed, as the old line object goes at
  // the end.
  const std::array<double, 4> segments[2] = {segment(sub, 1), segment(sub, 2)};
  const ArrowOrigins o = arrow_origins(e.tag);
  tag_t made[2] = {NULL_TAG, NULL_TAG};
  for (int j = 0; j < 2; ++j) {
    ANN_SUBENT_line_create(e.tag, kind, 1, 1, &made[j]);
    ANN_LINE_append_segment(made[j], segments[j].data());
  }
  // Without an origin for each side there is nothing to compare, and both new lines take the side
  // of the last arrow read.
  int sides[2] = {o.last_side, o.last_side};
  if (o.a && o.b) {
    const Point s1{(segments[0][0] + segments[0][2]) / 2, (segments[0][1] + segments[0][3]) / 2, 0.0};
    const Point s2{(segments[1][0] + segments[1][2]) / 2, (segments[1][1] + segments[1][3]) / 2, 0.0};
    // h318 gets both arrow origins and the midpoints of both segments. The first new line is
    // always side 1 here; the second is side 2 only when the result is 1.
    const bool first = h318(o.a->data(), o.b->data(), s1.data(), s2.data()) == 1;
    sides[0] = 1;
    sides[1] = first ? 2 : 1;
  }
  for (int j = 0; j < 2; ++j) ANN_LINE_add_line_block(e.tag, kind, attribute, sides[j], made[j]);
  if (e.dimension && e.subtype >= 1 && e.subtype <= 5 && sub != NULL_TAG) {
    int c = kLineEnds;
    // The line end records are copied, not moved, so the count stays the same while r runs. Each
    // goes to the new line that holds its segment.
    for (int r = 1; r <= literal_count(sub, c); ++r) {
      tag_t link = NULL_TAG;
      rm424(&sub, &c, &r, &link);
      std::array<int, 3> ints{};
      std::array<double, 2> reals{};
      int item = 2;
      int three = 3;
      rm422(&sub, &c, &r, &item, &three, ints.data());
      item = 5;
      int two = 2;
      rm423(&sub, &c, &r, &item, &two, reals.data());
      tag_t to = made[ints[0] == 1 ? 0 : 1];
      // The first int is the segment number, and each new line has just one segment: an end on
      // segment 2 goes to made[1] and is stored there as segment 1.
      ints[0] = 1;
      int partner = 0;
      int added = 0;
      rm208(&to, &c, &partner, &link, &added);
      item = 2;
      rm432(&to, &c, &added, &item, &three, ints.data());
      item = 5;
      rm433(&to, &c, &added, &item, &two, reals.data());
    }
  }
  tag_t entity = e.tag;
  int c = kLineObjects;
  // Removal comes last. It lets the next line object move to this index, which
  // ann_set_v9_line_sides counts on.
  rm310(&entity, &c, &index);
}

}  // namespace

// Both arrays are cleared first, so a null entity or one without the record yields all zeros. Ints
// are items 1 to 32 and reals items 33 to 46 of record 1, which means ints[26] is item 27.
void ann_read_v10_dimension_parms(const tag_t* entity, int ints[32], double reals[14]) {
  std::fill(ints, ints + 32, 0);
  std::fill(reals, reals + 14, 0.0);
  tag_t e = *entity;
  int c = kNewDimensionParms;
  if (e == NULL_TAG || literal_count(e, c) == 0) return;
  int record = 1;
  int item = 1;
  int count = 32;
  rm422(&e, &c, &record, &item, &count, ints);
  item = 33;
  count = 14;
  rm423(&e, &c, &record, &item, &count, reals);
}

void ann_set_v9_line_sides(const tag_t* entity) {
  const Entity e = describe(*entity);
  tag_t tag = e.tag;
  tag_t f1 = NULL_TAG;
  tag_t f2 = NULL_TAG;
  ES_faent_read(tag, 1, &f1);
  ES_faent_read(tag, 2, &f2);
  int kind_lines = 1;
  int n = 0;
  es2682(&tag, &kind_lines, &n);
  int c = kLineObjects;
  // Side given to the line object before this one; it starts at 0 and is left as it was by objects
  // that get no side and by splits.
  int previous = 0;
  // Each line object present at the start once: a split removes the object in place,
  // so the next original one moves to the same index; the lines a split adds come last.
  int index = 1;
  for (int k = 1; k <= n; ++k) {
    tag_t sub = NULL_TAG;
    rm424(&tag, &c, &index, &sub);
    sub = varnel::drafting::entity_or_null(sub);
    std::array<int, 2> items{};
    int item = 2;
    int two = 2;
    rm422(&tag, &c, &index, &item, &two, items.data());
    const int kind = items[0] & 0xff;
    std::optional<int> side;
    if (kind == 3) {
      side = 1;
      if (e.dimension) {
        const Point p = first_point(sub);
        tag_t nearer = NULL_TAG;
        ann_pick_nearer_assoc(&tag, p.data(), &nearer);
        // Tags compared as they stand: with no association and no first FAENT tag
        // both are null, and the line takes the first object's side.
        if (nearer == f1)
          side = e.subtype == 5 ? 2 : 1;
        else if (nearer == f2)
          side = e.subtype == 5 ? 1 : 2;
      }
    } else if (kind == 4) {
      if (!e.dimension || e.subtype == 15) {
        side = 1;
      } else {
        const int w = e.placement;
        const int segments = sub == NULL_TAG ? 0 : literal_count(sub, kSegments);
        if (segments == 1) {
          // Placements 1 and 2 give side 1 and 3 gives side 2; any other placement repeats the
          // side of the line before.
          side = w == 1 || w == 2 ? 1 : w == 3 ? 2 : previous;
        } else if (segments == 2 && w == 1) {
          // With placement 1 the two segments may belong to different sides, which one word cannot
          // express. The split writes the sides itself, so the step below is skipped and index
          // stays put.
          split_line(e, index, sub, kind, items[1]);
          continue;  // the next original line object now stands at this index
        } else if (segments == 2) {
          side = w == 2 ? 1 : 2;
        } else {
          side = w == 3 ? 2 : 1;
        }
      }
    } else if (kind == 5) {
      const int s = e.subtype;
      if (!e.dimension || s == 6 || s == 7 || s == 8 || s == 15) {
        side = 1;
      } else if (e.placement != 1 && e.placement != 2) {
        side = 2;
      } else {
        // Only placements 1 and 2 get here. The side then depends on where the line starts
        // relative to the line from origin A to origin B, as h203 reports it.
        const ArrowOrigins o = arrow_origins(tag);
        if (o.a && o.b) {
          const Point p = first_point(sub);
          const bool right = h203(o.a->data(), o.b->data(), p.data()) == 2;
          side = right ? (s == 5 ? 1 : 2) : (s == 5 ? 2 : 1);
        } else {
          side = o.last_side;
        }
      }
    }
    if (side) {
      previous = *side;
      // item still holds 2 from the read above, so the word goes back to the item it came from.
      int word = with_side(items[0], *side);
      int one = 1;
      rm432(&tag, &c, &index, &item, &one, &word);
    }
    ++index;
  }
}

// Starts with side 1 for every arrow, which is the final answer for drafting aids and for subtype
// 15. The word of each arrow is written at the end in all cases, also when its side is 1.
void ann_set_v9_arrow_sides(const tag_t* entity) {
  tag_t tag = *entity;
  int kind_arrows = 4;
  int b = 0;
  es2682(&tag, &kind_arrows, &b);
  if (b == 0) return;
  const Entity e = describe(tag);
  std::vector<int> sides(static_cast<std::size_t>(b), 1);
  if (e.dimension && e.subtype != 15) {
    int f = 0;
    ANN_count_faent_records(&tag, &f);
    const int s = e.subtype;
    const int w = e.placement;
    // True only if there is at least one FAENT record and none of them has a null link; the
    // geometric rules need both objects.
    bool every_tag = f >= 1;
    for (int k = 1; k <= f; ++k) {
      tag_t t = NULL_TAG;
      ES_faent_read(tag, k, &t);
      every_tag = every_tag && t != NULL_TAG;
    }
    if (f == 1 || s == 13 || s == 14) {
      // Placement 1 gives arrows 1 and 2 the sides 1 and 2, placement 2 gives both side 1, any
      // other gives both side 2. From arrow 3 on it is 1.
      for (int i = 1; i <= b; ++i)
        sides[static_cast<std::size_t>(i - 1)] = i > 2 ? 1 : w == 1 ? i : w == 2 ? 1 : 2;
    } else if (every_tag) {
      double matrix[9];
      ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(tag), matrix);
      Point points[2] = {};
      tag_t objects[2] = {NULL_TAG, NULL_TAG};
      // f is at least 2 here, because 1 was taken by the branch above and 0 leaves every_tag
      // false, so both points get filled.
      for (int k = 1; k <= 2 && k <= f; ++k) {
        int type = 0;
        int modifier = 0;
        ann_ask_nth_assoc(&tag, &k, &objects[k - 1], &type, &modifier);
        ann_pcon_k266a(&objects[k - 1], matrix, &type, &modifier, points[k - 1].data());
      }
      Point centre{};
      double radius = 0.0;
      // For subtype 12 the first object's curve is evaluated through e7009, and its centre and
      // radius are picked out of savcrv before another call can overwrite the block.
      if (s == 12) {
        double range[2];
        double ends[6];
        int error = 0;
        e7009(&objects[0], range, ends, &error);
        const zjhost::GlobalBlock& savcrv = *zjhost::block("savcrv");
        for (std::size_t k = 0; k < 3; ++k) centre[k] = savcrv.get_real(8 * (k + 1));
        radius = savcrv.get_real(32);
      }
      bool given = false;
      for (int i = 1; i <= b; ++i) {
        int ints[2] = {};
        double reals[2] = {};
        ANN_ARROW_ask_arrow_data(tag, i, ints, reals);
        const Point origin{reals[0], reals[1], 0.0};
        int& side = sides[static_cast<std::size_t>(i - 1)];
        if (s == 12) {
          double distance = h301(origin.data(), centre.data());
          const int mode = 0;
          // The first arrow whose distance from the centre passes h805 against the radius takes
          // side 1. Of the rest, arrows 1 and 2 get side 2 and later ones side 1: if only arrow 2
          // passes, the result is 2, 1, 1.
          if (h805(&distance, &radius, &mode) == 1 && !given) {
            side = 1;
            given = true;
          } else {
            side = i <= 2 ? 2 : 1;
          }
          continue;
        }
        // For placements 1 and 2 the branches below come out as 1, 2, 1, 1 and so on, whatever
        // h203 returns. For other placements arrows 1 and 2 get side 2, and from arrow 3 on it is
        // 2 when h203 gives 1 or 3, else 1.
        const int r = h203(points[0].data(), points[1].data(), origin.data());
        if ((r == 1 || r == 3) && !given) {
          if (w == 1 || w == 2) {
            side = 1;
            given = true;
          } else {
            side = 2;
          }
        } else if (i >= 3) {
          side = 1;
        } else if (w != 1 && w != 2) {
          side = 2;
        } else if (given) {
          side = 2;
        } else {
          side = 1;
          given = true;
        }
      }
    } else {
      // With no FAENT record, or with a null link among several, the arrow number itself serves as
      // the side.
      for (int i = 1; i <= b; ++i) sides[static_cast<std::size_t>(i - 1)] = i;
    }
  }
  int c = code(kArrows);
  for (int i = 1; i <= b; ++i) {
    int word = 0;
    int item = 1;
    int one = 1;
    rm422(&tag, &c, &i, &item, &one, &word);
    const int type = word & 0xff;
    // A type outside 1 to 6 resets the whole word, upper bytes included: 0x0307 becomes 1 and,
    // with side 2, 0x0201.
    if (type < 1 || type > 6) word = 1;
    word = with_side(word, sides[static_cast<std::size_t>(i - 1)]);
    rm432(&tag, &c, &i, &item, &one, &word);
  }
}
