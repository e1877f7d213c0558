#pragma once

// Objects, a text of the kinematic tree and a listened machine for the tests
// that build and change machine definitions.

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/tests/machine_model_oracle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace machine_definition_fixture
{

typedef veskan::mkdKinematicObjectPointer Pointer;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const std::string kMain;

inline veskan::mkdMeshPointer Mesh()
{
    return machine_model_oracle::TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
}

inline Pointer Transform(const std::string& name)
{
    return Pointer(new veskan::mkdCoordinateTransform(name, kMetric));
}

inline Pointer Workpiece(const std::string& name)
{
    return Pointer(new veskan::mkdWorkPiece(name, Mesh(), name + ".stl", kMetric));
}

inline Pointer LinearAxis(const std::string& name)
{
    return Pointer(
        new veskan::mkdTranslationalAxis(name, cadcam::qvTPoint3d<float>(1, 0, 0), kMetric));
}

// A tree as nested names.
inline std::string TreeText(const veskan::mkdKinematicTree::Node& node)
{
    std::string text;
    for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
    {
        text += child->GetValue()->GetName();
        if (child->HasChildren())
            text += "(" + TreeText(*child) + ")";
        text += " ";
    }
    return text;
}

// Notes every report of the machine.
class Listener : public veskan::qvMachineListener
{
public:
    void ObjectAdded(const Pointer& object, const Pointer& parent) override
    {
        m_events.push_back("+" + object->GetName() +
                           (parent.IsNull() ? std::string() : "<" + parent->GetName()));
    }
    void ObjectRemoved(const Pointer& object) override
    {
        m_events.push_back("-" + object->GetName());
    }
    std::vector<std::string> m_events;
};

// A machine whose listener hears only what comes after the objects it is
// built with.
class ListenedMachine : public ::testing::Test
{
protected:
    ListenedMachine() : m_machine(kMetric, true), m_listener(new Listener) {}

    // Adds each object under its parent (null: at the root) of the main tree,
    // in order, then the listener.
    void Build(const std::vector<std::pair<Pointer, Pointer>>& objects)
    {
        for (const auto& object : objects)
            m_machine.AddObject(object.first, object.second, kMain);
        m_machine.AddListener(misc::qvAutoPointer<veskan::qvMachineListener>(m_listener));
    }

    veskan::qvVeskinMachDef m_machine;
    Listener* m_listener;
};

} // namespace machine_definition_fixture
