// Parts lists: readers and writers of a parts list's mode and column records. A
// writer cuts every text to the 133 bytes the records hold (reporting the cut).
#pragma once
#include <string>

#include "zjhost/types.h"

// Record 1 of the mode record; false when the parts list has none. A stored int 1
// outside 0..4 is set to 0 in the record; the value handed out is the one read.
bool plist_read_mode_record(tag_t parts_list, std::string* title, double* value, int ints[6]);
// Writes the title, the value and ints 1 to 4 and 6 (int 5 stays).
void plist_write_mode_record(tag_t parts_list, const std::string& title, const int ints[6], double value);
// Column `column` (1-based); false when it has no column record.
bool plist_read_column(tag_t parts_list, int column, std::string* lin1, std::string* lin2, std::string* title,
                       std::string* format, int ints[3]);
void plist_write_column(tag_t parts_list, int column, const std::string& lin1, const std::string& lin2,
                        const std::string& title, const std::string& format, const int ints[3]);
