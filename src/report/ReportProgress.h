#pragma once
// Progress of a long report step: `done` of `total` units (rows read, pages written); `total` is
// 0 while it is not known yet, as when rows come from a cursor.

#include <functional>

using ReportProgress = std::function<void(int done, int total)>;
