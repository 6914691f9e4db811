#pragma once
#include "report/preview/PreviewCC.h"

// The preview's runs on the report run object: each run gets its own
// `ReportZRP`, which reports through the preview's worker thread and stops
// when the thread is asked to.
ReportRunFactory ReportZRPRunFactory();
