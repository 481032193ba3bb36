// Migration support of the host: gateway, migration module and report, translators,
// Kora XML documents (pugixml DOMs) and the preference object.
#include "system/hand_out.h"
#include "zjhost/migration.h"

#include <stdlib.h>

#include <pugixml.hpp>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "zjhost/files.h"
#include "zjhost/modeling.h"
#include "zjhost/motion.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace koraxml60 {
// Owns the parsed tree. Element pointers given out elsewhere are node pointers into this tree, so
// they die with the document and must not be released on their own.
class DocumentBase {
 public:
  pugi::xml_document doc;
};
}  // namespace koraxml60

// Handle given to callers in place of the report data itself. It is held by unique_ptr, so its
// address stays put while the ReportSection behind it may move.
class SYLVA_MIG_section {
 public:
  // Borrowed pointer into the vector of report sections that runs parallel to the handle list.
  // find_section sets it again for the whole list whenever that vector grows.
  zjhost::mig::ReportSection* data = nullptr;
  // Handles of the nested sections, index for index with data->subs.
  std::vector<std::unique_ptr<SYLVA_MIG_section>> subs;
};

namespace {

using koraxml60::DocumentBase;
using koraxml60::Element;

// Parse options: no document type processing, no entity expansion beyond the five
// predefined ones and character references.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_doctype;

// An Element is never constructed: the pointer is pugixml's own node pointer under another type.
// Nothing is allocated, and an empty node turns into null.
Element* to_element(pugi::xml_node node) { return reinterpret_cast<Element*>(node.internal_object()); }
// Inverse of to_element. A null element gives an empty pugixml node, on which lookups simply find
// nothing.
pugi::xml_node to_node(Element* element) {
  return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(element));
}

// Holds the mutable data behind the tables and classes below. The setters in zjhost::mig fill it,
// the table functions read it or record into it, and reset_migration puts it back to its starting
// values.
struct MigState {
  // Owns its documents, keyed by the file name exactly as the caller wrote it.
  std::map<std::string, DocumentBase*> gateway_docs;
  // Raised by load_file and parse_document, lowered by delete_doc. A document created or deleted
  // by another route would put the count out of step.
  int live_docs = 0;
  bool release_set = false;
  std::string release = "Sylva 2026";
  // Tells "answer null" apart from an empty release text, which a std::string alone cannot
  // express.
  bool release_null = false;
  std::vector<tag_t> bodies;
  // Construction curves by part tag.
  std::map<tag_t, std::vector<tag_t>> curves;
  std::vector<int> tasks;
  std::map<int, std::vector<std::pair<std::string, std::string>>> task_texts;
  // Targets by reference text. They serve kx_resolve, and kx_resolve_attribute for values that do
  // not start with '#'.
  std::map<std::string, KORAXML_resolved_s> references;
  std::map<std::string, std::vector<tag_t>> reference_entities;
  // Rows of exactly three texts: the title used as hash key, the part title and the action.
  // PART_sylva_ask_attr_map_table indexes them without a size check.
  std::vector<std::vector<std::string>> attribute_map;
  std::vector<std::string> notices;
  zjhost::mig::ReportState report;
  // Handles for report.sections, same length and same order. Clear both together, or the data
  // pointers are left dangling.
  std::vector<std::unique_ptr<SYLVA_MIG_section>> sections;
  // prefs.session is an owned SM block, so it has to be released before this record is
  // overwritten.
  zjhost::mig::PreferenceState prefs;
  // Gateway work folder: imposed by a test, or made fresh (and removed at the reset).
  bool work_imposed = false;
  bool work_none = false;
  std::string work_folder;
  // True only while work_folder names a directory made by mkdtemp here. It is the licence to
  // delete that directory recursively, so it must not be set for a path that came from outside.
  bool work_made = false;
  std::vector<std::string> containers;
};

// Allocated on first use and never deleted, so code that runs during static initialisation or at
// program exit can still reach it.
MigState& st() {
  static MigState* s = new MigState;
  return *s;
}

// The one place where a document is destroyed and the live count lowered. Null returns early so
// that it does not disturb the count.
void delete_doc(DocumentBase* d) {
  if (d == nullptr) return;
  delete d;
  --st().live_docs;
}

// Answers null for a null name, an unreadable file, malformed XML or a document without a root
// element. The count goes up only once the document is certain to be handed over; until then the
// unique_ptr cleans up.
DocumentBase* load_file(const char* file) {
  if (file == nullptr) return nullptr;
  auto d = std::make_unique<DocumentBase>();
  pugi::xml_parse_result r = d->doc.load_file(file, kParseOptions);
  if (!r || !d->doc.document_element()) return nullptr;
  ++st().live_docs;
  return d.release();
}

// Documents that callers still hold from kx_load or parse_document are not known here, so they
// survive and live_docs keeps counting them. Only the gateway's own documents are deleted.
void reset_migration() {
  auto& s = st();
  for (auto& [name, d] : s.gateway_docs) delete_doc(d);
  s.gateway_docs.clear();
  s.release = "Sylva 2026";
  s.release_null = false;
  s.bodies.clear();
  s.curves.clear();
  s.tasks.clear();
  s.task_texts.clear();
  s.references.clear();
  s.reference_entities.clear();
  s.attribute_map.clear();
  s.notices.clear();
  s.report = {};
  s.sections.clear();
  // The pointer would be lost by the assignment below, so the block goes back first.
  if (s.prefs.session != nullptr) SM_free(s.prefs.session);
  s.prefs = {};
  // An imposed folder belongs to whoever imposed it and stays on disk. The error code form keeps a
  // failed removal from throwing out of the reset.
  if (s.work_made) {
    std::error_code ec;
    std::filesystem::remove_all(s.work_folder, ec);
  }
  s.work_imposed = s.work_none = s.work_made = false;
  s.work_folder.clear();
  s.containers.clear();
}

// The comma expression exists for its side effect: initialising this constant registers the reset
// hook when the program loads, without any call from elsewhere.
[[maybe_unused]] const bool kRegistered = (zjhost::register_reset_hook("migration", &reset_migration), true);

