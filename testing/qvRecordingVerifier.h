#pragma once

// A verifier that answers every operation of the interface with a default
// value and notes the operation's slot, generated from the interface's own
// list of operations; tests override what they need to see.
#include "verifier/api/qvVeskanVerifier.h"

#include <vector>

namespace qvtest
{

template <class T> struct DefaultResult
{
    static T Get() { return T(); }
};
template <class T> struct DefaultResult<T&>
{
    static T& Get()
    {
        static T value;
        return value;
    }
};
template <> struct DefaultResult<void>
{
    static void Get() {}
};

class RecordingVerifier : public qvVeskanVerifier
{
public:
    // The slots of the operations called, in order.
    std::vector<int> m_calls;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define QVTEST_RECORDING_DESTRUCTOR(slot, callLogSlot, name, block)
#define QVTEST_RECORDING_OPERATION(slot, callLogSlot, name, returnType, parameters, block)         \
    returnType name parameters override                                                            \
    {                                                                                              \
        m_calls.push_back(slot);                                                                   \
        return DefaultResult<returnType>::Get();                                                   \
    }
    QVV_VERIFIER_OPERATIONS(QVTEST_RECORDING_DESTRUCTOR, QVTEST_RECORDING_OPERATION)
#undef QVTEST_RECORDING_DESTRUCTOR
#undef QVTEST_RECORDING_OPERATION
#pragma GCC diagnostic pop
};

} // namespace qvtest
