/* The C interface used from C: the example's statuses built, written, read back, walked and
 * formatted; the handle checks; damaged streams; catalogue errors; the setters' argument
 * checks. Compiled as C11.
 * cInterfaceTest [STREAM CATALOG EXPECTED_EN EXPECTED_DE]
 * (STREAM: the example writer's stream; EXPECTED_*: its messages in English and German).
 * Without them (as a memory checker runs every test program, with options of its own, which
 * are ignored) the stream is the one this program writes, and the checks that need the files
 * are left out. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <io.h>
/* The binary flag keeps Windows from turning CR LF into LF and from taking a Ctrl-Z byte as the
   end, both of which would alter the stream. */
#define OPEN_READ(path) _open(path, _O_RDONLY | _O_BINARY)
#define CLOSE _close
#else
#include <unistd.h>
#define OPEN_READ(path) open(path, O_RDONLY)
#define CLOSE close
#endif

#include <braxen/c/braxen.h>

#include "exampleStatuses.h"

/* Raised by CHECK and by the two tests that compare tables of cases; main compares it before and
   after a test to print ok or FAIL, and takes the exit code from it. */
static int failures = 0;
/* Set by main before a test runs, so that a failure inside the shared checkExampleReader still
   names the test that called it. */
static const char* current = "";

/* A failed check is counted and the test goes on, so code that depends on a checked value has to
   guard itself, as the element and pair counts below do. The do-while makes the macro a single
   statement, usable in an if without braces. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s: %s:%d: check failed: %s\n", current, __FILE__, __LINE__,          \
                    #condition);                                                                   \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)
/* Evaluates its operands once, so calls that move a reader or free a handle can stand inside. The
   message shows the expression, not the two values. */
#define CHECK_EQ(expected, actual) CHECK((expected) == (actual))

/* The holder owns data and releases it with free. An empty file gives NULL and 0. */
typedef struct {
    unsigned char* data;
    size_t size;
} bytes;

/* NULL when the program runs without files. main sets the four paths together or leaves them all
   NULL, so testing one of them tells about the others. */
static const char* streamPath;
static const char* catalogPath;
/* The example's stream: the file's, or the one written here. */
static bytes exampleStream;
/* Indexed like the tags in formatsInTwoLanguages: 0 is English, 1 is German. */
static const char* expectedPaths[2];
/* The lines the example's writer raised its statuses at. */
static uint32_t exampleLines[EXAMPLE_STATUS_COUNT];

/* Ends the program with code 2 if the file can't be opened, so callers don't check for that. The
   caller frees the data. */
static bytes readFile(const char* path) {
    bytes result = {NULL, 0};
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        fprintf(stderr, "cannot open %s\n", path);
        exit(2);
    }
    unsigned char chunk[4096];
    size_t got;
    /* The buffer grows by what was read: a file of 5000 bytes comes as 4096, then 904, then 0,
       which ends the loop. In the first round realloc gets NULL and acts as malloc. */
    while ((got = fread(chunk, 1, sizeof chunk, file)) != 0) {
        result.data = realloc(result.data, result.size + got + 1);
        memcpy(result.data + result.size, chunk, got);
        result.size += got;
    }
    fclose(file);
    return result;
}

/* Compares by size, since a braxen_text carries its length and need not end in a NUL. The size
   test comes first, so memcmp stays within both texts. */
static int textIs(braxen_text text, const char* expected) {
    return text.size == strlen(expected) && memcmp(text.data, expected, text.size) == 0;
}

/* Builds the statuses with the lines found in the stream, as other line numbers would give other
   bytes. With files given, this compares the C writer with the example's writer; without them, it
   shows that writing twice gives the same bytes. */
static void writesTheExampleByteForByte(void) {
    braxen_status* statuses[EXAMPLE_STATUS_COUNT];
    CHECK_EQ(0, example_make_statuses(exampleLines, statuses));
    braxen_writer* writer = NULL;
    CHECK_EQ(0, braxen_writer_new(&writer));
    for (int i = 0; i < EXAMPLE_STATUS_COUNT; ++i) {
        CHECK_EQ(0, braxen_writer_write(writer, statuses[i]));
    }
    const uint8_t* data = NULL;
    size_t size = 0;
    CHECK_EQ(0, braxen_writer_data(writer, &data, &size));
    CHECK_EQ(exampleStream.size, size);
    /* The sizes are compared again because the check above doesn't stop the test, and memcmp must
       not run past the shorter buffer. */
    CHECK(size == exampleStream.size && memcmp(data, exampleStream.data, size) == 0);
    CHECK_EQ(0, braxen_writer_free(writer));
    example_free_statuses(statuses);
}

