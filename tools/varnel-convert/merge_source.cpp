// How varnel-convert loads a merge's source: read from its text form, then converted on
// load as the part is.
#include "varnel-convert/merge.h"

#include "zjhost/part.h"
#include "zjhost/text_form.h"

namespace varnel_convert {
namespace {

// The plug-in's entry points while a merge loads its source, and whether a source's
// conversion failed since.
EntryPoints source_entry;
bool conversion_failed = false;

// A merge source read as the host loads a part: read from its text form, then
// converted on load as the part is, so the merge brings in what the source's own
// conversion leaves (and not, say, what that conversion deletes). A conversion that
// fails raises through the host's load, which drops the half-converted source.
tag_t read_and_convert(const std::string& text, std::string* error, std::string* detail) {
  try {
    const tag_t source = zjhost::text_form::read(text);
    // The loader converts the part it loads as the root part, as it does the part it
    // opens: the steps that act on the root part act on the source, not on the part
    // the source is merged into.
    const tag_t root = CONTEXT_ask_root_part();
    CONTEXT_set_root_part(source);
    try {
      convert_on_load(source_entry, source);
    } catch (...) {
      CONTEXT_set_root_part(root);
      conversion_failed = true;
      throw;
    }
    CONTEXT_set_root_part(root);
    return source;
  } catch (const zjhost::text_form::Error& e) {
    *error = e.what();
    *detail = e.detail();
    return NULL_TAG;
  }
}

// The text form's reader alone, the host's reader when no merge runs.
tag_t read_only(const std::string& text, std::string* error, std::string* detail) {
  try {
    return zjhost::text_form::read(text);
  } catch (const zjhost::text_form::Error& e) {
    *error = e.what();
    *detail = e.detail();
    return NULL_TAG;
  }
}

}  // namespace

SourceConversion::SourceConversion(const EntryPoints& plugin) {
  source_entry = plugin;
  conversion_failed = false;
  zjhost::set_part_reader_hook(&read_and_convert);
}

bool SourceConversion::source_failed() const { return conversion_failed; }

SourceConversion::~SourceConversion() {
  zjhost::set_part_reader_hook(&read_only);
  source_entry = EntryPoints{};
}

}  // namespace varnel_convert
