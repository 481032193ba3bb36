// Fuzz target: one routing list decoded from the input, then the routing-list step
// at versions 38 and 45. Input layout: subtype, kind, field count (0..11), per field
// a name choice (one of the known names or a made-up one), then record count
// (0..15), per record a field count (0..11) and per field its type (0..6) and value
// (8 bytes of a double, 4 of an int, a length and that many characters for a text,
// a link choice for a tag), then a link count (0..31) and links chosen among the
// records and the null tag, then a byte whose low bit gives the list a field table
// already.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "varnel/app_modules.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/routing.h"
#include "zjhost/system.h"

namespace {

using varnel_fuzz::Bytes;

const char* const kNames[] = {"from_comp", "from_conn", "to_comp",    "to_conn",   "unique_id",
                              "connector_id", "multiplier", "offset", "Multiplier", "id"};

std::string text_of(Bytes& in) {
  std::string s;
  const int n = in.u8() % 12;
  for (int i = 0; i < n; ++i) {
    char c = static_cast<char>(in.u8());
    s.push_back(c == '\n' || c == '\0' ? '_' : c);
  }
  return s;
}

tag_t pick(const std::vector<tag_t>& tags, std::uint8_t i) {
  return i == 0 || tags.empty() ? NULL_TAG : tags[i % tags.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int version : {38, 45}) {
    zjhost::reset_all();
    zjhost::set_strict(true);
    Bytes in(data, size);
    tag_t part = zjhost::create_part("fuzz_rlist.prt");
    CONTEXT_set_work_part(part);
    tag_t rm = PART_ask_rm_part_of_part(part);
    try {
      const int subtype = in.u8() % 3;
      const int kind = in.u8() % 4;
      std::vector<std::string> names;
      const int n_fields = in.u8() % 12;
      for (int i = 0; i < n_fields; ++i) {
        std::uint8_t c = in.u8();
        names.push_back(c < 200 ? kNames[c % (sizeof kNames / sizeof kNames[0])] : text_of(in));
      }
      tag_t list = zjhost::routing::create_rlist(rm, subtype, kind, names);
      std::vector<tag_t> targets = {zjhost::rm::create_entity(rm, RM_TYPE_POINT, 0)};
      std::vector<std::string> texts;
      const int n_records = in.u8() % 16;
      for (int r = 0; r < n_records; ++r) {
        std::vector<TBL_field_s> fields;
        texts.clear();
        texts.reserve(12);
        const int n = in.u8() % 12;
        for (int f = 0; f < n; ++f) {
          TBL_field_s v{in.u8() % 7, 0.0, 0, nullptr, NULL_TAG};
          if (v.type == 1) v.d = in.value<double>();
          if (v.type == 3) v.i = in.value<int>();
          if (v.type == 4) {
            texts.push_back(text_of(in));
            v.s = texts.back().data();
          }
          if (v.type == 5) v.t = pick(targets, in.u8());
          fields.push_back(v);
        }
        targets.push_back(zjhost::routing::add_rlist_record(list, fields));
      }
      std::vector<tag_t> links;
      const int n_links = in.u8() % 32;
      for (int i = 0; i < n_links; ++i) links.push_back(pick(targets, in.u8()));
      Orv::OM::Object* o = zjhost::object_of_tag(list);
      if (!links.empty()) OM_set_tags(o, ATT_tbl_forwardlinks__RLIST1689, 0, static_cast<int>(links.size()), links.data());
      if (in.u8() & 1) {
        Orv::OM::Object* table = OM_create_object(OM_int_map_cClassId);
        OM_init_tagged_object(table, o);
        OM_set_pointer(o, ATT_field_table__RLIST9229, table);
      }
      route_convert_routing_lists(version, rm);
    } catch (const Orv::Error::Exception&) {
      // A list the host refuses is reported, not survived silently.
    }
  }
  return 0;
}
