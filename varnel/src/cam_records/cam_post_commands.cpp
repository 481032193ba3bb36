// Post-command entities (record type 116) made from the host's post blocks: whether the
// blocks hold any setting, a new post command, and the rewrite of an existing one.
#include <cstdlib>
#include <cstring>

#include "cam_records/post_boundaries.h"
#include "cam_records/post_commands.h"
#include "zjhost/cam_records.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"

namespace {

// Turns whatever the host's global post blocks hold at the moment into a post-command entity, or
// stores it back onto an existing one. Nothing here loads the blocks, so a caller has to fill
// postgp, the machine block and postp first. The settings test lets a caller decide whether an
// entity is needed; creating and rewriting do not consult it. Both of those store postgp, then
// postmp or postlp, and finish with the print entries.
constexpr int kPostCommandType = 116;
constexpr int kGeneralInts = 440;
constexpr std::size_t kGeneralIntsByte = 504, kGeneralArrayByte = 1008, kMachineIntsByte = 240;

// Setting words of the general block, of the milling block and of the lathe block.
constexpr std::size_t kGeneralSettings[] = {504, 508, 520, 524, 536, 540, 552, 556, 564, 568, 576,
                                            584, 588, 596, 600, 612, 624, 636, 640, 644, 1004};
constexpr std::size_t kMillingSettings[] = {240, 252, 256, 268, 272, 276, 280, 284};
constexpr std::size_t kLatheSettings[] = {240, 256, 264, 284};

constexpr std::size_t kModeWord = 652, kFlagsWord = 664;
constexpr std::size_t kStopText = 1368, kOptionalStopText = 1408;
constexpr unsigned kSettingBits = 0x3F00u;  // bits 8 to 13
constexpr unsigned kStopBit = 1u << 14, kStopBeside = 1u << 6;
constexpr unsigned kOptionalStopBit = 1u << 15, kOptionalStopBeside = 1u << 7;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// Whether the text of the block at `byte` begins with the `n` characters of `word`.
bool text_begins(const zjhost::GlobalBlock& block, std::size_t byte, const char* word, int n) {
  // The buffer holds eight characters, so n must not exceed 8; the calls below pass 4 and 6.
  char text[8] = {};
  const int from = static_cast<int>(byte), to = 0;
  mcbyt(block.data(), &from, text, &to, &n);
  return std::memcmp(text, word, static_cast<std::size_t>(n)) == 0;
}

bool general_block_empty() {
  const zjhost::GlobalBlock& postgp = blk("postgp");
  for (std::size_t w : kGeneralSettings)
    if (postgp.get_int(w) != 0) return false;
  // Bit 10 alone (1024) or bit 11 alone (2048) still counts as empty, but both together (3072)
  // count as a setting.
  const int mode = postgp.get_int(kModeWord);
  if (mode != 0 && mode != 1024 && mode != 2048) return false;
  const unsigned flags = static_cast<unsigned>(postgp.get_int(kFlagsWord));
  if ((flags & kSettingBits) != 0) return false;
  // Bit 14 is tolerated only beside the text "Stop" with bit 6 clear: flags 0x4000 with that text
  // are empty, while 0x4040 is a setting whatever the text.
  if ((flags & kStopBit) != 0 && !(text_begins(postgp, kStopText, "Stop", 4) && (flags & kStopBeside) == 0))
    return false;
  if ((flags & kOptionalStopBit) != 0 &&
      !(text_begins(postgp, kOptionalStopText, "Opstop  ", 6) && (flags & kOptionalStopBeside) == 0))
    return false;
  return true;
}

// The machine block of a post-command kind: milling above 0, lathe otherwise.
zjhost::GlobalBlock& machine_block(int kind) { return blk(kind > 0 ? "postmp" : "postlp"); }

const int* ints_at(zjhost::GlobalBlock& block, std::size_t byte) {
  return reinterpret_cast<const int*>(block.data() + byte);
}
const double* reals_of(zjhost::GlobalBlock& block) { return reinterpret_cast<const double*>(block.data()); }

}  // namespace

// A setting in postgp settles the answer alone: the machine block is then not examined and the
// result is null, so a caller using the pointer must check it first.
zjhost::GlobalBlock* cam_post_blocks_have_settings(int kind, int* needed) {
  *needed = 0;
  if (!general_block_empty()) {
    *needed = 1;
    return nullptr;
  }
  zjhost::GlobalBlock& block = machine_block(kind);
  if (kind > 0) {
    for (std::size_t w : kMillingSettings)
      if (block.get_int(w) != 0) *needed = 1;
  } else {
    for (std::size_t w : kLatheSettings)
      if (block.get_int(w) != 0) *needed = 1;
  }
  return &block;
}

void cam_create_post_command(int kind, tag_t* entity) {
  // The sign of kind only picks the machine block; kinds 2 and -2 both give subtype 2.
  const int type = kPostCommandType, subtype = std::abs(kind);
  et0700(&type, &subtype, entity);
  if (*entity == NULL_TAG) return;
  zjhost::GlobalBlock& postgp = blk("postgp");
  const int count = kGeneralInts;
  // The host takes postgp in three pieces: reals from byte 0, ints from 504 and a further int
  // array from 1008.
  et0720(entity, &count, ints_at(postgp, kGeneralArrayByte), ints_at(postgp, kGeneralIntsByte), reals_of(postgp));
  zjhost::GlobalBlock& machine = machine_block(kind);
  et0721(entity, ints_at(machine, kMachineIntsByte), reals_of(machine));
  cam_write_pprint_attributes(*entity);
}

// Stores the blocks as a whole, so a caller changing a few words must already have the rest of the
// entity's data in them.
void cam_rewrite_post_command(tag_t entity) {
  int type = 0, subtype = 0;
  rm515(&entity, &type, &subtype);
  zjhost::GlobalBlock& postgp = blk("postgp");
  const int one = 1, count = kGeneralInts;
  et0780(&entity, &one, &count, ints_at(postgp, kGeneralArrayByte), ints_at(postgp, kGeneralIntsByte),
         reals_of(postgp));
  zjhost::GlobalBlock& machine = machine_block(subtype > 0 ? 1 : -1);
  et0781(&entity, &one, ints_at(machine, kMachineIntsByte), reals_of(machine));
  cam_write_pprint_attributes(entity);
}
