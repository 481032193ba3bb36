// Old drafting entities in the host stand-in: margins of type 29, the blank status,
// Kanji text entities of type 13, font tables and notes made from note data.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace {

// The reals of an entity's first geometry record [2] (empty when it has none).
std::vector<double> geometry_reals(tag_t entity) {
  // Non-real elements are skipped, so an index into the result counts reals and not elements: for
  // Int, Real, Real, index 0 is the second element. Further [2] records are ignored.
  std::vector<double> out;
  const std::vector<zjhost::rm::Record> records = zjhost::rm::records(entity, zjhost::rm::rtc(2));
  if (records.empty()) return out;
  for (const zjhost::rm::Element& e : records[0].elements)
    if (e.kind() == zjhost::rm::Kind::Real) out.push_back(e.as_real());
  return out;
}

}  // namespace

// When enter yields a status, that status is itself the answer, as in the other int queries here.
int es0007(tag_t entity) {
  if (auto st = zjhost::enter("es0007", entity)) return *st;
  return ES_ask_blank_status(entity);
}

// All six values are zeroed before anything can return, and a record with fewer than six reals
// leaves the rest at 0. With four reals, points[4] and points[5] stay 0.
void es2901(tag_t margin, double points[6]) {
  for (int i = 0; i < 6; ++i) points[i] = 0.0;
  if (zjhost::enter("es2901", margin)) return;
  const std::vector<double> r = geometry_reals(margin);
  for (std::size_t i = 0; i < 6 && i < r.size(); ++i) points[i] = r[i];
}

// Reads on in the same list of reals as es2901: the first six are the points, the seventh is the
// offset and the eighth the kind.
void es2902(tag_t margin, int* kind, double* offset) {
  *kind = 0;
  *offset = 0.0;
  if (zjhost::enter("es2902", margin)) return;
  const std::vector<double> r = geometry_reals(margin);
  if (r.size() > 6) *offset = r[6];
  // Converting a NaN or a double beyond the range of int is undefined, hence the tests before the
  // cast. The cast cuts off the fraction, so 2.9 gives kind 2; a rejected value leaves the kind 0.
  if (r.size() > 7 && std::isfinite(r[7]) && std::fabs(r[7]) < 1e9) *kind = static_cast<int>(r[7]);
}