/* Reads the example's four statuses from a reader and checks what they hold. */
static void checkExampleReader(braxen_reader* reader) {
    /* Same values and order as the tables in example_make_statuses; a change there must be made
       here too. */
    static const int32_t codes[] = {-71010, 71020, -71030, -71040};
    static const int32_t kinds[] = {BRAXEN_DESCRIPTION_GENERIC, BRAXEN_DESCRIPTION_GENERIC_F64,
                                    BRAXEN_DESCRIPTION_CONFLICTING, BRAXEN_DESCRIPTION_DEVICE_GUID};
    braxen_status* status = NULL;
    /* Fetched once, before the first item: the same handle shows whichever status the reader has
       just read. */
    CHECK_EQ(0, braxen_reader_status(reader, &status));
    uint64_t previous = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t result = -1;
        CHECK_EQ(0, braxen_reader_next(reader, &result));
        CHECK_EQ(BRAXEN_READ_ITEM, result);
        braxen_status_info info;
        CHECK_EQ(0, braxen_status_get_info(status, &info));
        CHECK_EQ(codes[i], info.code);
        CHECK_EQ(1, info.has_location);
        CHECK_EQ(exampleLines[i], info.line);
        CHECK(textIs(info.component, "exampleDriver"));
        CHECK(textIs(info.file, "examples/roundtrip/writer.cpp"));
        CHECK_EQ(kinds[i], info.description);
        CHECK_EQ(1, info.description_valid);
        /* The first status begins at offset 0 and later ones must lie strictly further on, so an
           offset that stands still fails. */
        CHECK(i == 0 ? info.offset == 0 : info.offset > previous);
        previous = info.offset;
        const braxen_element* elements = NULL;
        size_t count = 0;
        const braxen_pair* pairs = NULL;
        braxen_guid device;
        if (i == 0) {
            CHECK_EQ(0, braxen_status_elements(status, &elements, &count));
            /* Eight calls in describe_sample_rate give ten elements: the two that set an
               attribute's value add two each, the other six add one, so 2 * 2 + 6 = 10. */
            CHECK_EQ((size_t)10, count);
            /* The checks below index up to element 8, so a different count skips them. */
            if (count != 10) {
                fprintf(stderr, "%zu elements\n", count);
                continue;
            }
            /* attribute and value: 43 with the attribute's ID, 83 with the ID and the value */
            CHECK(elements[0].usage == 43 && elements[0].data_type == BRAXEN_TYPE_ATTRIBUTE);
            CHECK(elements[0].has_attribute == 1 && elements[0].attribute == 501);
            CHECK(elements[1].usage == 83 && elements[1].value_type == BRAXEN_TYPE_U32);
            /* values has no type of its own and must be read through the one that value_type
               names, here uint32_t. */
            CHECK(elements[1].value_count == 1 &&
                  ((const uint32_t*)elements[1].values)[0] == 2500000u);
            CHECK(elements[4].usage == 1001 && elements[4].value_type == BRAXEN_TYPE_TEXT);
            /* The text was set with a tab between the channels and reads back with a space in its
               place. */
            CHECK(elements[4].value_count == 1 &&
                  textIs(((const braxen_text*)elements[4].values)[0], "devA/ch0 devA/ch1"));
            /* Set as a plain I32 of 601 on attribute 502, it comes back as an enum value. It is at
               index 7 because attribute 501 takes two elements, four single ones follow, and index
               6 holds the ID of 502. */
            CHECK(elements[7].usage == 83 && elements[7].data_type == BRAXEN_TYPE_ENUM_VALUE);
            CHECK(elements[7].attribute == 502 && elements[7].value_count == 1 &&
                  ((const int32_t*)elements[7].values)[0] == 601);
            /* Set from the array 602, 601, so a 601 at index 1 shows that the order of the values
               is kept. */
            CHECK(elements[8].usage == 1006 && elements[8].value_count == 2 &&
                  ((const int32_t*)elements[8].values)[1] == 601);
            for (size_t k = 0; k < count; ++k) {
                CHECK_EQ(BRAXEN_VISIT_ELEMENT, elements[k].visit);
            }
            /* A generic description holds elements, so asking it for pairs must give an error; the
               conflicting one below is asked the other way round. */
            CHECK_EQ(BRAXEN_E_WRONG_DESCRIPTION, braxen_status_pairs(status, &pairs, &count));
        } else if (i == 1) {
            CHECK_EQ(0, braxen_status_elements(status, &elements, &count));
            /* Index 3 is the range from -10 to 10: the attribute and its value take 0 and 1, the
               maximum takes 2. The count is tested first so that a shorter list isn't indexed. */
            CHECK(count == 5 && elements[3].value_type == BRAXEN_TYPE_F64 &&
                  elements[3].value_count == 2 && ((const double*)elements[3].values)[0] == -10.0);
        } else if (i == 2) {
            CHECK_EQ(0, braxen_status_pairs(status, &pairs, &count));
            CHECK_EQ((size_t)3, count);
            if (count != 3) {
                continue;
            }
            /* A pair holds its value in a field chosen by value_type: f for a double, text for a
               text. */
            CHECK(pairs[0].attribute == 504 && pairs[0].value_type == BRAXEN_TYPE_F64 &&
                  pairs[0].f == 5.0);
            CHECK(pairs[2].attribute == 505 && pairs[2].value_type == BRAXEN_TYPE_TEXT &&
                  textIs(pairs[2].text, "devA/ch2"));
            CHECK_EQ(BRAXEN_E_WRONG_DESCRIPTION, braxen_status_elements(status, &elements, &count));
        } else {
            CHECK_EQ(0, braxen_status_device(status, &device));
            /* The GUID's first field is stored with its low byte first: 6B29FC40 begins with 0x40
               and has 0x6B at index 3. The last eight bytes stand in written order, so 0xDA is at
               the end. */
            CHECK(device.bytes[0] == 0x40 && device.bytes[3] == 0x6B && device.bytes[15] == 0xDA);
        }
    }
    int32_t result = -1;
    CHECK_EQ(0, braxen_reader_next(reader, &result));
    CHECK_EQ(BRAXEN_READ_END, result);
    braxen_status_info info;
    /* Once the end is reached the handle is still valid but holds no status, so the last one can't
       be taken for a new one. */
    CHECK_EQ(BRAXEN_E_NO_STATUS, braxen_status_get_info(status, &info));
}

