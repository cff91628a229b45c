#pragma once
// The bytes of M-Bus link-layer traffic (EN 13757-2) by name: the frame delimiters and limits, the
// C and CI values the master sends and the meters answer with, and the addresses that name no
// single meter. Lines, parsers, tools and simulators all spell them from here.

#include <cstdint>

// Frame delimiters.
enum TMBusDelimiter : uint8_t {
  mdSingleCharacter = 0xE5, // E5: the acknowledge, a frame of its own
  mdShortStart = 0x10,      // 10 C A CS 16
  mdLongStart = 0x68,       // 68 L L 68 C A CI data CS 16 (a control frame carries no data)
  mdStop = 0x16
};

// The longest frame: 68 L L 68, the 255 bytes L counts, CS 16.
constexpr int MBusMaxFrameLength = 261;

// C and CI values the reader sends and the CI values of the answers it understands.
enum TMBusCode : uint8_t {
  mcSndNke = 0x40,
  mcSndUd = 0x53,           // with FCV set and FCB clear
  mcReqUd1 = 0x5A,          // with FCV set and FCB clear
  mcReqUd2 = 0x5B,          // with FCV set and FCB clear
  mcRspUd = 0x08,           // a meter's data answer
  mcFrameCountBit = 0x20,   // FCB: toggled by the master for each new request, kept for a repeat
  mcFrameCountValid = 0x10, // FCV: the FCB counts
  mcAccessDemand = 0x20,    // ACD and DFC: a meter's bits where a master's FCB and FCV sit
  mcDataFlowControl = 0x10,
  mciApplicationReset = 0x50,
  mciSelectSecondary = 0x52,
  mciVariableData = 0x72,
  mciFixedData = 0x73,
  mciFixedDataMsbFirst = 0x77
};

// Subcodes of the application reset that choose what the meter's next answers hold.
enum TMBusResetSubcode : uint8_t { arCurrent = 0x10, arDays = 0x13, arHours = 0x14 };

// Primary addresses that name no single meter: an answer to them comes from the meter's own address.
enum TMBusAddress : uint8_t { maSecondary = 253, maBroadcastReply = 254, maBroadcast = 255 };