// ---------------------------------------------------------------------------
// Kanji text entities, line widths, fonts and notes from note data
// ---------------------------------------------------------------------------
namespace {

// The Kanji data of a type-13 entity's record [2]: the kind int, eight reals, the
// code list.
struct KanjiData {
  int kind = 0;
  double reals[8] = {};
  std::vector<int> codes;
};

// Sorts the elements by type and position in one pass. Int 2, eight reals, Int 65, Int 66 gives
// kind 2 and codes {65, 66}. An entity without the record yields zeros and no codes, which the
// es13xx queries below pass on as their answers.
KanjiData kanji_data(tag_t kanji) {
  KanjiData d;
  const std::vector<zjhost::rm::Record> records = zjhost::rm::records(kanji, zjhost::rm::rtc(2));
  if (records.empty()) return d;
  std::size_t reals = 0;
  bool kind_read = false;
  for (const zjhost::rm::Element& e : records[0].elements) {
    if (e.kind() == zjhost::rm::Kind::Real) {
      // Reals after the eighth are dropped, which keeps the index inside the array.
      if (reals < 8) d.reals[reals++] = e.as_real();
    } else if (e.kind() == zjhost::rm::Kind::Int) {
      // Just the first int ahead of any real is the kind. If the record starts with a real, the
      // kind stays 0 and every int is a code.
      if (!kind_read && reals == 0) {
        d.kind = e.as_int();
        kind_read = true;
      } else {
        d.codes.push_back(e.as_int());
      }
    }
  }
  return d;
}

// A font's number is its position here plus one, so names must not be reordered or removed once
// numbers have been given out.
struct FontTable {
  std::vector<std::string> names;
};

// Headers are keyed by table and font name, not by number, so one can be set before its font is
// added to the table.
struct OldEntityStore {
  std::map<tag_t, FontTable> fonts;
  std::map<std::pair<tag_t, std::string>, std::array<double, 9>> headers;
  std::map<tag_t, zjhost::annot::NoteFromData> notes;
};
// Allocated once and not deleted, so the registration lambdas and late callers can use it
// regardless of static construction or destruction order.
OldEntityStore& oes() {
  static auto* s = new OldEntityStore;
  return *s;
}
[[maybe_unused]] const bool kOldEntitiesReset =
    (zjhost::register_reset_hook("annotation old entities", [] { oes() = OldEntityStore{}; }), true);

namespace saved = zjhost::saved;
using saved::json;

// What a saved part keeps: the names of a font table, in font-number order.
[[maybe_unused]] const bool kSavedFonts = saved::add_member(
    saved::Scope::item,
    {"font_names",
     [](tag_t t, const saved::Codec& codec) -> json {
       auto it = oes().fonts.find(t);
       // A table with no names is treated like an unknown one. This matters because asking for a
       // header creates an empty entry for a table not seen before.
       if (it == oes().fonts.end() || it->second.names.empty()) return nullptr;
       json out = json::array();
       for (const std::string& name : it->second.names) out.push_back(codec.text(name));
       return out;
     },
     [](tag_t t, const json& v, const saved::Codec& codec) {
       // The names are read into a local table, so a bad value throws before the stored table is
       // touched.
       FontTable read;
       std::unordered_set<std::string> seen;
       for (const json& n : saved::as_list(v, 0, "font_names")) {
         std::string name = codec.text(n);
         // ZJFONT_add_font keeps names unique by returning the number of a known one. A repeated
         // name would give one font two numbers, so it is refused here.
         if (!seen.insert(name).second) throw saved::BadValue("font_names names \"" + name + "\" twice");
         read.names.push_back(std::move(name));
       }
       oes().fonts[t] = std::move(read);
     }});

// And all a note made from note data holds: its lines, origin, colour, font and width,
// orientation, int 92, sizes, angle (degrees) and vertical flag.
const json& field(const json& v, const char* name) {
  // Tested before the access so that a missing member is reported by its name.
  if (!v.contains(name)) throw saved::BadValue(std::string("note_data has no ") + name);
  return v[name];
}

[[maybe_unused]] const bool kSavedNotes = saved::add_member(
    saved::Scope::item,
    {"note_data",
     [](tag_t t, const saved::Codec& codec) -> json {
       // Items not made from note data have no entry and yield null.
       auto it = oes().notes.find(t);
       if (it == oes().notes.end()) return nullptr;
       const zjhost::annot::NoteFromData& n = it->second;
       json lines = json::array();
       for (const std::string& line : n.lines) lines.push_back(codec.text(line));
       return json{{"lines", std::move(lines)},
                   {"origin", json::array({n.origin[0], n.origin[1], n.origin[2]})},
                   {"colour", n.colour},
                   {"font", n.font},
                   {"width", n.width},
                   {"orientation", n.orientation},
                   {"int_92", n.int_92},
                   {"char_height", n.char_height},
                   {"char_width_factor", n.char_width_factor},
                   {"real_72", n.real_72},
                   {"line_spacing", n.line_spacing},
                   {"angle", n.angle},
                   {"vertical", n.vertical}};
     },
     [](tag_t t, const json& v, const saved::Codec& codec) {
       // This name list, the field calls below and the writer above must change together: a member
       // that is written but not listed or read here would not survive a save and load.
       saved::as_object(v,
                        {"lines", "origin", "colour", "font", "width", "orientation", "int_92", "char_height",
                         "char_width_factor", "real_72", "line_spacing", "angle", "vertical"},
                        "note_data");
       // Everything is read into a local note and stored in the last step, so a value that throws
       // halfway leaves any earlier entry as it was.
       zjhost::annot::NoteFromData n{};
       for (const json& line : saved::as_list(field(v, "lines"), 0, "lines")) n.lines.push_back(codec.text(line));
       // The copy below has no bound of its own; it relies on getting just the three reals asked
       // for.
       const std::vector<double> origin = saved::as_reals(field(v, "origin"), 3, "origin");
       std::copy(origin.begin(), origin.end(), n.origin);
       n.colour = saved::as_int(field(v, "colour"), "colour");
       n.font = saved::as_int(field(v, "font"), "font");
       n.width = saved::as_int(field(v, "width"), "width");
       n.orientation = saved::as_int(field(v, "orientation"), "orientation");
       n.int_92 = saved::as_int(field(v, "int_92"), "int_92");
       n.char_height = saved::as_real(field(v, "char_height"), "char_height");
       n.char_width_factor = saved::as_real(field(v, "char_width_factor"), "char_width_factor");
       n.real_72 = saved::as_real(field(v, "real_72"), "real_72");
       n.line_spacing = saved::as_real(field(v, "line_spacing"), "line_spacing");
       n.angle = saved::as_real(field(v, "angle"), "angle");
       n.vertical = saved::as_bool(field(v, "vertical"), "vertical");
       oes().notes[t] = std::move(n);
     }});

}  // namespace

