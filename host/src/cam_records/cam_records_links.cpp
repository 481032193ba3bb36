// CAM records of the host stand-in: one record of the current operation read into the
// `setup` block (its header with its tool, or one of its geometry links).
#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr int kGeometryLinkCode = 1073882371;
constexpr std::size_t kLinkedEntityWord = 200;
constexpr std::size_t kSubtypeWord = 212;

}  // namespace

int zjhost::cam::geometry_link_code() { return kGeometryLinkCode; }

void gmi135(const int* which, const int* occurrence, int* error) {
  *error = 1;
  if (auto st = zjhost::enter("gmi135", *which, *occurrence)) {
    *error = *st;
    return;
  }
  zjhost::GlobalBlock& setup = *zjhost::block("setup");
  tag_t operation = zjhost::block("edblkp")->get_tag(0);
  if (!RM_is_rm_entity(operation)) return;
  if (*which == 2) {
    if (*occurrence != 1) return;
    int header[kOperationHeaderInts] = {}, header_error = 0;
    const int one = 1;
    et0132(&operation, &one, header, &header_error);
    tag_t tool = NULL_TAG;
    int tool_error = 0;
    et0145(&operation, &one, &tool, &tool_error);
    setup.set_tag(kLinkedEntityWord, tool_error == 0 ? tool : NULL_TAG);
    setup.set_int(kSubtypeWord, header_error == 0 ? header[2] : RM_ask_entity_subtype(operation));
    *error = 0;
  } else if (*which == 3) {
    int code = kGeometryLinkCode;
    if (*occurrence < 1 || *occurrence > rm503(&operation, &code, nullptr)) return;
    tag_t linked = NULL_TAG;
    rm424(&operation, &code, occurrence, &linked);
    setup.set_tag(kLinkedEntityWord, linked);
    *error = 0;
  }
}
