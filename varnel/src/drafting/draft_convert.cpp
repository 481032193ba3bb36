// The drafting release step of parts from V13 to QJ7.5: drawings, section lines,
// section views, silhouettes, crosshatch and view members take the later forms, sub-
// step by sub-step under their version gates and in a fixed order; also the view
// letters, rotation letters and section-line letters of old drawings.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/part_conversion_pass.h"
#include "drafting/record_access.h"
#include "drafting/sx.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Goes with a line number into each note, assertion and stamped error raised here, so a report is
// traced by this text. It is a label; nothing here opens it as a path.
constexpr const char* kSourceFile = "varnel/no/ind/draft_convert";

// Record-code indexes.
enum : int {
  // These are indexes, not the record codes themselves: count_of and link_of take them as they
  // are, while the rm routines need the value that code() returns for them.
  kSystemData = 88,
  kTextLine = 104,
  kBoundaryMembers = 176,
  kOnDrawing = 627,
};

// Longest text, in characters, that a line may have and stay unsplit: a line of exactly 133 is
// left alone, one of 134 is split.
constexpr int kTextLineLimit = 133;
constexpr int kTextWordItem = 7;
constexpr int kDraftingAidType = 25;
constexpr int kDimensionType = 26;
constexpr int kViewType = 60;
constexpr int kDrawingType = 62;
constexpr int kSectionLineType = 202;
// The same number as kCrosshatchSubtype, but a subtype has meaning only within its type: this one
// is compared on section lines (type 202), the other on drafting aids (type 25).
constexpr int kStandaloneSubtype = 6;
constexpr int kCrosshatchSubtype = 6;
// Subtypes of drafting aids whose text blocks are searched for long lines. Dimensions are searched
// whatever their subtype.
constexpr int kLongLineSubtypes[] = {1, 2, 3, 4, 5, 7, 13, 37};
constexpr int kHatchSubtypes[] = {6, 11, 12};
constexpr double kIdentityTolerance = 1e-10;
constexpr int kLabelTextMax = 132;

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::link_of;

// Built once and shared read-only by the sub-steps. The version is the one the part came in with
// and does not advance as sub-steps finish, so a gate or a body that tests it gets the same answer
// throughout the run.
struct Context {
  int version;
  tag_t work;
  tag_t rm_part;
};

// Every entity of the type not logged for deletion, in cycle order.
template <class Step>
void for_each_of_type(tag_t rm_part, int type, Step step) {
  // The tags are gathered before the first step runs, so a step may create or log entities without
  // disturbing the cycle. The deletion test, by contrast, is made just before each step, so an
  // entity that an earlier step logged for deletion is passed over.
  varnel::HostArray<tag_t> all;
  RM_ask_all_entities_by_type(rm_part, type, all.count_out(), all.out());
  for (int i = 0; i < all.count(); ++i)
    if (!UPDATE_is_entity_logged_to_delete(all[i])) step(all[i]);
}

// With a word, the format must hold one %s for it. Without one, the text itself is passed as the
// argument of "%s", so a percent sign in it is printed and not read as a conversion.
void note(int line, const char* format, const char* word = nullptr) {
  if (word != nullptr)
    ERROR_note(kSourceFile, line, format, word);
  else
    ERROR_note(kSourceFile, line, "%s", format);
}

// The style is an int at a byte offset inside the host's parameter block. It is copied out with
// memcpy because the block is plain bytes, with no promise that the offset suits a direct int
// access.
int section_line_style(tag_t line) {
  SXLINETYP parms;
  SX_get_sxlparms(line, &parms);
  int style = 0;
  std::memcpy(&style, parms.bytes + SXLINETYP_STYLE_OFFSET, sizeof style);
  return style;
}
// Reads the whole block, changes the style bytes and writes the block back, so the line's other
// parameters keep their values. Writing a block that was not first filled would overwrite them
// with garbage.
void set_section_line_style(tag_t line, int style) {
  SXLINETYP parms;
  SX_get_sxlparms(line, &parms);
  std::memcpy(parms.bytes + SXLINETYP_STYLE_OFFSET, &style, sizeof style);
  SX_set_sxlparms(line, &parms);
}

// ---------------------------------------------------------------------------
// Long text lines (v 32)
// ---------------------------------------------------------------------------
// A line is read whole from its record: a stored line may be longer than a line
// record holds today, which is why it is split.
std::string text_of_line(tag_t block, int record) {
  const int c = code(kTextLine);
  std::vector<char> buffer(4096);
  int capacity = static_cast<int>(buffer.size());
  int length = 0;
  rm405(&block, &c, &record, &capacity, buffer.data(), &length);
  // The length reported by the host is held between 0 and the buffer size, so a negative or too
  // large answer cannot make the string read outside the buffer.
  return std::string(buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, capacity)));
}

