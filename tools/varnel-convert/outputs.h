// varnel-convert's outputs: every file the run writes (the part, the log, the
// journal, the migration report) goes first to a temporary file beside the file it
// replaces, and all are put in place only once every one is whole, so that a run that
// fails to write one changes none. The temporary files go again when SIGINT, SIGTERM,
// SIGHUP or SIGPIPE ends the run.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace varnel_convert {

// Removes the run's temporary files when SIGINT, SIGTERM, SIGHUP or SIGPIPE comes,
// then ends as the signal would have ended it. A signal the run was started ignoring
// stays ignored (a write to a pipe whose reader has gone then fails as a write).
void remove_temporary_files_on_signals();

// Gives each of the standard input, output and error the run was started without
// /dev/null opened for reading only, so that no file the run opens takes its place
// (and is written as it), and a write to it fails as to a closed one.
void hold_closed_standard_files();

// Whether the standard output takes a write at all: false, with errno set, when it is
// closed (or held by hold_closed_standard_files).
bool standard_output_writable();

// Writes the text to the standard output: empty, or the reason it failed.
std::string write_standard_output(const std::string& text);

// Whether `path` is a device or a pipe (/dev/null, /dev/stdout into a pipe), which is
// written in place, never replaced.
bool written_in_place(const std::string& path);

// The folder of a file name ("." for a bare name).
std::string folder_of(const std::string& path);

// The names writing to `path` passes: `path`, then the target of each symbolic link of
// its chain (a relative one read from its link's folder; the last may name no file
// yet). Empty when the chain does not end.
std::vector<std::string> link_chain(std::string path);

// The file that writing to `path` writes: the end of its chain of symbolic links, or
// `path` itself when it is no link. Empty when the chain does not end.
std::string link_target(const std::string& path);

// A template for a new file beside `file` (mkstemp's ".XXXXXX" after its name), its
// last word cut short enough to stay within the folder's limit on a name's length
// and, when `most_bytes` is not 0, the whole within that many bytes. Empty when the
// folder's name alone leaves no room.
std::string temp_name(const std::string& file, std::size_t most_bytes = 0);

// Makes a new file from `name` (a temp_name template), which the signals remove until
// it is renamed or removed; `name` becomes the file's name. The open descriptor, or -1
// with errno set.
int make_temporary_file(std::string& name);

// Removes a temporary file made by make_temporary_file.
void remove_temporary_file(const std::string& name);

// Removes every temporary file the run has made and still holds.
void remove_temporary_files();

// Renames a temporary file made by make_temporary_file over `file`: 0, or the errno.
int rename_temporary_file(const std::string& name, const std::string& file);

// Whether the file `path` leads to may be replaced by a new file beside it, before
// anything runs: its folder lets the user make a file there and take the old one's
// name. Empty, or what is wrong, after `head`.
std::string check_replaceable(const std::string& head, const std::string& file);

// One file the run writes: the option as the user gave it, the name given and what
// goes into it.
struct Output {
  std::string option;
  std::string path;
  const std::string* text;
};

// Writes every output, each to a temporary file beside the file it replaces (a device
// or a pipe is written as it is, after the files are whole), then renames each over
// its file. A symbolic link stays: the file at the end of its chain gets the text, and
// the chain is followed again just before the rename; `clash` tells whether the file
// it leads to now is one the run read (empty when not), which is refused. A file
// replaced keeps its mode, and its owner and group where the system lets the user
// give them. The renames run with the signals held, and a rename that fails puts back
// the files renamed before it (each file replaced keeps a second name beside it until
// all are in place). Empty, or the one line of what went wrong, naming the option as
// given; then no file was put in place (a file that could not be put back is named on
// the line) and no temporary file is left.
std::string write_outputs(const std::vector<Output>& outputs,
                          const std::function<std::string(const std::string&)>& clash);

}  // namespace varnel_convert
