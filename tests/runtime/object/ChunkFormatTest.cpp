// The binary chunk file: the worked vector, the checksum, every report of the
// reader under both of its switches, damaged and hostile files, forward
// references, header-only parsing, and what the writer refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "tests/runtime/object/ChunkFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/ChunkBuilder.h"

using ctest::Item;
using ctest::Node;
using pelorin::ChunkProcessorBinary;
using pelorin::MemoryStream;
using pelorin::Object;
using pelorin::ObjectDatabase;
using testsupport::ChunkBuilder;
using Bytes = std::vector<uint8_t>;
using Reports = std::vector<std::pair<kiv::ErrorLevel, std::string>>;

namespace {

// Holds no state of its own. startObjectSystem() puts the reader's static switches back to their
// defaults, and the tests below assign to those switches. Resetting both before and after a test
// means one that stops halfway at a failed ASSERT cannot leave its settings to the next one.
class Chunk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ctest::startObjectSystem(); }
    void SetUp() override { ctest::startObjectSystem(); }
    void TearDown() override { ctest::startObjectSystem(); }
};

// The result of one parse. db is null when the reader refused the file, otherwise it owns the
// database. reports holds what was diagnosed during that parse, in order.
struct Loaded {
    std::unique_ptr<ObjectDatabase> db;
    Reports reports;
};

// Runs one parse with the static switches as they stand, so a test sets _verifyCRC and the others
// before calling. The stream and the reader are local and gone on return, so tests that go on
// using the database also show that it depends on neither.
Loaded parse(const Bytes& file) {
    Loaded out;
    MemoryStream source;
    source.initializeReadBuffer(file.data(), static_cast<uint32_t>(file.size()));
    ChunkProcessorBinary reader;
    testsupport::DiagnosisCapture capture;
    out.db.reset(reader.parse(&source));
    out.reports = capture.reports();
    return out;
}

// Writes db into a growing memory buffer and returns the bytes. Byte orders 0 and 1 both give
// little-endian files and 2 gives big-endian. The reports are captured even when the caller passes
// no pointer for them, and a failed write is signalled through ok, not by the returned bytes
// alone.
Bytes written(ObjectDatabase& db, int byteOrder, Reports* reports = nullptr, bool* ok = nullptr) {
    MemoryStream sink;
    sink.initializeWriteBuffer(0);
    ChunkProcessorBinary writer(byteOrder);
    testsupport::DiagnosisCapture capture;
    bool result = writer.write(&sink, &db);
    if (reports != nullptr) *reports = capture.reports();
    if (ok != nullptr) *ok = result;
    const auto& b = sink.getWriteBuffer();
    // An empty buffer has no first byte to point at, so getPtr(0) is reached only when something
    // was written.
    return b.getSize() == 0 ? Bytes() : Bytes(b.getPtr(0), b.getPtr(0) + b.getSize());
}

// The start every hand-built file shares: no meta strings, name "f", the two
// libraries.
ChunkBuilder start(ChunkBuilder::Order order = ChunkBuilder::LittleEndian) {
    // Ends after the library list. The caller goes on in file order: the class list, the export
    // list and the import list, each closed with endList(), then the object count and the records.
    // Version 2 is what LibChunkTest reports as its own, so class checks accept it.
    ChunkBuilder b(order);
    b.endMeta().name("f").library("pelorin", 1005).library("chunktest", 2).endList();
    return b;
}

// Classes 1 pelorin::Object and 2 ctest::Item with its two fields.
ChunkBuilder& itemClasses(ChunkBuilder& b) {
    // The numbers after a class name are the required flag and the parent's number, counted from 1
    // in table order, so Item's second 1 names pelorin::Object. After a field name come its
    // required flag and its size in bytes. Size 0 marks a value that carries its own byte count in
    // the record, as label does.
    b.beginClass("pelorin::Object").endClass();
    return b.beginClass("ctest::Item", 1, 1).field("number", 0, 4).field("label", 0, 0).endClass();
}

// Item's fields, which every record of a class below Item ends with.
ChunkBuilder& itemFields(ChunkBuilder& b, int32_t number = 0, const std::string& label = "") {
    // Leaves the record open, so the caller must still call endObject(). The label is wrapped in a
    // counted block because itemClasses() declares it with size 0. If a test declares another size
    // for it, the record has to be written differently.
    return b.s32(number).beginCounted().string(label).endCounted();
}

// classNumber is the class's place in the file's table, counted from 1. With the table of
// itemClasses(), 2 is ctest::Item. This fits classes that store nothing beyond Item's fields, such
// as Picky.
ChunkBuilder& itemRecord(ChunkBuilder& b, int16_t classNumber, int32_t number, const std::string& label) {
    b.beginObject(classNumber);
    return itemFields(b, number, label).endObject();
}

// A loadable file: one Item.
Bytes validFile() {
    // The three endList() calls close the class, export and import lists. The last two are empty
    // here. The label "seven" matters to ChangedBodyByteFailsOnlyWithChecksums, which searches the
    // file for it.
    ChunkBuilder b = start();
    itemClasses(b).endList().endList().endList().objectCount(1);
    itemRecord(b, 2, 7, "seven");
    return b.build();
}

// ---- the worked vector and the checksum -------------------------------------------------

const Bytes kWorkedVector = [] {
    Bytes v = {0x50, 0x45, 0x4C, 0x58, 0x01, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x23, 0x70, 0x56, 0x9B,
               0x00, 0x02, 0x74, 0x00, 0x08, 0x70, 0x65, 0x6C, 0x6F, 0x72, 0x69, 0x6E, 0x00, 0xED, 0x03, 0x00,
               0x00, 0x00, 0x10, 0x70, 0x65, 0x6C, 0x6F, 0x72, 0x69, 0x6E, 0x3A, 0x3A, 0x4F, 0x62, 0x6A, 0x65,
               0x63, 0x74, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
               0x00, 0x00};
    // The list above has 66 bytes. The remaining 30 are zeros, which brings the file to 96: a
    // 16-byte header and the 80 (0x50) body bytes that the checksum covers.
    v.resize(96, 0);
    return v;
}();

// 0xFC891918 is the published check value of CRC-32/BZIP2 for the digits 1 to 9. Empty input must
// give 0 even with a null pointer. The third comparison sets the library against the test
// builder's own implementation over 1000 bytes, since the hand-built files carry checksums made by
// the builder.
TEST_F(Chunk, ChecksumIsCrc32Bzip2) {
    const char* check = "123456789";
    EXPECT_EQ(pelorin::calc_crc(check, 9), 0xFC891918u);
    EXPECT_EQ(pelorin::calc_crc(nullptr, 0), 0u);
    Bytes noise(1000);
    uint32_t s = 7;
    // A linear congruential generator with a fixed seed, so every run checks the same bytes. The
    // top byte is used because the low bits of such a generator repeat after short periods.
    for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24);
    EXPECT_EQ(pelorin::calc_crc(noise.data(), 1000), ChunkBuilder::crc32(noise.data(), 1000));
}