// Building a std::string from a null pointer is undefined, so texts from callers pass through
// here. Null and "" become indistinguishable afterwards.
std::string str(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Shared body of the translator entries. When enter_j yields a value, that value is the result and
// the queue is not touched; otherwise the result is taken from the integers queued under the same
// name, with 0 as the second argument of pop_int.
int translator(const char* name) {
  if (auto s = zjhost::enter_j(name)) return *s;
  return static_cast<int>(zjhost::answers().pop_int(name, 0));
}

// ---- gateway ------------------------------------------------------------
void gw_unload(const char* file) {
  // After this call, pointers to the document and to its elements are dead. A name that was not
  // loaded is ignored.
  if (zjhost::enter_j("SYLVA_ask_pvtbl[9]", file)) return;
  auto it = st().gateway_docs.find(str(file));
  if (it == st().gateway_docs.end()) return;
  delete_doc(it->second);
  st().gateway_docs.erase(it);
}
// Loads a file at most once per spelling of its name: a second call returns the same pointer,
// which stays the gateway's property until gw_unload or the reset. Failures are not remembered, so
// a file that appears later can still be loaded.
DocumentBase* gw_load(const char* file) {
  if (zjhost::enter("SYLVA_ask_pvtbl[14]", file)) return nullptr;
  // Has to come before the map lookup, which builds a std::string from the pointer.
  if (file == nullptr) return nullptr;
  auto it = st().gateway_docs.find(file);
  if (it != st().gateway_docs.end()) return it->second;
  DocumentBase* d = load_file(file);
  if (d != nullptr) st().gateway_docs[file] = d;
  return d;
}
// Returns null for a missing attribute but a copy of "" for one that is present and empty. The
// copy is an SM block which the caller must give back.
char* attr_copy(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  return a ? zjhost::detail::copied_or_raise(SM_string_copy(a.value())) : nullptr;
}
void gw_item_data(const char* package, DocumentBase* doc, char** name, char** number, char** t1, char** t2,
                  void** block, char** id, char** vid) {
  // Same order as the keys array further down; the two are paired by index, so an entry added to
  // one needs its partner in the other. Clearing comes before the entry call, which leaves null
  // outputs on every early return.
  char** outs[] = {name, number, t1, t2, id, vid};
  for (char** o : outs)
    if (o != nullptr) *o = nullptr;
  if (block != nullptr) *block = nullptr;
  if (zjhost::enter("SYLVA_ask_pvtbl[15]", package)) return;
  if (doc == nullptr) return;
  pugi::xml_node item = doc->doc.document_element().child("Item");
  if (!item) return;
  const char* keys[] = {"name", "number", "text1", "text2", "id", "versionId"};
  // Every text and the block, or none: what was taken goes back when one cannot be had.
  try {
    // A caller may pass null for texts it does not want; these are skipped without a copy.
    for (int i = 0; i < 6; ++i)
      if (outs[i] != nullptr) *outs[i] = attr_copy(item, keys[i]);
    // Taken last on purpose: if this raises, *block is still null and the handler below has only
    // the texts to return.
    if (block != nullptr) *block = zjhost::detail::take_or_raise<char>(16, "an item's data block");
  } catch (...) {
    for (char** o : outs)
      if (o != nullptr) {
        // Outputs the loop had not reached are still null from the start of the function, so no
        // stray pointer is released here.
        SM_free(*o);
        *o = nullptr;
      }
    throw;
  }
}
// Reads two attributes of the root element and hands out both or neither. Either output may be
// null if the caller does not need it.
void gw_identity(DocumentBase* doc, char** first, char** second) {
  if (first != nullptr) *first = nullptr;
  if (second != nullptr) *second = nullptr;
  if (zjhost::enter("SYLVA_ask_pvtbl[16]")) return;
  if (doc == nullptr) return;
  pugi::xml_node root = doc->doc.document_element();
  // Kept in a local until the second copy has succeeded, so that the caller does not see a first
  // text which the handler has already released.
  char* document = first != nullptr ? attr_copy(root, "document") : nullptr;
  try {
    if (second != nullptr) *second = attr_copy(root, "instance");
  } catch (...) {
    SM_free(document);  // not handed out yet
    throw;
  }
  if (first != nullptr) *first = document;
}
// Tells an unknown reference (false) from a known one without entities (true, count 0, null
// array). The lookup key is reference->text, which kx_resolve_attribute fills with the full
// attribute value.
bool gw_reference_entities(const KORAXML_reference_s* reference, int* count, tag_t** entities) {
  if (count != nullptr) *count = 0;
  if (entities != nullptr) *entities = nullptr;
  if (auto s = zjhost::enter("SYLVA_ask_pvtbl[58]")) return *s != 0;
  if (reference == nullptr || reference->text == nullptr || count == nullptr || entities == nullptr) return false;
  auto it = st().reference_entities.find(reference->text);
  if (it == st().reference_entities.end()) return false;
  if (!it->second.empty()) {
    // The count argument stays null because *count is written below, where the empty list needs it
    // as well.
    zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), nullptr, entities);
  }
  *count = static_cast<int>(it->second.size());
  return true;
}
void gw_describe_instance(tag_t instance, SYLVA_instance_description_s* description) {
  if (description != nullptr) *description = {};
  // The entry call stands first in the condition, so it takes place even when the description is
  // null.
  if (zjhost::enter("SYLVA_ask_pvtbl[21]", instance) || description == nullptr) return;
  description->instance = instance;
}
// Adds a sibling container for an instance and links it to the part's cm part when there is one.
// Without a usable instance name it creates nothing and returns NULL_TAG.
tag_t gw_create_container(const SYLVA_instance_description_s* description, bool foreign) {
  if (auto s = zjhost::enter_j("SYLVA_ask_pvtbl[96]", description != nullptr ? description->instance : NULL_TAG,
                               foreign))
    return static_cast<tag_t>(*s);
  if (description == nullptr) return NULL_TAG;
  // "Root:a:name:" gets the container "Root:a:name_container:".
  std::string name = zjhost::kbl::instance_name(description->instance);
  // The name must end in a colon and have something before it, since the next step cuts exactly
  // one character off the end.
  if (name.size() < 2 || name.back() != ':') return NULL_TAG;
  tag_t part = zjhost::kbl::instance_part(description->instance);
  tag_t container = zjhost::kbl::add_instance(part, name.substr(0, name.size() - 1) + "_container:",
                                              "zj_rq_sylva_container");
  tag_t cm = zjhost::modeling::cm_part_of(part);
  if (cm != NULL_TAG) zjhost::kbl::add_link(cm, container);
  // Recorded as tag and flag, so container 57 made with foreign set reads "57|true". containers()
  // returns these texts in order of creation.
  st().containers.push_back(std::to_string(container) + "|" + (foreign ? "true" : "false"));
  return container;
}
// Copies the input byte for byte to the package and writes a minimal export file next to it. The
// input is checked before the outputs are opened, because opening them truncates what is already
// there.
int gw_build_package(const char* input, const char* options, const char* package, const char* exported) {
  if (auto s = zjhost::enter_j("SYLVA_ask_pvtbl[76]", input, options, package, exported)) return *s;
  std::ifstream in(zjhost::files::native_name(input), std::ios::binary);
  std::error_code ec;
  // The regular file test is needed besides the stream test: on Linux, opening a directory for
  // reading can succeed.
  if (input == nullptr || !std::filesystem::is_regular_file(zjhost::files::native_name(input), ec) || !in)
    return CFI_ERR_NOT_FOUND;
  std::ofstream out(zjhost::files::native_name(package), std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  std::ofstream exp(zjhost::files::native_name(exported), std::ios::binary | std::ios::trunc);
  exp << "<Export/>\n";
  if (!out || !exp) return CFI_ERR_ACCESS;
  // The queued result is taken after both files are written, so they exist even when the answer is
  // an error code.
  return static_cast<int>(zjhost::answers().pop_int("SYLVA_ask_pvtbl[76]", 0));
}
void gw_set_mode(int flag) { zjhost::enter_j("SYLVA_ask_pvtbl[85]", flag); }
void gw_set_folders(const char* text, const char* cmm) { zjhost::enter_j("SYLVA_ask_pvtbl[89]", text, cmm); }
// The returned pointer refers to the string in the state. It is good only until the folder is
// replaced, imposed or reset, so callers that keep it must copy the text.
const char* gw_work_folder() {
  if (zjhost::enter("SYLVA_ask_pvtbl[100]")) return nullptr;
  auto& s = st();
  // An imposed setting wins, and nothing is created for it: either the given path is returned as
  // it is, or null when "none" was asked for.
  if (s.work_imposed) return s.work_none ? nullptr : s.work_folder.c_str();
  std::error_code ec;
  // Also covers a folder made earlier that somebody has since deleted; a new one is then made
  // under a new name.
  if (!s.work_made || !std::filesystem::is_directory(s.work_folder, ec)) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would point to the file system root.
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/sylvagw-XXXXXX";
    // mkdtemp overwrites the six X characters in place and needs a terminated, writable array.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return nullptr;
    // Comes after the new folder exists, so a failing mkdtemp leaves the old name and flag
    // untouched. It clears whatever now stands at the old path.
    if (s.work_made) std::filesystem::remove_all(s.work_folder, ec);
    s.work_folder = buffer.data();
    s.work_made = true;
  }
  return s.work_folder.c_str();
}
// Points into the state string, so the text is valid until set_release or the reset changes it.
const char* gw_release() {
  if (zjhost::enter("SYLVA_ask_pvtbl[94]")) return nullptr;
  return st().release_null ? nullptr : st().release.c_str();
}

// ---- migration support --------------------------------------------------
SYLVA_MIG_module g_module;
// Single shared object. Its methods keep their data in st().report, so callers with the same
// pointer see the same report.
SYLVA_MIG_report g_report;
SYLVA_MIG_report_item g_item;

