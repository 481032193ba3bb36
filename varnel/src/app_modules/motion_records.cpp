// Shared pieces of the motion steps of old records.
#include "app_modules/motion_records.h"

#include <unordered_set>

#include "support/support.h"
#include "zjhost/kernel.h"
#include "zjhost/motion.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace varnel::motion {

// Gives the motion steps common ways to walk entities, read their records, build functions from
// old text and find the link of a geometry. Records are numbered from 1, and callers ask
// record_count before they read one. Old text flows from read_text, through remove_end_blanks
// where blanks must go, into create_function, which splits it into lines. The deletion check here
// runs just before each visit, so an entity logged by an earlier visit is skipped too.
void for_each_live(tag_t part, int type, const std::function<void(tag_t)>& visit) {
  Orv::Part::TypeIterator it(part, type);
  for (tag_t e = it.Begin(); e != NULL_TAG; e = it.Next())
    if (!UPDATE_is_entity_logged_to_delete(e)) visit(e);
}

int record_count(tag_t entity, int code) {
  int count = 0;
  rm503(&entity, &code, &count);
  return count;
}

tag_t record_tag(tag_t entity, int code, int record) {
  tag_t tag = NULL_TAG;
  const int one = 1;
  rm404(&entity, &code, &record, &one, &tag);
  return tag;
}

std::string read_text(tag_t entity, int code, int record, int item) {
  char chars[kOldTextChars] = {};
  int length = 0;
  const int capacity = kOldTextChars;
  rm425(&entity, &code, &record, &item, &capacity, chars, &length);
  // The reported length is forced into 0 to 201 before it sizes the string, so the read stays
  // inside the buffer, which need not end in a zero.
  if (length < 0) length = 0;
  if (length > kOldTextChars) length = kOldTextChars;
  return std::string(chars, static_cast<std::size_t>(length));
}

std::string remove_end_blanks(const std::string& text) {
  // The host call cuts the text in place, so it gets a writable copy with a closing zero.
  std::vector<char> chars(text.begin(), text.end());
  chars.push_back('\0');
  ZJ_STRING_remove_end_blanks(chars.data());
  return std::string(chars.data());
}

UString object_name(tag_t object) { return UString(Orv::OM::UserObjectName::Get(object)); }

std::vector<std::string> split_function_text(std::string_view text) {
  constexpr std::size_t kMaxLine = 80;
  constexpr std::size_t kPlainBreak = 51;
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = text.size() - pos;
    if (length > kMaxLine) {
      // Characters 52 to 80 of the line are indexes 51 to 79 from its start.
      length = kPlainBreak;
      // `i` is a line length, so the character tested is at i - 1, and the operator stays at the
      // end of its line. A text of 100 characters whose last operator in range is character 60
      // splits into 60 and 40; with none in range, into 51 and 49.
      for (std::size_t i = kMaxLine; i > kPlainBreak; --i) {
        const char c = text[pos + i - 1];
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == ')') {
          length = i;
          break;
        }
      }
    }
    lines.emplace_back(text.substr(pos, length));
    // The length is never 0 here, so the loop always ends, and the lines joined together give the
    // text back unchanged.
    pos += length;
  }
  return lines;
}

tag_t create_function(tag_t part, const UString& name, std::string_view text) {
  KMC_function_data_t data;
  KMC_init_function_data(&data);
  // Frees the data on every way out, including an exception from the split or the factory.
  struct Release {
    KMC_function_data_t* data;
    ~Release() {
      varnel::clean_up("KMC_free_function_data", [this] { KMC_free_function_data(data); });
    }
  } release{&data};
  data.lines = split_function_text(text);
  const TemporaryNameString temporary(name);
  return KMC_functionFactory::object(&data, temporary, part);
}

namespace {

int entity_type(tag_t entity) {
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  return type;
}

// The first entry of the owner's lists whose link names the mechanism.
tag_t link_in_lists(tag_t owner, tag_t mechanism) {
  for (int code : {kOwnerLinks, kOwnerLinks2}) {
    const int n = record_count(owner, code);
    for (int r = 1; r <= n; ++r) {
      const tag_t entry = record_tag(owner, code, r);
      if (entry == NULL_TAG) continue;
      // The count is tested first, so an entry without a mechanism record is passed over.
      if (record_count(entry, kLinkMechanism) > 0 && record_tag(entry, kLinkMechanism, 1) == mechanism) return entry;
    }
  }
  return NULL_TAG;
}

}  // namespace

tag_t link_of_geometry(tag_t geometry, tag_t mechanism) {
  if (geometry == NULL_TAG || !RM_is_entity_displayable(geometry)) return NULL_TAG;
  tag_t owner = geometry;
  int type = 0, subtype = 0;
  rm515(&geometry, &type, &subtype);
  if (type == RM_TYPE_SOLID && subtype != 0) {
    if (OCC_is_occurrence(geometry)) {
      const tag_t prototype = OCC_ask_prototype_of_occ(geometry);
      // The prototype's part is loaded before the owner is asked for below.
      if (prototype != NULL_TAG) PART_ensure_this_part_fully_loaded(PART_ask_part_of_object(prototype));
    }
    es7009(&geometry, &owner);
    if (owner == NULL_TAG) return NULL_TAG;
  }
  if (entity_type(owner) == RM_TYPE_97) {
    // The owner's other record is read as the host reads it; only the link counts.
    if (record_count(owner, kOwnerLinkRecord) > 0) static_cast<void>(record_tag(owner, kOwnerLinkRecord, 1));
    // A type-97 owner answers directly: its link is returned without comparing the mechanism.
    return record_count(owner, kOwnerLink) > 0 ? record_tag(owner, kOwnerLink, 1) : NULL_TAG;
  }
  // Up the assembly: each parent occurrence in turn, until the top or a cycle.
  std::unordered_set<tag_t> seen;
  // insert reports false for an occurrence already seen, which ends the climb on a cycle. The
  // owner itself is searched before its parents, so the nearest link wins.
  for (tag_t at = owner; at != NULL_TAG && seen.insert(at).second;) {
    const tag_t link = link_in_lists(at, mechanism);
    if (link != NULL_TAG) return link;
    if (!OCC_is_occurrence(at)) break;
    at = OCC_ask_part_occurrence(at);
  }
  return NULL_TAG;
}

}  // namespace varnel::motion
