// pelorin::Serializer: the process-wide table of file handlers by extension.
#pragma once

#include "runtime/object/Extensible.h"

namespace pelorin {

class SerializeHandler;

class Serializer {
public:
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

    static Extensible<Handler>* _pHandlerList;
};

}  // namespace pelorin