SYLVA_MIG_module* mig_module() {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[1]")) return nullptr;
  return &g_module;
}
// Looks a section up by name among its siblings and appends it when missing, so asking twice for
// "Geometry" gives the same handle. `list` and `data` must have equal length and order on entry,
// and have them again on return. A null name is treated as "".
SYLVA_MIG_section* find_section(std::vector<std::unique_ptr<SYLVA_MIG_section>>& list,
                                std::vector<zjhost::mig::ReportSection>& data, const char* name) {
  for (auto& s : list)
    if (s->data->name == str(name)) return s.get();
  data.push_back({});
  data.back().name = str(name);
  // Pointers into `data` move when it grows: re-point every section.
  list.push_back(std::make_unique<SYLVA_MIG_section>());
  // Index i of one vector belongs to index i of the other. Inserting or sorting in only one of
  // them would attach handles to the wrong sections.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->data = &data[i];
  return list.back().get();
}
SYLVA_MIG_section* mig_section(const char* name) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[2]", name)) return nullptr;
  return find_section(st().sections, st().report.sections, name);
}
// Names are unique per parent only, so two sections may each have a sub-section called "Mass". The
// result can be passed in again as parent, which gives deeper nesting.
SYLVA_MIG_section* mig_sub_section(SYLVA_MIG_section* section, const char* name) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[3]", name)) return nullptr;
  if (section == nullptr) return nullptr;
  return find_section(section->subs, section->data->subs, name);
}
// Copies everything, so the caller can release its message right after the call. A null message
// becomes a default one, which the callers below that pass it on unchecked still record.
zjhost::mig::ReportMessage message_of(const SYLVA_MIG_report_message_s* m) {
  zjhost::mig::ReportMessage out;
  if (m == nullptr) return out;
  out.status = m->status;
  // Guards against a positive count with a null array; single null texts become empty strings.
  for (int i = 0; i < m->n_texts && m->texts != nullptr; ++i) out.texts.push_back(str(m->texts[i]));
  return out;
}
// Flattens an entry to "category|name|kind|texts" with semicolons between the texts. Category
// "geom", name "hole", kind 2 and the texts "a" and "b" give "geom|hole|2|a;b". Null gives an
// empty line.
std::string detail_of(const SYLVA_MIG_detail_entry_s* d) {
  if (d == nullptr) return {};
  std::string s = str(d->category) + "|" + str(d->name) + "|" + std::to_string(d->kind) + "|";
  for (int i = 0; i < d->n_texts && d->texts != nullptr; ++i) s += (i ? ";" : "") + str(d->texts[i]);
  return s;
}
void mig_set_message(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* m) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[5]")) return;
  if (sub != nullptr) sub->data->messages.push_back(message_of(m));
}
// One message followed by `count` details read from a contiguous array. A negative count or a null
// array records the message alone.
void mig_set_message_detail(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* m,
                            const SYLVA_MIG_detail_entry_s* d, int count) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[6]", count)) return;
  if (sub == nullptr) return;
  sub->data->messages.push_back(message_of(m));
  for (int i = 0; i < count && d != nullptr; ++i) sub->data->details.push_back(detail_of(d + i));
}
void mig_add_detail(SYLVA_MIG_section* sub, const SYLVA_MIG_detail_entry_s* d) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[7]")) return;
  if (sub != nullptr) sub->data->details.push_back(detail_of(d));
}
void mig_set_status(SYLVA_MIG_section* sub, const SYLVA_MIG_section_status_s* s) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[10]")) return;
  if (sub == nullptr || s == nullptr) return;
  sub->data->status = s->status;
  sub->data->severity = s->severity;
  // Needed because status 0 with severity 0 is a legitimate setting; without the flag it would
  // look like a section whose status was never set.
  sub->data->has_status = true;
}
// Answers false and leaves the record unwritten if no status was set on this section, so the
// caller must check the result before reading it.
bool mig_ask_status(SYLVA_MIG_section* sub, SYLVA_MIG_section_status_s* s) {
  if (auto r = zjhost::enter("SYLVA_MIG_ask_pvtbl[46]")) return *r != 0;
  if (sub == nullptr || s == nullptr || !sub->data->has_status) return false;
  s->status = sub->data->status;
  s->severity = sub->data->severity;
  return true;
}
// Gives every block back, then reports the first error a release raised.
void give_back(std::vector<void*> blocks) {
  // Stopping at the first throw would leak the remaining blocks. The error is kept here and raised
  // once the loop is through; later errors are dropped.
  std::exception_ptr first;
  for (void* b : blocks) {
    try {
      SM_free(b);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}
// Releases the strings and then the array that held them, and clears the caller's fields before
// anything is freed. If a release throws, the record is already empty and a second release cannot
// free the same blocks again.
void free_texts(char**& texts, int& n) {
  std::vector<void*> blocks;
  if (texts != nullptr) {
    // A negative count would form an invalid range, hence the lower bound of 0. The pointers are
    // copied out, so the array itself can go back with them.
    blocks.assign(texts, texts + std::max(n, 0));
    blocks.push_back(texts);
  }
  texts = nullptr;
  n = 0;
  give_back(std::move(blocks));
}
// Clears the record whatever the entry call yields, as the other init functions below do too. A
// caller can therefore rely on null fields and safely run the matching release later.
void mig_init_description(SYLVA_MIG_item_description_s* d) {
  zjhost::enter("SYLVA_MIG_ask_pvtbl[11]");
  if (d != nullptr) *d = {};
}
// The services that give something back report an error only after their work.
void mig_release_description(SYLVA_MIG_item_description_s* d) {
  zjhost::releasing("SYLVA_MIG_ask_pvtbl[17]", [d] {
    if (d == nullptr) return;
    // The pointers are saved first and the record is zeroed before the blocks go back, so an error
    // in a release leaves no dangling text behind. The record itself belongs to the caller and is
    // not freed.
    std::vector<void*> texts = {d->name,    d->number,          d->revision, d->text4, d->text5,
                                d->item_id, d->item_version_id, d->location, d->format};
    *d = {};
    give_back(std::move(texts));
  });
}
void mig_init_message(SYLVA_MIG_report_message_s* m) {
  zjhost::enter("SYLVA_MIG_ask_pvtbl[12]");
  if (m != nullptr) *m = {};
}
void mig_release_message(SYLVA_MIG_report_message_s* m) {
  zjhost::releasing("SYLVA_MIG_ask_pvtbl[18]", [m] {
    if (m == nullptr) return;
    // The status is cleared before the texts because free_texts may throw.
    m->status = 0;
    free_texts(m->texts, m->n_texts);
  });
}
void mig_init_detail(SYLVA_MIG_detail_entry_s* d) {
  zjhost::enter("SYLVA_MIG_ask_pvtbl[13]");
  if (d != nullptr) *d = {};
}
void mig_release_detail(SYLVA_MIG_detail_entry_s* d) {
  zjhost::releasing("SYLVA_MIG_ask_pvtbl[19]", [d] {
    if (d == nullptr) return;
    std::vector<void*> blocks = {d->name, d->category};
    // The array pointer goes in after its strings, and both are gathered before the record is
    // zeroed, since the count and the pointer are lost at that point.
    if (d->texts != nullptr) {
      blocks.insert(blocks.end(), d->texts, d->texts + std::max(d->n_texts, 0));
      blocks.push_back(d->texts);
    }
    *d = {};
    give_back(std::move(blocks));
  });
}
int mig_part_geometry(const char* package, DocumentBase*) {
  if (auto s = zjhost::enter_j("SYLVA_MIG_ask_pvtbl[22]", package)) return *s;
  return static_cast<int>(zjhost::answers().pop_int("SYLVA_MIG_ask_pvtbl[22]", 0));
}
int mig_fidelity() { return translator("SYLVA_MIG_ask_pvtbl[23]"); }
// Records "h|a|b" for a header row and "d|a|b" otherwise, from the row's first two cells. `cells`
// goes only to the entry call; mig_add_row4 is the variant that honours it.
void mig_add_row(SYLVA_MIG_section* sub, int cells, const SYLVA_MIG_table_row_s* row, int header) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[26]", cells, header)) return;
  if (sub == nullptr || row == nullptr) return;
  sub->data->rows.push_back(std::string(header ? "h|" : "d|") + str(row->cells[0].text) + "|" +
                            str(row->cells[1].text));
}
void mig_start_table(SYLVA_MIG_section* sub, const char* const* title) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[27]")) return;
  // There are two levels to check: the outer pointer here, and the title it points to inside str.
  // Either being null records an empty title.
  if (sub != nullptr) sub->data->tables.push_back(title != nullptr ? str(*title) : std::string());
}
// Unlike mig_set_message, a null message records nothing here. The check becomes
// "state|description|n_items", so state 1, "mass" and two items give "1|mass|2", and each item
// adds a line to the separate failures list.
void mig_add_fidelity_check(SYLVA_MIG_section* sub, const SYLVA_MIG_report_message_s* m,
                            const SYLVA_MIG_fidelity_check_s* c) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[8]")) return;
  if (sub == nullptr) return;
  if (m != nullptr) sub->data->messages.push_back(message_of(m));
  if (c == nullptr) return;
  sub->data->checks.push_back(std::to_string(c->state) + "|" + str(c->description) + "|" + std::to_string(c->n_items));
  for (int i = 0; i < c->n_items && c->items != nullptr; ++i)
    sub->data->failures.push_back(str(c->items[i].check) + "|" + str(c->items[i].caption) + "|" +
                                  str(c->items[i].detail));
}
void mig_init_fidelity_check(SYLVA_MIG_fidelity_check_s* c) {
  zjhost::enter("SYLVA_MIG_ask_pvtbl[14]");
  if (c != nullptr) *c = {};
}
void mig_init_failure_item(SYLVA_MIG_failure_item_s* item) {
  zjhost::enter("SYLVA_MIG_ask_pvtbl[16]");
  if (item != nullptr) *item = {};
}
void mig_release_failure_item(SYLVA_MIG_failure_item_s* item) {
  zjhost::releasing("SYLVA_MIG_ask_pvtbl[21]", [item] {
    if (item == nullptr) return;
    std::vector<void*> texts = {item->check, item->caption, item->detail};
    *item = {};
    give_back(std::move(texts));
  });
}
void mig_start_table4(SYLVA_MIG_section* sub, const char* title) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[39]")) return;
  if (sub != nullptr) sub->data->tables.push_back(str(title));
}
// Joins `cells` texts, so a header row with "a", "b" and "c" becomes "h|a|b|c". Rows are kept
// apart from table titles, with no note of which table a row was added under.
void mig_add_row4(SYLVA_MIG_section* sub, int cells, const char* const* texts, int header) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[40]", cells, header)) return;
  if (sub == nullptr || texts == nullptr) return;
  std::string row = header ? "h" : "d";
  for (int i = 0; i < cells; ++i) row += "|" + str(texts[i]);
  sub->data->rows.push_back(row);
}
// Returns the number of pairs, while the array holds twice as many texts: (a,b) and (c,d) give 2
// and the array a, b, c, d. A caller that frees or walks the array must double the result.
int mig_task_texts(int task, char*** pairs, int flags) {
  if (pairs != nullptr) *pairs = nullptr;
  // Any value from the entry call leads to 0 here rather than to that value, because the result is
  // a count for an array that was not filled.
  if (auto s = zjhost::enter("SYLVA_MIG_ask_pvtbl[33]", task, flags)) return 0;
  auto it = st().task_texts.find(task);
  if (it == st().task_texts.end() || it->second.empty() || pairs == nullptr) return 0;
  std::vector<std::string> texts;
  for (const auto& [first, second] : it->second) {
    texts.push_back(first);
    texts.push_back(second);
  }
  zjhost::detail::hand_out_texts(texts, nullptr, pairs);
  return static_cast<int>(it->second.size());
}
int mig_pending_tasks(int** ids) {
  if (ids != nullptr) *ids = nullptr;
  // Here the value from the entry call is returned as it is, with *ids already null.
  if (auto s = zjhost::enter("SYLVA_MIG_ask_pvtbl[35]", static_cast<const void*>(ids))) return *s;
  int n = static_cast<int>(st().tasks.size());
  // The count is returned even for a null `ids`, so a caller can ask how many tasks there are
  // without taking the array.
  if (ids != nullptr && n > 0) {
    zjhost::detail::hand_out(std::vector<int>(st().tasks.begin(), st().tasks.end()), nullptr, ids);
  }
  return n;
}
void mig_validity() { zjhost::enter_j("SYLVA_MIG_ask_pvtbl[37]"); }
void mig_component_notice(bool found, tag_t part, const char* reference) {
  if (zjhost::enter("SYLVA_MIG_ask_pvtbl[38]", found, part, reference)) return;
  // Stored as "true|tag|reference", for example "false|12|bolt"; resolution_notices() gives the
  // list back.
  st().notices.push_back(std::string(found ? "true" : "false") + "|" + std::to_string(part) + "|" + str(reference));
}
void mig_delete_body(int kernel_tag) { zjhost::enter_j("SYLVA_MIG_ask_pvtbl[48]", kernel_tag); }