// Splits the long lines of one text block: each line is a record of code 104 of the
// block's entity.
void split_block_lines(tag_t block) {
  const int c = code(kTextLine);
  for (int record = 1; record <= count_of(block, kTextLine); ++record) {
    const std::string text = text_of_line(block, record);
    if (static_cast<int>(text.size()) <= kTextLineLimit) continue;
    varnel::HostArray<char*> pieces;
    // The host chooses the break points; the limit is only passed to it. If it gives no pieces,
    // the loop below does nothing and the line keeps its text.
    DRF_split_drafting_text(text.c_str(), kTextLineLimit, pieces.count_out(), pieces.out());
    // The pieces are the host's: each is given back with the array.
    struct Free {
      // Held by reference and declared after pieces, so this destructor runs first and frees the
      // strings while the array that lists them still exists. That holds when an error leaves the
      // loop early, too.
      varnel::HostArray<char*>& p;
      ~Free() {
        for (int i = 0; i < p.count(); ++i)
          if (p[i] != nullptr) varnel::clean_up("SM_free", [&] { SM_free(p[i]); });
      }
    } free_pieces{pieces};
    for (int i = 0; i < pieces.count(); ++i) {
      const char* piece = pieces[i] != nullptr ? pieces[i] : "";
      int length = static_cast<int>(std::strlen(piece));
      // A piece over the limit is reported only when checking is switched on.
      if (length > kTextLineLimit && MACH__checking_level > 0)
        ERROR_assertion_failed(kSourceFile, __LINE__, "length <= ED_TEXT_REC_MAX");
      int item = 1;
      // The first piece goes back into the record the line already had; only the later pieces need
      // records of their own.
      if (i == 0) {
        rm435(&block, &c, &record, &item, &length, piece);
        continue;
      }
      // Word 7 of the line goes with each piece (a line record without one has none).
      int word = 0;
      int word_item = kTextWordItem;
      int one = 1;
      // Asked of the record written last, before the new one is added. As each new record receives
      // the word in its turn, the value passes from piece to piece down to the last. The length
      // test keeps word 7 from being read out of a record shorter than that.
      const bool has_word = RM_ask_record_length(block, c, record) >= kTextWordItem;
      if (has_word) rm422(&block, &c, &record, &word_item, &one, &word);
      // The new record is made relative to the current one, and record then moves on to it. The
      // text and word 7 written next must go to the moved number, or they would overwrite the
      // preceding piece.
      rm216(&block, &c, &record);
      ++record;
      rm435(&block, &c, &record, &item, &length, piece);
      if (has_word) rm432(&block, &c, &record, &word_item, &one, &word);
    }
  }
}

// Every text block of the entity; a block whose lines are held by text objects rather
// than line records has no line to split.
void split_long_lines(tag_t entity) {
  const int blocks = ANN_TEXT_ask_text_block_count(entity);
  for (int b = 1; b <= blocks; ++b) {
    if (ANN_TEXT_ask_line_count(entity, b) < 1) continue;
    tag_t block = NULL_TAG;
    char* chars = nullptr;
    ANN_TEXT_ask_text_data(entity, b, 1, &block, &chars);
    varnel::HostArray<char> owned(chars);
    if (block != NULL_TAG) split_block_lines(block);
  }
}

// Drafting aids are filtered by subtype and dimensions are all taken; both then go through
// split_long_lines.
void long_text_lines(const Context& cx) {
  for_each_of_type(cx.rm_part, kDraftingAidType, [](tag_t aid) {
    const int subtype = RM_ask_entity_subtype(aid);
    if (std::find(std::begin(kLongLineSubtypes), std::end(kLongLineSubtypes), subtype) == std::end(kLongLineSubtypes))
      return;
    split_long_lines(aid);
  });
  for_each_of_type(cx.rm_part, kDimensionType, [](tag_t dimension) { split_long_lines(dimension); });
}

// ---------------------------------------------------------------------------
// Attributes: the vertical-note attribute (v 33), offset section lines (v <= 45)
// ---------------------------------------------------------------------------
constexpr const char* kNoteClass = "ZJ$ ANN Drafting Note";
// Title and class together identify the attribute definition, and the host calls do not agree on
// their order: ATTR_ask_def_exist takes the title first, the others used here take the class
// first.
constexpr const char* kVerticalTitle = "Vertical Orientation";

// Deletes a definition; false when it is still there afterwards.
bool delete_definition(const char* cls, const char* title) {
  // Success is judged by asking for the definition again, not by an answer from the delete call.
  ATTR_delete_attr(cls, title);
  return !ATTR_ask_def_exist(title, cls);
}

void vertical_note_attribute(const Context&) {
  varnel::HostArray<tag_t> users;
  // The answer picks the path: 8 goes straight to deleting the definition, 0 first takes the
  // attribute off each listed user, 2 ends quietly with nothing done, and any other value leaves a
  // note. No path stops the conversion.
  const int answer = ATTR_ask_users(kNoteClass, kVerticalTitle, users.count_out(), users.out());
  if (answer == 8) {
    if (!delete_definition(kNoteClass, kVerticalTitle))
      note(__LINE__, "Vertical attribute deletion failure - report a PR");
  } else if (answer == 0) {
    for (int i = 0; i < users.count(); ++i) {
      if (MACH__checking_level > 0 && !ANN_NOTE_is_vertical_note(users[i]))
        ERROR_assertion_failed(kSourceFile, __LINE__, "ANN_NOTE_is_vertical_note(entity)");
      // Users give up the attribute before the definition is deleted below.
      ATTR_delete_user(users[i], kNoteClass, kVerticalTitle);
    }
    if (!delete_definition(kNoteClass, kVerticalTitle))
      note(__LINE__, "Vertical attribute deletion failure - report a PR");
  } else if (answer != 2) {
    note(__LINE__, "Vertical note conversion failed - report a PR");
  }
}

// Sets an integer member of a section line's object. The object is logged before it is changed, so
// the order of the two calls matters; a tag without an object is passed over.
void set_line_int(tag_t line, const Orv::OM::AttributeId& att, int value) {
  Orv::OM::Object* o = RM_ask_entity_of_tag(line);
  if (o == nullptr) return;
  OM__log(o);
  OM_set_int(o, att, value);
}

