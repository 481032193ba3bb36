// Old ANSYS element numbering onto the ANSYS element table: element types,
// property records and their values, elements, property sets and their element
// forms, the per-type counts, and the renumbering of the element types.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app_modules/fem_legacy.h"
#include "zjhost/fem.h"
#include "zjhost/files.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

namespace vf = varnel::fem;

// Moves the element data of the FEM master from old type numbers to the ANSYS table. Old names are
// matched to table positions by a 4-character number, and those matches drive everything else:
// elements and property sets without a match are deleted, the others are extended, reclassed or
// renumbered. Types 1 to 10 are fixed slots, two of which are rewritten, and later types close up
// behind them. Order matters throughout, since lookups by old name must come before the records
// are renamed, and compaction works from a snapshot taken before slots are overwritten.
constexpr int kTypeElement = 30;
constexpr int kTypePropertySet = 33;
constexpr int kCodeProperty = 1208683783;
constexpr int kCodeValue = 855334;
constexpr int kCodePropertyType = 199808;
constexpr int kCodeElementIntegers = 68928;
constexpr int kCodeElementReals = 201592160;
constexpr int kCodeTypeCounts = 69440;
constexpr int kCodePropertySetLoads = 536945153;
constexpr int kCodePropertySetNumbers = 74336;
// Item 9 of the solver-name record holds the number of used types; the types themselves follow
// from item 10.
constexpr int kUsageCountItem = 9;
constexpr int kUsageMax = 10;
// femcom words the conversion sets to 7.
constexpr int kFemcomSevens[] = {1584, 1588, 1748, 1752, 1756, 1760, 1816, 1820, 1520,
                                 1528, 1532, 1536, 1540, 1544, 1548, 1560, 1656};

using Number = std::string;  // a 4-character element number
// It does equal itself, so two of these must not be compared. position_of starts at index 1 for
// that reason, as index 0 of the numbers keeps this value.
const Number kNoNumber = std::string(4, '\x01');  // matches nothing

// The result is the return value of rm503; n is there only because the call needs somewhere to
// write.
int count_of(tag_t e, int code) {
  int n = 0;
  return rm503(&e, &code, &n);
}
// The range test comes first, so a record that does not exist has length 0 and the host is not
// asked about it. The getters below rely on this.
int length_of(tag_t e, int code, int record) {
  return record >= 1 && record <= count_of(e, code) ? RM_ask_record_length(e, code, record) : 0;
}
// An absent record or item reads as 0, which callers cannot tell from a stored 0.
int get_int(tag_t e, int code, int record, int item) {
  if (length_of(e, code, record) < item) return 0;
  int v = 0;
  const int one = 1;
  rm422(&e, &code, &record, &item, &one, &v);
  return v;
}
// Unlike the getters this does not check that the record exists, so callers must. An empty list
// writes nothing.
void set_ints(tag_t e, int code, int record, int item, const std::vector<int>& v) {
  if (v.empty()) return;
  const int n = static_cast<int>(v.size());
  rm432(&e, &code, &record, &item, &n, v.data());
}
// Reading item by item pads a short record with zeros: seven items from item 7 of a record of
// length 9 give three stored values and four zeros.
std::vector<int> get_ints(tag_t e, int code, int record, int item, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(get_int(e, code, record, item + i));
  return v;
}
// The result has exactly n characters: whatever the record does not supply is blank, which keeps
// the later fixed-width comparisons valid.
std::string get_chars(tag_t e, int code, int record, int item, int n) {
  std::string s(static_cast<std::size_t>(n), ' ');
  if (length_of(e, code, record) < item) return s;
  int length = 0;
  rm425(&e, &code, &record, &item, &n, s.data(), &length);
  for (int i = std::max(length, 0); i < n; ++i) s[static_cast<std::size_t>(i)] = ' ';
  return s;
}
// The text is taken by value because it is cut or blank-padded to exactly n characters before the
// write.
void set_chars(tag_t e, int code, int record, int item, std::string text, int n) {
  text.resize(static_cast<std::size_t>(n), ' ');
  rm435(&e, &code, &record, &item, &n, text.data());
}

