// varnel-convert as a user runs it: the shipped sample, the options, the inputs it
// reads and the outputs it writes, and one-line errors with a non-zero exit for bad
// input. What the shipped samples and fixtures convert to is in
// varnel_convert_samples_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert_runner.h"
#include "zjhost/testing/hwfile_builder.h"

namespace {

using varnel_test::convert;
using varnel_test::line_count;
using varnel_test::Outcome;
using varnel_test::scratch;
using varnel_test::slurp;
using varnel_test::temp_file;

TEST(VarnelConvert, ConvertsTheShippedSample) {
  std::string journal = scratch("journal.txt");
  Outcome r = convert("--journal " + journal);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"version\""), std::string::npos);
  EXPECT_NE(r.out.find("\"entities\""), std::string::npos);
  EXPECT_FALSE(slurp(journal).empty());
}

TEST(VarnelConvert, WritesOutputLogAndDefaultsFromFiles) {
  std::string part = temp_file("p.json", R"({"version": 48, "entities": [{"id": 1, "type": 60}]})");
  std::string defaults = temp_file("d.txt", "ZJ_dimetric_views=1\n");
  std::string out = scratch("p.out.json"), log = scratch("p.log");
  Outcome r = convert(part + " -o " + out + " --log " + log + " --defaults " + defaults);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(slurp(out).find("\"type\": 60"), std::string::npos);
  std::ifstream log_file(log);
  EXPECT_TRUE(log_file.good());
  // An empty defaults file sets nothing.
  const std::string empty = temp_file("empty.txt", "");
  r = convert(part + " --defaults " + empty + " -o " + out);
  EXPECT_EQ(r.status, 0) << r.err;
  // After "--" a word is the part, whatever it starts with.
  const std::string folder = scratch("dashes");
  ::mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/-p.json") << slurp(part);
  r = convert("-o " + out + " --log " + log + " -- -p.json", "", "cd " + folder + " && ");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(out).find("\"type\": 60"), std::string::npos);
}

// The last line of a run's standard error.
std::string last_line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Everything but the file name the part was read from.
std::string without_file_name(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("\"file_name\"") == std::string::npos) out += line + "\n";
  return out;
}