void offset_section_line_attributes(const Context&) {
  constexpr const char* kClass = "Offset Section Line";
  const struct {
    const char* title;
    int kind;
    const char* word;
  } kinds[] = {{"Offset Toggle Value", 1, "Toggle"}, {"Offset Background Value", 2, "Background"}};
  // Both attributes take the same course, one after the other. Trouble with the first leaves a
  // note and does not keep the second from being converted.
  for (const auto& k : kinds) {
    if (!ATTR_ask_def_exist(k.title, kClass)) continue;
    varnel::HostArray<tag_t> users;
    const int answer = ATTR_ask_users(kClass, k.title, users.count_out(), users.out());
    if (answer == 8) {
      if (!delete_definition(kClass, k.title))
        note(__LINE__, "Cannot delete Offset Section Line %s attribute - please report this problem.", k.word);
    } else if (answer == 0) {
      for (int i = 0; i < users.count(); ++i) {
        const tag_t user = users[i];
        const int type = RM_ask_entity_type(user);
        if (MACH__checking_level > 0 && type != kSectionLineType)
          ERROR_assertion_failed(kSourceFile, __LINE__, "type == RM_section_line_type");
        // Passes over entities of another type, and users that no longer hold the attribute by the
        // time their turn comes.
        if (type != kSectionLineType || !ATTR_ask_user_exist(user, kClass, k.title)) continue;
        // The value is stored in the line's own member before the attribute is deleted. With the
        // two steps reversed, the value could be gone before it was read.
        if (k.kind == 1)
          set_line_int(user, SX_line_members::offset_toggleAttId, SX_GetOffsetToggle(user));
        else
          set_line_int(user, SX_line_members::offset_backgroundAttId, SX_GetOffsetBackground(user));
        ATTR_delete_user(user, kClass, k.title);
      }
      // The definition is asked for again because it may already have gone with its last user;
      // that counts as done and leaves no note.
      if (ATTR_ask_def_exist(k.title, kClass) && !delete_definition(kClass, k.title))
        note(__LINE__, "Cannot convert Offset Section Line %s attribute - please report this problem.", k.word);
    } else if (answer != 2) {
      note(__LINE__, "Cannot find Offset Section Line %s attribute - please report this problem.", k.word);
    }
  }
}

// ---------------------------------------------------------------------------
// System data (v < 32), null links (v <= 39)
// ---------------------------------------------------------------------------
void system_data_fix(const Context& cx) {
  // Starting from the null tag gives the first entity of type 53, subtype 16 in the work part, and
  // only that one is treated. Without such an entity, or without the record on it, nothing
  // changes.
  tag_t entity = NULL_TAG;
  if (ES_cycle_entities_by_subtype(cx.work, 53, 16, &entity) == NULL_TAG) return;
  if (count_of(entity, kSystemData) == 0) return;
  const int c = code(kSystemData);
  const int one = 1;
  const tag_t null_tag = NULL_TAG;
  // Words 1, 3 and 4 become the null tag; word 2 is left out and keeps its value.
  for (int word : {1, 3, 4}) rm414(&entity, &c, &word, &one, &null_tag);
}

void null_links_of_type14(const Context& cx) {
  const int c = code(kBoundaryMembers);
  for_each_of_type(cx.rm_part, 14, [c](tag_t entity) {
    // Runs from the last record to the first, so removing one does not renumber those still to be
    // tested. With records 2 and 3 of three null, r = 3 goes, then r = 2, and r = 1 is tested at
    // its old place. Counting upwards, the record after a removed one would be missed.
    for (int r = count_of(entity, kBoundaryMembers); r >= 1; --r)
      if (link_of(entity, kBoundaryMembers, r) == NULL_TAG) rm310(&entity, &c, &r);
  });
}

// ---------------------------------------------------------------------------
// View letters and labels of old drawings
// ---------------------------------------------------------------------------
// A host text copied into at most kLabelTextMax characters.
std::string bounded(const char* text) {
  if (text == nullptr) return {};
  // Looks at no more than kLabelTextMax characters, so a text with no terminator within that
  // length is cut there and not read further.
  const std::size_t n = strnlen(text, kLabelTextMax);
  return std::string(text, n);
}

void rotation_letter(const Context&) {
  const char* first = nullptr;
  const char* second = nullptr;
  const char* rotation = nullptr;
  int i1 = 0;
  int i2 = 0;
  DMV_view_label_get_label_table_prefs(&first, &second, nullptr, &rotation, &i1, &i2);
  // The three texts are copied before the letter table is touched, so the tests and table calls
  // below work on strings owned here.
  const std::string a = bounded(first);
  const std::string b = bounded(second);
  const std::string r = bounded(rotation);
  // Goes on only if the rotation letter occurs in the first text and not in the second. With r =
  // "R", the texts "ABR" and "AB" pass; "ABR" and "BR" do not, and neither does a set in which one
  // of the three is empty.
  if (r.empty() || a.empty() || b.empty() || a.find(r) == std::string::npos || b.find(r) != std::string::npos)
    return;
  ANNOT_label_table* table = DRAWINGS_root_ask_letter_table();
  // The letter must be new to the table and have free status. After it is added, its status is
  // asked again and must be 0 before its label is used.
  if (table == nullptr || table->IsLetterInTable(r.c_str()) ||
      table->AskLetterStatus(r.c_str()) != ANNOT_LETTER_STATUS_FREE)
    return;
  if (!table->AddLetter(r.c_str()) || table->AskLetterStatus(r.c_str()) != 0) return;
  const tag_t label = table->AskLetterLabel(r.c_str());
  if (label == NULL_TAG) note(__LINE__, "Rotation letter %s is an invalid view letter", r.c_str());
  DRAWINGS_root_set_rotation_label(label);
}

// Number of labels held in the line's table; a tag without an object counts as having none.
int labels_in_table(tag_t line) {
  const Orv::OM::Object* o = RM_ask_entity_of_tag(line);
  return o == nullptr ? 0 : OM_ask_array_length(o, SX_line_members::label_in_tableAttId);
}