// Padding to 12 first lets record_number take characters 5 to 8 even of an empty name.
std::string upper12(std::string name) {
  name.resize(12, ' ');
  const int twelve = 12;
  xlsc(name.data(), &twelve);
  return name;
}
// The number of a table name: four characters from its first digit.
Number table_number(const std::string& name) {
  // "Beam4-2" gives "4-2 " and "Plane82-4" gives "82-4", so variants of one element stay distinct.
  // A name without a digit gives four blanks.
  std::string u = upper12(name);
  std::size_t d = u.find_first_of("0123456789");
  return d == std::string::npos ? std::string(4, ' ') : u.substr(d, 4);
}
// The number of an old record's name: its characters 5 to 8.
Number record_number(const std::string& name) { return upper12(name).substr(4, 4); }
// Both strings have four characters, so one can be found in the other only when they are equal:
// this is an equality test, not a substring search.
bool matches(const Number& a, const Number& b) { return F2C_i_indx(a.data(), b.data(), 4, 4) != 0; }

// The state shared by the steps. The record counts are asked from the host on each use instead of
// being stored, because the steps add and delete records.
struct Conversion {
  tag_t master = NULL_TAG;
  const std::vector<vf::AnsysEntry>& table = vf::ansys_table();
  std::vector<Number> numbers;  // N(1..68), index 0 unused
  // Table positions of the entries numbered 63, 90, 92 and 98, which the special slots need; 0
  // means not found yet.
  int j63 = 0, j90 = 0, j92 = 0, j98 = 0;
  bool stif = false;

  // Returns the 1-based table position, or 0 when the number is unknown. Callers must test for 0
  // before they use entry, which does no check of its own.
  int position_of(const Number& n) const {
    for (int j = 1; j <= vf::kAnsysElementCount; ++j)
      if (matches(numbers[static_cast<std::size_t>(j)], n)) return j;
    return 0;
  }
  const vf::AnsysEntry& entry(int j) const { return table[static_cast<std::size_t>(j - 1)]; }
  int element_types() const { return count_of(master, vf::kCodeElementType); }
  int properties() const { return count_of(master, kCodeProperty); }
  int property_types() const { return count_of(master, kCodePropertyType); }
  bool has_type(int r) const { return r >= 1 && r <= element_types(); }
  bool has_property(int r) const { return r >= 1 && r <= properties(); }
  bool has_property_type(int r) const { return r >= 1 && r <= property_types(); }
  // Valid only while the record still has its old name. Once "Plane42" is written, characters 5 to
  // 8 read "E42 " in capitals and match no table number. A record out of range gives kNoNumber,
  // hence position 0.
  Number type_number(int r) const {
    return has_type(r) ? record_number(get_chars(master, vf::kCodeElementType, r, 1, 12)) : kNoNumber;
  }
  // Same rule as type_number, but the name of a property record starts at item 2 instead of item
  // 1.
  Number property_number(int r) const {
    return has_property(r) ? record_number(get_chars(master, kCodeProperty, r, 2, 12)) : kNoNumber;
  }

  // Element-type record r: name and seven integers (items 7 to 13).
  void set_type(int r, const std::string& name, const std::vector<int>* integers) {
    if (!has_type(r)) return;
    set_chars(master, vf::kCodeElementType, r, 1, name, 12);
    if (integers != nullptr) set_ints(master, vf::kCodeElementType, r, 7, *integers);
  }
  std::vector<int> type_integers(int r) const { return get_ints(master, vf::kCodeElementType, r, 7, 7); }
  // The integers of a table entry as an element-type record holds them: shape code,
  // node-template index, edge and face masks and the three property masks.
  std::vector<int> entry_integers(int j) const {
    // The zeros matter: the descriptor call leaves outputs outside its table as the caller preset
    // them. The name is fetched only because the call demands a buffer.
    char name[12];
    int shape = 0, node_template = 0, masks[5] = {0, 0, 0, 0, 0};
    const int table_set = 0;
    FEM_element_descriptor("ANSYS   ", &j, &table_set, name, &shape, &node_template, masks);
    return {shape, node_template, masks[0], masks[1], masks[2], masks[3], masks[4]};
  }

