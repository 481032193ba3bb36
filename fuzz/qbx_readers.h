// Every QBX reader asked for each descriptor, record and item within and just past what
// a small file holds, over whatever header state is loaded.
#pragma once

#include "app_modules/fem.h"

inline void ask_every_qbx_reader() {
  int status = 0;
  for (int p = 0; p <= 12; ++p) {
    char name[40];
    int shape = 0, node_template = 0, masks[5] = {}, a = 0, b = 0, c = 0, flags[45] = {};
    QBX_element_descriptor(&p, name, &shape, &node_template, masks);
    QBX_load_application(&p, &a, &b);
    QBX_load_name(&p, name, &a);
    QBX_load_value_counts(&p, &a, &b, &c);
    QBX_load_component_flags(&p, flags);
    QBX_load_direction_mode(&p, &a, &b, &c);
  }
  int size_out = 0;
  QBX_element_table_size(&size_out);
  for (int r = -1; r <= 12; ++r) {
    int attributes[5] = {}, next = 0, words[64] = {};
    char chars[64];
    QBX_record_attributes(&r, attributes, &status);
    for (int kind = 0; kind <= 8; ++kind) QBX_next_record(&r, &kind, &next, &status);
    for (int item = 0; item <= 12; ++item) {
      int count = 64;
      QBX_read_item_words(&r, &item, &count, words, &status);
      QBX_read_item_chars(&r, &item, &count, chars, &status);
    }
  }
}
