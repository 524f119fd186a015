/*
 * Factories are attached under the id their id function returns and looked up by that id later,
 * while one borrowed server pointer can be held as the process default.
 */
#include "effect/runtime/vkk_mom_server.h"

namespace {

VkkMomServer* g_defaultMomServer = nullptr;

}  // namespace

VkkMomServer::VkkMomServer() { status &= kSTATUS_LOW_MASK; }

VkkMomServer::~VkkMomServer() {
    for (Node*& head : buckets) {
        while (head != nullptr) {
            Node* next = head->next;
            delete head;
            head = next;
        }
    }
}

int VkkMomServer::AttachMomentum(VkkMomSetUp setUp, VkkMomGetId getId) {
    if (setUp == nullptr || getId == nullptr) return 0;
    Node** tail = &buckets[getId() % kBuckets];
    // Walks by link address, so the loop ends on the null link that takes the new node, be it the
    // bucket head or a last next; ids 7 and 12 both go to bucket 2.
    for (; *tail != nullptr; tail = &(*tail)->next)
        if ((*tail)->id == getId()) return 0;
    Node* node = new Node{setUp, getId(), nullptr};
    if (node == nullptr) return 0;
    *tail = node;
    return 1;
}

VkkMomSetUp VkkMomServer::_GetMomentumSetup(unsigned long id) const {
    for (const Node* node = buckets[id % kBuckets]; node != nullptr; node = node->next)
        if (node->id == id) return node->setUp;
    return nullptr;
}

int VkkSetDefaultMomentumServer(VkkMomServer* server) {
    if (g_defaultMomServer != nullptr) return 0;
    g_defaultMomServer = server;
    return 1;
}

void VkkEraseDefaultMomentumServer() { g_defaultMomServer = nullptr; }

VkkMomServer* _vkkGetDefaultMomentumServer() { return g_defaultMomServer; }
