// Test-side builder of fixture parts and read-back helpers for records.
//
//   auto b = zjhost::testing::PartBuilder{}.workPart().version(33).units(1).fileName("a.prt");
//   b.entity(60, 1).as("view").ints(rtc(300), {1, 2, 3}).simpleReals(rtc(4), {0.5, 1.5});
//   b.entity(62, 0).as("dwg").link(rtc(178), rtc(179), "view").name("SHEET 1");
//   tag_t part = b.build();          // resolves links to labels defined later
//   tag_t view = b.tag("view");
//
// Every call after entity() acts on that entity. Codes are record codes as the
// record manager takes them (use zjhost::rm::rtc(N) for table index N).
#pragma once
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace zjhost::testing {

// The code at index N of the record-code table.
inline int rtc(int index) { return zjhost::rm::rtc(index); }

// The host error code a call raises, 0 when it raises none.
int error_code(const std::function<void()>& call);
// The host error a call raises: its code and the first place it names (the source file
// given where it was raised); code 0 and no place when it raises none.
struct RaisedError {
  int code = 0;
  std::string place;
};
RaisedError raised_error(const std::function<void()>& call);

// Registers a code with its rm507 layout (kind, leading-integer flag, number type,
// text count, halfwords per item); returns the code.
int register_layout(int code, std::initializer_list<int> layout);

class PartBuilder {
 public:
  PartBuilder();  // a new part (not the work part until workPart())

  // Part settings.
  PartBuilder& workPart(bool on = true);
  PartBuilder& version(int v);
  PartBuilder& units(int u);
  PartBuilder& partiallyLoaded(bool on = true);
  PartBuilder& fileName(const std::string& name);
  PartBuilder& history(std::vector<std::string> program_texts);

  // Starts a new entity; the calls below act on it.
  PartBuilder& entity(int type, int subtype = 0);
  PartBuilder& as(const std::string& label);       // a label for links and tag()
  PartBuilder& state(int state);                   // 3 alive, 2 condemned
  PartBuilder& sleeping(bool on = true);
  PartBuilder& name(const std::string& name);      // user name of the object
  PartBuilder& display(int word, int value);       // display word 1..27

  // Records of the current entity.
  PartBuilder& ints(int code, std::vector<int> values);          // one record of these ints
  PartBuilder& reals(int code, std::vector<double> values);      // one record of these reals
  PartBuilder& text(int code, const std::string& text);          // one text record
  PartBuilder& record(int code, std::vector<zjhost::rm::Element> elements);  // one mixed record
  PartBuilder& simpleInts(int code, std::vector<int> values);    // one record per value
  PartBuilder& simpleReals(int code, std::vector<double> values);
  PartBuilder& simpleTags(int code, std::vector<tag_t> values);
  // One link record to a labelled entity (or a tag), with its back-reference
  // under `partner` (0: one-way). A label defined later is resolved by build().
  PartBuilder& link(int code, int partner, const std::string& label);
  PartBuilder& linkTag(int code, int partner, tag_t target);
  // One link record to a new stub of an object living in `file`.
  PartBuilder& stubLink(int code, int partner, const std::string& file);
  // One empty record with a complex record of class `cls` holding `value`, and
  // optionally a link inside it (a tag: an entity, a stub ...).
  PartBuilder& complex(int code, int cls, int value, tag_t link = NULL_TAG);
  // A relationship: one one-way link record of `code` per member, of kind (k1, k2).
  PartBuilder& relationship(int code, int kind1, int kind2, std::vector<tag_t> members);

  // Entities of the oldest CAM data (V4 and V5). An old tool: a type-41 entity with
  // its reals as one record each of code 202639744. An old parameter entity: a type-53
  // entity of the subtype with its ints (code 65600) and reals (code 201588768), one
  // record per value, so the record counts are the value counts.
  PartBuilder& oldTool(std::vector<double> reals);
  PartBuilder& oldParameterEntity(int subtype, std::vector<int> ints, std::vector<double> reals);

  // Resolves pending links; returns the part.
  tag_t build();

  tag_t part() const { return part_; }
  tag_t rmPart() const;
  tag_t last() const { return current_; }    // the current entity
  tag_t tag(const std::string& label) const; // 0 when unknown

 private:
  struct Pending {
    tag_t source;
    int code;
    int partner;
    std::string label;
  };
  tag_t part_ = NULL_TAG;
  tag_t current_ = NULL_TAG;
  std::map<std::string, tag_t> labels_;
  std::vector<Pending> pending_;
};

// Read-back helpers.
// Element 1 of every record of the code, as ints / reals / tags.
std::vector<int> simple_ints(tag_t entity, int code);
std::vector<double> simple_reals(tag_t entity, int code);
std::vector<tag_t> simple_tags(tag_t entity, int code);
// One record's elements as text, e.g. "i:1 r:2.5 t:17 c:\"AB\"" ("-" for an open element).
std::string record_text(tag_t entity, int code, int record);
// Every record of the entity, one line per record: "<code>#<n>: <record_text>".
std::string dump_entity(tag_t entity);

}  // namespace zjhost::testing
