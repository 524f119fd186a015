// The serializer: handlers by extension, saving and loading through files and
// memory in every registered form, header-only loads, references between
// databases, and writes that fail.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FileStream.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/StreamAdapterLZSS.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/platform/Arena.h"
#include "tests/runtime/object/ChunkFixture.h"
#include "tests/runtime/object/CompressionSupport.h"
#include "tests/support/Capture.h"
#include "tests/support/ChunkBuilder.h"

using ctest::Item;
using ctest::Node;
using pelorin::ChunkProcessorBinary;
using pelorin::Object;
using pelorin::ObjectDatabase;
using pelorin::Serializer;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives each test a fresh directory under /tmp and deletes it afterwards. The object system is
// started for the suite and again before and after each test, so startObjectSystem has to bear
// repeated calls.
class SerializerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ctest::startObjectSystem(); }
    void SetUp() override {
        ctest::startObjectSystem();
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/chunk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        ctest::startObjectSystem();
        // The quotes keep the shell from splitting the name. The recursive delete also clears the
        // symbolic links a test leaves in the directory, without touching what they point to.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so a
    // caller sees the failure as a size or content mismatch.
    static Bytes readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Holds the directory without a trailing slash, which is why path() puts one in before the
    // name.
    std::string dir;
};

std::string text(const pelorin::String& s) { return ctest::text(s); }

// ---- extensions and the handler table -------------------------------------------------------

TEST_F(SerializerTest, ExtensionAndBodyOfPaths) {
    // The extension is what follows the last dot of the whole path, even when a separator comes
    // later: "a.b/c" gives "b/c". The body starts after the last slash or backslash and stops at
    // the first dot there, so "abc.def.qfo" gives "abc" and ".hidden" gives an empty body.
    struct Row {
        const char* path;
        const char* extension;
        const char* body;
    } rows[] = {
        {"a.b/c", "b/c", "c"},
        {"./resource/model/abc.def.qfo", "qfo", "abc"},
        {"dir\\file.pqo", "pqo", "file"},
        {"plain", "", "plain"},
        {"name.", "", "name"},
        {"/x/.hidden", "hidden", ""},
    };
    for (const Row& r : rows) {
        pelorin::String e, b;
        Serializer::getExtension(e, r.path);
        Serializer::getBody(b, r.path);
        EXPECT_EQ(text(e), r.extension) << r.path;
        EXPECT_EQ(text(b), r.body) << r.path;
    }
}

