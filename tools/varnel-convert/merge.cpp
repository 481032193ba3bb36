// varnel-convert --merge: merges a part file in text form into the converted part
// through the plug-in's PART_merge_part_file, with import modes read from JSON.
#include "varnel-convert/merge.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "varnel-convert/read_whole.h"
#include "varnel/migration.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/text_form.h"
#include "zjhost/ui.h"

namespace varnel_convert {
namespace {

// Reads the modes by member name; unknown members and values of the wrong kind are
// errors, told with what the member takes.
bool read_modes(const std::string& path, PART_import_modes_s* modes, std::string* display_name, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  const ReadWhole read = in ? read_whole(in, &text) : ReadWhole::failed;
  if (read != ReadWhole::whole) {
    *error = "cannot read " + path + " (--modes)" + (read == ReadWhole::too_large ? ": " + too_large_text() : "");
    return false;
  }
  if (text.empty()) {
    *error = path + " (--modes): the file is empty";
    return false;
  }
  // A member given twice has no one meaning: the parser would keep the later value.
  std::set<std::string> seen;
  std::string twice;
  const nlohmann::json::parser_callback_t note_twice = [&](int depth, nlohmann::json::parse_event_t event,
                                                           nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && twice.empty() &&
        !seen.insert(parsed.get<std::string>()).second)
      twice = parsed.get<std::string>();
    return true;
  };
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text, note_twice);
  } catch (const nlohmann::json::parse_error&) {
    *error = path + " (--modes): " + zjhost::text_form::json_fault(text);
    return false;
  }
  if (!j.is_object()) {
    *error = path + " (--modes): not a JSON object";
    return false;
  }
  if (!twice.empty()) {
    *error = path + " (--modes): import mode " + twice + " given twice";
    return false;
  }
  for (auto item = j.begin(); item != j.end(); ++item) {
    const std::string key = item.key();
    const nlohmann::json& value = item.value();
    auto as_int = [&](int* out) {
      if (!value.is_number_integer()) return false;
      long long v = value.get<long long>();
      if (v < -2147483648LL || v > 2147483647LL) return false;
      *out = static_cast<int>(v);
      return true;
    };
    auto as_bool = [&](bool* out) {
      if (!value.is_boolean()) return false;
      *out = value.get<bool>();
      return true;
    };
    bool ok = true;
    const char* takes = "an integer from -2147483648 to 2147483647";
    if (key == "layer_mode") ok = as_int(&modes->layer_mode);
    else if (key == "group_mode") ok = as_int(&modes->group_mode);
    else if (key == "parts_list_mode") ok = as_int(&modes->parts_list_mode);
    else if (key == "import_views") ok = as_int(&modes->import_views);
    else if (key == "layer") ok = as_int(&modes->layer);
    else if (key == "import_cam_objects" || key == "import_drawing_records") {
      ok = as_bool(key == "import_cam_objects" ? &modes->import_cam_objects : &modes->import_drawing_records);
      takes = "true or false";
    } else if (key == "display_name") {
      ok = value.is_string() || value.is_null();
      takes = "a text or null";
      if (value.is_string()) *display_name = value.get<std::string>();
    } else {
      *error = path + " (--modes): unknown import mode " + key;
      return false;
    }
    if (!ok) {
      *error = path + " (--modes): wrong value for " + key + ": it takes " + takes;
      return false;
    }
  }
  return true;
}

// Why the part reader refused `source` while the merge loaded it: its line in the
// system log written since `from` ("PART_load: <file>: <reason>"), empty when none.
std::string refusal(const std::string& source, std::size_t from) {
  const std::string& log = zjhost::system_log();
  const std::string mark = "PART_load: " + source + ": ";
  for (std::size_t at = log.find(mark, from); at != std::string::npos; at = log.find(mark, at + 1)) {
    if (at != 0 && log[at - 1] != '\n') continue;
    const std::size_t end = log.find('\n', at);
    return log.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
  }
  return {};
}

}  // namespace

std::string run_merge(const Plugin& plugin, tag_t part, const MergeRequest& request, bool* bad_input) {
  *bad_input = true;
  using MergeFile = int (*)(const char*, unsigned, const PART_import_modes_s*, unsigned*, const double*,
                            const double*, double, bool, bool);
  auto merge = reinterpret_cast<MergeFile>(plugin.symbol("PART_merge_part_file"));
  if (merge == nullptr) return "--merge: the plug-in has no PART_merge_part_file";
  PART_import_modes_s modes = default_import_modes();
  std::string display_name, error;
  if (!request.modes_file.empty() && !read_modes(request.modes_file, &modes, &display_name, &error)) return error;
  // A source on a pipe or a device is read here, within the bound on an input, and the
  // merge reads what it gave.
  HeldInput source;
  if (std::string why = source.hold(request.source); !why.empty())
    return "cannot read " + request.source + " (--merge): " + why;
  *bad_input = ::access(source.name().c_str(), R_OK) != 0;
  if (!display_name.empty()) modes.display_name = display_name.c_str();
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double origin[3] = {0, 0, 0};
  unsigned group = 0;
  const std::size_t shown = zjhost::dialogs().size();
  const std::size_t logged = zjhost::system_log().size();
  std::string failure;
  const SourceConversion converting(entry_points(plugin));
  try {
    const int result = merge(source.name().c_str(), part, &modes, &group, matrix, origin, request.scale, true, true);
    if (result != 0) ERROR_lprintf("merge: %s: result %d\n", request.source.c_str(), result);
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == SM_ERROR_NO_MEMORY) throw;  // (the run ends as any refusal of storage does)
    failure = request.source + " (--merge): merge failed: " + e.what();
    // A source the part reader refused is bad input, told with the reader's reason; a
    // pipe that gave no bytes is told as an empty file is (before the run).
    if (std::string why = refusal(source.name(), logged); !why.empty()) {
      failure += ": " + why;
      if (why == zjhost::text_form::json_fault("")) failure = request.source + " (--merge): the file is empty";
      *bad_input = true;
    }
    std::string where;
    for (const auto& [file, line] : e.Locations()) where += " [" + file + ":" + std::to_string(line) + "]";
    if (!where.empty()) ERROR_lprintf("merge: %s: %s:%s\n", request.source.c_str(), e.what(), where.c_str());
  }
  const auto& dialogs = zjhost::dialogs();
  for (std::size_t k = shown; k < dialogs.size(); ++k)
    for (const std::string& line : dialogs[k].lines) ERROR_lprintf("%s: %s\n", dialogs[k].title.c_str(), line.c_str());
  return failure;
}

}  // namespace varnel_convert
