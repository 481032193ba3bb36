// Parameter-set settings of V10-era operations: gouge-check operations to subtype 220 of
// their current class, pocket, surface-contour (with the old non-cutting moves) and
// cavity settings, and the groove settings of version-23 parts.
#include <algorithm>
#include <cmath>

#include "cam_records/cam_accessors.h"
#include "cam_records/k130.h"
#include "cam_records/ncm_k104.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kOperationType = 100;
constexpr int kParameterSetType = 107;

// The result is dereferenced at once, so the name must be that of an existing block.
zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }

// The subtype of a parameter set: the third int of its header, else its entity subtype.
int pset_subtype(tag_t pset) {
  int one = 1, ints[4] = {}, error = 0;
  et0731(&pset, &one, ints, &error);
  return error == 0 ? ints[2] : RM_ask_entity_subtype(pset);
}

using varnel::cam::read_blocks;
using varnel::cam::write_blocks;

// Cavity engage and retract types: 0 gives 2, 8 gives 0, others 1.
int cavity_type(int old_type) { return old_type == 0 ? 2 : old_type == 8 ? 0 : 1; }

// Works on the global blocks, not on the record: cam_convert_pset_settings must have loaded them
// for this set, and it stores them after this returns.
void convert_surface_contour(tag_t pset) {
  zjhost::GlobalBlock& millgp = blk("millgp");
  zjhost::GlobalBlock& globap = blk("globap");
  zjhost::GlobalBlock& contup = blk("contup");
  const double tol = EQ_ask_number_tolerance();
  // One value below the tolerance resets both, so (-1, 5) becomes (0, 0). A negative value within
  // the tolerance counts as zero and stays.
  if (contup.get_real(160) < -tol || contup.get_real(168) < -tol) {
    contup.set_real(160, 0.0);
    contup.set_real(168, 0.0);
  }
  if (millgp.get_int(1156) != 1) millgp.set_int(1156, 0);
  {
    varnel::cam::NcmReleaseGuard release;
    NCM_K104_read_old_parms(pset);
    NCM_K104_write_entity(pset);
    release.release();
  }
  const int m1004 = millgp.get_int(1004);
  // With both globap ints at 1, a value of 5 in m1004 is enough by itself, 3 rules the attribute
  // out, and other values need a 1 at millgp 1000. The attribute goes on the set's first
  // operation, if it has one.
  if (globap.get_int(504) == 1 && globap.get_int(532) == 1 &&
      (m1004 == 5 || (m1004 != 3 && millgp.get_int(1000) == 1))) {
    const tag_t op = varnel::cam::FirstOperations::of(pset);
    if (op != NULL_TAG) CAM_add_attr(op, 120);
  }
  // Raises the real at 88 to the one at 192 when it is smaller, and never lowers it.
  millgp.set_real(88, std::max(millgp.get_real(88), millgp.get_real(192)));
  const int c304 = contup.get_int(304);
  if (c304 >= 1 && c304 <= 3) globap.set_real(216, 0.0);
  if (contup.get_int(248) == 5 && globap.get_int(448) == 1) contup.set_int(248, 6);
  contup.set_int(348, 1);
}

}  // namespace

void cam_convert_gssm_opers() {
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), kOperationType);
  for (tag_t op = it.Begin(); op != NULL_TAG; op = it.Next()) cam_convert_gssm_oper(op);
}