TEST_F(SerializerTest, HandlersByExtension) {
    EXPECT_NE(Serializer::getHandlerByExtension("pqo"), nullptr);
    EXPECT_NE(Serializer::getHandlerByExtension("pql"), nullptr);
    EXPECT_NE(Serializer::getHandlerByExtension("pqb"), nullptr);
    EXPECT_NE(Serializer::getHandlerByExtension("pqz"), nullptr);
    // Case counts, and no extension finds nothing.
    EXPECT_EQ(Serializer::getHandlerByExtension("PQO"), nullptr);
    EXPECT_EQ(Serializer::getHandlerByExtension(""), nullptr);

    // Taken before any registration here, because the later checks compare against the handlers
    // that are already in the table.
    int before = Serializer::getNumHandler();
    auto* first = new pelorin::SerializeHandlerBinaryLE();
    auto* second = new pelorin::SerializeHandlerBinaryBE();
    {
        testsupport::DiagnosisCapture capture;
        // Four characters are one too many. The refusal leaves the table as it was, so the same
        // handler object can be registered under "tst" right after.
        Serializer::registerHandler(first, "abcd");
        EXPECT_EQ(capture.texts(kiv::ERROR),
                  std::vector<std::string>{"Serializer : extension <.abcd> is longer than 3 characters.\n"});
    }
    EXPECT_EQ(Serializer::getNumHandler(), before);
    Serializer::registerHandler(first, "tst");
    Serializer::registerHandler(second, "tst");
    // Two handlers may share an extension. The one registered first answers, and the second takes
    // over once the first is taken out.
    EXPECT_EQ(Serializer::getHandlerByExtension("tst"), first);
    Serializer::unregisterHandler(first);
    EXPECT_EQ(Serializer::getHandlerByExtension("tst"), second);
    // One of the two handlers is already unregistered here, yet the number is still two higher:
    // unregistering does not lower the count, so it must not be read as the number of handlers in
    // use.
    EXPECT_EQ(Serializer::getNumHandler(), before + 2);
    Serializer::unregisterHandler(second);
    EXPECT_EQ(Serializer::getHandlerByExtension("tst"), nullptr);
    // The table does not own its handlers. They are deleted here, after both were unregistered, so
    // that no entry is left pointing at freed memory.
    delete first;
    delete second;

    Serializer s;
    testsupport::DiagnosisCapture capture;
    // Asked for directly, the stream chain reports an unknown extension, and the message shows the
    // extension with its dot.
    EXPECT_EQ(s.createStreamChain("file.xyz", false, nullptr), nullptr);
    EXPECT_EQ(capture.texts(kiv::ERROR), std::vector<std::string>{"Serializer : Don't know how to handle <.xyz>.\n"});
    capture.clear();
    // The load and save forms fail quietly.
    EXPECT_EQ(s.deserialize(path("noextension").c_str()), nullptr);
    Node* root = ctest::makeFixtureTree();
    Serializer saver;
    EXPECT_FALSE(saver.serialize(root, path("file.xyz").c_str()));
    root->unlink();
    // The capture was cleared after the direct call, so an empty list shows that neither the
    // failed load nor the failed save reported anything.
    EXPECT_TRUE(capture.reports().empty());
    // A name ending in a dot and an extension picks that extension's handler.
    pelorin::Stream* chain = s.createStreamChain(path("name..pqz").c_str(), true, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_NE(dynamic_cast<pelorin::StreamAdapterLZW*>(chain), nullptr);
    // The caller owns a chain made by createStreamChain, and deleting the outermost stream is all
    // it has to do.
    delete chain;
}

// ---- round trips ----------------------------------------------------------------------------

struct Form {
    const char* extension;
    // The first four bytes expected in the file: the chunk magic in either byte order for the
    // plain forms, the wrapper's own header for the compressed ones.
    Bytes start;
};

TEST_F(SerializerTest, RoundTripThroughEveryHandler) {
    // LZSS is registered by no library; a program that wants it registers it.
    auto* lzss = new pelorin::SerializeHandlerBinaryLZSS();
    // The table keeps a bare pointer to this handler, so the test has to unregister it before
    // deleting it at the end.
    Serializer::registerHandler(lzss, "pqs");
    const Form forms[] = {
        {"pqo", {'P', 'E', 'L', 'X'}}, {"pql", {'P', 'E', 'L', 'X'}}, {"pqb", {'X', 'L', 'E', 'P'}},
        {"pqz", {'K', 'Q', 2, 0}},     {"pqs", {'K', 'Q', 1, 0}},
    };
    Node* original = ctest::makeFixtureTree();
    const std::string expected = ctest::describe(original);
    for (const Form& form : forms) {
        for (int crc = 0; crc < 2; ++crc) {
            SCOPED_TRACE(std::string(form.extension) + (crc ? " crc" : ""));
            // The flag is static and shared by all processors. Setting it before the save makes
            // the save and the load of one pass run under the same setting.
            ChunkProcessorBinary::_verifyCRC = crc != 0;
            const std::string file = path(std::string("tree.") + form.extension);
            {
                Serializer saver;
                ASSERT_TRUE(saver.serialize(original, file.c_str()));
                EXPECT_EQ(text(saver.getDatabase()->getName()), "tree");
            }
            Bytes bytes = readFile(file);
            // This must be a fatal check: the next line builds a range up to begin() + 4, which
            // would run past the end of a shorter file.
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), form.start);
            // Plain files, told by their first byte, have a size that is a multiple of 32: 96
            // bytes would pass, 70 would leave 6 over and fail. Compressed files begin with 'K'
            // and are held to no such size.
            if (form.start[0] == 'P' || form.start[0] == 'X') {
                EXPECT_EQ(bytes.size() % 32, 0u);
            }

            Serializer loader;
            testsupport::DiagnosisCapture capture;
            Object* root = loader.deserialize(file.c_str());
            ASSERT_NE(root, nullptr);
            EXPECT_TRUE(capture.reports().empty());
            EXPECT_EQ(ctest::describe(root), expected);
            EXPECT_EQ(text(loader.getDatabase()->getName()), "tree");
            // The caller's reference and the database's.
            EXPECT_EQ(root->getReferenceCount(), 2);
            // The shared leaf: the database and three strong links.
            Object* shared = static_cast<Node*>(root)->owner;
            EXPECT_EQ(shared->getReferenceCount(), 4);
            // Gives back the caller's reference. The loader's database still holds its own until
            // the loader goes at the end of the pass.
            root->unlink();
        }
    }
    original->unlink();
    Serializer::unregisterHandler(lzss);
    delete lzss;
}

