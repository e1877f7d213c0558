#pragma once

#include <string>
#include <vector>

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

class qvVeskanVerifier;

// What the core tells its client. The slot order is fixed: the client's
// library overrides these slots across the library boundary. Every default
// does nothing, so a client overrides only what it reacts to.
class qvVeskanPluginNotificationHandler
{
public:
    // Why an axis value is out of range.
    enum oorType
    {
        oorBelowMinimum = 0,
        oorAboveMaximum = 1,
        oorInvalidValue = 2
    };

    virtual ~qvVeskanPluginNotificationHandler() = default;

    virtual void OnCollisionEvent(const qvVeskanCollisionInformation&) {}
    virtual void OnOutOfRangeEvent(const std::string& /*axis*/, const oorType& /*kind*/) {}
    virtual void OnSimulationError(misc::qvException) {}
    virtual void OnChangedSimulationState(qvVeskanSimulationStatus&) {}
    virtual void OnLastSimulationStepCompleted() {}
    virtual void OnChangedToolPathPosition() {}
    virtual void OnChangedOperation() {}
    virtual void OnChangedTools() {}
    virtual void OnChangedHeads() {}
    virtual void OnToolPathInvalidated() {}
    virtual void OnNewToolPathLoaded() {}
    virtual void OnChangedMachineDefinitionAxes() {}
    virtual void OnMachineDefinitionInvalidated() {}
    virtual void OnNewMachineDefinitionLoaded() {}
    // The client appends the files a presentation being written must carry.
    virtual void OnCreatePresentation(std::vector<qvVeskanDependence>&) {}
    // kinds: bits 0 to 3, one per kind of failure.
    virtual void OnVerificationFailed(opCollection::qvVeskanOperationIterator /*operation*/,
                                      opCollection::qvVeskanComplexMoveIterator /*move*/,
                                      const std::string& /*first*/, const std::string& /*second*/,
                                      const double& /*completion*/, unsigned int /*kinds*/)
    {
    }
    virtual void OnGougeReport(qvVeskanGougeReport&) {}
    virtual void OnGougeReportInvalidate() {}
    virtual void OnToolColorSchemeChanged() {}
    virtual void OnOperationColorSchemeChanged() {}
    virtual void OnChangedToolpathGraphic() {}
    virtual void OnBeginRestart() {}
    virtual void OnRestart() {}
    virtual void OnPickStockPoint(cadcam::qvTPoint2d<double>) {}
    virtual void OnPickToolpathPoint(const cadcam::qvTPoint3d<float>&) {}
    virtual void OnVisibilityChanged() {}
    virtual void OnVerificationStarted(qvVeskanVerifier*, unsigned) {}
    virtual void OnChangedVerifierSettings() {}
    virtual void OnReserved29() {}
    virtual void OnReserved30() {}
    virtual void OnSimulationMetricsChanged() {}
    virtual void OnLog(const std::string&) {}
};