// Orders 0 and 1 must both produce the little-endian vector. The test drops its own reference
// right after adding the object, so from then on the database keeps the object alive.
TEST_F(Chunk, WorkedVectorIsWrittenByteForByte) {
    for (int order : {0, 1}) {
        ObjectDatabase db;
        db.setName("t");
        Object* o = Object::_create();
        db.addObjectOne(o);
        o->unlink();
        EXPECT_EQ(written(db, order), kWorkedVector) << "byte order " << order;
    }
    // The test builder agrees, so its other files are right too.
    ChunkBuilder b;
    // Spelled out without start(), because that helper names the file "f" and also lists
    // chunktest, while this file holds a plain pelorin::Object and lists one library.
    b.endMeta().name("t").library("pelorin", 1005).endList();
    b.beginClass("pelorin::Object").endClass().endList().endList().endList();
    b.objectCount(1).beginObject(1).endObject();
    EXPECT_EQ(b.build(), kWorkedVector);
}

// The count of 1 on the root shows that the reader handed its reference to the database and kept
// none. A count of 2 would mean a leak once the database is destroyed.
TEST_F(Chunk, WorkedVectorReadsBack) {
    Loaded r = parse(kWorkedVector);
    ASSERT_TRUE(r.db);
    EXPECT_TRUE(r.reports.empty());
    EXPECT_EQ(ctest::text(r.db->getName()), "t");
    ASSERT_EQ(r.db->getNumObjects(), 1);
    EXPECT_EQ(r.db->getRootObject()->getClassObject(), Object::__pClassObject);
    EXPECT_EQ(r.db->getRootObject()->getReferenceCount(), 1);
}

// The same object as in the worked vector, written with byte order 2. The size stays 96, and the
// checks look at the multi-byte values, whose bytes must be reversed.
TEST_F(Chunk, BigEndianFilesSpellXlep) {
    ObjectDatabase db;
    db.setName("t");
    Object* o = Object::_create();
    db.addObjectOne(o);
    o->unlink();
    Bytes be = written(db, 2);
    ASSERT_EQ(be.size(), 96u);
    EXPECT_EQ(std::string(be.begin(), be.begin() + 4), "XLEP");
    // Body length and library version in big-endian order.
    EXPECT_EQ(Bytes(be.begin() + 8, be.begin() + 12), (Bytes{0, 0, 0, 0x50}));
    // 1005 is 0x3ED, so big-endian order gives 00 00 03 ED. It sits at the offset where
    // kWorkedVector has ED 03 00 00.
    EXPECT_EQ(Bytes(be.begin() + 29, be.begin() + 33), (Bytes{0, 0, 0x03, 0xED}));
    // The checksum runs over the 80 bytes behind the 16-byte header, padding included. It is
    // computed over the bytes as stored, and then itself stored in the file's byte order, highest
    // byte first here.
    uint32_t crc = ChunkBuilder::crc32(be.data() + 16, 80);
    EXPECT_EQ(Bytes(be.begin() + 12, be.begin() + 16),
              (Bytes{uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}));
    // Turned on explicitly so that the reader has to find the checksum of a big-endian file
    // correct as well, and not just this test's own arithmetic.
    pelorin::ChunkProcessorBinary::_verifyCRC = true;
    Loaded r = parse(be);
    ASSERT_TRUE(r.db);
    EXPECT_EQ(r.db->getNumObjects(), 1);
}

// ---- every report of the reader, under both switches ------------------------------------

enum When { ALWAYS, WITH_CRC, WITH_CLASS };

// One file and what the reader must do with it under the four settings of its two switches. The
// condition in when decides which expectation applies: the report together with loads, or silence
// together with elseLoads.
struct ErrorRow {
    const char* name;
    std::function<Bytes()> file;
    When when;
    // When the condition holds: the one report (none when empty) and the outcome.
    kiv::ErrorLevel level;
    // The whole text, compared exactly, line breaks included. A change to a message in the reader
    // has to be repeated here.
    const char* report;
    // Independent of level: some rows expect an ERROR report and a loaded database, because a bad
    // reference alone does not make the reader give up the file. Others expect a mere WARNING and
    // no database.
    bool loads;
    // Otherwise: loads without any report, or fails without any.
    bool elseLoads;
};

Bytes magicRow() {
    ChunkBuilder b = start();
    // Read as a little-endian number, the bytes 50 45 4C 59 give 0x594c4550, the value in the
    // expected report.
    b.magicBytes({'P', 'E', 'L', 'Y'});
    return b.build();
}

Bytes crcRow() {
    // Only padding is changed, so the content still parses in full. The checksum covers the
    // padding too, which is why the row fails with checksums and loads without them.
    Bytes f = validFile();
    f.back() ^= 0x20;  // a padding byte
    return f;
}

// A loadable file whose header claims a longer body than it has.
Bytes shortBodyRow(uint32_t length) {
    ChunkBuilder b = start();
    itemClasses(b).endList().endList().endList().objectCount(1);
    itemRecord(b, 2, 7, "seven");
    // The length replaces the one the builder would compute and the body stays as it was.
    // 0xFFFFFFF0 is a boundary case: adding the 16 header bytes in 32 bits wraps to 0, so a naive
    // size check would let it pass.
    return b.bodyLength(length).build();
}

// The library under test goes between two good ones. For "chunktest" with version 3 the name
// appears twice, and the first entry is the refused one, as LibChunkTest accepts 1 and 2. Either
// way one report is expected, and none at all without class checks.
Bytes librariesRow(const char* name, int32_t version) {
    ChunkBuilder b;
    b.endMeta().name("f").library("pelorin", 1005).library(name, version).library("chunktest", 2).endList();
    itemClasses(b).endList().endList().endList().objectCount(1);
    itemRecord(b, 2, 7, "seven");
    return b.build();
}

// Wraps the two varying parts of a file. classes appends to the open class table and must not
// close it. objects has to begin with objectCount(), since nothing else writes the count.
Bytes classRow(const std::function<void(ChunkBuilder&)>& classes, const std::function<void(ChunkBuilder&)>& objects) {
    ChunkBuilder b = start();
    classes(b);
    b.endList().endList().endList();
    objects(b);
    return b.build();
}

