// Parts lists of old parts: the mode, column and member records of a parts list
// brought to the V11 to V15 layout (callout style and title, attribute titles, the
// callout symbol's offset, fourteen columns, member quantities).
#include <cstring>
#include <string>
#include <vector>

#include "drafting/plist.h"
#include "drafting/record_access.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Upgrades the records of a parts list in place, in separate steps that each find or are given a
// parts list and return quietly when it has nothing to convert. The steps for the mode record and
// the callout column read a whole record into a local struct, change one field and write it all
// back through the plist writers, where over-long texts are cut. The member step moves quantities
// from kOldMembers to kMembers, and the style step searches kMembers, so it sees only members
// already linked there. Exceptions are stamped and passed on, and records written before the
// failure are not restored here.
constexpr const char* kSourceFile = "varnel/no/ind/plist_convert";

// Record-code indexes.
enum : int {
  kGeneralData = 42,
  kCalloutNote = 111,
  kColumns = 438,
  kOldMembers = 440,
  kMemberLinks = 796,
  kSymbolLinks = 1331,
  kMembers = 1598,
  kMemberBack = 1599,
  kHeader = 1600,
};
// These literal codes go to the record calls as they stand, while the indexes above are first
// turned into codes with code().
constexpr int kModeCode = 1055654;
constexpr int kColumnCode = 1776510;
constexpr int kOldMemberCode = 135011207;
constexpr int kMemberCode = 135095271;

constexpr int kTextLimit = 133;
constexpr int kKeptColumns = 14;
constexpr int kFaceToken = 5002;
constexpr int kSubItemKind = 8;
constexpr std::size_t kSymbolStyle = 2116;
constexpr std::size_t kTextSize1 = 280;
constexpr std::size_t kTextSize2 = 32;
constexpr const char* kCallout = "CALLOUT";

using varnel::drafting::code;
using varnel::drafting::count_of;
using varnel::drafting::entity_link_of;

// The messages of one kind of text when it is too long: the log line at checking
// level 0, the internal error above it.
struct TextKind {
  // Takes one number, the limit.
  const char* log;
  // Takes two numbers, the actual length and then the limit; limited() passes them in that order.
  const char* check;
};
constexpr TextKind kHeaderLine1 = {"Truncating parts list header to %d bytes\n",
                                   "Header line one length is %d which exceeds maximum of %d"};
constexpr TextKind kHeaderLine2 = {"Truncating parts list header to %d bytes\n",
                                   "Header line two length is %d which exceeds maximum of %d"};
constexpr TextKind kColumnTitle = {"Truncating parts list attribute to %d bytes\n",
                                   "Parts list attribute title length is %d which exceeds maximum of %d"};
constexpr TextKind kColumnFormat = {"Truncating parts list attribute to %d bytes\n",
                                    "Parts list format length is %d which exceeds maximum of %d"};
constexpr TextKind kModeTitle = {"Truncating parts list attribute to %d bytes\n",
                                 "Attribute title length is %d which exceeds maximum of %d"};

// Owns a host text.
class Text {
 public:
  explicit Text(const std::string& chars) : t_(TEXT_init_string(chars.c_str())) {}
  ~Text() {
    varnel::clean_up("TEXT_free", [this] { TEXT_free(t_); });
  }
  // Not copyable, because two owners would free the same host text twice.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  TEXT_t get() const { return t_; }

 private:
  TEXT_t t_;
};

// A text as the records take it: one shorter than the limit as it is, a longer one
// cut to the limit and reported. Above checking level 0 the report is an internal
// error, and the text is cut all the same: a record never holds more.
std::string limited(const std::string& text, const TextKind& kind) {
  // Lengths are counted in bytes: 132 bytes pass unchanged, while 133 already take the reporting
  // path below.
  if (static_cast<int>(text.size()) < kTextLimit) return text;
  if (MACH__checking_level == 0)
    ERROR_lprintf(kind.log, kTextLimit);
  else
    ERROR_internal(kSourceFile, __LINE__, kind.check, static_cast<int>(text.size()), kTextLimit);
  Text cut(text);
  TEXT_truncate(cut.get(), kTextLimit);
  // The characters are copied into the returned string before cut goes out of scope and frees the
  // host text.
  return TEXT_ask_chars(cut.get());
}