// ---- feature migration and translators ----------------------------------
int feat_migrate(const char* package, ZF_SYLVA_migration_session_options_internal_s*, DocumentBase*,
                 ZF_SYLVA_migration_error_s*) {
  // The options, the document and the error record are left untouched; only the return value tells
  // the caller how the migration went.
  if (auto s = zjhost::enter_j("SYLVA_FEAT_ask_pvtbl[1]", package)) return *s;
  return static_cast<int>(zjhost::answers().pop_int("SYLVA_FEAT_ask_pvtbl[1]", 0));
}
void feat_prepare(DocumentBase*) { zjhost::enter_j("SYLVA_FEAT_ask_pvtbl[2]"); }
int feat_mass(DocumentBase*) { return translator("SYLVA_FEAT_ask_pvtbl[5]"); }
int cgeom_migrate(tag_t part, DocumentBase*) {
  if (auto s = zjhost::enter_j("ZJKORAXML_CGEOM_ask_pvtbl[5]", part)) return *s;
  return static_cast<int>(zjhost::answers().pop_int("ZJKORAXML_CGEOM_ask_pvtbl[5]", 0));
}
// An unknown part and a part with an empty list look the same to the caller: count 0 and a null
// array. Both outputs are required for the array to be handed out.
void cgeom_curves(tag_t part, int* count, tag_t** curves) {
  if (count != nullptr) *count = 0;
  if (curves != nullptr) *curves = nullptr;
  if (zjhost::enter("ZJKORAXML_CGEOM_ask_pvtbl[7]", part)) return;
  auto it = st().curves.find(part);
  if (it == st().curves.end() || it->second.empty() || count == nullptr || curves == nullptr) return;
  zjhost::detail::hand_out(std::vector<tag_t>(it->second.begin(), it->second.end()), count, curves);
}
void cgeom_remove(tag_t part) { zjhost::enter_j("ZJKORAXML_CGEOM_ask_pvtbl[11]", part); }
int ann3d_migrate(DocumentBase*) { return translator("ZJKORAXML_ANN3D_ask_pvtbl[2]"); }
int harn_migrate(DocumentBase*) { return translator("ZJKORAXML_HARN_ask_pvtbl[1]"); }
// Not part of any table here: DMMGRTableGetItem hands out its address for index 0, which explains
// the name it reports under.
int dmmgr_migrate(PART_sylva_migration_handler_data_s*) { return translator("DMMGRTableGetItem[0]"); }

