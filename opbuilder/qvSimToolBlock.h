#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/opbuilder/qvSimProfileConverter.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvToolShaft.h"

#include <string>
#include <utility>
#include <vector>

// What the lines of one tool block of a simulation file collect, and the
// tool built from it when the block closes. Everything is metric.
class qvSimToolBlock
{
public:
    static const int kChangeValueCount = 8;
    static const int kParameterCount = 5;

    // Where profile points of the block go.
    enum Target
    {
        NoPart,
        CuttingPart,
        NonCuttingPart
    };

    // The insert or the holder of a lathe tool.
    struct LathePart
    {
        std::vector<cadcam::qv2dPolyLine<double>> contours;
        double z = 0.0;
        cadcam::qvTPoint3d<double> extrusion;
        misc::qvAutoPointer<cadcam::qvTMesh<double>> mesh;
    };

    qvSimToolBlock();

    void SetName(const std::string& name) { m_name = name; }
    void SetChangeValues(const double (&values)[kChangeValueCount]);
    void SetParameters(const double (&values)[kParameterCount]);
    void SetComment(const std::string& comment) { m_comment = comment; }
    void AddHolderPoint(double x, double y) { m_holderPoints.emplace_back(x, y); }
    void AddArborPoint(double x, double y) { m_arborPoints.emplace_back(x, y); }

    // Closes the part being collected and starts collecting the other kind.
    void BeginPart(Target target);
    Target GetTarget() const { return m_target; }
    // The profile of the current part; null without one.
    qvSimParserProfile* GetCurrentProfile();

    void BeginLatheInsert(double z);
    void BeginLatheHolder(double z);
    bool IsLathe() const { return m_lathe; }
    void AddLathePoint(double x, double y);
    // Closes the working contour into the current lathe part; fewer than two
    // points fail as the polyline's Close does.
    void EndContour();
    void SetExtrusionVector(double x, double y, double z);
    void SetMesh(const misc::qvAutoPointer<cadcam::qvTMesh<double>>& mesh);

    // The tool of the block: lathe, generic from the parts, or typed by the
    // type number. Failures leave the block as it was.
    cadcam::qvEnrichedTool BuildTool();
    // Empties what belongs to the block; the current lathe part and the two
    // extrusion vectors stay.
    void Reset();

    // The typed tool of a type number and its values (type 0: none).
    static misc::qvAutoPointer<cadcam::qvTool>
    MakeTypedTool(const double (&change)[kChangeValueCount],
                  const double (&params)[kParameterCount],
                  const cadcam::qvHolderDefinition<double>& holder,
                  const cadcam::qvArborDefinition<double>& arbor);
    // The tool with the block's name, comment, number and tolerance.
    static cadcam::qvEnrichedTool FillEnrichedTool(const misc::qvAutoPointer<cadcam::qvTool>& tool,
                                                   const std::string& name,
                                                   const std::string& comment,
                                                   const double (&change)[kChangeValueCount],
                                                   const double (&params)[kParameterCount]);

private:
    void ClosePartProfile();
    LathePart& CurrentLathePart() { return m_latheHolderCurrent ? m_latheHolder : m_latheInsert; }

    std::string m_name;
    double m_change[kChangeValueCount];
    double m_params[kParameterCount];
    std::string m_comment;
    opCollection::qvSimProfileConverter::PointList m_holderPoints;
    opCollection::qvSimProfileConverter::PointList m_arborPoints;
    qvSimParserProfile m_cuttingProfile;
    qvSimParserProfile m_nonCuttingProfile;
    Target m_target;
    bool m_partEverCurrent;
    cadcam::qvToolShaft::PartList m_parts;
    bool m_lathe;
    LathePart m_latheInsert;
    LathePart m_latheHolder;
    bool m_latheHolderCurrent;
    cadcam::qv2dPolyLine<double> m_workingContour;
};