TEST(VarnelConvert, BadInputGivesOneLineErrorAndItsExit) {
  using zjhost::testing::HwFileBuilder;
  const std::string sample_json = std::string(VARNEL_SAMPLES) + "/sample.json";
  const std::string sample_prt = std::string(VARNEL_SAMPLES) + "/sample-v9.prt";
  const std::string package = std::string(VARNEL_SAMPLES) + "/sylva-item.xpk";
  // With the plug-in whose ladder fails, a check made after the conversion would end
  // with 3: the cases that run it show their check comes first.
  const std::string failing = std::string(" --library ") + FAILING_LADDER_PATH;
  std::string bad_json = temp_file("bad.json", "{\"version\": ");
  std::string cut = temp_file("cut.json", "{\"version\": 48,\n \"file_name\": \"a.prt");
  std::string bad_defaults = temp_file("bad.txt", "no equals sign\n");
  std::string bad_modes = temp_file("bad-modes.json", "{\n  \"layer\": \"3\n}\n");
  std::string empty = temp_file("empty.prt", "");
  std::string text = temp_file("notes.txt", "a text file, no part\n");
  std::string array = temp_file("array.json", "[1, 2, 3]\n");
  std::string random = temp_file("random.prt", std::string("\x13\x8f\xee\x00\x42\x99\x07\xd1\x5a\xc3", 10));
  std::string future = temp_file("future.json", R"({"version": 49, "entities": []})");
  std::string ancient = temp_file("ancient.json", R"({"version": 0, "entities": []})");
  std::string revins = temp_file("revins.json", R"({"version": 30, "revins": 1000, "entities": []})");
  std::string huge = temp_file("huge.json", R"({"version": 30, "units": 18446744073709551615})");
  std::string kind = temp_file("kind.json", R"({"version": 32, "objects": [{"id": 1,
      "class": "Orv::SFEM_generic_property", "attributes": {"Orv::SFEM_object::owner": 1}}]})");
  std::string not_xml = temp_file("not-xml.xpk", "<Package><Item");
  std::string wide = scratch("wide.prt");
  HwFileBuilder().revision(32767).write(wide);
  std::string dir = scratch("dir");
  ::mkdir(dir.c_str(), 0755);
  const std::string nowhere = scratch("no/such/dir/file");
  // The first 37 bytes of the sample: a part file cut off inside its first blocks.
  const std::string whole = slurp(sample_prt);
  std::string truncated = temp_file("truncated.prt", whole.substr(0, 37));
  std::string no_item = temp_file("no-item.xpk", "<Package document=\"D\" instance=\"I\"><Other/></Package>");
  // The sample cut in its index tables, its header whole; and cut within its entities.
  std::string cut_body = temp_file("cut-body.prt", whole.substr(0, whole.size() / 2));
  std::string cut_entities = temp_file("cut-entities.prt", whole.substr(0, 1100));
  // A member given twice, of the part and of an entity.
  std::string twice = temp_file("twice.json", R"({"version": 40, "version": 30, "entities": []})");
  std::string twice_entity = temp_file("twice-entity.json", R"({"version": 30, "entities": [{"id": 1, "type": 3},
      {"id": 2, "type": 3, "subtype": 0, "type": 4}]})");
  // An output that is a file the run reads, named as it is and by a symbolic or a hard
  // link to the same file; and an output that another output names too.
  std::string same = temp_file("same.json", slurp(sample_json));
  const std::string same_other = scratch("same-link.json"), same_hard = scratch("same-hard.json");
  ::unlink(same_other.c_str());
  ::unlink(same_hard.c_str());
  ASSERT_EQ(::symlink(same.c_str(), same_other.c_str()), 0);
  ASSERT_EQ(::link(same.c_str(), same_hard.c_str()), 0);
  // A chain of links to it, the second relative to its folder; a loop of links; a
  // link to a file in a folder that does not exist.
  const std::string chain = scratch("chain.json"), chain_middle = scratch("chain-middle.json");
  const std::string loop = scratch("loop"), loop_back = scratch("loop-back"), lost = scratch("lost.json");
  for (const auto& [link, target] : {std::pair<std::string, std::string>{chain, chain_middle},
                                     {chain_middle, same.substr(same.rfind('/') + 1)},
                                     {loop, loop_back},
                                     {loop_back, loop},
                                     {lost, nowhere}}) {
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  }
  const std::string options = temp_file("options.xml", slurp(std::string(VARNEL_SAMPLES) + "/sylva-options.xml"));
  const std::string fresh = scratch("fresh.txt");
  ::unlink(fresh.c_str());
  // A file past the most an input may hold (256 MiB), which takes no room on the disk.
  const std::string past_bound = scratch("past-bound.json");
  std::ofstream(past_bound).close();
  ASSERT_EQ(::truncate(past_bound.c_str(), (off_t{256} << 20) + 1), 0);
  const std::string too_large = "it holds more than 268435456 bytes (256 MiB), the most an input may hold";
  const std::string dash = ": - names no file here; the part is read from standard input as /dev/stdin";
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> words;  // each on the one line
  };
  const Case cases[] = {
      {scratch("missing.json"), 1, {"cannot read"}},
      {bad_json, 1, {"not valid JSON"}},
      // A broken part: the place and the reason in the tool's words, none of the parser's.
      {bad_json, 1, {bad_json + ": not valid JSON at line 1, column 13: the text ends early"}},
      {cut, 1, {cut + ": not valid JSON at line 2, column 21: a text is not closed"}},
      {empty, 1, {empty, "the file is empty"}},
      {array, 1, {array, "not a part: a JSON array"}},
      {random, 1, {random, "not a part file: neither a part in the text form", "nor an old part file"}},
      {text, 1, {text, "not a part file"}},
      {dir, 1, {"a directory"}},
      {empty + "/part.prt", 1, {"cannot read"}},  // below a file: unreadable whoever runs it
      {future, 1, {"version: 49 is outside 1..48"}},
      {ancient, 1, {"version: 0 is outside 1..48"}},
      {revins, 1, {"revins", "1000 is outside 1..48"}},
      {huge, 1, {"integer outside"}},
      {kind, 1, {"holds a link, not an integer"}},
      {wide, 1, {"revision 32767"}},
      {"--defaults " + bad_defaults, 1, {bad_defaults + " (--defaults): customer defaults line 1: expected name=value"}},
      {truncated, 1, {truncated, "truncated"}},
      {cut_body, 1, {cut_body + ": the file ends early: Pre-V10 part file is incomplete or corrupt"}},
      // What the read found wrong on the way is on the line, not only in the log.
      {cut_entities, 1,
       {cut_entities + ": the file ends early: Pre-V10 part file is incomplete or corrupt (status -23, 5 entities "
                       "read); in the log: Bad length 0 for display parm entity 9"}},
      {twice, 1, {twice + ": part: member \"version\" given twice"}},
      {twice_entity, 1, {twice_entity + ": entity 2: member \"type\" given twice"}},
      // What the run reads is checked before the conversion, named with its option and the reason.
      {sample_json + failing + " --defaults " + dir, 1, {"cannot read", dir, "(--defaults)", "a directory"}},
      {sample_json + failing + " --merge " + dir, 1, {"cannot read", dir, "(--merge)", "a directory"}},
      {sample_json + failing + " --merge " + empty, 1, {empty, "(--merge)", "the file is empty"}},
      // A binary part file is no merge source.
      {sample_json + failing + " --merge " + sample_prt, 1,
       {sample_prt + " (--merge): not a part in the text form", "which a merge source must be"}},
      {sample_json + failing + " --merge " + sample_json + " --modes " + scratch("none.json"), 1,
       {"cannot read", "none.json", "(--modes)", "No such file"}},
      {sample_json + " --merge " + sample_json + " --modes " + bad_modes, 1,
       {bad_modes + " (--modes): not valid JSON at line 2, column 14: a control character in a text"}},
      {sample_json + failing + " --migrate " + package + " --options " + dir, 1,
       {"cannot read", dir, "(--options)", "a directory"}},
      {sample_json + failing + " --migrate " + package + " --options " + empty, 1,
       {empty, "(--options)", "the file is empty"}},
      // An options document that does not load is found before the run, as the package is.
      {sample_json + failing + " --migrate " + package + " --options " + not_xml, 1,
       {not_xml + " (--options): Unable to load Kora XML document: ", " at byte "}},
      // An input past the most an input may hold: one that never ends, and a file.
      {"/dev/zero", 1, {"cannot read /dev/zero: " + too_large}},
      {past_bound, 1, {"cannot read " + past_bound + ": " + too_large}},
      {sample_json + failing + " --merge " + past_bound, 1, {"cannot read " + past_bound + " (--merge): " + too_large}},
      // (The host's own readers of the defaults and of a merge source are handed what the tool read.)
      {sample_json + failing + " --defaults /dev/zero", 1, {"cannot read /dev/zero (--defaults): " + too_large}},
      {sample_json + " --merge /dev/zero", 1, {"cannot read /dev/zero (--merge): " + too_large}},
      {sample_json + failing + " --migrate " + no_item, 1, {no_item + " (--migrate): the package holds no item"}},
      // No file the run reads is written, by any name, nor is one file written twice.
      {same + failing + " -o " + same, 1, {"cannot write", same, "(-o)", "it is the input part"}},
      {same + failing + " -o " + same_other, 1, {"cannot write", same_other, "(-o)", "it is the input part"}},
      {same + failing + " --output " + chain, 1, {"cannot write " + chain + " (--output): it is the input part"}},
      {same + failing + " --output=" + same_hard, 1, {"cannot write " + same_hard + " (--output): it is the input"}},
      {same + failing + " --log " + same, 1, {"cannot write", same, "(--log)", "it is the input part"}},
      {same + failing + " --journal " + same_other, 1, {same_other, "(--journal)", "it is the input part"}},
      {same + failing + " --journal " + same_hard, 1, {same_hard, "(--journal)", "it is the input part"}},
      {sample_json + failing + " --merge " + same + " -o " + same_hard, 1,
       {same_hard, "(-o)", "it is the --merge source " + same}},
      {sample_json + failing + " --migrate " + package + " --options " + options + " --report " + options, 1,
       {options, "(--report)", "it is the --options file"}},
      {sample_json + failing + " -o " + fresh + " --log " + fresh, 1, {fresh, "(--log)", "it is also the -o file"}},
      {sample_json + failing + " --output " + fresh + " --log " + fresh, 1,
       {fresh, "(--log)", "it is also the --output file"}},
      {"--library /nonexistent/libvarnel.so", 1, {"cannot load"}},
      // The system loader's reason without the file's name again.
      {"--library " + scratch("nope.so"), 1,
       {"cannot load " + scratch("nope.so") + " (--library): cannot open shared object file"}},
      // What the run writes is checked before the conversion.
      {sample_json + failing + " -o " + nowhere, 1, {"cannot write", nowhere, "-o"}},
      // The option named as it was given.
      {sample_json + failing + " --output " + nowhere, 1, {"cannot write " + nowhere + " (--output): no folder"}},
      {sample_json + failing + " --output=" + nowhere, 1, {"cannot write " + nowhere + " (--output): no folder"}},
      {sample_json + failing + " -o" + nowhere, 1, {"cannot write " + nowhere + " (-o): no folder"}},
      // A link is checked by the file at the end of its chain, which may not be there yet.
      {sample_json + failing + " -o " + lost, 1, {"cannot write " + lost + " (-o): a link to " + nowhere + ": no folder"}},
      {sample_json + failing + " --log " + lost, 1, {"cannot write " + lost + " (--log): a link to " + nowhere}},
      {sample_json + failing + " --output " + loop, 1, {"cannot write " + loop + " (--output): a loop of symbolic links"}},
      {sample_json + failing + " --journal " + loop, 1, {"cannot write " + loop + " (--journal): a loop of symbolic"}},
      {sample_json + failing + " --log " + nowhere, 1, {"cannot write", nowhere, "--log"}},
      {sample_json + failing + " --journal " + nowhere, 1, {"cannot write", nowhere, "--journal"}},
      {sample_json + failing + " -o " + dir, 1, {"cannot write", dir, "a directory"}},
      {sample_json + failing + " --migrate " + package + " --report " + nowhere, 1, {"cannot write", "--report"}},
      // A report's name too long for the system, as any output's.
      {sample_json + failing + " --migrate " + package + " --report " + scratch(std::string(300, 'r')), 1,
       {"(--report): File name too long"}},
      // So is the package.
      {sample_json + failing + " --migrate " + scratch("none.xpk"), 1, {"none.xpk (--migrate): No such file"}},
      {sample_json + failing + " --migrate " + empty, 1, {empty + " (--migrate): the file is empty"}},
      {sample_json + failing + " --migrate " + not_xml, 1, {not_xml + " (--migrate): not an XML document"}},
      {sample_json + failing + " --migrate " + dir, 1, {dir + " (--migrate): a directory"}},
      {sample_json + failing + " --migrate " + sample_json, 1,
       {sample_json + " (--migrate): not a package: it holds no XML element"}},
      // A library with none of the plug-in's entry points, for either kind of part.
      {sample_json + " --library libm.so.6", 1, {"libm.so.6 (--library): not a conversion plug-in", "f3509"}},
      {sample_prt + " --library libm.so.6", 1,
       {"libm.so.6 (--library): not a conversion plug-in", "PART_open_zj_partfile"}},
      // Bad options.
      {"--frobnicate", 2, {"unknown option --frobnicate"}},
      // Also beside --help, before it or after.
      {"--help --bogus", 2, {"unknown option --bogus (see --help)"}},
      {"--bogus -h", 2, {"unknown option --bogus (see --help)"}},
      // "-" is no file: neither standard input nor standard output.
      {"-", 2, {"PART" + dash}},
      {"-- -", 2, {"PART" + dash}},
      {sample_json + " -o -", 2, {"-o" + dash}},
      {sample_json + " --log -", 2, {"--log" + dash}},
      {sample_json + " --merge -", 2, {"--merge" + dash}},
      // An option given twice or without its value, told as the tool tells other bad options.
      {"-o", 2, {"-o: no OUT given (see --help)"}},
      {"--output", 2, {"--output: no OUT given (see --help)"}},
      {sample_json + " --merge", 2, {"--merge: no SOURCE given (see --help)"}},
      {"-o a.json --output b.json", 2, {"--output: given more than once (see --help)"}},
      {"--output a.json -o b.json", 2, {"-o: given more than once (see --help)"}},
      {"--merge a.json --merge b.json", 2, {"--merge: given more than once (see --help)"}},
      {sample_json + " --diff --diff", 2, {"--diff: given more than once (see --help)"}},
      {sample_json + " -o ''", 2, {"-o: an empty file name"}},
      {sample_json + " --output ''", 2, {"--output: an empty file name"}},
      {sample_json + " --log ''", 2, {"--log: an empty file name"}},
      {"''", 2, {"PART: an empty file name"}},
      {"a.prt b.prt", 2, {"more than one part"}},
      {"--scale 2", 2, {"--scale requires --merge"}},
      {"--modes " + bad_defaults, 2, {"--modes requires --merge"}},
      {"--options " + bad_defaults, 2, {"--options requires --migrate"}},
      {"--report " + scratch("report.txt"), 2, {"--report requires --migrate"}},
      {"--merge x --scale 0", 2, {"--scale", "positive number"}},
      // A positive number beyond a double is told as out of range.
      {"--merge x --scale 1e400", 2, {"--scale: out of range: 1e400 is beyond the numbers a scale takes"}},
      // A value that is one of the tool's options is no file name; "--" ends the options.
      {sample_json + " -o --diff", 2, {"-o: no OUT given: --diff is an option (a file of that name is given as ./--diff)"}},
      {sample_json + " --log -o x.json", 2, {"--log: no FILE given: -o is an option"}},
      {sample_json + " --output --journal=j.txt", 2, {"--output: no OUT given: --journal=j.txt is an option"}},
      {sample_json + " -o --", 2, {"-o: no OUT given (see --help)"}},
      {sample_json + " --merge " + sample_json + " --scale --diff", 2, {"--scale: no S given: --diff is an option (see"}},
      {"-- " + sample_json + " -o x.json", 2, {"more than one part given: -o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The log goes to a file unless the case names its own.
    const std::string log = c.args.find("--log ") == std::string::npos ? "--log " + scratch("log") + " " : "";
    Outcome r = convert(log + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind("varnel-convert: ", 0), 0u) << r.err;
    EXPECT_EQ(line_count(r.err), 1) << r.err;
    for (const std::string& word : c.words) EXPECT_NE(r.err.find(word), std::string::npos) << word << "\n" << r.err;
    EXPECT_TRUE(r.out.empty());
    if (!log.empty()) {
      EXPECT_EQ(slurp(scratch("log")).find("json.exception"), std::string::npos) << r.err;
    }
  }
  // Nothing was written over what the runs read, and nothing was written twice; the
  // links stay links.
  EXPECT_EQ(slurp(same), slurp(sample_json));
  for (const std::string& link : {same_other, chain, chain_middle, loop, lost}) {
    struct stat st {};
    EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(slurp(options), slurp(std::string(VARNEL_SAMPLES) + "/sylva-options.xml"));
  EXPECT_FALSE(std::ifstream(fresh).good());
}

// An input fed through a pipe (standard input) or a named FIFO is read once, as the
// same file is, or refused on one line before the run: never read empty, never waited
// on for ever (a run that waits ends at the time limit, with status 124).
TEST(VarnelConvert, AnInputOnAPipeIsReadOnceOrRefused) {
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  const std::string sample = samples + "sample.json", source = samples + "merge-source.json";
  const std::string package = samples + "sylva-item.xpk";
  const std::string modes = temp_file("modes.json", R"({"layer": 3})");
  const std::string defaults = temp_file("defaults.txt", "ZJ_dimetric_views=1\n");
  const std::string fifo = scratch("fifo");
  struct Case {
    bool named;         // a named FIFO, else a pipe on standard input
    std::string fed;    // the file whose bytes come through it
    std::string args;   // "@" stands for the pipe's name
    std::string error;  // what a refusal says; empty: read as the file is
  };
  const Case cases[] = {
      {false, source, sample + " --merge @", ""},
      {true, source, sample + " --merge @", ""},
      {true, modes, sample + " --merge " + source + " --modes @", ""},
      {true, defaults, sample + " --defaults @", ""},
      {false, samples + "sample-v9.prt", "@", "@: not a part in the text form, and an old part file is read only from a file"},
      {false, samples + "sylva-options.xml", sample + " --migrate " + package + " --options @",
       "cannot read @ (--options): a pipe or a device, where a file is needed"},
      {false, package, sample + " --migrate @", "cannot read @ (--migrate): a pipe or a device, where a file is needed"},
  };
  for (const Case& c : cases) {
    auto naming = [](std::string text, const std::string& name) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
      return text;
    };
    const std::string pipe = c.named ? fifo : "/dev/stdin";
    SCOPED_TRACE(naming(c.args, pipe));
    std::string feed = "cat " + c.fed + " | ";
    if (c.named) {
      ::unlink(fifo.c_str());
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      feed = "(timeout 60 sh -c 'cat " + c.fed + " > " + fifo + "' &); ";
    }
    Outcome r = convert(naming(c.args, pipe) + " --log " + scratch("log"), "", feed + "timeout 60 ");
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out == convert(naming(c.args, c.fed)).out) << "not what the file gives";
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("varnel-convert: " + naming(c.error, pipe), 0), 0u) << r.err;
      EXPECT_EQ(line_count(r.err), 1) << r.err;
    }
  }
}

