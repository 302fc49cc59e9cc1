/* braxen's C interface: reading statuses from a stream, walking their descriptions, formatting
 * them with a message catalogue, and building and writing statuses, for every language and
 * tool chain that calls C functions in a shared library (libbraxenc.so, braxenc.dll).
 *
 * Conventions:
 * - Every function answers an int32_t status code of the library: 0 success, negative an
 *   error (nothing was done and every out parameter is as it was, unless said otherwise),
 *   positive a warning (the work was done). Nothing throws.
 * - Objects are opaque handles. Each handle is checked on every call: a null handle, one of
 *   another kind or one already freed gets BRAXEN_E_NULL, BRAXEN_E_WRONG_HANDLE or
 *   BRAXEN_E_INVALID_HANDLE, never a crash. Each kind has one free function.
 * - Text is UTF-8 as a pointer and a size in bytes, not NUL-terminated; in text given to the
 *   library each byte that begins no UTF-8 sequence stands for U+FFFD. Text the library hands
 *   out (braxen_text) stays valid as long as the object it came from is not changed or freed.
 * - Threads: a handle is used by one thread at a time; different handles may be used on
 *   different threads at once. A loaded catalogue may be shared: any number of threads may
 *   make and use languages of it at once, while no thread loads it.
 *
 * A status read from a stream:
 *
 *   braxen_reader* reader;
 *   braxen_reader_open_path(path, strlen(path), &reader);
 *   int32_t result;
 *   while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
 *       braxen_status* status;  // the reader's, holding the status just read
 *       braxen_reader_status(reader, &status);
 *       braxen_format_status(language, status, buffer, sizeof buffer, &size);
 *   }
 *   braxen_reader_free(reader);
 */
#ifndef BRAXEN_C_BRAXEN_H
#define BRAXEN_C_BRAXEN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(BRAXEN_C_BUILDING)
#define BRAXEN_C_API __declspec(dllexport)
#else
#define BRAXEN_C_API __declspec(dllimport)
#endif
#else
#define BRAXEN_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* --- status codes ------------------------------------------------------------------------ */

#define BRAXEN_OK 0
/* A null handle or a null pointer where one is needed. */
#define BRAXEN_E_NULL (-50004)
/* Memory ran out; nothing was made. */
#define BRAXEN_E_OUT_OF_MEMORY (-50352)
/* The handle is no live handle: already freed, or never made by this library. */
#define BRAXEN_E_INVALID_HANDLE (-51330)
/* The handle is of another kind than the function takes. */
#define BRAXEN_E_WRONG_HANDLE (-51331)
/* The caller's buffer is smaller than the text; nothing was written, the size says how much
 * is needed. */
#define BRAXEN_E_BUFFER_TOO_SMALL (-51332)
/* The reader's status holds nothing: the last braxen_reader_next gave no status. */
#define BRAXEN_E_NO_STATUS (-51333)
/* The status's description is not of the kind the function needs. */
#define BRAXEN_E_WRONG_DESCRIPTION (-51334)
/* An argument out of its range: an unknown value type or description kind, a value type the
 * description cannot hold, a path or name with a NUL in it. */
#define BRAXEN_E_BAD_ARGUMENT (-51335)
/* The catalogue cannot be loaded while languages of it exist. */
#define BRAXEN_E_BUSY (-51336)
/* The handle belongs to another object (the reader's status): free that one instead. */
#define BRAXEN_E_NOT_OWNER (-51337)
/* A file could not be written. */
#define BRAXEN_E_WRITE_FAILED (-51338)
/* The writer failed earlier; its stream is incomplete. */
#define BRAXEN_E_WRITER_FAILED (-51339)
/* A setter failed earlier (memory ran out): the description is marked invalid. */
#define BRAXEN_E_DESCRIPTION_FAILED (-51328)
/* The reader's own codes, from braxen_reader_next. */
#define BRAXEN_E_ITEM_TOO_LARGE (-51320)
#define BRAXEN_E_SOURCE_FAILED (-51321)
#define BRAXEN_E_CANNOT_OPEN (-51322)
/* Catalogue loading; braxen_catalog_error gives the "file:line:column: what" line. */
#define BRAXEN_E_CATALOG_UNREADABLE (-51301)
#define BRAXEN_E_CATALOG_SYNTAX (-51302)
#define BRAXEN_E_CATALOG_TYPE (-51303)
#define BRAXEN_E_CATALOG_PLACEHOLDER (-51304)
/* Formatting warnings: the text was made, with a note saying what was wrong in the input. */
#define BRAXEN_W_DESCRIPTION_MISMATCH 51310
#define BRAXEN_W_DESCRIPTION_INVALID 51311
#define BRAXEN_W_UNKNOWN_DESCRIPTION 51312
#define BRAXEN_W_VALUE_MISSING 51313