// Built on the first call and kept. The rows hold functions, not bytes, so a file is built when
// the test asks for it. Rows with ALWAYS must behave alike under both switches. The other rows
// name the switch that brings out their report.
const std::vector<ErrorRow>& errorRows() {
    static const std::vector<ErrorRow> rows = {
        {"magic", magicRow, ALWAYS, kiv::ERROR, "Invalid magic-number 0x594c4550.\nThis stream is not acceptable.",
         false, false},
        {"checksum", crcRow, WITH_CRC, kiv::ERROR, "Broken CRC", false, true},
        // Without the checksum the length is not used.
        {"body shorter than its length", [] { return shortBodyRow(4096); }, WITH_CRC, kiv::ERROR, "Broken CRC",
         false, true},
        {"body length beyond any file", [] { return shortBodyRow(0xFFFFFFF0u); }, WITH_CRC, kiv::ERROR,
         "Broken CRC", false, true},
        {"library not found", [] { return librariesRow("nolib", 1); }, WITH_CLASS, kiv::ERROR,
         "library not found <nolib> \n", false, true},
        {"library refuses the version", [] { return librariesRow("chunktest", 3); }, WITH_CLASS, kiv::ERROR,
         "library <chunktest> rejects version 3 \n", false, true},
        {"required class missing",
         [] {
             // The required flag is 1 and no such class is registered. The file has no records, so
             // the refusal comes from the class table alone.
             return classRow([](ChunkBuilder& b) { itemClasses(b).beginClass("ctest::Nope", 1, 1).endClass(); },
                             [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "missing required class [ctest::Nope].\n", false, false},
        {"parent not below its class",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     b.beginClass("pelorin::Object").endClass();
                     // Item is class 2 and names 2, itself, as parent. A parent must have a lower
                     // number than its class, which is what keeps a walk up the parents from going
                     // round in circles.
                     b.beginClass("ctest::Item", 1, 2).endClass();
                 },
                 [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "class dependency has a probrem.", false, false},
        {"negative parent",
         [] {
             return classRow([](ChunkBuilder& b) { b.beginClass("pelorin::Object", 1, -1).endClass(); },
                             [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "class dependency has a probrem.", false, false},
        {"hierarchy does not match",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     b.beginClass("pelorin::Object").endClass();
                     b.beginClass("ctest::Other", 1, 1).endClass();
                     // Leaf is stored below Other, but its running parent is Item. Both classes
                     // exist, so it is the relation between them that is refused.
                     b.beginClass("ctest::Leaf", 1, 2).endClass();
                 },
                 [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "class hierarchy not match between [ctest::Leaf] and [ctest::Other].\n", false, false},
        {"storage size differs",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     b.beginClass("pelorin::Object").endClass();
                     // The running field is an int32_t of 4 bytes and the file says 2. The report
                     // puts the running size first. This is an error under the default strict
                     // sizes; StorageSizeIsOnlyAWarningWithoutStrictSizes covers the lenient
                     // setting.
                     b.beginClass("ctest::Item", 1, 1).field("number", 0, 2).endClass();
                 },
                 [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "in class [ctest::Item] : storage size not match.\nfield [ctest::numberField] : 4 != 2.\n",
         false, false},
        {"required field missing",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     b.beginClass("pelorin::Object").endClass();
                     // The flag 1 on "gone" makes the difference. With 0 an unknown field is
                     // passed over, as UnknownOptionalFieldsAreSkippedByTheirSizes shows.
                     b.beginClass("ctest::Item", 1, 1).field("number", 0, 4).field("gone", 1, 4).endClass();
                 },
                 [](ChunkBuilder& b) { b.objectCount(0); });
         },
         ALWAYS, kiv::ERROR, "in class [ctest::Item] : required field [gone] missing.\n", false, false},
        {"record of a class not running",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     // Flag 0 lets the class table pass although the class is not running, so the
                     // failure waits for the record. The load fails under both settings of the
                     // checksum switch, but without checksums it does so silently.
                     b.beginClass("ctest::Gone", 0, 1).field("x", 0, 4).endClass();
                 },
                 [](ChunkBuilder& b) { b.objectCount(1).beginObject(3).s32(5).endObject(); });
         },
         WITH_CRC, kiv::ERROR, "ChunkProcessor : local object #0 missing.\n", false, false},
        {"record of an abstract class",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     // Shape is registered, so the required flag is satisfied, but no object of it
                     // can be created. The good record before it shows that the report counts
                     // records from 0 and that one bad record fails the whole file.
                     b.beginClass("ctest::Shape", 1, 2).endClass();
                 },
                 [](ChunkBuilder& b) {
                     b.objectCount(2);
                     itemRecord(b, 2, 1, "one");
                     b.beginObject(3).s32(5).beginCounted().string("").endCounted().endObject();
                 });
         },
         WITH_CRC, kiv::ERROR, "ChunkProcessor : local object #1 missing.\n", false, false},
        {"value refused",
         [] {
             // The record ends after 2 bytes where number needs 4. The reader must stop at the
             // record's end and not borrow bytes from what follows.
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) { b.objectCount(1).beginObject(2).s16(7).endObject(); });
         },
         ALWAYS, kiv::WARNING, "failed restoring from binary", false, false},
        {"text value longer than its bytes",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) {
                                 // The text gives its length as 10 and only 2 bytes follow inside
                                 // the counted block.
                                 b.objectCount(1).beginObject(2).s32(1).beginCounted().u16(10).bytes({'a', 0});
                                 b.endCounted().endObject();
                             });
         },
         ALWAYS, kiv::WARNING, "failed restoring from binary", false, false},
        {"array element refused",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("names", 0, 0).endClass();
                 },
                 [](ChunkBuilder& b) {
                     // The first element is sound and the second claims 10 bytes with 2 present. A
                     // failing array element is reported with other words than a failing single
                     // value.
                     b.objectCount(1).beginObject(3).beginCounted().s32(2).string("a").u16(10).bytes({'b', 0});
                     itemFields(b.endCounted()).endObject();
                 });
         },
         ALWAYS, kiv::WARNING, "failed restoring from text", false, false},
        {"object refuses its data",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Picky", 1, 2).endClass();
                 },
                 [](ChunkBuilder& b) {
                     b.objectCount(1);
                     // The record itself is well formed. Picky stores no fields of its own, and
                     // its postDeserialize refuses number -99, which fails the load.
                     itemRecord(b, 3, -99, "");
                 });
         },
         ALWAYS, kiv::ERROR, "postDeserialize rejected by ctest::Picky.\n", false, false},
        {"reference names no record",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("owner", 0, 2).endClass();
                 },
                 [](ChunkBuilder& b) {
                     // The file has one record, number 0, and the reference names record 4. The
                     // error is reported but the load goes on.
                     itemFields(b.objectCount(1).beginObject(3).s16(ChunkBuilder::recordId(4))).endObject();
                 });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : get-id(4) is out of range.", true, true},
        {"reference id below the records",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("owner", 0, 2).endClass();
                 },
                 [](ChunkBuilder& b) { itemFields(b.objectCount(1).beginObject(3).s16(5000)).endObject(); });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : get-id(-5001) is out of range.", true, true},
        // Damaged and hostile files: reports of this reader's own.
        {"class table cut short",
         [] {
             ChunkBuilder b = start();
             b.beginClass("pelorin::Object").bytes({5, 'c', 't'});
             // Without pad(false) the zeros of the padding would follow the cut and could complete
             // the name, and the row would then test something else.
             return b.pad(false).build();
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken class table.\n", false, false},
        {"name without its terminator",
         [] {
             ChunkBuilder b;
             // The count in front of a name includes the terminating zero. Here both counted bytes
             // are letters, so the name has no end within its count.
             b.endMeta().bytes({2, 'a', 'b'}).endList();
             return b.build();
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken database name.\n", false, false},
        {"meta string index out of range",
         [] {
             ChunkBuilder b;
             b.meta(9, "x").endMeta();
             return b.build();
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : meta string #9 is out of range.\n", false, false},
        {"record larger than the data",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) { b.objectCount(1).beginObject(2).s32(1).endObject(100000); });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken object #0.\n", false, false},
        {"negative record size",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) { b.objectCount(1).beginObject(2).s32(1).endObject(-4); });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken object #0.\n", false, false},
        {"class number outside the table",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) { b.objectCount(1).beginObject(7).endObject(); });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : object #0 names no class (7).\n", false, false},
        {"object count beyond the data",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); }, [](ChunkBuilder& b) { b.objectCount(30000); });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : object count 30000 does not fit the data.\n", false, false},
        {"negative object count",
         [] { return classRow([](ChunkBuilder& b) { itemClasses(b); }, [](ChunkBuilder& b) { b.objectCount(-1); }); },
         ALWAYS, kiv::ERROR, "ChunkProcessor : object count -1 does not fit the data.\n", false, false},
        {"counted value beyond its record",
         [] {
             return classRow([](ChunkBuilder& b) { itemClasses(b); },
                             [](ChunkBuilder& b) {
                                 // The counted block claims 50 bytes, more than its record holds.
                                 // The record's own size is right, so the inner count has to be
                                 // checked against the record as well as the file.
                                 b.objectCount(1).beginObject(2).s32(1).beginCounted().string("x").endCounted(50);
                                 b.endObject();
                             });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken object #0.\n", false, false},
        {"array count beyond its bytes",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("samples", 0, 0).endClass();
                 },
                 [](ChunkBuilder& b) {
                     // 0x7FFFFFFF elements of 2 bytes come to 0xFFFFFFFE bytes, which is -2 as a
                     // signed 32-bit number. The check has to survive that multiplication.
                     b.objectCount(1).beginObject(3).beginCounted().s32(0x7FFFFFFF).u16(1).endCounted();
                     itemFields(b).endObject();
                 });
         },
         ALWAYS, kiv::WARNING, "failed restoring from text", false, false},
        {"negative reference array count",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("children", 0, 0).endClass();
                 },
                 [](ChunkBuilder& b) {
                     // In a reference array a bad count makes the whole object broken, while the
                     // value array in the row before gives a warning about the restoring.
                     itemFields(b.objectCount(1).beginObject(3).beginCounted().s32(-2).endCounted()).endObject();
                 });
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : broken object #0.\n", false, false},
        {"import number outside the table",
         [] {
             ChunkBuilder b = start();
             itemClasses(b).beginClass("ctest::Node", 1, 2).field("owner", 0, 2).endClass().endList();
             // One symbol is listed, so 0 is the sole valid import number. Unlike a reference to a
             // record that does not exist, this one fails the load.
             b.endList().importSymbol("d/e").endList();
             itemFields(b.objectCount(1).beginObject(3).s16(ChunkBuilder::importId(3))).endObject();
             return b.build();
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : import #3 is out of range.\n", false, false},
        {"export naming no record",
         [] {
             ChunkBuilder b = start();
             itemClasses(b).endList();
             // Exports stand before the records in the file and name them by id. The file has one
             // record and the symbol points at number 5, which fails the load, although the same
             // fault in a reference field does not.
             b.exportSymbol("x", ChunkBuilder::recordId(5)).endList().endList().objectCount(1);
             itemRecord(b, 2, 1, "");
             return b.build();
         },
         ALWAYS, kiv::ERROR, "ChunkProcessor : get-id(5) is out of range.", false, false},
        {"reference to a record of another class",
         [] {
             return classRow(
                 [](ChunkBuilder& b) {
                     itemClasses(b);
                     b.beginClass("ctest::Node", 1, 2).field("owner", 0, 2).endClass();
                     b.beginClass("ctest::Other", 1, 1).field("value", 0, 4).endClass();
                 },
                 [](ChunkBuilder& b) {
                     // owner is declared as Item* and record 1 is an Other. Storing the pointer
                     // would give the field an object of the wrong type, so the link is checked
                     // against the field's class and reported, and the load continues.
                     itemFields(b.objectCount(2).beginObject(3).s16(ChunkBuilder::recordId(1))).endObject();
                     b.beginObject(4).s32(3).endObject();
                 });
         },
         ALWAYS, kiv::ERROR,
         "ChunkProcessor : field [owner] of <ctest::Node> refers to record #1 of class <ctest::Other>, expected "
         "<ctest::Item>.\n",
         true, true},
    };
    return rows;
}

