// varnel-convert: the stand-in of the host's part loader. Reads an old part, loads
// the conversion plug-in, runs the load-time conversion and writes the converted
// part in its text form, at the current part-file version as the host saves a part
// it has loaded, with the host's system log and, on request, the journal of host
// calls. What the conversion wrote into the host's listing window follows on
// standard error, each line as "listing window: <line>".
//
// Every failure ends with one line on standard error, the last one, and a distinct
// exit status: 1 bad input (a file, the JSON, the defaults, the library, the
// package), 2 a bad option, 3 the conversion failed or storage ran out. What the run
// will write and the files it needs later are checked before the conversion runs; no
// file the run reads is written. A run refused before the conversion writes no file;
// once the conversion ran, the log and the journal are written whatever happened
// after, but for a refusal of storage, which writes nothing. The files the run writes
// are put in place together, each only once all are whole.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "varnel-convert/loader.h"
#include "varnel-convert/merge.h"
#include "varnel-convert/migrate.h"
#include "varnel-convert/outputs.h"
#include "varnel-convert/read_whole.h"
#include "varnel/migration.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/part_loader.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/ui.h"

namespace {

using varnel_convert::folder_of;
using varnel_convert::link_chain;
using varnel_convert::link_target;

constexpr int kBadInput = 1;
constexpr int kBadOption = 2;
constexpr int kConversionFailed = 3;

// The UTF-8 byte-order mark some editors write before a text.
constexpr const char* kByteOrderMark = "\xef\xbb\xbf";

struct Options {
  std::string input = VARNEL_DEFAULT_SAMPLE;
  std::string output, log, journal, defaults;
  // The name of -o as the user gave it, for the messages.
  std::string output_option = "-o";
  std::string library = VARNEL_DEFAULT_LIBRARY;
  bool diff = false;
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

// The text with every byte that could steer a terminal written as \xHH: the C0
// controls, DEL, the C1 controls and bytes that are no UTF-8. With `keep_breaks`
// line feeds and tabs stay (a log's lines); other text passes as it is.
std::string printable(const std::string& text, bool keep_breaks) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      const bool control = c < 0x20 || c == 0x7f;
      if (control && !(keep_breaks && (c == '\n' || c == '\t'))) escape(c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of a code point from U+00A0 on (no C1 control, no
    // surrogate, no overlong form) passes; anything else goes byte by byte.
    const std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    std::uint32_t code = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
    bool valid = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xc0) == 0x80;
      code = code << 6 | (next & 0x3f);
    }
    const std::uint32_t least = n == 2 ? 0xa0 : n == 3 ? 0x800 : 0x10000;
    valid = valid && code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    if (valid) {
      out.append(text, i, n);
      i += n;
    } else {
      escape(c);
      ++i;
    }
  }
  return out;
}

// The one line of a failure: trailing breaks dropped, every control byte escaped.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return printable(text, false);
}

// A host error for its one line: the text with its code; the source locations it
// passed go to the system log.
std::string reason(const Orv::Error::Exception& e) {
  std::string where;
  for (const auto& [file, line] : e.Locations()) where += " [" + file + ":" + std::to_string(line) + "]";
  if (!where.empty()) ERROR_lprintf("varnel-convert: %s:%s\n", e.what(), where.c_str());
  return e.what();
}

// A double written in the fewest digits that read back as it.
std::string shortest(double value) {
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// The widest line of --help, and the column where the meanings of the options start.
constexpr std::size_t kHelpWidth = 100;
constexpr std::size_t kHelpColumn = 24;

// The text with each line longer than `width` broken at its last blanks that fit (a
// word longer than that stands alone); the further pieces of an indented line hang
// under its text ("  1  bad input: ..." goes on under "bad").
std::string wrap(const std::string& text, std::size_t width) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    std::size_t hang = 0;
    if (indent > 0) {
      const std::size_t gap = line.find(' ', indent);
      hang = gap == std::string::npos ? indent : std::min(line.find_first_not_of(' ', gap), line.size());
    }
    while (line.size() > width) {
      std::size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut <= hang) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + "\n";
      const std::size_t next = std::min(line.find_first_not_of(' ', cut), line.size());
      line = std::string(hang, ' ') + line.substr(next);
    }
    out += line + "\n";
  }
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

// CLI11's layout within kHelpWidth: each meaning broken into lines under its column,
// and the options an option needs said in its meaning, not beside its name.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(kHelpColumn); }

  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string opts = CLI::Formatter::make_option_opts(opt);
    const std::size_t needs = opts.find(" " + get_label("Needs") + ":");
    return needs == std::string::npos ? opts : opts.substr(0, needs);
  }

  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string text = opt->get_description();
    if (!opt->get_needs().empty()) {
      text += " (needs";
      for (const CLI::Option* other : opt->get_needs()) text += " " + other->get_name();
      text += ")";
    }
    return wrap(text, kHelpWidth - kHelpColumn);
  }

  std::string make_description(const CLI::App* app) const override {
    return wrap(app->get_description(), kHelpWidth) + "\n";
  }

  std::string make_footer(const CLI::App* app) const override { return wrap(app->get_footer(), kHelpWidth) + "\n"; }

  // Each group after one blank line (CLI11's own list puts a second one before each
  // but the first).
  std::string option_groups(const CLI::App* app) const {
    std::string out;
    for (const std::string& group : app->get_groups()) {
      const std::vector<const CLI::Option*> options =
          app->get_options([&group](const CLI::Option* opt) { return opt->get_group() == group && opt->nonpositional(); });
      if (!group.empty() && !options.empty()) out += make_group(group, false, options);
    }
    return out;
  }

  // The usage line first, then what the tool does, the options and the exit statuses.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return CLI::Formatter::make_help(app, name, mode);
    return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) + option_groups(app) +
           "\n" + make_footer(app);
  }
};

