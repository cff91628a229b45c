#pragma once
// Serial numbers of heat calculators as people and devices write them: the meter sends ten digits
// with leading zeros, an operator may type the number without them.

#include <QString>

// True when both texts name the same serial number: as numbers when both are decimal digits,
// else as texts (blanks around them left out).
bool SameSerialNumber(const QString &a, const QString &b);
