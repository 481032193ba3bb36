// Filling the migration report from the stages: report messages and detail entries
// that own their texts until the migration support releases them, sub-sections,
// tables and statuses.
#pragma once
#include <string>

#include "migration/sylva.h"
#include "zjhost/migration.h"

namespace varnel::mig {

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
// Starts a table titled `title`; adds a row of two cells (header or data).
void start_table(SYLVA_MIG_section* sub, const char* title);
void add_row(SYLVA_MIG_section* sub, const char* first, const char* second, bool header);

}  // namespace varnel::mig