// The option parser: every option with its meaning and default, the options that
// need another, and the exit statuses.
void describe_options(CLI::App& app, Options& o) {
  app.name("varnel-convert");
  // An option given twice is told in the tool's own words once the command line is read.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.description(
      "Converts an old part file to the current part-file version (" + std::to_string(ZJ_ask_current_part_revision()) +
      ") through the conversion plug-in, as the host loads it, and writes the part in its text form.");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "print this help and exit");
  app.add_flag("--version", "print the tool's version and the current part-file version and exit");
  // The defaults by the whole paths the tool takes, whatever folder it runs in.
  app.add_option("PART", o.input,
                 "the old part: a pre-V10 binary part file or a part in the text form (JSON) (default: the "
                 "shipped sample " VARNEL_DEFAULT_SAMPLE ")")
      ->type_name("");
  app.add_option("-o,--output", o.output,
                 "write the converted part to OUT; an existing OUT is replaced only by a whole part "
                 "(default: standard output)")
      ->type_name("OUT");
  app.add_option("--log", o.log, "write the host's system log to FILE (default: standard error)")->type_name("FILE");
  app.add_option("--journal", o.journal, "write the journal of host calls to FILE, one call a line (default: none)")
      ->type_name("FILE");
  app.add_option("--defaults", o.defaults,
                 "read customer defaults from FILE, name=value lines; an empty FILE sets nothing (default: none)")
      ->type_name("FILE");
  app.add_flag("--diff", o.diff,
               "write only what the conversion (and merge or migration) changed, entity by entity, to "
               "standard output or, with -o, into OUT (default: the whole part)");
  app.add_option("--library", o.library,
                 "the conversion plug-in to load; a name without a slash is looked up in the system's library "
                 "path, not in the current folder (./NAME for one there) (default: the plug-in built with this "
                 "tool, " VARNEL_DEFAULT_LIBRARY ")")
      ->type_name("SO");

  const std::string merge_group = "Merge (--scale and --modes need --merge)";
  CLI::Option* merge = app.add_option("--merge", o.merge.source,
                                      "after the conversion, merge the part file SOURCE (text form) into the part "
                                      "(default: no merge)")
                           ->type_name("SOURCE")
                           ->group(merge_group);
  const CLI::Validator positive(
      [](std::string& value) -> std::string {
        char* end = nullptr;
        errno = 0;
        const double s = std::strtod(value.c_str(), &end);
        const bool number = end != value.c_str() && *end == '\0' && !std::isnan(s);
        // (A number written positive that a double cannot hold: beyond its largest, or
        // so small that it is read as 0 or with lost digits.)
        if (number && !std::signbit(s) && (errno == ERANGE || std::isinf(s)))
          return "out of range: " + value + " is beyond the numbers a scale takes (a positive number from " +
                 shortest(DBL_MIN) + " to " + shortest(DBL_MAX) + ")";
        if (!number || errno != 0 || s <= 0.0) return "needs a positive number, not \"" + value + "\"";
        return {};
      },
      "", "positive number");
  app.add_option("--scale", o.merge.scale,
                 "the scale S, a positive number, the merge hands to the host's transform of the merged data, "
                 "which the stand-in only records, so S moves nothing (default: 1)")
      ->type_name("S")
      ->check(positive)
      ->needs(merge)
      ->group(merge_group);
  app.add_option("--modes", o.merge.modes_file,
                 "the merge's import modes, a JSON object by member name (default: layer_mode 1, "
                 "parts_list_mode 2, import_views 1, layer 1)")
      ->type_name("FILE")
      ->needs(merge)
      ->group(merge_group);

  const std::string migrate_group = "Migration (--options and --report need --migrate)";
  CLI::Option* migrate = app.add_option("--migrate", o.migrate.package,
                                        "after the conversion (and merge), migrate the item of the Sylva package "
                                        "PACKAGE (a Kora XML document) into the part (default: no migration)")
                             ->type_name("PACKAGE")
                             ->group(migrate_group);
  app.add_option("--options", o.migrate.options,
                 "read the migration's session options from FILE (default: the session's own)")
      ->type_name("FILE")
      ->needs(migrate)
      ->group(migrate_group);
  app.add_option("--report", o.migrate.report, "write the migration report to FILE (default: no report)")
      ->type_name("FILE")
      ->needs(migrate)
      ->group(migrate_group);

  app.footer(
      "Exit status:\n"
      "  0  the part was converted and written\n"
      "  1  bad input: a file that cannot be read or written, an output that is a file the run reads, another "
      "output or the standard output the part goes to, a pipe named as two inputs, a part or JSON that is not "
      "valid, the defaults, a library that is no conversion plug-in, a package that is not XML, a merge source that "
      "is not a part in the text form or that the reader refuses, an input of more than 256 MiB\n"
      "  2  a bad option, also an option given twice, one without its value, an empty file name and - as a file "
      "name; an unknown option also with --help\n"
      "  3  the conversion, the merge or the migration failed, or storage ran out\n"
      "A failure ends with one line on standard error naming the file or option and what is wrong. OUT is "
      "replaced only by a run that succeeds, and no file is replaced when one the run writes cannot be written.\n"
      "Options end at --: a part named -part.json is given after it (varnel-convert -- -part.json).\n"
      "- names no file and is refused: the part is read from standard input as /dev/stdin and goes to standard "
      "output without -o; a file named - is given as ./-.");
}

enum class Parsed { run, help, version };

