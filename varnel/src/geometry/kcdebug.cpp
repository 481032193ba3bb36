// The surface conversion report: one numbered routine that writes every notable
// event of the V9 face conversion to the system log, counts errors and warnings over
// a run, shows the end-of-run warning dialog, and the SUSPECT939 attribute that
// lists a converted body's problems in words.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "geometry/v9_faces.h"
#include "support/support.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

namespace {
constexpr const char* kSource = "varnel/no/ind/kcdebug";
constexpr int kLineNothingCounted = 436;
constexpr int kLineNote = 452;
constexpr int kLineMemory = 496;
constexpr int kErrorMemory = 820901;
constexpr std::size_t kLineBuffer = 1336;  // a line holds at most 1335 characters

// One shared tally, raised by kcdebug and read by end_of_run and the count functions. It goes back
// to zero on code 1, after the end-of-run dialog, and through the registered reset hook.
struct Counters {
  int errors = 0;
  int warnings = 0;
};
// The object is built at the first call, so it is ready whatever the order in which static objects
// of the program are initialised.
Counters& counters() {
  static Counters c;
  return c;
}
// The registration is a side effect of initialising this constant: the comma expression calls the
// hook registration and then yields true. The value itself is not read.
[[maybe_unused]] const bool kCountersReset =
    (zjhost::register_reset_hook("varnel surface conversion report", [] { counters() = Counters{}; }), true);

enum class Kind { kError, kWarning };
// The two texts serve the same event: name_text when the entity has a user name, eid_text when it
// has none. The name or number is appended directly, so each text has to end with its own
// separating blank. The kind decides which counter goes up.
struct CodeText {
  int code;
  Kind kind;
  const char* name_text;
  const char* eid_text;
};
// Searched from the top by code. A code that has neither a row here nor a case in kcdebug writes
// and counts nothing, as with 5 to 9, 11 and 12 sent by the face conversion.
constexpr CodeText kCodes[] = {
    {10, Kind::kError, "*** CONVERSION ERROR *** surface name ", "*** CONVERSION ERROR *** surface eid "},
    {15, Kind::kWarning, "WARNING, corrupt trim surface restored to untrimmed, name ",
     "WARNING, corrupt trim surface restored to untrimmed, eid "},
    {17, Kind::kWarning, "WARNING, had to truncate surface of revolution, name ",
     "WARNING, had to truncate surface of revolution, eid "},
    {20, Kind::kWarning, "WARNING, trimmed surface failed, create untrimmed, name ",
     "WARNING, trimmed surface failed, create untrimmed, eid "},
    {21, Kind::kWarning, "WARNING, surface is self-intersecting, name ", "WARNING, surface is self-intersecting, eid "},
    {22, Kind::kWarning, "WARNING, bad knots, b-surface unchanged, name ",
     "WARNING, bad knots, b-surface unchanged, eid "},
    {23, Kind::kWarning, "WARNING, replaced offset surface with b-surface, name ",
     "WARNING, replaced offset surface with b-surface, eid "},
    {24, Kind::kWarning, "WARNING, tolerance not achieved for sculptured surface, name ",
     "WARNING, tolerance not achieved for sculptured surface, eid "},
    {25, Kind::kWarning, "WARNING, b-surface poles adjusted, name ", "WARNING, b-surface poles adjusted, eid "},
    {26, Kind::kWarning, "WARNING, surface not smooth, name ", "WARNING, surface not smooth, eid "},
    {28, Kind::kWarning, "WARNING, unable to convert, replaced with placeholder, name ",
     "WARNING, unable to convert, replaced with placeholder, eid "},
    {29, Kind::kWarning, "WARNING, gaps between edges of trimmed surface, name ",
     "WARNING, gaps between edges of trimmed surface, eid "},
    {30, Kind::kWarning, "WARNING, making second attempt to convert trimmed surface, name ",
     "WARNING, making second attempt to convert trimmed surface, eid "},
    {32, Kind::kWarning, "WARNING, b-surface poles pulled together, name ",
     "WARNING, b-surface poles pulled together, eid "},
    {33, Kind::kWarning, "WARNING, b-surface poles pushed apart, name ", "WARNING, b-surface poles pushed apart, eid "},
    {34, Kind::kWarning, "WARNING, surface became multiple faces, name ",
     "WARNING, surface became multiple faces, eid "},
    {35, Kind::kWarning, "WARNING, bad knots, b-surface changed, name ", "WARNING, bad knots, b-surface changed, eid "},
    {36, Kind::kWarning, "WARNING, tolerance not achieved for ruled surface, name ",
     "WARNING, tolerance not achieved for ruled surface, eid "},
    {37, Kind::kWarning, "WARNING, tolerance not achieved for offset surface, name ",
     "WARNING, tolerance not achieved for offset surface, eid "},
    {38, Kind::kError, "Foreign Surface: no evaluator data, key = ",
     "Foreign Surface: surface has no evaluator data, eid = "},
    {39, Kind::kError, "Foreign Surface: definitely bad foreign surface, key = ",
     "Foreign Surface: definitely bad foreign surface, eid = "},
};

constexpr const char* kTitleLine = "SURFACE CONVERSION";
constexpr const char* kWarningLine = "WARNING: Look for objects with the SUSPECT939 attribute";
constexpr const char* kErrorLine = "ERROR: Look for conversion error message in syslog";
// end_of_run passes the length of these arrays as a literal 3 or 2, so a line added or removed
// here needs the count there changed too.
constexpr const char* const kBothLines[] = {kTitleLine, kWarningLine, kErrorLine};
constexpr const char* const kWarningLines[] = {kTitleLine, kWarningLine};
constexpr const char* const kErrorLines[] = {kTitleLine, kErrorLine};

// The phrases of the SUSPECT939 value, in their order; a flag's phrase may depend on
// its value (knots, poles).
struct Phrase {
  // A pointer to member lets one loop read whichever flag the row names.
  int KcWarningFlags::*flag;
  int value;  // 0: any non-zero value
  const char* text;
};
// The order of the rows is the order of the phrases in the attribute. Knots and poles have a row
// for each value, of which at most one can match. The closing asterisk separates a phrase from the
// next one.
constexpr Phrase kPhrases[] = {
    {&KcWarningFlags::truncated, 0, "SURFACE OF REVOLUTION TRUNCATED*"},
    {&KcWarningFlags::untrimmed, 0, "SURFACE TRIM REMOVED*"},
    {&KcWarningFlags::self_intersecting, 0, "SURFACE SELF-INTERSECTS*"},
    {&KcWarningFlags::knots, 1, "BAD KNOTS, B-SURF UNCHANGED*"},
    {&KcWarningFlags::knots, 2, "BAD KNOTS, B-SURF CHANGED*"},
    {&KcWarningFlags::sculptured_tolerance, 0, "TOLERANCE NOT ACHIEVED FOR SCULPTURED*"},
    {&KcWarningFlags::ruled_tolerance, 0, "TOLERANCE NOT ACHIEVED FOR RULED*"},
    {&KcWarningFlags::replaced_offset, 0, "OFFSET REPLACED BY B-SURFACE*"},
    {&KcWarningFlags::poles, 1, "BSURF POLES ADJUSTED*"},
    {&KcWarningFlags::poles, 2, "BSURF POLES PULLED TOGETHER*"},
    {&KcWarningFlags::poles, 3, "BSURF POLES PUSHED APART*"},
    {&KcWarningFlags::not_smooth, 0, "SURFACE NOT SMOOTH*"},
    {&KcWarningFlags::offset_tolerance, 0, "TOLERANCE NOT ACHIEVED FOR OFFSET*"},
    {&KcWarningFlags::gaps, 0, "GAPS BETWEEN EDGES*"},
    {&KcWarningFlags::second_attempt, 0, "SECOND TRY ON BAD TRIMMED SURFACE*"},
    {&KcWarningFlags::corrupt_trim, 0, "CORRUPT TRIM SURFACE*"},
    {&KcWarningFlags::multiple_faces, 0, "SURFACE BECAME MULTIPLE FACES*"},
};
constexpr const char* kPlaceholderPhrase = "UNABLE TO CONVERT, REPLACED WITH PLACEHOLDER";
constexpr const char* kSuspectTitle = "SUSPECT939";

// Picks the dialog lines from the two counts: 3 warnings and no error give the title and the
// warning line, while one of each gives all three lines. The counts are cleared at the end, so a
// second call with no new event in between takes the internal error branch.
void end_of_run() {
  Counters& c = counters();
  const char* const* lines = nullptr;
  int count = 0;
  if (c.warnings > 0 && c.errors > 0) {
    lines = kBothLines;
    count = 3;
  } else if (c.warnings > 0) {
    lines = kWarningLines;
    count = 2;
  } else if (c.errors > 0) {
    lines = kErrorLines;
    count = 2;
  } else {
    ERROR_internal(kSource, kLineNothingCounted, "kcdebug called with value %d when no error or warning has occurred",
                   27);
    return;
  }
  kc_suspect939_warning_message(lines, count);
  ERROR_note(kSource, kLineNote, "ERRORS/WARNINGS generated during surface conversion");
  ERROR_set_log_file_status(1);
  kc_reset_report_counters();
}
}  // namespace

