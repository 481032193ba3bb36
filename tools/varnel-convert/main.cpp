// varnel-convert: the stand-in of the host's part loader. Reads an old part, loads
// the conversion plug-in, runs the load-time conversion and writes the converted
// part in its text form, with the host's system log and, on request, the journal
// of host calls.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "loader.h"
#include "migrate.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"

namespace {

const char* const kUsage =
    "usage: varnel-convert [PART] [-o OUT] [--log FILE] [--journal FILE] [--defaults FILE] [--diff] "
    "[--library SO] [--migrate PACKAGE [--options FILE] [--report FILE]]\n";

struct Options {
  std::string input = VARNEL_DEFAULT_SAMPLE;
  std::string output, log, journal, defaults;
  std::string library = VARNEL_DEFAULT_LIBRARY;
  bool diff = false;
  varnel_convert::MigrateRequest migrate;
};

[[noreturn]] void die(const std::string& message, int status = 1) {
  std::fflush(stdout);
  std::cerr << "varnel-convert: " << message << "\n";
  std::exit(status);
}

Options parse(int argc, char** argv) {
  Options o;
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) die(std::string("option ") + name + " needs a value\n" + kUsage, 2);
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
      if (!error.empty()) die(error + "\n" + kUsage, 2);
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (!a.empty() && a[0] == '-') {
      die("unknown option " + a + "\n" + kUsage, 2);
    } else if (have_input) {
      die("more than one part given\n" + std::string(kUsage), 2);
    } else {
      o.input = a;
      have_input = true;
    }
  }
  return o;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  if (!out || !(out << text)) die("cannot write " + path);
}

void log_to_stderr(const char* text) { std::fputs(text, stderr); }

}  // namespace

int main(int argc, char** argv) {
  Options opt = parse(argc, argv);
  if (!opt.defaults.empty()) {
    std::string error;
    if (!zjhost::load_defaults_file(opt.defaults, &error)) die(error);
  }
  if (opt.log.empty()) zjhost::set_system_log_sink(&log_to_stderr);

  std::string text = read_file(opt.input);
  varnel_convert::Plugin plugin;
  std::string error;
  if (!plugin.load(opt.library, &error)) die(error);

  // A part in the text form starts with '{'; anything else is an old binary part file.
  tag_t part = NULL_TAG;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') {
    try {
      part = zjhost::text_form::read(text);
    } catch (const zjhost::text_form::Error& e) {
      die(opt.input + ": " + e.what());
    }
  } else {
    try {
      part = varnel_convert::read_binary_part(plugin, opt.input);
    } catch (const Orv::Error::Exception& e) {
      if (!opt.log.empty()) write_file(opt.log, zjhost::system_log());
      die(opt.input + ": " + e.what());
    }
  }
  std::string before = zjhost::text_form::write(part);

  std::string failure;
  try {
    varnel_convert::convert_on_load(plugin, part);
  } catch (const Orv::Error::Exception& e) {
    failure = std::string("conversion failed: ") + e.what();
    for (const auto& [file, line] : e.Locations()) failure += " [" + file + ":" + std::to_string(line) + "]";
  }

  int migrate_status = 0;
  std::string migrate_error;
  if (failure.empty() && !opt.migrate.package.empty())
    migrate_status = varnel_convert::migrate(plugin, part, opt.migrate, &migrate_error);

  std::string after = zjhost::text_form::write(part);
  std::string result = opt.diff ? zjhost::text_form::diff(before, after) : after;
  if (opt.output.empty())
    std::cout << result;
  else
    write_file(opt.output, result);
  if (!opt.log.empty()) write_file(opt.log, zjhost::system_log());
  if (!opt.journal.empty()) {
    std::string lines;
    for (const auto& l : zjhost::journal().lines()) lines += l + "\n";
    write_file(opt.journal, lines);
  }
  if (!failure.empty()) die(failure);
  if (migrate_status != 0) die(migrate_error, migrate_status);
  return 0;
}
