#pragma once

#include "foundation/tools/qvToolVisitor.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

namespace cadcam
{
template <class T> class qvRevolvedSolidDefinition;
}

namespace cc
{

class qvPrimitiveVector;

// Decomposes one revolved tool into collision primitives, one vector per tool
// part: tip and side of the cutting part, the non-cutting part up to the
// arbor, the arbor and the holder. Typed tools are built from the closed form
// of their profile; generic tools, arbors and holders from their contours.
// The vectors are borrowed; every visit appends to them.
class qvTool2PrimitiveConversionFactory : public cadcam::qvToolDefaultVisitor
{
public:
    // Throws 7005 when the tip is enabled and the side is not: the cutting
    // part would have a gap.
    qvTool2PrimitiveConversionFactory(qvPrimitiveVector* holderVector,
                                      qvPrimitiveVector* arborVector, qvPrimitiveVector* tipVector,
                                      qvPrimitiveVector* sideVector,
                                      qvPrimitiveVector* nonCuttingVector,
                                      qvPrimitiveVector* spareVector, bool radialHull);
    ~qvTool2PrimitiveConversionFactory() override;

    qvTool2PrimitiveConversionFactory(const qvTool2PrimitiveConversionFactory&) = delete;
    qvTool2PrimitiveConversionFactory& operator=(const qvTool2PrimitiveConversionFactory&) = delete;

    using cadcam::qvToolDefaultVisitor::Visit;
    void Visit(const cadcam::qvWireTool& tool) override;
    void Visit(const cadcam::qvLatheTool& tool) override;
    void Visit(const cadcam::qvRevolvedTool& tool) override;
    void Visit(const cadcam::qvGenericRevolvedTool& tool) override;
    void Visit(const cadcam::qvConvexTipMill& tool) override;
    void Visit(const cadcam::qvBarrelMill& tool) override;
    void Visit(const cadcam::qvTaperMill& tool) override;
    void Visit(const cadcam::qvSpherMill& tool) override;
    void Visit(const cadcam::qvSlotMill& tool) override;
    void Visit(const cadcam::qvLolMill& tool) override;
    void Visit(const cadcam::qvFaceMill& tool) override;
    void Visit(const cadcam::qvEndMill& tool) override;
    void Visit(const cadcam::qvDrill& tool) override;
    void Visit(const cadcam::qvDoveMill& tool) override;
    void Visit(const cadcam::qvChamferMill& tool) override;
    void Visit(const cadcam::qvBullMill& tool) override;

    virtual void ConvertBullMill(const cadcam::qvBullMill& tool);
    virtual void ConvertEndMill(const cadcam::qvEndMill& tool);
    virtual void ConvertSpherMill(const cadcam::qvSpherMill& tool);
    virtual void ConvertTaperMill(const cadcam::qvTaperMill& tool);
    virtual void ConvertLolMill(const cadcam::qvLolMill& tool);
    virtual void ConvertSlotMill(const cadcam::qvSlotMill& tool);
    virtual void ConvertDoveMill(const cadcam::qvDoveMill& tool);
    virtual void ConvertChamferMill(const cadcam::qvChamferMill& tool);
    virtual void ConvertBarrelMill(const cadcam::qvBarrelMill& tool);
    virtual void ConvertConvexTipMill(const cadcam::qvConvexTipMill& tool);
    virtual void ConvertDrill(const cadcam::qvDrill& tool);
    virtual void ConvertFaceMill(const cadcam::qvFaceMill& tool);
    virtual void ConvertGenericRevolvedTool(const cadcam::qvGenericRevolvedTool& tool);
    virtual void ConvertHolderAndArbor(const cadcam::qvRevolvedTool& tool);
    // The non-cutting part from the flute length L up to the shoulder length
    // S, starting at the radius the flutes end with.
    virtual void
    ConvertShank(double shoulderLength, double fluteLength, double fluteTopRadius,
                 const cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender& shoulder);

protected:
    // Taps, drills and bars without a closed form here are refused.
    void VisitOther(const cadcam::qvTool& tool, const char* typeName) override;

private:
    // Walks one holder or arbor profile into the vector at the axial offset.
    void ConvertProfileSolid(const cadcam::qvRevolvedSolidDefinition<double>& solid,
                             qvPrimitiveVector& vector, double offset) const;
    // One solid of a generic tool's part list, with or without arcs.
    void ConvertPartSolid(const cadcam::qvRevolvedSolidDefinition<double>& solid,
                          qvPrimitiveVector& vector, double offset) const;
    // The side cone (and corner) shared by the taper and the dovetail mill.
    void ConvertTaperedSide(double radius, double fluteLength, double cornerRadius,
                            double angleDegrees, bool narrowing, double& topRadius);

    qvPrimitiveVector* m_holderVector;
    qvPrimitiveVector* m_arborVector;
    qvPrimitiveVector* m_tipVector;
    qvPrimitiveVector* m_sideVector;
    qvPrimitiveVector* m_nonCuttingVector;
    qvPrimitiveVector* m_spareVector;
    bool m_radialHull;
};

} // namespace cc
