// Internal access to the open halfword files, shared by the file routines and the
// machine-representation copies.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "zjhost/types.h"

namespace zjhost::files::detail {

// Work files whose words lie on a temporary file now (counted as open files).
int open_word_files();
// Appends a tag to a work file of wf101 (its entries and its temporary file); false
// when the identifier is no work file's (then it is a work set's).
bool append_work_file_tag(const int* id, tag_t tag);

struct OpenFile {
  std::FILE* fp = nullptr;
  std::string name;
  bool writable = false;
  long long pos = 0;         // byte position from the start of the file
  long long size = 0;        // bytes in the file
  long long data_start = 0;  // 0 raw, 32 with the file-manager header
  long long fp_pos = -1;     // where the C stream stands (-1 unknown)
  int last_op = 0;           // 0 none, 1 read, 2 write
  // A file opened for reading is read ahead: `window` holds `window_bytes` of its
  // bytes from `window_start` on (none before the first read).
  std::unique_ptr<unsigned char[]> window;
  std::size_t window_bytes = 0;
  long long window_start = 0;
};

// The open file of the identifier, null when none.
OpenFile* find(int fid);
// Reads up to n bytes at the position; returns the bytes read (fewer at the end of
// the file); *status FM_STATUS_EOF when fewer than n, FM_STATUS_IO on a failure.
std::size_t read_bytes(OpenFile& f, void* out, std::size_t n, int* status);
// Writes n bytes at the position; *status 0 or a negative status.
void write_bytes(OpenFile& f, const void* data, std::size_t n, int* status);

// What the file routines ask of the families above them, which register it: the
// number of files those families hold open on their own (the CAM region cells' work
// units), the opening and closing of the old FEM module's work sets (wf242 and wf241
// on an identifier that is no work file's), and the kernel's bodies in creation order
// (PSLOAD_for_all_bodies). Unregistered: none open, nothing to open, no bodies.
void register_open_file_counter(const char* owner, int (*count)());
void set_work_set_hook(void (*open_or_close)(const int* id, bool open));
void set_bodies_hook(std::vector<int> (*bodies)());
// The files the families above hold open (the sum of the registered counters).
int open_files_of_families();
void open_or_close_work_set(const int* id, bool open);

// The current source and destination representations.
int source_rep();
int dest_rep();

}  // namespace zjhost::files::detail
