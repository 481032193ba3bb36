// Record access by record-code index, shared by the drafting converters: the code of
// an index, how many records of it an entity holds, and the link a record holds.
#pragma once
#include "zjhost/rm.h"

namespace varnel::drafting {

inline int code(int index) { return RM__record_type_codes[index]; }

inline int count_of(tag_t entity, int index) {
  int c = code(index);
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

// Number of records of a literal code.
inline int count_of_code(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}

// Number of elements of a code over all its records (its words for a code of
// one-word elements).
inline int elements_of(tag_t entity, int index) {
  const int c = code(index);
  const int n = count_of(entity, index);
  int total = 0;
  for (int r = 1; r <= n; ++r) total += RM_ask_record_length(entity, c, r);
  return total;
}

// The entity a link names, or the null tag when it names none: a link of a damaged
// part may hold a tag that names no entity, and such a link is no link.
inline tag_t entity_or_null(tag_t link) { return link != NULL_TAG && RM_is_entity(link) ? link : NULL_TAG; }

// The tag the link of a record holds, as it stands (it may name no entity).
inline tag_t link_of(tag_t entity, int index, int record) {
  int c = code(index);
  tag_t link = NULL_TAG;
  rm424(&entity, &c, &record, &link);
  return link;
}

// The entity the link of a record names: the null tag when it names none.
inline tag_t entity_link_of(tag_t entity, int index, int record) {
  return entity_or_null(link_of(entity, index, record));
}

}  // namespace varnel::drafting
