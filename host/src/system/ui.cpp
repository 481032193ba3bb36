// Dialogs of the host, recorded with their contents.
#include "zjhost/ui.h"

#include "zjhost/system.h"

namespace zjhost {
namespace {

// The vector is made on the first call and never deleted, so code running during static
// initialisation or shutdown can still reach it.
std::vector<Dialog>& store() {
  static std::vector<Dialog>* s = new std::vector<Dialog>;
  return *s;
}

// Closing the window only clears the flag: the lines stay readable and a reopened window appends
// to them. Open, add "a", close, open, add "b" leaves "a" and "b"; only clear_dialogs empties the
// list.
struct ListingWindow {
  bool open = false;
  std::vector<std::string> lines;
};
ListingWindow& listing_window() {
  static ListingWindow* w = new ListingWindow;
  return *w;
}

// The comma expression registers the hook while statics are initialised, then yields true to give
// the constant its value.
[[maybe_unused]] const bool kRegistered = (register_reset_hook("ui", &clear_dialogs), true);

// Copies the lines a caller hands over; a null line reads as empty. A negative
// count, or lines missing for a positive count, is a misuse and shows no lines.
std::vector<std::string> copy_lines(const char* fn, const char* const* lines, int count) {
  std::vector<std::string> out;
  if (count < 0 || (count > 0 && lines == nullptr)) {
    misuse(kStrictBadArgument, "%s: %d lines at %s", fn, count, lines == nullptr ? "null" : "ptr");
    return out;
  }
  // Negative counts have returned above; cast to size_t, one would ask for a huge reservation.
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.emplace_back(lines[i] != nullptr ? lines[i] : "");
  return out;
}

// The kind also names the caller in the misuse report of copy_lines. If misuse returns, a count of
// -1 still records a dialog, with its title and options but no lines.
void show(const char* kind, const char* title, const char* const* lines, int count, std::vector<int> options) {
  Dialog d;
  d.kind = kind;
  d.title = title != nullptr ? title : "";
  d.lines = copy_lines(kind, lines, count);
  d.options = std::move(options);
  store().push_back(std::move(d));
}

}  // namespace

// This is the live list, not a copy: a later dialog may reallocate it, so references to its
// elements must not be kept across dialog calls.
const std::vector<Dialog>& dialogs() { return store(); }
void clear_dialogs() {
  store().clear();
  listing_window().lines.clear();
  listing_window().open = false;
}
const std::vector<std::string>& listing_window_lines() { return listing_window().lines; }
bool listing_window_open() { return listing_window().open; }

}  // namespace zjhost

int mtInformationDialog(const char* title, const char* const* lines, int count) {
  // When enter_j yields a status, that value goes back to the caller and no dialog is recorded.
  if (auto st = zjhost::enter_j("mtInformationDialog", title, count)) return *st;
  zjhost::show("mtInformationDialog", title, lines, count, {});
  return 0;
}

int mtErrorDialog(const char* title, const char* const* lines, int count) {
  if (auto st = zjhost::enter_j("mtErrorDialog", title, count)) return *st;
  zjhost::show("mtErrorDialog", title, lines, count, {});
  return 0;
}

int mtMessageListDialog(const char* title, const char* const* lines, int count, int option1, int option2,
                        int option3, int option4) {
  if (auto st = zjhost::enter_j("mtMessageListDialog", title, count, option1, option2, option3, option4)) return *st;
  // All four options are kept in argument order, zeros included, so the list has four entries here
  // and none for the other dialogs.
  zjhost::show("mtMessageListDialog", title, lines, count, {option1, option2, option3, option4});
  return 0;
}

int mtWarningDialog(const char* title, const char* const* lines, int count) {
  if (auto st = zjhost::enter_j("mtWarningDialog", title, count)) return *st;
  zjhost::show("mtWarningDialog", title, lines, count, {});
  return 0;
}

int BASE_LISTWIN_open_device() {
  if (auto st = zjhost::enter_j("BASE_LISTWIN_open_device")) return *st;
  zjhost::listing_window().open = true;
  // Success is 1 here, whereas the dialog functions return 0 after recording.
  return 1;
}

void base_ListWin_AddLine(const char* line) {
  if (zjhost::enter("base_ListWin_AddLine", line)) return;
  if (!zjhost::listing_window().open) {
    zjhost::misuse(zjhost::kStrictBadArgument, "base_ListWin_AddLine: the listing window is not open");
    return;
  }
  zjhost::listing_window().lines.emplace_back(line != nullptr ? line : "");
}

void BASE_LISTWIN_close_device() {
  if (zjhost::enter_j("BASE_LISTWIN_close_device")) return;
  zjhost::listing_window().open = false;
}
void mtSetStatusArea(const char* text) { zjhost::enter_j("mtSetStatusArea", text); }
void mtClearStatusArea() { zjhost::enter_j("mtClearStatusArea"); }

void base_ListWin_OutputLine(const char* line) {
  if (zjhost::enter("base_ListWin_OutputLine", line)) return;
  if (!zjhost::listing_window().open) {
    zjhost::misuse(zjhost::kStrictBadArgument, "base_ListWin_OutputLine: the listing window is not open");
    return;
  }
  zjhost::listing_window().lines.emplace_back(line != nullptr ? line : "");
}

void kc_suspect939_warning_message(const char* const* lines, int count) {
  if (zjhost::enter_j("kc_suspect939_warning_message", count)) return;
  // Checking before show means a bad call records no dialog at all, unlike the mt dialogs, which
  // leave the check to copy_lines. A null list with a count of 0 passes.
  if (count < 0 || (count > 0 && lines == nullptr)) {
    zjhost::misuse(zjhost::kStrictBadArgument, "kc_suspect939_warning_message: %d lines", count);
    return;
  }
  zjhost::show("kc_suspect939_warning_message", "", lines, count, {});
}

void gt201(const char* message) { zjhost::enter_j("gt201", message != nullptr ? message : ""); }
