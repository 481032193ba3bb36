// Old finite-element data brought up to the form the current FEM module reads: the
// system data, the oldest element types, load sets and loads, the node records of
// older revisions, the ANSYS elements and the FEM defaults. Every revision test reads
// the host's revins when it is made.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app_modules/fem.h"
#include "varnel/app_modules.h"
#include "zjhost/fem.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace vf = varnel::fem;

namespace varnel::fem {

// The block is created on the first call and never freed, so the reference stays valid for the
// life of the process. Don't keep a pointer into its tag vector, because a later assign can move
// the storage.
SystemScratch& system_scratch() {
  static auto* s = new SystemScratch;
  return *s;
}

// Besides zeroing the numbers, this brings the tag vector back to its minimum length, so a longer
// list taken from one part does not carry over to the next. It runs from the host's reset hook and
// again at the start of FEM_convert_legacy_data.
void clear_system_scratch() {
  SystemScratch& s = system_scratch();
  std::fill(std::begin(s.ints), std::end(s.ints), 0);
  std::fill(std::begin(s.reals), std::end(s.reals), 0.0);
  s.tags.assign(kMinScratchTags, NULL_TAG);
}

// The layer number itself is the bit number, the same numbering on_listed_layer tests, so mask and
// test must change together.
std::array<int, kLayerMaskWords> all_layers() {
  std::array<int, kLayerMaskWords> mask{};
  for (int layer = kFirstLayer; layer <= kLastLayer; ++layer) mbtst(mask.data(), &layer);
  return mask;
}

}  // namespace varnel::fem

