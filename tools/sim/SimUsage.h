#pragma once
// zrv2sim's help in the language ZRV2_LANGUAGE names (Russian when it names none).

#include <QString>

QString SimUsage();
