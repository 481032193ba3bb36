// libvarnel.so exports exactly the entry points of its allow-list: nothing the host
// is not meant to bind to leaks out, and every listed entry point is there. And every
// symbol it imports is defined by the host (libzjhost.so) or the system's libraries:
// the link check of a build whose linker cannot check it (-Wl,--no-undefined fails on
// the sanitizer runtimes' symbols, which only the executables carry).
#include <cxxabi.h>
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Symbol {
  char type;
  std::string mangled;
};

// Lines of a command's standard output.
std::vector<std::string> output_lines(const std::string& command) {
  std::vector<std::string> out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return out;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    out.push_back(text);
  }
  return out;
}

std::vector<Symbol> dynamic_symbols(const std::string& library) {
  std::vector<Symbol> out;
  const std::string command = std::string("'") + VARNEL_NM + "' -D --defined-only '" + library + "'";
  for (const std::string& text : output_lines(command)) {
    // "<address> <type> <name>"
    const auto first = text.find(' ');
    if (first == std::string::npos || first + 3 > text.size()) continue;
    out.push_back(Symbol{text[first + 1], text.substr(first + 3)});
  }
  return out;
}

// A symbol's name without its version ("memcpy@GLIBC_2.14" and "memcpy@@GLIBC_2.14"
// give "memcpy").
std::string unversioned(const std::string& name) { return name.substr(0, name.find('@')); }

// The symbols a library imports, weak ones left out (a weak reference may stay unbound).
std::set<std::string> strong_imports(const std::string& library) {
  std::set<std::string> out;
  const std::string command = std::string("'") + VARNEL_NM + "' -D --undefined-only '" + library + "'";
  for (const std::string& line : output_lines(command)) {
    std::istringstream fields(line);
    std::string type, name;
    if (fields >> type >> name && type == "U") out.insert(unversioned(name));
  }
  return out;
}

// The libraries the dynamic loader maps for a library, itself left out.
std::vector<std::string> loaded_libraries(const std::string& library) {
  std::vector<std::string> out;
  for (const std::string& line : output_lines("ldd '" + library + "'")) {
    // "\tlibzjhost.so => /path/libzjhost.so (0x...)" or "\t/lib64/ld-linux-x86-64.so.2 (0x...)"
    const auto arrow = line.find("=> ");
    const auto start = arrow != std::string::npos ? arrow + 3 : line.find('/');
    if (start == std::string::npos || start >= line.size() || line[start] != '/') continue;
    out.push_back(line.substr(start, line.find(" (", start) - start));
  }
  return out;
}

std::string demangle(const std::string& mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              &std::free);
  return status == 0 && text ? std::string(text.get()) : mangled;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The sanitizer runtimes' entry points (in a sanitized build only the executables
// carry them) and the bounds of the coverage counters the fuzzers read.
bool sanitizer_runtime(const std::string& name) {
  for (const char* p : {"__asan", "___asan", "__odr_asan", "__ubsan", "__lsan", "__sanitizer", "__sancov",
                        "__start___sancov", "__stop___sancov"})
    if (starts_with(name, p)) return true;
  return false;
}

// Symbols that are not the library's own entry points: sanitizer instrumentation,
// and weak instantiations of standard-library templates.
bool left_aside(const Symbol& s) {
  if (sanitizer_runtime(s.mangled)) return true;
  const bool weak = s.type == 'W' || s.type == 'V' || s.type == 'u';
  if (!weak) return false;
  // The type data of function types, which clang's check of calls through function
  // pointers (-fsanitize=function) emits for every function it instruments.
  if (starts_with(s.mangled, "_ZTIF") || starts_with(s.mangled, "_ZTSF")) return true;
  for (const char* p : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZZNSt", "_ZZNKSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx", "_ZTVSt", "_ZTISt", "_ZTSSt"})
    if (starts_with(s.mangled, p)) return true;
  return false;
}

struct AllowList {
  std::vector<std::string> exact;
  std::vector<std::string> patterns;
};

AllowList read_allow_list(const char* path) {
  AllowList list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    (line.find('*') == std::string::npos ? list.exact : list.patterns).push_back(line);
  }
  return list;
}

TEST(LibraryExports, MatchTheAllowList) {
  const AllowList list = read_allow_list(VARNEL_EXPORTS_ALLOW_LIST);
  ASSERT_FALSE(list.exact.empty()) << "cannot read " << VARNEL_EXPORTS_ALLOW_LIST;
  const std::vector<Symbol> symbols = dynamic_symbols(VARNEL_LIBRARY_PATH);
  ASSERT_FALSE(symbols.empty()) << "no dynamic symbols read from " << VARNEL_LIBRARY_PATH;

  const std::set<std::string> exact(list.exact.begin(), list.exact.end());
  std::set<std::string> exported;
  for (const Symbol& s : symbols) {
    if (left_aside(s)) continue;
    const std::string name = demangle(s.mangled);
    exported.insert(name);
    bool allowed = exact.count(name) != 0;
    for (const std::string& p : list.patterns)
      allowed = allowed || fnmatch(p.c_str(), name.c_str(), 0) == 0;
    EXPECT_TRUE(allowed) << "exported but not in the allow-list: " << name << "  [" << s.mangled << "]";
  }
  for (const std::string& name : list.exact)
    EXPECT_EQ(exported.count(name), 1u) << "in the allow-list but not exported: " << name;
}

TEST(LibraryImports, AreDefinedByTheHostOrTheSystemLibraries) {
  const std::set<std::string> imports = strong_imports(VARNEL_LIBRARY_PATH);
  ASSERT_FALSE(imports.empty()) << "no imported symbols read from " << VARNEL_LIBRARY_PATH;
  const std::vector<std::string> libraries = loaded_libraries(VARNEL_LIBRARY_PATH);
  ASSERT_TRUE(std::any_of(libraries.begin(), libraries.end(),
                          [](const std::string& l) { return l.find("libzjhost.so") != std::string::npos; }))
      << VARNEL_LIBRARY_PATH << " does not load libzjhost.so";
  std::set<std::string> defined;
  for (const std::string& library : libraries)
    for (const Symbol& s : dynamic_symbols(library)) defined.insert(unversioned(s.mangled));
  for (const std::string& name : imports) {
    if (sanitizer_runtime(name)) continue;
    EXPECT_EQ(defined.count(name), 1u) << "imported but defined by no library it loads: " << demangle(name) << "  ["
                                       << name << "]";
  }
}

}  // namespace