// Moves the label of the line's first section view from the view to the line, then has the host
// set the line's letter from that label's text. A line without a parent view, or whose parent is
// not a drafting member, gets a note and is left unchanged; one without section views is left
// quietly.
void section_line_letter(tag_t line) {
  const tag_t parent = SX_ask_parent_view_of_sxline(line);
  if (parent == NULL_TAG) {
    note(__LINE__, "Section line has no parent view. Delete section view to clean up the part.");
    return;
  }
  if (!VIEW_is_drafting_member(parent)) {
    note(__LINE__, "Parent view is not a drafting member view. Delete section view to clean up the part.");
    return;
  }
  varnel::HostArray<tag_t> views;
  varnel::HostArray<tag_t> notes;
  SX_ask_sxviews_of_sxline(line, views.count_out(), views.out());
  SX_origin_on_sxline_ask_notes(line, notes.count_out(), notes.out());
  if (views.count() == 0) return;
  const tag_t view = views[0];
  const tag_t label = VIEW_ask_label_pointer(view);
  // The label is stored as element 0 of the line's table before the view's pointer to it is
  // cleared, so the label is referenced from one side or the other throughout.
  if (label != NULL_TAG) {
    Orv::OM::Object* o = RM_ask_entity_of_tag(line);
    if (o != nullptr) {
      OM__log(o);
      const int element = 0;  // the first element
      OM_set_pointer_elem(o, SX_line_members::label_in_tableAttId, TAG_ask_pointer_of_tag(label), 1, &element);
    }
    VIEW_set_label_pointer(view, NULL_TAG);
  }
  // Three sources are possible: the view's own label, else the first label in the line's table,
  // else none. In the last case the text stays null and the line is still fixed up, without a
  // letter.
  tag_t text_label = label;
  if (text_label == NULL_TAG && labels_in_table(line) > 0) {
    Orv::OM::Object* first = nullptr;
    OM_ask_pointers(RM_ask_entity_of_tag(line), SX_line_members::label_in_tableAttId, 0, 1, &first);
    text_label = first == nullptr ? NULL_TAG : OM_ask_object_tag(first);
    if (text_label == NULL_TAG) return;
  }
  varnel::HostArray<char> text;
  if (text_label != NULL_TAG) {
    *text.out() = VIEW_view_label_ask_label(text_label);
    // The view's own label without text still fixes the line, with no letter; a
    // first label of the table without text leaves it.
    if (text.get() == nullptr && label == NULL_TAG) return;
  }
  SX_fixup_prev18_line_letter(view, text.get(), notes.count(), notes.get());
}

// The start of a reference, not the whole of one: the rest of the title and the closing bracket
// follow it in the text, so it matches each title beginning with SXLNLT.
constexpr const char* kLetterMarker = "<W@SXLNLT";

// The lines of a note, owned.
std::vector<std::string> note_lines(tag_t note) {
  // Copies each host line and frees it at once. A null line becomes an empty string, so the number
  // and positions of the lines stay as in the note and the list can be written back whole.
  varnel::HostArray<char*> lines;
  ANN_TEXT_ask_text(note, lines.count_out(), lines.out());
  std::vector<std::string> out;
  for (int i = 0; i < lines.count(); ++i) {
    out.emplace_back(lines[i] != nullptr ? lines[i] : "");
    if (lines[i] != nullptr) varnel::clean_up("SM_free", [&] { SM_free(lines[i]); });
  }
  return out;
}

// Replaces the whole text of the note, so the caller must pass all its lines, not just the changed
// one. The pointers given to the host point into those strings, which must stay unchanged until
// the call returns.
void replace_note_text(tag_t note, const std::vector<std::string>& lines, int line_member = 0) {
  std::vector<const char*> texts;
  for (const std::string& l : lines) texts.push_back(l.c_str());
  ANN_TEXT_params_s params;
  params.line = line_member;
  ANN_TEXT_replace_text(note, note, static_cast<int>(texts.size()), texts.data(), &params);
}

// Every note (drafting aid of subtype 1 of the work part) that is forced or not
// associated to a section line and references the title: the first reference in the
// first line holding the title becomes the letter (or goes).
void letter_references_in_notes(const std::string& title, const char* letter, bool forced) {
  // The complete form of a reference: title "SXLNLT7" gives "<W@SXLNLT7>". With letter "B", the
  // line "SECTION <W@SXLNLT7>" becomes "SECTION B"; with a null letter it becomes "SECTION ".
  const std::string reference = "<W@" + title + ">";
  for_each_of_type(PART_ask_rm_part_of_part(CONTEXT_ask_work_part()), kDraftingAidType,
                   [&](tag_t note) {
                     if (RM_ask_entity_subtype(note) != 1) return;
                     // When forced, notes associated to a section line are rewritten too;
                     // otherwise they are left as they are.
                     if (!forced && SX_line_is_note_associated(note)) return;
                     varnel::HostArray<char*> titles;
                     ANN_TEXT_ask_referenced_attrs(note, titles.count_out(), titles.out());
                     // Counts how often the note names the title. Each match then gets one pass of
                     // the loop below, which replaces one reference, so a note with two references
                     // is rewritten twice.
                     int matches = 0;
                     for (int i = 0; i < titles.count(); ++i) {
                       if (titles[i] != nullptr && title == titles[i]) ++matches;
                       if (titles[i] != nullptr) varnel::clean_up("SM_free", [&] { SM_free(titles[i]); });
                     }
                     for (int m = 0; m < matches; ++m) {
                       // The lines are read afresh on each pass because the pass before has
                       // replaced the note's text.
                       std::vector<std::string> lines = note_lines(note);
                       auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                         return l.find(title) != std::string::npos;
                       });
                       // Ends the work on this note, though passes may be left: no line holds the
                       // title, or the first that does lacks the complete reference.
                       if (line == lines.end()) return;
                       const std::size_t at = line->find(reference);
                       if (at == std::string::npos) return;
                       line->replace(at, reference.size(), letter == nullptr ? "" : letter);
                       replace_note_text(note, lines);
                       UPDATE_log_object_to_update(note);
                     }
                   });
}