TEST_F(Chunk, ReaderReportsUnderBothSwitches) {
    for (const ErrorRow& row : errorRows()) {
        const Bytes file = row.file();
        for (int crc = 0; crc < 2; ++crc) {
            for (int cls = 0; cls < 2; ++cls) {
                // The switches are static members, so they have to be set before parse() creates
                // its reader.
                ChunkProcessorBinary::_verifyCRC = crc != 0;
                ChunkProcessorBinary::_verifyClass = cls != 0;
                bool applies = row.when == ALWAYS || (row.when == WITH_CRC && crc) || (row.when == WITH_CLASS && cls);
                Loaded r = parse(file);
                SCOPED_TRACE(std::string(row.name) + (crc ? " crc" : "") + (cls ? " class" : ""));
                if (applies) {
                    EXPECT_EQ(r.db != nullptr, row.loads);
                    Reports expected;
                    if (row.report[0] != '\0') expected.emplace_back(row.level, row.report);
                    // Compares the complete list, so an additional report fails the row just as a
                    // missing or altered one does.
                    EXPECT_EQ(r.reports, expected);
                } else {
                    EXPECT_EQ(r.db != nullptr, row.elseLoads);
                    EXPECT_EQ(r.reports, Reports());
                }
            }
        }
    }
}

TEST_F(Chunk, StorageSizeIsOnlyAWarningWithoutStrictSizes) {
    ChunkProcessorBinary::_strictFieldSize = false;
    ChunkBuilder b = start();
    b.beginClass("pelorin::Object").endClass();
    // The file gives label size 2 where the running class has 0, a counted value. The reader goes
    // by the file's table, so the text is written directly into the record, without a counted
    // block.
    b.beginClass("ctest::Item", 1, 1).field("number", 0, 4).field("label", 0, 2).endClass().endList();
    b.endList().endList().objectCount(1).beginObject(2).s32(9).string("ok").endObject();
    Loaded r = parse(b.build());
    ASSERT_TRUE(r.db);
    EXPECT_EQ(r.reports, (Reports{{kiv::WARNING,
                                   "in class [ctest::Item] : storage size not match.\nfield [ctest::labelField] : 0 != 2.\n"}}));
    auto* item = static_cast<Item*>(r.db->getObject(0));
    EXPECT_EQ(item->number, 9);
    EXPECT_EQ(ctest::text(item->label), "ok");
}

