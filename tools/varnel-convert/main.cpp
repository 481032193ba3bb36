// varnel-convert: the stand-in of the host's part loader. Reads an old part, loads
// the conversion plug-in, runs the load-time conversion and writes the converted
// part in its text form, with the host's system log and, on request, the journal
// of host calls. What the conversion wrote into the host's listing window follows on
// standard error, each line as "listing window: <line>".
//
// Every failure ends with one line on standard error and a distinct exit status:
// 1 bad input (a file, the JSON, the defaults, the library), 2 a bad option, 3 the
// conversion failed. The log and the journal are written whatever happened; the
// output file is replaced only by a whole part.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "varnel-convert/loader.h"
#include "varnel-convert/merge.h"
#include "varnel-convert/migrate.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/ui.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kBadOption = 2;
constexpr int kConversionFailed = 3;

const char* const kUsage =
    "usage: varnel-convert [PART] [-o OUT] [--log FILE] [--journal FILE] [--defaults FILE] [--diff] "
    "[--library SO] [--merge SOURCE [--scale S] [--modes FILE]]\n"
    "       [--migrate PACKAGE [--options FILE] [--report FILE]]\n";

struct Options {
  std::string input = VARNEL_DEFAULT_SAMPLE;
  std::string output, log, journal, defaults;
  std::string library = VARNEL_DEFAULT_LIBRARY;
  bool diff = false;
  bool help = false;
  varnel_convert::MergeRequest merge;
  varnel_convert::MigrateRequest migrate;
};

// A failure of the run: its exit status and its message.
struct Failure {
  int status;
  std::string message;
};

[[noreturn]] void fail(int status, const std::string& message) { throw Failure{status, message}; }

std::string errno_text() { return std::strerror(errno); }

Options parse(int argc, char** argv) {
  Options o;
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) fail(kBadOption, std::string("option ") + name + " needs a value (see --help)");
      return argv[++i];
    };
    if (a == "-o" || a == "--output") {
      o.output = value("-o");
    } else if (a == "--log") {
      o.log = value("--log");
    } else if (a == "--journal") {
      o.journal = value("--journal");
    } else if (a == "--defaults") {
      o.defaults = value("--defaults");
    } else if (a == "--library") {
      o.library = value("--library");
    } else if (a == "--diff") {
      o.diff = true;
    } else if (std::string error; varnel_convert::parse_migrate_option(argc, argv, i, o.migrate, &error)) {
      if (!error.empty()) fail(kBadOption, error + " (see --help)");
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (std::string merge_error; varnel_convert::take_merge_option(argc, argv, i, &o.merge, &merge_error)) {
      if (!merge_error.empty()) fail(kBadOption, merge_error + " (see --help)");
    } else if (!a.empty() && a[0] == '-') {
      fail(kBadOption, "unknown option " + a + " (see --help)");
    } else if (have_input) {
      fail(kBadOption, "more than one part given (see --help)");
    } else {
      o.input = a;
      have_input = true;
    }
  }
  return o;
}

std::string read_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(kBadInput, "cannot read " + path + ": a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(kBadInput, "cannot read " + path + ": " + errno_text());
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) fail(kBadInput, "cannot read " + path);
  return s.str();
}

// Writes the whole text to a new file beside `path` and renames it over `path`, so
// that `path` holds either what it held before or the whole text. Returns an empty
// string, or what went wrong.
std::string write_atomically(const std::string& path, const std::string& text) {
  // A device or a pipe (/dev/null, /dev/stdout) is written in place, never replaced.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
    std::ofstream out(path, std::ios::binary);
    if (!out || !(out << text) || !out.flush()) return "cannot write " + path + ": " + errno_text();
    return {};
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot write " + path + ": " + errno_text();
  // The mode a new file would get; an existing file keeps its own.
  struct stat st {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string error;
  std::size_t done = 0;
  while (error.empty() && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = "cannot write " + path + ": " + errno_text();
    else done += static_cast<std::size_t>(n);
  }
  if (error.empty() && ::fchmod(fd, mode) != 0) error = "cannot write " + path + ": " + errno_text();
  if (error.empty() && ::fsync(fd) != 0) error = "cannot write " + path + ": " + errno_text();
  if (::close(fd) != 0 && error.empty()) error = "cannot write " + path + ": " + errno_text();
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = "cannot write " + path + ": " + errno_text();
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}

// The log and the journal: plain files, written on every path.
std::string write_record(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  if (!out || !(out << text) || !out.flush()) return "cannot write " + path + ": " + errno_text();
  return {};
}

void log_to_stderr(const char* text) { std::fputs(text, stderr); }

// One line: breaks inside a message become spaces.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string describe(const Orv::Error::Exception& e) {
  std::string text = e.what();
  for (const auto& [file, line] : e.Locations()) text += " [" + file + ":" + std::to_string(line) + "]";
  return text;
}

