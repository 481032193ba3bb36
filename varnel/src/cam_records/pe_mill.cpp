// The milling converters of the V4 and V5 parameter entities.
#include "pe_file.h"

namespace {
using varnel::cam::OldValues;

void convert(int kind, const char* name, int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(kind, 12, position, int_count, real_count, file);
  (void)v;
  varnel::cam::pe_create_named_entity(kind, name);
}
}  // namespace

void pe_convert_profile(int position, int int_count, int real_count, const int* file) {
  convert(110, "Profile", position, int_count, real_count, file);
}
void pe_convert_pocket(int position, int int_count, int real_count, const int* file) {
  convert(110, "Pocket", position, int_count, real_count, file);
}
void pe_convert_zigzag(int position, int int_count, int real_count, const int* file) {
  convert(110, "Zigzag", position, int_count, real_count, file);
}
void pe_convert_plm(int position, int int_count, int real_count, const int* file) {
  convert(230, "Plm", position, int_count, real_count, file);
}
void pe_convert_rtd(int position, int int_count, int real_count, const int* file) {
  convert(250, "Rtd", position, int_count, real_count, file);
}
void pe_convert_zzsurf(int position, int int_count, int real_count, const int* file) {
  convert(240, "Zzsurf", position, int_count, real_count, file);
}
