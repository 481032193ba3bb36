// V15 CAM conversion: PLM operations to surface contouring, the value change of pocket
// and cavity parameter sets, and the custom-release attribute of parts saved by the
// V13/V14 release built for one customer, which already carried that change.
#include <cstring>
#include <string>
#include <utility>

#include "cam_records/k150.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/k150_cam";
constexpr int kOperationType = 100;
constexpr int kParameterSetType = 107;
constexpr int kPartAttributeType = 11;
constexpr int kPlm = 230;
constexpr int kPocket = 110;
constexpr int kCavity = 260;

constexpr const char* kTitlePrefix = "CUSTOM RELEASE PART";
constexpr std::size_t kTitlePrefixLength = 19;
constexpr const char* kTitleFormat = "CUSTOM RELEASE PART - %s";
// Releases of the custom release from this one on already carry the V15 value change.
constexpr const char* kChangedRelease = "KVR 3";
constexpr std::size_t kChangedReleaseLength = 5;

// millgp words of the V15 value change.
constexpr std::size_t kMillgpMode = 1120;
constexpr std::size_t kMillgpSource = 192;
constexpr std::size_t kMillgpTarget = 560;

// Owns a host text and frees it on every path.
class Text {
 public:
  explicit Text(TEXT_t text = nullptr) : text_(text) {}
  ~Text() { reset(nullptr); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  TEXT_t get() const { return text_; }
  TEXT_t release() { return std::exchange(text_, nullptr); }
  void reset(TEXT_t text) noexcept {
    TEXT_t old = std::exchange(text_, text);
    if (old != nullptr) varnel::clean_up("TEXT_free", [old] { TEXT_free(old); });
  }

 private:
  TEXT_t text_;
};

// A title in the locale's character set.
std::string locale_title(TEXT_t title) {
  Text owner(title);
  varnel::HostArray<char> local(TEXT_to_locale(title));
  return local.get() != nullptr ? std::string(local.get()) : std::string();
}

// The customer a title names: the rest of the title from two characters after its
// first separator, compared whole with each name of the table; -1 when none is equal,
// also when the separator is among the title's last two characters and names nothing.
int customer_of_title(const std::string& title) {
  const std::size_t separator = title.find(varnel::cam::kCustomReleaseSeparator);
  const std::size_t start = separator + 2;
  if (start > title.size()) return -1;
  const std::string name = title.substr(start);
  for (int k = 0; k < varnel::cam::kCustomReleaseCustomerCount; ++k) {
    if (name == varnel::cam::kCustomReleaseCustomers[k]) return k;
  }
  return -1;
}

// The work part's part-attribute entity, 0 when it has none.
tag_t part_attribute_entity() {
  tag_t cursor = NULL_TAG;
  return ES_cycle_entities_by_type(CONTEXT_ask_work_part(), kPartAttributeType, &cursor);
}

}  // namespace

void K150_cam_convert() {
  varnel::StorageMark mark;
  try {
    const int type = kOperationType, one = 1;
    for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) {
      int header[kOperationHeaderInts] = {}, error = 0;
      et0132(&op, &one, header, &error);
      if (error == 0 && header[2] == kPlm) K150_convert_plm_oper(op, header);
    }
    K150__convert_milling_psets();
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void K150__convert_milling_psets() {
  const int type = kParameterSetType, one = 1;
  for (tag_t pset = NULL_TAG; es0064(&type, &pset) != NULL_TAG;) {
    int header[4] = {}, error = 0;
    et0731(&pset, &one, header, &error);
    const int type_code = error != 0 ? 0 : header[2];
    if (type_code == kPocket || type_code == kCavity) K150__convert_milling_pset(pset, type_code);
  }
  part_remove_custom_release(0);
}

void K150__convert_milling_pset(tag_t pset, int type_code) {
  const int selector = 2, load = 2, store = 0;
  pe3000(&type_code, &selector, &pset, &load);
  zjhost::GlobalBlock& millgp = *zjhost::block("millgp");
  if ((revins == 32 || revins == 33) && millgp.get_int(kMillgpMode) == 2) millgp.set_int(kMillgpMode, 3);
  // Pocket parameter sets get the copy too: only a cavity set of the custom release from
  // "KVR 3" on already carries it.
  bool copy = true;
  if (type_code == kCavity) {
    Text value;
    TEXT_t handed = nullptr;
    const int customer = part_ask_custom_release(&handed);
    value.reset(handed);
    // A release without a name counts as one from before the change.
    if (customer == 0 && value.get() != nullptr &&
        std::strncmp(TEXT_ask_chars(value.get()), kChangedRelease, kChangedReleaseLength) >= 0) {
      copy = false;
    }
  }
  if (copy) millgp.set_real(kMillgpTarget, millgp.get_real(kMillgpSource));
  pe4000(&type_code, &selector, &pset, &store);
}

int part_ask_custom_release(TEXT_t* text) {
  *text = nullptr;
  const tag_t attributes = part_attribute_entity();
  if (attributes == NULL_TAG) return -1;
  const int count = ES_find_attribute_count(attributes, ES_ATT_STRING);
  if (count <= 0) return -1;
  Text handed;
  bool found = false;
  int customer = -1;
  for (int i = 1; i <= count; ++i) {
    const std::string title = locale_title(ES_read_attribute_title(attributes, ES_ATT_STRING, i));
    if (title.compare(0, kTitlePrefixLength, kTitlePrefix) != 0) continue;
    found = true;
    TEXT_t value = nullptr;
    ES_read_attribute_value(attributes, ES_ATT_STRING, i, &value);
    if (value != nullptr) handed.reset(value);
    if (title.find(varnel::cam::kCustomReleaseSeparator) != std::string::npos) customer = customer_of_title(title);
  }
  *text = handed.release();
  return found ? customer : -1;
}

void part_remove_custom_release(int customer) {
  TEXT_t handed = nullptr;
  const int named = part_ask_custom_release(&handed);
  Text value(handed);
  if (named != customer || customer < 0 || customer >= varnel::cam::kCustomReleaseCustomerCount) return;
  Text title(TEXT_format_string(kTitleFormat, varnel::cam::kCustomReleaseCustomers[customer]));
  ES_remove_attribute(part_attribute_entity(), ES_ATT_STRING, title.get());
}