// The view letter of a view's label note.
void view_letter_of_label_note(tag_t note, tag_t view) {
  // Turns the section-line letter reference in a view's label note into a reference to the view's
  // own letter, and carries the letter itself over to the view and the section line. The attribute
  // is looked up on the first type-11 entity of the work part; without that entity, or without a
  // marker in the note, nothing changes.
  RM_type_cursor_t cursor{};
  const tag_t holder = RM_start_type_cycle_in_part(CONTEXT_ask_work_part(), 11, &cursor);
  if (holder == NULL_TAG) return;
  std::vector<std::string> lines = note_lines(note);
  auto line = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find(kLetterMarker) != std::string::npos; });
  if (line == lines.end()) return;
  // The title runs from just after "<W@" to the bracket. For "<W@SXLNLT7>", at is 0 and close is
  // 10, so 7 characters are taken from position 3: "SXLNLT7".
  const std::size_t at = line->find(kLetterMarker);
  const std::size_t close = line->find('>', at);
  // A reference that is never closed names no attribute: the note stays as it is.
  if (close == std::string::npos) return;
  // The title in the locale's characters (as stored when the locale gives none).
  const std::string stored = line->substr(at + 3, close - at - 3);
  varnel::HostArray<char> local(to_locale(stored.c_str()));
  const std::string title = local.get() != nullptr ? local.get() : stored;
  const std::string reference = "<W@" + title + ">";
  const std::size_t dash = line->find('-', at);
  const bool has_dash = dash != std::string::npos;
  // Sorts the line by the first dash after the marker. A dash followed by "<", as in
  // "<W@SXLNLT7>-<W@SXLNLT7>", is the doubled form; a dash followed by anything else, or ending
  // the line, is free-standing. Without a dash, both flags are false.
  const bool doubled = has_dash && dash + 1 < line->size() && (*line)[dash + 1] == '<';
  const bool free_standing = has_dash && !doubled;

  std::string letter;
  bool has_letter = false;
  TEXT_t value = nullptr;
  // found says that the attribute exists, and its text may still be empty. The three outcomes part
  // here: an empty text removes the references, a letter is carried over, and a missing attribute
  // has only the note's references rewritten.
  const bool found = ES_read_att_by_title(holder, 4, title.c_str(), &value);
  const std::string text = found ? TEXT_ask_chars(value) : "";
  if (value != nullptr) TEXT_free(value);
  // Deletes the attribute under its title. The guard frees the title text even when the removal
  // throws.
  auto remove_attribute = [&] {
    TEXT_t t = TEXT_init_string(title.c_str());
    varnel::ModeGuard free_title([t] { TEXT_free(t); });
    ES_remove_attribute(holder, 4, t);
  };
  // An attribute without text has no letter to show, so its references are deleted: up to two in
  // this line, as the doubled form has, then those in the other notes, associated ones included.
  // The attribute goes last, once the notes have been dealt with.
  if (found && text.empty()) {
    for (int k = 0; k < 2; ++k) {
      const std::size_t r = line->find(reference);
      if (r == std::string::npos) break;
      line->erase(r, reference.size());
    }
    replace_note_text(note, lines);
    letter_references_in_notes(title, nullptr, true);
    remove_attribute();
    return;
  }
  if (found) {
    letter = text;
    has_letter = true;
    // The view's attribute follows the form of the label, so letter "B" is stored as "B-B" for a
    // doubled label. The section line's label takes the single letter either way.
    const std::string attr = doubled ? letter + "-" + letter : letter;
    VIEW_set_view_letter_attr(view, attr.c_str());
    SX_line_create_label(SX_ask_sxline_of_sxview(view), letter.c_str(), true);
  }
  // The new line: the letter references become the view's letter reference.
  varnel::HostArray<char*> tokens;
  // The line is rebuilt from tokens, so text around the references is carried over as it stands.
  // Each token is copied and freed as it is read.
  DMV_view_label_create_tokens(line->c_str(), tokens.count_out(), tokens.out());
  varnel::HostArray<char> view_reference;
  *view_reference.out() = PMTEXT_make_attr_ref_string(view, "VWLETTER", 1);
  const std::string view_ref = view_reference.get() != nullptr ? view_reference.get() : "";
  std::string rebuilt;
  bool replaced = false;
  bool after_first = false;  // the token right after the first letter reference
  for (int i = 0; i < tokens.count(); ++i) {
    const std::string token = tokens[i] != nullptr ? tokens[i] : "";
    if (tokens[i] != nullptr) varnel::clean_up("SM_free", [&] { SM_free(tokens[i]); });
    const bool is_letter = token.find(kLetterMarker) != std::string::npos;
    if (is_letter) {
      // A free-standing line has each letter reference replaced; the other forms keep a single
      // one, put where the first stood.
      if (free_standing || !replaced) rebuilt += view_ref;
      after_first = !replaced;
      replaced = true;
      continue;
    }
    // Drops the dash of the doubled form, but only directly after the first reference. If the
    // tokens are reference, "-", reference, the first gives the view reference, the dash is
    // skipped, and the second adds nothing, so one view reference remains. Later dashes in the
    // line are kept.
    if (doubled && after_first && token.find('-') != std::string::npos) {
      after_first = false;
      continue;
    }
    after_first = false;
    rebuilt += token;
  }
  VIEW_LABEL_prefs_s prefs;
  DMV_view_label_ask_view_parms(3, &prefs);
  DMV_convert_view_label_to_label_parms(rebuilt.c_str(), &prefs);
  // Set after the conversion has filled the preferences, so for a doubled label this value stands
  // whatever the conversion chose.
  if (doubled) prefs.letter_format = 2;
  VIEW_set_view_label_parms(view, &prefs);
  *line = rebuilt;
  // The iterator line points into lines, so the rebuilt text is already part of what is written
  // back here.
  replace_note_text(note, lines, lines.size() == 1 ? 2 : 0);
  UPDATE_log_object_to_update(note);
  if (has_letter) {
    SX_fixup_prev17_line_letter(view, letter.c_str());
    // Not forced, so notes associated to a section line are passed over; the rest get the letter
    // as plain text.
    letter_references_in_notes(title, letter.c_str(), false);
  }
  // Comes last because the notes above are found by their references to this title.
  if (found) remove_attribute();
}