// Writes and reads through a chain built by hand: a plain memory stream or a
// compressing adapter over one.
Bytes writeChain(ObjectDatabase& db, int byteOrder, int compression) {
    // Declared outside the inner block so that it outlives the adapter, which writes into it.
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        // The adapter is destroyed at the end of this block, before the sink's buffer is read, so
        // anything it still writes on its way out is part of the result.
        std::unique_ptr<pelorin::StreamAdapter> adapter;
        if (compression == 1) {
            auto* a = new pelorin::StreamAdapterLZSS();
            a->initialize(pelorin::Stream::STREAM_MODE_NONE);
            // The sink is a local variable, so it is attached with false and stays the property of
            // this function. The setup order is initialize, attach, then initializeWrite.
            a->attach(&sink, false);
            a->initializeWrite();
            adapter.reset(a);
        } else if (compression == 2) {
            auto* a = new pelorin::StreamAdapterLZW();
            a->initialize(pelorin::Stream::STREAM_MODE_NONE);
            a->attach(&sink, false);
            a->initializeWrite();
            adapter.reset(a);
        }
        ChunkProcessorBinary writer(byteOrder);
        // Without an adapter the processor writes straight to the sink. The cast is needed because
        // the two branches of the conditional are pointers to different classes and need one
        // common type.
        EXPECT_TRUE(writer.write(adapter ? static_cast<pelorin::Stream*>(adapter.get()) : &sink, &db));
    }
    const auto& b = sink.getWriteBuffer();
    // Copies the bytes out, since the buffer belongs to the sink and goes away with it on return.
    return Bytes(b.getPtr(0), b.getPtr(0) + b.getSize());
}

// Reads back what writeChain made; the compression number must be the one used for writing. The
// caller owns the returned database, which is null when the parse fails and does not depend on the
// streams, as these are destroyed on return.
ObjectDatabase* readChain(const Bytes& bytes, int compression) {
    pelorin::MemoryStream source;
    source.initializeReadBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Declared after the source, so it is destroyed first and does not outlive the stream it reads
    // from.
    std::unique_ptr<pelorin::StreamAdapter> adapter;
    if (compression == 1) {
        auto* a = new pelorin::StreamAdapterLZSS();
        a->initialize(pelorin::Stream::STREAM_MODE_NONE);
        a->attach(&source, false);
        a->initializeRead();
        adapter.reset(a);
    } else if (compression == 2) {
        auto* a = new pelorin::StreamAdapterLZW();
        a->initialize(pelorin::Stream::STREAM_MODE_NONE);
        a->attach(&source, false);
        a->initializeRead();
        adapter.reset(a);
    }
    // No byte order is passed: the reader has to find it from the data, as the callers load files
    // of both orders through this one path.
    ChunkProcessorBinary reader;
    return reader.parse(adapter ? static_cast<pelorin::Stream*>(adapter.get()) : &source);
}

TEST_F(SerializerTest, RoundTripOverCompressionAndByteOrder) {
    Node* original = ctest::makeFixtureTree();
    const std::string expected = ctest::describe(original);
    // One database is written 18 times: three compressions, three byte orders, and the CRC flag
    // off and on. Writing must therefore leave it unchanged.
    ObjectDatabase db;
    db.setName("chain");
    db.setMetaInfo("tool", "test");
    db.addObjectRecursive(original);
    // The database holds its own references after addObjectRecursive, so the tree stays alive for
    // the loops without the creator's.
    original->unlink();
    for (int compression = 0; compression < 3; ++compression) {
        for (int order = 0; order < 3; ++order) {
            for (int crc = 0; crc < 2; ++crc) {
                SCOPED_TRACE("compression " + std::to_string(compression) + " order " + std::to_string(order) +
                             (crc ? " crc" : ""));
                ChunkProcessorBinary::_verifyCRC = crc != 0;
                Bytes bytes = writeChain(db, order, compression);
                // The root is borrowed from this database and gets no unlink, unlike a root
                // returned by Serializer::deserialize, which carries a reference for the caller.
                std::unique_ptr<ObjectDatabase> loaded(readChain(bytes, compression));
                ASSERT_TRUE(loaded);
                EXPECT_EQ(text(loaded->getName()), "chain");
                EXPECT_EQ(text(loaded->getMetaInfo(ObjectDatabase::METAINFO_TOOL)), "test");
                EXPECT_EQ(ctest::describe(loaded->getRootObject()), expected);
            }
        }
    }
}

// ---- files written elsewhere: loading and saving gives back the same bytes ------------------------

// Two Items in a database whose name is stored as null: the first label is a
// String of count 0, the second the empty text (count 1).
Bytes countZeroFile(testsupport::ChunkBuilder::Order order) {
    testsupport::ChunkBuilder b(order);
    // The single zero byte after the metadata stands where the database name would be and makes it
    // null.
    b.endMeta().u8(0).library("pelorin", 1005).library("chunktest", 2).endList();
    b.beginClass("pelorin::Object").endClass();
    // Classes are numbered from 1 in the order they are declared, so Item is number 2, the number
    // both objects below begin with.
    b.beginClass("ctest::Item", 1, 1).field("number", 0, 4).field("label", 0, 0).endClass().endList();
    b.endList().endList().objectCount(2);
    // The first label is a bare count of 0 with no characters. The second goes through string(""),
    // which counts the terminator and so stores 1. Both read as empty text, but their bytes differ
    // and must stay different.
    b.beginObject(2).s32(7).beginCounted().u16(0).endCounted().endObject();
    b.beginObject(2).s32(8).beginCounted().string("").endCounted().endObject();
    return b.build();
}

