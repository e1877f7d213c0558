#pragma once

#include <string>
#include <vector>

// Records that the core hands to its notification handler and to the GUI.

// Two machine components that collide, and how far they overlap.
class qvVeskanCollisionInformation
{
public:
    qvVeskanCollisionInformation() = default;
    qvVeskanCollisionInformation(const std::string& firstComponentId,
                                 const std::string& secondComponentId, double leftMargin,
                                 double rightMargin)
        : m_firstComponentId(firstComponentId), m_secondComponentId(secondComponentId),
          m_leftMargin(leftMargin), m_rightMargin(rightMargin)
    {
    }

    const std::string& GetFirstObjectCollidingComponentId() const { return m_firstComponentId; }
    const std::string& GetSecondObjectCollidingComponentId() const { return m_secondComponentId; }
    double GetLeftMargin() const { return m_leftMargin; }
    double GetRightMargin() const { return m_rightMargin; }

private:
    std::string m_firstComponentId;
    std::string m_secondComponentId;
    double m_leftMargin = 0.0;
    double m_rightMargin = 0.0;
};

// The state of the simulation.
class qvVeskanSimulationStatus
{
public:
    enum State
    {
        Stopped = 0,
        Paused = 1,
        Running = 2
    };

    explicit qvVeskanSimulationStatus(int state = Stopped) : m_state(state) {}

    int GetState() const { return m_state; }

private:
    int m_state;
};

// A file that a presentation carries: its path on disk and the name it is
// stored under in the presentation.
class qvVeskanDependence
{
public:
    qvVeskanDependence() = default;
    qvVeskanDependence(bool flag, const std::string& filePath, const std::string& storedName)
        : m_flag(flag), m_filePath(filePath), m_storedName(storedName)
    {
    }

    bool GetFlag() const { return m_flag; }
    const std::string& GetFilePath() const { return m_filePath; }
    const std::string& GetStoredName() const { return m_storedName; }

private:
    bool m_flag = true;
    std::string m_filePath;
    std::string m_storedName;
};

// The gouges that a verification found, one entry per place.
class qvVeskanGougeReport
{
public:
    struct Entry
    {
        float gouge;
        float x;
        float y;
        float z;
        unsigned block;
    };

    void AddEntry(const Entry& entry) { m_entries.push_back(entry); }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