// View members and labels (v <= 45): for views of 36 and below the name and scale
// attributes and the letter of the label note, then the host's QJ5 member conversion.
void view_members_and_labels(const Context& cx) {
  for_each_of_type(cx.rm_part, kViewType, [&cx](tag_t view) {
    Orv::Drawing::ViewMember* member = Orv::Drawing::ViewMember::GetViewMemberObject(view);
    if (member == nullptr) return;
    // Name, scale and label letter are done only up to version 36; the member conversion at the
    // end runs for each member view that reaches this sub-step.
    if (cx.version <= 36) {
      VIEW_set_view_name_attr(view);
      VIEW_set_view_scale_attr(view);
      const tag_t note = member->labelNote_;
      if (note != NULL_TAG && VIEW_ask_type(view) == 0) {
        view_letter_of_label_note(note, view);
        double origin[3];
        double offset[3];
        // Origin and offset are measured after the label text has been rewritten, so they describe
        // the note as it now reads.
        ANN_ask_origin(note, origin);
        DMV__ask_note_to_vw_boundry_offset(note, view, 2, offset);
        DMV_set_label_view(note, view, origin, offset);
      }
    }
    Orv::Drawing::ViewMember::ConvertQJ5MemberView(view);
  });
}

// ---------------------------------------------------------------------------
// Section lines (v <= 38, v <= 45, v >= 46)
// ---------------------------------------------------------------------------
template <class Step>
void for_each_section_line(tag_t rm_part, Step step) {
  // Section lines of subtype 6 are left out for each caller of this helper.
  for_each_of_type(rm_part, kSectionLineType, [&step](tag_t line) {
    if (RM_ask_entity_subtype(line) != kStandaloneSubtype) step(line);
  });
}

void section_line_repair(const Context& cx) {
  for_each_section_line(cx.rm_part, [&cx](tag_t line) {
    // Comes before the style test below, because it may put a label into the line's table and so
    // change the count that test reads.
    section_line_letter(line);
    double matrix[9];
    ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(line), matrix);
    // A matrix within 1e-10 of identity counts as identity and is kept. Otherwise the line is
    // given a new identity matrix made in the work part; if none is made, the line keeps the one
    // it has.
    if (!MTX3_is_identity(matrix, kIdentityTolerance)) {
      const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      tag_t made = NULL_TAG;
      ES_create_matrix_in_part(cx.work, identity, 3, &made);
      if (made != NULL_TAG) ES_set_matrix_of_entity(line, made);
    }
    // Style 4 goes to lines of display type 5 with at least four segments and at most two labels.
    // The rest are finished at this point, with letter and matrix already treated.
    if (SX_line_ask_display_type(line) != 5 || SX_ask_num_sxsegs_of_sxline(line) <= 3 || labels_in_table(line) > 2)
      return;
    set_section_line_style(line, 4);
    const tag_t view = SX_line_sxview_of_sxline(line);
    const tag_t label = view == NULL_TAG ? NULL_TAG : DMV_ask_view_label_of_view(view);
    if (label == NULL_TAG) return;
    logical first = false;
    logical second = false;
    DMV_view_label_ask_label_flags(label, &first, &second);
    // The dash is forced again from the flags the label already has. With neither flag set, the
    // label is not edited.
    if (first)
      DMV_view_label_edit_label_force_dash(view, first, second);
    else if (second)
      DMV_view_label_edit_label_force_dash(view, false, second);
  });
}

void section_line_style_one(const Context& cx) {
  for_each_section_line(cx.rm_part, [](tag_t line) {
    if (MACH__checking_level > 0 && SX_line_is_simple_3d_section_line(line))
      ERROR_assertion_failed(kSourceFile, __LINE__, "!sxlinePtr->IsSimple3DSectionLine()");
    // Clears the flag only on lines whose style is 1; lines of another style are not logged or
    // changed.
    if (section_line_style(line) == 1) set_line_int(line, SX_line_members::style_one_flagAttId, 0);
  });
}

void section_line_style_change(const Context&) {
  // Works on the parameters the host keeps under the null tag and does not cycle the lines. Style
  // 7 becomes 4 only if the linework check also holds; the check is not asked for another style.
  if (section_line_style(NULL_TAG) == 7 && Orv::Drawing::Linework::CheckExists()) set_section_line_style(NULL_TAG, 4);
}

// ---------------------------------------------------------------------------
// Views and drawings (v 40, v <= 40, v <= 45, v <= 47)
// ---------------------------------------------------------------------------
void shown_solid_rule(const Context& cx) {
  bool shown = false;
  for_each_of_type(cx.rm_part, 63, [&shown](tag_t entity) {
    // The cycle cannot be broken off from inside a step, so once a type-63 entity with the title
    // is found, the remaining ones return at once.
    if (shown) return;
    TEXT_t value = nullptr;
    shown = ES_read_att_by_title(entity, 4, "DMV_SX_SHOWN_SOLID", &value);
    if (value != nullptr) TEXT_free(value);
  });
  // One such entity is enough to change the drafting member views of the whole part; without one,
  // no view is touched.
  if (!shown) return;
  for_each_of_type(cx.rm_part, kViewType, [](tag_t view) {
    if (VIEW_is_drafting_member(view)) VIEW_set_sx_foreground(view, true);
  });
}