// The text is formatted here and then handed on as an argument of "%s", so a percent sign inside
// it, say from a user's name, is not read as a format again. Longer text is cut to fit the buffer,
// and the result is still terminated.
void kc_log_message(const char* format, ...) {
  char buffer[kLineBuffer];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  ERROR_lprintf("%s", buffer);
}

void kc_log_text(const char* text) { kc_log_message("Surface Conversion: %s.\n", text); }

void kc_log_text_eid(const char* text, long tag) { kc_log_message("Surface Conversion: %s%ld.\n", text, tag); }

void kc_log_text_name(const char* text, const char* name) {
  char* local = to_locale(name);
  // The guard stands before the logging call so that the converted name is released even if
  // logging throws. A null conversion is logged as an empty name and not freed.
  struct Free {
    char* p;
    ~Free() {
      if (p != nullptr) varnel::clean_up("SM_free", [this] { SM_free(p); });
    }
  } guard{local};
  kc_log_message("Surface Conversion: %s%s.\n", text, local != nullptr ? local : "");
}

void kc_reset_report_counters() { counters() = Counters{}; }
int kc_report_error_count() { return counters().errors; }
int kc_report_warning_count() { return counters().warnings; }

// Codes 1, 2, 27 and 31 are handled without looking at the entity. Codes from the table read it,
// and a null pointer there counts as NULL_TAG.
void kcdebug(int* code, unsigned* entity) {
  switch (*code) {
    case 1:
      kc_log_text("begin surface conversion");
      kc_reset_report_counters();
      return;
    case 2:
      kc_log_text("end surface conversion");
      return;
    case 27:
      end_of_run();
      return;
    case 31:
      // No break follows because control is not expected back from the raise. Code 31 has no row
      // in the table, so it does not touch the counters.
      ERROR_raise(kSource, kLineMemory, kErrorMemory, "Virtual memory exhausted during surface conversion");
    default:
      break;
  }
  for (const CodeText& c : kCodes) {
    if (c.code != *code) continue;
    const tag_t tag = entity != nullptr ? *entity : NULL_TAG;
    const std::string name = Orv::OM::UserObjectName::Get(tag);
    if (!name.empty())
      kc_log_text_name(c.name_text, name.c_str());
    else
      kc_log_text_eid(c.eid_text, static_cast<long>(tag));
    // Counting comes after writing, so an event whose log line throws is not counted.
    if (c.kind == Kind::kError)
      ++counters().errors;
    else
      ++counters().warnings;
    return;
  }
  // Every other code is a trace point of the converters: nothing is written.
}

