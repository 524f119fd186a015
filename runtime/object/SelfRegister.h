// pelorin::SelfRegister: the static registration node of a class or a
// library. Nodes made before the object system starts wait in a list;
// System::initializeSystem runs them all.
#pragma once

#include "runtime/object/NonCopyable.h"

namespace pelorin {

class SelfRegister : public NonCopyable {
public:
    // Joins the head of the list while there is no object system; otherwise
    // the node's owner registers at once.
    SelfRegister();
    // The node stays in the list.
    virtual ~SelfRegister();
    virtual void doRegister() = 0;

    // Runs every waiting node from the head (the newest first); the list is
    // kept.
    static void registerAll();

    static SelfRegister* _pRoot;

private:
    SelfRegister* _next = nullptr;
};

}  // namespace pelorin