void view_member_version_stamp(const Context& cx) {
  for_each_of_type(cx.rm_part, kViewType, [&cx](tag_t view) {
    Orv::Drawing::ViewMember* member = Orv::Drawing::ViewMember::GetViewMemberObject(view);
    if (member == nullptr) return;
    OM_OM_log(member);
    // Stamps the version the part came in with, not the one it is converted to, narrowed to the 16
    // bits of the member. The object is logged before the write.
    member->version_ = static_cast<std::uint16_t>(cx.version);
    if (cx.version == 40) VIEW_set_adjacent_blends(view, true);
  });
}

void drawing_sketch_links(const Context&) {
  const tag_t root = CONTEXT_ask_root_part();
  RM_type_cursor_t cursor{};
  tag_t entity = RM_start_type_cycle_in_part(root, kDrawingType, &cursor);
  // A part without a drawing is finished here, so its views are not cycled either.
  if (entity == NULL_TAG) return;
  // The drawing, then the entities the host's cycle of views gives.
  tag_t view = NULL_TAG;
  do {
    const tag_t drawing_view = DWG_ask_drawing_view(entity);
    const tag_t sketch = Orv::Drawing::MemberView::AskSketchOfView(drawing_view);
    Orv::Drawing::DrawingLinks::SetDrawingView(entity, drawing_view);
    Orv::Drawing::DrawingLinks::SetDrawingViewSketch(entity, sketch);
    entity = ES_cycle_entities_by_type(root, kViewType, &view);
  } while (entity != NULL_TAG);
}

void view_boundary_segments(const Context& cx) {
  for_each_of_type(cx.rm_part, kViewType, [](tag_t view) {
    if (Orv::Drawing::ViewMember::GetViewMemberObject(view) != nullptr) PART__convert_view_boundary_segments(view);
  });
}

// ---------------------------------------------------------------------------
// Crosshatch (v <= 43, v <= 47)
// ---------------------------------------------------------------------------
void crosshatch_outside_drawing(const Context& cx) {
  for_each_of_type(cx.rm_part, kDraftingAidType, [](tag_t aid) {
    if (RM_ask_entity_subtype(aid) != kCrosshatchSubtype) return;
    // Crosshatch that belongs to a section, or that has an on-drawing record, is never judged by
    // position. Crosshatch whose view or drawing cannot be found is kept as well.
    if (SXE_is_xhatch_of_section(aid) || count_of(aid, kOnDrawing) > 0) return;
    const tag_t view = ES_VDG_ask_first_view(aid);
    const tag_t drawing = view == NULL_TAG ? NULL_TAG : DWG_ask_drawing_of_view(view);
    if (drawing == NULL_TAG) return;
    double corners[2][3];
    ANN_ask_box_corners(aid, corners);
    double m[9];
    ES_ask_matrix_values_of_entity(ES_ask_matrix_tag_of_entity(aid), m);
    double x[2];
    double y[2];
    for (int i = 0; i < 2; ++i) {
      // Takes the x and y of each box corner through the hatch's matrix; the corner's z is left
      // out.
      x[i] = m[0] * corners[i][0] + m[3] * corners[i][1];
      y[i] = m[1] * corners[i][0] + m[4] * corners[i][1];
    }
    // Both corners at or below zero in x, or both in y, put the box outside without asking for the
    // sheet's size. A box reaching across an edge stays.
    bool outside = (x[0] <= 0 && x[1] <= 0) || (y[0] <= 0 && y[1] <= 0);
    if (!outside) {
      // A drawing without a size cannot tell.
      double size[2] = {0, 0};
      if (DWG_ask_size(drawing, size) == 0) {
        double f = 1.0;
        DWG_ask_part_to_drawing_factor(drawing, &f);
        // The nearer corner is scaled to drawing units and compared with the far edge: size[1]
        // bounds x and size[0] bounds y. With an identity matrix, factor 1, size {8.5, 11} and
        // corners (12, 2) and (15, 4), the smaller x is 12, which exceeds 11, so the hatch is
        // outside.
        outside = std::min(x[0], x[1]) * f > size[1] || std::min(y[0], y[1]) * f > size[0];
      }
    }
    if (outside) UPDATE_log_entity_to_delete(aid);
  });
}

void crosshatch_sections_and_maps(const Context&) {
  // Taken from the root part, not from the context, whose rm_part belongs to the work part.
  const tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_root_part());
  for_each_of_type(rm_part, kDraftingAidType, [](tag_t aid) {
    const int subtype = RM_ask_entity_subtype(aid);
    if (std::find(std::begin(kHatchSubtypes), std::end(kHatchSubtypes), subtype) == std::end(kHatchSubtypes)) return;
    auto* hatch = dynamic_cast<ANN_HATCH*>(RM_ask_entity_of_tag(aid));
    if (hatch == nullptr) return;
    const bool custom = Orv::Annot::HatchUtils::IsCustomSymbolCrosshatch(aid);
    varnel::HostArray<tag_t> sections;
    hatch->GetRMSections(sections.count_out(), sections.out());
    // Custom-symbol crosshatch does not get its old sections carried over, yet they are removed
    // below all the same. For the others, the sections must be read and set before that removal.
    if (!custom && sections.count() > 0) hatch->SetSections(sections.count(), sections.get());
    hatch->RemoveRMSections();
    if (hatch->GetNumberRMMaps() <= 0) return;
    varnel::HostArray<tag_t> maps;
    hatch->GetRMMaps(maps.count_out(), maps.out());
    // Same order as for the sections: read the old maps, set them in the new place, then remove
    // the old ones. A hatch without old maps has already returned, so its present maps are not
    // replaced by an empty list.
    hatch->SetMaps(maps.count(), maps.get());
    hatch->RemoveRMMaps();
  });
}