/* Runs the same checks on a reader over memory, over a path and over a descriptor, so the three
   ways of opening must agree. The last two need the stream's file. */
static void readsTheExampleFromEverySource(void) {
    braxen_reader* reader = NULL;
    CHECK_EQ(0, braxen_reader_open_memory(exampleStream.data, exampleStream.size, &reader));
    checkExampleReader(reader);
    CHECK_EQ(0, braxen_reader_free(reader));
    if (streamPath == NULL) {
        return;
    }

    CHECK_EQ(0, braxen_reader_open_path(streamPath, strlen(streamPath), &reader));
    checkExampleReader(reader);
    CHECK_EQ(0, braxen_reader_free(reader));

    const int descriptor = OPEN_READ(streamPath);
    CHECK(descriptor >= 0);
    CHECK_EQ(0, braxen_reader_open_descriptor(descriptor, &reader));
    checkExampleReader(reader);
    CHECK_EQ(0, braxen_reader_free(reader));
    /* The descriptor was opened here and is closed here, after the reader that used it has been
       freed. */
    CLOSE(descriptor);

    /* Paths go in with their length, without the NUL: "no/such/file" has 12 bytes. A changed path
       needs a changed number. */
    CHECK_EQ(BRAXEN_E_CANNOT_OPEN, braxen_reader_open_path("no/such/file", 12, &reader));
}

/* Formats the whole stream once per language and compares the result with the expected file. The
   tag de-AT must give the same messages as the German file. */