TEST_F(SerializerTest, CountZeroStringsAndANullNameSurviveLoadAndSave) {
    auto* lzss = new pelorin::SerializeHandlerBinaryLZSS();
    Serializer::registerHandler(lzss, "pqs");
    // The expected bytes come from the test's own builder and not from the writer under test, so a
    // mistake shared by reader and writer would still show up.
    const Bytes le = countZeroFile(testsupport::ChunkBuilder::LittleEndian);
    const Bytes be = countZeroFile(testsupport::ChunkBuilder::BigEndian);
    const struct {
        const char* extension;
        Bytes file;
    } rows[] = {
        {"pql", le},
        {"pqb", be},
        {"pqz", compression::compress<pelorin::StreamAdapterLZW>(le)},
        {"pqs", compression::compress<pelorin::StreamAdapterLZSS>(le)},
    };
    for (const auto& row : rows) {
        for (int crc = 0; crc < 2; ++crc) {
            SCOPED_TRACE(std::string(row.extension) + (crc ? " crc" : ""));
            ChunkProcessorBinary::_verifyCRC = crc != 0;
            const std::string in = path(std::string("in.") + row.extension);
            const std::string out = path(std::string("out.") + row.extension);
            // The stream is a temporary, destroyed at the end of the statement. That flushes and
            // closes the file before the loader opens it.
            std::ofstream(in, std::ios::binary)
                .write(reinterpret_cast<const char*>(row.file.data()), std::streamsize(row.file.size()));
            Serializer loader;
            Object* root = loader.deserialize(in.c_str());
            ASSERT_NE(root, nullptr);
            ObjectDatabase* db = loader.getDatabase();
            EXPECT_EQ(db->getName().getSize(), 0u);
            ASSERT_EQ(db->getNumObjects(), 2);
            const pelorin::String& none = static_cast<Item*>(db->getObject(0))->label;
            EXPECT_EQ(none.getSize(), 0u);
            // Equality treats both kinds of empty text as the same; getSize is what tells them
            // apart, 0 for no text and 1 for a lone terminator.
            EXPECT_TRUE(none == pelorin::String(""));
            EXPECT_EQ(static_cast<Item*>(db->getObject(1))->label.getSize(), 1u);
            // Saved by the same handler, not renamed after the file.
            pelorin::SerializeHandler* handler = Serializer::getHandlerByExtension(row.extension);
            // The handler is used directly because Serializer::serialize would give the database
            // the name "out", and the null name and the byte comparison would be lost.
            ASSERT_NE(handler, nullptr);
            {
                // Both objects end with this block, the writer before its stream, so the output is
                // closed by the time it is read back and compared.
                std::unique_ptr<pelorin::Stream> sink(handler->createStream(out.c_str(), true, nullptr));
                std::unique_ptr<pelorin::ChunkProcessor> writer(handler->createChunkProcessor());
                ASSERT_TRUE(sink && writer);
                EXPECT_TRUE(writer->write(sink.get(), db));
            }
            EXPECT_EQ(readFile(out), row.file);
            root->unlink();
        }
    }
    Serializer::unregisterHandler(lzss);
    delete lzss;
    // The compressing handlers write little-endian files; a big-endian one
    // under compression goes through a chain built by hand.
    for (int compression = 1; compression < 3; ++compression) {
        SCOPED_TRACE("big-endian, compression " + std::to_string(compression));
        const Bytes packed = compression == 1 ? compression::compress<pelorin::StreamAdapterLZSS>(be)
                                              : compression::compress<pelorin::StreamAdapterLZW>(be);
        std::unique_ptr<ObjectDatabase> loaded(readChain(packed, compression));
        ASSERT_TRUE(loaded);
        // Order 2 is the big-endian one. Equal compressed bytes mean that the chunk data and the
        // compressor's output are both reproduced exactly.
        EXPECT_EQ(writeChain(*loaded, 2, compression), packed);
    }
}

// ---- loading from memory ------------------------------------------------------------------------