TEST_F(Chunk, ChangedBodyByteFailsOnlyWithChecksums) {
    const Bytes good = validFile();
    // The label's first letter, and the last padding byte.
    size_t letter = 0;
    // The search begins behind the 16-byte header. An offset of 0 can therefore stand for "not
    // found", which the ASSERT after the loop relies on.
    for (size_t i = 16; i + 5 <= good.size(); ++i)
        if (std::string(good.begin() + i, good.begin() + i + 5) == "seven") letter = i;
    ASSERT_NE(letter, 0u);
    for (size_t at : {letter, good.size() - 1}) {
        Bytes bad = good;
        bad[at] ^= 0x01;
        ChunkProcessorBinary::_verifyCRC = true;
        Loaded with = parse(bad);
        EXPECT_FALSE(with.db);
        EXPECT_EQ(with.reports, (Reports{{kiv::ERROR, "Broken CRC"}}));
        ChunkProcessorBinary::_verifyCRC = false;
        Loaded without = parse(bad);
        ASSERT_TRUE(without.db);
        // 's' is 0x73, and flipping its lowest bit gives 0x72, 'r', hence "reven". The same flip
        // in the padding leaves the label as it was.
        EXPECT_EQ(ctest::text(static_cast<Item*>(without.db->getObject(0))->label), at == letter ? "reven" : "seven");
    }
}

// ---- what a reader passes over -------------------------------------------------------------

TEST_F(Chunk, UnknownOptionalFieldsAreSkippedByTheirSizes) {
    for (int crc = 0; crc < 2; ++crc) {
        ChunkProcessorBinary::_verifyCRC = crc != 0;
        ChunkBuilder b = start();
        b.beginClass("pelorin::Object").endClass();
        // The table sets the order of the values in a record, and unknown fields stand before and
        // between the known ones. "old" can be skipped by its fixed 8 bytes, "note" by the count
        // stored with its value.
        b.beginClass("ctest::Item", 1, 1).field("old", 0, 8).field("number", 0, 4).field("note", 0, 0);
        b.field("label", 0, 0).endClass();
        // A class that is not running and has no records.
        b.beginClass("ctest::Retired", 0, 2).field("x", 0, 4).endClass();
        b.endList().endList().endList().objectCount(1);
        // The bytes of the unknown fields are chosen to be noticed: if "old" were skipped by too
        // little, number would not read as 42, and if "note" were, the label would not be "kept".
        b.beginObject(2).u32(0xFFFFFFFF).u32(0xFFFFFFFF).s32(42).beginCounted().string("gone").s32(-1).endCounted();
        b.beginCounted().string("kept").endCounted().endObject();
        Loaded r = parse(b.build());
        ASSERT_TRUE(r.db) << crc;
        EXPECT_TRUE(r.reports.empty());
        auto* item = static_cast<Item*>(r.db->getObject(0));
        EXPECT_EQ(item->number, 42);
        EXPECT_EQ(ctest::text(item->label), "kept");
    }
}

TEST_F(Chunk, RecordWhoseParentIsNotRunningIsReadWhole) {
    // Node's stored parent is a class the reader lacks: the walk stops there,
    // and the next record still starts where it should.
    ChunkBuilder b = start();
    b.beginClass("pelorin::Object").endClass();
    b.beginClass("ctest::OldBase", 0, 1).field("junk", 0, 4).endClass();
    b.beginClass("ctest::Node", 1, 2).field("u8v", 0, 1).endClass();
    b.beginClass("ctest::Item", 1, 1).field("number", 0, 4).endClass().endList();
    b.endList().endList().objectCount(2);
    // Class 3 is Node: 9 is its u8v and 1234 belongs to OldBase's junk. OldBase is not running, so
    // nobody takes the 1234, and the record's size leads the reader to the next record.
    b.beginObject(3).u8(9).s32(1234).endObject();
    b.beginObject(4).s32(77).endObject();
    Loaded r = parse(b.build());
    ASSERT_TRUE(r.db);
    EXPECT_EQ(static_cast<Node*>(r.db->getObject(0))->u8v, 9);
    // Still 0, so the 1234 stored for the unknown parent was not mistaken for Item's number.
    EXPECT_EQ(static_cast<Node*>(r.db->getObject(0))->number, 0);
    EXPECT_EQ(static_cast<Item*>(r.db->getObject(1))->number, 77);
}

// ---- references ------------------------------------------------------------------------------

