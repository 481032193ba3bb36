// Post data of V10-era parameter sets: the old post records stored on a parameter set
// become post-command entities linked to it, and the post flags of pocket and cavity
// operations move into the milling parameters. The boundary pass over the operations
// follows in the same step.
#include <initializer_list>

#include "cam_records/cam_accessors.h"
#include "cam_records/post_boundaries.h"
#include "cam_records/post_commands.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Converts all parameter sets first and the operations after them. For a set not yet converted,
// the old post data goes into the host's global blocks, and these carry it from step to step. One
// or two post commands are made from the blocks and linked to the set in slots 1 and 2, then the
// milling words are adjusted and written back. The flags of pocket and cavity sets can move only
// after the linking, because the commands are found through their links. The old records are
// deleted last.
constexpr int kOperationType = 100;
constexpr int kParameterSetType = 107;
constexpr int kMilling = 1, kLathe = 2;
constexpr int kUnset = -939;

// `postgp` words.
constexpr std::size_t kToolChangeWord = 508, kPostValue = 512, kPostKind = 516, kPostFlags = 520;
constexpr std::size_t kModeWord = 652, kExpectedSet = 680, kRewriteWord = 684, kSavedInts = 700;
constexpr std::size_t kPostReal = 336;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// The bit helpers work on unsigned values so that bit 31 shifts without trouble; n must lie in 0
// to 31.
bool bit(int word, int n) { return ((static_cast<unsigned>(word) >> n) & 1u) != 0; }
int with_bits(int word, std::initializer_list<int> bits) {
  unsigned w = static_cast<unsigned>(word);
  for (int n : bits) w |= 1u << n;
  return static_cast<int>(w);
}
int without_bit(int word, int n) { return static_cast<int>(static_cast<unsigned>(word) & ~(1u << n)); }

int records_of(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

using varnel::cam::read_blocks;
using varnel::cam::write_blocks;

void link_post_command(tag_t pset, tag_t command, int slot) { et1620(&pset, &command, &slot); }

// The two resets of the post block a second post command is made for.
struct Resets {
  // Reset a concerns the mode word and reset b the tool change word; either one is enough for a
  // second command.
  bool a = false, b = false;
};

// Compares the blocks with the expected setting: 0 calls for 9 in the mode word and 6 in the tool
// change word, 1 calls for 8 and 4. With 0 expected, a mode result of 8 asks for reset a and 9
// does not. An unflagged word gives -1 and asks for nothing, as does any expected value other than
// 0 or 1.
Resets decide_resets(bool milling) {
  const zjhost::GlobalBlock& postgp = blk("postgp");
  const zjhost::GlobalBlock& postlp = blk("postlp");
  const int expected = postgp.get_int(kExpectedSet);
  const int tool_change = postgp.get_int(kToolChangeWord);
  Resets r;
  int v = -1, w = -1;
  m090_if_flagged(postgp.get_int(kModeWord), 5, 0, 9, &v);
  if (milling) {
    r.a = v >= 0 && ((expected == 0 && v != 9) || (expected == 1 && v != 8));
    m090_if_flagged(tool_change, 7, 0, 6, &w);
    r.b = w >= 0 && ((expected == 0 && w != 6) || (expected == 1 && w != 4));
  } else {
    int u = -1;
    m090_if_flagged(postlp.get_int(264), 9, 0, 9, &u);
    // On a lathe either word can bring the reset about, but one of them already holding the
    // expected value prevents it.
    if (v >= 0 || u >= 0) r.a = (expected == 0 && v != 9 && u != 9) || (expected == 1 && v != 8 && u != 8);
    m090_if_flagged(tool_change, 7, 0, 6, &w);
    if (w >= 0) r.b = (expected == 0 && !bit(tool_change, 6)) || (expected == 1 && !bit(tool_change, 4));
  }
  return r;
}

// Moves the post flags of the set's milling post commands into `millgp` and rewrites the
// commands without them.
void move_post_flags(tag_t pset) {
  zjhost::GlobalBlock& millgp = blk("millgp");
  zjhost::GlobalBlock& postgp = blk("postgp");
  // Only the blocks in memory receive the moved flags, so the caller must load the set's blocks
  // before this and write them afterwards.
  const int code = kPostCommandLinkCode, n = records_of(pset, code);
  for (int i = 1; i <= n; ++i) {
    tag_t command = NULL_TAG;
    int kind = 0, word = 0;
    et1650(&pset, &i, &command, &kind, &word);
    if (command == NULL_TAG || kind != 1) continue;
    pc3000(&command);
    millgp.set_real(824, 10.0);
    millgp.set_real(832, 0.1 * blk("acom").get_real(1040));
    bool marked = false;
    if (bit(postgp.get_int(kPostKind), 3)) {
      const int flags = postgp.get_int(kPostFlags);
      millgp.set_int(1180, bit(flags, 14) ? 2 : 0);
      if (bit(flags, 4) && postgp.get_int(kPostValue) != kUnset) {
        millgp.set_int(1172, postgp.get_int(kPostValue));
        millgp.set_int(1176, 1);
      }
      if (bit(flags, 5) || bit(flags, 6) || bit(flags, 7)) millgp.set_int(1168, 1);
      if (millgp.get_int(1180) == 2) {
        // With flag bit 14 set, the command is emptied: its kind word becomes 17 (bits 0 and 4),
        // and its value and real become unset.
        postgp.set_int(kPostKind, with_bits(0, {0, 4}));
        postgp.set_int(kPostFlags, 0);
        postgp.set_int(kPostValue, kUnset);
        postgp.set_real(kPostReal, static_cast<double>(kUnset));
      } else {
        // Otherwise the command keeps its other kind bits and trades bit 3 for bit 0, so a kind
        // word of 8 becomes 1.
        postgp.set_int(kPostKind, with_bits(without_bit(postgp.get_int(kPostKind), 3), {0}));
        postgp.set_int(kPostFlags, without_bit(flags, 14));
      }
      marked = true;
    }
    // Set before the rewrite so that the word is stored with the rest of postgp; this happens for
    // commands without bit 3 too.
    postgp.set_int(kRewriteWord, 1);
    cam_rewrite_post_command(command);
    if (marked) {
      int one = 1, status[3] = {}, error = 0;
      et1158(&pset, &one, status, &error);
      // Just the first status word changes; the other two go back as et1158 left them.
      status[0] = 1;
      et1188(&pset, &one, status);
    }
  }
}

}  // namespace

