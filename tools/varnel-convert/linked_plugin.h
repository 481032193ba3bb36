// The plug-in's entry points as a program that links the library's objects in (the
// tests and fuzz targets of the tool's path) finds them: the same steps the tool
// finds in the library it loads with dlopen.
#pragma once
#include "varnel-convert/loader.h"
#include "varnel/app_modules.h"
#include "varnel/conversion_root.h"
#include "varnel/core.h"
#include "varnel/drafting.h"
#include "varnel/geometry.h"
#include "varnel/legacy.h"
#include "varnel/views.h"

namespace varnel_convert {

inline EntryPoints linked_entry_points() {
  EntryPoints e;
#define VARNEL_CONVERT_LINKED(member, name, type, moment, needs) e.member = &name;
  VARNEL_CONVERT_CALLS(VARNEL_CONVERT_LINKED)
#undef VARNEL_CONVERT_LINKED
  return e;
}

}  // namespace varnel_convert
