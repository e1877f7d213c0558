#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "verifier/util/qvvColor.h"
#include "verifier/util/qvvSerializable.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <map>
#include <string>

namespace Verifier
{

// What every dexel workpiece answers, stock or target: its geometry, units
// and box. The virtual operations are called through the table: their order
// is binding, and the kinds append theirs after these.
class qvvWorkpieceInterface : public VerifierUtil::qvvSerializable
{
public:
    typedef std::map<std::string, std::string> Properties;

    qvvWorkpieceInterface();
    ~qvvWorkpieceInterface() override;
    qvvWorkpieceInterface(const qvvWorkpieceInterface&) = delete;
    qvvWorkpieceInterface& operator=(const qvvWorkpieceInterface&) = delete;

    // Serialize and Deserialize come first, from the serializable base.

    // Reserved; empty in every kind.
    virtual void ReservedHook() {}
    virtual void ReservedHook(void* argument) { (void)argument; }
    virtual void SetGeometry(const qvvGeometry& geometry) = 0;
    virtual const qvvGeometry& GetGeometry() const { return m_geometry; }
    virtual qvvGeometry& GetGeometry() { return m_geometry; }
    // Bytes the nails of a grid over the box (or the constraint box) need.
    virtual uint64_t EstimateNailMemory(float cellSize, const qvvFloatBox& box) = 0;
    // Reserved; answers false in every kind.
    virtual bool ReservedQuery(const void* first, const void* second) const
    {
        (void)first;
        (void)second;
        return false;
    }
    virtual void GetDeviationExtent(float& minimum, float& maximum)
    {
        (void)minimum;
        (void)maximum;
    }
    // Mesh tests and cuts of the height field; the other kinds release the
    // mesh and answer false.
    virtual bool TestMeshPenetration(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
    {
        (void)mesh;
        return false;
    }
    virtual bool CutWithMesh(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
    {
        (void)mesh;
        return false;
    }
    virtual bool CutWithUpperFaces(misc::qvAutoPointer<qvvVertexDataMesh> mesh)
    {
        (void)mesh;
        return false;
    }
    // Numbers the connected material chunks; answers their count.
    virtual int32_t LabelChunks() = 0;
    virtual uint64_t DeleteOrKeepChunkElements(int32_t chunk, bool keep) = 0;

    // Millimetres per model unit: 1 for "METRIC", 25.4 for "INCH".
    float GetUnitFactor() const { return m_unitFactor; }
    // The requested nail spacing, in model units.
    float GetRequestedPrecision() const { return m_precision; }
    void SetPrecision(float precision) { m_precision = precision; }
    const qvvColor& GetColor() const { return m_color; }
    void SetColor(const qvvColor& color) { m_color = color; }
    // Extent and minimum corner of the workpiece box.
    const float* GetSize() const { return m_size; }
    const float* GetOrigin() const { return m_origin; }
    const Properties& GetProperties() const { return m_properties; }
    Properties& GetProperties() { return m_properties; }

protected:
    float m_unitFactor;
    float m_precision;
    qvvColor m_color;
    float m_size[3];
    float m_origin[3];
    Properties m_properties;
    qvvGeometry m_geometry;
};

// The units of a workpiece as its unit factor gives them.
inline measures::qvUnitsFactory::Units GetWorkpieceUnits(const qvvWorkpieceInterface& workpiece)
{
    // Millimetres per inch, as the workpiece stores its unit factor.
    const float inchUnitFactor = 25.4f;
    return workpiece.GetUnitFactor() == inchUnitFactor ? measures::qvUnitsFactory::INCH
                                                       : measures::qvUnitsFactory::METRIC;
}

} // namespace Verifier
