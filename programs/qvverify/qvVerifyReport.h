#pragma once

#include "programs/qvverify/qvVerifyRun.h"

#include <string>

// The report of a run as text for people and as JSON for programs.
std::string VerifyReportText(const qvVerifyResult& result);
std::string VerifyReportJson(const qvVerifyResult& result);