// The result is -1 unless bit 14 of the word is set, which lets callers test for >= 0; n merely
// has to be nonzero.
void m090_if_flagged(int word, int n, int a, int b, int* out) {
  *out = -1;
  if (bit(word, 14) && n != 0) m090(&word, &a, &b, out);
}

void cam_swap_cut_side() {
  zjhost::GlobalBlock& millgp = blk("millgp");
  const int current = blk("globap").get_int(520);
  // Word 1084 becomes 2 below, so a second call on the same block changes nothing.
  if (millgp.get_int(1084) != 1 || (current != 110 && current != 260)) return;
  const zjhost::GlobalBlock& block = blk(current == 110 ? "pockep" : "cavitp");
  const int first = block.get_int(current == 110 ? 268 : 360);
  const int second = block.get_int(current == 110 ? 248 : 328);
  millgp.set_int(1084, 2);
  // Subtracting from 3 exchanges 1 and 2; the saturating form keeps an extreme stored value from
  // overflowing.
  millgp.set_int(1032, varnel::saturating_sub(3, millgp.get_int(1032)));
  // The operation's own block takes precedence here: with second at 1 and first at 1, the side
  // becomes 2 whatever millgp held.
  if (second == 1 && (first == 1 || first == 2)) millgp.set_int(1032, 3 - first);
}

void cam_fix_contour_feed_mode(int subtype, tag_t pset) {
  read_blocks(pset, subtype, 5);
  zjhost::GlobalBlock& contup = blk("contup");
  // Mode 5 becomes 6 only when all three words agree; globap is merely consulted, and contup is
  // the block that changes.
  if (contup.get_int(260) == 3 && contup.get_int(248) == 5 && blk("globap").get_int(448) == 1) contup.set_int(248, 6);
  write_blocks(pset, subtype, 4);
}