// ---- Kora XML -----------------------------------------------------------
void kx_delete(DocumentBase* d) {
  // Takes documents from kx_load. One obtained from gw_load has to go through gw_unload instead,
  // or the gateway map would keep a pointer to a deleted document.
  zjhost::releasing("ZJKORAXML_ask_pvtbl[2]", [d] { delete_doc(d); });
}
// Parses afresh on each call and bypasses the gateway map, so the caller owns the result and
// returns it through kx_delete. That is also why *shared stays false.
DocumentBase* kx_load(const char* file, int flags, bool* shared) {
  if (shared != nullptr) *shared = false;
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[3]", file, flags)) return nullptr;
  return load_file(file);
}
char* kx_attribute(Element* e, const char* name) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[15]", name)) return nullptr;
  if (e == nullptr || name == nullptr) return nullptr;
  return attr_copy(to_node(e), name);
}
char* kx_name(Element* e) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[23]")) return nullptr;
  if (e == nullptr) return nullptr;
  return zjhost::detail::copied_or_raise(SM_string_copy(to_node(e).name()));
}
// Finds direct children only, in document order. The array is the caller's to release, but the
// elements in it still belong to the document. Without a match it returns 0 and leaves the array
// null.
int kx_children(Element* e, const char* name, Element*** children) {
  if (children != nullptr) *children = nullptr;
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[27]", name)) return 0;
  if (e == nullptr || name == nullptr || children == nullptr) return 0;
  std::vector<Element*> found;
  for (pugi::xml_node c : to_node(e).children(name)) found.push_back(to_element(c));
  if (found.empty()) return 0;
  zjhost::detail::hand_out(found, nullptr, children);
  return static_cast<int>(found.size());
}
void visit(pugi::xml_node node, KORAXML_visitor_fn visitor, void* context) {
  // Iterative pre-order walk: deep documents cannot exhaust the stack.
  pugi::xml_node n = node;
  while (n) {
    // Text and other nodes are walked past but not reported. The children are looked up after the
    // visitor has run, so elements it adds below this node are visited too; it must not remove the
    // node itself.
    if (n.type() == pugi::node_element) visitor(to_element(n), context);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling() && n != node) n = n.parent();
    // Ends the walk once the climb is back at the start node, so the siblings of the start are not
    // entered. For a(b(c), d) the order is a, b, c, then up from c to b, across to d, up to a, and
    // stop.
    if (!n || n == node) break;
    n = n.next_sibling();
  }
}
void kx_visit(DocumentBase* d, KORAXML_visitor_fn visitor, void* context) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[29]")) return;
  if (d == nullptr || visitor == nullptr) return;
  pugi::xml_node root = d->doc.document_element();
  if (root) visit(root, visitor, context);
}
// Fills the caller's record with a copy of the stored target, so later changes to the reference
// table do not reach it. An unknown reference leaves the record cleared.
bool kx_resolve(const char* reference, KORAXML_resolved_s* result) {
  if (result != nullptr) *result = {};
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[38]", reference)) return *s != 0;
  if (reference == nullptr || result == nullptr) return false;
  auto it = st().references.find(reference);
  if (it == st().references.end()) return false;
  *result = it->second;
  return true;
}
void kx_set_attribute(Element* e, const char* name, const char* text) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[55]", name, text)) return;
  if (e == nullptr || name == nullptr) return;
  pugi::xml_node n = to_node(e);
  // Null removes the attribute, whereas "" keeps it with an empty value; kx_has_attribute tells
  // the two apart.
  if (text == nullptr) {
    n.remove_attribute(name);
    return;
  }
  pugi::xml_attribute a = n.attribute(name);
  // Only a missing attribute is appended, so setting a name again keeps its place in the element
  // and creates no duplicate.
  if (!a) a = n.append_attribute(name);
  a.set_value(text);
}
Element* kx_product_definition(DocumentBase* d) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[10]")) return nullptr;
  if (d == nullptr) return nullptr;
  pugi::xml_node n = d->doc.document_element().child("ProductDefinition");
  return n ? to_element(n) : nullptr;
}
bool kx_wide_attribute(Element* e, const char* name, UString* text) {
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[16]", name)) return *s != 0;
  if (e == nullptr || name == nullptr || text == nullptr) return false;
  pugi::xml_attribute a = to_node(e).attribute(name);
  // On false the caller's string keeps its former content; it is not cleared.
  if (!a) return false;
  *text = UString(a.value());
  return true;
}
// `values` is null for a list of kind 1. It has to go first, since its pointer lives inside the
// list block.
void kx_release_number_list(KORAXML_number_list_s* list) {
  zjhost::releasing("ZJKORAXML_ask_pvtbl[22]", [&] {
    if (list == nullptr) return;
    SM_free(list->values);
    SM_free(list);
  });
}
Element* kx_first_child(Element* e, const char* name) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[28]", name)) return nullptr;
  if (e == nullptr || name == nullptr) return nullptr;
  pugi::xml_node c = to_node(e).child(name);
  return c ? to_element(c) : nullptr;
}
// Splits the text at white space. "1 2.5 3" gives count 3, kind 3 and three values; "1 x" gives
// count 2, kind 1 and null values, so readers must look at the kind before using the array. Blank
// text gives no list at all.
void kx_parse_number_list(const char* text, int flags, KORAXML_number_list_s** list) {
  if (list != nullptr) *list = nullptr;
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[32]", text, flags)) return;
  if (text == nullptr || list == nullptr) return;
  std::vector<double> values;
  int words = 0;
  bool numbers = true;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    ++words;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // The whole word has to be a finite number: "3mm" stops early and "inf" or an overflowing
    // value is not finite. One such word turns the entire list into kind 1, but counting goes on.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) numbers = false;
    values.push_back(v);
  }
  if (words == 0) return;
  auto* l = zjhost::detail::take_or_raise<KORAXML_number_list_s>(1, "a number list");
  *l = {};
  l->count = words;
  l->kind = numbers ? 3 : 1;
  if (numbers) {
    // Allocated only for an all-number list. At least one word exists at this point, so the size
    // is not zero.
    l->values = static_cast<double*>(SM_alloc(sizeof(double) * values.size()));
    if (l->values == nullptr) {
      SM_free(l);  // not handed out yet: the caller could not give it back
      zjhost::detail::raise_no_storage("the values of a number list");
    }
    std::memcpy(l->values, values.data(), sizeof(double) * values.size());
  }
  *list = l;
}
// Describes an element by its tag name and its "id" attribute; an element without that attribute
// has no identity and gives false.
bool kx_identity(Element* e, KORAXML_identity_s* identity) {
  if (identity != nullptr) *identity = {};
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[33]")) return *s != 0;
  if (e == nullptr || identity == nullptr) return false;
  pugi::xml_node n = to_node(e);
  pugi::xml_attribute id = n.attribute("id");
  if (!id) return false;
  // snprintf cuts a long text to fit and still terminates it. The sizes come from sizeof, so both
  // fields must stay arrays; with pointers the limit would silently become the pointer size.
  std::snprintf(identity->first, sizeof identity->first, "%s", n.name());
  std::snprintf(identity->second, sizeof identity->second, "%s", id.value());
  return true;
}
// Turns an attribute value into a reference record. "#p12" is searched for in the same document as
// the element whose id is "p12"; other values are looked up in the table filled by set_reference.
// A missing or empty attribute, or an unknown target, gives false and no record.
bool kx_resolve_attribute(Element* e, const char* name, KORAXML_reference_s** reference) {
  if (reference != nullptr) *reference = nullptr;
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[37]", name)) return false;
  if (e == nullptr || name == nullptr || reference == nullptr) return false;
  pugi::xml_attribute a = to_node(e).attribute(name);
  if (!a || *a.value() == '\0') return false;
  KORAXML_reference_s r{};
  const char* value = a.value();
  if (value[0] == '#') {
    // Searches from the document root, not from the element, because a target may stand anywhere.
    // This is a linear scan, and the first match in tree order wins.
    pugi::xml_node target = to_node(e).root().find_node([&](pugi::xml_node n) {
      return n.type() == pugi::node_element && std::strcmp(n.attribute("id").value(), value + 1) == 0;
    });
    if (!target) return false;
    r.kind = 1;
    // A borrowed node pointer, valid only as long as the document. kx_release_reference
    // accordingly leaves it alone.
    r.element = to_element(target);
  } else {
    auto it = st().references.find(value);
    if (it == st().references.end()) return false;
    r.kind = it->second.kind;
    r.object = it->second.object;
  }
  // Storage is taken only after the target is known, so the false returns above have nothing to
  // give back.
  auto* out = zjhost::detail::take_or_raise<KORAXML_reference_s>(1, "a reference");
  *out = r;
  try {
    out->text = zjhost::detail::copied_or_raise(SM_string_copy(value));
  } catch (...) {
    SM_free(out);  // not handed out yet: the caller could not give it back
    throw;
  }
  *reference = out;
  return true;
}
// Counterpart of kx_resolve_attribute: frees the copied text and then the record that holds its
// pointer.
void kx_release_reference(KORAXML_reference_s* reference) {
  zjhost::releasing("ZJKORAXML_ask_pvtbl[42]", [&] {
    if (reference == nullptr) return;
    SM_free(reference->text);
    SM_free(reference);
  });
}
bool kx_has_attribute(Element* e, const char* name) {
  if (auto s = zjhost::enter("ZJKORAXML_ask_pvtbl[75]", name)) return *s != 0;
  if (e == nullptr || name == nullptr) return false;
  return static_cast<bool>(to_node(e).attribute(name));
}
// Builds "part:" followed by the part's file name. The text is a new SM block owned by the caller.
char* kx_part_uri(tag_t part, int flag1, int flag2) {
  if (zjhost::enter("ZJKORAXML_ask_pvtbl[67]", part, flag1, flag2)) return nullptr;
  return zjhost::detail::copied_or_raise(SM_sprintf("part:%s", PART_ask_filename_of_part(part)));
}

// ---- tables -------------------------------------------------------------
template <std::size_t N>
struct Table {
  // Value-initialised, so an index without a set call below stays null. Callers can take null as
  // "not offered".
  HOST_pvtbl_fn entries[N] = {};
  // The cast erases the signature, and a caller must cast back to exactly the same one. The
  // compiler cannot check this, so changing a function's parameters means changing its callers'
  // type as well. The index is not checked against N either.
  template <class F>
  void set(int i, F f) {
    entries[i] = reinterpret_cast<HOST_pvtbl_fn>(f);
  }
};