  // Property record k takes the name and value layout of table entry v.
  void lay_out_values(int k, int v) {
    // Items 8, 9 and 10 of a property record are its integer count, its real count and the number
    // of its first value record. The values form one unbroken run in the master's value records,
    // integers before reals.
    const vf::AnsysEntry& e = entry(v);
    // Added in 64 bits, so that two large counts from a damaged record cannot overflow before the
    // range test below.
    long long stored = static_cast<long long>(get_int(master, kCodeProperty, k, 8)) + get_int(master, kCodeProperty, k, 9);
    int first = get_int(master, kCodeProperty, k, 10);
    int values = count_of(master, kCodeValue);
    // A run the value records do not hold is not kept.
    int old_total = stored < 0 || first < 1 || first - 1 + stored > values ? 0 : static_cast<int>(stored);
    int new_total = e.integers + static_cast<int>(e.reals.size());
    int keep = std::min(old_total, new_total);
    auto name_of = [&](int q) { return q < e.integers ? std::string("") : e.reals[static_cast<std::size_t>(q - e.integers)]; };
    // The kept records get only a new name and kind; their stored integer and real stay.
    for (int q = 0; q < keep; ++q) {
      set_chars(master, kCodeValue, first + q, 1, name_of(q), 8);
      set_ints(master, kCodeValue, first + q, 2, {q < e.integers ? 1 : 2});
    }
    if (new_total > keep) {
      // The run grows at the end of the value records; a run that does not end there moves.
      int new_first = keep > 0 && first + keep - 1 == values ? first : values + 1;
      // Say the run is records 5 to 7 and five values are needed. If 7 is the last value record, 5
      // to 7 stay and 8 and 9 are added. If there are 9 records, the run moves to 10 to 14: the
      // first three copy the old values and the last two start at zero.
      for (int q = 0; q < new_total; ++q) {
        if (new_first == first && q < keep) continue;
        int record = 0;
        const int code = kCodeValue;
        rm206(&master, &code, &record);
        set_chars(master, kCodeValue, record, 1, name_of(q), 8);
        int kind = q < e.integers ? 1 : 2;
        int integer = q < keep ? get_int(master, kCodeValue, first + q, 3) : 0;
        double real = 0.0;
        // A value record without item 4 has no real to copy, so the new one gets 0.0.
        if (q < keep && length_of(master, kCodeValue, first + q) >= 4) {
          const int item = 4, one = 1, from = first + q;
          rm423(&master, &code, &from, &item, &one, &real);
        }
        set_ints(master, kCodeValue, record, 2, {kind, integer});
        const int item = 4, one = 1;
        rm433(&master, &code, &record, &item, &one, &real);
      }
      first = new_first;
    }
    // The counts take the entry's; the first value record changes only where the run
    // moved (an entry without constants leaves it as it was).
    set_ints(master, kCodeProperty, k, 8, {e.integers, static_cast<int>(e.reals.size()), first});
  }

  void set_property(int r, const std::string& name) {
    if (has_property(r)) set_chars(master, kCodeProperty, r, 2, name, 12);
  }

  // The integer list of property-type record r, replaced in place.
  std::vector<int> property_type_list(int r) const {
    return has_property_type(r) ? get_ints(master, kCodePropertyType, r, 1, length_of(master, kCodePropertyType, r))
                                : std::vector<int>{};
  }
  // The new list may differ in length, so the record is replaced, not overwritten. For r = 3 a
  // record is inserted after 2, filled as 3, and the old one, now 4, is deleted. Deleting first
  // would shift the numbers the other two calls use.
  void set_property_type_list(int r, const std::vector<int>& list) {
    if (!has_property_type(r)) return;
    const int code = kCodePropertyType, before = r - 1, old = r + 1;
    rm216(&master, &code, &before);
    set_ints(master, code, r, 1, list);
    rm310(&master, &code, &old);
  }
};

void log_all(int type) {
  tag_t t = NULL_TAG;
  while (es0064(&type, &t) != NULL_TAG) UPDATE_log_entity_to_delete(t);
}
bool any_of_type(int type) {
  tag_t t = NULL_TAG;
  return es0064(&type, &t) != NULL_TAG;
}

// Tags are read in one call from record 1; with no elements the host is not called and the list is
// empty.
std::vector<tag_t> all_tags(tag_t e, int code) {
  int n = vf::code_element_count(e, code);
  std::vector<tag_t> tags(static_cast<std::size_t>(n), NULL_TAG);
  const int record = 1;
  if (n > 0) rm407(&e, &code, &record, &n, tags.data());
  return tags;
}

