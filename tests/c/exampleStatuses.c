/*
 * Builds four sample statuses, one for each of four kinds of description, through the C interface.
 * example_make_statuses pairs a code, a kind and a describing function by index, fills a fresh
 * description and makes a status from it with the caller's line number. The describing functions
 * chain their calls with STEP, which needs a local variable named status and skips the rest after
 * a failure. Code that reads the statuses back relies on the values and on the order in which they
 * are set.
 */
#include "exampleStatuses.h"

#include <string.h>

static const char kComponent[] = "exampleDriver";
static const char kFile[] = "examples/roundtrip/writer.cpp";

/* Borrows the characters, so they must outlive the result; here they are string literals. The size
   leaves out the NUL. */
static braxen_text text(const char* value) {
    braxen_text result = {value, strlen(value)};
    return result;
}

/* Each step runs while the status is 0, so the first failure is the one answered. */
#define STEP(call)                                                                                 \
    do {                                                                                           \
        if (status == 0) {                                                                         \
            status = (call);                                                                       \
        }                                                                                          \
    } while (0)

/* The order of the calls is the order of the elements read back. The requested rate of 2500000
   lies above the maximum of 2000000. */
static int32_t describe_sample_rate(braxen_description* d) {
    int32_t status = 0;
    const uint32_t rate = 2500000, minimum = 100, maximum = 2000000;
    const int32_t differential = 601;
    const int32_t supported[] = {602, 601};
    const braxen_text channel = text("devA/ch0\tdevA/ch1");
    const braxen_text device = text("devA");
    const braxen_text suggestion = text("Lower the sample rate,\nor read fewer channels.");
    STEP(braxen_description_set_attribute_value(d, 501, BRAXEN_TYPE_U32, &rate, 1));
    STEP(braxen_description_set(d, 1002, BRAXEN_TYPE_U32, &minimum, 1));
    STEP(braxen_description_set(d, 1003, BRAXEN_TYPE_U32, &maximum, 1));
    STEP(braxen_description_set(d, 1001, BRAXEN_TYPE_TEXT, &channel, 1));
    STEP(braxen_description_set(d, 1004, BRAXEN_TYPE_TEXT, &device, 1));
    STEP(braxen_description_set_attribute_value(d, 502, BRAXEN_TYPE_I32, &differential, 1));
    /* Names attribute 502 along with the values, which are 602 and 601 in that order. */
    STEP(braxen_description_set_enum_values(d, 1006, 502, supported, 2));
    STEP(braxen_description_set(d, 1005, BRAXEN_TYPE_TEXT, &suggestion, 1));
    return status;
}

static int32_t describe_voltage(braxen_description* d) {
    int32_t status = 0;
    const double requested = 12.5, maximum = 10.0;
    const double range[] = {-10.0, 10.0};
    const braxen_text channel = text("devA/ch3");
    STEP(braxen_description_set_attribute_value(d, 503, BRAXEN_TYPE_F64, &requested, 1));
    STEP(braxen_description_set(d, 1003, BRAXEN_TYPE_F64, &maximum, 1));
    /* Both limits go into a single element with two values. */
    STEP(braxen_description_set(d, 1007, BRAXEN_TYPE_F64, range, 2));
    STEP(braxen_description_set(d, 1001, BRAXEN_TYPE_TEXT, &channel, 1));
    return status;
}

/* The minimum of 5 lies above the maximum of -5. This kind of description takes pairs of attribute
   and value, not elements. */
static int32_t describe_conflict(braxen_description* d) {
    int32_t status = 0;
    const double minimum = 5.0, maximum = -5.0;
    const braxen_text channel = text("devA/ch2");
    STEP(braxen_description_add_pair(d, 504, BRAXEN_TYPE_F64, &minimum));
    STEP(braxen_description_add_pair(d, 503, BRAXEN_TYPE_F64, &maximum));
    STEP(braxen_description_add_pair(d, 505, BRAXEN_TYPE_TEXT, &channel));
    return status;
}

static int32_t describe_device(braxen_description* d) {
    /* The first three fields are stored low byte first, so this reads as
       6B29FC40-CA47-1067-B31D-00DD010662DA. */
    const braxen_guid device = {{0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10, 0xB3, 0x1D, 0x00,
                                 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    return braxen_description_set_device(d, &device);
}

/* On success the caller owns the statuses and frees them with example_free_statuses. On failure
   those made are freed here and entries past the failing one are not written, so the array must
   not be used. */
int32_t example_make_statuses(const uint32_t lines[EXAMPLE_STATUS_COUNT],
                              braxen_status* out[EXAMPLE_STATUS_COUNT]) {
    static const int32_t codes[EXAMPLE_STATUS_COUNT] = {-71010, 71020, -71030, -71040};
    static const int32_t kinds[EXAMPLE_STATUS_COUNT] = {
        BRAXEN_DESCRIPTION_GENERIC, BRAXEN_DESCRIPTION_GENERIC_F64, BRAXEN_DESCRIPTION_CONFLICTING,
        BRAXEN_DESCRIPTION_DEVICE_GUID};
    static int32_t (*const describe[EXAMPLE_STATUS_COUNT])(braxen_description*) = {
        describe_sample_rate, describe_voltage, describe_conflict, describe_device};
    int32_t status = 0;
    int made = 0;
    for (; made < EXAMPLE_STATUS_COUNT && status == 0; ++made) {
        braxen_description* description = NULL;
        out[made] = NULL;
        STEP(braxen_description_new(kinds[made], &description));
        STEP(describe[made](description));
        STEP(braxen_status_new(codes[made], kComponent, strlen(kComponent), kFile, strlen(kFile),
                               lines[made], description, &out[made]));
        /* Freed after success and failure alike; a finished status doesn't need it any more. */
        if (description != NULL) {
            braxen_description_free(description);
        }
    }
    if (status != 0) {
        /* made has already been raised past the failing round: a failure at index 1 leaves it at
           2, so entries 0 and 1 are looked at. */
        for (int i = 0; i < made; ++i) {
            if (out[i] != NULL) {
                braxen_status_free(out[i]);
                out[i] = NULL;
            }
        }
    }
    return status;
}

void example_free_statuses(braxen_status* statuses[EXAMPLE_STATUS_COUNT]) {
    for (int i = 0; i < EXAMPLE_STATUS_COUNT; ++i) {
        braxen_status_free(statuses[i]);
        statuses[i] = NULL;
    }
}