namespace {

// The comma expression registers the hook while statics are initialised and yields true just to
// have a value to store. Nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool kScratchReset =
    (zjhost::register_reset_hook("varnel fem scratch", &vf::clear_system_scratch), true);

// The block is looked up anew on each call and dereferenced straight away, so it must already
// exist when a conversion starts.
zjhost::GlobalBlock& femcom() { return *zjhost::block("femcom"); }
zjhost::GlobalBlock& abfem() { return *zjhost::block("abfem"); }

// Elements of a code of an entity (over all its records).
int element_count(tag_t entity, int code) {
  // A record of length zero still counts as one element: lengths 3 and 0 give 4. This differs from
  // code_element_count in the helpers, which adds the bare lengths and would give 3.
  int records = 0;
  rm503(&entity, &code, &records);
  int n = 0;
  for (int r = 1; r <= records; ++r) n += std::max(1, RM_ask_record_length(entity, code, r));
  return n;
}

int record_count(tag_t entity, int code) {
  int n = 0;
  rm503(&entity, &code, &n);
  return n;
}

bool has_legacy_data() {
  int found = 0;
  unsigned data = 0;
  FEM_ask_legacy_data(&found, &data);
  return found != 0;
}

// Reads the whole word, changes one bit and writes it back, so the other bits of the setting keep
// their values.
void clear_bit(int offset, int bit) {
  int word = femcom().get_int(static_cast<std::size_t>(offset));
  mbtcl(&word, &bit);
  femcom().set_int(static_cast<std::size_t>(offset), word);
}
void set_bit(int offset, int bit) {
  int word = femcom().get_int(static_cast<std::size_t>(offset));
  mbtst(&word, &bit);
  femcom().set_int(static_cast<std::size_t>(offset), word);
}

// Step 1: the FEM system data of subtype 24 into the scratch block.
void convert_system_data() {
  // When several entities have the wanted subtype, the scratch tag list ends up as that of the
  // last one, since each validation replaces the list.
  RM_type_cursor_t cursor;
  for (tag_t e = RM_start_type_cycle_in_part(CONTEXT_ask_work_part(), vf::kTypeSystemData, &cursor); e != NULL_TAG;
       e = RM_next_entity_by_type(&cursor)) {
    if (RM_ask_entity_subtype(e) == vf::kSystemDataSubtype) FEM_validate_system_data_record(&e);
  }
}

// Step 3: old element-type names matched against the solver's element table.
void convert_element_type_names(tag_t master) {
  // Solver codes and element names are fixed-width, blank-padded fields without a terminator, so
  // the buffers are filled with blanks first and must not be handled as C strings.
  char solver[8];
  std::memset(solver, ' ', sizeof solver);
  int code = 0;
  FEM_ask_solver_code(solver, &code);
  int n = record_count(master, vf::kOldElementNameCode);
  int m = 0;
  FEM_element_table_size(solver, &m);
  const int name_code = vf::kOldElementNameCode;
  const int type_code = vf::kElementTypeCode;
  for (int i = 1; i <= n; ++i) {
    char old_name[12];
    std::memset(old_name, ' ', sizeof old_name);
    int item = 1, capacity = 12, length = 0;
    rm425(&master, &name_code, &i, &item, &capacity, old_name, &length);
    for (int j = 1; j <= m; ++j) {
      char name[12];
      std::memset(name, ' ', sizeof name);
      int shape = 0, node_template = 0, table_set = 0;
      int masks[5] = {0, 0, 0, 0, 0};
      FEM_element_descriptor(solver, &j, &table_set, name, &shape, &node_template, masks);
      int zero = 0, twelve = 12;
      // Zero means all twelve bytes agree. The blank padding on both sides takes part in the
      // comparison, which is why the buffers are reset for each name.
      if (cmbyt(name, &zero, old_name, &zero, &twelve) != 0) continue;
      int record = 0;
      // The new record is made only after a match, so an old name that the solver's table does not
      // hold adds none. rm206 hands back the record number the two writes below need.
      rm206(&master, &type_code, &record);
      int name_item = 1, name_length = 12;
      rm435(&master, &type_code, &record, &name_item, &name_length, name);
      // Written from item 7 on, this puts the shape on item 7, the node template on item 8 and the
      // five masks on items 9 to 13.
      const int ints[7] = {shape, node_template, masks[0], masks[1], masks[2], masks[3], masks[4]};
      int first = 7, seven = 7;
      rm432(&master, &type_code, &record, &first, &seven, ints);
      // The first match ends the search, so one old name cannot produce two records.
      break;
    }
  }
}

// Step 4: the FEM settings before the loads and the local coordinate system of
// identifier 1.
void create_default_csys() {
  femcom().set_int(vf::femcom::kWord1796, 11);
  femcom().set_int(vf::femcom::kWord1800, 1);
  femcom().set_int(vf::femcom::kCsysDisplay, 4);
  // Identifier 1 is what FEM_set_node_csys_reference searches for in step 8, so this system has to
  // be created before that step. The three settings below share the one tag.
  const int subtype = 1, id = 1;
  const double origin[3] = {0.0, 0.0, 0.0}, x_dir[3] = {1.0, 0.0, 0.0}, y_dir[3] = {0.0, 1.0, 0.0};
  tag_t csys = NULL_TAG;
  es8000(&subtype, origin, x_dir, y_dir, &id, &csys);
  femcom().set_tag(vf::femcom::kLocalCsysC, csys);
  femcom().set_tag(vf::femcom::kLocalCsysA, csys);
  femcom().set_tag(vf::femcom::kLocalCsysB, csys);
}

// Step 8: the FEM settings after the loads, node coordinate systems and the
// type-35 pass.
void set_settings_after_loads() {
  zjhost::GlobalBlock& f = femcom();
  namespace fc = vf::femcom;
  // Words 1584 and 1588 are the sources of several settings here, so they must have their final
  // values before this runs.
  f.set_int(fc::kWord1756, f.get_int(fc::kWord1584));
  f.set_int(fc::kWord1760, f.get_int(fc::kWord1588));
  // Just these six bits are cleared and the rest of the word is kept. FEM_convert_legacy_data
  // later turns bits 1 and 2 on again for revisions up to 18, which include those that come
  // through here.
  for (int bit : {0, 1, 2, 3, 14, 15}) clear_bit(fc::kBitSet1764, bit);
  f.set_int(fc::kWord1768, 0);
  f.set_int(fc::kWord1748, f.get_int(fc::kWord1588));
  f.set_int(fc::kWord1752, f.get_int(fc::kWord1588));
  f.set_int(fc::kWord1816, f.get_int(fc::kWord1584));
  f.set_int(fc::kWord1820, f.get_int(fc::kWord1588));
  f.set_int(fc::kWord1824, 1);
  f.set_real(fc::kReal552, 0.025);
  f.set_real(fc::kReal560, 1.0);
  f.set_real(fc::kReal568, 1.0);
  // One hundredth of the length unit held in the acom block: a stored unit of 25.4 gives 0.254.
  f.set_real(fc::kReal576, zjhost::block("acom")->get_real(vf::kAcomLengthUnit) * 0.01);
  auto mask = vf::all_layers();
  // A null tag starts the cycle and a null tag ends it. This cursor also returns condemned nodes,
  // but passes over blanked ones.
  for (tag_t node = NULL_TAG;;) {
    FEM_next_layer_entity(&node, vf::kTypeNode, mask.data());
    if (node == NULL_TAG) break;
    FEM_set_node_csys_reference(node);
  }
  // The callback is a plain function pointer, so the lambda cannot capture anything and has to
  // declare its own zero.
  FEM_for_each_entity_of_type(vf::kType35, [](tag_t e) {
    const int zero = 0;
    es0039(&e, &zero);
  });
}

// Step 9: old node records (code 920642) become node records of code 1526978.
void move_old_node_records() {
  auto mask = vf::all_layers();
  const int old_code = vf::kOldNodeCode, new_code = vf::kNodeCode;
  for (tag_t node = NULL_TAG;;) {
    FEM_next_layer_entity(&node, vf::kTypeNode, mask.data());
    if (node == NULL_TAG) break;
    // Record 1 is read and then removed, so the next old record takes its place. The loop depends
    // on that removal to end, and the values must be copied out before it.
    while (record_count(node, old_code) > 0) {
      int one = 1, two = 2, three = 3, item = 1;
      int ints[2] = {0, 0};
      double xyz[3] = {0.0, 0.0, 0.0};
      rm422(&node, &old_code, &one, &item, &one, &ints[0]);
      rm422(&node, &old_code, &one, &two, &one, &ints[1]);
      rm423(&node, &old_code, &one, &three, &three, xyz);
      rm310(&node, &old_code, &one);
      int record = 0;
      rm206(&node, &new_code, &record);
      // In the new record the first old integer goes to item 1 with a zero on item 2, zeros go to
      // items 3 and 4, the second old integer to item 11, and the coordinates from old items 3 to
      // 5 to items 12 to 14.
      const int head[2] = {ints[0], 0};
      const double zeros[2] = {0.0, 0.0};
      int eleven = 11, twelve = 12;
      rm432(&node, &new_code, &record, &item, &two, head);
      rm433(&node, &new_code, &record, &three, &two, zeros);
      rm432(&node, &new_code, &record, &eleven, &one, &ints[1]);
      rm433(&node, &new_code, &record, &twelve, &three, xyz);
    }
  }
}

// Step 10: a node's old link entries (code 67193985) become one link record.
void move_old_node_links() {
  const int type = vf::kTypeNode, old_code = vf::kOldNodeLinkCode;
  const int code = vf::kNodeLinkCode, partner = vf::kNodeLinkPartner;
  for (tag_t node = NULL_TAG; es0079(&type, &node) != NULL_TAG;) {
    int n = element_count(node, old_code);
    if (n <= 0) continue;
    // The tags are copied out before anything is deleted. Entries spread over several old records
    // are merged: three records of one tag each become one link record of three.
    std::vector<tag_t> tags(static_cast<std::size_t>(n), NULL_TAG);
    int first = 1;
    rm404(&node, &old_code, &first, &n, tags.data());
    int record = 0;
    rm241(&node, &code, &partner, &n, tags.data(), &record);
    // The old records are deleted last, all in one call, once the new link record has been made
    // from the copied tags.
    int records = record_count(node, old_code);
    rm222(&node, &old_code, &first, &records);
  }
}

// Whether the entity passes the layer filter of the cursors.
bool on_listed_layer(tag_t entity, const int* mask) {
  // An entity that cannot be displayed passes whatever the mask says, before its layer or blank
  // state is asked.
  if (!RM_is_entity_displayable(entity)) return true;
  int word1 = 1, word8 = 8, layer = 0, blanked = 0;
  rmrdsp(&entity, &word1, &layer);
  // The range test has to come before the bit test, so that a layer number outside the range never
  // indexes the mask.
  if (layer < vf::kFirstLayer || layer > vf::kLastLayer) return false;
  if (mbtts(mask, &layer) != 1) return false;
  rmrdsp(&entity, &word8, &blanked);
  return blanked == 0;
}

// Passing a null tag starts the cycle, and passing the last result continues it. The entity is
// advanced until one passes the filter or the cycle runs out, which leaves a null tag. The state
// from rm610 or rm611 belongs to the current entity, so it is refreshed with every advance.
void next_on_layers(tag_t* entity, int type, const int* mask, bool skip_condemned) {
  if (entity == nullptr) return;
  int state = 0;
  if (*entity == NULL_TAG) {
    rm610(&type, entity, &state);
  } else {
    rm611(entity, &state);
  }
  while (*entity != NULL_TAG) {
    if ((!skip_condemned || state != RM_STATE_CONDEMNED) && on_listed_layer(*entity, mask)) return;
    rm611(entity, &state);
  }
}

}  // namespace