// The options that name a file, with what each names.
std::vector<std::pair<const char*, const std::string*>> file_options(const Options& o) {
  return {{"PART", &o.input},           {"--output", &o.output},           {"--log", &o.log},
          {"--journal", &o.journal},    {"--defaults", &o.defaults},       {"--library", &o.library},
          {"--merge", &o.merge.source}, {"--modes", &o.merge.modes_file},  {"--migrate", &o.migrate.package},
          {"--options", &o.migrate.options}, {"--report", &o.migrate.report}};
}

// The one message of an empty file name, however it was given.
[[noreturn]] void fail_empty_name(const std::string& option) {
  fail(kBadOption, option + ": an empty file name (see --help)");
}

// The name the user gave `option` by, the last time (before "--"): a long name alone
// or as "--name=value", a short one alone or with its value attached; `fallback` when
// it was not given by a name.
std::string given_name(int argc, char** argv, const CLI::Option& option, const std::string& fallback) {
  std::string given = fallback;
  for (int k = 1; k < argc && std::string(argv[k]) != "--"; ++k) {
    const std::string arg = argv[k];
    for (const std::string& name : option.get_lnames())
      if (arg == "--" + name || arg.rfind("--" + name + "=", 0) == 0) given = "--" + name;
    for (const std::string& name : option.get_snames())
      if (arg.size() > 1 && arg[1] != '-' && arg.rfind("-" + name, 0) == 0) given = "-" + name;
  }
  return given;
}

// The words the parser left: an unknown option before "--" or a second part fails
// with kBadOption.
void refuse_extras(const CLI::App& app, int argc, char** argv) {
  // (After "--" every word is a part, whatever it starts with.)
  const int options_end = static_cast<int>(std::find(argv + 1, argv + argc, std::string("--")) - argv);
  bool separator_seen = false;  // (the parser passes the first "--" on as it is)
  for (const std::string& extra : app.remaining()) {
    if (extra == "--" && !separator_seen) {
      separator_seen = true;
      continue;
    }
    const int at = static_cast<int>(std::find(argv + 1, argv + argc, extra) - argv);
    if (!extra.empty() && extra[0] == '-' && at < options_end)
      fail(kBadOption, "unknown option " + extra + " (see --help)");
    fail(kBadOption, "more than one part given: " + extra + " (see --help)");
  }
}

// The option of that name, or null. (CLI11's get_option_no_throw takes storage where it
// cannot pass a refusal on: it would end the process.)
const CLI::Option* option_named(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* option : app.get_options())
    if (option->check_name(name)) return option;
  return nullptr;
}
// The option of that name, which the parser has.
const CLI::Option& option_of(const CLI::App& app, const std::string& name) {
  const CLI::Option* option = option_named(app, name);
  if (option == nullptr) throw std::logic_error("varnel-convert has no option " + name);
  return *option;
}

// Parses the options; a bad option fails with kBadOption, named as the user gave it.
Parsed parse(int argc, char** argv, Options& o, std::string* help) {
  CLI::App app;
  describe_options(app, o);
  // Unknown options and a second part are told in the tool's own words below.
  app.allow_extras();
  // "--output=" gives an empty file name as "-o ''" does (the parser would take it
  // for an option without its value).
  for (int k = 1; k < argc && std::string(argv[k]) != "--"; ++k) {
    const std::string arg = argv[k];
    if (arg.size() < 4 || arg.compare(0, 2, "--") != 0 || arg.find('=') != arg.size() - 1) continue;
    const CLI::Option* option = option_named(app, arg.substr(0, arg.size() - 1));
    if (option == nullptr) continue;
    for (const auto& [name, value] : file_options(o))
      if (option->get_name() == name) fail_empty_name(arg.substr(0, arg.size() - 1));
  }
  // A value that is one of the tool's options is no file name: "-o --diff" lacks its
  // file (a file of that name is given as ./--diff); "--" ends the options.
  for (int k = 1; k + 1 < argc && std::string(argv[k]) != "--"; ++k) {
    const std::string arg = argv[k];
    const CLI::Option* option = arg.size() > 1 && arg[0] == '-' ? option_named(app, arg) : nullptr;
    if (option == nullptr || option->get_expected_max() == 0) continue;  // (a flag takes no value)
    const std::string next = argv[++k];
    const std::string next_name = next.substr(0, next.find('='));
    if (next == "--") fail(kBadOption, arg + ": no " + option->get_type_name() + " given (see --help)");
    if (next_name.size() > 1 && next_name[0] == '-' && option_named(app, next_name) != nullptr) {
      const auto files = file_options(o);
      const bool names_a_file = std::any_of(files.begin(), files.end(),
                                            [&](const auto& file) { return option->get_name() == file.first; });
      fail(kBadOption, arg + ": no " + option->get_type_name() + " given: " + next + " is an option" +
                           (names_a_file ? " (a file of that name is given as ./" + next + ")" : "") + " (see --help)");
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // (An unknown option is a bad option wherever it stands.)
    refuse_extras(app, argc, argv);
    *help = app.help();
    return Parsed::help;
  } catch (const CLI::ArgumentMismatch& e) {
    // An option that takes a value ran out of arguments: it is the last one given.
    std::string last = argc > 1 ? argv[argc - 1] : "";
    last = last.substr(0, last.find('='));
    if (const CLI::Option* option = option_named(app, last); option != nullptr)
      fail(kBadOption, last + ": no " + option->get_type_name() + " given (see --help)");
    fail(kBadOption, std::string(e.what()) + " (see --help)");
  } catch (const CLI::ParseError& e) {
    fail(kBadOption, std::string(e.what()) + " (see --help)");
  }
  for (const CLI::Option* option : app.get_options())
    if (option->count() > 1)
      fail(kBadOption,
           given_name(argc, argv, *option, option->get_name()) + ": given more than once (see --help)");
  refuse_extras(app, argc, argv);
  // An empty file name names no file: it would quietly mean the option's default; nor
  // does "-", which names neither standard input nor standard output here.
  o.output_option = given_name(argc, argv, option_of(app, "--output"), "-o");
  for (const auto& [name, value] : file_options(o)) {
    if (option_of(app, name).count() == 0) continue;
    if (value->empty()) fail_empty_name(given_name(argc, argv, option_of(app, name), name));
    if (*value == "-")
      fail(kBadOption, given_name(argc, argv, option_of(app, name), name) +
                           ": - names no file here; the part is read from standard input as /dev/stdin and goes "
                           "to standard output without -o (a file named - is given as ./-) (see --help)");
  }
  if (option_of(app, "--version").count() != 0) return Parsed::version;
  return Parsed::run;
}

std::string read_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(kBadInput, "cannot read " + path + ": a directory");
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uintmax_t>(st.st_size) > varnel_convert::kMostInputBytes)
    fail(kBadInput, "cannot read " + path + ": " + varnel_convert::too_large_text());
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(kBadInput, "cannot read " + path + ": " + errno_text());
  std::string text;
  switch (varnel_convert::read_whole(in, &text)) {
    case varnel_convert::ReadWhole::whole:
      break;
    case varnel_convert::ReadWhole::failed:
      fail(kBadInput, "cannot read " + path);
    case varnel_convert::ReadWhole::too_large:
      fail(kBadInput, "cannot read " + path + ": " + varnel_convert::too_large_text());
  }
  return text;
}