static void formatsInTwoLanguages(void) {
    static const char* tags[] = {"en", "de-AT"};
    if (catalogPath == NULL) {
        return;
    }
    braxen_catalog* catalog = NULL;
    CHECK_EQ(0, braxen_catalog_new(&catalog));
    CHECK_EQ(0, braxen_catalog_load_file(catalog, catalogPath, strlen(catalogPath)));
    for (int t = 0; t < 2; ++t) {
        braxen_language* language = NULL;
        CHECK_EQ(0, braxen_language_new(catalog, tags[t], strlen(tags[t]), &language));
        braxen_reader* reader = NULL;
        CHECK_EQ(0, braxen_reader_open_path(streamPath, strlen(streamPath), &reader));
        braxen_status* status = NULL;
        braxen_reader_status(reader, &status);
        char all[8192];
        size_t used = 0;
        int32_t result;
        /* An error ends the loop like the end of the stream does; the messages then missing show
           up in the size comparison below. */
        while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
            size_t size = 0;
            /* Messages are appended without a gap: used moves on by the size of each message,
               which counts no NUL, and the buffer offered shrinks by as much. */
            CHECK_EQ(0,
                     braxen_format_status(language, status, all + used, sizeof all - used, &size));
            used += size;
        }
        bytes expected = readFile(expectedPaths[t]);
        CHECK(used == expected.size && memcmp(all, expected.data, used) == 0);
        free(expected.data);
        braxen_reader_free(reader);
        CHECK_EQ(0, braxen_language_free(language));
    }
    CHECK_EQ(0, braxen_catalog_free(catalog));
}

static void formatsIntoBuffersOfEverySize(void) {
    braxen_status* statuses[EXAMPLE_STATUS_COUNT];
    CHECK_EQ(0, example_make_statuses(exampleLines, statuses));
    braxen_language* english = NULL;
    /* Without a catalogue the messages come out in English, as the checks below show. */
    CHECK_EQ(0, braxen_language_new(NULL, "", 0, &english));
    size_t size = 0;
    /* A first call with no buffer asks for the size: it answers that the buffer is too small, yet
       stores the number of bytes needed. */
    CHECK_EQ(BRAXEN_E_BUFFER_TOO_SMALL, braxen_format_status(english, statuses[3], NULL, 0, &size));
    CHECK(size > 0);
    char* exact = malloc(size);
    char small[8];
    /* A known filling, to show below that a call refused for lack of room writes no part of the
       message at either end of the buffer. */
    memset(small, 'x', sizeof small);
    size_t again = 0;
    CHECK_EQ(BRAXEN_E_BUFFER_TOO_SMALL,
             braxen_format_status(english, statuses[3], small, sizeof small, &again));
    /* The size reported is that of the whole message, not of the part that would fit in 8 bytes. */
    CHECK_EQ(size, again);
    CHECK(small[0] == 'x' && small[7] == 'x');
    /* A buffer of exactly the reported size is enough; the message may not demand room for a NUL. */
    CHECK_EQ(0, braxen_format_status(english, statuses[3], exact, size, &again));
    /* The 44 bytes end at the colon after the file name, because the line number that follows
       depends on the stream. The file's folders are left out of the message. */
    CHECK(memcmp(exact, "Error -71040 from exampleDriver (writer.cpp:", 44) == 0);
    CHECK(strstr(exact, ")\n  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n") != NULL);
    CHECK(exact[size - 1] == '\n');
    free(exact);
    char description[256];
    CHECK_EQ(
        0, braxen_format_description(english, statuses[3], description, sizeof description, &size));
    /* The description comes without the message's first line. As strcmp is used, a NUL must follow
       the text when the buffer has room for it. */
    CHECK(strcmp(description, "  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n") == 0);
    braxen_language_free(english);
    example_free_statuses(statuses);
}

/* Passes null, freed, foreign and borrowed handles and checks that each gives its own error code
   instead of a crash. */