namespace {

// The post commands of a set of the machining class given (milling or lathe).
void convert_post_commands(int subtype, tag_t pset, int machining) {
  const bool milling = machining == kMilling;
  const int k1 = milling ? 1 : -1, k2 = milling ? 2 : -2;
  zjhost::GlobalBlock& postgp = blk("postgp");
  // These two subtypes get one command without any settings test, and slot 2 is not linked.
  if (subtype == 11 || subtype == 13) {
    tag_t command = NULL_TAG;
    cam_create_post_command(k1, &command);
    link_post_command(pset, command, 1);
  } else {
    if (postgp.get_int(kModeWord) == 1024) postgp.set_int(kModeWord, without_bit(1024, 10));
    int needed = 0;
    cam_post_blocks_have_settings(k1, &needed);
    tag_t first = NULL_TAG;
    if (needed != 0) cam_create_post_command(k1, &first);
    // The link is made even when no command was needed, in which case the tag is NULL_TAG; slot 2
    // is treated the same way.
    link_post_command(pset, first, 1);

    // The decision must come before the calls below that prepare the blocks for the second
    // command, as it reads the words of the first.
    const Resets r = decide_resets(milling);
    tag_t second = NULL_TAG;
    if (r.a || r.b) {
      // Covers bytes 700 to 847 for milling and 700 to 827 for lathe, which are carried over into
      // the second command.
      const int saved_count = milling ? 37 : 32;
      int saved[37] = {};
      for (int i = 0; i < saved_count; ++i) saved[i] = postgp.get_int(kSavedInts + 4u * static_cast<unsigned>(i));
      const int flag = milling ? 1 : 0, eight = 8;
      pc0000(&flag);
      pe1100(&subtype, &eight);
      for (int i = 0; i < saved_count; ++i) postgp.set_int(kSavedInts + 4u * static_cast<unsigned>(i), saved[i]);
      // The mode word becomes 16896 (bits 9 and 14), set after the restore so that the second
      // command stores it.
      if (r.a) postgp.set_int(kModeWord, with_bits(0, {9, 14}));
      if (r.b) postgp.set_int(kToolChangeWord, with_bits(0, {6, 14}));
      cam_create_post_command(k2, &second);
    }
    link_post_command(pset, second, 2);
  }

  const bool pocket_or_cavity = subtype == 110 || subtype == 260;
  if (pocket_or_cavity) {
    read_blocks(pset, subtype, 7);
    cam_swap_cut_side();
    blk("millgp").set_int(1156, 0);
    move_post_flags(pset);
    write_blocks(pset, subtype, 7);
    int s = subtype;
    bndml_fix_cut_region_settings(&s, &pset);
  }
  if (milling && subtype != 11) {
    read_blocks(pset, subtype, 3);
    zjhost::GlobalBlock& globap = blk("globap");
    const int current = globap.get_int(520), steps = blk("millgp").get_int(1108);
    globap.set_int(644, 0);
    // Word 644 ends as -1, 0 or 1: for subtype 210, one step gives -1, two give 0 and three give
    // 1. Other subtypes never get -1.
    if ((current == 210 || current == 211) && steps <= 1) globap.set_int(644, -1);
    if (steps > 2) globap.set_int(644, 1);
    write_blocks(pset, subtype, 3);
  }
  if (subtype == 210 || subtype == 211) cam_fix_contour_feed_mode(subtype, pset);
}

}  // namespace

// Takes the post blocks as they stand and loads none of the old records, so the caller must have
// filled them for this set.
void cam_convert_post_commands(int subtype, tag_t pset) {
  const int machining = a9006(&subtype);
  if (machining != kMilling && machining != kLathe) return;  // the blocks hold no set's data
  convert_post_commands(subtype, pset, machining);
}

void cam_convert_pset_post_data(tag_t pset) {
  if (records_of(pset, kPostCommandLinkCode) > 0) return;  // converted already
  int one = 1, header[4] = {}, error = 0;
  et0731(&pset, &one, header, &error);
  // The header names the subtype when it can be read; otherwise the entity's own subtype is used.
  int subtype = error == 0 ? header[2] : RM_ask_entity_subtype(pset);
  const int count = 440;
  et0750(&pset, &one, &count);
  const int machining = a9006(&subtype);
  // A set of no known machining class keeps its old post records: the blocks would
  // still hold another set's machine data.
  if (machining != kMilling && machining != kLathe) return;
  et0751(&pset, &one);
  ump061(&pset);
  convert_post_commands(subtype, pset, machining);
  // Both old records go only after the new commands are linked; the early returns above leave them
  // untouched.
  for (int code : {kPostGeneralRecordCode, kPostMachineRecordCode}) rm221(&pset, &code);
}

void cam_convert_post_and_boundaries() {
  int type = kParameterSetType;
  // Each walk starts from NULL_TAG and ends when it comes back. It asks for parameter sets only,
  // so the post commands created on the way are not visited.
  for (tag_t pset = NULL_TAG; es0064(&type, &pset) != NULL_TAG;) cam_convert_pset_post_data(pset);
  type = kOperationType;
  for (tag_t op = NULL_TAG; es0064(&type, &op) != NULL_TAG;) cam_convert_oper_boundaries(op);
}
