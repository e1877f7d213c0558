#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"

#include <string>
#include <vector>

class TiXmlElement;

// Writes a post machine definition as a machine-simulation XML: the axis
// chain from the base to the tool holder and to the workpiece, default tool,
// workpiece and stock geometry, and a post definition when the chain alone
// does not tell the machine.
class qvMachDef2XML
{
public:
    // Writes folder/name/name.xml, creating the folders. A name that is empty
    // or holds "/", "\" or ".." is refused first: misc::qvException
    // "Invalid machine name: " + name.
    static void Write(const std::string& folder, const std::string& name,
                      misc::qvAutoPointer<post::qvMachDef> definition,
                      const std::vector<std::string>& axisNames,
                      const post::qvMachDynamics& dynamics, const std::string& toolName,
                      const std::string& workpieceName);

private:
    typedef cadcam::qvTPoint3d<double> Point;
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;

    static void WriteTAxis(TiXmlElement* parent, const std::string& name, const Point& direction,
                           double minimum, double maximum, TiXmlElement*& element);
    static void WriteRAxis(TiXmlElement* parent, const std::string& name, const Point& direction,
                           double minimum, double maximum, const Point& basePoint,
                           TiXmlElement*& element);
    static void WriteTool(TiXmlElement* parent, const std::string& toolName, const Matrix& matrix);
    static void WriteWorkpiece(TiXmlElement* parent, const std::string& workpieceName,
                               const Matrix& matrix);
    static void WriteSomeDefaultValues(TiXmlElement* parent);
};