TEST_F(SerializerTest, LoadFromMemoryByMagic) {
    Node* original = ctest::makeFixtureTree();
    const std::string file = path("mem.pqb");
    {
        Serializer saver;
        // The third argument names the database in place of the file's body, so the load below
        // must find "memory" and not "mem".
        ASSERT_TRUE(saver.serialize(original, file.c_str(), "memory"));
    }
    const Bytes bytes = readFile(file);
    Serializer s;
    Object* root = s.deserializeFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ctest::describe(root), ctest::describe(original));
    EXPECT_EQ(text(s.getDatabase()->getName()), "memory");
    // Unlinked before the next load, which replaces the serializer's database.
    root->unlink();

    testsupport::DiagnosisCapture capture;
    // Four bytes are too few, whatever they hold.
    EXPECT_EQ(s.deserializeFromMemory(bytes.data(), 4), nullptr);
    // A failed load also drops the database of the load before it, so nothing stale can be taken
    // for its result.
    EXPECT_EQ(s.getDatabase(), nullptr);
    // A compressed wrapper is not taken.
    const std::string z = path("mem.pqz");
    {
        Serializer saver;
        ASSERT_TRUE(saver.serialize(original, z.c_str()));
    }
    const Bytes compressed = readFile(z);
    EXPECT_EQ(s.deserializeFromMemory(compressed.data(), static_cast<unsigned>(compressed.size())), nullptr);
    EXPECT_EQ(s.deserializeFromMemory(nullptr, 100), nullptr);
    // A buffer type outside the handled ones is turned down in the same quiet way, even though the
    // bytes themselves are good.
    EXPECT_EQ(s.deserializeFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()),
                                      static_cast<Serializer::BUFFER_TYPE>(5)),
              nullptr);
    // Covers four refusals: too few bytes, a compressed wrapper, a null pointer and an unknown
    // buffer type.
    EXPECT_TRUE(capture.reports().empty());
    // Without looking, a wrong magic is the reader's to report.
    EXPECT_EQ(s.deserializeFromMemory(compressed.data(), static_cast<unsigned>(compressed.size()),
                                      Serializer::BUFFER_TYPE_BINARY),
              nullptr);
    // The number is the start of the compressed file, 'K' 'Q' 2 0 or 4b 51 02 00, read as a
    // little-endian 32-bit value: 0x0002514b.
    EXPECT_EQ(capture.texts(kiv::ERROR),
              std::vector<std::string>{"Invalid magic-number 0x0002514b.\nThis stream is not acceptable."});
    // A stream handed in is read as it is: the compressed bytes need their
    // adapter.
    pelorin::MemoryStream memory;
    memory.initializeReadBuffer(compressed.data(), static_cast<uint32_t>(compressed.size()));
    pelorin::StreamAdapterLZW lzw;
    lzw.initialize(pelorin::Stream::STREAM_MODE_NONE);
    lzw.attach(&memory, false);
    lzw.initializeRead();
    // No such file exists. With a stream handed in, the name does not say where to read from, and
    // its extension need not match the compression already undone by the adapter.
    root = s.deserialize("anything.pqo", &lzw);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ctest::describe(root), ctest::describe(original));
    root->unlink();
    original->unlink();
}

TEST_F(SerializerTest, SavingNamesTheDatabaseAfterTheFile) {
    Item* item = pelorin::createObject<Item>();
    const std::string file = path("out.pqo");
    {
        Serializer saver;
        ASSERT_TRUE(saver.serialize(item, file.c_str()));
        EXPECT_EQ(text(saver.getDatabase()->getName()), "out");
    }
    Serializer loader;
    Object* root = loader.deserialize(file.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text(loader.getDatabase()->getName()), "out");
    root->unlink();
    item->unlink();
    // No file, no load, no report.
    testsupport::DiagnosisCapture capture;
    EXPECT_EQ(loader.deserialize(path("missing.pqo").c_str()), nullptr);
    // The database of the successful load above is gone as well, which is why the save that
    // follows has nothing to write.
    EXPECT_EQ(loader.getDatabase(), nullptr);
    // Nothing to save after a failed load.
    EXPECT_FALSE(loader.serialize(nullptr, path("again.pqo").c_str()));
    EXPECT_TRUE(capture.reports().empty());
}

TEST_F(SerializerTest, HeaderOnlyThenTheRestOfTheSameFile) {
    Node* original = ctest::makeFixtureTree();
    const std::string file = path("x.pqz");
    {
        Serializer saver;
        // A new serializer already has an empty database, so metadata can be set before the save
        // and is written along with the objects.
        saver.getDatabase()->setMetaInfo("date", "today");
        ASSERT_TRUE(saver.serialize(original, file.c_str()));
    }
    for (int crc = 0; crc < 2; ++crc) {
        ChunkProcessorBinary::_verifyCRC = crc != 0;
        Serializer s;
        ObjectDatabase* head = s.deserializeHeaderOnly(file.c_str());
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(text(head->getName()), "x");
        EXPECT_EQ(text(head->getMetaInfo(ObjectDatabase::METAINFO_DATE)), "today");
        // Name and metadata are readable at this point, but no object has been built yet.
        EXPECT_EQ(head->getNumObjects(), 0);
        // The name given here is of a file that does not exist. The pending load goes on with the
        // stream it already opened, so the tree and the name "x" come from the first file.
        Object* root = s.deserialize(path("something-else.pqo").c_str());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ctest::describe(root), ctest::describe(original));
        EXPECT_EQ(text(s.getDatabase()->getName()), "x");
        root->unlink();
    }
    {
        // Left pending, the load is finished by the destructor.
        Serializer s;
        ASSERT_NE(s.deserializeHeaderOnly(file.c_str()), nullptr);
    }
    {
        // A failed header-only load makes the next load fail.
        Serializer s;
        testsupport::DiagnosisCapture capture;
        std::ofstream(path("junk.pqo")) << "junk and more junk";
        EXPECT_EQ(s.deserializeHeaderOnly(path("junk.pqo").c_str()), nullptr);
        // The file is good, but this call uses up the failure left by the header-only load. The
        // same call on the next line then starts afresh and succeeds.
        EXPECT_EQ(s.deserialize(file.c_str()), nullptr);
        Object* root = s.deserialize(file.c_str());
        ASSERT_NE(root, nullptr);
        root->unlink();
    }
    original->unlink();
}

