#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <string>

namespace misc
{

// Where a text trace goes.
class qvTxtOutputStream
{
public:
    virtual void Write(const std::string& text) = 0;
    virtual ~qvTxtOutputStream() = default;
};

// The trace that keeps nothing.
class qvNullTxtOutputStream : public qvTxtOutputStream
{
public:
    void Write(const std::string& text) override;
};

// Trace output; an empty pointer throws "Accessing QV_NULL pointer".
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   bool value);
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   int value);
// A null text writes nothing.
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   const char* value);
// Six decimals.
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   float value);
const qvAutoPointer<qvTxtOutputStream>& operator<<(const qvAutoPointer<qvTxtOutputStream>& stream,
                                                   const std::string& value);

} // namespace misc