TEST_F(Chunk, ForwardReferencesAreFilledAfterTheirRecord) {
    ChunkBuilder b = start();
    itemClasses(b).beginClass("ctest::Node", 1, 2).field("owner", 0, 2).field("children", 0, 0);
    b.field("peer", 0, 2).endClass().endList().endList().endList();
    b.objectCount(6);
    // Record 0 holds record 5 twice (strong field, strong array) and record 3
    // weakly; record 3 points back at record 0.
    b.beginObject(3).s16(ChunkBuilder::recordId(5));
    // Three elements: record 5, a null (id 0) and record 1. The null must keep its place, or
    // record 1 would end up at index 1.
    b.beginCounted().s32(3).s16(ChunkBuilder::recordId(5)).s16(0).s16(ChunkBuilder::recordId(1)).endCounted();
    b.s16(ChunkBuilder::recordId(3)).s32(10).beginCounted().string("root").endCounted().endObject();
    for (int i = 1; i <= 4; ++i) {
        if (i == 3) {
            // Record 3's peer is record 0, which has been read already, so this link needs no
            // waiting.
            b.beginObject(3).s16(0).beginCounted().s32(0).endCounted().s16(ChunkBuilder::recordId(0)).s32(i);
            b.beginCounted().string("").endCounted().endObject();
        } else {
            itemRecord(b, 2, i, "");
        }
    }
    itemRecord(b, 2, 5, "five");
    Loaded r = parse(b.build());
    ASSERT_TRUE(r.db);
    EXPECT_TRUE(r.reports.empty());
    auto* root = static_cast<Node*>(r.db->getObject(0));
    Object* five = r.db->getObject(5);
    EXPECT_EQ(root->owner, five);
    ASSERT_EQ(root->children.count, 3);
    EXPECT_EQ(root->children.data[0], five);
    EXPECT_EQ(root->children.data[1], nullptr);
    EXPECT_EQ(root->children.data[2], r.db->getObject(1));
    EXPECT_EQ(root->peer, r.db->getObject(3));
    EXPECT_EQ(static_cast<Node*>(r.db->getObject(3))->peer, root);
    // The database's one, and one per strong link.
    EXPECT_EQ(five->getReferenceCount(), 3);
    // One reference from the database and one from children[2]. Record 3 and the root are linked
    // through the weak peer fields alone, so each of them stays at 1.
    EXPECT_EQ(r.db->getObject(1)->getReferenceCount(), 2);
    EXPECT_EQ(r.db->getObject(3)->getReferenceCount(), 1);
    EXPECT_EQ(root->getReferenceCount(), 1);
}

// Far more references to later records than one block of the reader's
// pending list holds: each is filled with its own record. Record i owns
// record i + 1; the first half also holds the record half the file ahead,
// strongly in its children and weakly as its peer; the second half's peer is
// half the file back.
TEST_F(Chunk, ManyForwardReferencesAreEachFilledWithTheirOwnRecord) {
    // 2599 owners, 1300 children and 1300 peers point ahead, 5199 forward references in all. The
    // other 1300 peers point back.
    constexpr int kRecords = 2600;
    constexpr int kHalf = kRecords / 2;
    ChunkBuilder b = start();
    itemClasses(b).beginClass("ctest::Node", 1, 2).field("owner", 0, 2).field("children", 0, 0);
    b.field("peer", 0, 2).endClass().endList().endList().endList();
    b.objectCount(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        b.beginObject(3).s16(i + 1 < kRecords ? ChunkBuilder::recordId(i + 1) : 0);
        if (i < kHalf) {
            b.beginCounted().s32(1).s16(ChunkBuilder::recordId(i + kHalf)).endCounted();
        } else {
            b.beginCounted().s32(0).endCounted();
        }
        // With 1300 as half, record 0's peer is 1300 and record 1300's is 0, so the two of a pair
        // refer to each other. peer is weak, so this makes no cycle of strong links.
        b.s16(ChunkBuilder::recordId(i < kHalf ? i + kHalf : i - kHalf));
        itemFields(b, i).endObject();
    }
    Loaded r = parse(b.build());
    ASSERT_TRUE(r.db);
    EXPECT_TRUE(r.reports.empty());
    int wrong = 0;
    // Stops after five wrong records, since a shifted list could otherwise fill the log with
    // thousands of failures.
    for (int i = 0; i < kRecords && wrong < 5; ++i) {
        SCOPED_TRACE(i);
        const auto* n = static_cast<const Node*>(r.db->getObject(i));
        Object* const across = r.db->getObject(i < kHalf ? i + kHalf : i - kHalf);
        // The order of the conditions matters: data[0] is read only after the count was found
        // right and only for the first half, whose arrays have one element.
        const bool ok = n->number == i && n->owner == (i + 1 < kRecords ? r.db->getObject(i + 1) : nullptr) &&
                        n->peer == across && n->children.count == (i < kHalf ? 1 : 0) &&
                        (i >= kHalf || n->children.data[0] == across);
        EXPECT_TRUE(ok);
        wrong += ok ? 0 : 1;
    }
}

TEST_F(Chunk, ImportReferencesWaitAsUnsolvedSymbols) {
    ChunkBuilder b = start();
    itemClasses(b).beginClass("ctest::Node", 1, 2).field("owner", 0, 2).field("children", 0, 0).endClass();
    b.endList().endList().importSymbol("lib/a").importSymbol("lib/b").endList();
    // Import numbers count from 0, so owner waits for "lib/b" and children[1] for "lib/a".
    b.objectCount(1).beginObject(3).s16(ChunkBuilder::importId(1));
    itemFields(b.beginCounted().s32(2).s16(0).s16(ChunkBuilder::importId(0)).endCounted()).endObject();
    Loaded r = parse(b.build());
    ASSERT_TRUE(r.db);
    auto* root = static_cast<Node*>(r.db->getObject(0));
    EXPECT_EQ(root->owner, nullptr);
    EXPECT_EQ(root->children.data[1], nullptr);
    EXPECT_FALSE(r.db->isResolved());
    // While symbols are unsolved the database gives no root, so the test reaches the object
    // through getObject(0).
    EXPECT_EQ(r.db->getRootObject(), nullptr);
    ASSERT_EQ(r.db->getNumUnsolvedSymbols(), 2);
    // The unsolved symbols come in the order in which the references were met, owner before
    // children, not in the order of the import table. A single link is recorded with its field, an
    // array element with its arrayField and index.
    EXPECT_EQ(ctest::text(r.db->getUnsolvedSymbol(0).symbol), "lib/b");
    EXPECT_EQ(r.db->getUnsolvedSymbol(0).holder, root);
    EXPECT_NE(r.db->getUnsolvedSymbol(0).field, nullptr);
    EXPECT_EQ(ctest::text(r.db->getUnsolvedSymbol(1).symbol), "lib/a");
    EXPECT_EQ(r.db->getUnsolvedSymbol(1).index, 1);
    EXPECT_NE(r.db->getUnsolvedSymbol(1).arrayField, nullptr);
}