// The run after the options: `phase` is the exit status an error raised now gets.
void run(const Options& opt, int& phase) {
  phase = kBadInput;
  if (!opt.defaults.empty()) {
    std::string error;
    if (!zjhost::load_defaults_file(opt.defaults, &error)) fail(kBadInput, error);
  }
  std::string text = read_file(opt.input);
  varnel_convert::Plugin plugin;
  std::string error;
  if (!plugin.load(opt.library, &error)) fail(kBadInput, error);
  const varnel_convert::EntryPoints entry = varnel_convert::entry_points(plugin);

  // A part in the text form starts with '{'; anything else is an old binary part file.
  tag_t part = NULL_TAG;
  const auto first = text.find_first_not_of(" \t\r\n");
  try {
    if (first != std::string::npos && text[first] == '{')
      part = zjhost::text_form::read(text);
    else
      part = varnel_convert::read_binary_part(entry, opt.input);
  } catch (const zjhost::text_form::Error& e) {
    fail(kBadInput, opt.input + ": " + e.what());
  } catch (const Orv::Error::Exception& e) {
    fail(kBadInput, opt.input + ": " + describe(e));
  }
  zjhost::text_form::Snapshot before;
  if (opt.diff) before = zjhost::text_form::snapshot(part);

  phase = kConversionFailed;
  try {
    varnel_convert::convert_on_load(entry, part);
  } catch (const Orv::Error::Exception& e) {
    fail(kConversionFailed, "conversion failed: " + describe(e));
  }
  if (opt.merge.requested()) {
    bool bad_input = false;
    if (std::string why = varnel_convert::run_merge(plugin, part, opt.merge, &bad_input); !why.empty())
      fail(bad_input ? kBadInput : kConversionFailed, why);
  }
  if (!opt.migrate.package.empty()) {
    std::string why;
    if (const int status = varnel_convert::migrate(plugin, part, opt.migrate, &why); status != 0) fail(status, why);
  }
  std::string result =
      opt.diff ? zjhost::text_form::diff(before, zjhost::text_form::snapshot(part)) : zjhost::text_form::write(part);

  phase = kBadInput;
  if (opt.output.empty()) {
    std::cout << result << std::flush;
    if (!std::cout) fail(kBadInput, "cannot write the standard output");
  } else if (std::string why = write_atomically(opt.output, result); !why.empty()) {
    fail(kBadInput, why);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  Failure failure{0, {}};
  try {
    opt = parse(argc, argv);
  } catch (const Failure& f) {
    std::cerr << "varnel-convert: " << one_line(f.message) << "\n";
    return f.status;
  }
  if (opt.help) {
    std::cout << kUsage;
    return 0;
  }
  if (opt.log.empty()) zjhost::set_system_log_sink(&log_to_stderr);

  int phase = kBadInput;
  try {
    run(opt, phase);
  } catch (const Failure& f) {
    failure = f;
  } catch (const Orv::Error::Exception& e) {
    failure = {phase, (phase == kConversionFailed ? "conversion failed: " : "") + describe(e)};
  } catch (const std::exception& e) {
    failure = {phase, (phase == kConversionFailed ? "conversion failed: " : "") + std::string(e.what())};
  } catch (...) {
    failure = {phase, phase == kConversionFailed ? "conversion failed: unknown error" : "unknown error"};
  }

  // The listing window as the user would have seen it.
  std::cout.flush();
  for (const std::string& line : zjhost::listing_window_lines()) std::cerr << "listing window: " << line << "\n";

  // What the log and the journal held up to here, also after a failure.
  std::string record_error;
  try {
    if (!opt.log.empty()) record_error = write_record(opt.log, zjhost::system_log());
    if (!opt.journal.empty()) {
      std::string lines;
      for (const auto& l : zjhost::journal().lines()) lines += l + "\n";
      std::string why = write_record(opt.journal, lines);
      if (record_error.empty()) record_error = why;
    }
  } catch (const std::exception& e) {
    record_error = e.what();
  }
  if (failure.status == 0 && !record_error.empty()) failure = {kBadInput, record_error};

  if (failure.status != 0) {
    std::cout.flush();
    std::cerr << "varnel-convert: " << one_line(failure.message) << "\n";
    return failure.status;
  }
  return 0;
}