int es1302(tag_t kanji) {
  if (auto st = zjhost::enter("es1302", kanji)) return *st;
  return kanji_data(kanji).kind;
}
// The scalar queries each decode the record again and pick one fixed position among its eight
// reals: 0 here, 1 in es1304, and 5, 6 and 7 in es1306 to es1308.
double es1303(tag_t kanji) {
  if (zjhost::enter("es1303", kanji)) return 0.0;
  return kanji_data(kanji).reals[0];
}
double es1304(tag_t kanji) {
  if (zjhost::enter("es1304", kanji)) return 0.0;
  return kanji_data(kanji).reals[1];
}
void es1305(tag_t kanji, double origin[3]) {
  origin[0] = origin[1] = origin[2] = 0.0;
  if (zjhost::enter("es1305", kanji)) return;
  const KanjiData d = kanji_data(kanji);
  // Positions 2 to 4 hold the origin, between the value es1304 reads and the one es1306 reads.
  for (int i = 0; i < 3; ++i) origin[i] = d.reals[2 + i];
}
double es1306(tag_t kanji) {
  if (zjhost::enter("es1306", kanji)) return 0.0;
  return kanji_data(kanji).reals[5];
}
double es1307(tag_t kanji) {
  if (zjhost::enter("es1307", kanji)) return 0.0;
  return kanji_data(kanji).reals[6];
}
double es1308(tag_t kanji) {
  if (zjhost::enter("es1308", kanji)) return 0.0;
  return kanji_data(kanji).reals[7];
}
// Gives the length of the whole code list, which a caller can use as the capacity for es1309. The
// list and item arguments do not change the count.
int es1321(tag_t kanji, int list, int item) {
  if (auto st = zjhost::enter("es1321", kanji, list, item)) return *st;
  return static_cast<int>(kanji_data(kanji).codes.size());
}
void es1309(tag_t kanji, int capacity, int* values) {
  if (zjhost::enter("es1309", kanji, capacity)) return;
  const std::vector<int> codes = kanji_data(kanji).codes;
  // Writes the smaller of the code count and the capacity. Slots beyond that keep what the caller
  // had in them, and a capacity of 0 or less writes nothing.
  for (std::size_t i = 0; i < codes.size() && static_cast<int>(i) < capacity; ++i) values[i] = codes[i];
}

int ES_ask_line_width(tag_t entity) {
  if (auto st = zjhost::enter("ES_ask_line_width", entity)) return *st;
  // Zeroed beforehand so that the width reads 0 if the call below fills nothing in.
  RM_display_data_t data{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(entity, false, &data);
  return data.values[0];
}

// Returns a font number counted from 1. In a table holding "a", adding "b" returns 2 and adding
// "a" again returns 1 without a second entry. A null name is misuse and returns 0, which is no
// valid number.
int ZJFONT_add_font(tag_t font_table, const char* name) {
  if (auto st = zjhost::enter("ZJFONT_add_font", font_table, name)) return *st;
  if (name == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ZJFONT_add_font: null name");
    return 0;
  }
  // The table's entry is created on first use; no separate call sets one up.
  std::vector<std::string>& names = oes().fonts[font_table].names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i) + 1;
  names.emplace_back(name);
  return static_cast<int>(names.size());
}

// Nine ones are the answer for a refused call, a number out of range or a font without a header.
void ZJFONT_ask_font_header(tag_t font_table, int font, double header[9]) {
  for (int i = 0; i < 9; ++i) header[i] = 1.0;
  if (zjhost::enter("ZJFONT_ask_font_header", font_table, font)) return;
  const std::vector<std::string>& names = oes().fonts[font_table].names;
  if (font < 1 || font > static_cast<int>(names.size())) return;
  // The number is turned into its name, since headers are stored by name: font 2 looks up
  // names[1].
  auto it = oes().headers.find({font_table, names[static_cast<std::size_t>(font - 1)]});
  if (it != oes().headers.end()) std::copy(it->second.begin(), it->second.end(), header);
}

// The caller owns the result and gives it back with ANN_NOTE_free_data, which also releases the
// separately allocated orientation.
ANN_NOTE_data_s* ANN_NOTE_init_creation_defaults() {
  if (zjhost::enter("ANN_NOTE_init_creation_defaults")) return nullptr;
  auto* data = zjhost::detail::take_or_raise<ANN_NOTE_data_s>(1, "a note's creation defaults");
  *data = ANN_NOTE_data_s{};
  data->colour = data->font = data->width = 1;
  data->char_height = data->char_width_factor = data->real_72 = data->line_spacing = 1.0;
  data->orientation = static_cast<int*>(SM_alloc(sizeof(int)));
  if (data->orientation == nullptr) {
    // The outer block is given back before the error is raised, as the caller never receives a
    // pointer to free. The line after this branch writes through orientation, so the raise must
    // not return.
    SM_free(data);
    zjhost::detail::raise_no_storage("a note's orientation");
  }
  *data->orientation = 1;
  return data;
}