TEST_F(Chunk, LibraryVersionOfTheFileReachesPostDeserialize) {
    for (int cls = 0; cls < 2; ++cls) {
        ChunkProcessorBinary::_verifyClass = cls != 0;
        ChunkBuilder b;
        // Written out because start() gives chunktest version 2, which is also the running version
        // and could not show which of the two reached the object.
        b.endMeta().name("f").library("pelorin", 1005).library("chunktest", 1).endList();
        itemClasses(b).beginClass("ctest::Picky", 1, 2).endClass().endList().endList().endList().objectCount(1);
        itemRecord(b, 3, 1, "");
        Loaded r = parse(b.build());
        ASSERT_TRUE(r.db);
        // The file's version with class checks, the running library's without.
        EXPECT_EQ(static_cast<ctest::Picky*>(r.db->getObject(0))->seenVersion, cls ? 1 : 2);
    }
}

// ---- damaged files, exhaustively -----------------------------------------------------------

TEST_F(Chunk, EveryCutOfAFileFailsCleanlyUntilOnlyPaddingIsMissing) {
    for (int order : {1, 2}) {
        Node* root = ctest::makeFixtureTree();
        ObjectDatabase db;
        db.setName("fixture");
        db.setMetaInfo("author", "tests");
        db.addObjectRecursive(root);
        root->unlink();
        Bytes file = written(db, order);
        for (int crc = 0; crc < 2; ++crc) {
            ChunkProcessorBinary::_verifyCRC = crc != 0;
            // Every cut near both ends, a sample in between.
            std::vector<size_t> cuts;
            for (size_t cut = 0; cut < file.size(); cut += (cut < 400 || cut + 64 >= file.size() ? 1 : 97))
                cuts.push_back(cut);
            // The file's full size stands for "no cut has loaded yet". The loop stops below that
            // size, so no cut can equal it.
            size_t firstLoad = file.size();
            for (size_t cut : cuts) {
                Bytes part(file.begin(), file.begin() + cut);
                // Makes the checksum match the shortened body, so that it is the length in the
                // header that has to give the cut away.
                if (crc) ChunkBuilder::fixChecksum(part);
                Loaded r = parse(part);
                bool loads = r.db != nullptr;
                if (loads && firstLoad == file.size()) firstLoad = cut;
                // Once the records are all there, the rest is padding.
                EXPECT_EQ(loads, cut >= firstLoad) << cut;
                if (loads) {
                    ctest::breakReferences(r.db->getObject(0));
                } else {
                    EXPECT_FALSE(r.reports.empty()) << cut;
                }
            }
            if (crc) {
                // The header's length no longer fits the bytes.
                EXPECT_EQ(firstLoad, file.size());
            } else {
                // At most 31 bytes may be missing from a file that still loads, so the reader does
                // not accept one that lacks more than padding.
                EXPECT_GT(firstLoad + 32, file.size());
            }
        }
    }
}

// ---- header only, then the rest ----------------------------------------------------------------

TEST_F(Chunk, HeaderOnlyThenParseEqualsOneParse) {
    Node* root = ctest::makeFixtureTree();
    ObjectDatabase db;
    db.setName("whole");
    db.setMetaInfo("comment", "a comment");
    db.setMetaInfo("copyright", "nobody");
    db.addObjectRecursive(root);
    db.setExportSymbol(db.getObject(1), "shared");
    // Taken before root->unlink(), from the tree that was built by hand. Both ways of reading are
    // compared with this text, not just with each other. Values are described in little-endian
    // form, so the big-endian file used here makes no difference.
    const std::string original = ctest::describe(root);
    root->unlink();
    const Bytes file = written(db, 2);

    for (int crc = 0; crc < 2; ++crc) {
        ChunkProcessorBinary::_verifyCRC = crc != 0;
        MemoryStream source;
        source.initializeReadBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ChunkProcessorBinary reader;
        // source must outlive the second call: parse(nullptr) brings no stream and continues with
        // this one.
        ObjectDatabase* head = reader.parseHeaderOnly(&source);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(ctest::text(head->getName()), "whole");
        EXPECT_EQ(ctest::text(head->getMetaInfo(ObjectDatabase::METAINFO_COMMENT)), "a comment");
        EXPECT_EQ(ctest::text(head->getMetaInfo(ObjectDatabase::METAINFO_COPYRIGHT)), "nobody");
        EXPECT_EQ(head->getNumObjects(), 0);
        // The second call fills and returns the same database, so head and full are one object. It
        // gets a single owner here, and wrapping head as well would delete it twice.
        std::unique_ptr<ObjectDatabase> full(reader.parse(nullptr));
        ASSERT_EQ(full.get(), head);

        Loaded once = parse(file);
        ASSERT_TRUE(once.db);
        EXPECT_EQ(ctest::describe(full->getObject(0)), original);
        EXPECT_EQ(ctest::describe(once.db->getObject(0)), original);
        EXPECT_EQ(full->getNumObjects(), once.db->getNumObjects());
        EXPECT_EQ(full->getExportObject("shared"), full->getObject(1));
    }
}

TEST_F(Chunk, FailedHeaderLeavesNothingToContinue) {
    Bytes junk = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
    MemoryStream source;
    source.initializeReadBuffer(junk.data(), static_cast<uint32_t>(junk.size()));
    ChunkProcessorBinary reader;
    testsupport::DiagnosisCapture capture;
    EXPECT_EQ(reader.parseHeaderOnly(&source), nullptr);
    const Bytes good = validFile();
    MemoryStream other;
    other.initializeReadBuffer(good.data(), static_cast<uint32_t>(good.size()));
    // The failed header has left the reader in the continuing state, so this call answers null
    // although its stream is good. That clears the state, and the next call loads from the same
    // stream.
    EXPECT_EQ(reader.parse(&other), nullptr);
    // The processor is usable again afterwards.
    std::unique_ptr<ObjectDatabase> again(reader.parse(&other));
    EXPECT_TRUE(again);
}

TEST_F(Chunk, HeaderOnlyParseLeftUnfinishedKeepsTheDatabaseWithTheCaller) {
    const Bytes good = validFile();
    MemoryStream source;
    source.initializeReadBuffer(good.data(), static_cast<uint32_t>(good.size()));
    // Declared outside the block so that it outlives the reader. The name is read after the
    // reader's destruction, which would touch freed memory if the reader deleted an unfinished
    // database.
    std::unique_ptr<ObjectDatabase> head;
    {
        ChunkProcessorBinary reader;
        head.reset(reader.parseHeaderOnly(&source));
    }
    ASSERT_TRUE(head);
    EXPECT_EQ(ctest::text(head->getName()), "f");
}

// ---- what the writer refuses -----------------------------------------------------------------