// The host's answer is returned in data, and found reduces it to 0 or 1. Both pointers are written
// without a test, so neither may be null.
void FEM_ask_legacy_data(int* found, unsigned* data) {
  *found = 0;
  unsigned answer = es3480(data);
  *data = answer;
  if (answer != 0) *found = 1;
}

// The tag held in femcom is used only while it still names an entity of the master type. Otherwise
// the first such entity in the part is returned, or null when there is none. The fallback is not
// written back to femcom, so code that reads the held tag directly can still see null.
tag_t FEM_master_entity() {
  tag_t held = femcom().get_tag(vf::femcom::kMasterTag);
  if (held != NULL_TAG && RM_is_rm_entity(held) && RM_ask_entity_type(held) == vf::kTypeMaster) return held;
  int type = vf::kTypeMaster;
  tag_t t = NULL_TAG;
  return es0064(&type, &t);
}

void FEM_validate_system_data_record(const tag_t* entity) {
  vf::SystemScratch& s = vf::system_scratch();
  const int ints_code = vf::kSystemIntsCode, reals_code = vf::kSystemRealsCode, tags_code = vf::kSystemTagsCode;
  int first = 1;
  // Only what the entity holds is read; the rest of the scratch block stays zero.
  int n_ints = std::min(200, element_count(*entity, ints_code));
  // At most 200 integers and 40 reals are taken, so longer data is cut to the fixed arrays: 250
  // stored integers give 200.
  if (n_ints > 0) rm402(entity, &ints_code, &first, &n_ints, s.ints);
  int n_reals = std::min(40, element_count(*entity, reals_code));
  if (n_reals > 0) rm403(entity, &reals_code, &first, &n_reals, s.reals);
  int n_tags = element_count(*entity, tags_code);
  // The tag list has no upper limit, so the vector is sized before its data pointer is passed on.
  // It never becomes shorter than the minimum, even when the entity holds no tags.
  s.tags.assign(std::max(vf::kMinScratchTags, static_cast<std::size_t>(n_tags)), NULL_TAG);
  GFEM_validate_entity_array(n_tags, s.tags.data());
  if (n_tags > 0) rm404(entity, &tags_code, &first, &n_tags, s.tags.data());
}