// An attribute without a string reads as empty; building a std::string from a null pointer would
// be undefined.
std::string text_of(const Orv::OM::Object* record, const Orv::OM::AttributeId& att) {
  const char* chars = OM_ask_string(record, att);
  return chars != nullptr ? std::string(chars) : std::string();
}

// The search starts from the null tag, and callers take a null result to mean that there is no
// parts list.
tag_t first_parts_list() {
  int type = RM_TYPE_PARTS_LIST;
  tag_t plist = NULL_TAG;
  return es0064(&type, &plist);
}

// The mode record as plist_read_mode_record hands it out.
struct Mode {
  std::string title;
  double value = 0.0;
  int ints[6] = {};
};

// The columns as plist_read_column hands them out.
struct Column {
  std::string lin1, lin2, title, format;
  int ints[3] = {};
};

}  // namespace

bool plist_read_mode_record(tag_t parts_list, std::string* title, double* value, int ints[6]) {
  // A parts list saved without its mode record has no settings to convert.
  if (varnel::drafting::count_of_code(parts_list, kModeCode) == 0) return false;
  Orv::RM_complex_record* record = RM_ask_complex_record(parts_list, kModeCode, 1, 0, 1);
  if (record == nullptr) return false;
  *title = text_of(record, RPMODS::stitleAttId);
  *value = OM_ask_real(record, RPMODS::valueAttId);
  OM_ask_ints(record, RPMODS::intsAttId, 0, 6, ints);
  // ints was filled before this test, so a stored 7 becomes 0 in the record while the caller still
  // receives 7.
  if (ints[0] < 0 || ints[0] > 4) {
    const int zero = 0;
    OM_set_ints(record, RPMODS::intsAttId, 0, 1, &zero);
  }
  return true;
}

// Apart from int 5 every value is replaced, so a caller that wants to change one setting must
// first read the record and pass the rest back.
void plist_write_mode_record(tag_t parts_list, const std::string& title, const int ints[6], double value) {
  Orv::RM_complex_record* record = RM_ask_complex_record(parts_list, kModeCode, 1, 0, 0);
  OM_set_string(record, RPMODS::stitleAttId, limited(title, kModeTitle).c_str());
  OM_set_real(record, RPMODS::valueAttId, value);
  OM_set_ints(record, RPMODS::intsAttId, 0, 4, ints);  // ints 1 to 4; int 5 stays
  OM_set_ints(record, RPMODS::intsAttId, 5, 1, ints + 5);
}

// When there is no record the outputs keep whatever they held, so callers must test the result
// before using them.
bool plist_read_column(tag_t parts_list, int column, std::string* lin1, std::string* lin2, std::string* title,
                       std::string* format, int ints[3]) {
  Orv::RM_complex_record* record = RM_ask_complex_record(parts_list, kColumnCode, column, 0, 1);
  if (record == nullptr) return false;
  *lin1 = text_of(record, RPFLDS::lin1AttId);
  *lin2 = text_of(record, RPFLDS::lin2AttId);
  *title = text_of(record, RPFLDS::atitleAttId);
  *format = text_of(record, RPFLDS::frmtAttId);
  OM_ask_ints(record, RPFLDS::intsAttId, 0, 3, ints);
  return true;
}

// Replaces all four texts and the three ints together; unchanged fields have to be passed back as
// read. Each text is limited on its own, so one call can report several cuts.
void plist_write_column(tag_t parts_list, int column, const std::string& lin1, const std::string& lin2,
                        const std::string& title, const std::string& format, const int ints[3]) {
  Orv::RM_complex_record* record = RM_ask_complex_record(parts_list, kColumnCode, column, 0, 0);
  OM_set_string(record, RPFLDS::lin1AttId, limited(lin1, kHeaderLine1).c_str());
  OM_set_string(record, RPFLDS::lin2AttId, limited(lin2, kHeaderLine2).c_str());
  OM_set_string(record, RPFLDS::atitleAttId, limited(title, kColumnTitle).c_str());
  OM_set_string(record, RPFLDS::frmtAttId, limited(format, kColumnFormat).c_str());
  OM_set_ints(record, RPFLDS::intsAttId, 0, 3, ints);
}