// Works from the inside out: each line's text, the line array, the orientation, then the
// structure, which has to come last because the others are reached through it. Null data is
// accepted.
void ANN_NOTE_free_data(ANN_NOTE_data_s* data) {
  zjhost::releasing("ANN_NOTE_free_data", [data] {
    if (data == nullptr) return;
    // Everything is given back; the first error of a release is raised afterwards.
    std::exception_ptr first;
    // Each release runs in its own try block, so one that throws does not keep the later ones from
    // running.
    const auto give_back = [&first](auto&& release) {
      try {
        release();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    };
    // The null test is part of the loop condition, so a line count with no array frees no text.
    for (int i = 0; data->lines != nullptr && i < data->line_count; ++i)
      give_back([&] { TEXT_free(data->lines[i]); });
    if (data->lines != nullptr) give_back([&] { SM_free(data->lines); });
    if (data->orientation != nullptr) give_back([&] { SM_free(data->orientation); });
    give_back([&] { SM_free(data); });
    if (first) std::rethrow_exception(first);
  }, static_cast<const void*>(data));
}

namespace Orv::Annot {
// A return of 0 does not prove that a note was made: null data and a missing part also return 0
// and leave the note NULL_TAG, so callers must look at the tag.
int BasicNoteFactory::FromNoteData(const ANN_NOTE_data_s* data, tag_t* note) {
  *note = NULL_TAG;
  if (auto st = zjhost::enter_j("Orv::Annot::BasicNoteFactory::FromNoteData")) return *st;
  // A nonzero prepared answer is returned as the error code before anything is created.
  if (int code = static_cast<int>(zjhost::answers().pop_int("Orv::Annot::BasicNoteFactory::FromNoteData", 0)))
    return code;
  if (data == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "FromNoteData: null data");
    return 0;
  }
  tag_t part = zjhost::rm_part_of(zjhost::work_part());
  if (part == NULL_TAG) return 0;
  *note = zjhost::rm::create_entity(part, RM_TYPE_DRAFTING_AID, 1);
  RM_change_entity_class(*note, BasicNoteClassId, -1, nullptr);
  // A note of the current annotation model, with its note data record [1194].
  zjhost::annot::set_converted_to_v16(*note, true);
  zjhost::rm::Record note_data;
  note_data.elements.push_back(zjhost::rm::Element::Int(1));
  zjhost::rm::add_record(*note, zjhost::rm::rtc(1194), std::move(note_data));
  // Its text is one text block: the lines, the last one ended by the end-of-text
  // character (3), at the note's origin, angle (degrees here, radians in the block),
  // sizes, font, width and colour.
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  zjhost::annot::NoteFromData n{};
  // The characters are copied into strings, so the note keeps its text after the caller frees the
  // data.
  for (int i = 0; data->lines != nullptr && i < data->line_count; ++i) n.lines.emplace_back(TEXT_ask_chars(data->lines[i]));
  ANN_TEXT_block_data_s block;
  // Line breaks go between lines, not after the last: "A" and "B" become "A\nB", followed by the
  // end character. Without lines the block holds the end character alone.
  for (std::size_t i = 0; i < n.lines.size(); ++i) block.text += (i > 0 ? "\n" : "") + n.lines[i];
  block.text += '\3';
  std::copy(data->origin, data->origin + 3, block.origin);
  // 90 degrees becomes about 1.5708 here, whereas the stored copy further down keeps 90.
  block.angle = data->angle * kRadiansPerDegree;
  block.char_size = data->char_height;
  block.aspect_ratio = data->char_width_factor;
  block.line_spacing = data->line_spacing;
  block.font = data->font;
  block.width = data->width;
  block.colour = data->colour;
  zjhost::annot::add_text_block(*note, block);
  for (int i = 0; i < 3; ++i) n.origin[i] = data->origin[i];
  n.colour = data->colour;
  n.font = data->font;
  n.width = data->width;
  // A missing orientation is recorded as 0, distinct from the 1 that the creation defaults supply.
  n.orientation = data->orientation != nullptr ? *data->orientation : 0;
  n.int_92 = data->int_92;
  n.char_height = data->char_height;
  n.char_width_factor = data->char_width_factor;
  n.real_72 = data->real_72;
  n.line_spacing = data->line_spacing;
  n.angle = data->angle;
  n.vertical = data->vertical != 0;
  // This copy is what note_from_data answers from and what the "note_data" member saves.
  oes().notes[*note] = std::move(n);
  return 0;
}
}  // namespace Orv::Annot

namespace zjhost::annot {
// The pointer leads into the store. It outlives the adding of other notes, since map nodes do not
// move, but not a reset.
const NoteFromData* note_from_data(tag_t note) {
  auto it = oes().notes.find(note);
  return it == oes().notes.end() ? nullptr : &it->second;
}
// Replaces an earlier header of the same table and name; the array must hold nine values.
void set_font_header(tag_t font_table, const std::string& name, const double header[9]) {
  std::array<double, 9>& h = oes().headers[{font_table, name}];
  std::copy(header, header + 9, h.begin());
}
}  // namespace zjhost::annot
