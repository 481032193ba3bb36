// The text form of a part: JSON that lists a part's header data, its entities
// with their records and its other objects with their attributes, written in a
// stable order so that two conversions can be compared line by line.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "zjhost/types.h"

namespace zjhost::text_form {

// A text form that cannot be read: malformed JSON, a missing, unknown or wrong
// member, an id that names nothing, a value of the wrong kind. what() is one line
// that says what is wrong and where ("not valid JSON at line 3, column 7: a text is
// not closed"); names and texts of the part in it have their control bytes escaped
// ("\x1b"). detail() is more for a log; the reader leaves it empty.
class ZJHOST_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  Error(const std::string& what, const std::string& detail);
  const std::string& detail() const noexcept;

 private:
  std::shared_ptr<const std::string> detail_;
};

// Why `text` is no valid JSON, in the words of the reader's errors: "not valid JSON at
// line L, column C: <reason>" (the reason in plain words: "a text is not closed", "the
// text ends early", "a value is missing", ...); empty when it is valid JSON.
ZJHOST_API std::string json_fault(const std::string& text);

// `text` with every control byte (C0, DEL, C1 and bytes of no UTF-8 character)
// written as "\xHH", fit to put into a one-line message.
ZJHOST_API std::string printable(const std::string& text);

// Reads a part from its text form into the host: creates the part (and makes it
// the work part), its entities and records, its objects and their attributes, and
// sets the part's version and the host's revins ("revins" when given, else the
// version). Each entity and object keeps the id it had in the text, which a snapshot
// shows as its id before a change. A member the text form does not know is refused.
// Throws Error; on failure the part read so far is deleted.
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
// host tags, so that two moments of one part can be compared entity by entity. An
// entity or object read from the text form also keeps the id it had there.
struct ZJHOST_API Snapshot {
  std::shared_ptr<const detail::SnapshotData> data;
};
ZJHOST_API Snapshot snapshot(tag_t part);

// What changed in a part between two snapshots, entities and objects paired by their
// host tags (not their position): per entity that changed one line
//   entity <id before> ["<name>"] -> <id after> type <t> subtype <s>
// ("created" or "deleted" for the id it lacks, the name beside the id that has it;
// the id before is the one the entity had in the text form it was read from, else
// its id as written at the first moment), then one indented line per member that
// changed ("<member>: <before> -> <after>", "+ <value>" added, "- <value>" removed).
// A member of many values shows the values that changed, one line each: display
// words, CAM values by index ("cam 291: 0 -> 40"; one added or removed with its kind),
// attributes, entity attributes, the bytes of parameter blocks on whole 8-byte words by
// offset ("block B 8: 000000000000f03f -> 0000000000000040"; a block only one side has
// shows its words that hold something as "+ <hex>" or "- <hex>") and the faces of a kernel body. A line longer than 200 characters
// goes on in lines indented four more, broken after a ", " outside a text (between
// two characters when it has none). Per record code that changed
// "record <code> [(<name>)] added|removed|changed" (the name a family registered for
// the code) with its records that differ, "- " before and "+ " after. Objects follow
// the same way ("object <id before> -> <id after> class <c>"), then the part's own
// members ("part <member>: ..."). Empty when nothing changed.
ZJHOST_API std::string diff(const Snapshot& before, const Snapshot& after);

// The same, for a part that had another part merged into it after `before`:
// `before_merge` is a snapshot taken just before the merge. The entities and objects
// in `after` that `before_merge` lacks came with the merge and show "merged" instead
// of "created" as their id before; those created before the merge (by the
// conversion) stay "created".
ZJHOST_API std::string diff(const Snapshot& before, const Snapshot& after, const Snapshot& before_merge);

}  // namespace zjhost::text_form
