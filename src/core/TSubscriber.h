#pragma once
// Who is billed for a meter's heat, as the heat-consumption statement prints it: the subscriber's
// name, address and phone, the contract, the contracted minimum and maximum consumption, and the
// names of the two heating systems' channels. Free texts, empty until the operator sets them.

#include <QString>

struct TSubscriber {
  QString Name, Adress, Phone, RashodDogovor, RashodMin, RashodMax, OneCanalName, TwoCanalName;
};