// Whether `path` can be written, before anything runs: an existing file is opened
// for writing (and left as it is), and its folder must let the user make a new file
// and put it in the file's place (every output is replaced by a new file beside it).
// A symbolic link is checked by the file it leads to; a device or a pipe is written
// as it is. Empty, or what is wrong.
std::string check_writable(const std::string& option, const std::string& path) {
  std::string head = "cannot write " + path + " (" + option + "): ";
  // (/dev/stdout into a pipe: a link the system follows to the pipe, not to a file.)
  if (varnel_convert::written_in_place(path))
    return ::access(path.c_str(), W_OK) == 0 ? std::string() : head + errno_text();
  const std::string file = link_target(path);
  if (file.empty()) return head + "a loop of symbolic links";
  if (file != path) head += "a link to " + file + ": ";
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return head + "a directory";
    if (!S_ISREG(st.st_mode)) return {};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return head + errno_text();
    ::close(fd);
  } else if (errno != ENOENT) {
    return head + errno_text();
  }
  return varnel_convert::check_replaceable(head, file);
}

// Whether `path`, given with `option`, is a file that can be read, before anything
// runs. Empty, or what is wrong. A pipe or a device is not opened: a pipe opened and
// closed again may lose what its writer sends, and its reader would wait for ever.
std::string check_readable(const std::string& option, const std::string& path) {
  const std::string head = "cannot read " + path + " (" + option + "): ";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return head + errno_text();
  if (S_ISDIR(st.st_mode)) return head + "a directory";
  if (!S_ISREG(st.st_mode)) return ::access(path.c_str(), R_OK) == 0 ? std::string() : head + errno_text();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return head + errno_text();
  ::close(fd);
  return {};
}

// The system log on standard error: every byte that could steer the terminal escaped.
void log_to_stderr(const char* text) { std::fputs(printable(text, true).c_str(), stderr); }

// The files the run writes, by option: the converted part, the log, the journal and
// the migration report.
std::vector<std::pair<std::string, std::string>> written_files(const Options& opt) {
  return {{opt.output_option, opt.output},
          {"--log", opt.log},
          {"--journal", opt.journal},
          // The migration reads a report location with backslashes as a native file name.
          {"--report", opt.migrate.report.find('\\') == std::string::npos
                           ? opt.migrate.report
                           : zjhost::files::native_name(opt.migrate.report.c_str())}};
}

// Where a file name leads, so that two names of one file (a symbolic or hard link)
// are known as one: the device and inode of the regular file it names, or, for a name
// with no file yet, those of its folder and its last word. Devices and pipes are
// written in place, never replaced, and are known as nothing.
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string last_word;  // empty for an existing file

  bool same_as(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode && last_word == other.last_word;
  }
};

// The identity of the file `path` names; with `may_be_new`, of the file writing to it
// would make (a dangling symbolic link leads to the file it names).
FileIdentity identity(std::string path, bool may_be_new) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) id = {true, st.st_dev, st.st_ino, {}};
    return id;
  }
  if (errno != ENOENT || !may_be_new) return id;
  path = link_target(path);
  if (path.empty()) return id;
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || ::stat(folder_of(path).c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return id;
  return {true, st.st_dev, st.st_ino, last};
}

