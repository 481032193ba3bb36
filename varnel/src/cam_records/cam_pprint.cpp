// Print entries of a post command as text attributes of an entity: each entry of
// `postp` becomes a string attribute titled "Ppri" and its three numbers, holding the
// entry's 66 characters.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cam_records/post_boundaries.h"
#include "support/support.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/system.h"

namespace {

// Entries of 36 ints from int 26 of `postp`: words 0, 1 and 2 are numbers, the 66
// characters from word 3 the print text.
constexpr std::size_t kFirstEntry = 26 * 4;
constexpr std::size_t kEntryBytes = 36 * 4;
constexpr std::size_t kTextByte = 3 * 4;
constexpr int kMaxEntries = 26;
constexpr int kTitleLength = 10;
constexpr int kTextLength = 66;

// The entries before the first whose first int is 0: at most 26, and only those whose
// 36 ints lie within the block.
int print_entry_count(const zjhost::GlobalBlock& postp) {
  int n = 0;
  for (std::size_t at = kFirstEntry; n < kMaxEntries && at + kEntryBytes <= postp.size(); at += kEntryBytes, ++n)
    if (postp.get_int(at) == 0) break;
  return n;
}

// The title of an entry: "Ppri", the last character of the decimal text of word 0,
// the last three of word 1 and the last two of word 2.
std::string print_title(const zjhost::GlobalBlock& postp, std::size_t at) {
  char text[3][8];
  for (int k = 0; k < 3; ++k) {
    const int word = postp.get_int(at + 4 * static_cast<std::size_t>(k));
    xlis(&word, text[k]);
  }
  std::string title = "Ppri";
  title.append(text[0] + 7, 1);
  title.append(text[1] + 5, 3);
  title.append(text[2] + 6, 2);
  return title;
}

// Appends a text to a record of the attribute file: its length, then its characters
// two a word.
void append_text(const char* chars, int length, std::vector<int>* record) {
  record->push_back(length);
  for (int i = 0; i < length; i += 2) {
    const unsigned char b[4] = {static_cast<unsigned char>(chars[i]),
                                static_cast<unsigned char>(i + 1 < length ? chars[i + 1] : ' '), ' ', ' '};
    int word = 0;
    std::memcpy(&word, b, sizeof word);
    record->push_back(word);
  }
}

}  // namespace

void cam_write_pprint_attributes(tag_t entity) {
  const zjhost::GlobalBlock& postp = *zjhost::block("postp");
  const int entries = print_entry_count(postp);
  if (entries == 0) return;
  ump065(&entity);
  const int open = 1, close = 2, file = kAttributeWorkFile;
  at033(&open);
  bool ended = false;
  try {
    for (int n = 0; n < entries; ++n) {
      const std::size_t at = kFirstEntry + kEntryBytes * static_cast<std::size_t>(n);
      const std::string title = print_title(postp, at);
      std::vector<int> record;
      append_text(title.data(), kTitleLength, &record);
      append_text(reinterpret_cast<const char*>(postp.data() + at + kTextByte), kTextLength, &record);
      const int words = static_cast<int>(record.size());
      wf222(&file, &words, record.data());
    }
    ended = true;
    wf130(&file);
    at041x(&entity, &entries);
  } catch (...) {
    // The attribute file is given back whatever failed.
    if (!ended) varnel::clean_up("wf130", [&file] { wf130(&file); });
    varnel::clean_up("at033", [&close] { at033(&close); });
    throw;
  }
  at033(&close);
}