static void everyHandleIsChecked(void) {
    braxen_writer* writer = NULL;
    braxen_reader* reader = NULL;
    CHECK_EQ(0, braxen_writer_new(&writer));
    CHECK_EQ(0, braxen_reader_open_memory("", 0, &reader));
    braxen_status* borrowed = NULL;
    CHECK_EQ(0, braxen_reader_status(reader, &borrowed));
    /* Freed on purpose, so that the cases below can pass a pointer that once was a valid writer. */
    braxen_writer* freed = NULL;
    CHECK_EQ(0, braxen_writer_new(&freed));
    CHECK_EQ(0, braxen_writer_free(freed));
    int32_t result = 0;
    uint64_t offset = 0;
    braxen_status_info info;
    braxen_reader* unopened = NULL;
    /* The calls run while the array is being initialized, and C leaves their order open, so no
       case may rely on the effect of another. Cases that share result, info or unopened compare
       just the returned code. */
    struct {
        const char* what;
        int32_t expected;
        int32_t got;
    } cases[] = {
        {"null reader", BRAXEN_E_NULL, braxen_reader_next(NULL, &result)},
        {"writer as reader", BRAXEN_E_WRONG_HANDLE,
         braxen_reader_next((braxen_reader*)writer, &result)},
        {"reader as writer", BRAXEN_E_WRONG_HANDLE, braxen_writer_free((braxen_writer*)reader)},
        {"freed writer", BRAXEN_E_INVALID_HANDLE, braxen_writer_free(freed)},
        {"freed writer written", BRAXEN_E_INVALID_HANDLE, braxen_writer_write(freed, borrowed)},
        {"a word that is no handle", BRAXEN_E_INVALID_HANDLE,
         braxen_reader_position((braxen_reader*)(uintptr_t)0x1234567, &offset, NULL)},
        {"a pointer that is no handle", BRAXEN_E_INVALID_HANDLE,
         braxen_status_get_info((braxen_status*)&info, &info)},
        {"the reader's status freed", BRAXEN_E_NOT_OWNER, braxen_status_free(borrowed)},
        {"the reader's status before an item", BRAXEN_E_NO_STATUS,
         braxen_status_get_info(borrowed, &info)},
        {"a null result", BRAXEN_E_NULL, braxen_reader_next(reader, NULL)},
        {"a null catalogue freed", BRAXEN_E_NULL, braxen_catalog_free(NULL)},
        {"a null language freed", BRAXEN_E_NULL, braxen_language_free(NULL)},
        {"a negative descriptor", BRAXEN_E_BAD_ARGUMENT,
         braxen_reader_open_descriptor(-1, &unopened)},
        {"a path with a NUL inside", BRAXEN_E_BAD_ARGUMENT,
         braxen_reader_open_path("a\0b", 3, &unopened)},
        {"a path that names nothing", BRAXEN_E_CANNOT_OPEN,
         braxen_reader_open_path("no/such/log.bin", 15, &unopened)},
        {"saving into a folder that is not there", BRAXEN_E_WRITE_FAILED,
         braxen_writer_save(writer, "no/such/dir/x.bin", 17)},
    };
    /* Compared in a loop rather than with CHECK, so that the message can name the case and show
       both codes. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (cases[i].expected != cases[i].got) {
            fprintf(stderr, "everyHandleIsChecked: %s: %d, not %d\n", cases[i].what,
                    (int)cases[i].got, (int)cases[i].expected);
            ++failures;
        }
    }
    /* The three failed opens share this pointer, and none of them may have stored a reader in it. */
    CHECK(unopened == NULL);
    /* What a writer saves reads back: here nothing, an empty log. */
    CHECK_EQ(0, braxen_writer_save(writer, "cInterfaceSaved.bin", 19));
    CHECK_EQ(0, braxen_reader_open_path("cInterfaceSaved.bin", 19, &unopened));
    CHECK_EQ(0, braxen_reader_next(unopened, &result));
    CHECK_EQ(BRAXEN_READ_END, result);
    CHECK_EQ(0, braxen_reader_free(unopened));
    /* Comes after the reader is freed, since Windows doesn't normally let a file be deleted while
       it is open. */
    remove("cInterfaceSaved.bin");
    CHECK_EQ(0, braxen_reader_free(reader));
    /* The reader's status goes with the reader. */
    CHECK_EQ(BRAXEN_E_INVALID_HANDLE, braxen_status_get_info(borrowed, &info));
    /* Freeing a reader twice must be answered with an error, just like using its status after it
       is gone. */
    CHECK_EQ(BRAXEN_E_INVALID_HANDLE, braxen_reader_free(reader));
    CHECK_EQ(0, braxen_writer_free(writer));
}