// Standard output is an output of the run when the part goes there: a log, journal or
// report on it (by a name of it or as the same file) would truncate or break up the
// part, and is refused before anything runs, as two outputs of one file are. A pipe
// or FIFO gives its bytes once: named as two inputs it is refused at once, not waited
// on for ever. A pipe that gives no bytes is told as an empty file is; an empty name
// and an import mode given twice are refused however they are written.
TEST(VarnelConvert, StandardOutputPipesAndNamesAreCheckedBeforeTheRun) {
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  const std::string sample = samples + "sample.json", source = samples + "merge-source.json";
  const std::string failing = std::string(" --library ") + FAILING_LADDER_PATH;
  const std::string fifo = scratch("fifo");
  const std::string twice = temp_file("twice.json", R"({"layer_mode": 0, "layer": 4, "layer_mode": 1})");
  const std::string again = temp_file("again.json", R"({"layer": 4, "layer": 4})");
  struct Case {
    std::string feed;  // shell text before the run ("@" for the FIFO fed with the sample)
    std::string args;
    int status;
    std::string line;  // the one line on standard error
  };
  const std::string out = scratch("stdout");  // where the runner sends standard output
  const Case cases[] = {
      {"", sample + failing + " --journal /dev/stdout", 1,
       "cannot write /dev/stdout (--journal): it is the standard output, where the converted part goes"},
      {"", sample + failing + " --log /dev/fd/1", 1,
       "cannot write /dev/fd/1 (--log): it is the standard output, where the converted part goes"},
      {"", sample + failing + " --diff --log /proc/self/fd/1", 1,
       "cannot write /proc/self/fd/1 (--log): it is the standard output, where the diff goes"},
      // The same file by its own name.
      {"", sample + failing + " --journal " + out, 1,
       "cannot write " + out + " (--journal): it is the standard output, where the converted part goes"},
      {"", sample + failing + " -o /dev/stdout --journal /dev/fd/1", 1,
       "cannot write /dev/fd/1 (--journal): it is also the -o file /dev/stdout"},
      {"", sample + failing + " --output=/dev/stdout --journal /dev/fd/1", 1,
       "cannot write /dev/fd/1 (--journal): it is also the --output file /dev/stdout"},
      {"cat " + sample + " | ", "/dev/stdin --merge /dev/stdin", 1,
       "cannot read /dev/stdin (--merge): it is also the input part /dev/stdin, a pipe that gives its bytes only once"},
      {"@", fifo + " --merge " + fifo, 1,
       "cannot read " + fifo + " (--merge): it is also the input part " + fifo +
           ", a pipe that gives its bytes only once"},
      {"@", sample + " --merge " + fifo + " --modes " + fifo, 1,
       "cannot read " + fifo + " (--modes): it is also the --merge source " + fifo +
           ", a pipe that gives its bytes only once"},
      {"true | ", "/dev/stdin", 1, "/dev/stdin: the file is empty"},
      {"true | ", sample + " --merge " + source + " --modes /dev/stdin", 1, "/dev/stdin (--modes): the file is empty"},
      {"true | ", sample + " --merge /dev/stdin", 1, "/dev/stdin (--merge): the file is empty"},
      {"", sample + " --output=", 2, "--output: an empty file name (see --help)"},
      {"", sample + " --journal= --log " + scratch("log"), 2, "--journal: an empty file name (see --help)"},
      {"", sample + " --merge " + source + " --modes " + twice, 1,
       twice + " (--modes): import mode layer_mode given twice"},
      {"", sample + " --merge " + source + " --modes " + again, 1, again + " (--modes): import mode layer given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string feed = c.feed;
    if (feed == "@") {
      ::unlink(fifo.c_str());
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      feed = "(timeout 60 sh -c 'cat " + sample + " > " + fifo + "' &); ";
    }
    const std::string log = c.args.find("--log") == std::string::npos ? " --log " + scratch("log") : "";
    const Outcome r = convert(c.args + log, "", feed + "timeout 60 ");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "varnel-convert: " + c.line + "\n");
    EXPECT_EQ(r.out, "");
    // A FIFO the run did not open still has its writer waiting: it goes.
    if (c.feed == "@") {
      EXPECT_EQ(std::system(("timeout 60 cat " + fifo + " >/dev/null").c_str()), 0);
    }
  }
  // -o '' says what --output= says, in the name it was given by.
  EXPECT_EQ(convert(sample + " -o ''").err, "varnel-convert: -o: an empty file name (see --help)\n");

  // Standard output, where the part does not go, takes the log.
  const std::string part = scratch("part.json"), log = scratch("log");
  const Outcome r = convert(sample + " -o " + part + " --log /dev/stdout");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(part), convert(sample + " --log " + log).out);
  EXPECT_EQ(r.out, slurp(log));
}