// A placeholder hides the other phrases, since they would describe a surface that is no longer in
// the body. Otherwise the phrases are joined: untrimmed = 1 with poles = 2 gives "SURFACE TRIM
// REMOVED*BSURF POLES PULLED TOGETHER*". With no flag set the result is empty.
std::string kc_suspect939_value(const KcWarningFlags& flags) {
  if (flags.placeholder != 0) return kPlaceholderPhrase;
  std::string value;
  for (const Phrase& p : kPhrases) {
    const int v = flags.*(p.flag);
    // A row with value 0 matches any non-zero flag, the others need equality: knots = 2 passes
    // over the UNCHANGED row and adds the CHANGED one.
    if (p.value == 0 ? v != 0 : v == p.value) value += p.text;
  }
  return value;
}

// Writes the attribute even when no flag is set, with an empty value; the face conversion calls it
// after finding at least one flag.
void kc_add_suspect939_attribute(unsigned* body, const KcWarningFlags* flags) {
  kc_set_suspect939_value(*body, kc_suspect939_value(*flags).c_str());
}

void kc_set_suspect939_value(tag_t entity, const char* value) {
  // Owns the title text until the attribute has been added, and releases it if that call throws.
  struct Title {
    TEXT_t text = TEXT_init_string(kSuspectTitle);
    ~Title() { varnel::clean_up("TEXT_free", [this] { TEXT_free(text); }); }
  } title;
  ES_add_attribute(entity, title.text, ES_ATT_STRING, value);
}
