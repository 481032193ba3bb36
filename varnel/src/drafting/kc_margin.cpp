// Old margins: up to V10 drafting kept margins as entities of type 29 to which
// dimensions of subtype 4 were linked through their FAENT links. A margin becomes an
// ordinary line named after it (or "MARGIN%d"), its dimensions are re-pointed to the
// line, and each subtype-4 dimension records in its parameter record whether it
// measures from such a line.
#include <algorithm>
#include <cmath>

#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/kc_margin";
constexpr int kMarginType = 29;
constexpr int kMarginDimensionSubtype = 4;
// Relationship code of the dimensions linked to a margin.
constexpr int kDimensionLinks = 0x24010261;
// Flag word of the block acom and its bit "margins converted" (bits from 0).
constexpr std::size_t kAcomFlagWord = 4940;
constexpr int kMarginsConvertedBit = 1;
// Int of record 1 of the dimension parameter record [1576] that holds the flag.
constexpr int kParameterInts = 34;
constexpr int kFlagInt = 33;

int code_of(int index) { return RM__record_type_codes[index]; }

int record_count(tag_t entity, int code) {
  int count = 0;
  rm503(&entity, &code, &count);
  return count;
}

// The entity the link of a record names (the null tag when it names none).
tag_t link_of(tag_t entity, int code, int record) {
  tag_t link = NULL_TAG;
  rm424(&entity, &code, &record, &link);
  return varnel::drafting::entity_or_null(link);
}

// FAENT link `n` (1 or 2) of a dimension; 0 when it has none.
tag_t faent_link(tag_t dimension, int n) {
  return record_count(dimension, code_of(38)) >= n ? link_of(dimension, code_of(38), n) : NULL_TAG;
}

bool is_margin_aid(tag_t entity) {
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(entity, &type, &subtype);
  return type == RM_TYPE_DRAFTING_AID && (subtype == 19 || subtype == 20);
}


void kc_margin_set_dimension_flag(tag_t dimension, int value) {
  const int code = code_of(1576);
  // A dimension without a parameter record has no flag to set.
  if (record_count(dimension, code) == 0) return;
  int ints[kParameterInts] = {};
  const int record = 1, item = 1, count = kParameterInts;
  rm422(&dimension, &code, &record, &item, &count, ints);
  ints[kFlagInt - 1] = value;
  rm432(&dimension, &code, &record, &item, &count, ints);
}

// The relationships of a margin of state 2 and of kinds 2, 6, 7 or 8: the links of
// dimensions (`links`) and all others (`others`). 1 when there are none.
int kc_margin_ask_links(tag_t margin, int* links, int* others) {
  *links = 0;
  *others = 0;
  int codes = 0, relationships = 0;
  rm517(&margin, &codes, &relationships);
  if (relationships > 0) {
    RM_relationship_cycle_t cycle = nullptr;
    varnel::ModeGuard end([&cycle] {
      if (cycle != nullptr) RM_abort_relationship_cycle(&cycle);
    });
    RM_init_relationship_cycle(margin, &cycle);
    while (cycle != nullptr) {
      int code = 0, state = 0, kind = 0, count = 0;
      RM_cycle_relationships(&cycle, &code, &state, &kind, &count);
      if (code == 0) break;
      if (state != 2 || (kind != 2 && kind != 6 && kind != 7 && kind != 8)) continue;
      if (code == kDimensionLinks)
        *links += count;
      else
        *others += count;
    }
  }
  if (*others > 0 && MACH__checking_level > 0)
    ERROR_lprintf("kc_margin, There are %d incorrect link(s) to margin id %u\n", *others, margin);
  return *links == 0 && *others == 0 ? 1 : 0;
}