// --help lists every option with its meaning, the options that need another and the
// exit statuses; --version names the current part-file version.
TEST(VarnelConvert, HelpAndVersion) {
  Outcome r = convert("--help");
  EXPECT_EQ(r.status, 0) << r.err;
  // The usage line first, as command-line tools print it.
  EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out.substr(0, 300);
  for (const char* text : {"PART", "-o,--output OUT", "--log FILE", "--journal FILE", "--defaults FILE", "--diff",
                           "--library SO", "--merge SOURCE", "--scale S", "--modes FILE", "--migrate PACKAGE",
                           "--options FILE", "--report FILE", "-h,--help", "--version", "(needs --merge)",
                           "(needs --migrate)", "(default: standard output)", "(default: 1)", "Exit status:",
                           "  2  a bad option, also an option given twice, one without its value, an empty file name and",
                           "moves nothing", "- names no file and is refused",
                           "Options end at --: a part named -part.json is given after it", "-o, into OUT",
                           "an empty FILE sets", "a name without a slash is looked up in the",
                           "  3  the conversion, the merge or the migration failed, or storage ran out\n"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  // The defaults are named by the paths the tool takes, from whatever folder it runs in.
  const std::string sample = std::string(VARNEL_SAMPLES) + "/sample-v9.prt";
  for (const std::string& path : {sample, std::string(VARNEL_LIBRARY_PATH)})
    EXPECT_NE(r.out.find(path + ")"), std::string::npos) << path << "\n" << r.out;
  const Outcome elsewhere = convert("--log " + scratch("log"), "", "cd / && ");
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_NE(elsewhere.out.find("\n \"file_name\": \"" + sample + "\",\n"), std::string::npos)
      << elsewhere.out.substr(0, 300);
  // Every line fits 100 columns (but for a path longer than that); an option's name
  // stands alone in its column.
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(sample) == std::string::npos && line.find(VARNEL_LIBRARY_PATH) == std::string::npos) {
      EXPECT_LE(line.size(), 100u) << line;
    }
    EXPECT_EQ(line.find("Needs:"), std::string::npos) << line;
  }
  // One blank line between the parts, also before each group of options.
  EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos) << r.out;
  r = convert("--version");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("varnel-convert ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\npart-file version 48\n"), std::string::npos) << r.out;
}

// A name read from a part reaches the one line, and the log on standard error, with
// every control byte escaped: no escape sequence reaches the terminal.
TEST(VarnelConvert, ControlBytesOfANameAreEscaped) {
  const std::string part = temp_file("escape.json", "{\"version\": 30, \"entities\": [{\"id\": 1, \"type\": 3, "
                                                    "\"records\": [{\"code\": \"\\u001b[2J\\u001b[H\\u0007\", "
                                                    "\"records\": [[1]]}]}]}");
  Outcome r = convert(part);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
  const std::string line = last_line(r.err);
  EXPECT_EQ(line.rfind("varnel-convert: " + part + ": ", 0), 0u) << r.err;
  EXPECT_NE(line.find("\\x1b[2J\\x1b[H\\x07"), std::string::npos) << r.err;
}