static void damagedStreamsStopWithTheirOffset(void) {
    /* A copy, because a byte is changed below and the tests that follow still need the example's
       stream as it was. */
    bytes stream = {malloc(exampleStream.size), exampleStream.size};
    memcpy(stream.data, exampleStream.data, stream.size);
    braxen_reader* reader = NULL;
    int32_t result = -1;
    uint64_t offset = 0, size = 0;
    braxen_reader_open_memory(stream.data, stream.size, &reader);
    CHECK_EQ(0, braxen_reader_next(reader, &result));
    CHECK_EQ(0, braxen_reader_position(reader, &offset, &size));
    /* The first status starts at 0, so its size is the offset of the second. If it were 200 bytes
       long, the cut stream would have 240 and both damaged reads would have to report 200. */
    const uint64_t second = size;
    braxen_reader_free(reader);
    /* Cut inside the second status. */
    braxen_reader_open_memory(stream.data, (size_t)second + 40, &reader);
    CHECK_EQ(0, braxen_reader_next(reader, &result));
    CHECK_EQ(BRAXEN_READ_ITEM, result);
    CHECK_EQ(0, braxen_reader_next(reader, &result));
    /* A status cut short is no error: the call returns 0 and says incomplete in the result. The
       malformed one below returns a negative code as well. */
    CHECK_EQ(BRAXEN_READ_INCOMPLETE, result);
    CHECK_EQ(0, braxen_reader_position(reader, &offset, NULL));
    /* The position is the start of the status that could not be read, not the place where the
       bytes ran out. */
    CHECK_EQ(second, offset);
    braxen_reader_free(reader);

    /* The second status's location flag is neither 0 nor 1. */
    stream.data[second + 4] = 7;
    braxen_reader_open_memory(stream.data, stream.size, &reader);
    CHECK_EQ(0, braxen_reader_next(reader, &result));
    /* The first status is whole and still has to be delivered; the damage shows when the reader
       comes to the second. */
    CHECK(braxen_reader_next(reader, &result) < 0);
    CHECK_EQ(BRAXEN_READ_MALFORMED, result);
    CHECK_EQ(0, braxen_reader_position(reader, &offset, NULL));
    CHECK_EQ(second, offset);
    braxen_status* status = NULL;
    braxen_status_info info;
    braxen_reader_status(reader, &status);
    /* After the failed read the handle must not go on showing the first status. */
    CHECK_EQ(BRAXEN_E_NO_STATUS, braxen_status_get_info(status, &info));
    braxen_reader_free(reader);
    free(stream.data);
}

static void catalogueErrorsKeepWhatWasLoaded(void) {
    /* The two escaped bytes are the UTF-8 form of ä. The second escape ends at the t because t is
       no hex digit; a letter from a to f there would become part of it. */
    static const char good[] =
        "{\"languages\": {\"de\": {\"texts\": {\"device\": \"Ger\xC3\xA4t\"}}}}";
    /* Valid JSON with a number where a text belongs, so it gives the type error and not the syntax
       error. */
    static const char bad[] = "{\"languages\": {\"de\": {\"texts\": {\"device\": 5}}}}";
    braxen_catalog* catalog = NULL;
    braxen_catalog_new(&catalog);
    CHECK_EQ(0, braxen_catalog_load_text(catalog, good, strlen(good), "good.json", 9));
    CHECK_EQ(BRAXEN_E_CATALOG_TYPE,
             braxen_catalog_load_text(catalog, bad, strlen(bad), "bad.json", 8));
    char line[256];
    size_t size = 0;
    CHECK_EQ(0, braxen_catalog_error(catalog, line, sizeof line, &size));
    /* The error begins with the name given to the load call and the line, here 1; these are the 11
       bytes compared. */
    CHECK(strncmp(line, "bad.json:1:", 11) == 0);
    CHECK_EQ(BRAXEN_E_CATALOG_SYNTAX, braxen_catalog_load_text(catalog, "{", 1, "cut.json", 8));
    CHECK_EQ(BRAXEN_E_CATALOG_UNREADABLE, braxen_catalog_load_file(catalog, "no/such", 7));

    braxen_language* german = NULL;
    CHECK_EQ(0, braxen_language_new(catalog, "de", 2, &german));
    /* While a language uses the catalogue, loading is refused, even with a text that loaded
       before. */
    CHECK_EQ(BRAXEN_E_BUSY, braxen_catalog_load_text(catalog, good, strlen(good), "good.json", 9));
    /* The handle's free leaves the catalogue to its language. */
    CHECK_EQ(0, braxen_catalog_free(catalog));
    braxen_status* statuses[EXAMPLE_STATUS_COUNT];
    example_make_statuses(exampleLines, statuses);
    char text[256];
    CHECK_EQ(0, braxen_format_description(german, statuses[3], text, sizeof text, &size));
    /* The word from the first load is still there after three failed ones. The 11 bytes are two
       spaces, six for the word, whose ä takes two, then a colon, a space and a brace. */
    CHECK(strncmp(text, "  Ger\xC3\xA4t: {", 11) == 0);
    example_free_statuses(statuses);
    CHECK_EQ(0, braxen_language_free(german));
}

