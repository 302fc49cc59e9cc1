/*
 * Builds the inputs of the formatting tests. Forged fields are written to a stream in memory and
 * read back through the description's own readExternal, so a description can hold control elements
 * that contradict its values. Statuses are raised with a fixed location, either around a
 * description the caller supplies or around one the example driver makes. A failed step is
 * reported through GoogleTest, so these helpers have to run inside a test.
 */
#include "formatTestSupport.h"

#include <gtest/gtest.h>

#include "braxen/format/formatCodes.h"
#include "exampleCatalog.h"
#include "velkan/velkanStream.h"

namespace nFORMATTEST {

using namespace nBRAXEN100;

namespace {

// Writes each list as a 32-bit count followed by its items, in the order readExternal expects. The
// elements are not checked against the values: an element with count 2 beside a single i32 goes
// out just so.
void writeBase(const tForged& fields, nVELKAN100::iObjectWriter& writer, std::int32_t& status) {
    const auto count = [](const auto& values) { return static_cast<std::uint32_t>(values.size()); };
    writer.writeU32(count(fields.i32), status);
    for (const std::int32_t value : fields.i32) {
        writer.writeI32(value, status);
    }
    writer.writeU32(count(fields.u32), status);
    for (const std::uint32_t value : fields.u32) {
        writer.writeU32(value, status);
    }
    writer.writeU32(count(fields.u64), status);
    for (const std::uint64_t value : fields.u64) {
        writer.writeU64(value, status);
    }
    writer.writeU32(count(fields.guids), status);
    for (const _GUID& value : fields.guids) {
        nVELKAN100::tGUID(value).writeExternal(writer, status);
    }
    writer.writeU32(count(fields.strings), status);
    for (const std::u16string& value : fields.strings) {
        writer.writeWideString(nSTL::wstring(value.data(), value.size()), status);
    }
    writer.writeU32(count(fields.elements), status);
    for (const _tUsageAndDataType& element : fields.elements) {
        writer.writeI32(element.usageType, status);
        writer.writeI32(element.dataType, status);
        writer.writeU32(element.count, status);
    }
    // A default status ends the base part, so the description reads back with no internal error.
    nDRAVIK100::tStatus2().writeExternal(writer, status);
}

template <class Description>
void readFrom(const nVELKAN100::tMemoryObjectWriter& writer, Description& description) {
    nVELKAN100::tMemoryObjectReader reader(writer.data(), writer.bytes().size());
    std::int32_t status = 0;
    description.readExternal(reader, status);
    ASSERT_EQ(status, 0);
    // Bytes left over would mean that writer and reader disagree about the layout.
    ASSERT_EQ(reader.remaining(), 0u);
}

} // namespace

void readForged(const tForged& fields, tGenericStatusDescription& description) {
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    writeBase(fields, writer, status);
    // ASSERT_EQ returns from this function only, leaving the description unread while the calling
    // test goes on.
    ASSERT_EQ(status, 0);
    readFrom(writer, description);
}

void readForged(const tForged& fields, tGenericStatusDescriptionWithF64& description) {
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    // The doubles come before the base fields in this class's stream.
    writer.writeU32(static_cast<std::uint32_t>(fields.f64.size()), status);
    for (const double value : fields.f64) {
        writer.writeF64(value, status);
    }
    writeBase(fields, writer, status);
    ASSERT_EQ(status, 0);
    readFrom(writer, description);
}

nDRAVIK100::tStatus2 statusWith(std::int32_t code,
                                const nDRAVIK100::iStatus2Description* description) {
    nDRAVIK100::tStatus2 status;
    // EXPECT_EQ is needed because ASSERT_EQ cannot be used in a function that returns a value.
    EXPECT_EQ(status._allocateImplementationObject(code, nROUNDTRIP::kDriverComponent,
                                                   "examples/roundtrip/writer.cpp", 51,
                                                   description),
              0);
    return status;
}

nDRAVIK100::tStatus2 driverStatus(std::size_t index) {
    const nROUNDTRIP::tDriverStatus& sent = nROUNDTRIP::kDriverStatuses[index];
    std::int32_t status = 0;
    nDRAVIK100::iStatus2Description* description =
        nROUNDTRIP::newDriverDescription(sent.kind, status);
    EXPECT_NE(description, nullptr);
    nDRAVIK100::tStatus2 raised = statusWith(sent.code, description);
    if (description != nullptr) {
        // The status holds its own copy, so the driver's description is destroyed here, after
        // statusWith has used it.
        nROUNDTRIP::destroyByClass(description);
    }
    return raised;
}

const nBRAXENFORMAT100::tCatalog& exampleCatalog() {
    // Loaded once, on the first call; a load failure is reported only in the test that made that
    // call.
    static const nBRAXENFORMAT100::tCatalog catalog = [] {
        nBRAXENFORMAT100::tCatalog loaded;
        std::string error;
        EXPECT_EQ(loaded.loadText(kExampleCatalog, "catalog.json", error), 0) << error;
        return loaded;
    }();
    return catalog;
}

std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

} // namespace nFORMATTEST