// Built once, on the first call, and then kept for the life of the program, so the entries pointer
// given to callers stays valid. The size has to exceed the highest index set. The other tables
// below follow the same pattern.
const Table<101>& gateway_table() {
  static const Table<101> t = [] {
    Table<101> x;
    x.set(SYLVA_BUILD_PACKAGE, &gw_build_package);
    x.set(SYLVA_DESCRIBE_INSTANCE, &gw_describe_instance);
    x.set(SYLVA_CREATE_CONTAINER, &gw_create_container);
    x.set(SYLVA_SET_MODE, &gw_set_mode);
    x.set(SYLVA_SET_FOLDERS, &gw_set_folders);
    x.set(SYLVA_ASK_WORK_FOLDER, &gw_work_folder);
    x.set(SYLVA_UNLOAD_DOCUMENT, &gw_unload);
    x.set(SYLVA_LOAD_DOCUMENT, &gw_load);
    x.set(SYLVA_ASK_ITEM_DATA, &gw_item_data);
    x.set(SYLVA_ASK_IDENTITY, &gw_identity);
    x.set(SYLVA_ASK_RELEASE, &gw_release);
    x.set(SYLVA_REFERENCE_ENTITIES, &gw_reference_entities);
    return x;
  }();
  return t;
}
const Table<50>& mig_table() {
  static const Table<50> t = [] {
    Table<50> x;
    x.set(SYLVA_MIG_ASK_MODULE, &mig_module);
    x.set(SYLVA_MIG_ASK_SECTION, &mig_section);
    x.set(SYLVA_MIG_ASK_SUB_SECTION, &mig_sub_section);
    x.set(SYLVA_MIG_SET_MESSAGE, &mig_set_message);
    x.set(SYLVA_MIG_SET_MESSAGE_DETAIL, &mig_set_message_detail);
    x.set(SYLVA_MIG_ADD_DETAIL, &mig_add_detail);
    x.set(SYLVA_MIG_SET_STATUS, &mig_set_status);
    x.set(SYLVA_MIG_INIT_ITEM_DESCRIPTION, &mig_init_description);
    x.set(SYLVA_MIG_RELEASE_ITEM_DESCRIPTION, &mig_release_description);
    x.set(SYLVA_MIG_INIT_REPORT_MESSAGE, &mig_init_message);
    x.set(SYLVA_MIG_RELEASE_REPORT_MESSAGE, &mig_release_message);
    x.set(SYLVA_MIG_INIT_DETAIL_ENTRY, &mig_init_detail);
    x.set(SYLVA_MIG_RELEASE_DETAIL_ENTRY, &mig_release_detail);
    x.set(SYLVA_MIG_PART_GEOMETRY, &mig_part_geometry);
    x.set(SYLVA_MIG_FIDELITY_CHECK, &mig_fidelity);
    x.set(SYLVA_MIG_ADD_TABLE_ROW, &mig_add_row);
    x.set(SYLVA_MIG_START_TABLE, &mig_start_table);
    x.set(SYLVA_MIG_TASK_TEXTS, &mig_task_texts);
    x.set(SYLVA_MIG_PENDING_TASKS, &mig_pending_tasks);
    x.set(SYLVA_MIG_VALIDITY_CHECKS, &mig_validity);
    x.set(SYLVA_MIG_COMPONENT_NOTICE, &mig_component_notice);
    x.set(SYLVA_MIG_ASK_STATUS, &mig_ask_status);
    x.set(SYLVA_MIG_DELETE_BODY_DATA, &mig_delete_body);
    x.set(SYLVA_MIG_ADD_FIDELITY_CHECK, &mig_add_fidelity_check);
    x.set(SYLVA_MIG_INIT_FIDELITY_CHECK, &mig_init_fidelity_check);
    x.set(SYLVA_MIG_INIT_FAILURE_ITEM, &mig_init_failure_item);
    x.set(SYLVA_MIG_RELEASE_FAILURE_ITEM, &mig_release_failure_item);
    x.set(SYLVA_MIG_START_TABLE4, &mig_start_table4);
    x.set(SYLVA_MIG_ADD_TABLE_ROW4, &mig_add_row4);
    return x;
  }();
  return t;
}
const Table<8>& feat_table() {
  static const Table<8> t = [] {
    Table<8> x;
    x.set(SYLVA_FEAT_MIGRATE, &feat_migrate);
    x.set(SYLVA_FEAT_PREPARE, &feat_prepare);
    x.set(SYLVA_FEAT_MASS_CHECK, &feat_mass);
    return x;
  }();
  return t;
}
const Table<12>& cgeom_table() {
  static const Table<12> t = [] {
    Table<12> x;
    x.set(ZJKORAXML_CGEOM_MIGRATE, &cgeom_migrate);
    x.set(ZJKORAXML_CGEOM_ASK_CURVES, &cgeom_curves);
    x.set(ZJKORAXML_CGEOM_REMOVE, &cgeom_remove);
    return x;
  }();
  return t;
}
const Table<4>& ann3d_table() {
  static const Table<4> t = [] {
    Table<4> x;
    x.set(ZJKORAXML_ANN3D_MIGRATE, &ann3d_migrate);
    return x;
  }();
  return t;
}
const Table<4>& harn_table() {
  static const Table<4> t = [] {
    Table<4> x;
    x.set(ZJKORAXML_HARN_MIGRATE, &harn_migrate);
    return x;
  }();
  return t;
}
const Table<80>& koraxml_table() {
  static const Table<80> t = [] {
    Table<80> x;
    x.set(ZJKORAXML_DELETE_DOCUMENT, &kx_delete);
    x.set(ZJKORAXML_LOAD_DOCUMENT, &kx_load);
    x.set(ZJKORAXML_ASK_ATTRIBUTE, &kx_attribute);
    x.set(ZJKORAXML_ASK_NAME, &kx_name);
    x.set(ZJKORAXML_CHILDREN_BY_NAME, &kx_children);
    x.set(ZJKORAXML_VISIT, &kx_visit);
    x.set(ZJKORAXML_RESOLVE, &kx_resolve);
    x.set(ZJKORAXML_SET_ATTRIBUTE, &kx_set_attribute);
    x.set(ZJKORAXML_PART_URI, &kx_part_uri);
    x.set(ZJKORAXML_PRODUCT_DEFINITION, &kx_product_definition);
    x.set(ZJKORAXML_ASK_WIDE_ATTRIBUTE, &kx_wide_attribute);
    x.set(ZJKORAXML_RELEASE_NUMBER_LIST, &kx_release_number_list);
    x.set(ZJKORAXML_FIRST_CHILD, &kx_first_child);
    x.set(ZJKORAXML_PARSE_NUMBER_LIST, &kx_parse_number_list);
    x.set(ZJKORAXML_IDENTITY, &kx_identity);
    x.set(ZJKORAXML_RESOLVE_ATTRIBUTE, &kx_resolve_attribute);
    x.set(ZJKORAXML_RELEASE_REFERENCE, &kx_release_reference);
    x.set(ZJKORAXML_HAS_ATTRIBUTE, &kx_has_attribute);
    return x;
  }();
  return t;
}

QJG_PREF_preferences g_prefs;
QJG_PREF_preferences* pref_object() {
  if (zjhost::enter("QJG_PREF_ask_pvtbl[2]")) return nullptr;
  return &g_prefs;
}
const Table<4>& pref_table() {
  static const Table<4> t = [] {
    Table<4> x;
    x.set(QJG_PREF_ASK_PREFERENCES, &pref_object);
    return x;
  }();
  return t;
}

// Prints a section and, recursively, its sub-sections, each level two spaces further in. At depth
// 1 the heading has two spaces before it and the lines under it four. Entries come out grouped by
// kind, so the order between, say, a table and a row is not visible.
void write_section(std::ostringstream& out, const zjhost::mig::ReportSection& s, int depth) {
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out << indent << "Section: " << s.name << "\n";
  // A section without an explicit status gets no line, instead of a misleading status 0.
  if (s.has_status) out << indent << "  Status: " << s.status << " severity " << s.severity << "\n";
  for (const auto& m : s.messages) {
    out << indent << "  Message (" << m.status << "):";
    for (const auto& t : m.texts) out << " " << t;
    out << "\n";
  }
  for (const auto& d : s.details) out << indent << "  Detail: " << d << "\n";
  for (const auto& t : s.tables) out << indent << "  Table: " << t << "\n";
  for (const auto& r : s.rows) out << indent << "  Row: " << r << "\n";
  for (const auto& c : s.checks) out << indent << "  Check: " << c << "\n";
  for (const auto& f : s.failures) out << indent << "  Failure: " << f << "\n";
  for (const auto& sub : s.subs) write_section(out, sub, depth + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
void SYLVA_init() { zjhost::enter_j("SYLVA_init"); }
// Callers receive the address of the static table itself, not a copy.
HOST_pvtbl_t SYLVA_ask_pvtbl() { return gateway_table().entries; }
void SYLVA_MIG_init() { zjhost::enter_j("SYLVA_MIG_init"); }
HOST_pvtbl_t SYLVA_MIG_ask_pvtbl() { return mig_table().entries; }
void SYLVA_FEAT_init() { zjhost::enter_j("SYLVA_FEAT_init"); }
HOST_pvtbl_t SYLVA_FEAT_ask_pvtbl() { return feat_table().entries; }
void ZJKORAXML_CGEOM_init() { zjhost::enter_j("ZJKORAXML_CGEOM_init"); }
HOST_pvtbl_t ZJKORAXML_CGEOM_ask_pvtbl() { return cgeom_table().entries; }
void ZJKORAXML_ANN3D_init() { zjhost::enter_j("ZJKORAXML_ANN3D_init"); }
HOST_pvtbl_t ZJKORAXML_ANN3D_ask_pvtbl() { return ann3d_table().entries; }
void ZJKORAXML_HARN_init() { zjhost::enter_j("ZJKORAXML_HARN_init"); }
HOST_pvtbl_t ZJKORAXML_HARN_ask_pvtbl() { return harn_table().entries; }
void ZJKORAXML_init() { zjhost::enter("ZJKORAXML_init"); }
HOST_pvtbl_t ZJKORAXML_ask_pvtbl() { return koraxml_table().entries; }
HOST_pvtbl_t QJG_PREF_ask_pvtbl() { return pref_table().entries; }

HOST_pvtbl_fn DMMGRTableGetItem(int index) {
  zjhost::enter("DMMGRTableGetItem", index);
  // Index 0 is the only entry; any other index, negative ones included, gives null. The result of
  // the entry call above does not influence the answer.
  return index == 0 ? reinterpret_cast<HOST_pvtbl_fn>(&dmmgr_migrate) : nullptr;
}
void DWG_MIGRATION_delete_migration_data_from_part_impl(tag_t part) {
  zjhost::enter_j("DWG_MIGRATION_delete_migration_data_from_part_impl", part);
}
void EXT2ZJ_delete_assembly_data(OCC_update_migrate_assy_data_s* data) {
  zjhost::enter_j("EXT2ZJ_delete_assembly_data", static_cast<const void*>(data));
}

// Builds a new hash table from the attribute map on each call, keyed by the first text of a row,
// and hands it to the caller. With no rows it answers null rather than an empty table.
RT_HASH_table_t PART_sylva_ask_attr_map_table() {
  if (zjhost::enter("PART_sylva_ask_attr_map_table")) return nullptr;
  if (st().attribute_map.empty()) return nullptr;
  // Has no captures, so it converts to the plain function pointer the table wants for its data. It
  // is also used directly for entries that did not make it into the table, so both paths release
  // the same blocks.
  auto free_entry = [](void* data) {
    auto* e = static_cast<PART_sylva_attr_map_entry_s*>(data);
    if (e == nullptr) return;
    SM_free(e->part_title);
    SM_free(e->action);
    SM_free(e);
  };
  RT_HASH_table_t table = RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_POINTER, free_entry);
  if (table == nullptr) return nullptr;
  for (const auto& row : st().attribute_map) {
    // Declared outside the try block so that the handler can reach a half-built entry; null means
    // that taking it already failed.
    PART_sylva_attr_map_entry_s* e = nullptr;
    bool kept = false;
    try {
      e = zjhost::detail::take_or_raise<PART_sylva_attr_map_entry_s>(1, "an attribute map's entry");
      *e = {};
      // The entry was zeroed just above. If this copy or the next one raises, free_entry finds
      // null in the fields not yet filled instead of garbage.
      e->part_title = zjhost::detail::copied_or_raise(SM_string_copy(row[1].c_str()));
      e->action = zjhost::detail::copied_or_raise(SM_string_copy(row[2].c_str()));
      kept = RT_HASH_insert(table, row[0].c_str(), e);
    } catch (...) {
      free_entry(e);
      // Drops the rows inserted so far as well, so the caller gets a complete table or an error.
      RT_HASH_delete_table(table);
      throw;
    }
    // An entry the insert did not keep is still owned here and would otherwise leak.
    if (!kept) free_entry(e);
  }
  return table;
}

// The element is borrowed from the document: it must not be freed, and it is gone once the
// document is deleted.
koraxml60::Element* KORAXML_ask_root_element(koraxml60::DocumentBase* document) {
  if (zjhost::enter("KORAXML_ask_root_element")) return nullptr;
  if (document == nullptr) return nullptr;
  pugi::xml_node root = document->doc.document_element();
  return root ? to_element(root) : nullptr;
}

// Reads a matrix of 12 or 16 numbers separated by white space from the element's text. *matrix is
// written only on success, so a false result leaves the caller's values as they were.
bool KORAXML_ask_transform(koraxml60::Element* transform, MTX4_s* matrix) {
  if (auto st = zjhost::enter("KORAXML_ask_transform")) return *st != 0;
  if (transform == nullptr || matrix == nullptr) return false;
  const char* p = to_node(transform).child_value();
  std::vector<double> values;
  // Lets a 17th number in so that an overlong text is noticed: the size is then 17 and fails the
  // test below. Stopping at 16 would accept the text and ignore the rest.
  while (values.size() <= 16) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // No progress means a word that is not a number. In "1,2" the 1 is read, the comma then stops
    // the next round, and the whole text is refused.
    if (end == p || !std::isfinite(v)) return false;
    values.push_back(v);
    p = end;
  }
  if (values.size() != 12 && values.size() != 16) return false;
  MTX4_s m{};
  for (std::size_t i = 0; i < values.size(); ++i) m.m[i] = values[i];
  // Twelve numbers fill indexes 0 to 11; 12 to 14 stay zero and the last element becomes 1.
  if (values.size() == 12) m.m[15] = 1.0;
  *matrix = m;
  return true;
}

