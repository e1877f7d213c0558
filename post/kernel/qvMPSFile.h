#pragma once

#include "foundation/misc/qvBinStream.h"
#include "foundation/tools/qvLostDataList.h"
#include "post/library/qvMachDefBuilder.h"
#include "post/library/qvMachDynamics.h"

#include <string>

// Writes a post-settings file ("MPS "): the machine-definition builder and
// the machine dynamics of one machine, as a plain binary file.
class qvMPSOutput
{
public:
    // A file that cannot be written throws the stream's error.
    qvMPSOutput(std::string fileName, const post::qvMachDefBuilder& builder,
                const post::qvMachDynamics& dynamics);
    qvMPSOutput(misc::qvBinOutputStream& stream, const post::qvMachDefBuilder& builder,
                const post::qvMachDynamics& dynamics);
    qvMPSOutput& operator=(const qvMPSOutput&) { return *this; }

protected:
    // A builder without definition throws the null-pointer access error.
    void Serialize(misc::qvBinOutputStream& stream, const post::qvMachDefBuilder& builder,
                   const post::qvMachDynamics& dynamics);
};

// Reads a post-settings file. A file that does not open is no error: good()
// is false and the builder and the dynamics stay the defaults.
class qvMPSInput
{
public:
    explicit qvMPSInput(std::string fileName);
    // A wrong marker throws qvLintrexException 2019, a version above the
    // current one 2027.
    explicit qvMPSInput(misc::qvBinInputStream& stream);
    qvMPSInput(const qvMPSInput& other);
    qvMPSInput& operator=(const qvMPSInput& other);
    ~qvMPSInput();

    bool good() const { return m_state == 0; }
    int rdstate() const { return m_state; }
    const post::qvMachDefBuilder& GetMachDefBld() const { return m_builder; }
    const post::qvMachDynamics& GetMachDynamics() const { return m_dynamics; }
    const cadcam::LostDataList& GetLostData() const { return m_lostData; }

private:
    void Deserialize(misc::qvBinInputStream& stream);

    post::qvMachDefBuilder m_builder;
    cadcam::LostDataList m_lostData;
    int m_state;
    post::qvMachDynamics m_dynamics;
};
