#include "foundation/post/qvToolPath.h"

namespace cadcam
{

qvToolPath::qvToolPath(measures::qvUnitsFactory::Units units) : measures::qvMeasurable(units) {}

qvToolPath::~qvToolPath()
{
    // The markers hold references to moves of the passes: they go first.
    m_markers.clear();
}

void qvToolPath::PrepareInsert()
{
    if (GetContainers().empty())
        GetContainers().push_back(qvTPPassPointer(new qvTPPass()));
}

void qvToolPath::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    for (const_iterator it = Begin(); it != End(); ++it)
    {
        qvCNCMove& move = **it;
        const qvTPoint3d<double>& p = move.GetPosition();
        move.SetPosition(qvTPoint3d<double>(p.x * factor, p.y * factor, p.z * factor));
        if (qv5axMove* fiveAxis = dynamic_cast<qv5axMove*>(&move))
            if (fiveAxis->GetAuxVectorsPresent())
            {
                const qvTPoint3d<double>& c = fiveAxis->GetAuxVector1();
                fiveAxis->SetAuxVector1(
                    qvTPoint3d<double>(c.x * factor, c.y * factor, c.z * factor));
            }
    }
}

} // namespace cadcam