// Extends a simple code of the element to `count` values with the default.
void extend_ints(tag_t e, int code, int count) {
  int missing = count - vf::code_element_count(e, code);
  if (missing <= 0) return;
  std::vector<int> zeros(static_cast<std::size_t>(missing), 0);
  rm202(&e, &code, &missing, zeros.data());
}
void extend_reals(tag_t e, int code, int count) {
  int missing = count - vf::code_element_count(e, code);
  if (missing <= 0) return;
  std::vector<double> zeros(static_cast<std::size_t>(missing), 0.0);
  rm203(&e, &code, &missing, zeros.data());
}

// Deletes a property set that has no table counterpart and what hangs on it.
void delete_property_set(tag_t set) {
  tag_t linked = NULL_TAG;
  if (vf::code_element_count(set, vf::kCodeElementLink) > 0) {
    const int code = vf::kCodeElementLink, record = 1, one = 1;
    // The linked tag has to be read before rm221 removes the code that holds it.
    rm407(&set, &code, &record, &one, &linked);
    rm221(&set, &code);
    if (linked != NULL_TAG) UPDATE_log_entity_to_delete(linked);
  }
  for (int code : {kCodePropertySetLoads, kCodePropertySetNumbers}) {
    // Runs from the last record down, because deleting a record renumbers those after it.
    for (int r = count_of(set, code); r >= 1; --r) {
      tag_t entry = NULL_TAG;
      if (length_of(set, code, r) >= 1) {
        const int one = 1;
        rm407(&set, &code, &r, &one, &entry);
      }
      rm310(&set, &code, &r);
      ff460b(&entry);
    }
  }
  // The node tags are copied now because the code is removed below; the set itself is handled
  // last.
  std::vector<tag_t> passed = all_tags(set, vf::kCodeElementNodes);
  passed.push_back(set);
  for (tag_t t : passed) {
    tag_t* doomed = nullptr;
    int n = 0;
    es3276(&t, &n, &doomed);
    // The host's array is copied so that it can be freed before the logging starts. The null and
    // negative-count tests make an empty answer an empty list.
    std::vector<tag_t> logged(doomed, doomed == nullptr ? doomed : doomed + std::max(n, 0));
    SM_free(doomed);
    for (tag_t d : logged) UPDATE_log_entity_to_delete(d);
  }
  const int nodes = vf::kCodeElementNodes;
  rm221(&set, &nodes);
  UPDATE_log_entity_to_delete(set);
}

}  // namespace

