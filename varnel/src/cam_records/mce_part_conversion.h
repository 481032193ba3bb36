// Post commands and PPRINT texts of parts up to V10.2 into machine-control-event lists:
// the routines behind MCE_convert_post_commands and MCE_convert_pprint_attributes.
#pragma once
#include "zjhost/cam_events.h"
#include "zjhost/types.h"

// Bytes of the post-command image: `postgp`, the machine block, `postp`.
constexpr int kMcePostgpBytes = 1448;
constexpr int kMceMachineBytes = 400;
constexpr int kMcePostpBytes = 3716;
constexpr int kMceImageBytes = kMcePostgpBytes + kMceMachineBytes + kMcePostpBytes;

// Machines of the slot table.
enum : int { MCE_MACHINE_MILL = 1, MCE_MACHINE_LATHE = 2 };

// An old post command made in a pool: its kind (1..3 milling, -3..-1 lathe) and its image
// of the post blocks.
struct MCE_PC_s {
  int kind;
  unsigned char* image;
};

// The start and end lists of a parameter set, their four numbers and the pool they live in.
struct MCE_post_command_lists_s {
  void* pool = nullptr;
  MCE_list_s* start = nullptr;
  MCE_list_s* end = nullptr;
  int numbers[4] = {0, 0, 0, 0};
};

void MCE_convert_dwell(tag_t pset);
void MCE_convert_entity(tag_t entity);
MCE_list_s* MCE__build_event_list(MCE_PC_s* pc, void* pool);
// The event kind of a slot (1..37) for the machine type and machine: 0 none, 500 the
// slot decides; *table the column used (null when none).
int MCE__ask_slot_event_kind(int machine_type, int machine, int slot, const int** table);
MCE_event_s* MCE__insert_event(MCE_event_s* event, MCE_event_s* node, int where, int count, MCE_list_s* list);
MCE_PC_s* MCE_PC_create(void* pool, int kind);
int MCE_PC_read_entity(MCE_PC_s* pc, tag_t entity);
void MCE_PC_load_blocks(const MCE_PC_s* pc);
void MCE_PC_store_blocks(MCE_PC_s* pc);
void MCE__convert_pprints(tag_t source, tag_t pset);
void MCE_read_post_command_lists(tag_t pset, MCE_post_command_lists_s* lists);
void MCE__write_post_command_lists(tag_t pset, MCE_post_command_lists_s* lists);