/* --- handles and values ------------------------------------------------------------------ */

typedef struct braxen_reader braxen_reader;
typedef struct braxen_status braxen_status;
typedef struct braxen_description braxen_description;
typedef struct braxen_catalog braxen_catalog;
typedef struct braxen_language braxen_language;
typedef struct braxen_writer braxen_writer;

/** UTF-8 text as a pointer and a size: not terminated, and null only when empty. */
typedef struct braxen_text {
    const char* data; /**< the first byte */
    size_t size;      /**< how many bytes */
} braxen_text;

/** A GUID as its 16 bytes in memory: Data1, Data2 and Data3 little-endian, then Data4. */
typedef struct braxen_guid {
    uint8_t bytes[16]; /**< the bytes in memory order */
} braxen_guid;

/* Value types, which are also the data types of control elements. */
#define BRAXEN_TYPE_NONE (-1)      /* no values */
#define BRAXEN_TYPE_I32 0          /* int32_t */
#define BRAXEN_TYPE_U32 1          /* uint32_t */
#define BRAXEN_TYPE_F64 2          /* double */
#define BRAXEN_TYPE_GUID 3         /* braxen_guid */
#define BRAXEN_TYPE_TEXT 4         /* braxen_text */
#define BRAXEN_TYPE_U64 6          /* uint64_t */
#define BRAXEN_TYPE_ATTRIBUTE_ID 7 /* int32_t attribute IDs */
#define BRAXEN_TYPE_ATTRIBUTE 8    /* one attribute ID */
#define BRAXEN_TYPE_ENUM_VALUE 9   /* an attribute ID, then values of it */

/* The kind of a status's description. */
#define BRAXEN_DESCRIPTION_NONE 0
#define BRAXEN_DESCRIPTION_GENERIC 1
#define BRAXEN_DESCRIPTION_GENERIC_F64 2
#define BRAXEN_DESCRIPTION_CONFLICTING 3
#define BRAXEN_DESCRIPTION_DEVICE_GUID 4
#define BRAXEN_DESCRIPTION_OTHER 5 /* a class this library does not know */

/* --- reading ------------------------------------------------------------------------------ */

/* What braxen_reader_next found. */
#define BRAXEN_READ_ITEM 0       /* a status: braxen_reader_status gives it */
#define BRAXEN_READ_END 1        /* the input ends after a whole status */
#define BRAXEN_READ_INCOMPLETE 2 /* the input ends inside a status; more may come */
#define BRAXEN_READ_UNREADABLE 3 /* a soundly framed status the library refuses; skipped */
#define BRAXEN_READ_MALFORMED 4  /* bytes that are no status; reading stops */
#define BRAXEN_READ_TOO_LARGE 5  /* a status larger than the reader takes; reading stops */
/* The source failed, and reading stops; or memory ran out (BRAXEN_E_OUT_OF_MEMORY), and the
 * next call reads the same status again. */
#define BRAXEN_READ_FAILED 6

/* A reader of statuses written one after the other. Over bytes in memory, which must outlive
 * the reader (they are not copied); a file by its path; or a file descriptor, which stays
 * the caller's (open it in binary mode on Windows). */
BRAXEN_C_API int32_t braxen_reader_open_memory(const void* bytes, size_t size,
                                               braxen_reader** reader);
BRAXEN_C_API int32_t braxen_reader_open_path(const char* path, size_t path_size,
                                             braxen_reader** reader);
BRAXEN_C_API int32_t braxen_reader_open_descriptor(int descriptor, braxen_reader** reader);
BRAXEN_C_API int32_t braxen_reader_free(braxen_reader* reader);

/* Reads the next status and sets *result to a BRAXEN_READ_ value. Answers 0 for ITEM, END and
 * INCOMPLETE; for the others, the status code that says why (*result set all the same). */
BRAXEN_C_API int32_t braxen_reader_next(braxen_reader* reader, int32_t* result);
/* Where the last result's status begins in the input, and its size in bytes (0 when the
 * result has none). */
BRAXEN_C_API int32_t braxen_reader_position(braxen_reader* reader, uint64_t* offset,
                                            uint64_t* size);
/* The status the last braxen_reader_next read. The handle is the reader's, one for all its
 * statuses, and goes with the reader: each braxen_reader_next replaces what it holds, and
 * after a result other than BRAXEN_READ_ITEM its functions answer BRAXEN_E_NO_STATUS.
 * braxen_status_copy keeps one. */
BRAXEN_C_API int32_t braxen_reader_status(braxen_reader* reader, braxen_status** status);

/* --- statuses ----------------------------------------------------------------------------- */