// Without a FEM master nothing is touched. The numbered steps share cv and must keep their order:
// 4, 5 and 7 look up old names that 6 and 9 replace.
void FEM_convert_ansys_elements() {
  Conversion cv;
  cv.master = FEM_master_entity();
  if (cv.master == NULL_TAG) return;
  zjhost::GlobalBlock* abfem = zjhost::block("abfem");
  // In an abridged part the type and property counts below are taken as 0, so property records are
  // not laid out again and types are not compacted. Elements and property sets are still
  // processed.
  bool abridged = abfem != nullptr && abfem->get_int(vf::kAbfemAbridged) == 1;

  // 1. Naming.
  for (int r = 1; r <= 10 && cv.has_type(r); ++r) {
    // One "Stif41", "Stif42" or "Stif43" among the first ten types selects the older naming, which
    // decides later whether slots 7 and 8 or slots 9 and 10 are rewritten.
    std::string name = get_chars(cv.master, vf::kCodeElementType, r, 1, 12);
    const int six = 6, zero = 0;
    for (const char* stif : {"Stif41", "Stif42", "Stif43"})
      if (cmbyt(name.data(), &zero, stif, &zero, &six) == 0) cv.stif = true;
  }
  bool fresh = !cv.stif;

  // 2. Table numbers and the old numbers of the element types.
  cv.numbers.assign(vf::kAnsysElementCount + 1, kNoNumber);
  for (int j = 1; j <= vf::kAnsysElementCount; ++j) {
    cv.numbers[static_cast<std::size_t>(j)] = table_number(cv.entry(j).name);
    const Number& n = cv.numbers[static_cast<std::size_t>(j)];
    if (cv.j63 == 0 && n == "63  ") cv.j63 = j;
    if (cv.j90 == 0 && n == "90  ") cv.j90 = j;
    if (cv.j92 == 0 && n == "92  ") cv.j92 = j;
    if (cv.j98 == 0 && n == "98  ") cv.j98 = j;
  }
  const int c = abridged ? 0 : cv.element_types();
  std::vector<Number> old_numbers(static_cast<std::size_t>(c) + 1, kNoNumber);
  // Saved now because compaction in step 12 still needs the old numbers after step 9 has renamed
  // the records.
  for (int i = 1; i <= c; ++i) old_numbers[static_cast<std::size_t>(i)] = cv.type_number(i);
  auto special = [&](int h) { return (cv.stif && h == cv.j92) || (fresh && h == cv.j90); };

  // 3. Shift counts (0 up to type 11).
  std::vector<int> shift(static_cast<std::size_t>(std::max(c, 10)) + 2, 0);
  // shift[t] counts the unmatched or special types from 11 up to t - 1. If only type 12 of 11 to
  // 14 is unmatched, shift is 0 for 11 and 12 and 1 for 13 and 14, so type 14 becomes 13.
  for (int i = 11; i <= c; ++i) {
    int h = cv.position_of(old_numbers[static_cast<std::size_t>(i)]);
    shift[static_cast<std::size_t>(i) + 1] = shift[static_cast<std::size_t>(i)] + (h == 0 || special(h) ? 1 : 0);
  }
  auto shift_of = [&](int t) { return t >= 1 && static_cast<std::size_t>(t) < shift.size() ? shift[static_cast<std::size_t>(t)] : 0; };

  // 4. Element usage list (at most ten entries).
  const int solver_code = vf::kCodeSolverName;
  if (length_of(cv.master, solver_code, 1) >= kUsageCountItem) {
    int n = std::clamp(get_int(cv.master, solver_code, 1, kUsageCountItem), 0, kUsageMax);
    // The stored count is also limited to what the record really holds: length 14 leaves five
    // entries after item 9, so a count of 8 becomes 5.
    n = std::min(n, std::max(0, length_of(cv.master, solver_code, 1) - kUsageCountItem));
    std::vector<int> usage = get_ints(cv.master, solver_code, 1, kUsageCountItem + 1, n);
    for (int q = 1; q <= n; ++q) {
      // Rewritten in place through the reference. The special type goes to its fixed slot, a
      // matched type moves down by its shift, and an unmatched one is replaced by its own place in
      // the list.
      int& t = usage[static_cast<std::size_t>(q) - 1];
      Number number = t >= 1 && t <= c ? cv.type_number(t) : kNoNumber;
      int h = cv.position_of(number);
      if (h != 0 && cv.stif && h == cv.j92)
        t = 8;
      else if (h != 0 && fresh && h == cv.j90)
        t = 9;
      else if (h != 0)
        t = t - shift_of(t);
      else
        t = q;
    }
    set_ints(cv.master, solver_code, 1, kUsageCountItem + 1, usage);
  }

  // 5. Elements.
  std::map<int, int> mapped;
  {
    const int type = kTypeElement;
    tag_t element = NULL_TAG;
    while (es0079(&type, &element) != NULL_TAG) {
      int t = RM_ask_entity_subtype(element);
      auto it = mapped.find(t);
      // The element's subtype is its property record number. The old name in that record gives the
      // table position, so this step must run before step 6 renames it. Only matches are cached.
      int u = it != mapped.end() ? it->second : cv.position_of(cv.property_number(t));
      if (u == 0) {
        UPDATE_log_entity_to_delete(element);
        continue;
      }
      mapped[t] = u;
      extend_ints(element, kCodeElementIntegers, cv.entry(u).integers);
      extend_reals(element, kCodeElementReals, static_cast<int>(cv.entry(u).reals.size()));
    }
  }

  // 6. Property records.
  const int property_count = abridged ? 0 : cv.property_types();
  for (int k = 1; k <= property_count && cv.has_property(k); ++k) {
    // The number is looked up before set_property replaces the name it comes from.
    int v = cv.position_of(cv.property_number(k));
    if (v == 0) continue;
    cv.set_property(k, cv.entry(v).name);
    cv.lay_out_values(k, v);
  }

  // 7. Property sets and their element forms.
  int deletions = 0;
  {
    const int type = kTypePropertySet;
    tag_t set = NULL_TAG;
    while (es0079(&type, &set) != NULL_TAG) {
      int k = RM_ask_entity_subtype(set);
      // Looks up the old type name, so this must come before step 9.
      int b = cv.position_of(cv.type_number(k));
      if (b == 0) {
        delete_property_set(set);
        ++deletions;
        continue;
      }
      tag_t linked = NULL_TAG;
      if (vf::code_element_count(set, vf::kCodeElementLink) > 0) {
        const int code = vf::kCodeElementLink, record = 1, one = 1;
        rm407(&set, &code, &record, &one, &linked);
      }
      Orv::OM::ClassId form = 0, linked_form = 0;
      // The subtype tests come first because step 11 moves slot 8 to 7, or slot 10 to 9: a set of
      // that subtype follows its slot whatever its own number is. Form 0 means the class stays.
      if (cv.stif && k == 8) {
        form = Orv::GFEM_element_form_7ClassId;
        linked_form = Orv::GFEM_property_set_form_7ClassId;
      } else if (cv.stif && b == cv.j92) {
        form = Orv::GFEM_element_form_8ClassId;
      } else if (fresh && k == 10) {
        form = Orv::GFEM_element_form_9ClassId;
      } else if (fresh && b == cv.j98) {
        form = Orv::GFEM_element_form_10ClassId;
      } else if (k > 10 && shift_of(k) > 0) {
        form = Orv::GFEM_element_form_1ClassId;
        linked_form = Orv::GFEM_property_set_form_1ClassId;
      }
      if (form != 0) RM_change_entity_class(set, form, -1, nullptr);
      if (linked_form != 0 && linked != NULL_TAG) RM_change_entity_class(linked, linked_form, -1, nullptr);
    }
  }

  // 8. What goes with deleted property sets.
  std::vector<tag_t>& scratch = vf::system_scratch().tags;
  // Entries are numbered from 1 here, so entry 25 is scratch[24]. The resize also covers the read
  // of scratch[0] in step 10, which happens even without deletions.
  if (scratch.size() < vf::kMinScratchTags) scratch.resize(vf::kMinScratchTags, NULL_TAG);
  if (deletions > 0) {
    if (any_of_type(76)) {
      for (int type : {76, 75, 78}) log_all(type);
      // These tags must be logged before the loop below clears entries 1 to 29.
      for (std::size_t entry : {25u, 30u})
        if (scratch[entry - 1] != NULL_TAG) UPDATE_log_entity_to_delete(scratch[entry - 1]);
      for (std::size_t entry = 1; entry <= 29; ++entry) scratch[entry - 1] = NULL_TAG;
      scratch[34] = NULL_TAG;
    }
    log_all(79);
  }

  // 9. Element types 1 to 10 take their table names.
  for (int r = 1; r <= 10 && cv.has_type(r); ++r) {
    int w = cv.position_of(cv.type_number(r));
    // The null pointer changes the name only; the integers of the record stay.
    if (w != 0) cv.set_type(r, cv.entry(w).name, nullptr);
  }

  // 10. Per-type counts.
  std::vector<int> counts(static_cast<std::size_t>(c) + 11, 0);
  tag_t counts_entity = scratch[0];
  bool with_counts = deletions == 0 && any_of_type(76) && counts_entity != NULL_TAG && RM_is_entity(counts_entity);
  int counts_held = 0;
  if (with_counts) {
    // Reads no more counts than are stored or than there are types. Step 13 writes back the same
    // number.
    counts_held = std::min(c, vf::code_element_count(counts_entity, kCodeTypeCounts));
    const int code = kCodeTypeCounts, first = 1;
    if (counts_held > 0) rm402(&counts_entity, &code, &first, &counts_held, counts.data() + 1);
  }
  auto count = [&](int i) -> int& { return counts[static_cast<std::size_t>(i)]; };

  // What compaction moves of each type is what the type held before the special
  // slots and the compaction itself overwrite records and counts: slot 7 (or 9)
  // and the slots from 11 on may be rewritten before their own turn comes.
  struct Held {
    std::vector<int> integers, property_integers, list;
    int property_item11 = 0, count = 0;
  };
  std::vector<Held> held(static_cast<std::size_t>(c) + 1);
  // Taken after steps 6 and 9, so the snapshot already has the new value layouts and table names'
  // records.
  for (int i = 1; i <= c; ++i) {
    Held& h = held[static_cast<std::size_t>(i)];
    h.integers = cv.type_integers(i);
    if (cv.has_property(i)) {
      h.property_integers = get_ints(cv.master, kCodeProperty, i, 8, 3);
      h.property_item11 = get_int(cv.master, kCodeProperty, i, 11);
    }
    h.list = cv.property_type_list(i);
    h.count = count(i);
  }

  // 11. The special slots.
  auto move_slot = [&](int to, int from, int name_at, int entry_at) {
    std::string name = cv.entry(name_at).name;
    if (cv.has_type(to) && cv.has_type(from)) {
      std::vector<int> integers = cv.type_integers(from);
      cv.set_type(to, name, &integers);
    }
    if (cv.has_property(to) && cv.has_property(from)) {
      cv.set_property(to, name);
      set_ints(cv.master, kCodeProperty, to, 11, {get_int(cv.master, kCodeProperty, from, 11)});
      set_ints(cv.master, kCodeProperty, to, 8, get_ints(cv.master, kCodeProperty, from, 8, 3));
    }
    count(to) = count(from);
    count(from) = 0;
    std::vector<int> integers = cv.entry_integers(entry_at);
    cv.set_type(from, cv.entry(entry_at).name, &integers);
    if (cv.has_property(from)) {
      cv.set_property(from, cv.entry(entry_at).name);
      // At this point both slots name the same value run, which now belongs to "to". The entries
      // passed here, 92 and 98, have no constants, so no value record is touched, and the zeros
      // below detach "from" from the run. An entry with constants would rename the other slot's
      // values.
      cv.lay_out_values(from, entry_at);
      set_ints(cv.master, kCodeProperty, from, 8, {0, 0, 0});
    }
  };
  if (cv.stif)
    move_slot(7, 8, cv.j63, cv.j92);
  else
    move_slot(9, 10, cv.j90, cv.j98);

  // 12. Compaction.
  // Records 1 to 10 now hold table names, numbered as the table's names are (from
  // their first digit); their characters 5 to 8 would match no table number.
  std::vector<Number> kept(11, kNoNumber);
  for (int r = 1; r <= 10 && cv.has_type(r); ++r)
    kept[static_cast<std::size_t>(r)] = table_number(get_chars(cv.master, vf::kCodeElementType, r, 1, 12));
  // The last slot in use. The first ten are fixed, so the first type that is moved lands in slot
  // 11.
  int l = 10;
  std::vector<bool> filled(counts.size(), false);  // slots compaction gave a count
  for (int i = 1; i <= c; ++i) {
    int h = cv.position_of(old_numbers[static_cast<std::size_t>(i)]);
    if (h == 0) continue;
    const Held& from = held[static_cast<std::size_t>(i)];
    int special_slot = cv.stif && h == cv.j92 ? 8 : fresh && h == cv.j90 ? 10 : 0;
    if (special_slot != 0) {
      if (i == special_slot) continue;  // already in its place
      count(special_slot) = from.count;
      filled[static_cast<std::size_t>(special_slot)] = true;
      // Slot i may already hold the count of a type moved there earlier in this loop; clearing it
      // then would lose that count.
      if (!filled[static_cast<std::size_t>(i)]) count(i) = 0;
      if (special_slot == 8 && cv.has_property_type(i)) cv.set_property_type_list(8, from.list);
    } else {
      bool known = false;
      for (int r = 1; r <= 10; ++r) known = known || matches(old_numbers[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(r)]);
      // A type whose number one of the first ten slots still has needs no slot of its own. An old
      // type that step 11 overwrote finds no match here and is placed after slot 10 from its held
      // data.
      if (known) continue;
      ++l;
      std::vector<int> integers = from.integers;
      cv.set_type(l, cv.entry(h).name, &integers);
      if (cv.has_property(l) && cv.has_property(i)) {
        cv.set_property(l, cv.entry(h).name);
        set_ints(cv.master, kCodeProperty, l, 11, {from.property_item11});
        set_ints(cv.master, kCodeProperty, l, 8, from.property_integers);
      }
      if (cv.has_property_type(i)) cv.set_property_type_list(l, from.list);
      if (static_cast<std::size_t>(l) < counts.size()) {
        count(l) = from.count;
        filled[static_cast<std::size_t>(l)] = true;
      }
    }
  }

  // 13. Counts written back.
  if (with_counts && counts_held > 0) {
    const int code = kCodeTypeCounts, first = 1;
    rm412(&counts_entity, &code, &first, &counts_held, counts.data() + 1);
  }

  // 14. Element types beyond the last kept, from the end.
  for (int r = c; r > l; --r) {
    const int code = vf::kCodeElementType;
    rm310(&cv.master, &code, &r);
  }

  // 15.
  if (zjhost::GlobalBlock* femcom = zjhost::block("femcom"))
    for (int offset : kFemcomSevens) femcom->set_int(static_cast<std::size_t>(offset), 7);
}