// Walks the sub-items of kind kSubItemKind for as long as the status is 3 and returns the first
// type from 7 to 16. Types 3, 9, 12 would give 9. The result 0 means that none was in range, and
// callers treat it as "no style".
int plist_ask_idsym_shape(tag_t symbol) {
  int handle = 0;
  du100(&symbol, &handle);
  const int kind = kSubItemKind;
  int status = 0;
  for (du180(&handle, &kind, &status); status == 3; du181(&handle, &kind, &status)) {
    int type = 0;
    du182(&handle, &type);
    if (type >= 7 && type <= 16) return type;
  }
  return 0;
}

// The first linked drafting aid of subtype 3 decides, and later records are not looked at. It
// counts as found even if its shape is 0, so true does not promise a usable style. On false, style
// is left untouched.
bool plist_ask_symbol_style_of_records(tag_t entity, int index, int* style) {
  int n = count_of(entity, index);
  for (int i = 1; i <= n; ++i) {
    tag_t aid = entity_link_of(entity, index, i);
    if (aid == NULL_TAG) continue;
    int type = 0;
    int subtype = 0;
    RM_ask_entity_type_and_subtype(aid, &type, &subtype);
    if (type != RM_TYPE_DRAFTING_AID || subtype != 3) continue;
    *style = plist_ask_idsym_shape(aid);
    return true;
  }
  return false;
}

// Looks for symbol links first, on the faces of a solid of subtype 0 or on the member itself for
// anything else, and falls back to the member links only if no suitable symbol was found there. A
// symbol found with shape 0 ends the search with 0.
int plist_ask_member_symbol_style(tag_t member) {
  int style = 0;
  int type = 0;
  int subtype = 0;
  RM_ask_entity_type_and_subtype(member, &type, &subtype);
  if (type == RM_TYPE_SOLID && subtype == 0) {
    int body = ES_solid_ask_kernix_tag(member);
    const int token = kFaceToken;
    varnel::HostArray<int> faces;
    int ifail = 0;
    KI_idcoen(&body, &token, faces.count_out(), faces.out(), &ifail);
    int count = faces.count();
    // Faces are numbered from 1. A kernel failure ends the loop without raising an error, and the
    // search goes on with the member links.
    for (int i = 1; ifail == 0 && i <= count; ++i) {
      int face = 0;
      KI_gttgli(faces.get(), &count, &i, &face, &ifail);
      if (ifail != 0) break;
      tag_t entity = pxlook(face);
      // A face with no entity of its own is skipped, since symbol links can only be read from an
      // entity.
      if (entity != NULL_TAG && plist_ask_symbol_style_of_records(entity, kSymbolLinks, &style)) return style;
    }
  } else if (plist_ask_symbol_style_of_records(member, kSymbolLinks, &style)) {
    return style;
  }
  if (plist_ask_symbol_style_of_records(member, kMemberLinks, &style)) return style;
  return 0;
}

// Copies one old member record into a new one. Every old value is read before rm208 adds the new
// link, so the old record pointer is not used after the parts list has changed. The old record
// itself is left for the caller to delete.
void plist_convert_member_quantity(tag_t parts_list, int record, tag_t member) {
  Orv::RM_complex_record* old_record = RM_ask_complex_record(parts_list, kOldMemberCode, record, 0, 1);
  if (old_record == nullptr) return;
  const int quantity = OM_ask_int(old_record, RPMEM::iqtyAttId);
  const double real_quantity = OM_ask_real(old_record, RPMEM::rqtyAttId);
  void* pointer = OM_ask_pointer(old_record, RPMEM::rplnkAttId);
  std::string text = text_of(old_record, RPMEM::sqtyAttId);
  // Here a text of exactly 133 bytes is kept, and a longer one is cut without any report, unlike
  // in limited().
  if (static_cast<int>(text.size()) > kTextLimit) {
    Text cut(text);
    TEXT_truncate(cut.get(), kTextLimit);
    text = TEXT_ask_chars(cut.get());
  }
  int c = code(kMembers);
  int back = code(kMemberBack);
  int n = 0;
  // rm208 hands back n, the number of the record that is filled below.
  rm208(&parts_list, &c, &back, &member, &n);
  Orv::RM_complex_record* record_new = RM_ask_complex_record(parts_list, kMemberCode, n, 0, 0);
  OM_set_int(record_new, RPMEMB::ivalAttId, 0);
  OM_set_int(record_new, RPMEMB::iqtyAttId, quantity);
  OM_set_real(record_new, RPMEMB::rqtyAttId, real_quantity);
  OM_set_string(record_new, RPMEMB::sqtyAttId, text.c_str());
  OM_set_pointer(record_new, RPMEMB::rplnkAttId, pointer);
}