/** What braxen_status_get_info tells of a status. */
typedef struct braxen_status_info {
    int32_t code;              /**< 0 success, negative an error, positive a warning */
    int32_t has_location;      /**< 1: component, file and line are set */
    uint32_t line;             /**< the line it was raised from */
    int32_t description;       /**< BRAXEN_DESCRIPTION_ */
    int32_t description_valid; /**< 0 when the description recorded a failure of its own */
    int32_t reserved;          /**< 0 */
    uint64_t offset;           /**< where a status read from a stream began; 0 for one made here */
    braxen_text component;     /**< the component that raised it; the status holds the text */
    braxen_text file;          /**< the source file it was raised from; the status holds the text */
} braxen_status_info;

BRAXEN_C_API int32_t braxen_status_get_info(braxen_status* status, braxen_status_info* info);
/* A status of one's own with the same code, location and a copy of the description. */
BRAXEN_C_API int32_t braxen_status_copy(braxen_status* status, braxen_status** copy);
BRAXEN_C_API int32_t braxen_status_free(braxen_status* status);

/* What the walk over a generic description gives, one entry per control element in order,
 * then one per value vector that holds values no control element took. */
#define BRAXEN_VISIT_ELEMENT 0 /* a control element with all its values */
#define BRAXEN_VISIT_SHORT 1   /* a control element with fewer values than it asks */
#define BRAXEN_VISIT_UNKNOWN_DATA_TYPE                                                             \
    2                           /* a control element of a data type that names no                  \
                                   vector; no values */
#define BRAXEN_VISIT_LEFTOVER 3 /* values no control element took */

/** One entry of the walk over a generic description. */
typedef struct braxen_element {
    int32_t visit;         /**< BRAXEN_VISIT_ */
    int32_t usage;         /**< the usage type (0 for a leftover) */
    int32_t data_type;     /**< the element's data type (a leftover's: that of its values) */
    uint32_t count;        /**< the count the element states */
    int32_t has_attribute; /**< data types 8 and 9: the element's attribute ID was there */
    int32_t attribute;     /**< that attribute ID */
    int32_t value_type;    /**< the type of the values: BRAXEN_TYPE_NONE, I32, U32, U64, F64,
                              GUID, TEXT */
    int32_t reserved;      /**< 0 */
    size_t value_count;    /**< how many values */
    /** The values (after the attribute ID for data types 8 and 9), an array of value_type. */
    const void* values;
} braxen_element;

/* The walk of a generic description (with doubles or without), as an array the status holds
 * until it is freed or the reader reads on. BRAXEN_E_WRONG_DESCRIPTION for another kind. */
BRAXEN_C_API int32_t braxen_status_elements(braxen_status* status, const braxen_element** elements,
                                            size_t* count);

/** A conflicting-attributes pair; value_type BRAXEN_TYPE_NONE when its value is missing. The
 * value is in the member of its type: i for I32, u for U32 and U64, f for F64, text. */
typedef struct braxen_pair {
    int32_t attribute;  /**< the attribute ID */
    int32_t value_type; /**< BRAXEN_TYPE_ of the value, BRAXEN_TYPE_NONE for none */
    int64_t i;          /**< the value of type I32 */
    uint64_t u;         /**< the value of type U32 or U64 */
    double f;           /**< the value of type F64 */
    braxen_text text;   /**< the value of type TEXT */
} braxen_pair;

BRAXEN_C_API int32_t braxen_status_pairs(braxen_status* status, const braxen_pair** pairs,
                                         size_t* count);
/* The GUID of a device GUID description. */
BRAXEN_C_API int32_t braxen_status_device(braxen_status* status, braxen_guid* device);

/* --- catalogues and formatting ------------------------------------------------------------ */

/* An empty catalogue: every language falls back to the built-in English words. */
BRAXEN_C_API int32_t braxen_catalog_new(braxen_catalog** catalog);
/* Replaces the contents with the JSON catalogue in a file, or in text in memory (`name` is
 * what the error line calls it). On failure the catalogue stays as it was and
 * braxen_catalog_error gives one line "file:line:column: what". */
BRAXEN_C_API int32_t braxen_catalog_load_file(braxen_catalog* catalog, const char* path,
                                              size_t path_size);
BRAXEN_C_API int32_t braxen_catalog_load_text(braxen_catalog* catalog, const char* json,
                                              size_t json_size, const char* name, size_t name_size);
/* The error line of the last failed load (empty after a successful one), copied into the
 * buffer; *size is its size in bytes. See braxen_format_status for the buffer rule. */
BRAXEN_C_API int32_t braxen_catalog_error(braxen_catalog* catalog, char* buffer, size_t capacity,
                                          size_t* size);
/* Frees the caller's handle; the catalogue itself lives on until its last language is freed. */
BRAXEN_C_API int32_t braxen_catalog_free(braxen_catalog* catalog);