// Whether `path` names the standard output: by a name of it, or as the same file,
// pipe or socket (a terminal or /dev/null, shared by many, only by a name of it).
// A symbolic link to one of those names is a name of it too.
bool is_standard_output(const std::string& path) {
  for (const std::string& step : link_chain(path)) {
    std::error_code error;
    const std::string whole = std::filesystem::absolute(step, error).lexically_normal().string();
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"})
      if (whole == name) return true;
  }
  struct stat out {}, st {};
  if (::fstat(STDOUT_FILENO, &out) != 0 || S_ISCHR(out.st_mode)) return false;
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

// The files the run reads, by option, each with what it is to the run.
struct ReadFile {
  const char* option;
  std::string what;
  std::string path;  // empty when not given
};

std::vector<ReadFile> read_files(const Options& opt) {
  return {{"PART", "the input part", opt.input},
          {"--merge", "the --merge source", opt.merge.source},
          {"--modes", "the --modes file", opt.merge.modes_file},
          {"--options", "the --options file", opt.migrate.options},
          {"--defaults", "the --defaults file", opt.defaults},
          {"--migrate", "the --migrate package", opt.migrate.package},
          // (a bare name is looked up elsewhere)
          {"--library", "the --library plug-in", opt.library.find('/') == std::string::npos ? "" : opt.library}};
}

// Which file the run reads `file` is, by any name ("it is the input part <path>");
// empty when it is none of them.
std::string read_by_the_run(const Options& opt, const std::string& file) {
  const FileIdentity id = identity(file, true);
  for (const ReadFile& read : read_files(opt))
    if (!read.path.empty() && id.same_as(identity(read.path, false))) return "it is " + read.what + " " + read.path;
  return {};
}

// No run writes over a file it reads, nor writes one file twice: an output that is
// (by any name) the part, a file another option reads, another output or the
// standard output while the part goes there is refused before anything runs, and
// nothing is written. A pipe or FIFO gives its bytes once: one named as two inputs is
// refused too (known by stat, which does not wait for a writer as opening would).
void refuse_clashes(const Options& opt) {
  struct Named {
    std::string what;
    std::string path;
    FileIdentity id;
  };
  std::vector<Named> taken;
  const std::vector<ReadFile> read = read_files(opt);
  struct Pipe {
    std::string what, path;
    dev_t device;
    ino_t inode;
  };
  std::vector<Pipe> pipes;
  for (const auto& [option, what, path] : read) {
    if (path.empty()) continue;
    taken.push_back({what, path, identity(path, false)});
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) continue;
    for (const Pipe& other : pipes)
      if (other.device == st.st_dev && other.inode == st.st_ino)
        fail(kBadInput, "cannot read " + path + " (" + option + "): it is also " + other.what + " " + other.path +
                            ", a pipe that gives its bytes only once");
    pipes.push_back({what, path, st.st_dev, st.st_ino});
  }
  // What goes to standard output: the part (or the diff) when no -o is given.
  std::string on_standard_output = opt.output.empty() ? (opt.diff ? "the diff" : "the converted part") : "";
  for (const auto& [option, path] : written_files(opt)) {
    if (path.empty()) continue;
    const FileIdentity id = identity(path, true);
    for (const Named& other : taken)
      if (id.same_as(other.id))
        fail(kBadInput, "cannot write " + path + " (" + option + "): it is " + other.what + " " + other.path);
    taken.push_back({std::string("also the ") + option + " file", path, id});
    if (!is_standard_output(path)) continue;
    if (!on_standard_output.empty())
      fail(kBadInput, "cannot write " + path + " (" + option + "): it is the standard output, where " +
                          on_standard_output + " goes");
    on_standard_output = std::string("the ") + option + " file";
  }
}

// Whether `path` names a regular file (not a pipe or a device, which reads only once).
bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What the run writes once it has run: the part (or the diff) for -o, and the
// migration's report.
struct Results {
  std::string part;
  bool have_part = false;
  std::string report;
  bool have_report = false;
};

// The longest report location the migration takes.
constexpr std::size_t kReportLocationBytes = sizeof(ZF_SYLVA_migration_options_s::report_location) - 1;

// A temporary file of the run, removed on every path unless taken.
struct TemporaryFile {
  std::string name;
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!name.empty()) varnel_convert::remove_temporary_file(name);
  }
};

// The file --report names as the migration reads it.
std::string report_file(const Options& opt) {
  for (const auto& [option, path] : written_files(opt))
    if (option == "--report") return path;
  return {};
}

// The file the migration's report is first written beside: the report's file, or, for
// a device or a pipe (written in place), one in the system's temporary folder.
std::string report_beside(const std::string& report) {
  if (!varnel_convert::written_in_place(report)) return link_target(report);
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/varnel-convert-report";
}

// The checks that need no conversion: the files the run reads and writes, the package
// it migrates. An empty file is no merge source, modes, options document or package;
// a merge source in a file is a part in the text form, a JSON object (one on a pipe is
// read once, by the merge, which tells what it is not). The migration options and the
// package are read as files only.
void check_before_the_run(const Options& opt) {
  struct Read {
    const char* option;
    std::string path;
    bool may_be_empty;  // empty customer defaults set nothing
    bool file_only;
  };
  const Read read[] = {{"--defaults", opt.defaults, true, false},
                       {"--merge", opt.merge.source, false, false},
                       {"--modes", opt.merge.modes_file, false, false},
                       {"--options", opt.migrate.options, false, true},
                       {"--migrate", opt.migrate.package, false, true}};
  for (const auto& [option, path, may_be_empty, file_only] : read) {
    if (path.empty()) continue;
    if (std::string why = check_readable(option, path); !why.empty()) fail(kBadInput, why);
    if (file_only && !regular_file(path))
      fail(kBadInput, "cannot read " + path + " (" + option + "): a pipe or a device, where a file is needed");
    struct stat st {};
    if (!may_be_empty && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
      fail(kBadInput, path + " (" + option + "): the file is empty");
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) > varnel_convert::kMostInputBytes)
      fail(kBadInput, "cannot read " + path + " (" + option + "): " + varnel_convert::too_large_text());
  }
  if (!opt.merge.source.empty() && regular_file(opt.merge.source)) {
    std::ifstream source(opt.merge.source, std::ios::binary);
    std::string start(3, '\0');
    source.read(start.data(), 3);
    if (start != kByteOrderMark) {
      source.clear();
      source.seekg(0);
    }
    source >> std::ws;
    if (source.peek() != '{')
      fail(kBadInput, opt.merge.source + " (--merge): not a part in the text form (a JSON object), which a merge "
                                         "source must be");
  }
  // (-o is replaced by a new file beside it; the others are written in place.)
  for (const auto& [option, path] : written_files(opt)) {
    if (path.empty()) continue;
    if (std::string why = check_writable(option, path); !why.empty()) fail(kBadInput, why);
  }
  // The migration writes its report into a new file beside the report's file, by a
  // location of at most kReportLocationBytes.
  if (const std::string report = report_file(opt);
      !report.empty() && varnel_convert::temp_name(report_beside(report), kReportLocationBytes).empty())
    fail(kBadInput, "cannot write " + opt.migrate.report + " (--report): its folder's name leaves no room for the "
                    "migration's report location (at most " + std::to_string(kReportLocationBytes) + " bytes)");
  if (!opt.migrate.package.empty())
    if (std::string why = varnel_convert::check_package(opt.migrate.package); !why.empty()) fail(kBadInput, why);
  if (!opt.migrate.options.empty())
    if (std::string why = varnel_convert::check_options(opt.migrate.options); !why.empty()) fail(kBadInput, why);
  // (The part goes to standard output: one the run was started without takes nothing.)
  if (opt.output.empty() && !varnel_convert::standard_output_writable())
    fail(kBadInput, "cannot write the standard output: " + errno_text());
}

