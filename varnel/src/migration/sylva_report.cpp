// The stages' side of the migration report: messages, detail entries, tables and
// sub-section statuses through the migration support.
#include "migration/sylva_report.h"

#include <cstdarg>
#include <cstring>

#include "support/support.h"

namespace varnel::mig {

namespace {

// Fills the migration report and reads element data by calling host functions fetched through the
// koraxml and support lookups. Messages and detail entries are built in wrapper objects whose
// texts are storage-manager copies, then handed by pointer to a sub-section obtained from
// sub_section. The wrapper must outlive that call, since its destructor releases the record with
// its texts. For statuses, combined merges a stage's result with what the sub-section holds, and
// set_section_status writes it.
constexpr const char* kSourceFile = "varnel/no/ind/sylva_report";

// Appends a storage-manager copy of `text` to a text array of the migration support.
void append_text(char**& texts, int& count, const std::string& text) {
  // A null array must go with a count of 0, since it gets room for one pointer and the text is
  // stored at texts[count]. With two texts present, the array grows to three pointers and the new
  // text takes index 2.
  auto* grown = static_cast<char**>(texts == nullptr ? SM_alloc(sizeof(char*))
                                                     : SM_realloc(texts, sizeof(char*) * static_cast<std::size_t>(count + 1)));
  if (grown == nullptr) no_storage(kSourceFile, __LINE__, "%d report texts", count + 1);
  // The grown array is stored before the text is copied: if the copy raises, the record already
  // holds the valid array and count still covers just the finished texts.
  texts = grown;
  texts[count] = report_text_copy(text.c_str());
  ++count;
}

}  // namespace

char* report_text_copy(const char* text) {
  return text == nullptr ? nullptr : storage_or_raise(SM_string_copy(text), kSourceFile, __LINE__, "a report text");
}

HostText element_attribute(koraxml60::Element* element, const char* name) {
  return HostText(koraxml<ZJKORAXML_ask_attribute_fn>(ZJKORAXML_ASK_ATTRIBUTE)(element, name));
}
koraxml60::Element* element_first_child(koraxml60::Element* element, const char* name) {
  return element == nullptr ? nullptr : koraxml<ZJKORAXML_first_child_fn>(ZJKORAXML_FIRST_CHILD)(element, name);
}
HostArray<koraxml60::Element*> element_children(koraxml60::Element* element, const char* name) {
  if (element == nullptr) return {};
  koraxml60::Element** raw = nullptr;
  int n = koraxml<ZJKORAXML_children_by_name_fn>(ZJKORAXML_CHILDREN_BY_NAME)(element, name, &raw);
  // A null array gives a count of 0 whatever number the host returned, so a loop over the result
  // reads nothing.
  return HostArray<koraxml60::Element*>(raw, raw == nullptr ? 0 : n);
}

ResolvedReference::~ResolvedReference() {
  if (reference_ != nullptr)
    clean_up("releasing a reference",
             [this] { koraxml<ZJKORAXML_release_reference_fn>(ZJKORAXML_RELEASE_REFERENCE)(reference_); });
}
bool ResolvedReference::resolve(koraxml60::Element* element, const char* name) {
  // Success needs both a true answer and a non-null reference. Use a new object for another
  // attribute, since a second call hands out the same pointer that the destructor must release.
  return koraxml<ZJKORAXML_resolve_attribute_fn>(ZJKORAXML_RESOLVE_ATTRIBUTE)(element, name, &reference_) &&
         reference_ != nullptr;
}

std::string format_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  // The measuring pass uses up ap, so the writing pass needs its own copy of the arguments.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // The extra byte takes the terminator and is trimmed afterwards: "%d rows" with 12 measures 7,
    // the buffer gets 8 bytes and the result is 7 long. A zero length or a formatting error gives
    // an empty string.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

ReportMessage::ReportMessage() { support<SYLVA_MIG_report_message_fn>(SYLVA_MIG_INIT_REPORT_MESSAGE)(&message_); }
ReportMessage::~ReportMessage() {
  clean_up("releasing a report message",
           [this] { support<SYLVA_MIG_report_message_fn>(SYLVA_MIG_RELEASE_REPORT_MESSAGE)(&message_); });
}
void ReportMessage::add(const std::string& text) { append_text(message_.texts, message_.n_texts, text); }

DetailEntry::DetailEntry(const char* name, const char* category, int kind, tag_t entity) {
  support<SYLVA_MIG_detail_entry_fn>(SYLVA_MIG_INIT_DETAIL_ENTRY)(&entry_);
  try {
    entry_.name = report_text_copy(name);
    entry_.category = report_text_copy(category);
  } catch (...) {
    // A constructor that raises gets no destructor call, so the entry and a name already copied
    // are released here before the error goes on.
    clean_up("releasing a detail entry",
             [this] { support<SYLVA_MIG_detail_entry_fn>(SYLVA_MIG_RELEASE_DETAIL_ENTRY)(&entry_); });
    throw;
  }
  entry_.kind = kind;
  entry_.entity = entity;
}
DetailEntry::~DetailEntry() {
  clean_up("releasing a detail entry",
           [this] { support<SYLVA_MIG_detail_entry_fn>(SYLVA_MIG_RELEASE_DETAIL_ENTRY)(&entry_); });
}
void DetailEntry::add(const std::string& text) { append_text(entry_.texts, entry_.n_texts, text); }

SYLVA_MIG_section* sub_section(const char* section, const char* sub) {
  SYLVA_MIG_section* s = support<SYLVA_MIG_ask_section_fn>(SYLVA_MIG_ASK_SECTION)(section);
  return support<SYLVA_MIG_ask_sub_section_fn>(SYLVA_MIG_ASK_SUB_SECTION)(s, sub);
}
void set_message(SYLVA_MIG_section* sub, ReportMessage& message) {
  support<SYLVA_MIG_set_message_fn>(SYLVA_MIG_SET_MESSAGE)(sub, message.get());
}
void set_message(SYLVA_MIG_section* sub, ReportMessage& message, DetailEntry& detail) {
  support<SYLVA_MIG_set_message_detail_fn>(SYLVA_MIG_SET_MESSAGE_DETAIL)(sub, message.get(), detail.get(), 1);
}
void add_detail(SYLVA_MIG_section* sub, DetailEntry& detail) {
  support<SYLVA_MIG_add_detail_fn>(SYLVA_MIG_ADD_DETAIL)(sub, detail.get());
}
void set_status(SYLVA_MIG_section* sub, int status, int severity) {
  SYLVA_MIG_section_status_s s{status, severity};
  support<SYLVA_MIG_set_status_fn>(SYLVA_MIG_SET_STATUS)(sub, &s);
}
// Writes nothing to the sub-section. The two values are compared separately: (3, 0) against a
// stored (0, 1) gives (3, 1). When the host answers no status, s comes back as passed.
SectionStatus combined(SYLVA_MIG_section* sub, SectionStatus s) {
  SYLVA_MIG_section_status_s current{};
  if (support<SYLVA_MIG_ask_status_fn>(SYLVA_MIG_ASK_STATUS)(sub, &current)) {
    s.status = std::max(s.status, current.status);
    s.severity = std::max(s.severity, current.severity);
  }
  return s;
}
void set_section_status(SYLVA_MIG_section* sub, const SectionStatus& s) { set_status(sub, s.status, s.severity); }
void start_table(SYLVA_MIG_section* sub, const char* title) {
  const char* t = title;
  support<SYLVA_MIG_start_table_fn>(SYLVA_MIG_START_TABLE)(sub, &t);
}
void add_row(SYLVA_MIG_section* sub, const char* first, const char* second, bool header) {
  SYLVA_MIG_table_row_s row{};
  int flag = header ? 1 : 0;
  row.cells[0] = {flag, const_cast<char*>(first), flag};
  row.cells[1] = {flag, const_cast<char*>(second), flag};
  support<SYLVA_MIG_add_table_row_fn>(SYLVA_MIG_ADD_TABLE_ROW)(sub, 2, &row, flag);
}

}  // namespace varnel::mig