// ---- references between databases ---------------------------------------------------------------

// A library file exporting one object under "shared", and a user file whose
// root refers to it twice.
class Imports : public SerializerTest {
protected:
    // Writes both files. It returns void because the ASSERT macros leave a function with a plain
    // return. The caller keeps its own reference to the exported object.
    void save(Object* exported) {
        {
            Serializer lib;
            lib.getDatabase()->addObjectRecursive(exported);
            lib.getDatabase()->setExportSymbol(exported, "shared");
            // With a null root, serialize writes what the database already holds, here the
            // exported object and its symbol.
            ASSERT_TRUE(lib.serialize(nullptr, path("lib.pqo").c_str()));
        }
        Node* root = pelorin::createObject<Node>();
        Item* local = pelorin::createObject<Item>();
        local->number = 11;
        root->children.setArraySize(2);
        root->children.setByIndex(1, local);
        // The child array took its own reference in setByIndex, so dropping the creator's leaves
        // the item alive inside the tree.
        local->unlink();
        // References into the other file are imports: set through the field
        // record, which checks the class, or stored as the loader will.
        root->owner = static_cast<Item*>(exported);
        // Plain assignment does not count a reference. Each of the two strong links is therefore
        // matched by hand with one link(), which the tree gives back when it is destroyed.
        exported->link();
        root->children.data[0] = static_cast<Item*>(exported);
        exported->link();
        Serializer user;
        // Must come before the save, or the exported object would be written into this file as one
        // of its own. As an import it is stored by name, under "lib" and "shared".
        ASSERT_TRUE(user.getDatabase()->setImportSymbol(exported, "shared", "lib"));
        ASSERT_TRUE(user.serialize(root, path("user.pql").c_str()));
        EXPECT_EQ(text(user.getDatabase()->getMetaInfo(ObjectDatabase::METAINFO_DEPEND)), "lib");
        // Just the root and the local item are counted; the import is not an object of this
        // database.
        EXPECT_EQ(user.getDatabase()->getNumObjects(), 2);
        root->unlink();
    }
};

TEST_F(Imports, ResolvedAgainstTheLoadedLibrary) {
    // The link's field expects an Item while the library holds a Leaf, so this also shows that the
    // class check accepts a derived class.
    Item* exported = pelorin::createObject<ctest::Leaf>();
    exported->number = 99;
    save(exported);
    exported->unlink();

    // Declared before the user serializer so that it is destroyed after it: the user's database
    // refers to this one while resolving and afterwards.
    Serializer lib;
    Object* libRoot = lib.deserialize(path("lib.pqo").c_str());
    ASSERT_NE(libRoot, nullptr);
    EXPECT_EQ(lib.getDatabase()->getExportObject("shared"), libRoot);

    Serializer user;
    // Nothing exports the import yet: no root, but the objects are there.
    EXPECT_EQ(user.deserialize(path("user.pql").c_str()), nullptr);
    ASSERT_NE(user.getDatabase(), nullptr);
    EXPECT_EQ(user.getDatabase()->getNumObjects(), 2);
    EXPECT_EQ(text(user.getDatabase()->getMetaInfo(ObjectDatabase::METAINFO_DEPEND)), "lib");
    user.appendReferenceDatabase(lib.getDatabase());
    // Tries the open imports again with the library now known, without reading the file a second
    // time. The root it returns carries a reference for the caller.
    Object* root = user.resolve();
    ASSERT_NE(root, nullptr);
    auto* node = static_cast<Node*>(root);
    // The link points to the library's own object, not to a copy of it.
    EXPECT_EQ(node->owner, libRoot);
    EXPECT_EQ(node->children.data[0], libRoot);
    EXPECT_EQ(static_cast<Item*>(node->children.data[1])->number, 11);
    // Lib's database, the caller, two strong links and the import.
    EXPECT_EQ(libRoot->getReferenceCount(), 5);
    root->unlink();
    libRoot->unlink();
}