// ---- module, report, item ------------------------------------------------
SYLVA_MIG_report* SYLVA_MIG_module::AskReport() {
  if (zjhost::enter("SYLVA_MIG_module::AskReport")) return nullptr;
  return &g_report;
}
// Empties the messages and sections for a new run. Section handles obtained before are destroyed
// and must be asked for again; the item data, the elapsed time and the list of written files are
// kept.
void SYLVA_MIG_module::Start() {
  if (zjhost::enter_j("SYLVA_MIG_module::Start")) return;
  st().report.messages.clear();
  st().report.sections.clear();
  st().sections.clear();
}
void SYLVA_MIG_module::AskMigratedBodies(int* count, tag_t** bodies) {
  if (count != nullptr) *count = 0;
  if (bodies != nullptr) *bodies = nullptr;
  if (zjhost::enter("SYLVA_MIG_module::AskMigratedBodies")) return;
  if (count == nullptr || bodies == nullptr || st().bodies.empty()) return;
  zjhost::detail::hand_out(std::vector<tag_t>(st().bodies.begin(), st().bodies.end()), count, bodies);
}
void SYLVA_MIG_module::Complete(tag_t part, koraxml60::DocumentBase*) {
  zjhost::enter_j("SYLVA_MIG_module::Complete", part);
}
void SYLVA_MIG_module::ReleaseTranslators() { zjhost::enter_j("SYLVA_MIG_module::ReleaseTranslators"); }
void SYLVA_MIG_module::ReleaseData() { zjhost::enter_j("SYLVA_MIG_module::ReleaseData"); }
void SYLVA_MIG_module::RemoveMigrationData(tag_t part) {
  zjhost::enter_j("SYLVA_MIG_module::RemoveMigrationData", part);
}
void SYLVA_MIG_module::FinishRemoval() { zjhost::enter_j("SYLVA_MIG_module::FinishRemoval"); }

// Returns the same object on each call, so an earlier pointer now refers to the new item. Source,
// target and elapsed time are wiped, which means the report holds these for the latest item only;
// messages and sections carry on.
SYLVA_MIG_report_item* SYLVA_MIG_report::NewItem() {
  if (zjhost::enter("SYLVA_MIG_report::NewItem")) return nullptr;
  ++st().report.items;
  st().report.source = {};
  st().report.target = {};
  st().report.elapsed.clear();
  return &g_item;
}
void SYLVA_MIG_report::AddMessage(const SYLVA_MIG_report_message_s* message) {
  if (zjhost::enter("SYLVA_MIG_report::AddMessage")) return;
  st().report.messages.push_back(message_of(message));
}
int SYLVA_MIG_report::AskOverallStatus() {
  if (auto s = zjhost::enter("SYLVA_MIG_report::AskOverallStatus")) return *s;
  // -1 marks "nothing queued", so a queued 0 can still force a good result. Only without a queued
  // answer is the status worked out from the report.
  long long queued = zjhost::answers().pop_int("SYLVA_MIG_report::AskOverallStatus", -1);
  if (queued >= 0) return static_cast<int>(queued);
  for (const auto& m : st().report.messages)
    if (m.status != 0) return 1;
  // Goes one level down and looks at the sub-sections' status values. One that was never set is
  // judged by its default value, since has_status is not consulted.
  for (const auto& s : st().report.sections)
    for (const auto& sub : s.subs)
      if (sub.status != 0) return 1;
  return 0;
}
void SYLVA_MIG_report::WriteToFile(const char* file_name) {
  if (zjhost::enter("SYLVA_MIG_report::WriteToFile", file_name)) return;
  // A null name becomes an empty path, which cannot be opened and so ends in the error below.
  std::ofstream out(file_name == nullptr ? "" : file_name, std::ios::binary | std::ios::trunc);
  if (!out) ERROR_raise("zjhost/migration", __LINE__, CFI_ERR_ACCESS, "cannot write the report %s", str(file_name).c_str());
  out << zjhost::mig::report_text();
  st().report.written.push_back(str(file_name));
}

// The order of these nine texts is a contract with the labels in report_text, which pairs them by
// index. Null gives an empty list, so that side of the report prints its heading only.
static std::vector<std::string> description_texts(const SYLVA_MIG_item_description_s* d) {
  if (d == nullptr) return {};
  return {str(d->name),    str(d->number),          str(d->revision), str(d->text4), str(d->text5),
          str(d->item_id), str(d->item_version_id), str(d->location), str(d->format)};
}
void SYLVA_MIG_report_item::SetSource(const SYLVA_MIG_item_description_s* d) {
  if (zjhost::enter("SYLVA_MIG_report_item::SetSource")) return;
  st().report.source.texts = description_texts(d);
}
void SYLVA_MIG_report_item::SetTarget(const SYLVA_MIG_item_description_s* d) {
  if (zjhost::enter("SYLVA_MIG_report_item::SetTarget")) return;
  st().report.target.texts = description_texts(d);
}
void SYLVA_MIG_report_item::SetElapsedTime(const char* text) {
  if (zjhost::enter("SYLVA_MIG_report_item::SetElapsedTime", text)) return;
  st().report.elapsed = str(text);
}

