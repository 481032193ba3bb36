// What the stages share: reading the item's document (attribute texts, children,
// reference attributes) and filling the migration report (report messages and detail
// entries that own their texts until the migration support releases them,
// sub-sections, tables and statuses).
#pragma once
#include <algorithm>
#include <memory>
#include <string>

#include "migration/sylva.h"
#include "support/support.h"
#include "zjhost/migration.h"

namespace varnel::mig {

struct SmFree {
  void operator()(void* p) const { SM_free(p); }
};
// A text of the storage manager, freed on every path.
using HostText = std::unique_ptr<char, SmFree>;

// A storage-manager copy of a text for the report (null for null); refused storage
// raises the storage error rather than leave the text out.
char* report_text_copy(const char* text);

// An attribute's text (null when the element has none), the first child of a name
// (null for a null element or none) and the children of a name.
HostText element_attribute(koraxml60::Element* element, const char* name);
koraxml60::Element* element_first_child(koraxml60::Element* element, const char* name);
HostArray<koraxml60::Element*> element_children(koraxml60::Element* element, const char* name);

// A reference attribute resolved through the Kora XML interface, released on every path.
class ResolvedReference {
 public:
  ResolvedReference() = default;
  ~ResolvedReference();
  ResolvedReference(const ResolvedReference&) = delete;
  ResolvedReference& operator=(const ResolvedReference&) = delete;
  // Whether the element's reference attribute resolves.
  bool resolve(koraxml60::Element* element, const char* name);
  const KORAXML_reference_s* get() const { return reference_; }

 private:
  KORAXML_reference_s* reference_ = nullptr;
};

// A text formatted like printf (document texts enter only through "%s").
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A report message: initialised by the migration support, released (texts
// included) when it goes out of scope.
class ReportMessage {
 public:
  ReportMessage();
  ~ReportMessage();
  ReportMessage(const ReportMessage&) = delete;
  ReportMessage& operator=(const ReportMessage&) = delete;
  void set_status(int status) { message_.status = status; }
  // Appends a storage-manager copy of the text.
  void add(const std::string& text);
  SYLVA_MIG_report_message_s* get() { return &message_; }

 private:
  SYLVA_MIG_report_message_s message_{};
};

// A detail entry, owned the same way.
class DetailEntry {
 public:
  DetailEntry(const char* name, const char* category, int kind, tag_t entity = NULL_TAG);
  ~DetailEntry();
  DetailEntry(const DetailEntry&) = delete;
  DetailEntry& operator=(const DetailEntry&) = delete;
  void add(const std::string& text);
  SYLVA_MIG_detail_entry_s* get() { return &entry_; }

 private:
  SYLVA_MIG_detail_entry_s entry_{};
};

// The sub-section of a report section.
SYLVA_MIG_section* sub_section(const char* section, const char* sub);
void set_message(SYLVA_MIG_section* sub, ReportMessage& message);
void set_message(SYLVA_MIG_section* sub, ReportMessage& message, DetailEntry& detail);
void add_detail(SYLVA_MIG_section* sub, DetailEntry& detail);
void set_status(SYLVA_MIG_section* sub, int status, int severity);
// The status of a sub-section as a stage finds it: a failure is (3, 4), a warning
// raises the severity to at least 1.
struct SectionStatus {
  int status = 0;
  int severity = 0;
  void fail() {
    status = std::max(status, 3);
    severity = std::max(severity, 4);
  }
  void warn() { severity = std::max(severity, 1); }
};
// Combines the status with what the sub-section has (each value the larger).
SectionStatus combined(SYLVA_MIG_section* sub, SectionStatus s);
void set_section_status(SYLVA_MIG_section* sub, const SectionStatus& s);
// Starts a table titled `title`; adds a row of two cells (header or data).
void start_table(SYLVA_MIG_section* sub, const char* title);
void add_row(SYLVA_MIG_section* sub, const char* first, const char* second, bool header);

}  // namespace varnel::mig
