// pelorin::Serializer: the one entry point through which object trees are
// loaded and saved. A file's extension picks a handler from the process-wide
// table; the handler makes the stream chain and the chunk processor. A
// serializer object owns the database of its last load (or the one it saves)
// and lists other loaded databases that references out of it are resolved
// against.
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/object/NonCopyable.h"
#include "runtime/object/String.h"

namespace pelorin {

class ChunkProcessor;
class Object;
class ObjectDatabase;
class SerializeHandler;
class Stream;

class Serializer : public NonCopyable {
public:
    enum BUFFER_TYPE : int32_t {
        // A chunk file, recognised by its magic.
        BUFFER_TYPE_AUTO = 0,
        // A chunk file, without looking.
        BUFFER_TYPE_BINARY = 1,
    };

    struct Handler {
        // Without its dot; at most 3 characters and the terminator.
        char extension[4];
        // Null once unregistered; the entry stays.
        SerializeHandler* handler;
    };

    static constexpr int kMaxExtension = 3;

    // Creates the empty table unless there is one (the object system's
    // start).
    static void initializeSerializer();
    // Destroys every handler still registered, then the table.
    static void terminateSerializer();

    // The operations below take the global lock.
    // Appends { extension, handler }; an earlier entry of the same extension
    // keeps winning lookups. A longer extension is refused with a report.
    static void registerHandler(SerializeHandler* handler, const char* extension);
    // Clears every entry that holds the handler; does not destroy it.
    static void unregisterHandler(SerializeHandler* handler);
    // The first entry with a handler and exactly this extension, or null.
    static SerializeHandler* getHandlerByExtension(const char* extension);
    // Entries, cleared ones included.
    static int getNumHandler();
    // Null for a cleared entry or an index outside the table.
    static SerializeHandler* getHandler(int index);
    static const char* getHandlerExtension(int index);

    // The text after the last '.' of the path (across directory
    // separators), or empty.
    static void getExtension(String& destination, const char* path);
    // The file's base name: after the last '/' or '\\', up to its first '.'.
    static void getBody(String& destination, const char* path);

    static Extensible<Handler>* _pHandlerList;

    // A serializer with a new empty database.
    Serializer();
    // Finishes a pending header-only load and destroys the database; the
    // reference databases are not destroyed.
    ~Serializer();

    // Null after a failed load.
    ObjectDatabase* getDatabase() const { return database; }
    // Destroys the current database and adopts this one.
    void setDatabase(ObjectDatabase* db);
    // Not owned; consulted by resolve.
    void appendReferenceDatabase(const ObjectDatabase* db);

    // The handler's stream chain for the path's extension, or null with a
    // report when no handler takes it.
    Stream* createStreamChain(const char* path, bool write, Stream* stream);

    // Adds root and everything it references to the database and writes it
    // through the handler of the path's extension (to the given stream, or a
    // file it opens). The database takes the given name, or without one the
    // path's base name when it has none. True only when the whole file
    // reached the stream; a file this call opened is flushed and checked
    // first.
    bool serialize(Object* root, const char* path, const char* name = nullptr, Stream* stream = nullptr);
    // The root object with one reference for the caller, or null. A given
    // stream is read as it is (a compressed file must come wrapped).
    Object* deserialize(const char* path, Stream* stream = nullptr);
    // Reads the meta strings and the name only; the following deserialize
    // completes that same file, whatever its arguments.
    ObjectDatabase* deserializeHeaderOnly(const char* path, Stream* stream = nullptr);
    // Reads a chunk file held in memory (borrowed for the call).
    Object* deserializeFromMemory(const unsigned char* bytes, unsigned int count,
                                  BUFFER_TYPE type = BUFFER_TYPE_AUTO);

    void preDeserialize(const char* path, Stream* stream);
    void postDeserialize();
    // Resolves the database's imports against the reference databases, then
    // returns its root with one reference for the caller, or null.
    Object* resolve();

private:
    ObjectDatabase* database = nullptr;
    bool ownsStream = false;
    bool headerPending = false;
    ChunkProcessor* processor = nullptr;
    Stream* stream = nullptr;
    Extensible<const ObjectDatabase*> referenceDatabases;
};

}  // namespace pelorin
