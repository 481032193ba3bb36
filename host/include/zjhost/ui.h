// User interface of the host: the information dialog and the message-list dialog.
//
// Both are recorded services: the stand-in shows nothing, journals the call and
// keeps each dialog's kind, title, lines and options so that tests read back what
// a user would have seen.
#pragma once
#include <string>
#include <vector>

#include "zjhost/types.h"

// Shows `count` lines under `title` in an information dialog. Returns 0.
ZJHOST_API int mtInformationDialog(const char* title, const char* const* lines, int count);
// Shows `count` lines under `title` in an error dialog. Returns 0.
ZJHOST_API int mtErrorDialog(const char* title, const char* const* lines, int count);
// Shows `count` lines under `title` in a scrolling message-list dialog; the four
// options are the host's display switches, kept as given. Returns 0.
ZJHOST_API int mtMessageListDialog(const char* title, const char* const* lines, int count, int option1,
                                   int option2, int option3, int option4);

// The listing window: opened as a device (1 when open, 0 when it cannot open), lines
// added while it is open, then closed. A line added while it is closed is a misuse.
ZJHOST_API int BASE_LISTWIN_open_device();
ZJHOST_API void base_ListWin_AddLine(const char* line);
ZJHOST_API void BASE_LISTWIN_close_device();

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost {

// One dialog as it was shown.
struct ZJHOST_API Dialog {
  std::string kind;  // "mtInformationDialog", "mtWarningDialog", "mtErrorDialog" or "mtMessageListDialog"
  std::string title;
  std::vector<std::string> lines;
  std::vector<int> options;  // the message-list dialog's four options; empty otherwise
};

// Every dialog shown since the last reset, in order.
ZJHOST_API const std::vector<Dialog>& dialogs();
ZJHOST_API void clear_dialogs();

// Lines the listing window received, in order, and whether it is open now.
ZJHOST_API const std::vector<std::string>& listing_window_lines();
ZJHOST_API bool listing_window_open();

}  // namespace zjhost

// Shows `count` lines under `title` in a warning dialog with the host's default buttons. Returns 0.
ZJHOST_API int mtWarningDialog(const char* title, const char* const* lines, int count);

// The status area: a text shown and cleared (recorded).
ZJHOST_API void mtSetStatusArea(const char* text);
ZJHOST_API void mtClearStatusArea();

// Writes one line into the open listing window (as base_ListWin_AddLine).
ZJHOST_API void base_ListWin_OutputLine(const char* line);

// The surface conversion's end-of-run warning dialog: `count` lines (the first is its
// title line). Recorded; kept as a dialog of kind "kc_suspect939_warning_message"
// with an empty title and every line.
ZJHOST_API void kc_suspect939_warning_message(const char* const* lines, int count);

// A progress message of the old CAM routines (recorded).
ZJHOST_API void gt201(const char* message);
