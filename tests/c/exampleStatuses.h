/* The end-to-end example's four statuses, built through the C interface as its writer builds
 * them in C++: the same content, so that their stream is the same bytes. */
#ifndef BRAXEN_TESTS_C_EXAMPLE_STATUSES_H
#define BRAXEN_TESTS_C_EXAMPLE_STATUSES_H

#include <braxen/c/braxen.h>

#define EXAMPLE_STATUS_COUNT 4

/* Makes the statuses, raised at the lines given, into out[0..3]; on failure none is left and
 * the status says why. */
int32_t example_make_statuses(const uint32_t lines[EXAMPLE_STATUS_COUNT],
                              braxen_status* out[EXAMPLE_STATUS_COUNT]);
void example_free_statuses(braxen_status* statuses[EXAMPLE_STATUS_COUNT]);

#endif
