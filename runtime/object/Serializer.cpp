/*
 * Loads and saves object databases by looking up a path's extension in a shared handler table and
 * driving the stream and chunk processor that the handler makes. A load runs preDeserialize, a
 * parse, postDeserialize and then resolve; a save collects the objects, writes them and, for a
 * stream it opened itself, flushes and checks the result. A header-only load stops between the two
 * parsing steps and leaves its processor and stream in the serializer, with headerPending telling
 * the next call to continue or discard them. The table must be initialised before handlers are
 * registered.
 */
#include "runtime/object/Serializer.h"

#include <cstring>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Stream.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

Extensible<Serializer::Handler>* Serializer::_pHandlerList = nullptr;

namespace {

// Holds the process-wide lock for a scope. Taken only while the table
// exists: the table is made and dropped with no other thread about, and
// after the last stop the lock itself is gone.
class TableLock {
public:
    TableLock() { kiv::Platform::lock(); }
    ~TableLock() { kiv::Platform::unlock(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// A String's size counts its terminator, so three characters need a size of 4, and a size of 1 or
// less means empty text. serialize relies on this in its name and dependency tests.
void setPart(String& destination, const char* from, size_t n) {
    if (!destination.setSize(static_cast<uint32_t>(n) + 1)) return;
    if (n != 0) std::memcpy(destination.getPtr(0), from, n);
    destination[static_cast<uint32_t>(n)] = '\0';
}

SerializeHandler* handlerOf(const char* path) {
    String extension;
    Serializer::getExtension(extension, path);
    return Serializer::getHandlerByExtension(extension.getText());
}

}  // namespace

void Serializer::initializeSerializer() {
    if (_pHandlerList == nullptr) _pHandlerList = new Extensible<Handler>();
}

void Serializer::terminateSerializer() {
    Extensible<Handler>* list = _pHandlerList;
    if (list == nullptr) return;
    uint32_t n = list->getSize();
    // Each handler's entries are all nulled from i onwards before the delete, so a later pass of
    // this loop skips them.
    for (uint32_t i = 0; i < n; ++i) {
        SerializeHandler* handler = (*list)[i].handler;
        if (handler == nullptr) continue;
        // A handler registered for several extensions is destroyed once.
        for (uint32_t j = i; j < n; ++j)
            if ((*list)[j].handler == handler) (*list)[j].handler = nullptr;
        delete handler;
    }
    delete list;
    _pHandlerList = nullptr;
}

void Serializer::registerHandler(SerializeHandler* handler, const char* extension) {
    if (handler == nullptr || extension == nullptr) return;
    // Three characters and the terminator fill the four-byte field: "abc" fits and "abcd" is
    // refused. The strcpy below depends on this check.
    if (std::strlen(extension) > static_cast<size_t>(kMaxExtension)) {
        kiv::Platform::diagnosis(kiv::ERROR, "Serializer : extension <.%s> is longer than %d characters.\n",
                                 extension, kMaxExtension);
        return;
    }
    if (_pHandlerList == nullptr) return;
    TableLock guard;
    Handler entry{};
    std::strcpy(entry.extension, extension);
    entry.handler = handler;
    _pHandlerList->append(entry);
}

void Serializer::unregisterHandler(SerializeHandler* handler) {
    if (handler == nullptr || _pHandlerList == nullptr) return;
    TableLock guard;
    // Entries are cleared, not removed, so the indexes of the others stay put. A later entry with
    // the same extension can now be found by lookups.
    for (uint32_t i = 0; i < _pHandlerList->getSize(); ++i)
        if ((*_pHandlerList)[i].handler == handler) (*_pHandlerList)[i].handler = nullptr;
}

SerializeHandler* Serializer::getHandlerByExtension(const char* extension) {
    if (extension == nullptr || _pHandlerList == nullptr) return nullptr;
    TableLock guard;
    const Extensible<Handler>& list = *_pHandlerList;
    for (uint32_t i = 0; i < list.getSize(); ++i)
        if (list[i].handler != nullptr && std::strcmp(list[i].extension, extension) == 0) return list[i].handler;
    return nullptr;
}

int Serializer::getNumHandler() {
    if (_pHandlerList == nullptr) return 0;
    TableLock guard;
    return static_cast<int>(_pHandlerList->getSize());
}

SerializeHandler* Serializer::getHandler(int index) {
    if (_pHandlerList == nullptr) return nullptr;
    TableLock guard;
    if (index < 0 || static_cast<uint32_t>(index) >= _pHandlerList->getSize()) return nullptr;
    return (*static_cast<const Extensible<Handler>*>(_pHandlerList))[static_cast<uint32_t>(index)].handler;
}

// A cleared entry still gives its extension here, while getHandler gives null for it.
const char* Serializer::getHandlerExtension(int index) {
    if (_pHandlerList == nullptr) return nullptr;
    TableLock guard;
    if (index < 0 || static_cast<uint32_t>(index) >= _pHandlerList->getSize()) return nullptr;
    return (*static_cast<const Extensible<Handler>*>(_pHandlerList))[static_cast<uint32_t>(index)].extension;
}

void Serializer::getExtension(String& destination, const char* path) {
    // The last dot wins: "a/level.v2.bin" gives "bin", and the same path gives "level" in getBody.
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    destination.set(dot != nullptr ? dot + 1 : nullptr);
}

void Serializer::getBody(String& destination, const char* path) {
    if (path == nullptr) {
        destination.set(nullptr);
        return;
    }
    const char* start = path;
    // Moving start past each separator means dots in directory names cannot end the body. A name
    // such as ".bin" gives an empty body.
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    const char* end = start;
    while (*end != '\0' && *end != '.') ++end;
    setPart(destination, start, static_cast<size_t>(end - start));
}

// ---- a serializer ------------------------------------------------------------------

Serializer::Serializer() : database(new ObjectDatabase()) {}

Serializer::~Serializer() {
    // A header-only load leaves its processor, and perhaps a stream opened here, waiting for a
    // deserialize that never came.
    if (headerPending) {
        headerPending = false;
        postDeserialize();
    }
    delete database;
}

void Serializer::setDatabase(ObjectDatabase* db) {
    // Setting the current database again must not destroy it.
    if (db == database) return;
    delete database;
    database = db;
}

void Serializer::appendReferenceDatabase(const ObjectDatabase* db) { referenceDatabases.append(db); }

Stream* Serializer::createStreamChain(const char* path, bool write, Stream* s) {
    SerializeHandler* handler = handlerOf(path);
    if (handler == nullptr) {
        String extension;
        getExtension(extension, path);
        kiv::Platform::diagnosis(kiv::ERROR, "Serializer : Don't know how to handle <.%s>.\n", extension.getText());
        return nullptr;
    }
    return handler->createStream(path, write, s);
}

bool Serializer::serialize(Object* root, const char* path, const char* name, Stream* s) {
    if (database == nullptr) return false;
    SerializeHandler* handler = handlerOf(path);
    if (name != nullptr) {
        database->setName(name);
    } else if (database->getName().getSize() <= 1) {
        String body;
        getBody(body, path);
        database->getName() = body;
    }
    if (handler == nullptr) return false;
    // Only a stream opened here is flushed, checked and destroyed. With a caller's stream, ending
    // a compressing adapter and checking for late write errors remain the caller's job.
    bool owned = false;
    if (s == nullptr) {
        s = handler->createStream(path, true, nullptr);
        owned = s != nullptr;
    }
    ChunkProcessor* writer = handler->createChunkProcessor();
    bool ok = false;
    if (s != nullptr && writer != nullptr) {
        // Objects go in before the dependency string is generated. An empty string leaves any
        // existing dependency entry as it was.
        if (root != nullptr) database->addObjectRecursive(root);
        String depend = database->generateDependMetaString();
        if (depend.getSize() > 1) database->getMetaInfo(ObjectDatabase::METAINFO_DEPEND) = depend;
        ok = writer->write(s, database);
        if (owned) {
            // A compressing adapter ends its stream here and a file passes its
            // buffer on: either may fail only now.
            s->flush();
            if (ok && s->hasWriteError()) {
                kiv::Platform::diagnosis(kiv::ERROR, "Serializer : writing <%s> failed.\n", path);
                ok = false;
            }
        }
    }
    delete writer;
    if (owned) delete s;
    return ok;
}

// Drops whatever the last load left, then sets up the stream and processor. If no handler or
// stream is found, the members stay null where they could not be made, and callers test them
// before parsing.
void Serializer::preDeserialize(const char* path, Stream* s) {
    // A header-only load left behind is given up.
    headerPending = false;
    postDeserialize();
    delete database;
    database = nullptr;
    stream = s;
    ownsStream = false;
    SerializeHandler* handler = handlerOf(path);
    if (handler == nullptr) return;
    if (stream == nullptr) {
        stream = handler->createStream(path, false, nullptr);
        ownsStream = stream != nullptr;
    }
    processor = handler->createChunkProcessor();
    if (processor != nullptr && stream != nullptr) processor->hintStreamSize(stream->getStreamSize());
}

// Every member is reset after its release, so calling this again does nothing. A borrowed stream
// is forgotten but not destroyed.
void Serializer::postDeserialize() {
    delete processor;
    processor = nullptr;
    if (ownsStream) delete stream;
    ownsStream = false;
    stream = nullptr;
}

Object* Serializer::deserialize(const char* path, Stream* s) {
    if (headerPending) {
        // The database begun by the header-only parse is completed by the
        // processor, or destroyed by it when the rest fails.
        headerPending = false;
        // Forgotten without a delete, because the processor still works on that database; the
        // delete after the parse then acts on null.
        database = nullptr;
    } else {
        preDeserialize(path, s);
    }
    bool ok = false;
    if (stream != nullptr && processor != nullptr) {
        ObjectDatabase* db = processor->parse(stream);
        delete database;
        database = db;
        ok = db != nullptr;
    }
    // The processor and an owned stream are gone before references are resolved.
    postDeserialize();
    return ok ? resolve() : nullptr;
}

ObjectDatabase* Serializer::deserializeHeaderOnly(const char* path, Stream* s) {
    preDeserialize(path, s);
    // Set before the checks, so when no stream or processor could be made, the next deserialize
    // returns null without trying its own path.
    headerPending = true;
    if (stream == nullptr || processor == nullptr) return nullptr;
    database = processor->parseHeaderOnly(stream);
    return database;
}

Object* Serializer::deserializeFromMemory(const unsigned char* bytes, unsigned int count, BUFFER_TYPE type) {
    headerPending = false;
    postDeserialize();
    delete database;
    database = nullptr;
    // A null buffer counts as empty, so automatic detection creates no reader for it.
    if (bytes == nullptr) count = 0;
    MemoryStream memory;
    memory.initializeReadBuffer(bytes, count);
    ChunkProcessorBinary* reader = nullptr;
    if (type == BUFFER_TYPE_AUTO) {
        // Detection needs at least five bytes: the four of the magic and one more. The magic is
        // assembled lowest byte first, so 01 02 03 04 becomes 0x04030201 on any host.
        if (count > 4) {
            uint32_t magic = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                             uint32_t(bytes[3]) << 24;
            if (ChunkProcessorBinary::isMagicNumber(magic)) reader = new ChunkProcessorBinary(0);
        }
    } else if (type == BUFFER_TYPE_BINARY) {
        reader = new ChunkProcessorBinary(0);
    }
    if (reader == nullptr) return nullptr;
    reader->hintStreamSize(0);
    database = reader->parse(&memory);
    delete reader;
    return database != nullptr ? resolve() : nullptr;
}

Object* Serializer::resolve() {
    if (database == nullptr) return nullptr;
    // An empty list has no first element to point at, and there would be nothing to resolve
    // against.
    if (referenceDatabases.getSize() != 0)
        database->resolve(referenceDatabases.getPtr(0), static_cast<int>(referenceDatabases.getSize()));
    Object* root = database->getRootObject();
    // This is the reference handed to the caller.
    if (root != nullptr) root->link();
    return root;
}

}  // namespace pelorin
