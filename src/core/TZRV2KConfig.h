/*
 * Defines the configuration block as a packed struct whose bytes can be copied to and from storage
 * as they stand. Nothing here converts byte order, so multi-byte members are read in that of the
 * machine.
 */
#pragma once
// The heat calculator's configuration as a 160-byte block. It is stored unchanged in the
// database, so its layout is a stored format: the offsets below are checked at compile time.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Packing removes compiler-chosen gaps, so the order and size of the members alone fix each
// offset. A default-constructed block is all zero.
struct TZRV2KConfig {
  uint32_t CNumber = 0;
  uint32_t aNumber = 0;
  uint8_t Modif1 = 0, Alg1 = 0, Modif2 = 0, Alg2 = 0;
  uint8_t empty1 = 0, empty2 = 0, empty3 = 0, empty4 = 0;
  uint8_t DSAR = 0, TSAR = 0, SSAR = 0;
  // Five bytes from offset 19 bring the next array to 24.
  uint8_t TGRAD1[5] = {};
  uint8_t VCongInfo[20] = {};
  uint8_t DIMP[20] = {};
  uint8_t QMAX[20] = {};
  uint8_t QMIN[16] = {};
  uint8_t QPMAX[16] = {};
  uint8_t QPMIN[16] = {};
  // Five 16-bit values fill 132 to 141; SIRIB2 then brings SMAX to 144.
  uint16_t KTEMP = 0, T1_T2min = 0, T3_T4min = 0, T1_T2Pmin = 0, T3_T4Pmin = 0;
  uint8_t SIRIB2[2] = {};
  uint32_t SMAX = 0;
  uint32_t SENT = 0;
  uint8_t MBusAddr = 0, SpeedL = 0, SpeedO = 0, DimUnits = 0, PKALBA = 0;
  // Fills 157 to 159, completing the 160 bytes.
  uint8_t padding[3] = {};
};
#pragma pack(pop)

// A changed member size or order stops the build here.
static_assert(sizeof(TZRV2KConfig) == 160);
static_assert(offsetof(TZRV2KConfig, aNumber) == 4);
static_assert(offsetof(TZRV2KConfig, Modif1) == 8);
static_assert(offsetof(TZRV2KConfig, empty1) == 12);
static_assert(offsetof(TZRV2KConfig, DSAR) == 16);
static_assert(offsetof(TZRV2KConfig, TGRAD1) == 19);
static_assert(offsetof(TZRV2KConfig, VCongInfo) == 24);
static_assert(offsetof(TZRV2KConfig, DIMP) == 44);
static_assert(offsetof(TZRV2KConfig, QMAX) == 64);
static_assert(offsetof(TZRV2KConfig, QMIN) == 84);
static_assert(offsetof(TZRV2KConfig, QPMAX) == 100);
static_assert(offsetof(TZRV2KConfig, QPMIN) == 116);
static_assert(offsetof(TZRV2KConfig, KTEMP) == 132);
static_assert(offsetof(TZRV2KConfig, T3_T4Pmin) == 140);
static_assert(offsetof(TZRV2KConfig, SIRIB2) == 142);
static_assert(offsetof(TZRV2KConfig, SMAX) == 144);
static_assert(offsetof(TZRV2KConfig, SENT) == 148);
static_assert(offsetof(TZRV2KConfig, MBusAddr) == 152);
static_assert(offsetof(TZRV2KConfig, PKALBA) == 156);