TEST_F(Chunk, WriterRefusesWhatTheFormatCannotHold) {
    // fill puts something the format cannot hold into db and stores in keep the objects it
    // created, whose references the test gives up later. report is the beginning of the expected
    // message, because some messages go on with a very long name.
    struct Row {
        const char* name;
        std::function<void(ObjectDatabase&, std::vector<Object*>&)> fill;
        const char* report;
    };
    // The new object's first reference stays with the test through keep. The database adds its own
    // when the object is added.
    auto item = [](std::vector<Object*>& keep) {
        Item* i = pelorin::createObject<Item>();
        keep.push_back(i);
        return i;
    };
    const Row rows[] = {
        {"database name of 127 characters",
         [&](ObjectDatabase& db, std::vector<Object*>& keep) {
             // The count in front of a name takes in the terminator, so 127 characters make 128
             // bytes. The largest name written at the end of this test has 126.
             db.setName(std::string(127, 'n').c_str());
             db.addObjectOne(item(keep));
         },
         "ChunkProcessor : database name [" /* ... */},
        {"text value of 32767 characters",
         [&](ObjectDatabase& db, std::vector<Object*>& keep) {
             Item* i = item(keep);
             i->label.set(std::string(32767, 'x').c_str());
             db.addObjectOne(i);
         },
         "ChunkProcessor : field [label] cannot be written.\n"},
        {"meta string of 32767 characters",
         [&](ObjectDatabase& db, std::vector<Object*>& keep) {
             db.setMetaInfo("comment", std::string(32767, 'c').c_str());
             db.addObjectOne(item(keep));
         },
         "ChunkProcessor : meta string [comment] cannot be written.\n"},
        {"export name of 127 characters",
         [&](ObjectDatabase& db, std::vector<Object*>& keep) {
             Item* i = item(keep);
             db.addObjectOne(i);
             db.setExportSymbol(i, std::string(127, 'e').c_str());
         },
         "ChunkProcessor : export name ["},
        {"more objects than ids",
         [&](ObjectDatabase& db, std::vector<Object*>& keep) {
             // One more than the limit, 22767 + 1 = 22768, the number in the expected report.
             for (int n = 0; n < ChunkProcessorBinary::kMaxObjects + 1; ++n) db.addObjectOne(item(keep));
         },
         "ChunkProcessor : 22768 objects do not fit 16-bit ids (22767 at most).\n"},
    };
    for (const Row& row : rows) {
        std::vector<Object*> keep;
        {
            ObjectDatabase db;
            row.fill(db, keep);
            Reports reports;
            bool ok = true;
            Bytes out = written(db, 1, &reports, &ok);
            EXPECT_FALSE(ok) << row.name;
            // The refusal must come before the first byte reaches the stream, so a file is never
            // left half written by one of these cases.
            EXPECT_TRUE(out.empty()) << row.name;
            ASSERT_EQ(reports.size(), 1u) << row.name;
            EXPECT_EQ(reports[0].first, kiv::ERROR) << row.name;
            // rfind() with position 0 can match nowhere but at the start, so 0 means that the
            // message begins with row.report.
            EXPECT_EQ(reports[0].second.rfind(row.report, 0), 0u) << row.name << ": " << reports[0].second;
        }
        // Runs after the inner block has destroyed the database, so these are the last references
        // and the objects go here.
        for (Object* o : keep) o->unlink();
    }
    // The largest that fit are written.
    std::vector<Object*> keep;
    {
        ObjectDatabase db;
        db.setName(std::string(126, 'n').c_str());
        Item* i = item(keep);
        i->label.set(std::string(32766, 'x').c_str());
        db.addObjectOne(i);
        // Starts at 1 because the item with the long label is already in the database, which makes
        // exactly kMaxObjects. The name and the label are each one character below the length
        // refused above.
        for (int n = 1; n < ChunkProcessorBinary::kMaxObjects; ++n) db.addObjectOne(item(keep));
        bool ok = false;
        Bytes out = written(db, 1, nullptr, &ok);
        EXPECT_TRUE(ok);
        Loaded r = parse(out);
        ASSERT_TRUE(r.db);
        EXPECT_EQ(r.db->getNumObjects(), ChunkProcessorBinary::kMaxObjects);
        EXPECT_EQ(ctest::text(static_cast<Item*>(r.db->getObject(0))->label).size(), 32766u);
    }
    for (Object* o : keep) o->unlink();
}

// A sink that takes only part of what it is given.
class ShortSink : public pelorin::Stream {
public:
    // room is the number of bytes the sink takes in total, over all writes. mode and state are set
    // here directly, because the tests hand the sink to a writer without any initializing call.
    explicit ShortSink(uint32_t room) : room_(room) {
        mode = STREAM_MODE_WRITE;
        state = STREAM_STATE_READY;
    }
    bool isTerminated() const override { return false; }
    uint32_t _read(void*, uint32_t) override { return 0; }
    uint32_t _write(const void*, uint32_t n) override {
        // With room for 100, two writes of 60 bytes are answered with 60 and 40, and later ones
        // with 0. The shortfall shows in the returned count alone, so a writer that ignores it
        // would believe it had succeeded.
        uint32_t k = n < room_ ? n : room_;
        room_ -= k;
        return k;
    }
    void _flush() override {}

private:
    uint32_t room_;
};

TEST_F(Chunk, ShortWritesAreFailures) {
    Node* root = ctest::makeFixtureTree();
    ObjectDatabase db;
    db.setName("w");
    db.addObjectRecursive(root);
    root->unlink();
    {
        ShortSink sink(100);
        ChunkProcessorBinary writer;
        testsupport::DiagnosisCapture capture;
        EXPECT_FALSE(writer.write(&sink, &db));
        EXPECT_EQ(capture.texts(kiv::ERROR),
                  std::vector<std::string>{"ChunkProcessor : the stream did not take the file [w].\n"});
    }
    {
        // Through a compressing adapter, whose own counts are compressed bytes.
        auto* sink = new ShortSink(50);
        pelorin::StreamAdapterLZW lzw;
        lzw.initialize(pelorin::Stream::STREAM_MODE_NONE);
        lzw.attach(sink, true);
        lzw.initializeWrite();
        ChunkProcessorBinary writer;
        testsupport::DiagnosisCapture capture;
        // The adapter reports compressed bytes, which differ from the number handed in even when
        // all goes well. The writer therefore has to recognise the failure by something other than
        // comparing the two counts. The wording of the report is left open.
        EXPECT_FALSE(writer.write(&lzw, &db));
    }
    {
        // The counter-check: with about a million bytes of room the same database is written, so
        // the failures above come from the sinks and not from the tree.
        ShortSink roomy(1u << 20);
        ChunkProcessorBinary writer;
        EXPECT_TRUE(writer.write(&roomy, &db));
    }
}

}  // namespace