// A part that cannot be read is refused before the conversion: the output stays as it
// was, and no log or journal is written (a failed conversion writes them, below).
TEST(VarnelConvert, AFailedRunLeavesTheOutputAsItWasAndARefusedOneWritesNoFile) {
  std::string out = temp_file("out.json", "earlier\n");
  std::string log = scratch("log"), journal = scratch("journal");
  std::string broken = scratch("broken.prt");
  zjhost::testing::HwFileBuilder b;
  b.entity(8).id(3).record(1590).numbers({1, 2});
  b.truncate(600).write(broken);
  Outcome r = convert(broken + " -o " + out + " --log " + log + " --journal " + journal);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(": Pre-V10 part file is incomplete or corrupt"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out), "earlier\n");
  for (const std::string& args : {broken, scratch("missing.json"), std::string(VARNEL_SAMPLES) + "/sample.json -o " +
                                                                       scratch("no/folder/out.json")}) {
    SCOPED_TRACE(args);
    r = convert(args + " --log " + log + " --journal " + journal);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(std::ifstream(log).good());
    EXPECT_FALSE(std::ifstream(journal).good());
  }

  // A device is written, not replaced.
  r = convert("-o /dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat null_device {};
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  EXPECT_TRUE(S_ISCHR(null_device.st_mode));

  // A good run replaces it whole, and leaves nothing beside it.
  r = convert("-o " + out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(out).find("\"EDGE1\""), std::string::npos);
  std::string listing = scratch("listing");
  std::system(("ls " + out + ".* >" + listing + " 2>/dev/null").c_str());
  EXPECT_EQ(slurp(listing), "");

  // A symbolic link stays a link: the file at the end of its chain gets the part (by a
  // new file beside that file), also when it is not there yet; a relative target is
  // read from its link's folder. The log and the journal go through a link alike.
  const std::string whole = slurp(out);
  const std::string links = scratch("links"), there = links + "/there";
  ::mkdir(links.c_str(), 0755);
  ::mkdir(there.c_str(), 0755);
  const std::string target_name = out.substr(out.rfind('/') + 1);
  struct Case {
    std::string option;
    std::vector<std::pair<std::string, std::string>> chain;  // each link with what it holds
    std::string file;                                         // where the chain ends
  };
  const Case cases[] = {
      {"-o", {{links + "/to-file.json", out}}, out},
      {"--output", {{links + "/dangling.json", "there/new.json"}}, there + "/new.json"},
      {"-o", {{links + "/chain.json", "there/middle.json"}, {there + "/middle.json", "../../" + target_name}}, out},
      {"--log", {{links + "/log", "there/log.txt"}}, there + "/log.txt"},
      {"--journal", {{links + "/journal", there + "/journal.txt"}}, there + "/journal.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.chain.front().first);
    ::unlink(c.file.c_str());
    std::ofstream(out) << "earlier\n";
    for (const auto& [link, target] : c.chain) {
      ::unlink(link.c_str());
      ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    }
    const std::string log = c.option == "--log" ? "" : " --log " + scratch("log");
    r = convert(c.option + " " + c.chain.front().first + log);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& [link, target] : c.chain) {
      std::string held(4096, '\0');
      const ssize_t n = ::readlink(link.c_str(), held.data(), held.size());
      EXPECT_EQ(held.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), target) << link;
    }
    if (c.option == "-o" || c.option == "--output") {
      EXPECT_EQ(slurp(c.file), whole);
    } else {
      EXPECT_NE(slurp(c.file), "");
    }
    std::system(("ls " + c.file + ".* " + c.chain.front().first + ".* >" + listing + " 2>/dev/null").c_str());
    EXPECT_EQ(slurp(listing), "");
  }
}

// A folder of the running test that another user can reach and write, whatever
// TMPDIR is: made under /tmp when each folder on the way lets others pass; it goes
// with everything in it, also after a failure.
class SharedFolder {
 public:
  SharedFolder() {
    char name[] = "/tmp/varnel-convert-test.XXXXXX";
    if (::mkdtemp(name) == nullptr) {
      why_ = "no folder can be made under /tmp";
      return;
    }
    path_ = name;
    ::chmod(name, 0777);
    for (std::string at = "/tmp"; !at.empty(); at = at.substr(0, at.find_last_of('/'))) {
      struct stat st {};
      if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) why_ = at + " does not let other users pass";
    }
  }
  ~SharedFolder() {
    if (path_.empty()) return;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(path_, error), end; !error && entry != end;
         entry.increment(error))
      if (entry->is_directory(error)) ::chmod(entry->path().c_str(), 0755);
    std::filesystem::remove_all(path_, error);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  const std::string& path() const { return path_; }
  // Why another user cannot reach it (empty when one can).
  const std::string& why_not() const { return why_; }

 private:
  std::string path_, why_;
};

// The prefix that runs the tool as an unprivileged user when the tests run as root
// (who writes any folder), else nothing; `usable` is false, with the reason, when
// that user cannot run the tool here.
std::string as_another_user(const std::string& sample, bool* usable, std::string* why) {
  *usable = true;
  if (::geteuid() != 0) return "";
  const std::string as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (std::system((as_user + VARNEL_CONVERT_PATH + " " + sample + " -o /dev/null --log /dev/null >/dev/null 2>&1")
                      .c_str()) != 0) {
    *usable = false;
    *why = "no unprivileged user can run the tool here (setpriv, or the tree's permissions)";
  }
  return as_user;
}

// Whether any file of `folder` is one of the run's temporary files ("<name>.XXXXXX").
std::vector<std::string> temporary_files_in(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && name.size() - dot == 7) found.push_back(name);
  }
  return found;
}

// The outputs are checked where they are written, before the run: each is replaced by
// a new file beside it, so its folder (the folder of the file at the end of its link)
// must let the user make that file; a write that fails after the run names its option
// as given.
TEST(VarnelConvert, AnOutputIsCheckedWhereItIsWritten) {
  const std::string sample = std::string(VARNEL_SAMPLES) + "/sample.json";
  const std::string failing = std::string(" --library ") + FAILING_LADDER_PATH;
  bool usable = false;
  std::string why;
  const std::string as_user = as_another_user(sample, &usable, &why);
  if (!usable) GTEST_SKIP() << why;
  const SharedFolder shared;
  if (!shared.why_not().empty()) GTEST_SKIP() << shared.why_not();
  const std::string log = shared.path() + "/log", journal = shared.path() + "/journal";
  // A folder the user cannot write holding a file the user can.
  const std::string rodir = shared.path() + "/rodir", existing = rodir + "/existing.json";
  const std::string link = shared.path() + "/link.json";
  ::mkdir(rodir.c_str(), 0755);
  std::ofstream(existing) << "earlier\n";
  ASSERT_EQ(::chmod(existing.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(rodir.c_str(), 0555), 0);
  ASSERT_EQ(::symlink(existing.c_str(), link.c_str()), 0);
  struct Case {
    std::string args;
    std::string line;
  };
  const std::string no_new_file = "no new file can be made in its folder " + rodir + ": Permission denied";
  const Case cases[] = {
      {sample + failing + " -o " + existing + " --log " + log, "cannot write " + existing + " (-o): " + no_new_file},
      {sample + failing + " --output " + link + " --log " + log,
       "cannot write " + link + " (--output): a link to " + existing + ": " + no_new_file},
      {sample + " --log " + existing, "cannot write " + existing + " (--log): " + no_new_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = convert(c.args + " --journal " + journal, "", as_user);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnel-convert: " + c.line + "\n");
    EXPECT_FALSE(std::ifstream(log).good());
    EXPECT_FALSE(std::ifstream(journal).good());
  }
  EXPECT_EQ(slurp(existing), "earlier\n");

  // Written after the run, on a device that takes no byte: the files the run writes
  // stay as they were.
  const std::string out = shared.path() + "/out.json";
  const Case after[] = {
      {sample + " -o /dev/full --log " + log, "cannot write /dev/full (-o): No space left on device"},
      {sample + " --output /dev/full --log " + log, "cannot write /dev/full (--output): No space left on device"},
      {sample + " --journal /dev/full --log " + log, "cannot write /dev/full (--journal): No space left on device"},
      // (The old part's conversion writes a log.)
      {std::string(VARNEL_SAMPLES) + "/sample-v9.prt -o " + out + " --log /dev/full",
       "cannot write /dev/full (--log): No space left on device"},
      {sample + " -o " + out + " --log " + log + " --journal /dev/full",
       "cannot write /dev/full (--journal): No space left on device"},
  };
  for (const Case& c : after) {
    SCOPED_TRACE(c.args);
    std::ofstream(out) << "earlier\n";
    ::unlink(log.c_str());
    const Outcome r = convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("varnel-convert: " + c.line, 0), 0u) << r.err;
    EXPECT_EQ(line_count(r.err), 1) << r.err;
    EXPECT_EQ(slurp(out), "earlier\n");
    EXPECT_FALSE(std::ifstream(log).good());
    EXPECT_EQ(temporary_files_in(shared.path()), std::vector<std::string>());
  }

  // A name as long as the system takes: the new file beside it keeps within the limit.
  const std::string folder = shared.path() + "/long";
  ::mkdir(folder.c_str(), 0755);
  const std::string longest = folder + "/" + std::string(250, 'n') + ".json";
  Outcome r = convert(sample + " -o " + longest + " --log " + log);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(longest).find("\"version\": 48"), std::string::npos);
  r = convert(sample + " -o " + longest + " --log " + log);  // and replaced
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string listing = scratch("listing");
  std::system(("ls -A " + folder + " >" + listing).c_str());
  EXPECT_EQ(slurp(listing), std::string(250, 'n') + ".json\n");

  // A symbolic link to the standard output is a name of it, whatever the standard output
  // is (/dev/null, a terminal).
  const std::string to_stdout = shared.path() + "/to-stdout", err = shared.path() + "/err";
  ASSERT_EQ(::symlink("/dev/stdout", to_stdout.c_str()), 0);
  const int rc = std::system((std::string(VARNEL_CONVERT_PATH) + " " + sample + failing + " --log " + to_stdout +
                              " >/dev/null 2>" + err)
                                 .c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  EXPECT_EQ(slurp(err), "varnel-convert: cannot write " + to_stdout +
                            " (--log): it is the standard output, where the converted part goes\n");
}

// A folder with the sticky bit (as the system's temporary folder has) lets a user make
// a file but not put it in the place of another user's file: such an output is
// refused before the run, which leaves nothing behind.
TEST(VarnelConvert, AFileTheFolderLetsOnlyItsOwnerReplaceIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes a file of another user to try it on";
  const std::string sample = std::string(VARNEL_SAMPLES) + "/sample.json";
  bool usable = false;
  std::string why;
  const std::string as_user = as_another_user(sample, &usable, &why);
  if (!usable) GTEST_SKIP() << why;
  const SharedFolder shared;
  if (!shared.why_not().empty()) GTEST_SKIP() << shared.why_not();
  ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
  const std::string theirs = shared.path() + "/rootfile.json", journal = shared.path() + "/journal";
  std::ofstream(theirs) << "earlier\n";
  ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
  for (const char* named : {"-o", "--log", "--journal"}) {
    const std::string option = named;
    SCOPED_TRACE(option);
    const std::string other = option == "--journal" ? " --log /dev/null" : " --journal " + journal;
    const Outcome r = convert(sample + " " + option + " " + theirs + other, "", as_user);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnel-convert: cannot write " + theirs + " (" + option + "): its folder " + shared.path() +
                         " lets only the file's owner replace it (the folder's sticky bit)\n");
    EXPECT_EQ(slurp(theirs), "earlier\n");
    std::vector<std::string> left;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(shared.path(), error), end; !error && entry != end;
         entry.increment(error))
      left.push_back(entry->path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"rootfile.json"});
  }
}

