#pragma once

#include <string>

class qvVeskGuiControllerParams;
class qvVeskGuiLayoutParams;

// The GUI's settings in a section of its settings file. Each reader touches
// only its own keys of the record and gives a missing file or key its default;
// each writer rewrites the file once (a caller's platform::PrivateProfileBatch
// of the file collects the writes of several).

// Stop conditions, notifications and the collision keys.
void LoadSimulationSection(const std::string& fileName, const std::string& section,
                           qvVeskGuiControllerParams& params);
// Background, centre points, compass, ruler and animation length.
void LoadBackgroundSection(const std::string& fileName, const std::string& section,
                           qvVeskGuiControllerParams& params);
// The tool trace, read by the core's tool-path graphic settings.
void LoadToolpathGraphicSection(const std::string& fileName, const std::string& section,
                                qvVeskGuiControllerParams& params);
// The nine menu flags: a flag is off only when its key is exactly 1.
void LoadLayoutSection(const std::string& fileName, const std::string& section,
                       qvVeskGuiLayoutParams& layout);

void SaveStopSection(const std::string& fileName, const std::string& section,
                     const qvVeskGuiControllerParams& params);
void SaveNotificationSection(const std::string& fileName, const std::string& section,
                             const qvVeskGuiControllerParams& params);
// A gradient kind outside 1..4 or a position outside 0..4 throws
// misc::qvException 0 before anything is written.
void SaveBackgroundSection(const std::string& fileName, const std::string& section,
                           const qvVeskGuiControllerParams& params);
void SaveToolTraceSection(const std::string& fileName, const std::string& section,
                          const qvVeskGuiControllerParams& params);
void SaveLayoutSection(const std::string& fileName, const std::string& section,
                       const qvVeskGuiLayoutParams& layout);
