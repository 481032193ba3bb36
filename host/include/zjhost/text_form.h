// The text form of a part: JSON that lists a part's header data, its entities
// with their records and its other objects with their attributes, written in a
// stable order so that two conversions can be compared line by line.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "zjhost/types.h"

namespace zjhost::text_form {

// A text form that cannot be read: malformed JSON, a missing or wrong field, an
// id that names nothing, a value of the wrong kind.
class ZJHOST_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a part from its text form into the host: creates the part (and makes it
// the work part), its entities and records, its objects and their attributes, and
// sets the part's version and the host's revins ("revins" when given, else the
// version). Throws Error; on failure the part read so far is deleted.
ZJHOST_API tag_t read(const std::string& text);

// Writes a part in its text form (ids renumbered 1.. in output order).
ZJHOST_API std::string write(tag_t part);

// The lines of `after` that differ from `before`, as a unified-style listing
// ("-" removed, "+" added) of the changed stretches only; empty when equal.
ZJHOST_API std::string diff(const std::string& before, const std::string& after);

namespace detail {
struct SnapshotData;
}

// A part's text form taken at one moment, its entities and objects kept by their
// host tags, so that two moments of one part can be compared entity by entity.
struct ZJHOST_API Snapshot {
  std::shared_ptr<const detail::SnapshotData> data;
};
ZJHOST_API Snapshot snapshot(tag_t part);

// What changed in a part between two snapshots, entities and objects paired by their
// host tags (not their position): per entity that changed one line
//   entity <id before> -> <id after> type <t> subtype <s>
// ("created" or "deleted" for the id it lacks), then one indented line per member
// that changed ("<member>: <before> -> <after>", "+ <value>" added, "- <value>"
// removed; display words, attributes, entity attributes and parameter blocks one by
// one), and per record code that changed "record <code> added|removed|changed" with
// its records that differ, "- " before and "+ " after. Objects follow the same way
// ("object <id before> -> <id after> class <c>"), then the part's own members
// ("part <member>: ..."). Empty when nothing changed.
ZJHOST_API std::string diff(const Snapshot& before, const Snapshot& after);

}  // namespace zjhost::text_form
