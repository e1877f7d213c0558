/*
 * Gives every concrete kind an empty handler, so a derived visitor overrides only the kinds it
 * cares about. The overload for the abstract base throws instead of ignoring the object.
 */
#include "post/machine/mkdKOVisitors.h"

#include "foundation/misc/qvException.h"

namespace veskan
{

mkdMSHelperKOVisitor::mkdMSHelperKOVisitor(qvVeskinMachDef* machineDefinition)
    : m_machineDefinition(machineDefinition)
{
}

void mkdMSHelperKOVisitor::Visit(mkdWireEDMHead& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdInitialStock& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdStockGeometry& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdFixture& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdWorkPiece& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdTranslationalAxis& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdRotationalAxis& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdCoordinateTransform& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdHeldTool& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdToolpathGeometry& /*object*/) {}
void mkdMSHelperKOVisitor::Visit(mkdPolygonalGeometry& /*object*/) {}

// Accept calls the overload of a concrete kind, so landing here means Visit was called directly
// with a base reference; throwing keeps that mistake from passing as an ignored object.
void mkdMSHelperKOVisitor::Visit(mkdKinematicObject& /*object*/)
{
    throw misc::qvException(0, "Visiting abstract class is not allowed.", nullptr);
}

} // namespace veskan
