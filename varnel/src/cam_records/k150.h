// V15 CAM conversion: PLM operations become surface-contour operations, pocket and
// cavity parameter sets take the V15 value change, and the custom-release attribute
// of parts saved by a customer's V13/V14 release goes.
#pragma once
#include "zjhost/rm.h"
#include "zjhost/types.h"

// One PLM operation (header type code 230) with the ints of its header.
void K150_convert_plm_oper(tag_t operation, const int* header_ints);

void K150__convert_milling_psets();
void K150__convert_milling_pset(tag_t pset, int type_code);

// Index of the customer the custom-release attribute of the work part names, or -1.
// *text gets the attribute's value (null when none); the caller frees it (TEXT_free)
// whatever the result.
int part_ask_custom_release(TEXT_t* text);
// Removes the custom-release attribute when it names customer `customer`.
void part_remove_custom_release(int customer);

namespace varnel::cam {
// The customers that had a custom release, by index, and the character that ends the
// title's prefix before the name.
constexpr const char* kCustomReleaseCustomers[] = {"CORVANTA"};
constexpr int kCustomReleaseCustomerCount = 1;
constexpr char kCustomReleaseSeparator = '-';
}  // namespace varnel::cam