/* A language of a catalogue ("de-AT" falls back to "de", then "en"), or of the built-in
 * English words when the catalogue is null. */
BRAXEN_C_API int32_t braxen_language_new(braxen_catalog* catalog, const char* tag, size_t tag_size,
                                         braxen_language** language);
BRAXEN_C_API int32_t braxen_language_free(braxen_language* language);

/* The message of a status (every line ending in "\n"), or the lines of its description. The
 * text goes into the buffer when it fits, followed by a NUL when there is room for one; *size
 * is the size the text needs in bytes, without the NUL. A buffer too small (a null one of
 * capacity 0 too) gets BRAXEN_E_BUFFER_TOO_SMALL and nothing written. Otherwise the
 * formatter's code: 0, or a BRAXEN_W_ warning when the input was not sound. */
BRAXEN_C_API int32_t braxen_format_status(braxen_language* language, braxen_status* status,
                                          char* buffer, size_t capacity, size_t* size);
BRAXEN_C_API int32_t braxen_format_description(braxen_language* language, braxen_status* status,
                                               char* buffer, size_t capacity, size_t* size);

/* --- writing ------------------------------------------------------------------------------ */

/* A new description of a kind (BRAXEN_DESCRIPTION_GENERIC, _GENERIC_F64, _CONFLICTING,
 * _DEVICE_GUID). Its setters answer the description's own state after the call:
 * BRAXEN_E_DESCRIPTION_FAILED once a setter failed (the description records it and travels
 * with it, marked invalid); an argument error (BRAXEN_E_BAD_ARGUMENT, _NULL,
 * _WRONG_DESCRIPTION, _OUT_OF_MEMORY for values that could not be copied) when the call
 * changed nothing. */
BRAXEN_C_API int32_t braxen_description_new(int32_t kind, braxen_description** description);
BRAXEN_C_API int32_t braxen_description_free(braxen_description* description);

/* Generic: a control element of `usage` and its values, an array of `count` values of
 * `value_type` (I32, U32, U64, GUID, TEXT, and F64 in a GENERIC_F64 description), or
 * BRAXEN_TYPE_NONE for an element without values. */
BRAXEN_C_API int32_t braxen_description_set(braxen_description* description, int32_t usage,
                                            int32_t value_type, const void* values, size_t count);
/* Generic: an element of attribute IDs (data type 7). */
BRAXEN_C_API int32_t braxen_description_set_attribute_ids(braxen_description* description,
                                                          int32_t usage, const int32_t* ids,
                                                          size_t count);
/* Generic: an element of values of an enumerated attribute (data type 9). */
BRAXEN_C_API int32_t braxen_description_set_enum_values(braxen_description* description,
                                                        int32_t usage, int32_t attribute,
                                                        const int32_t* values, size_t count);
/* Generic: the attribute (usage 43) and its value (usage 83), values of `value_type` (I32,
 * U32, U64, TEXT, and F64 in a GENERIC_F64 description). */
BRAXEN_C_API int32_t braxen_description_set_attribute_value(braxen_description* description,
                                                            int32_t attribute, int32_t value_type,
                                                            const void* values, size_t count);
/* Conflicting attributes: appends a pair of an attribute and one value of `value_type` (I32,
 * U32, U64, F64, TEXT). */
BRAXEN_C_API int32_t braxen_description_add_pair(braxen_description* description, int32_t attribute,
                                                 int32_t value_type, const void* value);
/* Device GUID: the device's GUID. */
BRAXEN_C_API int32_t braxen_description_set_device(braxen_description* description,
                                                   const braxen_guid* device);

/* A new status with a code, the component and source file that raised it, the line and a
 * copy of the description (which may be null). A null component makes a status without a
 * location, which has no description either. */
BRAXEN_C_API int32_t braxen_status_new(int32_t code, const char* component, size_t component_size,
                                       const char* file, size_t file_size, uint32_t line,
                                       braxen_description* description, braxen_status** status);

/* A writer of statuses into a stream buffer that the writer owns. */
BRAXEN_C_API int32_t braxen_writer_new(braxen_writer** writer);
BRAXEN_C_API int32_t braxen_writer_free(braxen_writer* writer);
/* Appends a status to the stream. A write that fails leaves the writer failed: every later
 * call answers BRAXEN_E_WRITER_FAILED. */
BRAXEN_C_API int32_t braxen_writer_write(braxen_writer* writer, braxen_status* status);
/* The stream so far; the bytes stay valid until the next write or the writer is freed. */
BRAXEN_C_API int32_t braxen_writer_data(braxen_writer* writer, const uint8_t** data, size_t* size);
/* Writes the stream so far to a file (replacing it). */
BRAXEN_C_API int32_t braxen_writer_save(braxen_writer* writer, const char* path, size_t path_size);

#ifdef __cplusplus
}
#endif

#endif