// es0064 moves e on from the tag it holds and also returns it, so the callback runs in the middle
// of the cycle.
void FEM_for_each_entity_of_type(int type, void (*callback)(tag_t entity)) {
  for (tag_t e = NULL_TAG; es0064(&type, &e) != NULL_TAG;) callback(e);
}

// Leaves out condemned entities, unlike FEM_next_layer_entity; the layer and blank tests are the
// same for both.
void FEM_next_listed_entity(tag_t* entity, int type, const int* layer_mask) {
  next_on_layers(entity, type, layer_mask, true);
}

void FEM_next_layer_entity(tag_t* entity, int type, const int* layer_mask) {
  next_on_layers(entity, type, layer_mask, false);
}

// A node that already has a reference is left alone, so repeated calls add nothing. The first
// local system with identifier 1 is linked; when there is none, the node stays unchanged. Systems
// without an identifier are passed over before the read.
void FEM_set_node_csys_reference(tag_t node) {
  const int code = vf::kNodeCsysCode, partner = vf::kNodeCsysPartner, id_code = vf::kCsysIdCode;
  if (record_count(node, code) > 0) return;
  const int type = vf::kTypeLocalCsys;
  for (tag_t csys = NULL_TAG; es0064(&type, &csys) != NULL_TAG;) {
    if (element_count(csys, id_code) < 1) continue;
    int first = 1, one = 1, id = 0;
    rm402(&csys, &id_code, &first, &one, &id);
    if (id != 1) continue;
    int record = 0;
    rm208(&node, &code, &partner, &csys, &record);
    return;
  }
}