// The host error of an old part file whose entities stop short of its end marker.
constexpr int kPartFileIncomplete = 641122;

// The text of the first internal error in `log` ("INTERNAL ERROR <file>:<line>: <text>"),
// or nothing.
std::string first_internal_error(const std::string& log) {
  const std::string mark = "INTERNAL ERROR ";
  const std::size_t at = log.rfind(mark, 0) == 0 ? 0 : log.find("\n" + mark);
  if (at == std::string::npos) return {};
  const std::size_t text = log.find(": ", at);
  const std::size_t end = log.find('\n', at + 1);
  if (text == std::string::npos || text > end) return {};
  return log.substr(text + 2, end == std::string::npos ? std::string::npos : end - text - 2);
}

// Reads the part: the text form when the file holds a JSON object, else an old
// binary part file. An empty file, JSON that is no object, or a file of neither form
// is no part.
tag_t read_part(const Options& opt, const varnel_convert::EntryPoints& entry) {
  const std::string text = read_file(opt.input);
  if (text.empty()) fail(kBadInput, opt.input + ": the file is empty");
  // (The text form's reader passes over a byte-order mark an editor wrote first.)
  const auto first = text.find_first_not_of(" \t\r\n", text.rfind(kByteOrderMark, 0) == 0 ? 3 : 0);
  if (first == std::string::npos) fail(kBadInput, opt.input + ": the file holds only white space");
  if (text[first] != '{') {
    const nlohmann::json other = nlohmann::json::parse(text, nullptr, false);
    if (!other.is_discarded())
      fail(kBadInput, opt.input + ": not a part: a JSON " + other.type_name() +
                          ", where a part in the text form is a JSON object");
  }
  // An old part file is read from its file again, with seeks: what a pipe or a
  // device gave is gone.
  if (text[first] != '{' && !regular_file(opt.input))
    fail(kBadInput, opt.input + ": not a part in the text form, and an old part file is read only from a file, not "
                                "a pipe or a device");
  const std::size_t logged = zjhost::system_log().size();
  try {
    if (text[first] == '{') {
      // The host's hooks of a part read find what belongs beside the part's file (its QBX data).
      zjhost::loader::set_part_file(opt.input);
      return zjhost::text_form::read(text);
    }
    return varnel_convert::read_binary_part(entry, opt.input);
  } catch (const zjhost::text_form::Error& e) {
    fail(kBadInput, opt.input + ": " + e.what());
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == SM_ERROR_NO_MEMORY) throw;
    // The file opened, but it starts with no part file header.
    if (e.askCode() == FM_STATUS_BAD_HEADER)
      fail(kBadInput, opt.input + ": not a part file: neither a part in the text form (a JSON object) nor an old "
                                  "part file (it has no part file header)");
    // What the read found wrong before it stopped, which the log alone would tell.
    const std::string cause = first_internal_error(zjhost::system_log().substr(logged));
    const std::string because = cause.empty() ? "" : "; in the log: " + cause;
    // The end of the file met after its first blocks, within the header or the index
    // tables that follow it (the open tells an end met before in its own words), or
    // within the entities.
    if (e.askCode() == FM_STATUS_EOF && std::string(e.what()).rfind("cannot open", 0) != 0)
      fail(kBadInput, opt.input + ": the file ends early: Pre-V10 part file is incomplete or corrupt (it ends within "
                                  "its header or index tables)" + because);
    if (e.askCode() == kPartFileIncomplete && e.askText().find("(status " + std::to_string(FM_STATUS_EOF) + ",") !=
                                                   std::string::npos)
      fail(kBadInput, opt.input + ": the file ends early: " + e.askText() + because);
    fail(kBadInput, opt.input + ": " + reason(e) + because);
  }
}

// The migration writes its report into a new file beside the report's file (its name
// within the longest location the migration takes), which is put in place with the
// other outputs.
void run_migration(const varnel_convert::Plugin& plugin, tag_t part, const Options& opt, Results& results) {
  varnel_convert::MigrateRequest request = opt.migrate;
  TemporaryFile report;
  if (!request.report.empty()) {
    std::string temp = varnel_convert::temp_name(report_beside(report_file(opt)), kReportLocationBytes);
    const int fd = temp.empty() ? -1 : varnel_convert::make_temporary_file(temp);
    if (fd < 0) fail(kBadInput, "cannot write " + opt.migrate.report + " (--report): " + errno_text());
    ::close(fd);
    report.name = request.report = temp;
  }
  std::string why;
  const int status = varnel_convert::migrate(plugin, part, request, &why);
  // (What it wrote, also when it failed; nothing when it wrote no report.)
  if (!report.name.empty()) {
    std::ifstream in(report.name, std::ios::binary);
    if (!in || varnel_convert::read_whole(in, &results.report) != varnel_convert::ReadWhole::whole)
      fail(kBadInput, "cannot read the report written for " + opt.migrate.report + " (--report): " + errno_text());
    results.have_report = !results.report.empty();
  }
  if (status != 0) fail(status, why);
}