TEST_F(Imports, WrongClassIsReportedAndLeftOut) {
    // The file is written with an Item; the library later exports an Other
    // under the same name.
    Item* exported = pelorin::createObject<Item>();
    save(exported);
    exported->unlink();
    ctest::Other* other = pelorin::createObject<ctest::Other>();
    {
        Serializer lib;
        lib.getDatabase()->addObjectOne(other);
        lib.getDatabase()->setExportSymbol(other, "shared");
        // Overwrites the lib.pqo written by save(), while user.pql still expects an Item under
        // that symbol.
        ASSERT_TRUE(lib.serialize(nullptr, path("lib.pqo").c_str()));
    }
    other->unlink();

    Serializer lib;
    Object* libRoot = lib.deserialize(path("lib.pqo").c_str());
    ASSERT_NE(libRoot, nullptr);
    Serializer user;
    // Added before the load this time, so imports are resolved while loading.
    user.appendReferenceDatabase(lib.getDatabase());
    testsupport::DiagnosisCapture capture;
    Object* root = user.deserialize(path("user.pql").c_str());
    // An import that is found but has the wrong class does not hold back the root, unlike one that
    // no database exports.
    ASSERT_NE(root, nullptr);
    const std::string mismatch = "ObjectDatabase : type mismatch lib/shared = class <ctest::Other>, expected <ctest::Item>\n";
    // The message comes once for each link that uses the import: the owner and the first child.
    EXPECT_EQ(capture.texts(kiv::ERROR), (std::vector<std::string>{mismatch, mismatch}));
    EXPECT_EQ(static_cast<Node*>(root)->owner, nullptr);
    EXPECT_EQ(static_cast<Node*>(root)->children.data[0], nullptr);
    root->unlink();
    libRoot->unlink();
}

// ---- writes that fail ------------------------------------------------------------------------

TEST_F(SerializerTest, FullDiskIsAFailure) {
    Node* root = ctest::makeFixtureTree();
    for (const char* name : {"full.pqo", "full.pqz", "full.pqb"}) {
        // /dev/full opens normally and fails each write with "no space left". The link gives it a
        // name with an extension, which is what the handler is chosen by.
        ASSERT_EQ(symlink("/dev/full", path(name).c_str()), 0);
        Serializer saver;
        testsupport::DiagnosisCapture capture;
        EXPECT_FALSE(saver.serialize(root, path(name).c_str())) << name;
        // Running out of space must be reported as well as returned, for the plain, compressed and
        // big-endian forms alike.
        EXPECT_FALSE(capture.texts(kiv::ERROR).empty()) << name;
    }
    // A folder that is not there.
    Serializer saver;
    EXPECT_FALSE(saver.serialize(root, path("none/x.pqo").c_str()));
    root->unlink();
}

// A stream that takes nothing.
class DeadSink : public pelorin::Stream {
public:
    // Presents itself as open and ready for writing, so nothing fails before the first _write.
    DeadSink() {
        mode = STREAM_MODE_WRITE;
        state = STREAM_STATE_READY;
    }
    bool isTerminated() const override { return false; }
    uint32_t _read(void*, uint32_t) override { return 0; }
    // Returns the number of bytes taken. Zero is the sole sign of trouble here, so a writer has to
    // compare it with what it asked for.
    uint32_t _write(const void*, uint32_t) override { return 0; }
    void _flush() override {}
};

TEST_F(SerializerTest, StreamThatTakesNothingIsAFailure) {
    Node* root = ctest::makeFixtureTree();
    DeadSink sink;
    Serializer saver;
    testsupport::DiagnosisCapture capture;
    // The extension still picks the format, but the data goes to the given stream and no file is
    // created.
    EXPECT_FALSE(saver.serialize(root, "given.pqo", nullptr, &sink));
    // The same behind an adapter that owns the dead stream.
    pelorin::Stream* chain = saver.createStreamChain("given.pqz", true, new DeadSink());
    ASSERT_NE(chain, nullptr);
    EXPECT_FALSE(saver.serialize(root, "given.pqz", nullptr, chain));
    // The serializer does not take over a stream handed to it, so the chain is freed here, and the
    // DeadSink with it.
    delete chain;
    root->unlink();
}

}  // namespace

// ---- big files: objects built in the database's arena -----------------------------------------