// Works in two passes: the first copies the quantities of loaded members, the second deletes old
// records. A member that is not loaded keeps its old record, so its quantity is not lost. The
// return value is 0 whenever the function returns normally.
int plist_convert_member_records(unsigned parts_list) {
  try {
    tag_t plist = parts_list;
    // The header record is added only when absent, so a repeated run does not add another.
    if (count_of(plist, kHeader) == 0) {
      int c = code(kHeader);
      int n = 0;
      rm206(&plist, &c, &n);
    }
    int n = count_of(plist, kOldMembers);
    int c = code(kOldMembers);
    const int one = 1;
    auto member_of = [&](int i) {
      tag_t member = NULL_TAG;
      rm407(&plist, &c, &i, &one, &member);
      return member;
    };
    for (int i = 1; i <= n; ++i) {
      tag_t member = member_of(i);
      if (member != NULL_TAG && TAG_ask_tag_loaded(member)) plist_convert_member_quantity(plist, i, member);
    }
    // Runs backwards because deleting a record renumbers those behind it: with three records,
    // deleting 1 first would turn 2 into 1 and the walk would skip it.
    for (int i = n; i >= 1; --i) {
      tag_t member = member_of(i);
      // The loaded test must stay the same as in the first pass, or a record could be deleted
      // before its quantity was copied. Links that name no member are dropped without conversion.
      if (member == NULL_TAG || TAG_ask_tag_loaded(member)) rm311(&plist, &c, &i);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return 0;
}

// Shortens a title such as "CALLOUT_NO" to "CALLOUT", but only if exactly one column title starts
// with that word, since with several it is unclear which one is meant.
void plist_convert_callout_title(unsigned parts_list) {
  try {
    tag_t plist = parts_list;
    int columns = count_of(plist, kColumns);
    int matches = 0;
    int first = 0;
    Column found;
    for (int j = 1; j <= columns; ++j) {
      Column c;
      if (!plist_read_column(plist, j, &c.lin1, &c.lin2, &c.title, &c.format, c.ints)) continue;
      // Case counts, and a plain "CALLOUT" matches too: next to a "CALLOUT_NO" it makes two
      // matches, and nothing is changed.
      if (c.title.size() <= 6 || c.title.compare(0, 7, kCallout) != 0) continue;
      if (++matches == 1) {
        first = j;
        found = c;
      }
    }
    // A title of 7 characters is already the plain word, so a second run changes and logs nothing.
    if (matches != 1 || found.title.size() <= 7) return;
    plist_write_column(plist, first, found.lin1, found.lin2, kCallout, found.format, found.ints);
    ERROR_lprintf("\n**********      Part Conversion      **************\n");
    ERROR_lprintf("***      Pre-Version 11.0 part converted        ***\n");
    ERROR_lprintf("**********        Parts List         **************\n");
    // The old title is logged in the locale's characters (as stored when the locale
    // gives none).
    varnel::HostArray<char> local(to_locale(found.title.c_str()));
    ERROR_lprintf("*** Setting old attribute title '%s'\n", local.get() != nullptr ? local.get() : found.title.c_str());
    ERROR_lprintf("*** To new attribute title      'CALLOUT'\n");
    ERROR_lprintf("**********                           **************\n");
    ERROR_lprintf("**********      Part Conversion      **************\n\n");
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Turns ints[2] from 0 into 1 and writes the mode record back. The title is cut only as a side
// effect, by limited() in the writer, so a record whose ints[2] is already set keeps its title as
// stored.
void plist_truncate_attribute_title() {
  varnel::StorageMark mark;
  try {
    tag_t plist = first_parts_list();
    Mode m;
    if (plist == NULL_TAG || !plist_read_mode_record(plist, &m.title, &m.value, m.ints)) return;
    if (m.ints[2] != 0) return;
    m.ints[2] = 1;
    plist_write_mode_record(plist, m.title, m.ints, m.value);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Replaces the style in ints[5] only where it is 1. Without members it stays 1; otherwise the
// first member with a non-zero style decides, so members giving 0, 9, 12 yield 9.
void plist_convert_callout_style() {
  varnel::StorageMark mark;
  try {
    tag_t plist = first_parts_list();
    Mode m;
    if (plist == NULL_TAG || !plist_read_mode_record(plist, &m.title, &m.value, m.ints)) return;
    if (m.ints[5] != 1) return;
    int style = 1;
    int members = count_of(plist, kMembers);
    if (members > 0) {
      style = 0;
      for (int i = 1; i <= members && style == 0; ++i) {
        tag_t member = entity_link_of(plist, kMembers, i);
        if (member != NULL_TAG) style = plist_ask_member_symbol_style(member);
      }
      // No member had a recognisable symbol, so 7, the lowest shape the search accepts, is used.
      if (style == 0) style = 7;
    }
    m.ints[5] = style;
    plist_write_mode_record(plist, m.title, m.ints, m.value);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Lowers the position of the callout note by an amount that depends on its symbol style. Nothing
// marks the note as moved, so a second run would lower it again.
void plist_offset_callout_symbol() {
  try {
    tag_t plist = first_parts_list();
    if (plist == NULL_TAG || count_of(plist, kCalloutNote) == 0) return;
    tag_t note = entity_link_of(plist, kCalloutNote, 1);
    if (note == NULL_TAG) return;
    int type = 0;
    int subtype = 0;
    RM_ask_entity_type_and_subtype(note, &type, &subtype);
    if (type != RM_TYPE_DRAFTING_AID || subtype != 1) return;
    ANN_TMP_set_type(RM_TYPE_DRAFTING_AID);
    int handle = 0;
    du100(&note, &handle);
    ANN_TMP_init_from_object(note, "dimstc");
    // The style and sizes are read only after the calls above have set up the template data for
    // this note; read earlier, the block could still hold other values.
    zjhost::GlobalBlock* dimswa = zjhost::block("dimswa");
    if (dimswa == nullptr) return;
    const int style = dimswa->get_int(kSymbolStyle);
    if (style < 4 || count_of(note, kGeneralData) == 0) return;
    const double height = dimswa->get_real(kTextSize1) * dimswa->get_real(kTextSize2);
    int c = code(kGeneralData);
    int record = 1;
    int item = 18;
    int three = 3;
    double position[3] = {0, 0, 0};
    // Three reals are read from item 18 on, so position[1] is item 19. With sizes 0.25 and 2 the
    // height is 0.5: style 5 lowers the position by 0.25, style 8 by 0.5, and style 12 leaves it
    // as it is.
    rm423(&note, &c, &record, &item, &three, position);
    if (style <= 6)
      position[1] -= height / 2;
    else if (style <= 9)
      position[1] -= height;
    rm433(&note, &c, &record, &item, &three, position);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

// Takes the first parts list of subtype 11 in the work part, not the one first_parts_list() gives.
void plist_trim_column_records() {
  try {
    tag_t plist = ES_cycle_entities_by_subtype(CONTEXT_ask_work_part(), RM_TYPE_PARTS_LIST, 11, NULL_TAG);
    if (plist == NULL_TAG) return;
    int n = count_of(plist, kColumns);
    if (n <= kKeptColumns) return;
    int c = code(kColumns);
    // With 20 columns, first is 15 and run is 6, so records 15 to 20 are removed in one call.
    int first = kKeptColumns + 1;
    int run = n - kKeptColumns;
    rm222(&plist, &c, &first, &run);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
