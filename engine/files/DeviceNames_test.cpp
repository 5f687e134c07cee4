/*
 * Runs tables of spellings through both functions, with names that are devices next to names that
 * only resemble them.
 */
#include "DeviceNames.h"

#include <gtest/gtest.h>

namespace corvalen {
namespace {

struct NameCase {
  const char* Name;
  const char* Device;  // "" for a file
};

// The files each miss by one rule: "com10.txt" has a digit too many, "out.nul" has the device name
// after the full stop, and "nul\out.sql" has it as a folder.
TEST(DeviceNames, WhatWindowsOpensAsADevice) {
  const NameCase cases[] = {
      {"nul.txt", "NUL"},
      {"NUL.sql", "NUL"},
      {"nul.", "NUL"},
      {"nul", "NUL"},
      {"Nul .txt", "NUL"},
      {"nul:", "NUL"},
      {"aux.txt", "AUX"},
      {"con", "CON"},
      {"prn.log.sql", "PRN"},
      {"com1.log", "COM1"},
      {"COM1", "COM1"},
      {"lpt9.out", "LPT9"},
      {"com\xC2\xB9.txt", "COM\xC2\xB9"},
      {"conout$.txt", "CONOUT$"},
      {"C:\\logs\\nul.txt", "NUL"},
      {"C:/logs/Aux.sql", "AUX"},
      {"C:nul.txt", "NUL"},
      {"\\\\server\\share\\com2.sql", "COM2"},
      // Files, though they look alike.
      {"null.txt", ""},
      {"nul1.txt", ""},
      {"com.txt", ""},
      {"com10.txt", ""},
      {"lptx.log", ""},
      {"anul.txt", ""},
      {"nul\\out.sql", ""},
      {"out.nul", ""},
      {"", ""},
      {"C:", ""},
      {"\xC5\xBElu\xC5\xA5.sql", ""},
      // Devices asked for by their full names.
      {"\\\\.\\NUL", ""},
      {"\\\\.\\COM1", ""},
      {"\\\\?\\C:\\temp\\nul.txt", ""},
  };
  // The result is a std::string, so this compares the text and not the pointers.
  for (const NameCase& c : cases) EXPECT_EQ(DeviceBehindName(c.Name), c.Device) << c.Name;
}

TEST(DeviceNames, NulAloneIsTheNullDeviceGivenOnPurpose) {
  for (const char* name : {"NUL", "nul", "Nul"}) EXPECT_TRUE(IsPlainNullDevice(name)) << name;
  // "nul." and "nul " do open the device, but only the bare name counts as given on purpose.
  for (const char* name : {"nul.txt", "nul.", "nul ", " nul", "C:\\nul", "\\\\.\\NUL", "NULL", ""})
    EXPECT_FALSE(IsPlainNullDevice(name)) << name;
}

}  // namespace
}  // namespace corvalen
