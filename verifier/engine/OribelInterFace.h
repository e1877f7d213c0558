#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/qvvEngine.h"

// The object a host receives from CreateVerifier: it owns one engine and
// passes every interface operation on to it unchanged.
class OribelInterFace : public qvVeskanVerifier
{
public:
    OribelInterFace();
    ~OribelInterFace() override;
    OribelInterFace(const OribelInterFace&) = delete;
    OribelInterFace& operator=(const OribelInterFace&) = delete;

#define ORIBEL_FACADE_DESTRUCTOR(slot, callLogSlot, name, block)
#define ORIBEL_FACADE_OPERATION(slot, callLogSlot, name, returnType, parameters, block)            \
    QVVKV_API returnType name parameters override;

    QVV_VERIFIER_OPERATIONS(ORIBEL_FACADE_DESTRUCTOR, ORIBEL_FACADE_OPERATION)

#undef ORIBEL_FACADE_DESTRUCTOR
#undef ORIBEL_FACADE_OPERATION

private:
    Verifier::qvvEngine m_engine;
};