// A run ended by SIGINT, SIGTERM or SIGHUP while it writes its output removes its
// temporary file, leaves the output as it was, and ends as the signal ends a process.
TEST(VarnelConvert, ASignalWhileTheOutputIsWrittenLeavesNoTemporaryFile) {
  const std::string folder = scratch("signals");
  ::mkdir(folder.c_str(), 0755);
  // A part whose text takes long enough to write to be caught at it.
  const std::string big = temp_file(
      "big.json", R"({"version": 48, "entities": [{"id": 1, "type": 60, "subtype": 0, "state": 3, "records": )"
                  R"([{"code": "#18", "records": [[")" +
                      std::string(std::size_t{16} << 20, 'x') + R"("]]}]}]})");
  const std::string out = folder + "/out.json";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    std::ofstream(out) << "earlier\n";
    int status = 0;
    bool signalled = false;
    // (A run that ended before the signal came is tried again.)
    for (int attempt = 0; attempt < 3 && !signalled; ++attempt) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        ::execl(VARNEL_CONVERT_PATH, VARNEL_CONVERT_PATH, big.c_str(), "-o", out.c_str(), "--log", "/dev/null",
                static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // Signalled once its temporary file holds some of the part.
      bool sent = false;
      while (!sent && ::waitpid(child, &status, WNOHANG) == 0) {
        for (const std::string& name : temporary_files_in(folder)) {
          struct stat st {};
          if (::stat((folder + "/" + name).c_str(), &st) == 0 && st.st_size > 0) {
            ::kill(child, sig);
            sent = true;
            break;
          }
        }
        if (!sent) ::usleep(200);
      }
      if (sent) ::waitpid(child, &status, 0);
      signalled = sent && WIFSIGNALED(status);
    }
    ASSERT_TRUE(signalled) << "no run could be signalled while it wrote its output";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>());
    EXPECT_EQ(slurp(out), "earlier\n");
  }
}

// A signal that comes once the first output is in place is held until the last one is:
// the run ends with every output new and no temporary file.
TEST(VarnelConvert, ASignalBetweenTheRenamesComesOnceEveryOutputIsInPlace) {
  const std::string folder = scratch("renames-signalled");
  ::mkdir(folder.c_str(), 0755);
  const std::string out = folder + "/out.json", log = folder + "/log.txt", journal = folder + "/journal.txt";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(::strsignal(sig));
    for (const std::string& file : {out, log, journal}) std::ofstream(file) << "earlier\n";
    const Outcome r = convert(std::string(VARNEL_SAMPLES) + "/sample.json -o " + out + " --log " + log +
                                  " --journal " + journal,
                              "VARNEL_CONVERT_SIGNAL_AFTER_RENAME=" + std::to_string(sig));
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>());
    for (const std::string& file : {out, log, journal}) EXPECT_NE(slurp(file), "earlier\n") << file;
    EXPECT_EQ(slurp(out).rfind("{", 0), 0u);
  }
}

// A rename that fails once others have put their files in place (here the log's file
// became a folder while the merge read its source from a FIFO) puts those files back:
// the part's file as it was, a journal that was not there gone again.
TEST(VarnelConvert, ARenameThatFailsPutsBackTheFilesAlreadyReplaced) {
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  const std::string folder = scratch("renames");
  ::mkdir(folder.c_str(), 0755);
  const std::string out = folder + "/out.json", log = folder + "/log", journal = folder + "/journal";
  const std::string fifo = folder + "/fifo";
  for (const bool out_there : {true, false}) {
    SCOPED_TRACE(out_there ? "-o replaces a file" : "-o makes a new file");
    for (const std::string& file : {out, journal, fifo}) ::unlink(file.c_str());
    ::rmdir(log.c_str());
    if (out_there) std::ofstream(out) << "earlier\n";
    std::ofstream(log) << "earlier log\n";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO opens for writing once the merge opens it, after the conversion.
    const std::string feed = "(timeout 60 sh -c 'exec 3>" + fifo + "; rm " + log + "; mkdir " + log + "; cat " +
                             samples + "merge-source.json >&3' &); timeout 60 ";
    const Outcome r = convert(samples + "sample.json --merge " + fifo + " -o " + out + " --log " + log +
                                  " --journal " + journal,
                              "", feed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnel-convert: cannot write " + log + " (--log): Is a directory\n");
    if (out_there) {
      EXPECT_EQ(slurp(out), "earlier\n");
    } else {
      EXPECT_FALSE(std::ifstream(out).good());
    }
    EXPECT_FALSE(std::ifstream(journal).good());
    EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>());
  }
}