static void settersCheckTheirArguments(void) {
    braxen_description* generic = NULL;
    braxen_description* device = NULL;
    braxen_description_new(BRAXEN_DESCRIPTION_GENERIC, &generic);
    braxen_description_new(BRAXEN_DESCRIPTION_DEVICE_GUID, &device);
    const double value = 1.5;
    const int32_t one = 1;
    const braxen_guid guid = {{0}};
    braxen_description* none = NULL;
    braxen_status* noStatus = NULL;
    /* Again the calls run during initialization, in no fixed order. The double refused here is
       accepted by the kind that describe_voltage fills, so the error comes from the description's
       kind and not from the value. */
    struct {
        const char* what;
        int32_t expected;
        int32_t got;
    } cases[] = {
        {"doubles into a description without", BRAXEN_E_BAD_ARGUMENT,
         braxen_description_set(generic, 1001, BRAXEN_TYPE_F64, &value, 1)},
        {"an unknown value type", BRAXEN_E_BAD_ARGUMENT,
         braxen_description_set(generic, 1001, 5, &one, 1)},
        {"null values", BRAXEN_E_NULL,
         braxen_description_set(generic, 1001, BRAXEN_TYPE_I32, NULL, 2)},
        {"a GUID as an attribute's value", BRAXEN_E_BAD_ARGUMENT,
         braxen_description_set_attribute_value(generic, 501, BRAXEN_TYPE_GUID, &guid, 1)},
        {"a pair into a generic description", BRAXEN_E_WRONG_DESCRIPTION,
         braxen_description_add_pair(generic, 501, BRAXEN_TYPE_I32, &one)},
        {"values into a device description", BRAXEN_E_WRONG_DESCRIPTION,
         braxen_description_set(device, 1001, BRAXEN_TYPE_I32, &one, 1)},
        {"a description of no kind", BRAXEN_E_BAD_ARGUMENT, braxen_description_new(9, &none)},
        {"a status with a file but no component", BRAXEN_E_BAD_ARGUMENT,
         braxen_status_new(1, NULL, 0, "f", 1, 0, NULL, &noStatus)},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (cases[i].expected != cases[i].got) {
            fprintf(stderr, "settersCheckTheirArguments: %s: %d, not %d\n", cases[i].what,
                    (int)cases[i].got, (int)cases[i].expected);
            ++failures;
        }
    }
    /* A failed call leaves the caller's pointer as it was. */
    CHECK(none == NULL && noStatus == NULL);
    /* None of them changed the description. */
    braxen_status* status = NULL;
    CHECK_EQ(0, braxen_status_new(-1, "c", 1, "f", 1, 2, generic, &status));
    const braxen_element* elements = NULL;
    /* Starts at 5 so that a call that doesn't store the count can't pass for an empty description. */
    size_t count = 5;
    CHECK_EQ(0, braxen_status_elements(status, &elements, &count));
    CHECK_EQ((size_t)0, count);
    braxen_status_free(status);
    /* Each byte that begins no UTF-8 sequence stands for U+FFFD. */
    const braxen_text broken[] = {{"\xC3(", 2}, {"\xC0\xAF", 2}, {"a\xF0\x9F\x98", 4}};
    /* In the first text the bracket doesn't continue the sequence, so one byte is replaced and the
       bracket stays. In the second neither byte can begin a sequence, giving two. The third is cut
       after three of four bytes, giving three. */
    const char* const read[] = {"\xEF\xBF\xBD(", "\xEF\xBF\xBD\xEF\xBF\xBD",
                                "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"};
    CHECK_EQ(0, braxen_description_set(generic, 1001, BRAXEN_TYPE_TEXT, broken, 3));
    /* The same description serves a second status: making a status doesn't use it up, and the
       caller still frees it at the end. */
    CHECK_EQ(0, braxen_status_new(-1, "c", 1, "f", 1, 2, generic, &status));
    CHECK_EQ(0, braxen_status_elements(status, &elements, &count));
    CHECK(count == 1 && elements[0].value_count == 3);
    /* Repeats the conditions of the check above, which doesn't stop the test, and keeps i within
       the three expected texts. */
    for (size_t i = 0; count == 1 && i < elements[0].value_count && i < 3; ++i) {
        CHECK(textIs(((const braxen_text*)elements[0].values)[i], read[i]));
    }
    braxen_status_free(status);
    /* A status without a location. */
    CHECK_EQ(0, braxen_status_new(-7, NULL, 0, NULL, 0, 0, NULL, &status));
    braxen_status_info info;
    CHECK_EQ(0, braxen_status_get_info(status, &info));
    CHECK(info.code == -7 && info.has_location == 0 && info.description == BRAXEN_DESCRIPTION_NONE);
    braxen_status_free(status);
    braxen_description_free(generic);
    braxen_description_free(device);
}