// ---------------------------------------------------------------------------
// The sub-steps in their order
// ---------------------------------------------------------------------------
// A sub-step that cycles views, section lines, crosshatch, type-14 or type-63 entities
// runs in a storage mark, and an error passing through it carries this file and the
// sub-step's line. The host's own conversions and the other sub-steps pass errors on
// as they come. The section-line style-1 flag (section lines) and the crosshatch
// sections and maps (crosshatch) cycle too but are not among the stamped sub-steps:
// their errors pass unstamped, like step 1's.
struct SubStep {
  // Plain function pointers suffice because the macros' lambdas capture nothing; what a sub-step
  // needs reaches it through the version or the context.
  bool (*gate)(int v);
  void (*run)(const Context&);
  // Line of the sub-step's row in the table, since __LINE__ in a macro gives the line where the
  // macro is used. Errors of a cycling sub-step are stamped with it.
  int line;
  bool cycling;
};

// The gate is written in terms of v and the body in terms of cx, names that this macro supplies.
// The cast to void is for rows whose body does not use cx.
#define DRAFT_STEP(gate, body) \
  SubStep { [](int v) { return gate; }, [](const Context& cx) { (void)cx; body; }, __LINE__, false }
// Differs in the flag, which gives the sub-step its storage mark and error stamp. Moving a row
// between the two macros changes how its errors are reported, not when it runs.
#define CYCLING_STEP(gate, body) \
  SubStep { [](int v) { return gate; }, [](const Context& cx) { body; }, __LINE__, true }

// NOLINTNEXTLINE: one row per sub-step
const SubStep kSubSteps[] = {
    CYCLING_STEP(v == 32, long_text_lines(cx)),
    DRAFT_STEP(v == 33, vertical_note_attribute(cx)),
    DRAFT_STEP(v < 32, SL_convert_to_sil_parms(cx.version, cx.rm_part)),
    DRAFT_STEP(v < 32, SXE_convert_to_sxe_parms(cx.version, cx.rm_part)),
    DRAFT_STEP(v < 32, system_data_fix(cx)),
    DRAFT_STEP(v <= 32, SX_convert_aligned_section_views(cx.rm_part)),
    DRAFT_STEP(v <= 32, SX_clear_sxline_fields_v32(cx.rm_part)),
    DRAFT_STEP(v <= 33, SX_convert_section_lines(cx.rm_part)),
    DRAFT_STEP(v <= 33, SX_convert_parent_view_links(cx.rm_part)),
    DRAFT_STEP(v <= 34, SL_fixup_pre_v15_sils(cx.rm_part, cx.version)),
    DRAFT_STEP(v <= 34, SX_sleep_invisible_sections(cx.rm_part, cx.version)),
    DRAFT_STEP(v <= 36, TABNOT_delete_unused_pre_qj2_cells()),
    DRAFT_STEP(v <= 36, SX_convert_breaklines_and_pictorials(cx.rm_part)),
    DRAFT_STEP(v > 34 && v <= 37, SL_fixup_pre_v18_sils(cx.rm_part)),
    DRAFT_STEP(v <= 37, SX_convert_preV18_pictorial_sxlines()),
    CYCLING_STEP(v <= 38, section_line_repair(cx)),
    CYCLING_STEP(v <= 39, rotation_letter(cx)),
    CYCLING_STEP(v <= 39, null_links_of_type14(cx)),
    DRAFT_STEP(v <= 39, SL_fixup_pre_qj2_sils(cx.rm_part)),
    DRAFT_STEP(v <= 39, SX_fixup_sxline_vdep_recs()),
    CYCLING_STEP(v == 40, shown_solid_rule(cx)),
    DRAFT_STEP(v <= 40, DEDGE_cleanup_vde_in_group()),
    CYCLING_STEP(v <= 40, view_member_version_stamp(cx)),
    DRAFT_STEP(v <= 43, SX_fixup_sxline_layer()),
    CYCLING_STEP(v <= 43, crosshatch_outside_drawing(cx)),
    DRAFT_STEP(v <= 45, offset_section_line_attributes(cx)),
    CYCLING_STEP(v <= 45, view_members_and_labels(cx)),
    DRAFT_STEP(v <= 45, section_line_style_one(cx)),
    DRAFT_STEP(v <= 45, drawing_sketch_links(cx)),
    DRAFT_STEP(v >= 46, section_line_style_change(cx)),
    DRAFT_STEP(v <= 46, SL_fixup_pre_qj7_sils(cx.rm_part)),
    DRAFT_STEP(v <= 46, Orv::Annot::HatchUtils::RemoveCorruptCrosshatchMaps()),
    DRAFT_STEP(v <= 47, crosshatch_sections_and_maps(cx)),
    CYCLING_STEP(v <= 47, view_boundary_segments(cx)),
};

#undef CYCLING_STEP
#undef DRAFT_STEP

}  // namespace

// Walks the table from top to bottom and runs each sub-step whose gate accepts the version, so the
// order of the rows is the order of conversion. Version 40 begins at shown_solid_rule and skips
// section_line_style_change; a version above 47 runs only section_line_style_change. An error ends
// the walk and goes on to the caller, leaving later sub-steps undone.
void DRAFT_convert_part(int version) {
  const tag_t work = CONTEXT_ask_work_part();
  // The transient mark is cleared on the way out only when this step set it.
  std::optional<varnel::TransientModBracket> mark;
  // Below version 21 the bracket stays empty. Otherwise it lives until the function returns and so
  // spans all the sub-steps.
  if (version >= 21) mark.emplace(work);
  const Context cx{version, work, PART_ask_rm_part_of_part(work)};
  for (const SubStep& s : kSubSteps) {
    if (!s.gate(version)) continue;
    if (!s.cycling) {
      s.run(cx);
      continue;
    }
    // One mark for each cycling sub-step, ended before the next begins. It is declared outside the
    // try block, so it is still in place while an error is being stamped.
    varnel::StorageMark storage;
    try {
      s.run(cx);
    } catch (...) {
      varnel::stamp_and_rethrow(kSourceFile, s.line);
    }
  }
}