// The standard output: a write to it that fails is told with the reason, as for a
// file; /dev/stdout into a pipe is written in place, as the part or as the log; a
// pipe whose reader has gone ends the run by SIGPIPE, which removes the temporary
// files and leaves the other outputs as they were.
TEST(VarnelConvert, TheStandardOutputAndPipes) {
  const std::string sample = std::string(VARNEL_SAMPLES) + "/sample.json";
  const std::string tool = std::string(VARNEL_CONVERT_PATH) + " ";
  const std::string log = scratch("log"), err = scratch("err"), got = scratch("got");
  auto shell = [](const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  struct Case {
    std::string args;
    std::string redirect;
    std::string line;
  };
  const Case cases[] = {
      {sample + " --log " + log, ">/dev/full", "No space left on device"},
      {sample + " --log " + log, ">&-", "Bad file descriptor"},
      {"--help", ">/dev/full", "No space left on device"},
      {"--version", ">&-", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    EXPECT_EQ(shell(tool + c.args + " " + c.redirect + " 2>" + err), 1);
    EXPECT_EQ(slurp(err), "varnel-convert: cannot write the standard output: " + c.line + "\n");
  }
  // (A run started without its standard output writes its files, none in its place.)
  const std::string part = scratch("part.json");
  EXPECT_EQ(shell(tool + sample + " -o " + part + " --log " + log + " >&- 2>" + err), 0) << slurp(err);
  const std::string whole = convert(sample + " --log " + log).out;
  EXPECT_EQ(slurp(part), whole);

  EXPECT_EQ(shell(tool + sample + " -o /dev/stdout --log " + log + " 2>" + err + " | cat >" + got), 0);
  EXPECT_EQ(slurp(err), "");
  EXPECT_EQ(slurp(got), whole);
  // (The old part's conversion writes a log.)
  EXPECT_EQ(shell(tool + VARNEL_SAMPLES + "/sample-v9.prt -o " + part + " --log /dev/stdout 2>" + err + " | cat >" +
                  got),
            0);
  EXPECT_EQ(slurp(err), "");
  EXPECT_NE(slurp(got), "");

  const std::string folder = scratch("pipe");
  ::mkdir(folder.c_str(), 0755);
  const std::string kept = folder + "/log", journal = folder + "/journal";
  std::ofstream(kept) << "earlier\n";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // (the reader gone before the run writes)
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(ends[1], STDOUT_FILENO);
    ::execl(VARNEL_CONVERT_PATH, VARNEL_CONVERT_PATH, sample.c_str(), "-o", "/dev/stdout", "--log", kept.c_str(),
            "--journal", journal.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>());
  EXPECT_EQ(slurp(kept), "earlier\n");
  EXPECT_FALSE(std::ifstream(journal).good());
}

// A plug-in named without a slash is looked up on the system's library path: one of
// that name in the current folder is told where it is.
TEST(VarnelConvert, ABareLibraryNameInTheCurrentFolderIsToldHowToLoadIt) {
  const std::string folder = scratch("here");
  ::mkdir(folder.c_str(), 0755);
  std::filesystem::copy_file(VARNEL_LIBRARY_PATH, folder + "/em", std::filesystem::copy_options::overwrite_existing);
  const Outcome r = convert(std::string(VARNEL_SAMPLES) + "/sample.json --library em --log " + scratch("log"), "",
                            "cd " + folder + " && ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "varnel-convert: cannot load em (--library): cannot open shared object file: No such file or "
                   "directory; a name without a slash is looked up on the system's library path, not in the current "
                   "folder: ./em is the file here\n");
  EXPECT_EQ(convert(std::string(VARNEL_SAMPLES) + "/sample.json --library ./em --log " + scratch("log"), "",
                    "cd " + folder + " && ")
                .status,
            0);
}

// Storage the host refuses anywhere in a run (the tool of a tree with the tests
// refuses the n-th allocation of the host's storage given by
// VARNEL_CONVERT_FAIL_ALLOCATION): each run converts the part as without the refusal,
// or ends with one line and every output as it was; a refusal the run cannot go on
// from ends it with the line that says storage ran out and exit 3, writing no file.
TEST(VarnelConvert, StorageRefusedAnywhereEndsTheRunWithOneLineAndTheOutputsAsTheyWere) {
  const std::string folder = scratch("refused");
  ::mkdir(folder.c_str(), 0755);
  const std::string out = folder + "/out.json", log = folder + "/log", journal = folder + "/journal";
  for (const std::string& part : {std::string(VARNEL_SAMPLES) + "/sample-v9.prt",
                                  std::string(VARNEL_FIXTURES) + "/routing-v38.json"}) {
    SCOPED_TRACE(part);
    const std::string args = part + " -o " + out + " --log " + log + " --journal " + journal;
    ASSERT_EQ(convert(args).status, 0);
    const std::string whole = slurp(out);
    int ran_out = 0;
    // Every allocation in turn, until ten runs in a row have converted.
    for (int n = 1, converted_in_a_row = 0; converted_in_a_row < 10 && n <= 1000; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
      std::ofstream(out) << "earlier\n";
      ::unlink(log.c_str());
      ::unlink(journal.c_str());
      const Outcome r = convert(args, "VARNEL_CONVERT_FAIL_ALLOCATION=" + std::to_string(n));
      converted_in_a_row = r.status == 0 ? converted_in_a_row + 1 : 0;
      EXPECT_EQ(temporary_files_in(folder), std::vector<std::string>());
      if (r.status == 0) {
        ASSERT_EQ(slurp(out), whole) << r.err;
        continue;
      }
      ASSERT_TRUE(r.status == 1 || r.status == 3) << r.status << "\n" << r.err;
      // One line of the tool's, the last (the listing window's lines go before it).
      std::istringstream lines(r.err);
      std::vector<std::string> own;
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("listing window: ", 0) != 0) own.push_back(line);
      ASSERT_EQ(own.size(), 1u) << r.err;
      EXPECT_EQ(own[0].rfind("varnel-convert: ", 0), 0u) << r.err;
      EXPECT_EQ(slurp(out), "earlier\n");
      if (own[0].find("storage ran out") == std::string::npos) continue;
      ++ran_out;
      EXPECT_EQ(r.status, 3);
      EXPECT_FALSE(std::ifstream(log).good());
      EXPECT_FALSE(std::ifstream(journal).good());
    }
    EXPECT_GT(ran_out, 0);
  }
}

// A file replaced keeps its owner and group, as it keeps its mode (only root may give a
// file to another user).
TEST(VarnelConvert, AReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  const std::string out = temp_file("theirs.json", "earlier\n");
  ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  const Outcome r = convert("-o " + out + " --log " + scratch("log"));
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(slurp(out).find("\"version\": 48"), std::string::npos);
}

// The link -o names is followed again just before the part replaces its file: changed
// during the run (here while the merge reads its source from a FIFO), it leads the
// part to where it leads now, but never over a file the run read.
TEST(VarnelConvert, ALinkChangedDuringTheRunIsFollowedAgain) {
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  const std::string input = temp_file("input.json", slurp(samples + "sample.json"));
  const std::string link = scratch("out-link.json"), first = scratch("first.json"), second = scratch("second.json");
  const std::string fifo = scratch("fifo");
  struct Case {
    std::string retarget;  // what the link leads to once the run is under way
    int status;
    std::string line;  // the one line of a refusal
  };
  const Case cases[] = {
      {second, 0, ""},
      {input, 1, "cannot write " + link + " (-o): it is the input part " + input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retarget);
    for (const std::string& file : {link, first, second, fifo}) ::unlink(file.c_str());
    ASSERT_EQ(::symlink(first.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO opens for writing once the merge opens it, after the conversion.
    const std::string feed = "(timeout 60 sh -c 'exec 3>" + fifo + "; ln -sfn " + c.retarget + " " + link +
                             "; cat " + samples + "merge-source.json >&3' &); timeout 60 ";
    const Outcome r = convert(input + " --merge " + fifo + " -o " + link + " --log " + scratch("log"), "", feed);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_FALSE(std::ifstream(first).good());
    if (c.status == 0) {
      EXPECT_NE(slurp(second).find("\"version\": 48"), std::string::npos);
    } else {
      EXPECT_EQ(r.err.substr(r.err.rfind("varnel-convert: ")), "varnel-convert: " + c.line + "\n");
    }
    EXPECT_EQ(slurp(input), slurp(samples + "sample.json"));
  }
}

// A part, a merge source and import modes written with a UTF-8 byte-order mark before
// them (as some editors write) read as without it.
TEST(VarnelConvert, AByteOrderMarkIsPassedOver) {
  const std::string samples = std::string(VARNEL_SAMPLES) + "/";
  const std::string mark = "\xef\xbb\xbf";
  const std::string part = temp_file("bom.json", mark + slurp(samples + "sample.json"));
  const std::string source = temp_file("bom-source.json", mark + slurp(samples + "merge-source.json"));
  const std::string modes = temp_file("bom-modes.json", mark + R"({"layer": 4})");
  const std::string defaults = temp_file("bom-defaults.txt", mark + "ZJII_SAMPLE_DEFAULT=1\n");
  const std::string log = " --log " + scratch("log");
  const Outcome with_defaults = convert(samples + "sample.json --defaults " + defaults + log);
  EXPECT_EQ(with_defaults.status, 0) << with_defaults.err;
  Outcome marked = convert(part + log), plain = convert(samples + "sample.json" + log);
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(without_file_name(marked.out), without_file_name(plain.out));
  marked = convert(samples + "sample.json --merge " + source + " --modes " + modes + " --diff" + log);
  plain = convert(samples + "sample.json --merge " + samples + "merge-source.json --modes " + modes + " --diff" + log);
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
  // A part that does not read tells its place as an editor shows it.
  const std::string bad = temp_file("bom-bad.json", mark + "{\"version\": }");
  EXPECT_EQ(convert(bad + log).err, "varnel-convert: " + bad + ": not valid JSON at line 1, column 13: a value is "
                                                             "missing\n");
}

TEST(VarnelConvert, AFailedConversionExitsWith3AndKeepsLogAndJournal) {
  std::string out = temp_file("out.json", "earlier\n");
  std::string log = scratch("log"), journal = scratch("journal");
  std::string part = std::string(VARNEL_SAMPLES) + "/sample.json";
  Outcome r = convert(part + " --library " + FAILING_LADDER_PATH + " -o " + out + " --log " + log + " --journal " +
                      journal);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(line_count(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("conversion failed: host error 4242: the ladder failed"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out), "earlier\n");
  EXPECT_NE(slurp(log).find("ladder of version 30 started"), std::string::npos) << slurp(log);
  EXPECT_TRUE(std::ifstream(journal).good());
}

TEST(VarnelConvert, AForeignFileIsConvertedThroughATemporaryCopyThatGoes) {
  std::string tmp = scratch("tmp");
  ::mkdir(tmp.c_str(), 0755);
  std::string input = std::string(VARNEL_SAMPLES) + "/sample-v9-big-endian.prt";
  struct stat before {};
  ::stat(input.c_str(), &before);
  Outcome r = convert(input, "TMPDIR=" + tmp);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string listing = scratch("listing");
  std::system(("ls -A " + tmp + " >" + listing).c_str());
  EXPECT_EQ(slurp(listing), "");
  struct stat after {};
  ::stat(input.c_str(), &after);
  EXPECT_EQ(before.st_mtime, after.st_mtime);
}

// The record code of an entity's name in a pre-V10 part file.
constexpr int kNameCode = 410404;

TEST(VarnelConvert, NamesAndTextsInOldEncodingsConvert) {
  using zjhost::testing::HwFileBuilder;
  const std::string odd("\xB8\x41\x00\x42", 4);
  HwFileBuilder b;
  b.entity(8).id(3).record(kNameCode).text(odd);
  b.entity(8).id(4).record(kNameCode).text(std::string(8, '\xFF'));
  b.entity(8).id(5).record(kNameCode).text("\x8A\xBF\x8E\x9A");
  std::string path = scratch("old.prt");
  b.write(path);
  std::string out = scratch("old.json");
  Outcome r = convert(path + " -o " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string first = slurp(out);
  EXPECT_NE(first.find(R"({"bytes": "b8410042"})"), std::string::npos) << first;
  EXPECT_NE(first.find(R"({"bytes": "ffffffffffffffff"})"), std::string::npos) << first;
  EXPECT_NE(first.find(R"({"bytes": "8abf8e9a"})"), std::string::npos) << first;
  std::string again = scratch("again.json");
  r = convert(out + " -o " + again);
  ASSERT_EQ(r.status, 0) << r.err;
  // Written at the current version, the part reads back and converts to the same text.
  EXPECT_EQ(slurp(again), first);
}

TEST(VarnelConvert, APreV10FileAndItsBigEndianCopyConvertAlike) {
  const std::string samples = VARNEL_SAMPLES;
  Outcome local = convert(samples + "/sample-v9.prt");
  Outcome foreign = convert(samples + "/sample-v9-big-endian.prt");
  ASSERT_EQ(local.status, 0) << local.err;
  ASSERT_EQ(foreign.status, 0) << foreign.err;
  EXPECT_NE(local.out.find("\"version\": 48"), std::string::npos);  // written at the current version
  EXPECT_NE(local.out.find("\"EDGE1\""), std::string::npos);
  EXPECT_EQ(without_file_name(local.out), without_file_name(foreign.out));
}

// The sample's face "FACE1" holds its plane: it becomes a sheet body on a kernel plane
// that keeps the face's name, and the old face and plane go.
TEST(VarnelConvert, TheSamplesFaceBecomesASheetOnItsPlane) {
  Outcome r = convert(std::string(VARNEL_SAMPLES) + "/sample-v9.prt --diff");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("host misuse"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
  const std::size_t body = r.out.find("entity created -> 25 type 70 subtype 0\n");
  ASSERT_NE(body, std::string::npos) << r.out;
  const std::string block = r.out.substr(body, r.out.find("entity created -> 26 type 70 subtype 2\n", body) - body);
  for (const char* line : {"  kernel face 1: + {\"surface\": {\"class\": 4001, ", "  record 410404 added\n    + [\"FACE1\"]\n"})
    EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
  for (const char* line : {"entity 4 -> deleted type 22 subtype 0\n", "entity 6 -> deleted type 71 subtype 22\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(VarnelConvert, ABrokenBinaryPartFileIsAnError) {
  std::string path = temp_file("broken.prt", std::string("\x01\x02\x03", 3));
  Outcome r = convert(path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("varnel-convert: ", 0), 0u) << r.err;
  EXPECT_TRUE(r.out.empty());
}

// An old FEM part for the ANSYS solver in the old "Stif" numbering: the host gives its
// FEM master to the FEM module when it opens the part, so the conversion renames its
// element types and property records after the ANSYS element table and lays out the
// property values of the new type.
TEST(VarnelConvert, AnOldAnsysPartHasItsElementTypesRenamed) {
  const std::string part = temp_file("ansys.json", R"({"version": 15, "fem_legacy_data": 1, "entities": [
  {"id": 1, "type": 30, "subtype": 1, "records": [{"code": 68928, "records": [[0]]}]},
  {"id": 2, "type": 34, "records": [
    {"code": 1212812487, "records": [[0, "ANSYS   ", 0, 0, 0, 0, 0, 0, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0]]},
    {"code": 860582, "records": [["Stif42      ", 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0],
                                 ["Stif45      ", 0, 0, 0, 0, 0, 8, 2, 0, 0, 0, 0, 0]]},
    {"code": 1208683783, "records": [[0, "Stif42      ", 0, 0, 0, 0, 0, 0, 0, 0, 1],
                                     [0, "Stif45      ", 0, 0, 0, 0, 0, 0, 0, 0, 2]]},
    {"code": 199808, "records": [[1, 1], [2, 2]]}]}]})");
  const std::string log = scratch("ansys.log");
  Outcome r = convert(part + " --log " + log);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Stif4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"(["Plane42     ", 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0])"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"(["Solid45     ", 0, 0, 0, 0, 0, 8, 2, 0, 0, 0, 0, 0])"), std::string::npos) << r.out;
  // Plane42 has one real constant, the thickness.
  EXPECT_NE(r.out.find(R"([0, "Plane42     ", 0, 0, 0, 0, 0, 0, 1, 1, 1])"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"(["Thick   ", 2, 0, 0.0])"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(log).find("host misuse"), std::string::npos) << slurp(log);
}

TEST(VarnelConvert, DiffOfAnUnchangedPartIsEmpty) {
  std::string part = temp_file("same.json", R"({"version": 48, "entities": [{"id": 1, "type": 70}]})");
  Outcome r = convert(part + " --diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