// ---- preference object ----------------------------------------------------
void QJG_PREF_preferences::SetWireframeLayer(int layer) {
  if (zjhost::enter("QJG_PREF_preferences::SetWireframeLayer", layer)) return;
  st().prefs.wireframe_layer = layer;
}
void QJG_PREF_preferences::SetWireframeColor(int colour) {
  if (zjhost::enter("QJG_PREF_preferences::SetWireframeColor", colour)) return;
  st().prefs.wireframe_colour = colour;
}
void QJG_PREF_preferences::SetReferenceGeometryLayer(int layer) {
  if (zjhost::enter("QJG_PREF_preferences::SetReferenceGeometryLayer", layer)) return;
  st().prefs.reference_layer = layer;
}
void QJG_PREF_preferences::SetReferenceGeometryColor(int colour) {
  if (zjhost::enter("QJG_PREF_preferences::SetReferenceGeometryColor", colour)) return;
  st().prefs.reference_colour = colour;
}
void QJG_PREF_preferences::SetItemMapLocation(const char* location) {
  if (zjhost::enter("QJG_PREF_preferences::SetItemMapLocation", location)) return;
  st().prefs.item_map = str(location);
}
// Lends the stored record; it stays owned by the preferences and is gone after the next
// SetSessionOptions with another record or after the reset.
ZF_SYLVA_migration_session_options_internal_s* QJG_PREF_preferences::AskSessionOptions() {
  if (zjhost::enter("QJG_PREF_preferences::AskSessionOptions")) return nullptr;
  return st().prefs.session;
}
// Takes ownership: the record is released with SM_free later, so it must come from SM storage and
// the caller must not free it. Null just drops the current one.
void QJG_PREF_preferences::SetSessionOptions(ZF_SYLVA_migration_session_options_internal_s* record) {
  if (zjhost::enter("QJG_PREF_preferences::SetSessionOptions", static_cast<const void*>(record))) return;
  // Setting the record that is already stored must not free it, or the state would be left with a
  // dead pointer.
  if (st().prefs.session != nullptr && st().prefs.session != record) SM_free(st().prefs.session);
  st().prefs.session = record;
}

// ---------------------------------------------------------------------------
namespace zjhost::mig {
// Replaces the folder that gw_work_folder answers with. A temporary folder made earlier is removed
// first, as its name is about to be overwritten.
void set_gateway_work_folder(const std::string& path, bool none) {
  auto& s = st();
  if (s.work_made) {
    std::error_code ec;
    std::filesystem::remove_all(s.work_folder, ec);
    // Essential for what follows: with the flag still set, the reset would recursively delete the
    // imposed folder.
    s.work_made = false;
  }
  s.work_imposed = true;
  s.work_none = none;
  s.work_folder = path;
}
std::vector<std::string> containers() { return st().containers; }
// Summarises a document as components, views with their placements, motions and a constraint
// count. Missing elements need no checks, since pugixml's empty nodes have no children and yield
// "" for attributes; the lists just stay empty.
AssemblyOutline assembly_outline(const koraxml60::DocumentBase* document) {
  AssemblyOutline o;
  if (document == nullptr) return o;
  pugi::xml_node root = document->doc.document_element();
  pugi::xml_node product = root.child("ProductDef");
  for (pugi::xml_node i : product.child("InstanceGraph").children("Instance"))
    o.components.push_back({i.attribute("id").value(), i.attribute("name").value(), i.attribute("partRef").value()});
  for (pugi::xml_node v : product.children("ProductView")) {
    // A view is named by its id, so one without an id is left out together with its occurrences.
    if (!v.attribute("id")) continue;
    AssemblyOutline::View view;
    view.name = v.attribute("id").value();
    for (pugi::xml_node c : v.children("Occurrence")) {
      AssemblyOutline::Placement p;
      p.id = c.attribute("id").value();
      for (pugi::xml_node u : c.child("UserData").children("UserValue"))
        if (std::strcmp(u.attribute("title").value(), "Suppressed") == 0) {
          // Only the exact text "true" suppresses. The first user value titled "Suppressed"
          // decides, and later ones are ignored.
          p.suppressed = std::strcmp(u.attribute("value").value(), "true") == 0;
          break;
        }
      MTX4_s m{};
      // The child test comes first, so KORAXML_ask_transform and its entry call run only for
      // occurrences that have a Transform. If parsing fails, the flag is false and the copied
      // matrix is all zeros.
      p.has_transform = c.child("Transform") && KORAXML_ask_transform(to_element(c.child("Transform")), &m);
      std::memcpy(p.m, m.m, sizeof p.m);
      view.occurrences.push_back(std::move(p));
    }
    o.views.push_back(std::move(view));
  }
  // Motion and constraint groups anywhere in the document, in document order.
  struct Walker : pugi::xml_tree_walker {
    AssemblyOutline* o;
    bool for_each(pugi::xml_node& n) override {
      // Returning true lets the traversal go on; false would end it for the whole document.
      if (n.type() != pugi::node_element) return true;
      if (std::strcmp(n.name(), "MotionGroup") == 0) {
        for (pugi::xml_node m : n.children("Motion")) {
          AssemblyOutline::Motion motion;
          motion.name = m.attribute("name").value();
          for (pugi::xml_node f : m.children("Frame")) motion.frames.push_back(f.attribute("name").value());
          o->motions.push_back(std::move(motion));
        }
      } else if (std::strcmp(n.name(), "ConstraintGroup") == 0) {
        // Counts direct children only. next_sibling with a name skips over other elements in
        // between.
        for (pugi::xml_node c = n.child("MigConstraint"); c; c = c.next_sibling("MigConstraint")) ++o->constraints;
      }
      return true;
    }
  } walker;
  walker.o = &o;
  // pugixml's traverse calls for_each for the nodes below the root element, not for the root
  // itself.
  root.traverse(walker);
  return o;
}
// Reports the folder without creating one, in contrast to gw_work_folder. Before that function has
// run and with nothing imposed, the result is empty, just as for "none".
std::string gateway_work_folder() { return st().work_none ? std::string() : st().work_folder; }

// In-memory counterpart of load_file with the same options and the same reasons for null. pugixml
// copies the buffer, so the text may go away afterwards. The caller owns the document and returns
// it through delete_document.
koraxml60::DocumentBase* parse_document(const std::string& xml) {
  auto d = std::make_unique<DocumentBase>();
  pugi::xml_parse_result r = d->doc.load_buffer(xml.data(), xml.size(), kParseOptions);
  if (!r || !d->doc.document_element()) return nullptr;
  ++st().live_docs;
  return d.release();
}
// Indents by two spaces and omits the XML declaration, so the text starts directly with the
// document's content.
std::string document_text(const koraxml60::DocumentBase* document) {
  if (document == nullptr) return {};
  std::ostringstream out;
  document->doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration);
  return out.str();
}
// For documents the caller owns. One held by the gateway map must be unloaded there, as the reset
// would otherwise delete it a second time.
void delete_document(koraxml60::DocumentBase* document) { delete_doc(document); }
// Includes the documents the gateway keeps loaded, so zero is reached only after these are
// unloaded or reset too.
int live_documents() { return st().live_docs; }

// Null makes gw_release answer null, while "" makes it answer an empty text.
void set_release(const char* release) {
  st().release_null = release == nullptr;
  st().release = str(release);
}
void set_migrated_bodies(std::vector<tag_t> bodies) { st().bodies = std::move(bodies); }
void set_construction_curves(tag_t part, std::vector<tag_t> curves) { st().curves[part] = std::move(curves); }
void set_pending_tasks(std::vector<int> ids) { st().tasks = std::move(ids); }
void set_task_texts(int task, std::vector<std::pair<std::string, std::string>> pairs) {
  st().task_texts[task] = std::move(pairs);
}
// Setting the same reference again replaces its kind and object.
void set_reference(const std::string& reference, int kind, tag_t object) {
  st().references[reference] = KORAXML_resolved_s{kind, object};
}

void set_reference_entities(const std::string& reference, std::vector<tag_t> entities) {
  st().reference_entities[reference] = std::move(entities);
}
// Appends without looking for an existing title; each call adds a row, and rows are inserted into
// the hash table in this order.
void set_attribute_map(const std::string& sylva_title, const std::string& part_title, const std::string& action) {
  st().attribute_map.push_back({sylva_title, part_title, action});
}

// A live view of the state: it grows with later notices and is emptied by the reset, so copy it to
// compare before and after.
const std::vector<std::string>& resolution_notices() { return st().notices; }
const ReportState& report() { return st().report; }
// Renders the current report as text: source and target, elapsed time, messages, then the sections
// through write_section. WriteToFile puts out exactly this string.
std::string report_text() {
  const ReportState& r = st().report;
  std::ostringstream out;
  out << "Migration report\n";
  const char* labels[] = {"name", "number", "revision", "text4", "text5", "id", "version id", "location", "format"};
  for (int side = 0; side < 2; ++side) {
    const ReportDescription& d = side == 0 ? r.source : r.target;
    out << (side == 0 ? "Source:\n" : "Target:\n");
    // The limit of 9 is the number of labels and keeps a longer list from reading past them. Empty
    // texts are left out, so a missing line means either null or "".
    for (std::size_t i = 0; i < d.texts.size() && i < 9; ++i)
      if (!d.texts[i].empty()) out << "  " << labels[i] << ": " << d.texts[i] << "\n";
  }
  out << "Elapsed: " << r.elapsed << "\n";
  for (const auto& m : r.messages) {
    out << "Message (" << m.status << "):";
    for (const auto& t : m.texts) out << " " << t;
    out << "\n";
  }
  for (const auto& s : r.sections) write_section(out, s, 0);
  return out.str();
}
const PreferenceState& preferences() { return st().prefs; }

}  // namespace zjhost::mig