// The line of a margin in the margin's part, named after the margin or "MARGIN%d";
// the margin's first `n` linked dimensions are re-pointed to it.
void kc_margin_to_line(tag_t part, tag_t margin, int* counter, int n) {
  double points[6] = {};
  es2901(margin, points);
  tag_t line = ES_create_line_in_part(part, points);
  if (es0007(margin) != 0) ES_write_blank_status(line, 1);
  es0030(margin, line);
  if (tag_t group = es1506(margin); group != NULL_TAG) es1501(group, line);

  UString name(Orv::OM::UserObjectName::Get(margin));
  if (name.utf8().empty()) {
    Orv::Part::UserNameIterator named(part, kMarginType, std::string());
    do {
      ++*counter;
      name = UString::format("MARGIN%d", *counter);
      named.ResetUserName(name.utf8());
    } while (named.Begin() != NULL_TAG);
  }
  Orv::OM::UserObjectName::Set(line, name.utf8());

  const int faent = code_of(38), partner = code_of(39);
  for (int i = n; i >= 1; --i) {
    tag_t dimension = link_of(margin, partner, i);
    if (dimension == NULL_TAG) continue;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(dimension, &type, &subtype);
    if (type != RM_TYPE_DIMENSION || subtype != kMarginDimensionSubtype) continue;
    kc_margin_set_dimension_flag(dimension, 1);
    for (int k = 1; k <= 2; ++k) {
      if (faent_link(dimension, k) != margin) continue;
      rm434(&dimension, &faent, &partner, &k, &line);
      break;
    }
  }
}

void kc_margin_convert(tag_t part, tag_t margin, int* counter) {
  int links = 0, others = 0;
  if (kc_margin_ask_links(margin, &links, &others) == 1) {
    kc_margin_to_line(part, margin, counter, 0);
    UPDATE_log_entity_to_delete(margin);
    return;
  }
  // The relationship count may exceed the margin's link records: walk only those.
  const int partner = code_of(39);
  const int walk = std::min(links, record_count(margin, partner));
  int kind = 0;
  double offset = 0.0;
  es2902(margin, &kind, &offset);
  if (std::fabs(offset) > 1e-10) {
    for (int c = 1; c <= walk; ++c) {
      tag_t dimension = link_of(margin, partner, c);
      if (dimension != NULL_TAG && RM_ask_entity_subtype(dimension) == kMarginDimensionSubtype)
        kc_margin_set_dimension_flag(dimension, 1);
    }
    return;
  }
  bool dimension_found = false;
  for (int c = 1; c <= walk && !dimension_found; ++c) {
    const tag_t dimension = link_of(margin, partner, c);
    dimension_found = dimension != NULL_TAG && RM_ask_entity_subtype(dimension) == kMarginDimensionSubtype;
  }
  if (!dimension_found) return;
  kc_margin_to_line(part, margin, counter, walk);
  if (others == 0 && record_count(margin, partner) == 0) UPDATE_log_entity_to_delete(margin);
}

}  // namespace

void kc_margin() {
  try {
    const tag_t root = CONTEXT_ask_root_part();
    for (tag_t d = ES_cycle_entities_by_type(root, RM_TYPE_DIMENSION, NULL_TAG); d != NULL_TAG;
         d = ES_cycle_entities_by_type(root, RM_TYPE_DIMENSION, d)) {
      if (RM_ask_entity_subtype(d) != kMarginDimensionSubtype) continue;
      kc_margin_set_dimension_flag(d, 0);
      tag_t first = faent_link(d, 1);
      if (first == NULL_TAG || RM_ask_entity_type(first) != RM_TYPE_DRAFTING_AID) continue;
      if (!is_margin_aid(first)) {
        tag_t second = faent_link(d, 2);
        if (second == NULL_TAG || !is_margin_aid(second)) continue;
      }
      kc_margin_set_dimension_flag(d, 1);
    }

    zjhost::GlobalBlock* acom = zjhost::block("acom");
    int flags = acom != nullptr ? acom->get_int(kAcomFlagWord) : 0;
    const int bit = kMarginsConvertedBit;
    const bool converted_before = mbtts(&flags, &bit) != 0;
    int counter = 0;
    for (tag_t m = ES_cycle_entities_by_type(root, kMarginType, NULL_TAG); m != NULL_TAG;
         m = ES_cycle_entities_by_type(root, kMarginType, m)) {
      if (UPDATE_is_entity_logged_to_delete(m)) continue;
      if (!converted_before) ES_write_blank_status(m, 1);
      kc_margin_convert(root, m, &counter);
    }
    if (acom != nullptr) {
      flags = acom->get_int(kAcomFlagWord);
      mbtst(&flags, &bit);
      acom->set_int(kAcomFlagWord, flags);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
