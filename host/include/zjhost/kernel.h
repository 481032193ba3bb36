// The host's kernel interface (routines to the geometric kernel Kernix). Every
// kernel-interface routine takes its arguments by pointer and returns an integer
// error in its last argument (0 success).
#pragma once

#include "zjhost/types.h"

// Request of KI_oulerr for the name of the kernel-interface routine that failed last.
constexpr int KI_REQUEST_FAILED_ROUTINE = 13101;
// Bytes KI_oulerr writes at most into the caller's text buffer: a routine name of
// fewer bytes comes with its terminating zero, a name of 8 or more bytes is cut to 8
// and comes without one.
constexpr int KI_ROUTINE_NAME_BYTES = 8;

// Kernel-interface enquiry. For KI_REQUEST_FAILED_ROUTINE the stand-in writes the
// routine name a test queued (answer text "KI_oulerr"; none queued: the empty name)
// into `text` as above and sets *number and *ifail to 0. Other requests write
// nothing and give *ifail 1.
ZJHOST_API void KI_oulerr(const int* request, int* number, char* text, int* ifail);


// Solid entities (record type 70): the body of a solid (0 when it has none) and
// whether a body is a sheet.
ZJHOST_API tag_t ES_solid_ask_body(tag_t solid);
ZJHOST_API logical ES_solid_is_a_sheet_body(tag_t body);
// The owner (the solid) of a face or edge of a solid; 0 when it has none.
ZJHOST_API void es7009(const tag_t* face_or_edge, tag_t* owner);

namespace zjhost::kernel {
// What the three services above answer for a tag.
ZJHOST_API void set_solid_body(tag_t solid, tag_t body);
ZJHOST_API void set_sheet_body(tag_t body, bool sheet);
ZJHOST_API void set_owner(tag_t face_or_edge, tag_t owner);
}  // namespace zjhost::kernel
// The kernel tag of a solid body: the entity's tag unless a test queues an int
// answer under this name.
ZJHOST_API int ES_solid_ask_kernix_tag(tag_t body);

// Number tolerance of the session (1e-10 unless a test sets it); the length tolerance
// is EQ_ask_length_tolerance (system.h).
ZJHOST_API double EQ_ask_number_tolerance();
namespace zjhost::kernel {
ZJHOST_API void set_number_tolerance(double number);
}  // namespace zjhost::kernel

// Faces of solids (entities of type 70 subtype 2) and their surfaces.
// The surface entity of the face (0 unless a test sets one).
ZJHOST_API void es70sf2(const tag_t* face, tag_t* surface);
// Prepares the face's own surface (recorded).
ZJHOST_API void es70sf3(const tag_t* face);
// Prepares the face for evaluation at the tolerance; *error from an injected status, else 0.
ZJHOST_API void kfp000(const tag_t* face, const double* tolerance, int* error);
// Whether the face's parameters need remapping (false unless a test says so).
ZJHOST_API logical REMAP_needed(tag_t face, void* pool, int flag);
namespace zjhost::kernel {
ZJHOST_API void set_face_surface(tag_t face, tag_t surface);
ZJHOST_API void set_remap_needed(tag_t face, bool on);
}  // namespace zjhost::kernel
