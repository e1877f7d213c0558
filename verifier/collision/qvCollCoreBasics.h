#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

// The small types every part of the collision core shares: the result of a
// check, the core's two exceptions and the visitors over the primitive kinds.

// The exception whose text comes from the core's message table.
class qvcollCoreException : public misc::qvException
{
public:
    // A code outside the table keeps the text "Unknown error.".
    qvcollCoreException(uint32_t code, const misc::qvException* previous);
    qvcollCoreException(const qvcollCoreException& other) = default;
    ~qvcollCoreException() override;

    QV_EXCEPTION_CLONE_DECL(qvcollCoreException)

    // The table text of a code, "Unknown error." for codes outside it.
    static const char* TextOf(uint32_t code);
};

namespace cc
{

class qvCollPrimitiveGeo;
class qvCollTruncatedBarrel;
class qvCollTruncatedTorus;
class qvCollTruncatedSphere;
class qvCollLens;
class qvCollBarrel;
class qvCollTorus;
class qvCollSphere;
class qvCollCylinder;
class qvCollCone;

// Whether and when during a move a primitive touches something: the contact
// interval [t0, t1] of the move parameter.
struct qvCheckRes
{
    qvCheckRes() = default;
    qvCheckRes(bool hitValue, double t0Value, double t1Value)
        : hit(hitValue), t0(t0Value), t1(t1Value)
    {
    }
    qvCheckRes(const qvCheckRes& other) = default;
    qvCheckRes& operator=(const qvCheckRes& other) = default;
    virtual ~qvCheckRes();

    // The common part of two contacts; (false, 1, 0) when they do not overlap.
    qvCheckRes Intersect(const qvCheckRes& other) const;

    // The empty accumulator of merged results: (false, 1, 0).
    static qvCheckRes NoContact() { return qvCheckRes(false, 1.0, 0.0); }

    bool hit = false;
    double t0 = 0.0;
    double t1 = 1.0;
};

// The exception of the primitive checks that carry a text of their own.
class CollCoreException : public misc::qvException
{
public:
    CollCoreException(uint32_t code, const char* text, const misc::qvException* previous);
    CollCoreException(const CollCoreException& other) = default;
    ~CollCoreException() override;

    QV_EXCEPTION_CLONE_DECL(CollCoreException)
};

// Codes of the core's table.
enum CollCoreErrorCode : uint32_t
{
    COLLCORE_TRIANGLE_DETERMINANTS = 2877,
    COLLCORE_GENERAL = 7000,
    COLLCORE_ENVELOPE = 7001,
    COLLCORE_SPLIT_OVERFLOW = 7002,
    COLLCORE_TOOL_DEFINITION = 7003,
    COLLCORE_OFFSET_PROFILE = 7004,
    COLLCORE_TOOL_GAPS = 7005
};

// One visit per primitive kind; the last takes a primitive of no concrete kind.
class qvCollPrimitiveGeoVisitor
{
public:
    virtual void Visit(qvCollTruncatedBarrel& primitive) = 0;
    virtual void Visit(qvCollTruncatedTorus& primitive) = 0;
    virtual void Visit(qvCollTruncatedSphere& primitive) = 0;
    virtual void Visit(qvCollLens& primitive) = 0;
    virtual void Visit(qvCollBarrel& primitive) = 0;
    virtual void Visit(qvCollTorus& primitive) = 0;
    virtual void Visit(qvCollSphere& primitive) = 0;
    virtual void Visit(qvCollCylinder& primitive) = 0;
    virtual void Visit(qvCollCone& primitive) = 0;
    virtual void Visit(qvCollPrimitiveGeo& primitive) = 0;

protected:
    // Never deleted through this interface.
    ~qvCollPrimitiveGeoVisitor() = default;
};

class qvCollPrimitiveGeoConstVisitor
{
public:
    virtual void Visit(const qvCollTruncatedBarrel& primitive) = 0;
    virtual void Visit(const qvCollTruncatedTorus& primitive) = 0;
    virtual void Visit(const qvCollTruncatedSphere& primitive) = 0;
    virtual void Visit(const qvCollLens& primitive) = 0;
    virtual void Visit(const qvCollBarrel& primitive) = 0;
    virtual void Visit(const qvCollTorus& primitive) = 0;
    virtual void Visit(const qvCollSphere& primitive) = 0;
    virtual void Visit(const qvCollCylinder& primitive) = 0;
    virtual void Visit(const qvCollCone& primitive) = 0;
    virtual void Visit(const qvCollPrimitiveGeo& primitive) = 0;

protected:
    ~qvCollPrimitiveGeoConstVisitor() = default;
};

// True when a and b differ by more than 1e-12.
bool IsDifferent(double a, double b);

} // namespace cc
