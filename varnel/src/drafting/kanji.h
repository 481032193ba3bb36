// Encoders of the code lists of Kanji text entities: a list of ints forms lines, each
// a count c followed by c codes (row x 100 + cell, JIS X 0208 rows and cells 1 to 94),
// ended by a count of 0. They return the lines as 2-byte characters of the code set,
// each terminated, in an SM_alloc array of SM_alloc strings (null when the list holds
// no line), with the line count and a problem flag (a list cut short, a bad count or
// a code outside the table).
#pragma once

using kanji_converter_t = char** (*)(int n, const int* codes, int* line_count, int* problem);

char** kanji_codes_to_euc(int n, const int* codes, int* line_count, int* problem);
char** kanji_codes_to_sjis(int n, const int* codes, int* line_count, int* problem);