// Whether the system's loader refused a library for want of storage (`error_number`
// the errno the load left): its message ends with the system's text of ENOMEM, or is
// its own "out of memory" when it had no storage for the message itself, or it could
// not map a segment of the library ("failed to map segment from shared object", said
// without a reason) and the reason left was ENOMEM.
bool loader_lacked_storage(const std::string& error, int error_number, const std::string& library) {
  const std::string enomem = std::strerror(ENOMEM);
  if (error == "out of memory" ||
      (error.size() >= enomem.size() && error.compare(error.size() - enomem.size(), enomem.size(), enomem) == 0))
    return true;
  if (error.find("failed to map segment") == std::string::npos) return false;
  if (error_number == ENOMEM) return true;
  // (The reason is gone: the address space is short when as much as the library's file
  // cannot be had now either.)
  struct stat st {};
  if (::stat(library.c_str(), &st) != 0 || st.st_size <= 0) return false;
  const auto bytes = static_cast<std::size_t>(st.st_size);
  void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return errno == ENOMEM;
  ::munmap(room, bytes);
  return false;
}

// The run after the options: `phase` is the exit status an error raised now gets;
// `converted` is set once the conversion starts.
void run(const Options& opt, int& phase, bool& converted, Results& results) {
  phase = kBadInput;
  check_before_the_run(opt);
  if (!opt.defaults.empty()) {
    // (On a pipe or a device, read here within the bound on an input.)
    varnel_convert::HeldInput defaults;
    if (std::string why = defaults.hold(opt.defaults); !why.empty())
      fail(kBadInput, "cannot read " + opt.defaults + " (--defaults): " + why);
    std::string error;
    if (!zjhost::load_defaults_file(defaults.name(), &error)) {
      // The host's reader tells a bad line as "<file>:<line>: <what>".
      const std::string at = defaults.name() + ":";
      if (error.rfind(at, 0) != 0) fail(kBadInput, "cannot read " + opt.defaults + " (--defaults)");
      fail(kBadInput, opt.defaults + " (--defaults): customer defaults line " + error.substr(at.size()));
    }
  }
  varnel_convert::Plugin plugin;
  std::string error;
  if (!plugin.load(opt.library, &error)) {
    // (The system's loader had no storage for it: the library may be sound.)
    if (loader_lacked_storage(error, errno, opt.library)) throw std::bad_alloc();
    struct stat here {};
    if (opt.library.find('/') == std::string::npos && ::stat(opt.library.c_str(), &here) == 0)
      error += "; a name without a slash is looked up on the system's library path, not in the current folder: "
               "./" + opt.library + " is the file here";
    fail(kBadInput, "cannot load " + opt.library + " (--library): " + error);
  }
  const varnel_convert::EntryPoints entry = varnel_convert::entry_points(plugin);
  if (!varnel_convert::has_any_entry_point(entry))
    fail(kBadInput, opt.library + " (--library): not a conversion plug-in: it has none of the entry points " +
                        varnel_convert::entry_point_names());
  varnel_convert::start_up(entry);

  const tag_t part = read_part(opt, entry);
  zjhost::text_form::Snapshot before;
  if (opt.diff) before = zjhost::text_form::snapshot(part);

  phase = kConversionFailed;
  converted = true;
  try {
    varnel_convert::convert_on_load(entry, part);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == SM_ERROR_NO_MEMORY) throw;
    fail(kConversionFailed, opt.input + ": conversion failed: " + reason(e));
  }
  // What the part holds before the merge: what the merge adds is marked `merged`.
  zjhost::text_form::Snapshot before_merge;
  if (opt.diff && opt.merge.requested()) before_merge = zjhost::text_form::snapshot(part);
  if (opt.merge.requested()) {
    bool bad_input = false;
    if (std::string why = varnel_convert::run_merge(plugin, part, opt.merge, &bad_input); !why.empty())
      fail(bad_input ? kBadInput : kConversionFailed, why);
  }
  if (!opt.migrate.package.empty()) run_migration(plugin, part, opt, results);
  // Written as the host saves a part it has loaded: at the current part-file
  // version, the current revision its own.
  const int current = ZJ_ask_current_part_revision();
  zjhost::set_part_version(part, current);
  revins = current;
  std::string result;
  if (!opt.diff)
    result = zjhost::text_form::write(part);
  else if (opt.merge.requested())
    result = zjhost::text_form::diff(before, zjhost::text_form::snapshot(part), before_merge);
  else
    result = zjhost::text_form::diff(before, zjhost::text_form::snapshot(part));

  phase = kBadInput;
  if (opt.output.empty()) {
    std::cout.flush();
    if (std::string why = varnel_convert::write_standard_output(result); !why.empty())
      fail(kBadInput, "cannot write the standard output: " + why);
  } else {
    results.part = std::move(result);
    results.have_part = true;
  }
}

// Whether the exception being handled is the host's or the system's refusal of
// storage.
bool storage_ran_out(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const Orv::Error::Exception& e) {
    return e.askCode() == SM_ERROR_NO_MEMORY;
  } catch (...) {
  }
  return false;
}

// The one line of a run that ran out of storage: written without asking for any.
int end_without_storage() {
  std::fflush(stdout);
  std::fputs("varnel-convert: storage ran out: the run was given up and no file was written\n", stderr);
  return kConversionFailed;
}

