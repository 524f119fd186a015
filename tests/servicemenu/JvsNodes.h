// JVS node records and input answers for the JVS test pages, made the way
// the cabinet library makes them: a node's answers to the identity and
// node-information requests parsed into its record, and its answer to an
// input request kept with the request for the pages' parsers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"
#include "servicemenu/pages/TclData.h"
#include "tests/cabinet/JvsFrames.h"

namespace jvsnodes {

// The answer as the base board hands it over; the take's result.
inline int32_t answer(const AM_JVS_REQ& request, const std::vector<uint8_t>& body, AM_JVS_ACK* out) {
    std::memset(out, 0, sizeof(*out));
    std::vector<uint8_t> raw = jvstest::escaped(jvstest::answerFrame(body));
    return amjvsinternal::takeAnswer(raw.data(), static_cast<uint32_t>(raw.size()), &request, out);
}

// The feature list's entries: code and three parameters.
struct Feature {
    uint8_t code, a, b, c;
};

// A node's record from its identity text, three version bytes and features.
inline _AM_JVS_NODE_INFO record(const std::string& id, const uint8_t versions[3], const std::vector<Feature>& features) {
    _AM_JVS_NODE_INFO info;
    std::memset(&info, 0, sizeof(info));
    AM_JVS_REQ request;
    amJvspClearPacket(&request, 1);
    amJvspReqIoId(&request);
    amJvspReqNodeInfo(&request);
    std::vector<uint8_t> body{0x01, 0x01};
    body.insert(body.end(), id.begin(), id.end());
    body.push_back(0x00);
    for (int i = 0; i < 3; ++i) body.insert(body.end(), {0x01, versions[i]});
    body.push_back(0x01);
    for (const Feature& f : features) body.insert(body.end(), {f.code, f.a, f.b, f.c});
    body.push_back(0x00);
    AM_JVS_ACK ack;
    if (answer(request, body, &ack) != 0) return info;
    amJvspAckIoId(&request, &ack, info.ioId);
    amJvspAckNodeInfo(&request, &ack, &info);
    return info;
}

// One node's input request and answer, kept where the context points.
struct Inputs {
    AM_JVS_REQ request;
    AM_JVS_ACK ack;
};

// The request for players x bytes of switches, then coins, analog and
// rotary channels where asked for; body is the answer's status and reports.
inline void inputs(Inputs* in, uint8_t players, uint8_t bytes, uint8_t coins, uint8_t analog, uint8_t rotary,
                   const std::vector<uint8_t>& body) {
    amJvspClearPacket(&in->request, 1);
    amJvspReqSwInput(&in->request, players, bytes);
    if (coins) amJvspReqCoinInput(&in->request, coins);
    if (analog) amJvspReqAnalogInput(&in->request, analog);
    if (rotary) amJvspReqRotaryInput(&in->request, rotary);
    answer(in->request, body, &in->ack);
}

// Node n (from 1) of the context: its record and its input blocks.
inline void place(TCL_JVS_CONTEXT* jvs, int n, const _AM_JVS_NODE_INFO& info, const Inputs* in) {
    jvs->m_Node[n - 1] = info;
    jvs->m_pRequest[n - 1] = in ? &in->request : nullptr;
    jvs->m_pAnswer[n - 1] = in ? &in->ack : nullptr;
}

}  // namespace jvsnodes