void FEM_convert_load_sets(tag_t master) {
  const int old_code = vf::kOldLoadSetCode, code = vf::kLoadSetCode;
  int one = 1, two = 2, three = 3, seven = 7, four = 4, n56 = 56;
  // Values come from the first old record with the same set number. If records 1 and 2 both carry
  // set 5, two new records are made, both with the values of record 1. The old records stay in
  // place, so the indices remain stable.
  for (int k = 1; k <= record_count(master, old_code); ++k) {
    int set = 0;
    rm422(&master, &old_code, &k, &one, &one, &set);
    int integer = 0;
    std::array<double, 56> reals{};
    // The seven ones are starting values that the stored reals replace. The remaining 49 reals
    // stay zero.
    std::fill(reals.begin(), reals.begin() + 7, 1.0);
    for (int r = 1; r <= record_count(master, old_code); ++r) {
      int number = 0;
      rm422(&master, &old_code, &r, &one, &one, &number);
      if (number != set) continue;
      rm422(&master, &old_code, &r, &two, &one, &integer);
      rm423(&master, &old_code, &r, &three, &seven, reals.data());
      break;
    }
    int record = 0;
    rm206(&master, &code, &record);
    // The set number, a zero and the old integer fill items 1 to 3, and the 56 reals follow on
    // items 4 to 59.
    const int head[3] = {set, 0, integer};
    rm432(&master, &code, &record, &one, &three, head);
    rm433(&master, &code, &record, &four, &n56, reals.data());
  }
}

void FEM_convert_old_element_records() {
  if (revins > 27) return;
  femcom().set_real(vf::femcom::kTolerance592, 0.00001);
  FEM_for_each_entity_of_type(vf::kTypePropertySet, [](tag_t e) { elm_rm(&e); });
}

// No revision test guards these settings, so they are overwritten for current data as well. The
// conversion calls this last.
void FEM_set_final_defaults() {
  abfem().set_int(vf::abfem::kWord36, 0);
  abfem().set_int(vf::abfem::kWord40, 0);
  femcom().set_real(vf::femcom::kReal952, 0.5);
  femcom().set_int(vf::femcom::kWord2408, 7);
  femcom().set_int(vf::femcom::kWord2412, 5);
}

void FEM_convert_legacy_data() {
  // No part reads the system data of another.
  vf::clear_system_scratch();

  convert_system_data();  // 1

  // The revision is tested first, so newer data does not cause the host query.
  if (revins <= 3 && has_legacy_data()) {  // 2
    tag_t master = FEM_master_entity();
    const int type_code = vf::kElementTypeCode;
    // Steps 3 to 8 are for data that is abridged or has no element types yet; a master that
    // already has element-type records is otherwise left alone. Without a master, steps 4, 7 and 8
    // still run.
    if (abfem().get_int(vf::abfem::kAbridged) == 1 || master == NULL_TAG || record_count(master, type_code) == 0) {
      if (master != NULL_TAG) convert_element_type_names(master);  // 3
      create_default_csys();                                       // 4
      if (master != NULL_TAG) FEM_convert_load_sets(master);       // 5
      if (master != NULL_TAG) FEM_convert_load_types();            // 6
      FEM_convert_old_loads();                                     // 7
      set_settings_after_loads();                                  // 8
    }
  }

  // The two node steps exclude each other: revision 12 has its node records moved, revision 14 its
  // links, and revision 16 neither.
  if (revins < 13) move_old_node_records();                  // 9
  if (revins >= 13 && revins <= 15) move_old_node_links();   // 10

  if (revins < 16) {  // 11
    femcom().set_real(vf::femcom::kReal960, 1.0);
    // This reads the held master tag itself, without the search in FEM_master_entity, so a null
    // setting skips the ANSYS step even if a master entity exists.
    if (has_legacy_data() && revins < 16 && femcom().get_tag(vf::femcom::kMasterTag) != NULL_TAG) {
      char solver[8];
      std::memset(solver, ' ', sizeof solver);
      int code = 0;
      FEM_ask_solver_code(solver, &code);
      if (code == kFemSolverAnsys) FEM_convert_ansys_elements();
    }
  }

  if (revins <= 16) femcom().set_int(vf::femcom::kWord2456, 3);  // 12
  if (revins <= 18) {
    // These bits are among those step 8 clears, so this has to come after it.
    set_bit(vf::femcom::kBitSet1764, 1);
    set_bit(vf::femcom::kBitSet1764, 2);
    femcom().set_int(vf::femcom::kWord1916, 0);
    femcom().set_real(vf::femcom::kReal584, 0.0);
  }
  // It tests the revision itself and does nothing above 27, so no condition is needed here.
  FEM_convert_old_element_records();

  FEM_set_final_defaults();  // 13
}