// Converts operations of subtype 220, 222 and 460 and leaves others untouched. The parameter set
// is changed first, while `s` still holds the old subtype that the block calls need; the header
// and class follow. A converted 222 or 460 counts as 220 on a later run.
void cam_convert_gssm_oper(tag_t operation) {
  if (operation == NULL_TAG) return;
  int one = 1, header[kOperationHeaderInts] = {}, error = 0;
  et0132(&operation, &one, header, &error);
  if (error != 0) return;
  const int s = header[2];
  if (s != 220 && s != 222 && s != 460) return;
  tag_t pset = varnel::cam::pset_of(operation);
  if (pset != NULL_TAG) {
    int subtype = s, zero = 0, selector = s == 460 ? 3 : 2;
    pe1000(&pset, &zero, &subtype, &selector);
    zjhost::GlobalBlock& millgp = blk("millgp");
    if (s == 460) {
      // Subtype 460 is loaded with selector 3 but stored with 2 like the others, so its two globap
      // reals are copied into millgp before the write.
      zjhost::GlobalBlock& globap = blk("globap");
      millgp.set_real(200, globap.get_real(200));
      millgp.set_real(264, globap.get_real(208));
      // One degree in radians.
      millgp.set_real(584, 0.0017453292519943283);
    }
    millgp.set_int(1108, 1);
    write_blocks(pset, s, 2);
  }
  // An operation that is already 220 needs only the parameter change. The other two get the new
  // subtype in the header and then the new class, even when they have no parameter set.
  if (s == 220) return;
  header[2] = 220;
  et0162(&operation, &one, header);
  RM_change_entity_class(operation, Orv::MACHINING_krnx_gssm_mainClassId, -1, nullptr);
}

void cam_convert_pset_settings_v20() {
  // Built once ahead of the loop and alive until its end, so the FirstOperations::of call in
  // convert_surface_contour falls within its lifetime.
  varnel::cam::FirstOperations first_operations;
  const int type = kParameterSetType;
  tag_t pset = NULL_TAG;
  while (es0064(&type, &pset) != NULL_TAG) cam_convert_pset_settings(pset);
}

void cam_convert_pset_settings(tag_t pset) {
  const int subtype = pset_subtype(pset);
  int selector = 0;
  // The subtype fixes the selector, and the read and the write below must use the same pair. Other
  // subtypes return before the global blocks are touched.
  switch (subtype) {
    case 110: selector = 4; break;
    case 210:
    case 211: selector = 7; break;
    case 260: selector = 6; break;
    default: return;
  }
  read_blocks(pset, subtype, selector);
  if (subtype == 110) {
    zjhost::GlobalBlock& pockep = blk("pockep");
    if (pockep.get_int(296) == 3) pockep.set_int(328, 1);
  } else if (subtype == 260) {
    zjhost::GlobalBlock& cavitp = blk("cavitp");
    zjhost::GlobalBlock& millgp = blk("millgp");
    if (cavitp.get_int(396) == 0) cavitp.set_int(396, 1);
    if (cavitp.get_int(400) == 3) cavitp.set_int(408, 1);
    // The old types at 1012 and 1060 stay, and the translated ones go to 1184 and 1188: an 8 at
    // 1012 puts 0 at 1184, a 0 puts 2.
    millgp.set_int(1184, cavity_type(millgp.get_int(1012)));
    millgp.set_int(1188, cavity_type(millgp.get_int(1060)));
  } else {
    convert_surface_contour(pset);
  }
  write_blocks(pset, subtype, selector);
}

void cam_fix_groove_psets() {
  const int type = kParameterSetType;
  tag_t pset = NULL_TAG;
  while (es0064(&type, &pset) != NULL_TAG) {
    if (pset_subtype(pset) != 330) continue;
    read_blocks(pset, 330, 6);
    // Leaving here skips the write, so the set's record stays as it was; the next set loads the
    // blocks afresh.
    if (blk("groovp").get_int(372) != 2) continue;
    zjhost::GlobalBlock& lathep = blk("lathep");
    // Both ints go from 0 to 1 and from 3 to 2; other values stay.
    for (std::size_t offset : {632, 636}) {
      const int v = lathep.get_int(offset);
      if (v == 0) {
        lathep.set_int(offset, 1);
      } else if (v == 3) {
        lathep.set_int(offset, 2);
      }
    }
    write_blocks(pset, 330, 6);
  }
}