// Storage refused where the refusal cannot be passed on (the JSON library's destructor
// takes storage to free a value that holds others; a call that may not throw) ends the
// run as one passed up to main: the temporary files go, the one line, exit 3. Any other
// end is the runtime's own.
std::terminate_handler runtime_terminate = nullptr;
[[noreturn]] void end_on_terminate() {
  if (const std::exception_ptr error = std::current_exception(); error && storage_ran_out(error)) {
    varnel_convert::remove_temporary_files();
    std::_Exit(end_without_storage());
  }
  if (runtime_terminate != nullptr) runtime_terminate();
  std::abort();
}

// The run from the command line to the last line; a refusal of storage leaves it.
int convert_part(int argc, char** argv) {
  Options opt;
  Failure failure{0, {}};
  try {
    std::string help;
    const Parsed parsed = parse(argc, argv, opt, &help);
    switch (parsed) {
      case Parsed::help:
      case Parsed::version: {
        const std::string text = parsed == Parsed::help ? help
                                                        : "varnel-convert " VARNEL_CONVERT_VERSION "\npart-file version " +
                                                              std::to_string(ZJ_ask_current_part_revision()) + "\n";
        if (std::string why = varnel_convert::write_standard_output(text); !why.empty())
          fail(kBadInput, "cannot write the standard output: " + why);
        return 0;
      }
      case Parsed::run:
        break;
    }
    // Refused before the log and the journal would be written on the way out.
    refuse_clashes(opt);
  } catch (const Failure& f) {
    std::cerr << "varnel-convert: " << one_line(f.message) << "\n";
    return f.status;
  }
  if (opt.log.empty()) zjhost::set_system_log_sink(&log_to_stderr);
  // The host refuses a call it cannot answer (a record read past its end, a tag that
  // names no entity): a host error of the run, never a made-up answer it goes on with.
  zjhost::set_strict(true);
#ifdef VARNEL_CONVERT_FAULT_HOOKS
  // (Test builds: the n-th allocation of the host's storage from here on is refused.)
  if (const char* nth = std::getenv("VARNEL_CONVERT_FAIL_ALLOCATION"); nth != nullptr && std::atoi(nth) > 0)
    zjhost::faults().fail_allocation(std::atoi(nth));
#endif

  int phase = kBadInput;
  bool converted = false;
  Results results;
  try {
    run(opt, phase, converted, results);
  } catch (const Failure& f) {
    failure = f;
  } catch (...) {
    if (storage_ran_out(std::current_exception())) throw;
    try {
      throw;
    } catch (const Orv::Error::Exception& e) {
      failure = {phase, (phase == kConversionFailed ? opt.input + ": conversion failed: " : "") + reason(e)};
    } catch (const std::exception& e) {
      failure = {phase,
                 (phase == kConversionFailed ? opt.input + ": conversion failed: " : "") + std::string(e.what())};
    } catch (...) {
      failure = {phase, phase == kConversionFailed ? opt.input + ": conversion failed: unknown error" : "unknown error"};
    }
  }

  // The listing window as the user would have seen it.
  std::cout.flush();
  for (const std::string& line : zjhost::listing_window_lines())
    std::cerr << "listing window: " << printable(line, false) << "\n";

  // What the run writes, all or none: the part when it was made; the log, the journal
  // and the report up to here also after a failure, once the conversion ran (a run
  // refused before it writes no file).
  std::string journal;
  if (converted && !opt.journal.empty())
    for (const auto& l : zjhost::journal().lines()) journal += l + "\n";
  const std::string log = converted && !opt.log.empty() ? zjhost::system_log() : std::string();
  std::vector<varnel_convert::Output> outputs;
  if (failure.status == 0 && results.have_part) outputs.push_back({opt.output_option, opt.output, &results.part});
  if (converted && !opt.log.empty()) outputs.push_back({"--log", opt.log, &log});
  if (converted && !opt.journal.empty()) outputs.push_back({"--journal", opt.journal, &journal});
  if (results.have_report) outputs.push_back({"--report", report_file(opt), &results.report});
  const std::string write_error =
      varnel_convert::write_outputs(outputs, [&opt](const std::string& file) { return read_by_the_run(opt, file); });
  if (failure.status == 0 && !write_error.empty()) failure = {kBadInput, write_error};

  if (failure.status != 0) {
    std::cout.flush();
    std::cerr << "varnel-convert: " << one_line(failure.message) << "\n";
    return failure.status;
  }
  return 0;
}

}  // namespace

#ifdef VARNEL_CONVERT_FAULT_HOOKS
// (Test builds: varnel-convert-refusing counts, and refuses, operator new from here on.)
extern "C" void varnel_convert_main_begun() __attribute__((weak));
#endif

int main(int argc, char** argv) {
#ifdef VARNEL_CONVERT_FAULT_HOOKS
  if (varnel_convert_main_begun != nullptr) varnel_convert_main_begun();
#endif
  bool end_refusals_met_unpassed = true;
#ifdef VARNEL_CONVERT_FAULT_HOOKS
  // (Test builds: VARNEL_CONVERT_STRICT_TERMINATE set, such a refusal ends the process
  // as the runtime ends it, so that a test sees the paths that pass it on.)
  end_refusals_met_unpassed = std::getenv("VARNEL_CONVERT_STRICT_TERMINATE") == nullptr;
#endif
  if (end_refusals_met_unpassed) runtime_terminate = std::set_terminate(&end_on_terminate);
  varnel_convert::hold_closed_standard_files();
  varnel_convert::remove_temporary_files_on_signals();
  try {
    return convert_part(argc, argv);
  } catch (...) {
    // (The temporary files went with the frames that made them.)
    if (!storage_ran_out(std::current_exception())) throw;
    varnel_convert::remove_temporary_files();
    return end_without_storage();
  }
}
