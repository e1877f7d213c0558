#pragma once

#include "foundation/tools/qvCollectionOfContainers.h"
#include "foundation/tools/qvMovesAccessor.h"
#include "foundation/tools/qvTPAttributes.h"
#include "foundation/tools/qvTPSectionFit.h"

#include <cstdint>
#include <list>

namespace cadcam
{

class qvTPContour;
class qvTPLink;
class qvTPSection;

typedef misc::qvAutoPointer<qvTPSectionFit> qvTPSectionFitPointer;
typedef std::list<qvTPSectionFitPointer> qvTPSectionFitList;

// Tells the section kinds apart.
class qvTPSVisitor
{
public:
    virtual ~qvTPSVisitor() = default;
    virtual void Visit(const qvTPLink& section) = 0;
    virtual void Visit(const qvTPContour& section) = 0;
    // Any other kind; visitors that cannot handle one throw 2639.
    virtual void Visit(const qvTPSection& section) = 0;
};

// A run of fits of one kind of motion, with its numbered attributes.
class qvTPSection : public qvMovesAccessor<misc::qvCollectionOfContainers<qvTPSectionFitList>>,
                    public qvTPAttributes
{
public:
    // Whether a fit is a polyline fit.
    class qvSectionFitInfoGetter : public qvTPSFitVisitor
    {
    public:
        qvSectionFitInfoGetter() : m_isPolyLine(true) {}
        void Visit(const qvTPHelixFit& fit) override;
        void Visit(const qvTPPolyLineFit& fit) override;
        void Visit(const qvTPSectionFit& fit) override;
        bool IsPolyLine() const { return m_isPolyLine; }

    private:
        bool m_isPolyLine;
    };

    qvTPSection() = default;
    explicit qvTPSection(const qvTPAttributes& attributes) : qvTPAttributes(attributes) {}
    qvTPSection(const qvTPSection& other) = default;
    qvTPSection& operator=(const qvTPSection& other) = default;
    ~qvTPSection() override;

    // A move inserted through the section never lands in a helix fit.
    void PrepareInsert() override { EnsureFit(); }
    virtual void AcceptVisitor(qvTPSVisitor& visitor) const = 0;

    // Appends an empty polyline fit when there is no fit or the last one is
    // a helix fit.
    void EnsureFit();
};

// Cutting motion.
class qvTPContour : public qvTPSection
{
public:
    explicit qvTPContour(const qvTPAttributes& attributes) : qvTPSection(attributes) {}
    qvTPContour(const qvTPContour& other) = default;
    qvTPContour& operator=(const qvTPContour& other) = default;
    ~qvTPContour() override;

    void AcceptVisitor(qvTPSVisitor& visitor) const override;
};

// Motion between contours, of a numbered link type.
class qvTPLink : public qvTPSection
{
public:
    explicit qvTPLink(int32_t linkType) : m_linkType(linkType) {}
    qvTPLink(const qvTPLink& other) = default;
    qvTPLink& operator=(const qvTPLink& other) = default;
    ~qvTPLink() override;

    void AcceptVisitor(qvTPSVisitor& visitor) const override;

    int32_t GetLinkType() const { return m_linkType; }
    void SetLinkType(int32_t linkType) { m_linkType = linkType; }

private:
    int32_t m_linkType;
};

} // namespace cadcam
