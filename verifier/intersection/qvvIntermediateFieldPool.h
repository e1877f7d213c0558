#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvIntermediateFieldPoolInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Verifier
{

class qvvListSurface;
class qvvNailGroupField;

// The intermediate fields of one per-thread intersection structure: one
// shared buffer for intersectors that apply after every move, and at most
// "MaxFieldBuffers" buffers reserved by, or kept free for, the others.
class qvvIntermediateFieldPool : public qvvIntermediateFieldPoolInterface
{
public:
    typedef misc::qvAutoPointer<SI::qvvIntermediateDexelField> Buffer;

    qvvIntermediateFieldPool(qvvListSurface& surface, qvvNailGroupField* groups,
                             const FieldInterleaving& interleaving);
    // Lets go of every buffer; never throws.
    ~qvvIntermediateFieldPool() override;
    qvvIntermediateFieldPool(const qvvIntermediateFieldPool&) = delete;
    qvvIntermediateFieldPool& operator=(const qvvIntermediateFieldPool&) = delete;

    // Whether n more buffers can be reserved.
    bool CanProvideFieldBuffers(int32_t n) const;
    Buffer GetSharedBuffer();
    Buffer ReserveBuffer();
    // Buffers are told apart by the field they point to.
    void UnreserveBuffer(const Buffer& buffer);
    // Drops the shared and the free buffers. Reserved buffers stay with the
    // pool until they are given back; their presence is reported by a throw.
    void FreeAllMemory() override;

    int32_t GetMaximum() const { return m_maximum; }
    size_t GetFreeCount() const { return m_free.size(); }
    size_t GetReservedCount() const { return m_reserved.size(); }
    bool HasSharedBuffer() const { return !m_shared.IsNull(); }

private:
    Buffer CreateBuffer() const;
    void Log(const std::string& text) const;

    qvvListSurface* m_surface;
    qvvNailGroupField* m_groups;
    FieldInterleaving m_interleaving;
    Buffer m_shared;
    std::vector<Buffer> m_free;
    std::vector<Buffer> m_reserved;
    int32_t m_maximum;
};

} // namespace Verifier
