// The lathe converters of the V4 and V5 parameter entities.
#include "pe_file.h"

namespace {
using varnel::cam::OldValues;

void convert(int kind, const char* name, int position, int int_count, int real_count, const int* file) {
  const OldValues v = varnel::cam::pe_load_kind(kind, 12, position, int_count, real_count, file);
  (void)v;
  varnel::cam::pe_create_named_entity(kind, name);
}
}  // namespace

void pe_convert_rough(int position, int int_count, int real_count, const int* file) {
  convert(310, "Rough", position, int_count, real_count, file);
}
void pe_convert_finish(int position, int int_count, int real_count, const int* file) {
  convert(320, "Finish", position, int_count, real_count, file);
}
void pe_convert_groove(int position, int int_count, int real_count, const int* file) {
  convert(330, "Groove", position, int_count, real_count, file);
}
void pe_convert_thread(int position, int int_count, int real_count, const int* file) {
  convert(340, "Thread", position, int_count, real_count, file);
}
void pe_convert_drill(int position, int int_count, int real_count, const int* file) {
  convert(350, "DRILL", position, int_count, real_count, file);
}
