// A conversion plug-in whose version ladder fails with a host error after writing to
// the system log: what varnel-convert does when a conversion fails.
#include "zjhost/system.h"

extern "C" __attribute__((visibility("default"))) void f3509(int version) {
  ERROR_lprintf("ladder of version %d started\n", version);
  throw Orv::Error::Exception(4242, "the ladder failed");
}
