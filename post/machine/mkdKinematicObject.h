#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "post/machine/mkdMatrixHelpers.h"

#include <string>

namespace veskan
{

class mkdKinematicObject;
class mkdKOConstVisitor;
class mkdKOVisitor;

// What an object tells its observer. The tree is the only implementation; it
// is never deleted through this interface.
class mkdKinematicTreeInterface
{
public:
    // A coordinate transform (or axis) has a new world matrix.
    virtual void OnWorldMatrixChanged(mkdKinematicObject* object, const mkdMatrix& world) = 0;
    // The object's placement is about to be replaced; the old one is still stored.
    virtual void OnMatrixChanged(mkdKinematicObject* object, const mkdMatrix& oldPlacement,
                                 const mkdMatrix& newPlacement) = 0;

protected:
    ~mkdKinematicTreeInterface() = default;
};

// Root of the objects of a machine: a name, the world matrix of the frame the
// object sits in (its placement), and the observer told of its changes.
class mkdKinematicObject : public measures::qvMeasurable
{
public:
    mkdKinematicObject(const std::string& name, measures::qvUnitsFactory::Units units);
    // A copy reports to the same observer.
    mkdKinematicObject(const mkdKinematicObject& other);
    mkdKinematicObject& operator=(const mkdKinematicObject&) = delete;
    ~mkdKinematicObject() override;

    // Called by the units change and by the machine definition; the caller
    // sets the units.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override = 0;
    // Tells the observer, then stores the new placement.
    virtual void SetMatrix(const mkdMatrix& matrix);
    virtual void Accept(mkdKOConstVisitor& visitor) const = 0;
    virtual void Accept(mkdKOVisitor& visitor) = 0;

    const std::string& GetName() const { return m_name; }
    const mkdMatrix& GetMatrix() const { return m_matrix; }

    // Not owned; null stops the reports.
    void SetObserver(mkdKinematicTreeInterface* observer) { m_observer = observer; }
    mkdKinematicTreeInterface* GetObserver() const { return m_observer; }

    void NotifyWorldMatrixChanged(const mkdMatrix& world);

private:
    std::string m_name;
    mkdMatrix m_matrix;
    mkdKinematicTreeInterface* m_observer;
};

} // namespace veskan