/* The stream the example's writer wrote, or the one this program writes, and the lines its
 * statuses were raised at. */
static int loadExample(void) {
    /* Other numbers would do as well: the tests compare with exampleLines and not with these. */
    static const uint32_t defaultLines[EXAMPLE_STATUS_COUNT] = {37, 41, 45, 49};
    if (streamPath == NULL) {
        braxen_status* statuses[EXAMPLE_STATUS_COUNT];
        braxen_writer* writer = NULL;
        memcpy(exampleLines, defaultLines, sizeof exampleLines);
        if (example_make_statuses(exampleLines, statuses) != 0 || braxen_writer_new(&writer) != 0) {
            return 0;
        }
        for (int i = 0; i < EXAMPLE_STATUS_COUNT; ++i) {
            braxen_writer_write(writer, statuses[i]);
        }
        const uint8_t* data = NULL;
        braxen_writer_data(writer, &data, &exampleStream.size);
        /* Copied because the writer is freed below, while the stream is needed until the end of
           main. */
        exampleStream.data = malloc(exampleStream.size);
        memcpy(exampleStream.data, data, exampleStream.size);
        braxen_writer_free(writer);
        example_free_statuses(statuses);
        return 1;
    }
    exampleStream = readFile(streamPath);
    braxen_reader* reader = NULL;
    if (braxen_reader_open_memory(exampleStream.data, exampleStream.size, &reader) != 0) {
        return 0;
    }
    braxen_status* status = NULL;
    braxen_reader_status(reader, &status);
    int32_t result = 0;
    /* If the stream holds fewer statuses, the remaining lines stay 0 and loading still succeeds;
       the test that reads the items then reports the gap. */
    for (int i = 0; i < EXAMPLE_STATUS_COUNT && braxen_reader_next(reader, &result) == 0 &&
                    result == BRAXEN_READ_ITEM;
         ++i) {
        braxen_status_info info;
        braxen_status_get_info(status, &info);
        exampleLines[i] = info.line;
    }
    braxen_reader_free(reader);
    return 1;
}

/* Returns 0 if the checks passed, 1 if some failed and 2 if the tests could not be run. */
int main(int argc, char** argv) {
    const char* files[4] = {NULL, NULL, NULL, NULL};
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        /* Arguments that begin with two dashes are skipped, and so is whatever follows the fourth
           path. */
        if (strncmp(argv[i], "--", 2) != 0 && positional < 4) {
            files[positional++] = argv[i];
        }
    }
    /* All four or none: formatsInTwoLanguages tests the catalogue's path alone and then uses the
       other three. */
    if (positional != 0 && positional != 4) {
        fprintf(stderr, "usage: cInterfaceTest [STREAM CATALOG EXPECTED_EN EXPECTED_DE]\n");
        return 2;
    }
    streamPath = files[0];
    catalogPath = files[1];
    expectedPaths[0] = files[2];
    expectedPaths[1] = files[3];
    if (!loadExample()) {
        fprintf(stderr, "cInterfaceTest: no example stream\n");
        return 2;
    }
    /* A test runs only if it is listed here. The name is what CHECK prints through current. */
    static const struct {
        const char* name;
        void (*run)(void);
    } tests[] = {
        {"writesTheExampleByteForByte", writesTheExampleByteForByte},
        {"readsTheExampleFromEverySource", readsTheExampleFromEverySource},
        {"formatsInTwoLanguages", formatsInTwoLanguages},
        {"formatsIntoBuffersOfEverySize", formatsIntoBuffersOfEverySize},
        {"everyHandleIsChecked", everyHandleIsChecked},
        {"damagedStreamsStopWithTheirOffset", damagedStreamsStopWithTheirOffset},
        {"catalogueErrorsKeepWhatWasLoaded", catalogueErrorsKeepWhatWasLoaded},
        {"settersCheckTheirArguments", settersCheckTheirArguments},
    };
    for (size_t i = 0; i < sizeof tests / sizeof tests[0]; ++i) {
        current = tests[i].name;
        const int before = failures;
        tests[i].run();
        printf("%s %s\n", failures == before ? "ok  " : "FAIL", current);
        /* Flushed at once, so that the results so far are not lost in the buffer if the next test
           crashes. */
        fflush(stdout);
    }
    free(exampleStream.data);
    return failures == 0 ? 0 : 1;
}