namespace {

// Blocks allocated minus blocks freed since the last reset, kept by the hook below; zero means
// that everything counted was returned.
int gHeapBlocks = 0;
void countHeapBlocks(int delta) { gHeapBlocks += delta; }

// A root with n nodes below it: every node carries texts and arrays, links
// forward to the next node (strongly, through its children) and back to the
// previous one (weakly, as its peer).
Node* makeBigTree(int n) {
    Node* root = pelorin::createObject<Node>();
    root->number = -1;
    root->children.setArraySize(n);
    Node* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        Node* node = pelorin::createObject<Node>();
        node->number = i;
        node->label.format("node %d", i);
        // Text lengths run from 0 to 89 and start over, so empty and longer texts both occur; node
        // 95 gets 5 characters.
        node->text.set(std::string(static_cast<size_t>(i % 90), 't').c_str());
        node->samples.setArraySize(i % 5);
        // Node 7 gets two samples, 49 and 50, and nodes whose number divides by 5 get none.
        for (int k = 0; k < i % 5; ++k) node->samples.data[k] = static_cast<uint16_t>(i * 7 + k);
        // Slot 0 is left unset on purpose of contrast with slot 1, so each node carries a text
        // that was not assigned.
        node->names.setArraySize(2);
        node->names.data[1].format("name %d", i);
        // A weak link, stored without counting a reference; it is null for node 0.
        node->peer = previous;
        root->children.setByIndex(i, node);
        node->unlink();
        previous = node;
    }
    // A second pass, since a node's successor must exist before it can be linked. The last node
    // has no successor and keeps an empty friends array.
    for (int i = 0; i + 1 < n; ++i) {
        auto* node = static_cast<Node*>(root->children.data[i]);
        node->friends.setArraySize(1);
        node->friends.setByIndex(0, static_cast<Node*>(root->children.data[i + 1]));
    }
    return root;
}

}  // namespace

TEST_F(SerializerTest, BigFileLoadsIntoFewHeapBlocksThatOutliveTheDatabase) {
    // The tree has 2001 objects counting the root, and the limit used below, kNodes / 20, allows
    // fewer than 100 heap blocks for all of them.
    constexpr int kNodes = 2000;
    Node* original = makeBigTree(kNodes);
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        Serializer s;
        ASSERT_TRUE(s.serialize(original, "big.pqo", "big", &sink));
    }
    const auto& written = sink.getWriteBuffer();
    const Bytes file(written.getPtr(0), written.getPtr(0) + written.getSize());
    // Taken while the original still exists, as the tree is released before the load that is
    // compared with it.
    const std::string expected = ctest::describe(original);
    ctest::breakReferences(original);
    original->unlink();

    // A first load sets up what the reader keeps per thread for good.
    {
        Serializer s;
        Object* warm = s.deserializeFromMemory(file.data(), static_cast<unsigned>(file.size()));
        ASSERT_NE(warm, nullptr);
        ctest::breakReferences(warm);
        warm->unlink();
    }
    const kiv::Platform::AllocationHook previous = kiv::Platform::_pAllocationHook;
    // Reset and hooked after the warm-up load. Blocks the reader keeps for the thread would
    // otherwise be counted and spoil the final check for zero.
    gHeapBlocks = 0;
    kiv::Platform::_pAllocationHook = countHeapBlocks;
    // Lives outside the block below, so the tree is used after its serializer and database are
    // destroyed. The arena has to last as long as objects in it are referenced.
    Object* root = nullptr;
    {
        Serializer s;
        root = s.deserializeFromMemory(file.data(), static_cast<unsigned>(file.size()));
        ASSERT_NE(root, nullptr);
        // Objects and their texts and arrays come from a few chunks.
        EXPECT_LT(gHeapBlocks, kNodes / 20);
        EXPECT_NE(kiv::Arena::owner(root), nullptr);
        auto* node = static_cast<Node*>(static_cast<Node*>(root)->children.data[kNodes - 1]);
        // The last node and its names array must come from the same arena as the root, not merely
        // from some arena.
        EXPECT_EQ(kiv::Arena::owner(node), kiv::Arena::owner(root));
        EXPECT_EQ(kiv::Arena::owner(node->names.data), kiv::Arena::owner(root));
        // Ids start at 0, so 2001 objects end at 2000, and the child at index 1999 is the last of
        // them.
        EXPECT_EQ(s.getDatabase()->getObjectId(node), kNodes);
        EXPECT_EQ(s.getDatabase()->getObjectId(original), -1);
    }
    // The database is gone; the tree it built is whole.
    EXPECT_EQ(ctest::describe(root), expected);
    // A loaded text grown afterwards moves out of the arena with its bytes.
    auto* third = static_cast<Node*>(static_cast<Node*>(root)->children.data[3]);
    EXPECT_NE(kiv::Arena::owner(third->label.getPtr(0)), nullptr);
    third->label += pelorin::String(std::string(200, 'x').c_str());
    // A null owner means the text now lies in an ordinary heap block. That block is counted by the
    // hook too and must be freed with the tree for the count to return to zero.
    EXPECT_EQ(kiv::Arena::owner(third->label.getPtr(0)), nullptr);
    EXPECT_EQ(text(third->label), "node 3" + std::string(200, 'x'));
    ctest::breakReferences(root);
    root->unlink();
    // Every block the load took went back, the arena's chunks included.
    EXPECT_EQ(gHeapBlocks, 0);
    // The hook is static and would go on counting in later tests if the earlier one were not put
    // back.
    kiv::Platform::_pAllocationHook = previous;
}
