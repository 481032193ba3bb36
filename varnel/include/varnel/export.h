// Marks the library's entry points that the host may bind to; everything else in
// the plug-in is built with hidden visibility.
#pragma once

#define VARNEL_EXPORT __attribute__((visibility("default")))
